// The desktop's life-cycle parts around the main window: the tray icon, the
// busy-file box, the pop-up notices, the beep, the splash. The desktop start
// calls these two at fixed points.
#pragma once

class QMainWindow;

namespace zem {

struct TDesktopHooks;
class TZembrelApp;

// Before FormCreate: fills the hooks that need a real window system (busy-file
// prompt, beep, notice). Members already set are left alone.
void InstallDesktopHooks(TZembrelApp& app, TDesktopHooks& hooks);

// Once the main window exists (hidden): the tray icon and its menu over the
// window's actions, and whatever else lives beside the window.
void InstallTray(QMainWindow& window, TZembrelApp& app);

}  // namespace zem
