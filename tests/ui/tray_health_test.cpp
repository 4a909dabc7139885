// A failed automatic run is seen on the desktop: the tray's picture and
// tooltip, the task's row (picture, time of the attempt, reason in the
// tooltip) and, where no notification service answers, the tray's message,
// whose click leads to the task; all back to normal after the next success.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QSignalSpy>
#include <filesystem>

#include "appcore/grid_text.h"
#include "appcore/health_monitor.h"
#include "appcore/task_operations.h"
#include "tray_rig.h"
#include "ui/main/task_grid_model.h"
#include "ui/tray/tray_controller.h"
#include "ui/tray/tray_pictures.h"

namespace zem::test {
namespace {

TEST(TrayHealth, AFailedRunShowsInTheTrayAndTheRowUntilTheNextSuccess) {
  TTrayRig rig;
  // No session bus: the notice falls back to the tray's own message.
  const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QByteArray::fromStdString(rig.dir().File("no-bus")));
  const std::string src = rig.dir().File("src-later");
  // Active tasks: the scheduler's timer stays off, the test starts them.
  const auto task = [&](int number, const std::string& source, const std::string& prefix) {
    return TaskSection(number, {{"IsActive", "1"},
                                {"ArhPeriod_PeriodID", "0"},
                                {"Description", "Фото"},
                                {"Action", "1"},
                                {"Target", rig.out() + "/"},
                                {"FileMsk_Prefix", prefix},
                                {"FileMsk_ArhDateFormat", ""},
                                {"FileSourceMask", source + "/*.*"}});
  };
  rig.WriteTasks(task(1001, src, "P_") + task(1002, rig.dir().File("src"), "Q_"));
  rig.dir().Write("src/a.txt", "alpha");
  ASSERT_TRUE(rig.Start());
  QMainWindow window;
  InstallTray(window, rig.app());
  auto* tray = window.findChild<TTrayController*>(QStringLiteral("TrayController"));
  ASSERT_NE(tray, nullptr);
  TTaskGridModel model(rig.app().Tasks());
  const auto cell = [&](int column, int role) { return model.index(0, column).data(role); };
  EXPECT_FALSE(tray->Warning());
  EXPECT_EQ(tray->Icon().toolTip(), QStringLiteral("Zembrel "));
  EXPECT_EQ(cell(kColStatus, TTaskGridModel::kPictureRole).toInt(), kPicActive);

  // As the scheduler starts it: a failure applies the error action.
  QSignalSpy clicked(tray, &TTrayController::NoticeClicked);
  rig.app().Dispatcher().RunChain(rig.Task(1001));
  ASSERT_TRUE(rig.WaitFinished(1)) << rig.LogText().toStdString();
  const TArhRecord& t = rig.Task(1001);
  ASSERT_EQ(t.LastResult, kLastResultFailed);
  EXPECT_TRUE(t.IsActive) << "postponed, not switched off";
  EXPECT_TRUE(tray->Warning());
  EXPECT_EQ(tray->Icon().icon().cacheKey(), WarningTrayIcon().cacheKey());
  EXPECT_EQ(tray->Icon().toolTip(), QStringLiteral("Zembrel: ошибка в задании 1001"));
  EXPECT_EQ(cell(kColStatus, TTaskGridModel::kPictureRole).toInt(), kPicFailed);
  EXPECT_EQ(cell(kColLastRun, Qt::DisplayRole).toString(), DateTimeToStr(t.LastAttempt));
  EXPECT_EQ(cell(kColLastRun, TTaskGridModel::kCellColourRole).toInt(), static_cast<int>(TCellColour::kRed));
  const QString tip = cell(kColStatus, Qt::ToolTipRole).toString();
  EXPECT_FALSE(t.LastError.isEmpty());
  EXPECT_TRUE(tip.contains(t.LastError)) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("Успешных выполнений не было"))) << tip.toStdString();
  // The tray's message is the notice; its click leads to the task.
  emit tray->Icon().messageClicked();
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.first().first().toInt(), 1001);
  // The other task is untouched.
  EXPECT_EQ(model.index(1, kColStatus).data(TTaskGridModel::kPictureRole).toInt(), kPicActive);

  // The source comes back: the next run succeeds and all is well again.
  std::filesystem::rename(rig.dir().File("src"), src);
  rig.app().Dispatcher().RunChain(rig.Task(1001));
  ASSERT_TRUE(rig.WaitFinished(2)) << rig.LogText().toStdString();
  EXPECT_EQ(t.LastResult, kLastResultSuccess);
  EXPECT_FALSE(tray->Warning());
  EXPECT_EQ(tray->Icon().icon().cacheKey(), StillTrayIcon().cacheKey());
  EXPECT_EQ(tray->Icon().toolTip(), QStringLiteral("Zembrel "));
  EXPECT_EQ(cell(kColStatus, TTaskGridModel::kPictureRole).toInt(), kPicActive);
  EXPECT_EQ(cell(kColLastRun, Qt::DisplayRole).toString(), DateTimeToStr(t.LastArh));
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

TEST(TrayHealth, AnOverdueTaskAndAFailureStoredBeforeARestartWarnAndSaySoInTheTooltip) {
  TTrayRig rig;
  // Its last success lies three days back; it warns after two. 1005 failed
  // before the program was restarted.
  const QString three_days_ago = DateTimeToStr(NowMoment() - 3.2);
  rig.WriteTasks(TaskSection(1003, {{"IsActive", "1"},
                                    {"ArhPeriod_PeriodID", "0"},
                                    {"Target", rig.out() + "/"},
                                    {"AlarmAfterDays", "2"},
                                    {"LastArh", three_days_ago.toStdString()}}) +
                 TaskSection(1004, {{"IsActive", "1"},
                                    {"ArhPeriod_PeriodID", "0"},
                                    {"Target", rig.out() + "/"},
                                    {"AlarmAfterDays", "5"},
                                    {"LastArh", three_days_ago.toStdString()}}) +
                 TaskSection(1005, {{"IsActive", "1"},
                                    {"ArhPeriod_PeriodID", "0"},
                                    {"Target", rig.out() + "/"},
                                    {"LastArh", "01.01.2026 21:00:00"},
                                    {"LastAttempt", "02.01.2026 21:00:00"},
                                    {"LastResult", "2"},
                                    {"LastError", "Диск переполнен"}}));
  ASSERT_TRUE(rig.Start());
  QMainWindow window;
  InstallTray(window, rig.app());
  auto* tray = window.findChild<TTrayController*>(QStringLiteral("TrayController"));
  ASSERT_NE(tray, nullptr);
  EXPECT_TRUE(tray->Warning());
  EXPECT_EQ(tray->Icon().toolTip(),
            QStringLiteral("Zembrel: ошибка в задании 1005\nZembrel: нет успешного архива в задании 1003"));
  TTaskGridModel model(rig.app().Tasks());
  EXPECT_EQ(model.index(0, kColStatus).data(TTaskGridModel::kPictureRole).toInt(), kPicOverdue);
  EXPECT_TRUE(model.index(0, kColStatus)
                  .data(Qt::ToolTipRole)
                  .toString()
                  .contains(QStringLiteral("Нет успешного архива более 3 дн.")));
  EXPECT_EQ(model.index(1, kColStatus).data(TTaskGridModel::kPictureRole).toInt(), kPicActive)
      << "within its days";
  EXPECT_EQ(model.index(2, kColStatus).data(TTaskGridModel::kPictureRole).toInt(), kPicFailed);
  EXPECT_EQ(model.index(2, kColLastRun).data(Qt::DisplayRole).toString(), QStringLiteral("02.01.2026 21:00:00"));
  EXPECT_EQ(model.index(2, kColLastRun).data(TTaskGridModel::kCellColourRole).toInt(),
            static_cast<int>(TCellColour::kRed));
  EXPECT_TRUE(model.index(2, kColStatus)
                  .data(Qt::ToolTipRole)
                  .toString()
                  .contains(QStringLiteral("Ошибка при выполнении 02.01.2026 21:00:00: Диск переполнен")));
  // The failed task deleted: the tray says so at once, not at the next
  // minute's check.
  TTaskOperations ops(rig.app());
  ASSERT_TRUE(ops.DeleteTask(rig.Task(1005)).ok());
  EXPECT_EQ(tray->Icon().toolTip(), QStringLiteral("Zembrel: нет успешного архива в задании 1003"));
  EXPECT_TRUE(tray->Warning());
}

// The first check comes with the start, before the desktop has put up its
// tray: without a session bus its notice still reaches the tray's message.
TEST(TrayHealth, TheOverdueNoticeOfTheStartReachesTheTrayWithoutABus) {
  TTrayRig rig;
  const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  rig.WriteTasks(TaskSection(1003, {{"IsActive", "1"},
                                    {"ArhPeriod_PeriodID", "0"},
                                    {"ArhPeriod_BeginTime", TimeToStr(NowMoment() + 0.5).toStdString()},
                                    {"Target", rig.out() + "/"},
                                    {"AlarmAfterDays", "2"},
                                    {"LastArh", DateTimeToStr(NowMoment() - 3.2).toStdString()}}));
  ASSERT_TRUE(rig.Start({}, /*start_timer=*/true));
  ASSERT_TRUE(rig.LogHas(QStringLiteral("Нет успешного архива более 3 дн."))) << rig.LogText().toStdString();
  QMainWindow window;
  InstallTray(window, rig.app());
  auto* tray = window.findChild<TTrayController*>(QStringLiteral("TrayController"));
  ASSERT_NE(tray, nullptr);
  QSignalSpy clicked(tray, &TTrayController::NoticeClicked);
  QCoreApplication::processEvents();
  emit tray->Icon().messageClicked();
  ASSERT_EQ(clicked.count(), 1) << "the notice never reached the tray";
  EXPECT_EQ(clicked.first().first().toInt(), 1003);
  rig.app().Dispatcher().StopTimer();
  if (!bus.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

}  // namespace
}  // namespace zem::test
