#include "ui/tray/desktop_parts.h"

#include <QApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QSessionManager>
#include <QThread>
#include <csignal>

#include "appcore/desktop_hooks.h"
#include "appcore/health_monitor.h"
#include "appcore/zembrel_app.h"
#include "core/program_flags.h"
#include "tasks/arh_record.h"
#include "ui/main/main_form.h"
#include "ui/main/task_grid_model.h"
#include "ui/tray/busy_file_box.h"
#include "ui/tray/logo_form.h"
#include "ui/tray/notify_form.h"
#include "ui/tray/support_address.h"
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

// The main window really closes: asked to close while it is hidden, or
// while the program is ending (its close box otherwise only hides it). That
// is an orderly end: the window state is saved and the end logged.
class TRealCloseWatch : public QObject {
 public:
  TRealCloseWatch(QMainWindow& window, TZembrelApp& app) : QObject(&window), window_(window), app_(app) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Close && !ended_ &&
        (ProgramFlags().exiting || !window_.isVisible())) {
      ended_ = true;
      if (auto* form = qobject_cast<TZembrel_MainForm*>(&window_)) form->CaptureWindowState();
      app_.ExitAction();
    }
    return false;
  }

 private:
  QMainWindow& window_;
  TZembrelApp& app_;
  bool ended_ = false;
};

// The main window's own show and hide, behind the tray's password; the
// support page is the installation's setting, and the commands that open it
// are offered only when there is one.
void WireMainForm(TZembrel_MainForm& form, TZembrelApp& app, TTrayController& tray) {
  tray.SetWindowOps({
      [&form] { return form.isVisible(); },
      [&form, &tray] {
        if (tray.ShowGate()) form.ShowMainWindow();
      },
      [&form] { form.HideToTray(); },
  });
  // The first hiding of the window says once where the program went.
  QObject::connect(&form, &TZembrel_MainForm::HiddenToTray, &tray, [&app, &tray] {
    if (ProgramFlags().exiting || !app.TrayHintDue()) return;
    if (tray.ShowTrayHint()) app.MarkTrayHintShown();
  });
  tray.SetRunTask([&form, &app](int number) {
    if (TArhRecord* task = app.Tasks().FindByNumber(number)) form.ExecuteTaskFlow(task, false);
  });

  form.SetSupportAddress(SupportAddress(app.OptionsFile(), app.Options().Language));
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
      // The program is ending and stopping its runs: nobody is asked any
      // more, the file is skipped.
      if (ProgramFlags().exiting) return choice;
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
  // Notices of failures: where no notification service answers, the tray
  // shows them; a click on either shows the window on that task.
  app.Health().Notifier().SetFallback([tray](const TNotice& n) { tray->ShowNotice(n); });
  if (auto* form = qobject_cast<TZembrel_MainForm*>(&window)) {
    const auto show_task = [form, tray, &app](int number) {
      // A hidden window asks the tray password first; one already shown
      // (perhaps minimised or under others) just comes to the front.
      if (!form->isVisible() && !tray->ShowGate()) return;
      form->ShowMainWindow();
      const int row = form->GridModel()->RowOf(app.Tasks().FindByNumber(number));
      if (row >= 0) form->SelectRow(row);
    };
    QObject::connect(&app.Health().Notifier(), &TDesktopNotifier::TaskActivated, tray, show_task);
    QObject::connect(tray, &TTrayController::NoticeClicked, tray, show_task);
  }
  if (auto* form = qobject_cast<TZembrel_MainForm*>(&window)) WireMainForm(*form, app, *tray);
  tray->ApplyShowTrayIcon();
  new TRealCloseWatch(window, app);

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
