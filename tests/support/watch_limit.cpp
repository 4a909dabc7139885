/*
 * Reruns the current gtest test in a child process inside a new user namespace with a lower
 * inotify watch limit. An environment variable carries the limit and also tells the child that it
 * is the child, so RunWithWatchLimit takes its other branch there and does not start a further
 * process.
 */
#include "support/watch_limit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/process.h"

namespace zem::test {
namespace {

constexpr char kLimitVariable[] = "ZEMBREL_TEST_WATCH_LIMIT";

}  // namespace

bool UserNamespacesWork() {
  const platform::TRunOutcome r = platform::RunToEnd({"unshare", "-U", "-r", "true"}, {}, 30000);
  return r.started && r.exit_code == 0;
}

bool RunWithWatchLimit(int limit) {
  if (const char* inside = std::getenv(kLimitVariable)) {
    std::ofstream out("/proc/sys/user/max_inotify_watches");
    out << inside;
    // Closing flushes the number to the kernel, so a refused write shows in the stream state only
    // after this.
    out.close();
    if (!out) ADD_FAILURE() << "cannot set the namespace's inotify watch limit";
    return true;
  }
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  platform::TProcessOptions o;
  o.output = platform::TChildOutput::kCapture;
  o.environment = {std::string(kLimitVariable) + "=" + std::to_string(limit)};
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const platform::TRunOutcome r =
      platform::RunToEnd({"unshare", "-U", "-r", self, "--gtest_filter=" + filter}, o, 120000);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  // An exit code of 0 would also come from a filter that matched no test.
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
  return false;
}

}  // namespace zem::test
