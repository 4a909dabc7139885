// What the editor's windows ask of the desktop: file and folder dialogs,
// opening a folder in the file manager and a file in a text editor. Each goes
// through one replaceable answer, so tests can play the user's part.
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

enum class TOpenKind { kExploreFolder, kEditText };
using TOpenPathAnswer = std::function<void(TOpenKind kind, const QString& path)>;
// An empty answer restores the desktop's own programs.
void SetOpenPathAnswer(TOpenPathAnswer answer);

// The folder in the desktop's file manager.
void ExploreFolder(const QString& folder);
// The file in the desktop's text editor; without one answering, a read-only
// view of it.
void OpenInTextEditor(QWidget* parent, const QString& file);

}  // namespace zem
