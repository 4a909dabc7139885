// The scheduler on a desktop: the application object's window-side set-up,
// the hooks the application core borrows from the desktop, the main window
// and the tray, and the wake-up of a second start.
#pragma once

#include <memory>

namespace zem {

class TSingleInstance;
class TZembrelApp;
class TZembrel_MainForm;

// Whether a window system can be reached: DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM is set. A QApplication built without one aborts.
bool DisplayAvailable();

class TDesktop {
 public:
  // Before FormCreate: the message boxes, the desktop's hooks (busy-file
  // prompt, beep, notices) and the window's visibility for the scheduler.
  explicit TDesktop(TZembrelApp& app);
  ~TDesktop();
  TDesktop(const TDesktop&) = delete;
  TDesktop& operator=(const TDesktop&) = delete;

  // After a complete start-up: the main window (hidden: the program lives
  // in the tray, except on the first start of a home folder) and the tray;
  // a second start shows the window.
  void Start(TSingleInstance& instance);

  TZembrel_MainForm* Window() const { return window_.get(); }

 private:
  TZembrelApp& app_;
  std::unique_ptr<TZembrel_MainForm> window_;
};

}  // namespace zem
