// The tray on the real main window: its menu is the window's own actions,
// every way of revealing the hidden window passes the password once, the
// support page is a setting, and a real close of the window is an orderly
// end.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "appcore/health_monitor.h"
#include "core/options_io.h"
#include "tray_rig.h"
#include "ui/main/main_form.h"
#include "ui/main/openers.h"
#include "ui/tray/tray_controller.h"

namespace zem::test {
namespace {

const QString kPasswordDlg = QStringLiteral("PasswordDlg");

// The core, the real main window and the tray as the desktop start puts
// them together, with the openers recording what they would open.
class TTrayOnMainWindow {
 public:
  TTrayOnMainWindow() : saved_openers_(Openers()) {
    Openers().open_url = [this](const QUrl& url) {
      urls << url.toString();
      return true;
    };
  }
  ~TTrayOnMainWindow() {
    window.reset();
    Openers() = saved_openers_;
  }

  void Start(const std::string& options = {}) {
    ASSERT_TRUE(rig.Start(options));
    window = std::make_unique<TZembrel_MainForm>(rig.app());
    InstallTray(*window, rig.app());
    tray = window->findChild<TTrayController*>(QStringLiteral("TrayController"));
    ASSERT_NE(tray, nullptr);
  }

  // Types the password into every prompt that comes up; counts them. Ends
  // when the returned timer is deleted.
  QTimer* AnswerPrompts(const char* password) {
    auto* timer = new QTimer(window.get());
    QObject::connect(timer, &QTimer::timeout, [this, password] {
      QWidget* dlg = VisibleWindow(kPasswordDlg);
      if (!dlg || dlg->property("zem_seen").toBool()) return;
      dlg->setProperty("zem_seen", true);
      ++prompts;
      QTest::keyClicks(dlg->findChild<QLineEdit*>(QStringLiteral("Password")), QString::fromLatin1(password));
      dlg->findChild<QAbstractButton*>(QStringLiteral("OKBtn"))->click();
    });
    timer->start(5);
    return timer;
  }

  TTrayRig rig;
  std::unique_ptr<TZembrel_MainForm> window;
  TTrayController* tray = nullptr;
  QStringList urls;
  int prompts = 0;

 private:
  TOpeners saved_openers_;
};

}  // namespace

TEST(TrayMainWindow, MenuHoldsTheWindowsActions) {
  TTrayOnMainWindow t;
  t.Start();
  QStringList items;
  for (QAction* a : t.tray->Menu().actions()) {
    if (a->isSeparator()) {
      items << QStringLiteral("-");
      continue;
    }
    if (a->menu()) {
      items << a->text();
      continue;
    }
    EXPECT_EQ(a, t.window->Action(a->objectName())) << a->objectName().toStdString();
    items << a->text();
  }
  EXPECT_EQ(items.join(QLatin1Char('|')),
            QStringLiteral("Показать задания|Выполнить|Добавить |Восстановить...|Опции...|-|Помощь...|О программе...|-|Выход"));
}

// The double-click and the menu's "show" each reveal the hidden window
// behind one password prompt; hiding asks nothing.
TEST(TrayMainWindow, EveryWayToTheWindowAsksThePasswordOnce) {
  TTrayOnMainWindow t;
  t.Start();
  t.rig.app().Options().PopUpPassword = QStringLiteral("Key");
  t.AnswerPrompts("KEY");

  emit t.tray->Icon().activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(t.window->isVisible());
  EXPECT_EQ(t.prompts, 1);
  emit t.tray->Icon().activated(QSystemTrayIcon::DoubleClick);
  EXPECT_FALSE(t.window->isVisible());
  EXPECT_EQ(t.prompts, 1);

  emit t.tray->Icon().activated(QSystemTrayIcon::Context);
  ASSERT_TRUE(t.tray->Menu().isVisible());
  EXPECT_EQ(t.prompts, 2);
  QAction* show = t.window->Action(QStringLiteral("ShowList"));
  ASSERT_TRUE(show->isEnabled());
  QTest::mouseClick(&t.tray->Menu(), Qt::LeftButton, {}, t.tray->Menu().actionGeometry(show).center());
  ASSERT_TRUE(Until([&] { return t.window->isVisible(); }, 5000));
  EXPECT_EQ(t.prompts, 2);
}

// "Выполнить" lists every task with its last result, behind the password
// of the whole menu, and runs the one chosen as the window's own action does.
TEST(TrayMainWindow, RunMenuRunsATaskBehindThePassword) {
  TTrayOnMainWindow t;
  t.rig.dir().Write("src/a.txt", "a");
  t.rig.WriteTasks(PackingTask(1001, t.rig.dir().File("src"), t.rig.out(), "docs", {{"Description", "Документы"}}) +
                   ManualTaskSection(1002, {{"Description", "Почта"}, {"LastArh", "01.12.2026 10:30:00"}}) +
                   ManualTaskSection(1003, {{"LastAttempt", "02.12.2026 11:00:00"},
                                            {"LastResult", "3"},
                                            {"LastError", "диск полон"}}));
  t.Start("PromtExecute=0\n");
  t.rig.app().Options().PopUpPassword = QStringLiteral("Key");

  // A wrong password opens nothing.
  QTimer* wrong = t.AnswerPrompts("wrong");
  emit t.tray->Icon().activated(QSystemTrayIcon::Context);
  EXPECT_EQ(t.prompts, 1);
  EXPECT_FALSE(t.tray->Menu().isVisible());
  delete wrong;

  t.AnswerPrompts("KEY");
  emit t.tray->Icon().activated(QSystemTrayIcon::Context);
  ASSERT_TRUE(t.tray->Menu().isVisible());
  EXPECT_EQ(t.prompts, 2);
  QStringList lines;
  for (QAction* a : t.tray->RunMenu().actions()) lines << a->text();
  EXPECT_EQ(lines.join(QLatin1Char('|')).toStdString(),
            "1001 Документы\tне выполнялось|1002 Почта\tвыполнено 01.12.2026 10:30:00|"
            "1003\tошибка 02.12.2026 11:00:00");

  QAction* run = t.tray->RunMenu().findChild<QAction*>(QStringLiteral("TrayRun1001"));
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(run->isEnabled());
  run->trigger();
  ASSERT_TRUE(t.rig.WaitFinished(1));
  EXPECT_EQ(t.rig.finished(), QList<int>({1001}));
  EXPECT_TRUE(std::filesystem::exists(t.rig.out() + "/docs.zip"));
  EXPECT_FALSE(t.window->isVisible()) << "running from the tray leaves the window hidden";
  t.tray->FillRunMenu();
  EXPECT_TRUE(t.tray->RunMenu().actions().first()->text().startsWith(QStringLiteral("1001 Документы\tвыполнено ")))
      << t.tray->RunMenu().actions().first()->text().toStdString();
}

// Without an address the support commands are not offered; with one, the
// menu and the about box open the address of the interface's language.
TEST(TrayMainWindow, SupportPageIsASetting) {
  struct TCase {
    const char* name;
    const char* options;
    const char* opened;  // null: not offered
  };
  const TCase cases[] = {
      {"none", "", nullptr},
      {"other language only", "Language=1049\nSupportAddressEng=https://example.org/en/\n", nullptr},
      {"Russian", "Language=1049\nSupportAddressRus=https://example.org/ru/\n", "https://example.org/ru/"},
      {"English",
       "Language=2057\nSupportAddressRus=https://example.org/ru/\nSupportAddressEng=example.org/en/\n",
       "http://example.org/en/"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTrayOnMainWindow t;
    t.Start(c.options);
    QAction* support = t.window->Action(QStringLiteral("OnlineSupport"));
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->isEnabled(), c.opened != nullptr);
    support->trigger();
    QTimer::singleShot(0, [] {
      QWidget* box = WaitForWindow(QStringLiteral("AboutBox"));
      ASSERT_NE(box, nullptr);
      auto* button = box->findChild<QPushButton*>(QStringLiteral("SupportButton"));
      ASSERT_NE(button, nullptr);
      box->setProperty("zem_support_enabled", button->isEnabled());
      button->click();
      QTest::keyClick(box, Qt::Key_Escape);
    });
    t.window->Action(QStringLiteral("ZemAbout"))->trigger();
    EXPECT_EQ(VisibleWindow(QStringLiteral("AboutBox")), nullptr) << "Escape did not close the about box";
    if (c.opened)
      EXPECT_EQ(t.urls, QStringList({QString::fromLatin1(c.opened), QString::fromLatin1(c.opened)}));
    else
      EXPECT_TRUE(t.urls.isEmpty()) << t.urls.join(QLatin1Char(' ')).toStdString();
  }
}

// Asked to close while hidden, the window really closes: the window state
// is saved, the end is logged and the program ends.
TEST(TrayMainWindow, RealCloseIsAnOrderlyEnd) {
  TTrayOnMainWindow t;
  t.Start();
  QSignalSpy quit(&t.rig.app(), &TZembrelApp::Quit);
  // Shown, the close box only hides.
  t.window->show();
  t.window->close();
  EXPECT_FALSE(t.window->isVisible());
  EXPECT_EQ(quit.count(), 0);
  t.window->close();
  ASSERT_EQ(quit.count(), 1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(t.rig.LogHas(QStringLiteral("Успешное завершение программы"))) << t.rig.LogText().toStdString();
  TIniFile ini(Q(t.rig.home() + "/Zembrel.ini"));
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("WindowState"), QStringLiteral("Width")));
}

// A click on a notice, on the session bus or in the tray, shows the hidden
// window on the task it was about.
TEST(TrayMainWindow, ANoticeClickShowsTheWindowOnItsTask) {
  TTrayOnMainWindow t;
  t.rig.WriteTasks(ManualTaskSection(1001, {{"Target", "/a/"}}) + ManualTaskSection(1002, {{"Target", "/b/"}}) +
                   ManualTaskSection(1003, {{"Target", "/c/"}}));
  t.Start();
  ASSERT_FALSE(t.window->isVisible());
  emit t.rig.app().Health().Notifier().TaskActivated(1002);
  ASSERT_TRUE(Until([&] { return t.window->isVisible(); }));
  ASSERT_NE(t.window->CurrentTask(), nullptr);
  EXPECT_EQ(t.window->CurrentTask()->Number, 1002);
  t.window->HideToTray();
  emit t.tray->NoticeClicked(1003);
  ASSERT_TRUE(Until([&] { return t.window->isVisible(); }));
  EXPECT_EQ(t.window->CurrentTask()->Number, 1003);
}

}  // namespace zem::test
