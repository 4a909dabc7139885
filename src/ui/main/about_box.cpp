/*
 * Builds the version texts, the support address and the about dialog that shows the one and opens
 * the other. The dialog is laid out completely in its constructor and keeps no members: the
 * address lives on inside the button's handler. The texts are joined from build-time macros, so
 * they need no running application object.
 */
#include "ui/main/about_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/main/openers.h"
#include "ui/main/pictures.h"

namespace zem {

QString ProgramVersionText() {
  return QStringLiteral("v") + QStringLiteral(ZEMBREL_VERSION_TEXT) + QLatin1Char('.') +
         QString::number(ZEMBREL_VERSION_RELEASE);
}

QString MainWindowCaption() { return QStringLiteral("Zembrel v") + QStringLiteral(ZEMBREL_VERSION_TEXT); }

// A language other than 1049 gets the English page, so the result is never an empty address.
QUrl SupportPage(int language) {
  return QUrl(language == 1049 ? QStringLiteral("https://support.zembrel.example/ru/")
                               : QStringLiteral("https://support.zembrel.example/en/"));
}

TAboutBox::TAboutBox(const QUrl& support_page, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(tr("О программе..."));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("ProgramIcon"));
  // The screen's pixel ratio is passed along so that the picture stays sharp on a scaled display.
  picture->setPixmap(ProgramIcon().pixmap(QSize(64, 64), devicePixelRatioF()));
  top->addWidget(picture, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  auto* name = new QLabel(QStringLiteral("Zembrel"), this);
  name->setObjectName(QStringLiteral("ProductName"));
  QFont big = name->font();
  // Relative to the user's own font: 10 points become 16.
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  name->setFont(big);
  auto* version = new QLabel(ProgramVersionText(), this);
  version->setObjectName(QStringLiteral("Version"));
  auto* what = new QLabel(tr("Архивация файлов по расписанию"), this);
  texts->addWidget(name);
  texts->addWidget(version);
  texts->addWidget(what);
  texts->addStretch();
  top->addLayout(texts, 1);
  layout->addLayout(top);
  auto* buttons = new QHBoxLayout;
  auto* support = new QPushButton(tr("Поддержка через Интернет"), this);
  support->setObjectName(QStringLiteral("SupportButton"));
  auto* ok = new QPushButton(tr("Продолжить"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  buttons->addWidget(support);
  buttons->addStretch();
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  support->setEnabled(!support_page.isEmpty());
  // The address is captured by value, because the reference parameter may be gone when the button
  // is clicked.
  connect(support, &QPushButton::clicked, this, [support_page] { OpenUrlOrSay(support_page); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The dialog takes its size from its contents and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace zem
