// The tray icon over a main window: the double-click routine with its
// password, the tray menu behind the same password, the animation while a
// task runs, ShowTryIcon. The tray host's clicks are played by emitting
// the icon's activation, as Qt does when the host reports a click.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "core/program_flags.h"
#include "tray_rig.h"
#include "ui/tray/password_dlg.h"
#include "ui/tray/tray_controller.h"
#include "ui/tray/tray_pictures.h"

namespace zem::test {
namespace {

const QString kPasswordDlg = QStringLiteral("PasswordDlg");

// A main window with the actions the tray menu borrows, and the tray.
struct TTrayWindow {
  explicit TTrayWindow(TTrayRig& rig) {
    for (const char* name : {"ShowList", "AAddTask", "TaskOption", "ZemHelp", "ZemAbout", "ExitAction"}) {
      auto* a = new QAction(QString::fromLatin1(name), &window);
      a->setObjectName(QString::fromLatin1(name));
    }
    InstallTray(window, rig.app());
    tray = window.findChild<TTrayController*>(QStringLiteral("TrayController"));
    EXPECT_NE(tray, nullptr);
  }
  void Activate(QSystemTrayIcon::ActivationReason reason) { emit tray->Icon().activated(reason); }

  QMainWindow window;
  TTrayController* tray = nullptr;
};

// Answers every password prompt that comes up, from a timer (the prompt
// runs its own event loop), noting what the program looked like meanwhile.
class TPasswordTyper {
 public:
  // text: typed and confirmed; null: Cancel.
  TPasswordTyper(const char* text, std::function<void()> meanwhile = {})
      : text_(text), meanwhile_(std::move(meanwhile)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }
  int prompts() const { return prompts_; }
  bool toggling_while_asked() const { return toggling_while_asked_; }

 private:
  void Poll() {
    QWidget* dlg = VisibleWindow(kPasswordDlg);
    if (!dlg || dlg->property("zem_seen").toBool()) return;
    dlg->setProperty("zem_seen", true);
    ++prompts_;
    toggling_while_asked_ = ProgramFlags().tray_toggling;
    if (meanwhile_) meanwhile_();
    if (text_) {
      QTest::keyClicks(dlg->findChild<QLineEdit*>(QStringLiteral("Password")), QString::fromUtf8(text_));
      dlg->findChild<QAbstractButton*>(QStringLiteral("OKBtn"))->click();
    } else {
      dlg->findChild<QAbstractButton*>(QStringLiteral("CancelBtn"))->click();
    }
  }

  const char* text_;
  std::function<void()> meanwhile_;
  QTimer timer_;
  int prompts_ = 0;
  bool toggling_while_asked_ = false;
};

}  // namespace

TEST(TrayIcon, DoubleClickShowsAndHidesTheWindow) {
  TTrayRig rig;
  ASSERT_TRUE(rig.Start());
  TTrayWindow w(rig);
  EXPECT_EQ(w.tray->Icon().toolTip(), QStringLiteral("Zembrel "));
  ASSERT_FALSE(w.window.isVisible());
  w.Activate(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(w.window.isVisible());
  EXPECT_FALSE(ProgramFlags().tray_toggling);
  w.Activate(QSystemTrayIcon::DoubleClick);
  EXPECT_FALSE(w.window.isVisible());
  // A single click is the first half of a double-click on an XEmbed tray:
  // it changes nothing.
  w.Activate(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(w.window.isVisible());
  EXPECT_FALSE(w.tray->Menu().isVisible());
}

// The password is compared without regard to letter case; a wrong one or
// Cancel keeps the window hidden and says nothing, not even in the log.
// The toggling flag is up while the routine runs, and only then; a second
// double-click meanwhile is ignored.
TEST(TrayIcon, PasswordGuardsTheHiddenWindow) {
  struct TCase {
    const char* typed;  // null: Cancel
    bool shown;
  };
  const TCase cases[] = {{"Secret7", true}, {"SECRET7", true}, {"sEcReT7", true},
                         {"Secret", false}, {"", false},       {nullptr, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(Cancel)");
    TTrayRig rig;
    ASSERT_TRUE(rig.Start());
    rig.app().Options().PopUpPassword = QStringLiteral("Secret7");
    TTrayWindow w(rig);
    const int lines_before = static_cast<int>(rig.Log().size());
    TPasswordTyper typer(c.typed, [&] { w.Activate(QSystemTrayIcon::DoubleClick); });
    w.Activate(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(typer.prompts(), 1);
    EXPECT_TRUE(typer.toggling_while_asked());
    EXPECT_FALSE(ProgramFlags().tray_toggling);
    EXPECT_EQ(w.window.isVisible(), c.shown);
    EXPECT_EQ(VisibleWindow(kPasswordDlg), nullptr);
    EXPECT_EQ(static_cast<int>(rig.Log().size()), lines_before) << rig.LogText().toStdString();
    if (c.shown) {
      // Hiding asks nothing.
      w.Activate(QSystemTrayIcon::DoubleClick);
      EXPECT_FALSE(w.window.isVisible());
      EXPECT_EQ(typer.prompts(), 1);
    }
  }
}

// The tray menu holds the window's own actions in the tray's order, and
// opens only behind the password while the window is hidden: on a right
// click (XEmbed) and on a StatusNotifier host's request alike.
TEST(TrayIcon, MenuIsTheWindowsActionsBehindThePassword) {
  TTrayRig rig;
  ASSERT_TRUE(rig.Start());
  rig.app().Options().PopUpPassword = QStringLiteral("pw");
  TTrayWindow w(rig);
  QStringList items;
  for (QAction* a : w.tray->Menu().actions()) {
    items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    if (!a->isSeparator()) {
      EXPECT_EQ(a->parent(), &w.window) << a->objectName().toStdString();
    }
  }
  EXPECT_EQ(items.join(QLatin1Char(' ')),
            QStringLiteral("ShowList AAddTask TaskOption - ZemHelp ZemAbout - ExitAction"));
  {
    TPasswordTyper wrong("nope");
    w.Activate(QSystemTrayIcon::Context);
    EXPECT_EQ(wrong.prompts(), 1);
    EXPECT_FALSE(w.tray->Menu().isVisible());
  }
  {
    TPasswordTyper cancel(nullptr);
    w.tray->PopUpMenu(QPoint(10, 10));
    EXPECT_EQ(cancel.prompts(), 1);
    EXPECT_FALSE(w.tray->Menu().isVisible());
  }
  {
    TPasswordTyper right("PW");
    w.Activate(QSystemTrayIcon::Context);
    EXPECT_EQ(right.prompts(), 1);
    EXPECT_TRUE(w.tray->Menu().isVisible());
    w.tray->Menu().hide();
  }
  // With the window shown there is nothing to guard.
  w.window.show();
  TPasswordTyper none("PW");
  w.Activate(QSystemTrayIcon::Context);
  EXPECT_EQ(none.prompts(), 0);
  EXPECT_TRUE(w.tray->Menu().isVisible());
  w.tray->Menu().hide();
}

// While a task runs the icon changes every 500 ms; once the run is over it
// is the still icon again.
TEST(TrayIcon, AnimatesWhileATaskRuns) {
  TTrayRig rig;
  const std::string stop = rig.dir().File("stop");
  rig.dir().Write("wait.sh", "while [ ! -e '" + stop + "' ]; do sleep 0.02; done\n");
  rig.WriteTasks(ManualTaskSection(1001, {{"ExecuteZip", "0"},
                                          {"BeforeRun", "/bin/sh"},
                                          {"BeforeRunParam", rig.dir().File("wait.sh")},
                                          {"Target", rig.out() + "/"}}));
  ASSERT_TRUE(rig.Start());
  TTrayWindow w(rig);
  const qint64 still = StillTrayIcon().cacheKey();
  ASSERT_EQ(w.tray->Icon().icon().cacheKey(), still);

  QList<qint64> keys;
  QList<qint64> at_ms;
  QElapsedTimer clock;
  clock.start();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const qint64 k = w.tray->Icon().icon().cacheKey();
    if (keys.isEmpty() || keys.last() != k) {
      keys << k;
      at_ms << clock.elapsed();
    }
  });
  watch.start(10);
  rig.Run(1001);
  ASSERT_TRUE(Until([&] { return keys.size() >= 4; }, 10000)) << rig.LogText().toStdString();
  EXPECT_TRUE(w.tray->Animated());
  for (int i = 1; i < 4; ++i) EXPECT_NE(keys[i], still) << "frame " << i;
  // The frames come at the animation's pace, not faster.
  for (int i = 2; i < 4; ++i) EXPECT_GE(at_ms[i] - at_ms[i - 1], 400) << "frame " << i;
  rig.dir().Write("stop", "");
  ASSERT_TRUE(rig.WaitFinished(1)) << rig.LogText().toStdString();
  ASSERT_TRUE(Until([&] { return !w.tray->Animated(); }));
  EXPECT_EQ(w.tray->Icon().icon().cacheKey(), still);
}

TEST(TrayIcon, ShowTryIconShowsOrHidesTheIcon) {
  TTrayRig rig;
  ASSERT_TRUE(rig.Start("ShowTryIcon=0\n"));
  TTrayWindow w(rig);
  EXPECT_FALSE(w.tray->Icon().isVisible());
  rig.app().Options().ShowTryIcon = true;
  w.tray->ApplyShowTrayIcon();
  EXPECT_TRUE(w.tray->Icon().isVisible());
}

}  // namespace zem::test
