// The tray icon (RxTrayIcon1): the hint, the animation while a task runs,
// the double-click that shows or hides the main window, and the tray menu,
// all behind the tray password (PopUpPassword) while the window is hidden.
//
// An XEmbed tray (the classic notification area) sends clicks and
// double-clicks; the menu is ours and opens on a right click. A
// StatusNotifier host draws menus itself and sends no double-click: it is
// given no menu at all, so it can never show one without the password, and
// a click asks for the password and opens our own menu instead.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

#include "appcore/desktop_notifier.h"

class QMainWindow;

namespace zem {

class TZembrelApp;

class TTrayController : public QObject {
  Q_OBJECT
 public:
  // What the controller does to the window; the defaults work on any
  // QMainWindow.
  struct TWindowOps {
    std::function<bool()> visible;
    // Shows the hidden window; asks the password itself when it has to.
    std::function<void()> show;
    std::function<void()> hide;
  };

  TTrayController(QMainWindow& window, TZembrelApp& app);
  ~TTrayController() override;

  void SetWindowOps(TWindowOps ops) { ops_ = std::move(ops); }
  // How a task of the "Выполнить" submenu is run (the window's run-now flow
  // with its question); without one the submenu is not offered.
  void SetRunTask(std::function<void(int number)> run);

  QSystemTrayIcon& Icon() { return icon_; }
  QMenu& Menu() { return menu_; }
  // "Выполнить": a line per task with its last result, filled each time the
  // tray menu opens.
  QMenu& RunMenu() { return run_menu_; }
  void FillRunMenu();

  // ShowTryIcon, at start and whenever the options dialog closed.
  void ApplyShowTrayIcon();

  // The double-click routine: hides a shown window, shows a hidden one
  // (after the password, when one is set). The tray toggling flag is set
  // for its length only.
  void DoubleClick();

  // The tray password, when the window is hidden and one is set: true when
  // the menu may be opened.
  bool PasswordAllows();
  // Asked before the double-click routine shows the hidden window: the
  // password, when one is set. (The menu's "show" item needs none: the
  // menu itself opened behind it.)
  bool ShowGate();
  // Asks the password when it has to, then opens the menu at pos.
  void PopUpMenu(const QPoint& pos);

  // The animation: frames every 500 ms while any task runs.
  void SetAnimated(bool running);
  bool Animated() const { return animation_.isActive(); }

  // The state of the tasks: the warning picture while a task failed or is
  // overdue (the animation comes first while a task runs), and the
  // tooltip naming them.
  void UpdateState();
  bool Warning() const { return warning_; }

  // A notice where no notification service answers: the tray's message.
  void ShowNotice(const TNotice& notice);
  // Once, at the first hiding of the window: the program keeps running in
  // the tray. False when there is no tray to show it in (it stays due).
  bool ShowTrayHint();

  // The menu is built from the window's actions, found by objectName.
  static const QStringList& MenuActionNames();

 signals:
  // The tray's message of this task was clicked.
  void NoticeClicked(int task);

 private:
  void BuildMenu();
  void OnActivated(QSystemTrayIcon::ActivationReason reason);
  void NextFrame();
  bool StatusNotifierHost() const;

  QMainWindow& window_;
  TZembrelApp& app_;
  TWindowOps ops_;
  QSystemTrayIcon icon_;
  QMenu menu_;
  QMenu run_menu_;
  std::function<void(int)> run_task_;
  QTimer animation_;
  int frame_ = 0;
  bool warning_ = false;
  int notice_task_ = 0;  // the task of the last tray message
};

}  // namespace zem
