// A real run driven from the window by its keys: started with Ctrl+E,
// paused with Ctrl+P, resumed with Ctrl+E, stopped with Ctrl+S, then run to
// its end; the archive is checked with unzip.
#include <QTableView>
#include <filesystem>

#include "appcore/grid_text.h"
#include "main_fixture.h"
#include "ui/main/task_grid_model.h"

namespace zem::test {
namespace {

using TMainWindowRun = TMainWindowTest;

// Drives one archive task through start, pause, resume, stop and a full run with real key presses
// on the grid, and reads the effects from the task record, the grid, the actions and the log. The
// steps build on each other: a pause needs a run in progress, a resume needs that pause, and the
// second run starts only after IsStarted has fallen back to false. Until covers the time between a
// key press and the work it sets going.
TEST_F(TMainWindowRun, KeysStartPauseResumeStopAndFinishARun) {
  for (int i = 0; i < 20; ++i)
    dir_.Write("src/f" + std::to_string(100 + i) + ".txt", "file " + std::to_string(i));
  std::filesystem::create_directories(dir_.File("out"));
  // A tenth of a second after each file: the run lasts long enough to be
  // paused and stopped by hand.
  Start(ManualTaskSection(1001, {{"Target", dir_.File("out") + "/"},
                                 {"FileMsk_Prefix", "Docs_"},
                                 {"FileMsk_ArhDateFormat", "yyyy_mm_dd"},
                                 {"FileSourceMask", dir_.File("src") + "/*.*"},
                                 {"StopOnAfterFile", "100"}}));
  ShowActive();
  TArhRecord* task = app_->Tasks().FindByNumber(1001);
  QTableView* grid = window_->Grid();
  auto picture = [&] {
    return window_->GridModel()->index(0, kColStatus).data(TTaskGridModel::kPictureRole).toInt();
  };

  QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier);
  ASSERT_EQ(boxes_, QStringList{"Выполнить задание № 1001 немедленно ?"});
  ASSERT_TRUE(task->IsStarted);
  // The key press returns while the run is still going, so the test polls until a first file is
  // named and the pause falls in the middle of the files.
  ASSERT_TRUE(Until([&] { return !task->LastProcessedFile.get().isEmpty(); }))
      << "the run never packed a file";
  EXPECT_EQ(picture(), kPicRunning);
  EXPECT_TRUE(Act("StopTask")->isEnabled());
  EXPECT_FALSE(Act("DeleteTask")->isEnabled());

  QTest::keyClick(grid, Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(task->PauseTask);
  EXPECT_EQ(picture(), kPicPaused);
  EXPECT_EQ(window_->GridModel()->index(0, kColProgress).data().toString(), QStringLiteral("пауза"));
  EXPECT_FALSE(Act("PauseTask")->isEnabled());
  EXPECT_TRUE(Act("ExecuteTask")->isEnabled()) << "the run-now action resumes";

  QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier);
  EXPECT_FALSE(task->PauseTask);
  EXPECT_EQ(boxes_.size(), 1) << "resuming asks nothing";
  EXPECT_TRUE(task->IsStarted);

  QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(boxes_.back(), QStringLiteral("Прервать выполнение задания № 1001 ?"));
  ASSERT_TRUE(Until([&] { return !task->IsStarted; }));
  FlushLog();
  EXPECT_NE(Log().find("[1001][W] Задание прервано"), std::string::npos) << Log();
  // find gives npos, the largest size_t, for a missing line. Without a resume line the order check
  // alone would pass, so both positions are compared with npos first.
  const size_t paused = Log().find("[1001][I] Выполнение задания приостановлено");
  const size_t resumed = Log().find("[1001][I] Выполнение задания продолжено");
  EXPECT_NE(paused, std::string::npos) << Log();
  EXPECT_NE(resumed, std::string::npos) << Log();
  EXPECT_LT(paused, resumed);

  // Without the delay the second run need not take two seconds for its 20 files.
  task->StopOnAfterFile = 0;
  QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier);
  ASSERT_TRUE(Until([&] { return !task->IsStarted; }));
  FlushLog();
  EXPECT_NE(Log().find("[1001][I] Задание выполнено ( 20 добавлено)"), std::string::npos) << Log();
  EXPECT_EQ(picture(), kPicInactive);
  const auto names = SortedNames(dir_.File("out"));
  // Two runs were started, yet one file is expected: the stopped run must leave no second one. The
  // assertion also guards names[0] below.
  ASSERT_EQ(names.size(), 1u);
  const auto check = Tool({"unzip", "-t", dir_.File("out/" + names[0])});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_TRUE(Contains(check.out, "No errors detected")) << check.out;
}

}  // namespace
}  // namespace zem::test
