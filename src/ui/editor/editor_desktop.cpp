/*
 * Asks for a file or folder through Qt's dialogs or through an installed replacement. Both Ask
 * functions build a request and hand it to one helper, which prefers the replacement, so callers
 * never see which one answered.
 */
#include "ui/editor/editor_desktop.h"

#include <QFileDialog>

namespace zem {
namespace {

// A local static, made on first use; the returned reference lets one accessor both read and
// replace it.
TFileDialogAnswer& FileAnswer() {
  static TFileDialogAnswer answer;
  return answer;
}

QString Ask(QWidget* parent, const TFileDialogRequest& request) {
  if (FileAnswer()) return FileAnswer()(parent, request);
  if (request.kind == TFileDialogRequest::TKind::kFolder)
    return QFileDialog::getExistingDirectory(parent, request.caption, request.start);
  return QFileDialog::getOpenFileName(parent, request.caption, request.start, request.filter);
}

QString StarForStarDotStar(const QString& pattern) {
  return pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : pattern.trimmed();
}

}  // namespace

void SetFileDialogAnswer(TFileDialogAnswer answer) { FileAnswer() = std::move(answer); }

QString QtFileFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  // Steps by pairs; a last text without patterns is dropped, and an empty filter gives an empty
  // result.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      patterns << StarForStarDotStar(p);
    QString text = parts[i].trimmed();
    // Qt reads the patterns from the last parentheses of the text; without
    // them it would take the whole text as one pattern.
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && text.endsWith(QLatin1Char(')'))) text = text.left(open).trimmed();
    // A pair without a title shows its patterns as the title.
    if (text.isEmpty()) text = patterns.join(QLatin1Char(';'));
    out << text + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

QString AskFileName(QWidget* parent, const QString& caption, const QString& start_folder,
                    const QString& filter) {
  return Ask(parent, {TFileDialogRequest::TKind::kOpenFile, caption, start_folder, QtFileFilter(filter)});
}

QString AskFolder(QWidget* parent, const QString& caption, const QString& start_folder) {
  return Ask(parent, {TFileDialogRequest::TKind::kFolder, caption, start_folder, QString()});
}

}  // namespace zem
