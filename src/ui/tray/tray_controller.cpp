/*
 * Drives the tray icon: its picture, its messages, its menu and the showing and hiding of the
 * window. Activations enter through OnActivated and lead either to DoubleClick, which toggles the
 * window through ops_, or to PopUpMenu; both ways to the program from the tray pass the password
 * check, with the shared tray_toggling flag raised meanwhile. The picture has two sources:
 * NextFrame while tasks run, and UpdateState, from the health monitor, the rest of the time. The
 * window's actions must exist before the controller is built, since BuildMenu looks them up by
 * name.
 */
#include "ui/tray/tray_controller.h"

#include <QAction>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMainWindow>

#include "appcore/health_monitor.h"
#include "appcore/run_dispatcher.h"
#include "appcore/task_operations.h"
#include "appcore/zembrel_app.h"
#include "core/program_flags.h"
#include "ui/tray/password_dlg.h"
#include "ui/tray/tray_pictures.h"

namespace zem {
namespace {

constexpr int kFrameMs = 500;

// The tray toggling flag for the length of a scope, on every way out
// (nested scopes leave it as the outer one set it).
class TTogglingScope {
 public:
  // exchange sets the flag and returns the old value in one step. In DoubleClick the outer scope
  // saves false; the one in ShowGate saves true and puts true back, so the flag drops only when
  // DoubleClick ends.
  TTogglingScope() : was_(ProgramFlags().tray_toggling.exchange(true)) {}
  ~TTogglingScope() { ProgramFlags().tray_toggling = was_; }

 private:
  bool was_;
};

}  // namespace

TTrayController::TTrayController(QMainWindow& window, TZembrelApp& app)
    : QObject(&window), window_(window), app_(app) {
  setObjectName(QStringLiteral("TrayController"));
  // Defaults for a plain window; SetWindowOps puts others in their place. The password check
  // belongs to the show operation, as DoubleClick itself does not ask.
  ops_.visible = [this] { return window_.isVisible(); };
  ops_.show = [this] {
    if (!ShowGate()) return;
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    if (window_.isMinimized()) window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
  };
  ops_.hide = [this] { window_.hide(); };

  icon_.setObjectName(QStringLiteral("RxTrayIcon1"));
  icon_.setIcon(StillTrayIcon());
  icon_.setToolTip(QStringLiteral("Zembrel "));
  menu_.setObjectName(QStringLiteral("TrayMenu"));
  run_menu_.setObjectName(QStringLiteral("TrayRunMenu"));
  run_menu_.setTitle(tr("Выполнить"));
  run_menu_.menuAction()->setObjectName(QStringLiteral("TrayRunMenuAction"));
  BuildMenu();
  // The menu opens only behind the password, and its submenu with it.
  connect(&menu_, &QMenu::aboutToShow, this, &TTrayController::FillRunMenu);
  // The menu is never handed to the tray host: a StatusNotifier host would
  // show it without asking the password. We open it ourselves.
  connect(&icon_, &QSystemTrayIcon::activated, this, &TTrayController::OnActivated);

  animation_.setInterval(kFrameMs);
  connect(&animation_, &QTimer::timeout, this, &TTrayController::NextFrame);
  connect(&app_.Dispatcher(), &TRunDispatcher::RunningChanged, this, &TTrayController::SetAnimated);
  // The signal reports changes only; a run started before this connection has to be picked up
  // here.
  SetAnimated(app_.Dispatcher().AnyStarted());
  connect(&app_.Health(), &THealthMonitor::StateChanged, this, &TTrayController::UpdateState);
  connect(&icon_, &QSystemTrayIcon::messageClicked, this, [this] {
    if (notice_task_ > 0) emit NoticeClicked(notice_task_);
  });
  UpdateState();
}

// One moment serves both the trouble check and the tooltip, so they cannot disagree. While the
// animation runs the picture is left alone; SetAnimated calls this again when it stops.
void TTrayController::UpdateState() {
  const TMoment now = NowMoment();
  warning_ = app_.Health().Troubled(now);
  icon_.setToolTip(app_.Health().TrayText(now));
  if (!animation_.isActive()) icon_.setIcon(warning_ ? WarningTrayIcon() : StillTrayIcon());
}

void TTrayController::ShowNotice(const TNotice& notice) {
  // messageClicked does not say which message was clicked, so the task number is kept here for its
  // handler.
  notice_task_ = notice.task;
  icon_.showMessage(notice.title, notice.body,
                    notice.error ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information, 15000);
}

bool TTrayController::ShowTrayHint() {
  // False tells the caller that nothing was shown, so the hint is not marked as shown and can be
  // tried at a later hiding.
  if (!icon_.isVisible() || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
  // Zero makes a click on the hint emit nothing, instead of leading to the task of an earlier
  // notice.
  notice_task_ = 0;
  icon_.showMessage(QStringLiteral("Zembrel"),
                    tr("Программа продолжает работать здесь, в области уведомлений, и выполняет задания по "
                       "расписанию. Окно открывается двойным щелчком по значку, меню - щелчком правой кнопкой."),
                    QSystemTrayIcon::Information, 15000);
  return true;
}

TTrayController::~TTrayController() = default;

const QStringList& TTrayController::MenuActionNames() {
  static const QStringList names = {
      QStringLiteral("ShowList"),
      QStringLiteral("AAddTask"),
      QStringLiteral("RestoreTask"),
      QStringLiteral("TaskOption"),
      QString(),
      QStringLiteral("ZemHelp"),
      QStringLiteral("ZemAbout"),
      QString(),
      QStringLiteral("ExitAction"),
  };
  return names;
}

void TTrayController::BuildMenu() {
  bool pending_separator = false;
  for (const QString& name : MenuActionNames()) {
    if (name.isEmpty()) {
      // A separator is only noted here and added before the next action found, so none ends up
      // first, last or doubled. If ZemHelp and ZemAbout are both absent, the two gaps around them
      // become one line above ExitAction.
      pending_separator = !menu_.isEmpty();
      continue;
    }
    QAction* action = window_.findChild<QAction*>(name);
    if (!action) continue;
    if (pending_separator) menu_.addSeparator();
    pending_separator = false;
    menu_.addAction(action);
  }
}

void TTrayController::SetRunTask(std::function<void(int number)> run) {
  run_task_ = std::move(run);
  QAction* item = run_menu_.menuAction();
  if (!run_task_) {
    menu_.removeAction(item);
    return;
  }
  // With the submenu already in place, a second call only replaces the function.
  if (menu_.actions().contains(item)) return;
  if (QAction* execute = window_.findChild<QAction*>(QStringLiteral("ExecuteTask")))
    run_menu_.setIcon(execute->icon());
  // Right below "Показать задания", the first thing a user looks for.
  const QList<QAction*> actions = menu_.actions();
  // Stays null when ShowList is absent or last, and insertMenu then appends. With ShowList at
  // index 0, the submenu goes before the action at index 1.
  QAction* before = nullptr;
  for (int i = 0; i < actions.size(); ++i)
    if (actions[i]->objectName() == QLatin1String("ShowList") && i + 1 < actions.size()) before = actions[i + 1];
  menu_.insertMenu(before, &run_menu_);
}

// Rebuilt at each opening of the menu, so the lines follow the current task list.
void TTrayController::FillRunMenu() {
  run_menu_.clear();
  const QList<TTrayRunLine> lines = TrayRunLines(app_.Tasks());
  for (const TTrayRunLine& line : lines) {
    // The text after the tab stands in the menu's right column.
    QString text = line.text;
    // A single ampersand would be taken as a shortcut mark: "A & B" must be passed as "A && B" to
    // read correctly.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* a = run_menu_.addAction(text + QLatin1Char('\t') + line.result);
    a->setObjectName(QStringLiteral("TrayRun%1").arg(line.number));
    a->setEnabled(line.enabled);
    // The number is captured by value because line is gone when the item is clicked; the task is
    // looked up again by that number.
    const int number = line.number;
    connect(a, &QAction::triggered, this, [this, number] {
      if (run_task_) run_task_(number);
    });
  }
  run_menu_.menuAction()->setEnabled(!lines.isEmpty());
}

// The icon stays hidden until the first call, and a changed option takes effect only when this is
// called again.
void TTrayController::ApplyShowTrayIcon() { icon_.setVisible(app_.Options().ShowTryIcon); }

void TTrayController::DoubleClick() {
  // A second double-click while the first still runs (the password prompt
  // is open, the window is coming up) is ignored.
  if (ProgramFlags().tray_toggling) return;
  TTogglingScope toggling;
  if (ops_.visible())
    ops_.hide();
  else
    ops_.show();
}

// A visible window has nothing left to protect, so the menu opens without a question; ShowGate
// asks regardless and leaves that decision to its caller.
bool TTrayController::PasswordAllows() {
  if (ops_.visible()) return true;
  TTogglingScope toggling;
  return CheckTrayPassword(app_.Options().PopUpPassword);
}

bool TTrayController::ShowGate() {
  TTogglingScope toggling;
  return CheckTrayPassword(app_.Options().PopUpPassword);
}

void TTrayController::PopUpMenu(const QPoint& pos) {
  // The visibility test comes first, so a click while the menu is open does not bring up the
  // password prompt.
  if (menu_.isVisible() || !PasswordAllows()) return;
  menu_.popup(pos);
}

void TTrayController::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::DoubleClick:
      DoubleClick();
      break;
    case QSystemTrayIcon::Context:
      PopUpMenu(QCursor::pos());
      break;
    case QSystemTrayIcon::Trigger:
      // An XEmbed tray sends this for the first click of every double-click;
      // a StatusNotifier host sends nothing else.
      if (StatusNotifierHost()) PopUpMenu(QCursor::pos());
      break;
    default:
      break;
  }
}

void TTrayController::SetAnimated(bool running) {
  // A repeated report of the same state must not restart the frame sequence.
  if (running == animation_.isActive()) return;
  if (running) {
    frame_ = 0;
    // The first frame is set by hand, as the timer's first tick comes a full interval later.
    NextFrame();
    animation_.start();
  } else {
    // Stopped before UpdateState, which would not touch the picture while the timer is active.
    animation_.stop();
    UpdateState();
  }
}

void TTrayController::NextFrame() {
  const QVector<QIcon>& frames = RunningTrayFrames();
  icon_.setIcon(frames[frame_ % frames.size()]);
  // Wraps at the end of the list: with three frames the index goes 0, 1, 2, 0. The list must not
  // be empty, as its size is the divisor.
  frame_ = static_cast<int>((frame_ + 1) % frames.size());
}

bool TTrayController::StatusNotifierHost() const {
  // Qt docks the icon with a StatusNotifier host whenever the watcher has
  // one registered. Asked at the click itself, with a short time-out: a hung
  // session bus must not freeze the window.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  if (!bus.interface()->isServiceRegistered(watcher)) return false;
  QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusMessage reply = bus.call(get, QDBus::Block, 500);
  // An error or a time-out counts as no host: the single click is then ignored, while a Context
  // activation still opens the menu.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  // Properties.Get wraps its result in a D-Bus variant, which has to be unpacked before the
  // boolean can be read.
  return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

}  // namespace zem
