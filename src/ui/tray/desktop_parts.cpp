// Nothing yet: the desktop runs without tray, busy-file box or notices.
#include "ui/tray/desktop_parts.h"

namespace zem {

void InstallDesktopHooks(TZembrelApp&, TDesktopHooks&) {}

void InstallTray(QMainWindow&, TZembrelApp&) {}

}  // namespace zem
