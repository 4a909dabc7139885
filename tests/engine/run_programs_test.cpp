/*
 * Starts real programs, mostly small /bin/sh scripts, through RunExternalProgram and judges the
 * outcome by the files they leave, the captured log lines and the task's status text. The fixture
 * RunPrograms builds a task, its token values and program descriptions whose working folder is a
 * temporary one, so a relative name such as done.txt lands where dir_.Read looks for it.
 * RunExternalProgram blocks the test's thread, so stop and pause are changed from a second thread
 * through the shared task_. The last test leaves programs aside and checks the file conditions
 * that let a task run.
 */
#include "engine/run_programs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

using namespace std::chrono_literals;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Receives log lines through the log's echo hook while it lives. The hook's lambda holds this, so
// the destructor must clear it before the list and mutex are destroyed; the lock lets lines arrive
// from a thread other than the reading one.
class TLogLines {
 public:
  TLogLines() {
    SetLogEcho([this](const QString& line, int) {
      std::lock_guard<std::mutex> lock(m_);
      lines_ << line;
    });
  }
  ~TLogLines() { SetLogEcho({}); }
  bool Has(const QString& text) {
    std::lock_guard<std::mutex> lock(m_);
    for (const QString& l : lines_)
      if (l.contains(text)) return true;
    return false;
  }
  QString All() {
    std::lock_guard<std::mutex> lock(m_);
    return lines_.join("\n");
  }

 private:
  std::mutex m_;
  QStringList lines_;
};

// A failing kill with signal 0 counts as gone. A process that has ended but was not yet reaped
// still answers that signal, so its state letter in /proc decides: 'Z' counts as gone too.
bool ProcessGone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::string stat;
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return true;
  char buf[512] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  stat.assign(buf, n);
  // The program name inside the parentheses may itself hold ')' or blanks, so the last ')' is the
  // anchor. In "42 (sh) S 1" it is at index 6 and the state letter at index 8.
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// A process disappears some time after it is told to end, so this polls for about two seconds (200
// times 10 ms) before giving up.
bool EventuallyGone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (ProcessGone(pid)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class RunPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    chmod(dir_.path().c_str(), 0755);
    task_.Number = 1001;
    // Quotes, blanks and a shell separator here, and blanks in both paths below, would break an
    // argument apart if expanded values were parsed again as command text.
    task_.Description = "my \"quoted\" task; rm -rf /";
    task_.FileMsk_Prefix = "Daily";
    tokens_ = RunTokensOf(task_, Q(dir_.path()) + "/My Backups/~1001.zip", "/var/tmp/zem tmp");
  }
  TProgramRun Program(const QString& command, const QString& params = {}) {
    TProgramRun p;
    p.command = command;
    p.parameters = params;
    p.folder = Q(dir_.path());
    p.tokens = tokens_;
    return p;
  }
  // The shell writes its pid some time after the start, so this retries for about two seconds.
  // Empty text gives 0 from atoi and means "not yet"; a final 0 is the failure that callers check
  // with ASSERT_GT.
  pid_t PidFrom(const std::string& file) {
    for (int i = 0; i < 200; ++i) {
      const pid_t pid = static_cast<pid_t>(std::atoi(dir_.Read(file).c_str()));
      if (pid > 0) return pid;
      std::this_thread::sleep_for(10ms);
    }
    return 0;
  }

  test::TTempDir dir_;
  TArhRecord task_;
  TRunTokens tokens_;
  TLogLines log_;
};

// Token names match in any letter case, an unknown token stays as written, and [TmpPath] expands
// to nothing.
TEST_F(RunPrograms, TokenExpansion) {
  struct Case {
    const char* text;
    QString want;
  } cases[] = {
      {"[ZipName] [Num]", tokens_.zip_name + " 1001"},
      {"[zipname]|[NUM]|[prefix]", tokens_.zip_name + "|1001|Daily"},
      {"[Source]", "/var/tmp/zem tmp"},
      {"a[TmpPath]b", "ab"},
      {"[Description]", task_.Description},
      {"no tokens [Other]", "no tokens [Other]"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandRunTokens(c.text, tokens_), c.want) << c.text;
  // A value is scanned only by the replacements after its own.
  TRunTokens t = tokens_;
  t.description = "[Num]-[Prefix]";
  // [Num] had its turn before the description was inserted, so it stays as text, while [Prefix]
  // comes later and becomes Daily.
  EXPECT_EQ(ExpandRunTokens("[Description]", t), "[Num]-Daily");
  EXPECT_EQ(ExpandRunTokens("[ZipName]", task_, "/z.zip", "/tmp"), "/z.zip");
}

// The word sh after the script becomes $0, so the loop prints the arguments behind it. An unquoted
// [TmpPath] leaves no argument at all, while the quoted one leaves an empty argument, printed as
// <>; that makes five lines in total.
TEST_F(RunPrograms, TokensStayOneArgumentEach) {
  // The program writes one line per argument it got.
  const QString params =
      "-c 'for a; do printf \"<%s>\\n\" \"$a\"; done > args.txt' sh "
      "[Description] --zip=[ZipName] [TmpPath] \"[TmpPath]\" [num] 'a b'";
  std::vector<std::string> argv;
  QString error;
  ASSERT_TRUE(ProgramArguments("/bin/sh", params, tokens_, &argv, &error)) << error.toStdString();
  RunExternalProgram(Program("/bin/sh", params), task_);
  EXPECT_EQ(Q(dir_.Read("args.txt")),
            "<" + task_.Description.str() + ">\n<--zip=" + tokens_.zip_name + ">\n<>\n<1001>\n<a b>\n");
  EXPECT_FALSE(log_.Has("[E]")) << log_.All().toStdString();

  EXPECT_FALSE(ProgramArguments("prog", "'unclosed", tokens_, &argv, &error));
  EXPECT_TRUE(error.contains("unclosed"));
  // A command that expands to nothing is refused, just like an unclosed quote.
  EXPECT_FALSE(ProgramArguments("[TmpPath]", "", tokens_, &argv, &error));
}

TEST_F(RunPrograms, CommandPathWithBlanks) {
  dir_.Write("My Tools/run it.sh", "#!/bin/sh\necho \"$1\" > ran.txt\n");
  const std::string script = dir_.File("My Tools/run it.sh");
  chmod(script.c_str(), 0755);
  RunExternalProgram(Program(Q(script), "[Prefix]"), task_);
  EXPECT_EQ(dir_.Read("ran.txt"), "Daily\n");
  // An unquoted command that names an existing file is taken whole, blanks included. Quotes mark
  // the end of the path in the next case, so -v is not part of it.
  EXPECT_EQ(ProgramPath(Program(Q(script))), Q(script));
  EXPECT_EQ(ProgramPath(Program("\"/opt/x y/p\" -v")), "/opt/x y/p");
}

TEST_F(RunPrograms, WaitWithoutLimitBlocksUntilTheEnd) {
  TProgramRun p = Program("/bin/sh", "-c 'sleep 1; echo done > done.txt'");
  // Zero means no time limit. The file is read right after the call without polling, so a call
  // that returned early would fail the test.
  p.wait_seconds = 0;
  RunExternalProgram(p, task_);
  EXPECT_EQ(dir_.Read("done.txt"), "done\n");
}

TEST_F(RunPrograms, WaitLimitEndsTheWaitButNotTheProgram) {
  // The program finishes its work only once it is told to (the file "go"),
  // long after its wait limit; it gives up by itself after 30 s.
  TProgramRun p = Program(
      "/bin/sh",
      "-c 'echo $$ > pid.txt; i=0; while [ ! -e go ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; "
      "echo finished > done.txt'");
  p.wait_seconds = 1;
  const auto start = std::chrono::steady_clock::now();
  RunExternalProgram(p, task_);
  // The script's own limit is 600 rounds of 0.05 s, about 30 s. Staying below 20 s shows that the
  // one-second limit ended the wait, not the program's end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  const pid_t pid = PidFrom("pid.txt");
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(ProcessGone(pid));
  EXPECT_FALSE(log_.Has("[W]")) << log_.All().toStdString();
  EXPECT_FALSE(log_.Has("[E]")) << log_.All().toStdString();
  dir_.Write("go", "");
  for (int i = 0; i < 1000 && dir_.Read("done.txt").empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(dir_.Read("done.txt"), "finished\n");
  EXPECT_TRUE(EventuallyGone(pid));
}

TEST_F(RunPrograms, StopEndsTheWaitAndTheProgram) {
  // exec replaces the shell by sleep under the same pid, so pid.txt names the very process that
  // has to end.
  TProgramRun p = Program("/bin/sh", "-c 'echo $$ > pid.txt; exec sleep 300'");
  p.wait_seconds = 0;
  // The stop must cancel this pause as well, or the call would go on for another 300 s.
  p.pause_seconds = 300;
  std::thread stopper([&] {
    // Waiting for the pid first makes the stop hit a running program instead of preventing its
    // start.
    PidFrom("pid.txt");
    std::this_thread::sleep_for(200ms);
    task_.StopTask = true;
  });
  RunExternalProgram(p, task_);
  stopper.join();
  const pid_t pid = PidFrom("pid.txt");
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(EventuallyGone(pid));
  EXPECT_EQ(task_.WaitStatusText.get(), "");
  // A stopped task starts nothing more.
  RunExternalProgram(Program("/bin/sh", "-c 'echo x > late.txt'"), task_);
  EXPECT_EQ(dir_.Read("late.txt"), "");
}

TEST_F(RunPrograms, ProgramThatCannotStartIsLoggedAndThePauseFollows) {
  struct Case {
    const char* name;
    QString command, params, folder;
    QString line;
  } cases[] = {
      {"missing program", "/nonexistent/prog", "", Q(dir_.path()),
       "Ошибка при выполнении команды /nonexistent/prog "},
      {"bad working folder", "/bin/true", "[Num]", Q(dir_.File("no-such-folder")),
       "Ошибка при выполнении команды /bin/true 1001"},
      {"program on a share that is not mounted", "//nosuch/share/tool.sh", "", Q(dir_.path()),
       "Ошибка при выполнении команды //nosuch/share/tool.sh "},
      {"unclosed quote", "/bin/echo", "\"open", Q(dir_.path()),
       "Ошибка при выполнении команды /bin/echo \"open"},
  };
  for (const auto& c : cases) {
    TProgramRun p = Program(c.command, c.params);
    p.folder = c.folder;
    // One case is enough to show that the pause follows a failed start; the others use 0 to keep
    // the test short. Comparing with a std::string compares the text, not the pointers.
    p.pause_seconds = c.name == std::string("missing program") ? 1 : 0;
    QStringList texts;
    p.redraw = [&] { texts << task_.WaitStatusText.get(); };
    RunExternalProgram(p, task_);
    EXPECT_TRUE(log_.Has("[1001][E] " + c.line)) << c.name << "\n" << log_.All().toStdString();
    if (p.pause_seconds == 1) {
      // The status is empty while the program has its turn, then counts 1 and 0, and is emptied at
      // the end.
      EXPECT_EQ(texts, (QStringList{"", "TimeOut:1 sec", "TimeOut:0 sec", ""})) << c.name;
    }
  }
}

TEST_F(RunPrograms, CountdownCountsFreezesOnPauseAndEndsOnStop) {
  TProgramRun p = Program("/bin/true");
  p.pause_seconds = 2;
  std::mutex m;
  QStringList texts;
  p.redraw = [&] {
    std::lock_guard<std::mutex> lock(m);
    texts << task_.WaitStatusText.get();
  };
  task_.PauseTask = true;
  std::atomic<bool> frozen{false};
  std::thread resume([&] {
    std::this_thread::sleep_for(1500ms);
    // After 1.5 s a running countdown would already show 1, so a text still at 2 proves that the
    // pause froze it.
    frozen = task_.WaitStatusText.get() == "TimeOut:2 sec";
    task_.PauseTask = false;
  });
  RunExternalProgram(p, task_);
  resume.join();
  EXPECT_TRUE(frozen);
  EXPECT_EQ(texts, (QStringList{"", "TimeOut:2 sec", "TimeOut:1 sec", "TimeOut:0 sec", ""}));
  EXPECT_EQ(WaitCountdownText(120), "TimeOut:120 sec");

  p.pause_seconds = 120;
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    task_.StopTask = true;
  });
  const auto start = std::chrono::steady_clock::now();
  RunExternalProgram(p, task_);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
  EXPECT_EQ(task_.WaitStatusText.get(), "");

  // No command: nothing happens at all, not even the pause.
  texts.clear();
  // The flag is still set from the run before; left so, it would explain the missing redraws by
  // itself and the test would prove nothing about the empty command.
  task_.StopTask = false;
  TProgramRun none = Program("");
  none.pause_seconds = 100;
  none.redraw = p.redraw;
  RunExternalProgram(none, task_);
  EXPECT_TRUE(texts.isEmpty());
}

TEST_F(RunPrograms, RunConditions) {
  dir_.Write("flag.ok", "");
  dir_.Write("Flags/Sub/x.ok", "");
  // Five bytes, which the log line for the existing archive shows as "5b".
  dir_.Write("archive.zip", "12345");
  const QString d = Q(dir_.path());
  struct Case {
    const char* name;
    QString if_exists, if_not_exists;
    bool met;
    QString logged;
  } cases[] = {
      {"nothing asked", "", "", true, ""},
      {"flag there, lock absent", d + "/flag.ok", d + "/run.lock", true, ""},
      {"mask finds in a subfolder", d + "/Flags/*.ok", "", true, ""},
      {"mask matches nothing", d + "/*.none", "", false,
       "[1001][E] Условие не выполнено: Файл " + d + "/*.none не существует. Задание не будет выполняться"},
      {"existing archive", "", d + "/arch*.zip", false,
       "[1001][E] Условие не выполнено: Файл (" + d + "/archive.zip 5b "},
      {"invalid mask", d + "/*[x", "", false,
       "[1001][E] Условие не выполнено: '" + d + "/*[x' is an invalid mask at ("},
  };
  // Each case changes a copy of the task, so no condition carries over to the next. An invalid
  // mask counts as a condition not met and is logged; the exception does not reach the caller.
  for (const auto& c : cases) {
    TArhRecord t = task_;
    t.RunIfExists = c.if_exists;
    t.RunIfNotExists = c.if_not_exists;
    EXPECT_EQ(RunConditionsMet(t), c.met) << c.name;
    if (!c.logged.isEmpty()) {
      EXPECT_TRUE(log_.Has(c.logged)) << c.name << "\n" << log_.All().toStdString();
    }
  }
}

}  // namespace
}  // namespace zem
