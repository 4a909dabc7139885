// Opening a folder in the file manager ("explore"), a text file in a viewer
// ("notepad") and a web page, behind one seam: the desktop's default
// handlers, never a shell; tests replace the members to see what would be
// opened. Main thread only.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace zem {

struct TOpeners {
  // A folder in the file manager; false when nothing could open it.
  std::function<bool(const QString& folder)> explore;
  // A text file read-only: the desktop's viewer, else the built-in one.
  std::function<void(const QString& file, QWidget* parent)> notepad;
  // A web page or a help file in the browser; false when nothing opened it.
  std::function<bool(const QUrl& url)> open_url;
};

// The openers in use; a test assigns its own and puts the old ones back.
TOpeners& Openers();
// The desktop's handlers (QDesktopServices) with the built-in viewer.
TOpeners DesktopOpeners();

// The same, saying so in a box and in the log when nothing answered, with
// the path: a click that does nothing at all leaves the user guessing.
bool ExploreOrSay(const QString& folder);
bool OpenUrlOrSay(const QUrl& url);

// The built-in viewer: a window with the file's text, read-only; it frees
// itself when closed. Returns the window (objectName "TextViewer").
QWidget* ShowTextViewer(const QString& file, QWidget* parent);

}  // namespace zem
