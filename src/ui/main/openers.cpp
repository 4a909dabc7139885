/*
 * Hands folders, text files and URLs to the desktop through a replaceable set of callbacks, and
 * reports failures to the user. The two "OrSay" functions look up the current callbacks on each
 * call, and on failure write a log warning, show a message box and return false. The text file
 * callback has its own fallback instead: a viewer window built here.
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
#include "core/log.h"
#include "core/messages.h"

namespace zem {
namespace {
// A viewer is for reading a log, not for loading a disk image by mistake.
constexpr qint64 kViewerLimit = 32 * 1024 * 1024;
}  // namespace

TOpeners DesktopOpeners() {
  TOpeners o;
  o.explore = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  o.notepad = [](const QString& file, QWidget* parent) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) ShowTextViewer(file, parent);
  };
  o.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return o;
}

TOpeners& Openers() {
  // Built on the first call and shared from then on; since a reference is returned, assigning to a
  // member changes what later callers get.
  static TOpeners openers = DesktopOpeners();
  return openers;
}

namespace {
void SayNotOpened(const QString& text) {
  AddToLog(kLogWarning, 0, text);
  TMessageRequest r;
  r.kind = TMsgKind::kWarning;
  r.text = text;
  ShowMessage(r);
}
}  // namespace

bool ExploreOrSay(const QString& folder) {
  // An empty std::function tests false, so an unset member ends in the notice instead of throwing
  // std::bad_function_call.
  if (Openers().explore && Openers().explore(folder)) return true;
  SayNotOpened(QObject::tr("Не удалось открыть директорию %1: файловый менеджер не отвечает").arg(folder));
  return false;
}

bool OpenUrlOrSay(const QUrl& url) {
  if (Openers().open_url && Openers().open_url(url)) return true;
  const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
  SayNotOpened(QObject::tr("Не удалось открыть %1: браузер не отвечает").arg(where));
  return false;
}

QWidget* ShowTextViewer(const QString& file, QWidget* parent) {
  auto* dlg = new QDialog(parent, Qt::Window);
  dlg->setObjectName(QStringLiteral("TextViewer"));
  // show() returns at once, so the dialog lives on the heap and the returned pointer dangles once
  // the window is closed.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(QFileInfo(file).fileName() + QStringLiteral(" - Zembrel"));
  auto* layout = new QVBoxLayout(dlg);
  auto* text = new QPlainTextEdit(dlg);
  text->setObjectName(QStringLiteral("ViewerText"));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QFile f(file);
  // Reads at most 33,554,432 bytes (32 * 1024 * 1024), so a longer file shows only its beginning.
  if (f.open(QIODevice::ReadOnly))
    text->setPlainText(DecodeFileText(f.read(kViewerLimit)));
  else
    text->setPlainText(QObject::tr("Не удалось открыть файл %1").arg(file));
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dlg);
  // The Close button has the reject role, so it emits rejected(), not accepted().
  QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::close);
  layout->addWidget(buttons);
  dlg->resize(760, 480);
  dlg->show();
  return dlg;
}

}  // namespace zem
