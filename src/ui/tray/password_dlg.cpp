/*
 * Asks for a password in a small modal dialog and compares it with the option. CheckTrayPassword
 * is the way in: it creates the dialog, waits for it and passes the text to PasswordMatches. OK
 * and Cancel only end the dialog with accept or reject, without looking at the text.
 */
#include "ui/tray/password_dlg.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zem {

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PasswordDlg"));
  setWindowTitle(tr("Zembrel: Ввод пароля"));
  // Asked while the main window is hidden: it must not open behind others.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* label = new QLabel(tr("Введите пароль"), this);
  Password = new QLineEdit(this);
  Password->setObjectName(QStringLiteral("Password"));
  Password->setEchoMode(QLineEdit::Password);
  Password->setMinimumWidth(220);
  label->setBuddy(Password);
  OKBtn = new QPushButton(tr("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(tr("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(Password);
  layout->addLayout(buttons);
  // Needs the filled layout for its size hint, and comes before the centring, which uses the
  // resulting size.
  setFixedSize(sizeHint());
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
  }
}

QString TPasswordDlg::Text() const { return Password->text(); }

// Case is ignored: "Secret" matches "SECRET", but a leading or trailing space still counts.
bool PasswordMatches(const QString& entered, const QString& option) {
  return entered.toUpper() == option.toUpper();
}

// An empty option returns before a dialog is even built. Otherwise the call blocks in exec, and
// events go on being handled meanwhile.
bool CheckTrayPassword(const QString& option) {
  if (option.isEmpty()) return true;
  TPasswordDlg dlg;
  if (dlg.exec() != QDialog::Accepted) return false;
  return PasswordMatches(dlg.Text(), option);
}

}  // namespace zem
