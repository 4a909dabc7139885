// The run pipeline and the tick when a step fails in an unusual way: every
// run is still booked (a task left marked started would never run again),
// each failure has its log line, and the tick and run-all keep the timer
// going. Driven in this process through the dispatcher and the engine the
// program uses, on real folders with the real ZIP writer; a service a run
// calls out to is replaced where a case needs it to fail.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "appcore/run_dispatcher.h"
#include "core/log.h"
#include "core/options.h"
#include "engine/zip_thread.h"
#include "platform/dir_list.h"
#include "platform/network_share.h"
#include "schedule/next_run.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "tasks/arh_list.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// One home with three small sources, a task list, the engine and the
// dispatcher wired as the program wires them, and the log lines.
struct TRig {
  TTempDir dir;
  std::string out = dir.File("out");
  std::string after = dir.File("after-ran");
  TOptions options;
  TArhList tasks{Q(dir.File("home"))};
  TRunEngine engine{tasks, options};
  TRunDispatcher dispatcher{tasks, options};
  std::mutex log_mutex;
  QStringList log;
  int booked = 0;
  bool success = true;
  QList<bool> running;  // RunningChanged, in order

  TRig() {
    App();
    SetLogEcho([this](const QString& line, int) {
      std::lock_guard<std::mutex> lock(log_mutex);
      log << line;
    });
    for (int i = 0; i < 3; ++i) dir.Write("src/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
    fs::create_directories(dir.File("home"));
    tasks.SetComputeNextRun([](TArhRecord& t, TPlanReason reason) { ComputeNextRun(t, reason); });
    dispatcher.SetWorkerFactory([this](TArhRecord& t, TMoment start) { engine.StartWorker(t, start); });
    QObject::connect(&engine, &TRunEngine::RunBooked, &dispatcher, &TRunDispatcher::RunFinished);
    QObject::connect(&engine, &TRunEngine::RunBooked, [this](TArhRecord*, bool ok) {
      ++booked;
      success = ok;
    });
    QObject::connect(&dispatcher, &TRunDispatcher::RunningChanged, [this](bool any) { running << any; });
  }
  ~TRig() {
    // No worker may outlive the records.
    EXPECT_TRUE(Until([this] { return engine.RunningWorkers() == 0; })) << "a worker was left behind";
    SetLogEcho({});
  }
  // A small packing task whose after-program leaves a marker.
  TArhRecord& AddTask(const std::function<void(TArhRecord&)>& adjust = {}) {
    TArhRecord r;
    r.Number = 1001;
    r.IsActive = true;
    r.ArhPeriod_PeriodID = 0;
    r.Target = Q(out + "/");
    r.FileMsk_Prefix = QStringLiteral("Docs_");
    r.FileMsk_ArhDateFormat = QStringLiteral("yyyy_mm_dd");
    r.FileSourceMask = Q(dir.File("src") + "/*.*");
    r.StoreFullPathOnCopy = false;
    r.AfterRun = QStringLiteral("/usr/bin/touch");
    r.AfterRunParam = Q(after);
    if (adjust) adjust(r);
    return *tasks.Add(r);
  }
  // Runs the task by hand; true once the run has been booked.
  bool RunBooked(TArhRecord& task) {
    dispatcher.RunNow(task);
    return Until([this] { return booked > 0; });
  }
  // Some log line ends with text.
  bool Logged(const QString& text) {
    std::lock_guard<std::mutex> lock(log_mutex);
    for (const QString& line : log)
      if (line.endsWith(text)) return true;
    return false;
  }
  std::string Log() {
    std::lock_guard<std::mutex> lock(log_mutex);
    return log.join(QLatin1Char('\n')).toStdString();
  }
  std::vector<std::string> Archives() const {
    std::vector<std::string> names;
    if (fs::exists(out))
      for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename());
    return names;
  }
};

const QString kJudgedFailed = QStringLiteral(
    "[1001][E] Ошибка при выполнении задания возможно некорректные данные о источнике и архиве...[");

TEST(RunPipeline, AFailureOfAnyKindBeforeDeliveryStillBooksTheRunAndRunsTheAfterProgram) {
  struct Case {
    const char* name;
    std::function<void(TArhRecord&)> task;
    std::function<void(TRunServices&)> services;
    QString logged;  // the failure's own line
  } cases[] = {
      {"the dial-up raises", [](TArhRecord& t) { t.CheckDial = true; },
       [](TRunServices& s) { s.DialUp = [](TArhRecord&) -> bool { throw std::runtime_error("нет линии"); }; },
       QStringLiteral("[1001][E] нет линии")},
      // From the end-of-file handler in the middle of the packing, and of a
      // kind the packing step does not turn into its error text.
      {"the packing raises something that is no error object",
       [](TArhRecord& t) {
         t.StopOnAfterFile = 1;
         t.StopOnlyCPULoad = true;
       },
       [](TRunServices& s) { s.CpuLoad = []() -> int { throw 42; }; },
       QStringLiteral("[1001][E] Неизвестная ошибка")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRig rig;
    TArhRecord& task = rig.AddTask(c.task);
    TRunServices services;
    c.services(services);
    rig.engine.SetServices(services);
    ASSERT_TRUE(rig.RunBooked(task)) << "never booked\n" << rig.Log();
    EXPECT_FALSE(rig.success);
    EXPECT_FALSE(task.IsStarted);
    EXPECT_TRUE(task.WasError);
    EXPECT_TRUE(rig.Logged(c.logged)) << rig.Log();
    // The judging line carries the failure's cause, never an empty "[]".
    EXPECT_TRUE(rig.Logged(kJudgedFailed + c.logged.mid(QStringLiteral("[1001][E] ").size()) + QLatin1Char(']')))
        << rig.Log();
    EXPECT_TRUE(fs::exists(rig.after)) << "the after-program did not run";
    for (const auto& name : rig.Archives()) EXPECT_EQ(name.rfind("Docs_", 0), std::string::npos) << name;
    EXPECT_EQ(rig.running, (QList<bool>{true, false})) << "the tray animation";
  }
}

TEST(RunPipeline, ADeliveryStepThatRaisesIsLoggedAndFailsTheRun) {
  struct Case {
    const char* name;
    std::function<void(TRig&, TArhRecord&)> task;
    std::function<void(TRig&, TRunServices&)> services;
    std::function<QString(TRig&)> error;  // logged, and the run's error text
  } cases[] = {
      // The copy's progress report raises once the archive has its final name.
      {"a further target",
       [](TRig& rig, TArhRecord& t) {
         t.Target2 = Q(rig.dir.File("t2") + "/");
         t.FileMsk2_Prefix = QStringLiteral("Copy_");
         t.FileMsk2_ArhDateFormat = QStringLiteral("yyyy_mm_dd");
         t.StopOnPercent = 1;
         t.StopOnlyCPULoad = true;
         t.StopCPUPercent = 0;
       },
       [](TRig& rig, TRunServices& s) {
         s.CpuLoad = [&rig]() -> int {
           for (const auto& name : rig.Archives())
             if (name.rfind("Docs_", 0) == 0) throw std::runtime_error("сбой копии");
           return 0;
         };
       },
       [](TRig& rig) {
         return QStringLiteral("Ошибка при копировании архива в директорию \"") + Q(rig.dir.File("t2")) +
                QStringLiteral("/\"");
       }},
      {"the FTP upload",
       [](TRig&, TArhRecord& t) {
         t.CopyToFtp = true;
         t.HostTxt = QStringLiteral("ftp.example");
       },
       [](TRig&, TRunServices& s) {
         s.UploadFile = [](TArhRecord&, const QString&, const QString&, TMoment, QString*) -> bool {
           throw std::runtime_error("сбой FTP");
         };
       },
       [](TRig&) { return QStringLiteral("Ошибка копирования файла на FTP сервер:  \"ftp.example\""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRig rig;
    TArhRecord& task = rig.AddTask([&](TArhRecord& t) { c.task(rig, t); });
    TRunServices services;
    c.services(rig, services);
    rig.engine.SetServices(services);
    ASSERT_TRUE(rig.RunBooked(task)) << "never booked\n" << rig.Log();
    EXPECT_FALSE(rig.success);
    const QString error = c.error(rig);
    EXPECT_TRUE(rig.Logged(QStringLiteral("[1001][E] ") + error)) << rig.Log();
    EXPECT_TRUE(rig.Logged(kJudgedFailed + error + QLatin1Char(']'))) << rig.Log();
    // The archive itself stays, and no half-made copy is left behind.
    EXPECT_EQ(rig.Archives().size(), 1u);
    const std::string t2 = rig.dir.File("t2");
    if (fs::exists(t2))
      for (const auto& e : fs::directory_iterator(t2)) ADD_FAILURE() << "left in Target2: " << e.path();
  }
}

// No share can be mounted while it lives, and no attempt may wait long.
struct TNoShares {
  explicit TNoShares(const TTempDir& dir) {
    platform::TShareSettings none;
    none.mountinfo = dir.File("no-mountinfo");
    none.gvfs_root = dir.File("no-gvfs");
    none.smbnetfs_root = dir.File("no-smbnetfs");
    none.gio = "zembrel-no-gio";
    none.smbnetfs = "zembrel-no-smbnetfs";
    none.mount_timeout_ms = 500;
    platform::SetShareSettings(none);
  }
  ~TNoShares() { platform::SetShareSettings(saved); }
  const platform::TShareSettings saved = platform::ShareSettings();
};

TEST(RunPipeline, TheBeforeProgramsShareIsConnectedAlsoWhenTheConditionsFail) {
  TRig rig;
  TNoShares no_shares(rig.dir);
  TArhRecord& task = rig.AddTask([&](TArhRecord& t) {
    t.RunIfExists = Q(rig.dir.File("missing-flag"));
    t.BeforeRun = QStringLiteral("//nosuch/share/tool.sh");
  });
  ASSERT_TRUE(rig.RunBooked(task)) << rig.Log();
  EXPECT_FALSE(rig.success);
  EXPECT_TRUE(rig.Logged(QStringLiteral(
      "[1001][E] Ошибка при подключении к //nosuch/share возможно неправильное имя пользователя и пароль")))
      << rig.Log();
  // Its reason follows, as for a source.
  EXPECT_TRUE(rig.Logged(QStringLiteral(
      "[1001][W] Причина: нет программы для подключения: gio (в сеансе рабочего стола) или smbnetfs")))
      << rig.Log();
  EXPECT_TRUE(rig.Logged(
      QStringLiteral("[1001][E] Условия исполнения задания не выполнены. Задание не будет выполняться")))
      << rig.Log();
  // The judging line names the cause, never an empty "[]".
  EXPECT_TRUE(rig.Logged(kJudgedFailed +
                         "Условия исполнения задания не выполнены. Задание не будет выполняться]"))
      << rig.Log();
  EXPECT_TRUE(fs::exists(rig.after));
}

// The connection error of a target's share is made when it is logged, in
// the language then in force, never once at start-up before the language
// module is loaded.
TEST(RunPipeline, AShareErrorIsLoggedInTheLanguageOfTheProgram) {
  TRig rig;
  TNoShares no_shares(rig.dir);
  QTranslator english;
  ASSERT_TRUE(english.load(QStringLiteral(ZEMBREL_BINARY_DIR "/zembrel.ENG")));
  ASSERT_TRUE(QCoreApplication::installTranslator(&english));
  TArhRecord& task = rig.AddTask([&](TArhRecord& t) { t.Target = QStringLiteral("//nosuch/share/backup/"); });
  const bool booked = rig.RunBooked(task);
  QCoreApplication::removeTranslator(&english);
  ASSERT_TRUE(booked) << rig.Log();
  EXPECT_FALSE(rig.success);
  EXPECT_TRUE(rig.Logged(
      QStringLiteral("[1001][E] Error connecting to //nosuch/share, the user name or password may be wrong")))
      << rig.Log();
  EXPECT_TRUE(
      rig.Logged(QStringLiteral("[1001][W] Reason: no program to connect with: gio (in a desktop session) or smbnetfs")))
      << rig.Log();
}

TEST(Tick, AFailurePartWayStillJudgesTheExitRulesAndSwitchesTheTimerOnAgain) {
  for (const bool exit_if_today_free : {false, true}) {
    SCOPED_TRACE(exit_if_today_free ? "exit rule on" : "exit rule off");
    TRig rig;
    rig.options.ExitIfTodayNoTasks = exit_if_today_free;
    // Planned for tomorrow, with its notice due now: the notice fails.
    TArhRecord& task = rig.AddTask([](TArhRecord& t) {
      t.NextArh = NowMoment() + 1;
      t.NoticeBeforPeriod = 3 * 86400;
      t.NB_NETSEND = true;
      t.NB_NetSend_User = QStringLiteral("someone");
    });
    TNoticeServices notices;
    notices.NetSend = [](const QString&, const QString&, int) { throw std::runtime_error("сбой сети"); };
    rig.dispatcher.SetNotices(notices);
    int exits = 0;
    QObject::connect(&rig.dispatcher, &TRunDispatcher::ExitRequested, [&] { ++exits; });
    rig.dispatcher.StartTimer();
    rig.dispatcher.Timer1Timer();
    EXPECT_TRUE(rig.Logged(QStringLiteral(": сбой сети"))) << rig.Log();
    EXPECT_FALSE(task.IsStarted);
    if (exit_if_today_free) {
      EXPECT_EQ(exits, 1);
      EXPECT_TRUE(rig.Logged(QStringLiteral("Сегодня нет заданий (следующее задание ") +
                             DateTimeToStr(task.NextArh) + QStringLiteral(") программа выгружена")))
          << rig.Log();
    } else {
      EXPECT_EQ(exits, 0);
      EXPECT_TRUE(rig.dispatcher.TimerActive());
    }
  }
}

TEST(Tick, RunAllSwitchesTheTimerOnAgainWhenAStartFails) {
  TRig rig;
  rig.AddTask();
  rig.dispatcher.SetWorkerFactory([](TArhRecord&, TMoment) { throw std::runtime_error("no worker"); });
  rig.dispatcher.StartTimer();
  EXPECT_THROW(rig.dispatcher.RunAll(TRunDispatcher::TWhich::kAll), std::runtime_error);
  EXPECT_TRUE(rig.dispatcher.TimerActive());
  // A timer that was off stays off.
  rig.tasks.Item(0)->IsStarted = false;
  rig.dispatcher.StopTimer();
  EXPECT_THROW(rig.dispatcher.RunAll(TRunDispatcher::TWhich::kAll), std::runtime_error);
  EXPECT_FALSE(rig.dispatcher.TimerActive());
  rig.tasks.Item(0)->IsStarted = false;
}

}  // namespace
}  // namespace zem::test

namespace zem::test {
namespace {

// A run that is to replace the day's archive but packs no file (every
// source busy and skipped) keeps the old archive and fails, rather than
// putting an empty archive in its place.
TEST(RunPipeline, ARunThatPacksNoFileKeepsTheOldArchive) {
  TRig rig;
  TArhRecord& task = rig.AddTask([](TArhRecord& t) {
    t.IfArhiveExistDeleteOld = true;
    t.PromtShare = false;
    t.PSDefaultAction = 9;  // No to All
  });
  ASSERT_TRUE(rig.RunBooked(task)) << rig.Log();
  ASSERT_TRUE(rig.success) << rig.Log();
  ASSERT_EQ(rig.Archives().size(), 1u);
  const std::string archive = rig.out + "/" + rig.Archives()[0];
  const std::string before = rig.dir.Read("out/" + rig.Archives()[0]);

  std::vector<std::unique_ptr<std::ofstream>> writers;
  for (int i = 0; i < 3; ++i)
    writers.push_back(std::make_unique<std::ofstream>(rig.dir.File("src/f" + std::to_string(i) + ".txt"),
                                                      std::ios::app));
  ASSERT_TRUE(platform::IsOpenForWriting(rig.dir.File("src/f0.txt")));
  // The first run is over once the dispatcher has booked it as well.
  ASSERT_TRUE(Until([&] { return !task.IsStarted && rig.engine.RunningWorkers() == 0; }));
  rig.booked = 0;
  {
    std::lock_guard<std::mutex> lock(rig.log_mutex);
    rig.log.clear();
  }
  ASSERT_TRUE(rig.RunBooked(task)) << rig.Log();
  EXPECT_FALSE(rig.success) << rig.Log();
  EXPECT_TRUE(rig.Logged("[1001][E] Ошибка при выполнении задания нет файлов для архивации.")) << rig.Log();
  EXPECT_EQ(rig.Archives(), std::vector<std::string>{fs::path(archive).filename()});
  EXPECT_EQ(rig.dir.Read("out/" + rig.Archives()[0]), before) << "the old archive must stay as it was";
}

// An archive password the task file held but that could not be read fails
// the run: nothing is packed without the encryption the task asks for.
TEST(RunPipeline, AnArchivePasswordThatCannotBeReadFailsTheRun) {
  TRig rig;
  TArhRecord& task = rig.AddTask([](TArhRecord& t) { t.PasswordKept = QStringLiteral("ZEMPW1:AAAA"); });
  ASSERT_TRUE(rig.RunBooked(task)) << rig.Log();
  EXPECT_FALSE(rig.success);
  EXPECT_TRUE(rig.Archives().empty());
  EXPECT_TRUE(rig.Logged(kJudgedFailed +
                         "Пароль на архив не удалось прочитать из файла заданий: введите его снова "
                         "(Last processed file: \"\" Next file to process: \"\")]"))
      << rig.Log();
}

}  // namespace
}  // namespace zem::test
