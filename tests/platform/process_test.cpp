/*
 * Checks how command lines are split and how child processes are started, fed, drained, timed out
 * and stopped, using small real programs such as sh, head and sleep. Several tests go through
 * RunToEnd, which returns the whole outcome in a TRunOutcome; those about start failures and
 * stopping hold a TProcess and watch it between calls. Where a test depends on something the child
 * does in its own time, it polls with an upper limit before it goes on. Thread priorities are
 * checked on short-lived threads.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"

namespace zem::platform {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, QuotingRules) {
  struct Case {
    const char* name;
    const char* line;
    Args want;
  } cases[] = {
      {"blanks", "  a\tb \n c  ", {"a", "b", "c"}},
      {"double quotes keep blanks", "prog \"two words\" x", {"prog", "two words", "x"}},
      {"single quotes are literal", R"(p 'a "b" \n $x')", {"p", R"(a "b" \n $x)"}},
      {"escapes in double quotes", R"(p "a\"b\\c\$d\x")", {"p", R"(a"b\c$d\x)"}},
      {"backslash outside quotes", R"(p a\ b \'c)", {"p", "a b", "'c"}},
      {"adjacent parts join", R"(p a"b c"'d')", {"p", "ab cd"}},
      {"empty quoted argument", R"(p "" '')", {"p", "", ""}},
      {"shell characters mean nothing",
       "p ; rm -rf / | x > y $(z)",
       {"p", ";", "rm", "-rf", "/", "|", "x", ">", "y", "$(z)"}},
      {"lone trailing backslash", "p a\\", {"p", "a\\"}},
      {"nothing", "   ", {}},
  };
  for (const auto& c : cases) {
    Args got;
    ASSERT_TRUE(SplitCommandLine(c.line, &got).ok()) << c.name;
    EXPECT_EQ(got, c.want) << c.name;
  }
  // In the third text the backslash escapes the second quote, so the opening one is still
  // unclosed. got starts with an entry to prove that a failure empties it.
  for (const char* bad : {"p \"open", "p 'open", "p \"a\\\""}) {
    Args got{"x"};
    Status s = SplitCommandLine(bad, &got);
    EXPECT_FALSE(s.ok()) << bad;
    EXPECT_NE(s.message().find("unclosed"), std::string::npos) << bad;
    EXPECT_TRUE(got.empty()) << bad;
  }
  std::vector<TCommandArg> parts;
  ASSERT_TRUE(SplitCommandLine("a \"\" b", &parts).ok());
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_FALSE(parts[0].quoted);
  EXPECT_TRUE(parts[1].quoted);
}

TEST(Process, RunsWithoutShellInWorkingFolderWithInputAndExitCode) {
  test::TTempDir dir;
  TProcessOptions o;
  o.working_folder = dir.path();
  o.input = "from stdin";
  o.output = TChildOutput::kCapture;
  // The argument would be a command for a shell; here it is a plain text.
  TRunOutcome r =
      RunToEnd({"/bin/sh", "-c", "pwd; cat; echo \"[$1]\"; echo err >&2; exit 7", "sh", "a;b $(x)"}, o, 0);
  ASSERT_TRUE(r.started) << r.err;
  EXPECT_EQ(r.exit_code, 7);
  // pwd ends with a line break and cat copies the input, which has none, so the bracketed argument
  // follows on the same line.
  EXPECT_EQ(r.out, dir.path() + "\nfrom stdin[a;b $(x)]\n");
  EXPECT_EQ(r.err, "err\n");
}

TEST(Process, InheritsEnvironmentAndNoDescriptors) {
  setenv("ZEMBREL_PROCESS_TEST", "seen", 1);
  TProcessOptions o;
  o.output = TChildOutput::kCapture;
  TRunOutcome r = RunToEnd({"sh", "-c", "echo $ZEMBREL_PROCESS_TEST; ls /proc/self/fd | wc -l"}, o, 0);
  ASSERT_TRUE(r.started) << r.err;
  // 0, 1, 2 and the descriptor ls opens for the listing itself.
  EXPECT_EQ(r.out, "seen\n4\n");
  // An entry with a name the parent already has must replace it: grep counts one line, where a
  // second copy would give 2.
  o.environment = {"ZEMBREL_PROCESS_TEST=replaced", "ZEMBREL_PROCESS_EXTRA=x"};
  r = RunToEnd(
      {"sh", "-c", "echo $ZEMBREL_PROCESS_TEST $ZEMBREL_PROCESS_EXTRA; env | grep -c ZEMBREL_PROCESS_TEST="},
      o, 0);
  EXPECT_EQ(r.out, "replaced x\n1\n");
}

TEST(Process, DrainsLargeOutput) {
  TProcessOptions o;
  o.output = TChildOutput::kCapture;
  // Far more than a pipe holds by default, so the output must be read while head is still running;
  // otherwise head would block on writing and, with no time limit set, the call would not return.
  TRunOutcome r = RunToEnd({"head", "-c", "3000000", "/dev/zero"}, o, 0);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.size(), 3000000u);
}

TEST(Process, StartFailuresNameTheProgram) {
  test::TTempDir dir;
  dir.Write("not_exec", "#!/bin/sh\n");
  struct Case {
    std::string name;
    Args argv;
    std::string folder;
  } cases[] = {
      {"missing on PATH", {"zembrel-no-such-program"}, ""},
      {"missing path", {dir.File("nope")}, ""},
      {"not executable", {dir.File("not_exec")}, ""},
      {"bad working folder", {"true"}, dir.File("no-folder")},
  };
  for (const auto& c : cases) {
    TProcess p;
    TProcessOptions o;
    o.working_folder = c.folder;
    // In the last case the folder is what fails, yet the message still has to name the program.
    Status s = p.Start(c.argv, o);
    EXPECT_FALSE(s.ok()) << c.name;
    EXPECT_NE(s.message().find(c.argv[0]), std::string::npos) << c.name << ": " << s.message();
    EXPECT_FALSE(p.started()) << c.name;
  }
}

TEST(Process, WaitTimesOutAndStopEndsTheWholeGroup) {
  test::TTempDir dir;
  const std::string pidfile = dir.File("grandchild");
  TProcess p;
  // The shell leaves a grandchild behind; the stop must take it too.
  ASSERT_TRUE(p.Start({"sh", "-c", "sleep 300 & echo $! > \"$0\"; wait", pidfile}).ok());
  EXPECT_FALSE(p.Wait(200));
  EXPECT_FALSE(p.Finished());
  pid_t grandchild = 0;
  // The shell may not have written the number yet; text that is still empty turns into 0, so the
  // loop tries for about two seconds.
  for (int i = 0; i < 100 && grandchild == 0; ++i) {
    grandchild = static_cast<pid_t>(std::atoi(dir.Read("grandchild").c_str()));
    if (grandchild == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(grandchild, 0);
  p.Stop(500);
  EXPECT_TRUE(p.Finished());
  EXPECT_EQ(p.term_signal(), SIGTERM);
  EXPECT_EQ(p.exit_code(), -1);
  // Ended means gone or a zombie waiting for whoever adopted it.
  auto ended = [](pid_t pid) {
    if (kill(pid, 0) != 0) return true;
    std::string stat;
    Status s = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", &stat);
    // The state letter comes after the command name, which is in brackets and may itself hold a
    // bracket, so the last one is searched for: in 12 (sleep) Z the Z stands two places after it.
    const auto close = stat.rfind(')');
    return !s.ok() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
  };
  bool gone = false;
  // The grandchild is not our own child and cannot be waited for, so its end is polled.
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = ended(grandchild);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone);
}

TEST(Process, StopKillsWhatIgnoresTerm) {
  TProcess p;
  TProcessOptions o;
  o.output = TChildOutput::kCapture;
  ASSERT_TRUE(p.Start({"sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}, o).ok());
  // The trap must be in place before the stop, or TERM alone would do.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (p.output().find("ready") == std::string::npos && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(p.output().find("ready"), std::string::npos);
  // TERM is ignored, so after the 200 ms have passed the stop has to end with SIGKILL.
  p.Stop(200);
  EXPECT_EQ(p.term_signal(), SIGKILL);
}

TEST(Process, RunToEndTimeoutAndCancel) {
  TRunOutcome t = RunToEnd({"sleep", "300"}, {}, 200);
  EXPECT_TRUE(t.started);
  EXPECT_TRUE(t.timed_out);
  int polls = 0;
  // A limit of 0 means none, so the third poll of the callback is what ends this run.
  TRunOutcome c = RunToEnd({"sleep", "300"}, {}, 0, [&] { return ++polls >= 3; });
  EXPECT_TRUE(c.cancelled);
  EXPECT_FALSE(c.timed_out);
}

TEST(Process, ThreadPriorities) {
  EXPECT_EQ(NiceForPriority(0), 19);
  EXPECT_EQ(NiceForPriority(1), 15);
  EXPECT_EQ(NiceForPriority(2), 10);
  EXPECT_EQ(NiceForPriority(3), 0);
  EXPECT_EQ(NiceForPriority(4), -5);
  EXPECT_EQ(NiceForPriority(5), -10);
  EXPECT_EQ(NiceForPriority(42), 0);
  // Each on a fresh thread: a nice value set on one thread leaves the
  // others (and the test runner) alone.
  // Measured against the runner's own value: the suite may run under nice.
  const int runner_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  auto nice_after = [](int priority) {
    // 99 lies outside the range of nice values, so a thread that never set got would be noticed.
    int got = 99;
    std::thread([&] {
      SetCurrentThreadPriority(priority);
      errno = 0;
      got = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    }).join();
    return got;
  };
  EXPECT_EQ(nice_after(0), 19);
  EXPECT_EQ(nice_after(2), 10);
  const int high = nice_after(5);
  // Raising the priority needs a privilege; without it the thread is expected to stay at 0.
  EXPECT_TRUE(high == -10 || high == 0) << high;
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))), runner_nice);
}

}  // namespace
}  // namespace zem::platform
