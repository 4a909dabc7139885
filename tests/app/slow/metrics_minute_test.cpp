// The metrics file follows the clock with no run at all: the scheduler
// writes it again every minute, so a task that becomes overdue while
// nothing runs shows so within a minute.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "support/program_runner.h"

namespace zem::test {
namespace {

// Waits for the next file renamed into the folder; false after timeout_ms.
bool NextRename(int watch, int timeout_ms) {
  pollfd p{watch, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  alignas(inotify_event) char buffer[4096];
  return read(watch, buffer, sizeof buffer) > 0;
}

TEST(MetricsEveryMinute, ATaskThatBecomesOverdueWhileNothingRunsShowsWithinAMinute) {
  TProgramHome home;
  // Its last success lies two days and ten seconds ahead of two days back:
  // overdue ten seconds after the start.
  home.AddEnvironment("ZEMBREL_FAKE_NOW=2026-01-05 12:00:00");
  const std::string prom = home.dir().File("prom");
  home.dir().Write("prom/.keep", "");
  home.dir().Write("home/Zembrel.ini", "[Options]\nMetricsFile=" + prom + "/zembrel.prom\n");
  home.dir().Write("home/ArhTasks.bpd", TaskSection(1001, {{"IsActive", "1"},
                                                           {"ArhPeriod_PeriodID", "0"},
                                                           {"ArhPeriod_BeginTime", "21:00:00"},
                                                           {"Target", "/nowhere/"},
                                                           {"AlarmAfterDays", "2"},
                                                           {"LastArh", "03.01.2026 12:00:10"}}));
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, prom.c_str(), IN_MOVED_TO), 0);
  auto service = home.Start({"service"});
  ASSERT_TRUE(service);
  ASSERT_TRUE(NextRename(watch, 20000)) << "no metrics at start\n" << home.Log();
  EXPECT_TRUE(Contains(home.dir().Read("prom/zembrel.prom"), "zembrel_task_overdue{task=\"1001\",description=\"\"} 0"))
      << home.dir().Read("prom/zembrel.prom");
  ASSERT_TRUE(NextRename(watch, 90000)) << "no metrics after a minute\n" << home.Log();
  const std::string after = home.dir().Read("prom/zembrel.prom");
  kill(service->pid(), SIGTERM);
  EXPECT_TRUE(service->Wait(15000));
  close(watch);
  EXPECT_TRUE(Contains(after, "zembrel_task_overdue{task=\"1001\",description=\"\"} 1")) << after;
  EXPECT_TRUE(home.WaitForLog("[1001][W] Нет успешного архива более 2 дн.")) << home.Log();
}

}  // namespace
}  // namespace zem::test
