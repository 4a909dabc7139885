// The task file under failure: a folder the program may not write to, and a
// writer killed at random moments. Either way the old file must stay whole.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "support/as_nobody.h"
#include "support/modes_at_open.h"
#include "tasks_fixture.h"

namespace zem::test {
namespace {

// Carries the path of the home folder to the child process. Unset or empty, it means an ordinary
// test run.
constexpr char kReadOnlyChildVar[] = "ZEMBREL_TASKS_READONLY_CHILD";

// Runs in the unprivileged copy of this binary: every write must fail with
// the platform's reason and the file's name.
int RunReadOnlyChild(const QString& home) {
  // The result is the exit code the parent checks: 0 when each write failed as it should, and 10
  // to 14 for the step that went wrong.
  std::vector<QString> errors;
  // SaveTasks gives back only a bool, so its reason can be seen only in the log. The callback
  // keeps a reference to the local vector, which is fine because the process ends after this
  // function.
  SetLogEcho([&errors](const QString& line, int severity) {
    if (severity == kLogError) errors.push_back(line);
  });
  TArhList list(home);
  // The load has to work first; otherwise the failed writes below would prove nothing about a
  // readable file in a read-only folder.
  if (LoadTasks(list, TOptions()) != TLoadResult::kLoaded || list.Count() != 2) {
    std::printf("load failed\n");
    return 10;
  }
  // Makes the record differ from the file, so that a save that got through would show in the
  // parent's comparison of the bytes.
  list.Item(0)->Description = QStringLiteral("changed");
  const platform::Status save = list.SaveTask(*list.Item(0));
  // The parent collects this output and prints it when the exit code is not 0.
  std::printf("SaveTask: %s\n", save.message().c_str());
  if (save.ok() || save.message().find("ArhTasks.bpd: Permission denied") == std::string::npos) return 11;
  const platform::Status erase = list.EraseTask(*list.Item(1));
  std::printf("EraseTask: %s\n", erase.message().c_str());
  if (erase.ok() || erase.message().find("Permission denied") == std::string::npos) return 12;
  if (list.SaveTasks()) return 13;
  bool logged = false;
  for (const QString& e : errors)
    logged |=
        e.contains(QStringLiteral("Ошибка при сохранении заданий. Возможно файл заданий занят другим "
                                  "приложением. Задания не сохранены в файле..."));
  return logged ? 0 : 14;
}

// The unprivileged run is this same binary started again; it does its part
// before GoogleTest starts and ends there.
const bool kReadOnlyChild = [] {
  // This initializer runs before main, so GoogleTest has not started a test yet when the child
  // leaves through _Exit.
  const QString home = qEnvironmentVariable(kReadOnlyChildVar);
  if (!home.isEmpty()) {
    const int code = RunReadOnlyChild(home);
    // _Exit does not flush the stdio buffers, so without this call the printed messages would be
    // lost on their way to the parent's pipe.
    std::fflush(stdout);
    std::_Exit(code);
  }
  return false;
}();

using TaskFileDurabilityTest = TTasksTest;

TEST_F(TaskFileDurabilityTest, ReadOnlyFolderGivesAClearErrorAndKeepsTheFile) {
  ASSERT_EQ(geteuid(), 0u) << "needs root to hand the file to an unprivileged user";
  TArhList list(Home());
  for (int i = 0; i < 2; ++i) {
    TArhRecord r = NewTaskRecord(options_);
    r.Number = list.NextTaskNumber();
    r.PassTxt = QString();
    r.Description = QStringLiteral("task %1").arg(i);
    list.Add(r);
  }
  ASSERT_TRUE(list.SaveTasks());
  // The folder stays root's (no new file can be made in it); the file
  // itself is the user's, so the load works and only the writes fail.
  ASSERT_EQ(chmod(home_.path().c_str(), 0755), 0);
  ASSERT_EQ(chown(TaskFile().c_str(), 65534, 65534), 0);
  const std::string before = ReadTaskFile();

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QLatin1String(kReadOnlyChildVar), Home());
  env.insert(QStringLiteral("XDG_DATA_HOME"), Home() + QStringLiteral("/no-key-needed"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const QString self = QString::fromStdString(SelfForNobody());
  child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                          QStringLiteral("--clear-groups"), self});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_EQ(ReadTaskFile(), before);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home_.path())) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file may be left behind";
}

// The task file holds passwords: whichever way the program rewrites it, it
// is the owner's alone afterwards, also when it was readable by others.
TEST_F(TaskFileDurabilityTest, EveryRewriteMakesTheFilePrivate) {
  TArhList list(Home());
  TArhRecord r = NewTaskRecord(options_);
  r.Number = list.NextTaskNumber();
  r.UserPassword = QStringLiteral("secret");
  list.Add(r);
  struct Case {
    const char* name;
    std::function<bool()> write;
  } cases[] = {
      {"one task", [&] { return list.SaveTask(*list.Item(0)).ok(); }},
      {"every task", [&] { return list.SaveTasks(); }},
      {"a task erased", [&] { return list.EraseTask(*list.Item(0)).ok(); }},
  };
  // Each case starts from a fresh file with the open mode 0644. Section [1002] is not in the list,
  // so erasing [1001] still leaves a file whose mode can be checked.
  for (const Case& c : cases) {
    WriteTaskFile("[1001]\nDescription=x\n[1002]\n");
    ASSERT_EQ(chmod(TaskFile().c_str(), 0644), 0);
    ASSERT_TRUE(c.write()) << c.name;
    struct stat st;
    ASSERT_EQ(stat(TaskFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
  }
}

// The temporary copy the file is written into is private from its first
// byte, not only once it takes the file's name, whatever the old file's
// mode and the umask allow.
TEST_F(TaskFileDurabilityTest, TheTemporaryCopyIsPrivateFromItsCreation) {
  TModesAtOpen modes(home_.path());
  if (!modes.ok()) GTEST_SKIP() << "no fanotify here: " << modes.why();
  WriteTaskFile("[1001]\nDescription=x\n");
  ASSERT_EQ(chmod(TaskFile().c_str(), 0644), 0);
  TArhList list(Home());
  TArhRecord r = NewTaskRecord(options_);
  r.Number = list.NextTaskNumber();
  r.PassTxt = QStringLiteral("ftp secret");
  list.Add(r);
  ASSERT_TRUE(list.SaveTask(*list.Item(0)).ok());
  ASSERT_TRUE(list.SaveTasks());
  int temporaries = 0;
  for (const auto& [name, mode] : modes.Seen()) {
    if (name.rfind("ArhTasks.bpd.tmp", 0) != 0) continue;
    ++temporaries;
    EXPECT_EQ(mode, 0600u) << name;
  }
  EXPECT_GE(temporaries, 2) << "each save writes a temporary copy";
}

TEST_F(TaskFileDurabilityTest, WriterKilledAtRandomMomentsNeverBreaksTheFile) {
  constexpr int kTasks = 20;
  // 14 characters times 150 give 2100 per task, 42000 for the 20 tasks, so a rewrite lasts longer
  // and a kill is more likely to fall inside it.
  const QString mask = QStringLiteral("/данные/папка;").repeated(150);
  TArhList list(Home());
  for (int i = 0; i < kTasks; ++i) {
    TArhRecord r = NewTaskRecord(options_);
    r.Number = list.NextTaskNumber();
    r.FileSourceMask = mask;
    r.PassTxt = QStringLiteral("ftp-secret");
    r.Description = QStringLiteral("initial");
    list.Add(r);
  }
  ASSERT_TRUE(list.SaveTasks());

  // The seed goes into the trace, so a failing run's sequence of delays can be used again, though
  // the moment of the kill still depends on the scheduler.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  int rounds_with_changes = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child saves without end, taking the tasks in turn: save 20 is task 0 again. It leaves
      // only on an error, through _exit, so that the exit handlers inherited from the test program
      // do not run twice.
      close(ready[0]);
      for (long i = 0;; ++i) {
        TArhRecord& r = *list.Item(static_cast<int>(i % kTasks));
        r.Description = QStringLiteral("round %1 save %2").arg(round).arg(i);
        if (!list.SaveTask(r).ok()) _exit(2);
        // One byte after the first completed save tells the parent that it may start its delay, so
        // the kill comes after at least one whole rewrite.
        if (i == 0 && write(ready[1], "x", 1) != 1) _exit(3);
      }
    }
    // The parent must give up its own write end. If it kept it, the read below would wait forever
    // for a child that died early, since the pipe would never report its end.
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer died before its first save";
    close(ready[0]);
    // A delay from 0 to 29999 microseconds spreads the kills over different stages of a save.
    usleep(static_cast<useconds_t>(rng() % 30000));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    // Waiting makes sure the writer is gone before the file is read. Death by signal is required,
    // because exit codes 2 and 3 mean that a save or the pipe failed.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own with " << status;

    TLoadResult result;
    auto loaded = Load(&result);
    ASSERT_EQ(result, TLoadResult::kLoaded);
    ASSERT_EQ(loaded->Count(), kTasks);
    bool changed = false;
    for (int i = 0; i < kTasks; ++i) {
      // Number, mask and password have to be right whatever the moment of the kill. Only the
      // description may vary: it is the initial one or that of some round.
      const TArhRecord& r = *loaded->Item(i);
      EXPECT_EQ(r.Number, 1001 + i);
      EXPECT_EQ(r.FileSourceMask, mask);
      EXPECT_EQ(r.PassTxt.str(), QStringLiteral("ftp-secret"));
      changed |= r.Description.str().startsWith(QStringLiteral("round %1 ").arg(round));
    }
    rounds_with_changes += changed;
  }
  // Without a round that changed something, the checks above would have passed on a file nobody
  // wrote to.
  EXPECT_GT(rounds_with_changes, 0);
  EXPECT_TRUE(warnings_.empty());
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace zem::test
