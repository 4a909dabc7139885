// The file and folder dialogs of the editor's windows, through one
// replaceable answer, so tests can play the user's part. (Opening a folder or
// a text file goes through the main window's openers.)
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace zem {

struct TFileDialogRequest {
  enum class TKind { kOpenFile, kFolder };
  TKind kind{TKind::kOpenFile};
  QString caption;
  QString start;   // folder the dialog opens in
  QString filter;  // Qt's filter text, "*.*" already turned into "*"
};

// Returns the chosen path, or an empty text for a cancelled dialog.
using TFileDialogAnswer = std::function<QString(QWidget* parent, const TFileDialogRequest& request)>;
// An empty answer restores the real dialogs.
void SetFileDialogAnswer(TFileDialogAnswer answer);

// filter in the "text|patterns|text|patterns" form ("Все файлы (*.*)|*.*"):
// each pair becomes one Qt filter, and "*.*" becomes "*", since programs and
// many data files here have no dot.
QString QtFileFilter(const QString& filter);

QString AskFileName(QWidget* parent, const QString& caption, const QString& start_folder,
                    const QString& filter);
QString AskFolder(QWidget* parent, const QString& caption, const QString& start_folder);

}  // namespace zem
