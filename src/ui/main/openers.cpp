/*
 * Opens folders, files and links through three replaceable functions, with a plain text window as
 * the fallback for files. One shared set is filled with the desktop's handlers on the first call
 * to Openers, and an assignment through the returned reference changes it for every later caller.
 */
#include "ui/main/openers.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/ini_file.h"

namespace zem {
namespace {
// A viewer is for reading a log, not for loading a disk image by mistake.
constexpr qint64 kViewerLimit = 32 * 1024 * 1024;
}  // namespace

TOpeners DesktopOpeners() {
  TOpeners o;
  o.explore = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  o.notepad = [](const QString& file, QWidget* parent) {
    // The built-in viewer appears only when the desktop refuses the request.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) ShowTextViewer(file, parent);
  };
  o.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return o;
}

TOpeners& Openers() {
  static TOpeners openers = DesktopOpeners();
  return openers;
}

QWidget* ShowTextViewer(const QString& file, QWidget* parent) {
  // Qt::Window gives the dialog its own frame even under a parent, which still destroys it along
  // with itself.
  auto* dlg = new QDialog(parent, Qt::Window);
  dlg->setObjectName(QStringLiteral("TextViewer"));
  // The returned pointer must not be used once the window has closed.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(QFileInfo(file).fileName() + QStringLiteral(" - Zembrel"));
  auto* layout = new QVBoxLayout(dlg);
  auto* text = new QPlainTextEdit(dlg);
  text->setObjectName(QStringLiteral("ViewerText"));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QFile f(file);
  // Only the first 32 MiB of a longer file are shown.
  if (f.open(QIODevice::ReadOnly))
    text->setPlainText(DecodeFileText(f.read(kViewerLimit)));
  else
    text->setPlainText(QObject::tr("Не удалось открыть файл %1").arg(file));
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dlg);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::close);
  layout->addWidget(buttons);
  dlg->resize(760, 480);
  dlg->show();
  return dlg;
}

}  // namespace zem
