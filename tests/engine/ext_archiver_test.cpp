/*
 * Drives external archivers through their definitions and judges the command, the log and the
 * archive that results. A definition file is loaded into a TExtArhInfo, whose slots are filled
 * from the job, task and options to give an argument vector and a masked text for display. The
 * runner starts that command, returns 1 for a made archive and 0 for none, and hands back the exit
 * code separately. Several tests start real programs (7z, zip, unzip, tar, gzip), which must be
 * installed. The fixture collects the log lines, so messages can be checked along with files.
 */
#include "engine/ext_archiver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QStringList>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/log.h"
#include "core/options.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Discards the command's output and returns the raw status of system(), so callers compare it only
// with zero. The text goes through a shell: arguments with blanks need their own quotes.
int Sh(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

// Each test gets a new folder, task, options and log. The sources are two files to pack and one
// .tmp file that the usual job excludes.
class ExtArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    task_.Number = 1001;
    SetLogEcho([this](const QString& line, int) { log_ << line; });
    dir_.Write("src/a.txt", "alpha alpha alpha");
    dir_.Write("src/sub/b.txt", "beta");
    dir_.Write("src/sub/skip.tmp", "temporary");
    fs::create_directories(dir_.File("out"));
  }
  // The echo set in SetUp points to this fixture, so it must be removed before the fixture is
  // destroyed.
  void TearDown() override { SetLogEcho({}); }
  // Joined into one text, so that a check need not know which line holds a message.
  QString Log() const { return log_.join(QLatin1Char('\n')); }
  // Writes NAME.EMC in the test's folder.
  void WriteDefinition(const std::string& name, const std::string& body) {
    // The section header is added here, so callers pass only the key lines.
    dir_.Write("emc/" + name + ".EMC", "[Options]\n" + body);
  }
  // The usual job: everything in src except *.tmp. Tests that need another mask or recursion
  // change the returned copy.
  TExtArchiverJob Job(const std::string& archive) {
    TExtArchiverJob job;
    job.archive = Q(dir_.File(archive));
    job.files << Q(dir_.File("src/*"));
    job.excludes << "*.tmp";
    return job;
  }

  test::TTempDir dir_;
  TArhRecord task_;
  TOptions options_;
  QStringList log_;
};

TEST_F(ExtArchiverTest, CommandOfANewDefinitionHasEverySlotInPlace) {
  TExtArhInfo info;
  info.Command = "/opt/arc/arc";
  // Most of these slots have no value in the first half of the test, which shows that an empty
  // slot adds no argument.
  info.ParamStr =
      "[ArhCommand] [RecurseSw] [CompressLevel] [TmpDirSW] [AddWithArchiveAttr] [ClearArchiveAttr] "
      "[Priority] "
      "[PasswordSw] [SaveNTFSRights] [ExcludeSw] [ArchiveName] [IncludeSW] [DeleteOriginalFile] ";
  // A switch may itself contain a slot, so filling takes two levels: [ExcludeSw] gives this text,
  // and then the inner slot gets its value.
  info.ExcludeSw = "[ExcludeFilesList]";
  info.IncludeSw = "[IncludeFilesList]";
  info.SetTmpDir = "[TmpDir]";
  info.PasswordSw = "[Password]";
  info.UpdateCommand = "a";
  info.RecurseSw = "-r";
  info.CompressNormal = "-m3";
  TExtArchiverJob job;
  // The blank in the name must not split it into two arguments.
  job.archive = "/b/Docs 1.arc";
  job.pack_level = 6;
  const TExtCommand c = BuildExtCommand(info, job, task_, options_, true, false);
  // The shown text keeps the blanks around empty slots: seven slots between -m3 and the archive
  // leave eight blanks. The argument vector below has no trace of them. The include list is named
  // after the archive, with IFM as its extension.
  EXPECT_EQ(c.shown.toStdString(), "/opt/arc/arc a -r -m3        /b/Docs 1.arc /b/Docs 1.IFM  ");
  EXPECT_EQ(c.argv,
            (std::vector<std::string>{"/opt/arc/arc", "a", "-r", "-m3", "/b/Docs 1.arc", "/b/Docs 1.IFM"}));
  EXPECT_EQ(c.working_folder, "/opt/arc");
  EXPECT_TRUE(c.exclude_list.isEmpty());

  // Levels 2 and 5 are normal; slots in any letter case; the password and
  // the temporary folder stay one piece and are never scanned for slots.
  info.ParamStr = "[arhcommand] [COMPRESSLEVEL] [tmpdirsw] [PasswordSW] [ArchiveName] \"[priority]\"";
  // A blank written in the definition separates arguments, but one that comes from a value does
  // not: this gives "-w" and then "/tmp/with blank" as a single argument.
  info.SetTmpDir = "-w [TmpDir]";
  info.PasswordSw = "-p[Password]";
  info.ReplaceCommand = "r";
  info.PriorityIdle = "--idle";
  job.action = TCopyAction::kReplace;
  job.pack_level = 2;
  options_.TempPath = "/tmp/with blank";
  options_.ZipPriority = 0;
  // The value holds a blank, a slot name and a quote, each of which would change the command if
  // the text were parsed again after filling.
  task_.Password = "s3 [ArchiveName] \"x";
  const TExtCommand p = BuildExtCommand(info, job, task_, options_, false, false);
  EXPECT_EQ(p.argv, (std::vector<std::string>{"/opt/arc/arc", "r", "-m3", "-w", "/tmp/with blank",
                                              "-ps3 [ArchiveName] \"x", "/b/Docs 1.arc", "--idle"}));
  // The mask has one star for each of the password's 19 characters. Quotes from the definition
  // stay in the shown text, while the argument vector has --idle without them.
  EXPECT_EQ(p.shown.toStdString(),
            "/opt/arc/arc r -m3 -w /tmp/with blank -p" + std::string(19, '*') + " /b/Docs 1.arc \"--idle\"");
  EXPECT_FALSE(p.shown.contains("s3"));

  // A quote that is not closed yields an error text.
  info.ParamStr = "\"[ArchiveName]";
  EXPECT_FALSE(BuildExtCommand(info, job, task_, options_, false, false).error.isEmpty());
}

TEST_F(ExtArchiverTest, DefinitionFilesMissingEmptyNotIniAndQuoted) {
  const QString folder = Q(dir_.File("emc"));
  fs::create_directories(dir_.File("emc"));
  // A definition that does not exist gives an empty result and no log line, unlike the unreadable
  // files below.
  TExtArhInfo missing = LoadExtArhInfo("none", 7, folder);
  EXPECT_TRUE(missing.Command.isEmpty());
  EXPECT_TRUE(log_.isEmpty());

  dir_.Write("emc/empty.EMC", "");
  LoadExtArhInfo("empty", 7, folder);
  // The length is given because the data contains zero bytes, which would otherwise end the
  // string. The literal is split after \x7f because the E that follows would be read as another
  // hex digit.
  dir_.Write("emc/junk.EMC", std::string("\x7f"
                                         "ELF\x01\x02\x00\x00 binary",
                                         15));
  LoadExtArhInfo("junk", 7, folder);
  // Fatal on a wrong count, because the next lines index the list. Two lines also prove that the
  // missing file added none.
  ASSERT_EQ(log_.size(), 2);
  EXPECT_TRUE(log_[0].endsWith("[7][E] Ошибка при чтении файла конфигурации архиватора empty.EMC"));
  EXPECT_TRUE(log_[1].endsWith("[7][E] Ошибка при чтении файла конфигурации архиватора junk.EMC"));

  // Key names match in any letter case. The outer quotes are removed, but the blanks inside them
  // are kept.
  WriteDefinition("q",
                  "ext=\"rar\"\nCOMMAND=\"/usr/bin/rar\"\nparamstr=\" [ArhCommand] "
                  "\"\nIncludeSW=\"@[IncludeFilesList]\"\n");
  const TExtArhInfo q = LoadExtArhInfo("q", 7, folder);
  EXPECT_EQ(q.Ext, "rar");
  EXPECT_EQ(q.Command, "/usr/bin/rar");
  EXPECT_EQ(q.ParamStr, " [ArhCommand] ");
  EXPECT_EQ(q.IncludeSw, "@[IncludeFilesList]");
  EXPECT_EQ(log_.size(), 2);

  // The list of definitions ignores letter case; so does the lookup.
  dir_.Write("emc/lower.emc", "[Options]\next=\"7z\"\n");
  EXPECT_EQ(LoadExtArhInfo("lower", 7, folder).Ext, "7z");
}

// Real archivers from Debian, described by definitions as a user writes them.
TEST_F(ExtArchiverTest, SevenZipWithPasswordAndExclusions) {
  WriteDefinition(
      "7z",
      "Ext=\"7z\"\nCommand=\"7z\"\nParamStr=\"[ArhCommand] -bd -y [RecurseSw] [CompressLevel] "
      "[PasswordSw] [ExcludeSw] [ArchiveName] [IncludeSW] \"\nUpdateCommand=\"u\"\nRecurseSw=\"-r\"\n"
      "CompressNormal=\"-mx5\"\nExcludeSw=\"-x@[ExcludeFilesList]\"\nIncludeSW=\"@[IncludeFilesList]\"\n"
      "PasswordSw=\"-p[Password]\"\n");
  const TExtArhInfo info = LoadExtArhInfo("7z", 1001, Q(dir_.File("emc")));
  task_.Password = "Geheim 1";
  // A value the archiver is not expected to return, so the zero checked below must have been
  // written by the run.
  int code = -5;
  EXPECT_EQ(RunExternalArchiver(task_, options_, info, Job("out/A.7z"), &code), 1) << Log().toStdString();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Sh("7z t '-pGeheim 1' " + dir_.File("out/A.7z")), 0);
  // Called directly because Sh() would add a second redirection, and the list file would stay
  // empty.
  std::system(("7z l -slt '-pGeheim 1' " + dir_.File("out/A.7z") + " > " + dir_.File("list.txt")).c_str());
  const std::string list = dir_.Read("list.txt");
  EXPECT_NE(list.find("Path = sub/b.txt"), std::string::npos) << list;
  EXPECT_EQ(list.find("skip.tmp"), std::string::npos);
  // Both list files are working files beside the archive and must be gone after the run.
  EXPECT_FALSE(platform::PathExists(dir_.File("out/A.IFM")));
  EXPECT_FALSE(platform::PathExists(dir_.File("out/A.EFM")));
  EXPECT_TRUE(Log().contains("-p******** -x@" + Q(dir_.File("out/A.EFM"))));
  // The definition puts the password into the arguments: the run's first
  // line says who can see it.
  ASSERT_FALSE(log_.isEmpty());
  EXPECT_TRUE(log_[0].contains("[1001][W] Пароль архива передаётся архиватору в командной строке"))
      << Log().toStdString();
  EXPECT_FALSE(Log().contains("Geheim"));
  EXPECT_TRUE(Log().contains("[I] Внешний архиватор вернул :0"));
  EXPECT_TRUE(Log().contains("[I] Файл архива найден после проведении внешней архивации: " +
                             Q(dir_.File("out/A.7z"))));
}

TEST_F(ExtArchiverTest, ShippedDefinitionsMakeArchivesTheReadersAccept) {
  // Read from the source tree, so the test covers the definitions that users get and not a copy.
  const QString shipped = QStringLiteral(ZEMBREL_SOURCE_DIR "/share/emc");
  struct Case {
    const char* name;
    const char* archive;
    const char* check;
    // The lists differ because 7z also stores folders as entries, and the zip definition does not.
    // skip.tmp is in neither.
    const char* entries;  // below src/, sorted
  } cases[] = {
      {"7z", "out/S.7z", "7z t ", ".hidden\nNOTES\na.txt\nsub\nsub/b.txt\nsub/deeper\nsub/deeper/c\n"},
      {"zip", "out/S.zip", "unzip -t ", ".hidden\nNOTES\na.txt\nsub/b.txt\nsub/deeper/c\n"},
  };
  // The usual mask "*.*" means every file, also one without a dot, and
  // with subfolders every file below.
  dir_.Write("src/NOTES", "no dot");
  dir_.Write("src/sub/deeper/c", "deep");
  dir_.Write("src/.hidden", "hidden");
  for (const auto& c : cases) {
    const TExtArhInfo info = LoadExtArhInfo(c.name, 1001, shipped);
    ASSERT_FALSE(info.Command.isEmpty()) << c.name;
    int code = -1;
    TExtArchiverJob job = Job(c.archive);
    job.files = QStringList{Q(dir_.File("src/*.*"))};
    job.recurse = true;
    EXPECT_EQ(RunExternalArchiver(task_, options_, info, job, &code), 1) << c.name << Log().toStdString();
    EXPECT_EQ(code, 0) << c.name;
    EXPECT_EQ(Sh(c.check + dir_.File(c.archive)), 0) << c.name;
    // The first sed drops the header, which has a Path line for the archive itself, and keeps the
    // value of each entry's Path line. The second cuts everything up to src/, so both archives can
    // be compared in the same form.
    std::system(("7z l -slt " + dir_.File(c.archive) + " | sed -n '1,/^----/d; s|^Path = ||p' | sed 's|.*src/||' | sort > " +
                 dir_.File("l.txt"))
                    .c_str());
    EXPECT_EQ(dir_.Read("l.txt"), c.entries) << c.name;
  }
  fs::remove(dir_.File("src/NOTES"));
  fs::remove(dir_.File("src/.hidden"));
  fs::remove_all(dir_.File("src/sub/deeper"));
  // An update of the zip archive with a password.
  task_.Password = "pw";
  dir_.Write("src/new.txt", "new");
  int code = -1;
  EXPECT_EQ(
      RunExternalArchiver(task_, options_, LoadExtArhInfo("zip", 1001, shipped), Job("out/P.zip"), &code), 1);
  EXPECT_EQ(Sh("unzip -t -P pw " + dir_.File("out/P.zip")), 0);
  // An unencrypted archive would pass the test with any password, so the failure with a wrong one
  // shows that the entries are encrypted.
  EXPECT_NE(Sh("unzip -t -P wrong " + dir_.File("out/P.zip")), 0);
}

// The shipped definitions hand the password over where no other user can
// read it. What the archivers get as arguments (what /proc/PID/cmdline
// shows) is recorded by a pass-through on PATH in front of the real 7z and
// zip; the archives open with the password only.
TEST_F(ExtArchiverTest, ShippedDefinitionsKeepThePasswordOutOfTheArguments) {
  const QString shipped = QStringLiteral(ZEMBREL_SOURCE_DIR "/share/emc");
  const std::string seen = dir_.File("arguments.log");
  for (const char* tool : {"7z", "zip"}) {
    // The script writes its own path and each argument on a line, then uses exec, so the real tool
    // takes over the same input, output and exit code.
    dir_.Write(std::string("bin/") + tool, std::string("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >> '") +
                                               seen + "'\nexec /usr/bin/" + tool + " \"$@\"\n");
    chmod(dir_.File(std::string("bin/") + tool).c_str(), 0755);
  }
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  // The test's folder comes first, so a command given without a path finds the recorder. The
  // change applies to the whole process and is undone at the end.
  setenv("PATH", (dir_.File("bin") + ":" + saved_path).c_str(), 1);
  struct Case {
    const char* definition;
    const char* password;
    const char* archive;
    // The 7z text ends right at -p because that switch takes the password without a blank; unzip
    // wants it as the next argument. 7z has its full path here to go round the recorder, which
    // would otherwise log the password from this check.
    const char* test;  // the reader's test command, the password follows
  } cases[] = {
      {"7z", "Geheim 1", "out/P.7z", "/usr/bin/7z t -p"},
      {"zip", "Geheim 1", "out/P.zip", "unzip -tq -P "},
      {"zip", "q\"uo\\te", "out/Q.zip", "unzip -tq -P "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.definition) + " / " + c.password);
    const TExtArhInfo info = LoadExtArhInfo(c.definition, 1001, shipped);
    task_.Password = c.password;
    // Built once without running, to check the arguments and the flag directly. The recorder then
    // checks what the started program really received.
    const TExtCommand cmd = BuildExtCommand(info, Job(c.archive), task_, options_, true, true);
    for (const std::string& a : cmd.argv) EXPECT_EQ(a.find(c.password), std::string::npos) << a;
    EXPECT_FALSE(cmd.password_in_arguments);
    // A second run updates the encrypted archive: 7-Zip then asks twice.
    for (int pass = 0; pass < 2; ++pass) {
      // Gives the second run something to add. Finding this file in the listing later proves that
      // the encrypted archive was updated.
      if (pass == 1) dir_.Write("src/later.txt", "later");
      // Cleared for each pass, so a warning from one run cannot be counted against the other.
      log_.clear();
      int code = -1;
      EXPECT_EQ(RunExternalArchiver(task_, options_, info, Job(c.archive), &code), 1) << Log().toStdString();
      EXPECT_EQ(code, 0);
      EXPECT_FALSE(Log().contains("[W] Пароль архива")) << Log().toStdString();
    }
    const std::string file = dir_.File(c.archive);
    EXPECT_EQ(Sh(std::string(c.test) + "'" + c.password + "' " + file), 0);
    EXPECT_NE(Sh(std::string(c.test) + "wrong " + file), 0);
    std::system((std::string("/usr/bin/7z l -p'") + c.password + "' " + file + " > " + dir_.File("l.txt")).c_str());
    EXPECT_NE(dir_.Read("l.txt").find("later.txt"), std::string::npos) << dir_.Read("l.txt");
    // Removed so that the next case again starts without it.
    fs::remove(dir_.File("src/later.txt"));
  }
  const std::string arguments = dir_.Read("arguments.log");
  // Without proof that both recorders ran, the missing password below would mean nothing.
  EXPECT_NE(arguments.find("/bin/7z"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("/bin/zip"), std::string::npos) << arguments;
  // Only a part of the password is searched for, so it would be found even if the blank had split
  // it over two lines.
  EXPECT_EQ(arguments.find("Geheim"), std::string::npos) << arguments;
  EXPECT_EQ(arguments.find("uo\\te"), std::string::npos) << arguments;

  // A password zip cannot take unseen (a blank and a quote) is refused, not
  // shown.
  task_.Password = "two \"words";
  int code = -1;
  EXPECT_EQ(
      RunExternalArchiver(task_, options_, LoadExtArhInfo("zip", 1001, shipped), Job("out/R.zip"), &code), 0);
  // A refusal gives no archive, and its own code takes the place of an archiver's exit code.
  EXPECT_EQ(code, 16);
  // Read again from the disk, because the refused run could have added lines since the last
  // reading.
  EXPECT_EQ(dir_.Read("arguments.log").find("words"), std::string::npos);
  setenv("PATH", saved_path.c_str(), 1);
}

// The shell gives the first argument after the script to $0 and the next to $1. [ArchiveName]
// therefore becomes the file tar writes, and [IncludeSW] the list that tr reads.
TEST_F(ExtArchiverTest, TarWithGzipThroughAScript) {
  // tar reads names, not masks, and no CR: a folder item and a filter.
  WriteDefinition("tgz", R"(Ext="tgz"
Command="/bin/sh"
ParamStr="-c "tr -d '\r' < \"$1\" | tar -czf \"$0\" -T -" [ArchiveName] [IncludeSW]"
IncludeSW="[IncludeFilesList]"
)");
  const TExtArhInfo info = LoadExtArhInfo("tgz", 1001, Q(dir_.File("emc")));
  TExtArchiverJob job = Job("out/T.tgz");
  // A folder instead of a mask: tar goes down into it by itself, which is how src/sub/b.txt gets
  // into the archive.
  job.files = QStringList{Q(dir_.File("src"))};
  int code = -1;
  EXPECT_EQ(RunExternalArchiver(task_, options_, info, job, &code), 1) << Log().toStdString();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Sh("gzip -t " + dir_.File("out/T.tgz")), 0);
  std::system(("tar -tzf " + dir_.File("out/T.tgz") + " > " + dir_.File("t.txt")).c_str());
  EXPECT_NE(dir_.Read("t.txt").find("src/sub/b.txt"), std::string::npos) << dir_.Read("t.txt");
}

// The result tells whether an archive exists, and the exit code is reported beside it. The cases
// are a program that cannot start, an empty definition, an error code with an archive, and a crash
// without one.
TEST_F(ExtArchiverTest, FailuresAreJudgedByTheArchive) {
  int code = 0;
  TExtArhInfo missing;
  missing.Command = "/nonexistent/arc";
  missing.ParamStr = "a [ArchiveName]";
  EXPECT_EQ(RunExternalArchiver(task_, options_, missing, Job("out/M.arc"), &code), 0);
  EXPECT_TRUE(Log().contains("[E] Ошибка при выполнении команды внешней архивации /nonexistent/arc a " +
                             Q(dir_.File("out/M.arc")) + " возможно неправильно задан путь до exe файла"));
  EXPECT_EQ(RunExternalArchiver(task_, options_, TExtArhInfo(), Job("out/E.arc"), &code), 0);
  // The include list must also be removed when the program could not be started.
  EXPECT_FALSE(platform::PathExists(dir_.File("out/M.IFM")));

  // An error code with an archive is still a made archive; a crash without
  // one is not.
  TExtArhInfo partial;
  partial.Command = "/bin/sh";
  // The escaped quotes reach the shell as plain quotes around $0, which is the archive path. The
  // script writes that file and then ends with code 3.
  partial.ParamStr = "-c \"echo x > \\\"$0\\\"; exit 3\" [ArchiveName]";
  log_.clear();
  EXPECT_EQ(RunExternalArchiver(task_, options_, partial, Job("out/W.arc"), &code), 1);
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(Log().contains("[E] Внимание ! Внешний архиватор вернул код ошибки:3"));
  EXPECT_TRUE(Log().contains("[W] Файл архива найден ДО") == false);
  TExtArhInfo crash;
  crash.Command = "/bin/sh";
  // $$ is the shell's own process number, so the shell kills itself and leaves no archive.
  crash.ParamStr = "-c \"kill -SEGV $$\"";
  log_.clear();
  EXPECT_EQ(RunExternalArchiver(task_, options_, crash, Job("out/C.arc"), &code), 0);
  // Only a value other than zero is required, because no exact number is fixed for a death by
  // signal.
  EXPECT_NE(code, 0);
  EXPECT_TRUE(Log().contains("[E] Файл архива не создан при проведении внешней архивации"));
}

TEST_F(ExtArchiverTest, HangingArchiverCountsSecondsAndEndsOnStop) {
  TExtArhInfo hang;
  hang.Command = "/bin/sh";
  hang.ParamStr = "-c \"sleep 300\"";
  std::atomic<int> redraws{0};
  TExtArchiverHooks hooks;
  // The stop request comes from inside the wait: the second call sets the flag that the runner has
  // to notice.
  hooks.redraw = [&] {
    if (++redraws == 2) task_.StopTask = true;
  };
  int code = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunExternalArchiver(task_, options_, hang, Job("out/H.arc"), &code, hooks), 0);
  // Far below the 300 seconds of the sleep, so passing means that the stop ended the program and
  // the runner did not wait for it to finish.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  // Exactly two calls: after the stop request there is no further redraw.
  EXPECT_EQ(redraws.load(), 2);
  EXPECT_GE(task_.PercentDone.load(), 1);
  // A stopped run must clean up its include list like a finished one.
  EXPECT_FALSE(platform::PathExists(dir_.File("out/H.IFM")));
}

}  // namespace
}  // namespace zem
