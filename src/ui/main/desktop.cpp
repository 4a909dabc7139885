#include "ui/main/desktop.h"

#include <QApplication>

#include "appcore/desktop_hooks.h"
#include "appcore/single_instance.h"
#include "appcore/zembrel_app.h"
#include "ui/main/main_form.h"
#include "ui/main/message_box.h"
#include "ui/main/pictures.h"
#include "ui/tray/desktop_parts.h"
#include "ui/tray/tray_controller.h"

namespace zem {

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (!qEnvironmentVariableIsEmpty(name)) return true;
  return false;
}

TDesktop::TDesktop(TZembrelApp& app) : app_(app) {
  // The program lives on in the tray when its last window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ProgramIcon());
  // Qt's own texts follow the interface language, which the start-up work
  // switches (appcore/language.h).
  TDesktopHooks hooks = app_.DesktopHooks();
  if (!hooks.message_presenter) hooks.message_presenter = PresentMessageBox;
  if (!hooks.window_visible) hooks.window_visible = [this] { return window_ && window_->isVisible(); };
  InstallDesktopHooks(app_, hooks);
  app_.SetDesktopHooks(std::move(hooks));
}

TDesktop::~TDesktop() {
  // The core outlives the window: its questions go to the log again.
  SetMessagePresenter({});
}

void TDesktop::Start(TSingleInstance& instance) {
  window_ = std::make_unique<TZembrel_MainForm>(app_);
  InstallTray(*window_, app_);
  TZembrel_MainForm* window = window_.get();
  // A new user sees the program once instead of only a small tray icon.
  if (app_.FirstStart()) window->ShowMainWindow();
  // A second start shows a hidden window as a double-click on the tray icon
  // does: behind the tray password, when one is set.
  QObject::connect(&instance, &TSingleInstance::ShowMainWindowRequested, window, [window] {
    if (window->isVisible()) return;
    if (auto* tray = window->findChild<TTrayController*>())
      tray->DoubleClick();
    else
      window->ShowMainWindow();
  });
}

}  // namespace zem
