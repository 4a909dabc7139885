// `zembrel service` end to end: the tick starts due tasks on time, chained
// tasks follow the outcome they are set for, and a failing automatic run
// applies its error action, as the task file shows afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include "support/program_runner.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// A packing task: its own prefix, the given source folder, into out/.
TKeys PackingKeys(const TProgramHome& home, const std::string& prefix, const std::string& source) {
  // No schedule key is in this list, so each caller adds its ArhPeriod_PeriodID through With.
  // Tasks that share one home all write to the same out folder, and the prefix is what tells their
  // archives apart.
  return {{"Target", home.dir().File("out") + "/"},
          {"FileMsk_Prefix", prefix},
          {"FileMsk_ArhDateFormat", "yyyy_mm_dd"},
          {"FileSourceMask", source + "/*.*"},
          {"IsActive", "1"},
          {"StoreFullPathOnCopy", "0"}};
}

// The list is taken by value, so the caller's own copy is untouched. The additions go to the end
// and replace nothing: a key named in both lists would stand twice in the section, and the reload
// test in startup_test.cpp expects the first value to count then.
TKeys With(TKeys keys, const TKeys& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

bool UnzipTests(const std::string& archive) {
  platform::TProcessOptions o;
  o.output = platform::TChildOutput::kCapture;
  return platform::RunToEnd({"unzip", "-tqq", archive}, o, 30000).exit_code == 0;
}

// The archive in out/ whose name starts with the prefix.
std::string ArchiveOf(const TProgramHome& home, const std::string& prefix) {
  // directory_iterator throws when out/ does not exist, so call this after a run has been seen to
  // finish.
  for (const auto& e : fs::directory_iterator(home.dir().File("out")))
    if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path().string();
  // A text that names no archive lets the caller's check fail with its own message.
  return "<none>";
}

// The service in a home, ended by SIGTERM (by its PID) when the test is done.
class TService {
 public:
  // The home is held by reference and must outlive the service. Start can give a null process, so
  // a test asserts started() before it waits for log lines.
  explicit TService(TProgramHome& home) : home_(home), process_(home.Start({"service"})) {}
  ~TService() { End(); }
  bool started() const { return process_ != nullptr; }
  // Ends the service and waits for it; true when it ended cleanly.
  bool End() {
    // Tests call End themselves and the destructor calls it again. The second call returns the
    // stored result and sends no signal, since the PID may belong to another process once the
    // first has been waited for.
    if (!process_ || ended_) return ended_ok_;
    kill(process_->pid(), SIGTERM);
    ended_ = true;
    // The exit code is read only after a wait that succeeded. Both a service still running after
    // 15 seconds and one that ends with another code than 0 count as not clean.
    ended_ok_ = process_->Wait(15000) && process_->exit_code() == 0;
    if (!ended_ok_) process_->Stop(1000);
    return ended_ok_;
  }

 private:
  TProgramHome& home_;
  std::unique_ptr<platform::TProcess> process_;
  bool ended_ = false;
  bool ended_ok_ = false;
};

TEST(Schedule, ServiceRunsADailyTaskOnTimeAndPlansTheNextDay) {
  TProgramHome home;
  home.dir().Write("src/a.txt", "alpha");
  // Two seconds before the planned 9:30:00, so the service is already ticking when the task falls
  // due. The clock runs on from this value; with LastArh one day back, the run due is today's.
  home.AddEnvironment("ZEMBREL_FAKE_NOW=2026-01-05 09:29:58");
  home.dir().Write("home/ArhTasks.bpd",
                   TaskSection(1001, With(PackingKeys(home, "Daily_", home.dir().File("src")),
                                      {{"ArhPeriod_PeriodID", "0"},
                                       {"ArhPeriod_BeginTime", "9:30:00"},
                                       {"LastArh", "04.01.2026 9:30:00"}})));
  TService service(home);
  ASSERT_TRUE(service.started());
  ASSERT_TRUE(home.WaitForLog("[1001][I] Задание выполнено ( 1 добавлено)", 15000)) << home.Log();
  // The service is ended before the checks, so the log and the task file no longer change while
  // they are read.
  ASSERT_TRUE(service.End());

  const std::string log = home.Log();
  // Not a tick early: the start is logged at the planned second or just after.
  const auto start = log.find("[1001][I] Начало выполнения задания ");
  ASSERT_NE(start, std::string::npos);
  // The stamp is what stands between the line's start and "[1001]", less the one separator
  // character. With the line break at 100 and the bracket at 120 this is substr(101, 18), and
  // "05.01.2026 9:30:00" has 18 characters.
  const std::string stamp = log.substr(log.rfind("\n", start) + 1, start - log.rfind("\n", start) - 2);
  EXPECT_TRUE(stamp == "05.01.2026 9:30:00" || stamp == "05.01.2026 9:30:01") << stamp;
  EXPECT_TRUE(UnzipTests(home.dir().File("out/Daily_2026_01_05.zip")));
  EXPECT_EQ(TaskKey(home, 1001, "NextArh"), "06.01.2026 9:30:00");
  // The first 15 characters are "05.01.2026 9:30". The seconds are left out because the tick may
  // fall a second after the planned time.
  EXPECT_EQ(TaskKey(home, 1001, "LastArh").substr(0, 15), "05.01.2026 9:30");
  EXPECT_EQ(TaskKey(home, 1001, "IsStarted"), "0");
}

// The leader has period kind 4 and runs at the start of the service; its followers have kind 6 and
// name it in ExecuteAfter. A source folder that does not exist is what makes the leader fail in
// the second case.
TEST(Schedule, ChainedTasksFollowTheOutcomeTheyAreSetFor) {
  struct Case {
    const char* name;
    bool first_succeeds;
    std::vector<int> followers;  // the kind-6 tasks that must run
    int never;                   // the one that must not
  } cases[] = {
      {"after a success", true, {1002, 1004}, 1003},
      {"after a failure", false, {1003, 1004}, 1002},
  };
  // Both cases run at once, each in its own home.
  struct Running {
    // Members are destroyed in reverse order, so the service ends before its home goes away. The
    // home sits behind a pointer because TService keeps a reference to it, which must stay valid
    // when the vector grows and moves its elements.
    std::unique_ptr<TProgramHome> home;
    std::unique_ptr<TService> service;
  };
  std::vector<Running> running;
  for (const auto& c : cases) {
    auto home = std::make_unique<TProgramHome>();
    home->dir().Write("src/a.txt", "alpha");
    const std::string src = home->dir().File("src");
    const std::string first_src = c.first_succeeds ? src : home->dir().File("missing");
    std::string tasks =
        TaskSection(1001, With(PackingKeys(*home, "First_", first_src), {{"ArhPeriod_PeriodID", "4"}}));
    // ExecuteAfterKind 1 follows a success, 2 a failure and 0 either of them. That is why 1004 is
    // expected in both cases, while 1002 and 1003 change places.
    const std::pair<int, const char*> followers[] = {{1002, "1"}, {1003, "2"}, {1004, "0"}};
    for (const auto& [number, kind] : followers)
      tasks += TaskSection(
          number, With(PackingKeys(*home, "F" + std::to_string(number) + "_", src),
                       {{"ArhPeriod_PeriodID", "6"}, {"ExecuteAfter", "1001"}, {"ExecuteAfterKind", kind}}));
    home->dir().Write("home/ArhTasks.bpd", tasks);
    auto service = std::make_unique<TService>(*home);
    ASSERT_TRUE(service->started());
    running.push_back({std::move(home), std::move(service)});
  }
  for (size_t i = 0; i < running.size(); ++i) {
    const auto& c = cases[i];
    TProgramHome& home = *running[i].home;
    for (int n : c.followers)
      EXPECT_TRUE(home.WaitForLog("[" + std::to_string(n) + "][I] Задание выполнено ( 1 добавлено)", 15000))
          << c.name << " " << n << "\n"
          << home.Log();
    // Ending the service first makes the next check final: a start line absent from the log now
    // cannot appear later.
    EXPECT_TRUE(running[i].service->End()) << c.name;
    const std::string log = home.Log();
    EXPECT_FALSE(Contains(log, "[" + std::to_string(c.never) + "][I] Начало выполнения задания"))
        << c.name << "\n"
        << log;
    // The followers start only after their leader has been booked.
    const auto booked =
        log.find(c.first_succeeds ? "[1001][I] Задание выполнено" : "[1001][E] Ошибка при выполнении");
    // Without the leader's line there is no position to compare with, so the test stops here and
    // shows the log.
    ASSERT_NE(booked, std::string::npos) << c.name << "\n" << log;
    for (int n : c.followers) {
      // find gives the first start of the follower, so even its earliest start has to lie behind
      // the leader's booking. That the follower ran at all was settled by the wait above.
      EXPECT_GT(log.find("[" + std::to_string(n) + "][I] Начало выполнения задания"), booked)
          << c.name << " " << n;
      // These homes set no fixed clock, so the date in the archive's name is not known beforehand
      // and the file is looked up by its prefix.
      EXPECT_TRUE(UnzipTests(ArchiveOf(home, "F" + std::to_string(n) + "_"))) << c.name << " " << n;
      // Planned once by the chain, then nothing until the leader runs again.
      EXPECT_EQ(TaskKey(home, n, "IsStarted"), "0") << c.name << " " << n;
    }
  }

  // A run by hand starts no follower.
  TProgramHome home;
  home.dir().Write("src/a.txt", "alpha");
  const std::string src = home.dir().File("src");
  home.dir().Write("home/ArhTasks.bpd",
                   TaskSection(1001, With(PackingKeys(home, "First_", src), {{"ArhPeriod_PeriodID", "4"}})) +
                       TaskSection(1002, With(PackingKeys(home, "F1002_", src),
                                          {{"ArhPeriod_PeriodID", "6"}, {"ExecuteAfter", "1001"}})));
  const auto r = home.Run({"run", "1001"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_FALSE(Contains(r.out, "после выполнения задания 1001")) << r.out;
  const std::string next = TaskKey(home, 1002, "NextArh");
  // 30.12.1899 is the zero date of the task file's date format. Like a missing key it means that
  // no run is planned.
  EXPECT_TRUE(next == "<missing>" || next == "30.12.1899") << next;
}

TEST(Schedule, FailingAutomaticRunAppliesItsErrorAction) {
  struct Case {
    const char* name;
    const char* action;
    const char* line;
    const char* is_active;
    const char* next_arh;
    const char* was_error;
  } cases[] = {
      {"deactivate", "0", "[1001][E] Задание дезактивировано [", "0", "30.12.1899", "1"},
      {"postpone", "1", "[1001][E] Задание будет отложено по расписанию", "1", "06.01.2026 9:30:00", "0"},
      {"repeat", "2", "[1001][I] Задание будет повторено через 5 минут", "1", "05.01.2026 9:35:00", "1"},
  };
  struct Running {
    std::unique_ptr<TProgramHome> home;
    std::unique_ptr<TService> service;
  };
  std::vector<Running> running;
  for (const auto& c : cases) {
    auto home = std::make_unique<TProgramHome>();
    home->AddEnvironment("ZEMBREL_FAKE_NOW=2026-01-05 09:29:59");
    home->dir().Write("home/ArhTasks.bpd",
                      TaskSection(1001, With(PackingKeys(*home, "Daily_", home->dir().File("missing")),
                                         {{"ArhPeriod_PeriodID", "0"},
                                          {"ArhPeriod_BeginTime", "9:30:00"},
                                          {"LastArh", "04.01.2026 9:30:00"},
                                          {"Action", c.action},
                                          {"RepeatMin", "5"}})));
    auto service = std::make_unique<TService>(*home);
    ASSERT_TRUE(service->started());
    running.push_back({std::move(home), std::move(service)});
  }
  for (size_t i = 0; i < running.size(); ++i) {
    const auto& c = cases[i];
    TProgramHome& home = *running[i].home;
    EXPECT_TRUE(home.WaitForLog(c.line, 15000)) << c.name << "\n" << home.Log();
    EXPECT_TRUE(running[i].service->End()) << c.name;
    EXPECT_EQ(TaskKey(home, 1001, "IsActive"), c.is_active) << c.name;
    EXPECT_EQ(TaskKey(home, 1001, "NextArh"), c.next_arh) << c.name;
    EXPECT_EQ(TaskKey(home, 1001, "WasError"), c.was_error) << c.name;
    EXPECT_EQ(TaskKey(home, 1001, "LastArh"), "04.01.2026 9:30:00") << c.name << ": a failure is no last run";
    EXPECT_EQ(TaskKey(home, 1001, "IsStarted"), "0") << c.name;
    // The failed attempt stays on record, whatever the action made of it.
    EXPECT_EQ(TaskKey(home, 1001, "LastResult"), std::string(c.action) == "0" ? "3" : "2") << c.name;
    EXPECT_EQ(TaskKey(home, 1001, "LastAttempt").rfind("05.01.2026 9:30:0", 0), 0u) << c.name;
    const std::string reason = TaskKey(home, 1001, "LastError");
    EXPECT_FALSE(reason.empty() || reason == "<missing>") << c.name;
    if (std::string(c.action) == "0") {
      EXPECT_TRUE(Contains(home.Log(), "[1001][E] Задание дезактивировано [" + reason + "]")) << home.Log();
    }
  }

  // The same failure started by hand applies nothing.
  TProgramHome home;
  home.AddEnvironment("ZEMBREL_FAKE_NOW=2026-01-05 08:00:00");
  home.dir().Write("home/ArhTasks.bpd",
                   TaskSection(1001, With(PackingKeys(home, "Daily_", home.dir().File("missing")),
                                      {{"ArhPeriod_PeriodID", "0"},
                                       {"ArhPeriod_BeginTime", "9:30:00"},
                                       {"LastArh", "04.01.2026 9:30:00"},
                                       {"Action", "0"}})));
  const auto r = home.Run({"run", "1001"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(Contains(r.out, "Задание дезактивировано")) << r.out;
  EXPECT_EQ(TaskKey(home, 1001, "IsActive"), "1");
  EXPECT_EQ(TaskKey(home, 1001, "NextArh"), "05.01.2026 9:30:00");
}

// Each home switches on one option, so the log line shows which rule ended the service. In the
// second case today's run is already in LastArh and the clock is at 12:00, which leaves 06.01.
// 9:30:00 as the next run.
TEST(Schedule, ExitRulesEndTheServiceWhenNothingIsLeftToDo) {
  struct Case {
    const char* name;
    const char* option;
    std::string tasks;
    const char* line;
  } cases[] = {
      {"no active task", "ExitIfNoTasks", TaskSection(1001, {{"IsActive", "0"}}),
       ": Обнаружено что нет заданий для выполнения в соответствии с настройкой программа выгружена"},
      {"nothing today", "ExitIfTodayNoTasks",
       TaskSection(1001, {{"IsActive", "1"},
                      {"ArhPeriod_PeriodID", "0"},
                      {"ArhPeriod_BeginTime", "9:30:00"},
                      {"LastArh", "05.01.2026 9:30:00"}}),
       ": Сегодня нет заданий (следующее задание 06.01.2026 9:30:00) программа выгружена"},
  };
  for (const auto& c : cases) {
    TProgramHome home;
    home.AddEnvironment("ZEMBREL_FAKE_NOW=2026-01-05 12:00:00");
    home.dir().Write("home/Zembrel.ini", std::string("[Options]\n") + c.option + "=1\n");
    home.dir().Write("home/ArhTasks.bpd", c.tasks);
    // Started without TService because no signal may be sent: the process has to end by itself,
    // and with exit code 0.
    auto p = home.Start({"service"});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->Wait(15000)) << c.name << ": the service did not end by itself\n" << home.Log();
    EXPECT_EQ(p->exit_code(), 0) << c.name;
    EXPECT_TRUE(Contains(home.Log(), c.line)) << c.name << "\n" << home.Log();
  }
}

}  // namespace
}  // namespace zem::test
