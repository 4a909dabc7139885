// Stop and pause of a running task. The command line has no way to reach a
// run from outside, so these drive the dispatcher and the engine the window
// uses, in this process, on real folders, with the real ZIP writer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "appcore/run_dispatcher.h"
#include "core/log.h"
#include "core/options.h"
#include "core/program_flags.h"
#include "engine/zip_thread.h"
#include "schedule/next_run.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "tasks/arh_list.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Keeps events going for a while (the run is meant to stand still).
void Hold(int ms) {
  Until([] { return false; }, ms);
}

class RunControl : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    SetLogEcho([this](const QString& line, int) {
      std::lock_guard<std::mutex> lock(log_mutex_);
      log_ << line;
    });
    fs::create_directories(src_);
    // Twenty small files, a tenth of a second after each: about two seconds.
    for (int i = 0; i < 20; ++i)
      dir_.Write("src/f" + std::to_string(100 + i) + ".txt", "file " + std::to_string(i));
    tasks_ = std::make_unique<TArhList>(QString::fromStdString(dir_.File("home")));
    fs::create_directories(dir_.File("home"));
    tasks_->SetComputeNextRun([](TArhRecord& t, TPlanReason reason) { ComputeNextRun(t, reason); });
    TArhRecord r;
    r.Number = 1001;
    r.IsActive = true;
    r.ArhPeriod_PeriodID = 0;
    r.Target = QString::fromStdString(out_ + "/");
    r.FileMsk_Prefix = QStringLiteral("Docs_");
    r.FileMsk_ArhDateFormat = QStringLiteral("yyyy_mm_dd");
    r.FileSourceMask = QString::fromStdString(src_ + "/*.*");
    r.StoreFullPathOnCopy = false;
    r.StopOnAfterFile = 100;
    r.AfterRun = QStringLiteral("/usr/bin/touch");
    r.AfterRunParam = QString::fromStdString(dir_.File("after-ran"));
    task_ = tasks_->Add(r);
    engine_ = std::make_unique<TRunEngine>(*tasks_, options_);
    dispatcher_ = std::make_unique<TRunDispatcher>(*tasks_, options_);
    dispatcher_->SetWorkerFactory([this](TArhRecord& t, TMoment start) { engine_->StartWorker(t, start); });
    QObject::connect(engine_.get(), &TRunEngine::RunBooked, [this](TArhRecord*, bool success) {
      ++booked_;
      success_ = success;
    });
  }
  void TearDown() override {
    // No worker may outlive the test's records.
    EXPECT_TRUE(Until([this] { return engine_->RunningWorkers() == 0; })) << "a worker was left behind";
    SetLogEcho({});
  }
  bool Logged(const QString& text) {
    std::lock_guard<std::mutex> lock(log_mutex_);
    for (const QString& line : log_)
      if (line.contains(text)) return true;
    return false;
  }
  QString Log() {
    std::lock_guard<std::mutex> lock(log_mutex_);
    return log_.join(QLatin1Char('\n'));
  }
  // The dated archive, if there is one in the target folder.
  std::vector<std::string> TargetFiles() const {
    std::vector<std::string> names;
    if (fs::exists(out_))
      for (const auto& e : fs::directory_iterator(out_)) names.push_back(e.path().filename());
    return names;
  }
  bool PackingStarted() { return !task_->LastProcessedFile.get().isEmpty(); }

  TTempDir dir_;
  std::string src_ = dir_.File("src");
  std::string out_ = dir_.File("out");
  TOptions options_;
  std::unique_ptr<TArhList> tasks_;
  TArhRecord* task_ = nullptr;
  std::unique_ptr<TRunEngine> engine_;
  std::unique_ptr<TRunDispatcher> dispatcher_;
  std::mutex log_mutex_;
  QStringList log_;
  int booked_ = 0;
  bool success_ = false;
};

TEST_F(RunControl, PauseHoldsTheRunAndRunNowResumesIt) {
  dispatcher_->RunNow(*task_);
  ASSERT_TRUE(Until([this] { return PackingStarted(); })) << Log().toStdString();
  dispatcher_->Pause(*task_);
  // Let the run reach its next progress report, then it must stand still.
  Hold(800);
  const QString held_at = task_->LastProcessedFile.get();
  const int percent = task_->PercentDone;
  Hold(1200);
  EXPECT_EQ(task_->LastProcessedFile.get(), held_at);
  EXPECT_EQ(task_->PercentDone, percent);
  EXPECT_TRUE(task_->IsStarted);
  EXPECT_EQ(booked_, 0);

  dispatcher_->RunNow(*task_);  // on a paused task: resume, not a second run
  EXPECT_FALSE(task_->PauseTask);
  ASSERT_TRUE(Until([this] { return booked_ > 0; })) << Log().toStdString();
  EXPECT_EQ(booked_, 1);
  EXPECT_TRUE(success_) << Log().toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("Задание выполнено ( 20 добавлено)"))) << Log().toStdString();
  EXPECT_EQ(Log().count(QStringLiteral("Начало выполнения задания")), 1);
}

TEST_F(RunControl, StopEndsThePackingWithoutAnArchiveOrTheAfterProgram) {
  task_->AutoStart = true;
  task_->Action = 0;  // a stop is no failure: the task must stay active
  dispatcher_->StartTask(*task_, NowMoment());
  ASSERT_TRUE(Until([this] { return PackingStarted(); })) << Log().toStdString();
  dispatcher_->Stop(*task_);
  ASSERT_TRUE(Until([this] { return booked_ > 0; }, 5000)) << "the stop did not act\n" << Log().toStdString();
  EXPECT_FALSE(success_);
  EXPECT_TRUE(Logged(QStringLiteral("[1001][W] Задание прервано"))) << Log().toStdString();
  EXPECT_FALSE(Logged(QStringLiteral("Задание дезактивировано")));
  EXPECT_TRUE(task_->IsActive);
  EXPECT_FALSE(task_->IsStarted);
  for (const auto& name : TargetFiles())
    EXPECT_NE(name.rfind("Docs_", 0), 0u) << name << " is a partial archive";
  EXPECT_FALSE(fs::exists(dir_.File("after-ran"))) << "a stopped run runs no after-program";
  // The booking was saved.
  EXPECT_TRUE(fs::exists(dir_.File("home/ArhTasks.bpd")));
}

TEST_F(RunControl, StopEndsTheCountdownAfterTheBeforeProgram) {
  task_->BeforeRun = QStringLiteral("/bin/true");
  task_->RunBeforWaiting = 60;
  dispatcher_->RunNow(*task_);
  ASSERT_TRUE(Until([this] { return task_->WaitStatusText.get().startsWith(QStringLiteral("TimeOut:")); }))
      << Log().toStdString();
  // A pause freezes the count.
  dispatcher_->Pause(*task_);
  Hold(1500);
  const QString frozen = task_->WaitStatusText.get();
  Hold(1200);
  EXPECT_EQ(task_->WaitStatusText.get(), frozen);
  const auto stopped_at = std::chrono::steady_clock::now();
  dispatcher_->Stop(*task_);
  ASSERT_TRUE(Until([this] { return booked_ > 0; }, 5000)) << Log().toStdString();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, std::chrono::seconds(3));
  EXPECT_TRUE(Logged(QStringLiteral("Задание прервано")));
  EXPECT_TRUE(TargetFiles().empty());
  EXPECT_FALSE(fs::exists(dir_.File("after-ran")));
}

TEST_F(RunControl, EndOfTheProgramStopsAPausedRunAndJoinsItsThread) {
  dispatcher_->RunNow(*task_);
  ASSERT_TRUE(Until([this] { return PackingStarted(); })) << Log().toStdString();
  dispatcher_->Pause(*task_);
  // Serves the run's booking on this thread while it waits, so it returns.
  engine_->StopAndJoinWorkers();
  ProgramFlags().exiting = false;
  EXPECT_EQ(engine_->RunningWorkers(), 0);
  EXPECT_EQ(booked_, 1);
  EXPECT_FALSE(task_->IsStarted);
  EXPECT_TRUE(Logged(QStringLiteral("Задание прервано"))) << Log().toStdString();
  for (const auto& name : TargetFiles())
    EXPECT_NE(name.rfind("Docs_", 0), 0u) << name << " is a partial archive";
}

}  // namespace
}  // namespace zem::test
