// The desktop's life-cycle parts around the main window: the tray icon, the
// busy-file box, the pop-up notices, the beep, the splash. The desktop start
// calls these two at fixed points.
#pragma once

class QMainWindow;

namespace zem {

struct TDesktopHooks;
class TZembrelApp;

// Before FormCreate: shows the splash for 3 s when ShowLogo asks for it,
// then fills the hooks that need a real window system (busy-file prompt,
// beep, notice). Members already set are left alone.
void InstallDesktopHooks(TZembrelApp& app, TDesktopHooks& hooks);

// Once the main window exists (hidden): the tray icon and its menu over the
// window's actions, the about box and the support page, a real close of the
// window as an orderly end, and the session manager's end of the session.
void InstallTray(QMainWindow& window, TZembrelApp& app);

}  // namespace zem
