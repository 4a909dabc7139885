#include "ui/tray/desktop_parts.h"

#include <QApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QSessionManager>
#include <QThread>
#include <csignal>

#include "appcore/desktop_hooks.h"
#include "appcore/zembrel_app.h"
#include "tasks/arh_record.h"
#include "ui/tray/busy_file_box.h"
#include "ui/tray/logo_form.h"
#include "ui/tray/notify_form.h"
#include "ui/tray/tray_controller.h"

namespace zem {
namespace {

// Runs f on the main thread and waits for it; at once when already there.
// False when the main thread's receiver is gone (the program is ending).
template <typename F>
bool OnMainThread(const QPointer<QObject>& receiver, F&& f) {
  if (!receiver) return false;
  if (QThread::currentThread() == receiver->thread()) {
    f();
    return true;
  }
  return QMetaObject::invokeMethod(receiver.data(), std::forward<F>(f), Qt::BlockingQueuedConnection);
}

}  // namespace

void InstallDesktopHooks(TZembrelApp& app, TDesktopHooks& hooks) {
  ShowLogoWhenAsked(app.HomeFolder());

  QPointer<QObject> main_thread(&app);
  if (!hooks.busy_file_prompt) {
    // The worker already holds the prompt's lock, so one box at a time; it
    // waits here until the box on the main thread has its answer.
    hooks.busy_file_prompt = [main_thread](TArhRecord& task, const QString& file) {
      int choice = kBusyNo;
      OnMainThread(main_thread, [&] {
        TBusyFileBox box(file, task.PSDefaultAction);
        choice = box.Ask();
      });
      return choice;
    };
  }
  if (!hooks.beep) {
    hooks.beep = [main_thread] {
      if (main_thread) QMetaObject::invokeMethod(main_thread.data(), [] { QApplication::beep(); });
    };
  }
  if (!hooks.show_notice) {
    hooks.show_notice = [](TMoment run_at, const QString& caption, const QString& text, int) {
      TNotifyForm::ShowNotice(run_at, caption, text);
    };
  }
}

void InstallTray(QMainWindow& window, TZembrelApp& app) {
  auto* tray = new TTrayController(window, app);
  tray->ApplyShowTrayIcon();

  // The desktop's session is ending: as a signal would end it. A service
  // outlives the user's log-off, which is all a session manager can tell.
  // The autostart entry starts the program, not the session manager.
  auto* qapp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (qapp) {
    QObject::connect(qapp, &QGuiApplication::commitDataRequest, tray, [&app](QSessionManager& manager) {
      manager.setRestartHint(QSessionManager::RestartNever);
      app.EndSession(SIGHUP);
    });
    QObject::connect(qapp, &QGuiApplication::saveStateRequest, tray,
                     [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
  }
}

}  // namespace zem
