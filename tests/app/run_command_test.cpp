// `zembrel run N ...` end to end: the real executable packs small source
// trees in a private home folder; the archives are checked with unzip and
// Python's zipfile, the outcome with the log, the exit code and the task
// file the run leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

#include "support/as_nobody.h"
#include "support/program_runner.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// A section of the task file: the keys a small packing task needs, with
// `extra` added or overriding.
std::string Section(int number, const std::string& source, const std::string& target,
                    const TKeys& extra = {}) {
  TKeys keys = {
      {"Description", "Тест"},
      {"Target", target + "/"},
      {"FileMsk_Prefix", "Docs_"},
      {"FileMsk_ArhDateFormat", "yyyy_mm_dd"},
      {"FileSourceMask", source + "/*.*"},
      {"IsActive", "1"},
      {"ArhPeriod_PeriodID", "0"},
      {"ArhPeriod_BeginTime", "9:30:00"},
      {"StoreFullPathOnCopy", "0"},
      {"OemConvert", "0"},
  };
  for (const auto& [k, v] : extra) {
    auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& p) { return p.first == k; });
    if (it != keys.end())
      it->second = v;
    else
      keys.emplace_back(k, v);
  }
  std::string out = "[" + std::to_string(number) + "]\n";
  for (const auto& [k, v] : keys) out += k + "=" + v + "\n";
  return out;
}

// Entry name -> contents, read by Python's zipfile (which also checks every
// CRC); empty with the reason in *error when the archive does not read.
std::map<std::string, std::string> ZipContents(const std::string& archive, std::string* error) {
  const auto r =
      Tool({"/usr/bin/python3", "-c",
            "import sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "bad = z.testzip()\n"
            "assert bad is None, bad\n"
            "for i in z.infolist():\n"
            "    if not i.is_dir(): sys.stdout.write(i.filename + '\\t' + z.read(i).hex() + '\\n')\n",
            archive});
  std::map<std::string, std::string> out;
  if (r.exit_code != 0) {
    *error = r.err;
    return out;
  }
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const auto tab = line.find('\t');
    std::string bytes;
    for (size_t i = tab + 1; i + 1 < line.size(); i += 2)
      bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    out[line.substr(0, tab)] = bytes;
  }
  return out;
}

// unzip's own integrity test, quiet unless something is wrong.
bool UnzipTests(const std::string& archive, std::string* why) {
  const auto r = Tool({"unzip", "-tqq", archive});
  *why = r.out + r.err;
  return r.exit_code == 0;
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// One home with a source tree and a target folder, and the day fixed so
// archive names are known.
struct TRunFixture {
  TProgramHome home;
  std::string src = home.dir().File("src");
  std::string out = home.dir().File("out");
  std::string archive = out + "/Docs_2026_01_05.zip";

  TRunFixture() {
    home.AddEnvironment("ZEMBREL_FAKE_NOW=2026-01-05 08:00:00");
    fs::create_directories(src);
  }
  void Put(const std::string& name, const std::string& text) const { home.dir().Write("src/" + name, text); }
  void Tasks(const std::string& text) const { home.dir().Write("home/ArhTasks.bpd", text); }
  platform::TRunOutcome Run(std::vector<std::string> numbers) const {
    numbers.insert(numbers.begin(), "run");
    return home.Run(numbers, 30000);
  }
};

TEST(RunCommand, PacksTheSourcesIntoTheDatedArchiveAndBooksTheRun) {
  TRunFixture f;
  f.Put("a.txt", "alpha");
  f.Put("sub/b.txt", "beta");
  f.Put("Кириллица.txt", "текст");
  f.Tasks(Section(1001, f.src, f.out));
  const auto r = f.Run({"1001"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  std::string why;
  EXPECT_TRUE(UnzipTests(f.archive, &why)) << why;
  const auto contents = ZipContents(f.archive, &why);
  EXPECT_EQ(contents, (std::map<std::string, std::string>{
                          {"a.txt", "alpha"}, {"sub/b.txt", "beta"}, {"Кириллица.txt", "текст"}}))
      << why;
  EXPECT_EQ(Listing(f.out), std::vector<std::string>{"Docs_2026_01_05.zip"}) << "no temporary file is left";

  // Every log line is echoed on standard output as it is logged.
  for (const char* line : {"[1001][I] Начало выполнения задания \n",
                           "[1001][I] Архивация будет производиться - файлы для архивации имеются\n",
                           "[1001][I] Задание выполнено ( 3 добавлено) ("})
    EXPECT_TRUE(Contains(r.out, line)) << line << "\n" << r.out;
  EXPECT_TRUE(Contains(r.out, "Задание выполнено ( 3 добавлено) (" + f.archive + " ")) << r.out;
  EXPECT_TRUE(Contains(f.home.Log(), "[1001][I] Задание выполнено ( 3 добавлено)")) << f.home.Log();

  EXPECT_EQ(TaskKey(f.home, 1001, "LastArh").substr(0, 10), "05.01.2026");
  EXPECT_EQ(TaskKey(f.home, 1001, "NextArh"), "05.01.2026 9:30:00");
  EXPECT_EQ(TaskKey(f.home, 1001, "IsStarted"), "0");
  EXPECT_EQ(TaskKey(f.home, 1001, "WasError"), "0");
  EXPECT_EQ(TaskKey(f.home, 1001, "FileSourceMask"), f.src + "/*.*") << "the task's settings survive";
}

TEST(RunCommand, ExitCodeSaysWhetherEveryRunSucceeded) {
  struct Case {
    const char* name;
    std::vector<std::string> numbers;
    int exit_code;
  } cases[] = {
      {"one good run", {"1001"}, 0},         {"good and failing run", {"1001", "1002"}, 1},
      {"failing run", {"1002"}, 1},          {"the same task twice", {"1001", "1001"}, 0},
      {"unknown task", {"1001", "4711"}, 2},
  };
  for (const auto& c : cases) {
    TRunFixture f;
    f.Put("a.txt", "alpha");
    f.Tasks(Section(1001, f.src, f.out) +
            Section(1002, f.home.dir().File("missing"), f.out, {{"FileMsk_Prefix", "Other_"}}));
    const auto r = f.Run(c.numbers);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
    if (c.exit_code == 2) {
      EXPECT_TRUE(Contains(r.err, "4711")) << c.name << ": " << r.err;
      EXPECT_FALSE(Contains(r.out, "Начало выполнения задания"))
          << c.name << ": nothing runs after a bad number";
    }
  }
}

// The shipped archiver definitions work from every install: beside the
// program (a build or a portable folder) and in <prefix>/share/zembrel; one
// of the same name in the home folder takes their place.
TEST(RunCommand, ShippedArchiverDefinitionsAreFoundBesideTheProgramOrInTheDataFolder) {
  struct Case {
    const char* name;
    const char* program_folder;  // where the program runs from, below the test folder
    const char* definition_folder;
    bool broken_one_at_home;
    int exit_code;
  } cases[] = {
      {"beside the program", "app", "app", false, 0},
      {"installed data folder", "usr/bin", "usr/share/zembrel", false, 0},
      {"the home folder's own first", "usr/bin", "usr/share/zembrel", true, 1},
  };
  for (const Case& c : cases) {
    TRunFixture f;
    f.home.UseProgramFolder(c.program_folder);
    fs::create_directories(f.home.dir().File(c.definition_folder));
    fs::copy_file(std::string(ZEMBREL_SOURCE_DIR) + "/share/emc/zip.EMC",
                  f.home.dir().File(std::string(c.definition_folder) + "/zip.EMC"));
    if (c.broken_one_at_home)
      f.home.dir().Write("home/ZIP.emc", "[Options]\nExt=zip\nCommand=/nonexistent/zip\n");
    f.Put("a.txt", "alpha");
    f.Tasks(Section(1001, f.src, f.out, {{"UseInnerZip", "0"}, {"UseExtArh", "zip"}}));
    const auto r = f.Run({"1001"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
    std::string why;
    if (c.exit_code == 0) {
      EXPECT_TRUE(UnzipTests(f.archive, &why)) << c.name << ": " << why;
    }
  }
}

// A run whose booking cannot be written (a full disk, a home folder that
// is not writable) has lost its last and next run times: that is a failure.
TEST(RunCommand, ARunWhoseBookingCannotBeSavedExitsOne) {
  TRunFixture f;
  f.Put("a.txt", "alpha");
  f.Tasks(Section(1001, f.src, f.out));
  fs::create_directories(f.out);
  std::vector<std::string> argv;
  if (geteuid() == 0) {
    // Root writes everywhere: the run goes to an unprivileged user for whom
    // only the home folder is closed.
    for (const auto& e : fs::recursive_directory_iterator(f.home.dir().path()))
      fs::permissions(e.path(),
                      e.is_directory() ? fs::perms::all : fs::perms::owner_all | fs::perms::others_read);
    fs::permissions(f.home.dir().path(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(f.home.home(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    argv = AsNobody(f.home.Command({"run", "1001"}));
  } else {
    fs::permissions(f.home.home(), fs::perms::owner_read | fs::perms::owner_exec);
    argv = f.home.Command({"run", "1001"});
  }
  platform::TProcessOptions options;
  options.output = platform::TChildOutput::kCapture;
  const auto r = platform::RunToEnd(argv, options, 60000);
  fs::permissions(f.home.home(), fs::perms::owner_all);
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_TRUE(Contains(r.err, "zembrel: the task file " + f.home.home() + "/ArhTasks.bpd could not be saved"))
      << r.err;
  std::string why;
  EXPECT_TRUE(UnzipTests(f.archive, &why)) << "the archive itself was made: " << why;
  EXPECT_EQ(TaskKey(f.home, 1001, "LastArh"), "<missing>");
}

// `zembrel run` measures the processor load as the scheduler does, so a
// task that pauses only on a busy machine pauses here too: with a core kept
// busy, 1001 (two small files, a long pause after each once the load is
// known) is still paused when 1002, which only waits a little longer before
// packing, has long finished.
TEST(RunCommand, PausesOnProcessorLoadApply) {
  TRunFixture f;
  f.Put("a.txt", "alpha");
  f.Put("b.txt", "beta");
  f.home.dir().Write("other/c.txt", "gamma");
  const std::string other = f.home.dir().File("other");
  f.Tasks(Section(1001, f.src, f.out,
                  {{"StopOnlyCPULoad", "1"},
                   {"StopCPUPercent", "1"},
                   {"StopOnAfterFile", "600000"},
                   {"BeforeRun", "/bin/sleep"},
                   {"BeforeRunParam", "1.5"}}) +
          Section(1002, other, f.out,
                  {{"FileMsk_Prefix", "Other_"}, {"BeforeRun", "/bin/sleep"}, {"BeforeRunParam", "3"}}));
  platform::TProcess busy;
  platform::TProcessOptions quiet;
  ASSERT_TRUE(busy.Start({"/bin/sh", "-c", "while :; do :; done"}, quiet).ok());
  auto run = f.home.Start({"run", "1001", "1002"});
  ASSERT_TRUE(run);
  const bool other_done = f.home.WaitForLog("[1002][I] Задание выполнено", 60000);
  const std::string log = f.home.Log();
  run->Stop();
  busy.Stop();
  ASSERT_TRUE(other_done) << log << run->output();
  EXPECT_FALSE(Contains(log, "[1001][I] Задание выполнено")) << "1001 must still be paused:\n" << log;
  EXPECT_FALSE(fs::exists(f.archive));
}

TEST(RunCommand, RefusesWhileAnotherInstanceRunsOnTheSameHome) {
  TRunFixture f;
  f.Put("a.txt", "alpha");
  f.Tasks(Section(1001, f.src, f.out));
  auto service = f.home.Start({"service"});
  ASSERT_TRUE(service);
  ASSERT_TRUE(f.home.WaitForLog("Чтение файла заданий успешно завершено")) << f.home.Log();
  const auto r = f.Run({"1001"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_TRUE(Contains(r.err, "another instance")) << r.err;
  EXPECT_FALSE(fs::exists(f.archive));
  kill(service->pid(), SIGTERM);
  ASSERT_TRUE(service->Wait(10000));
  // Once it has ended the same command runs.
  EXPECT_EQ(f.Run({"1001"}).exit_code, 0);
}

TEST(RunCommand, NoPackingRunsOnlyThePrograms) {
  TRunFixture f;
  const std::string marker = f.home.dir().File("after-ran");
  f.Tasks(Section(1001, f.src, f.out,
                  {{"ExecuteZip", "0"},
                   {"AfterRun", "/usr/bin/touch"},
                   {"AfterRunParam", marker},
                   {"Target2", f.out + "2/"}}));
  const auto r = f.Run({"1001"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "[1001][I] Задание выполнено (без архивации)")) << r.out;
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_TRUE(Listing(f.out).empty());
  EXPECT_FALSE(fs::exists(f.out + "2"));
  EXPECT_EQ(TaskKey(f.home, 1001, "LastArh").substr(0, 10), "05.01.2026");
}

// Sets a file's modification time a given number of seconds into the past,
// so a rewrite a moment later is seen as a change whatever the clock's grain.
void Age(const std::string& path, int seconds) {
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
}

TEST(Incremental, ArchiveAttributePacksOnlyChangedFilesAndNothingChangedIsASuccess) {
  TRunFixture f;
  f.Put("a.txt", "alpha");
  f.Put("b.txt", "beta");
  f.Put("sub/c.txt", "gamma");
  f.Tasks(Section(
      1001, f.src, f.out,
      {{"SkipIfArchiveBitNotSet", "1"}, {"ResetArchiveBitOnZip", "1"}, {"IfArhiveExistDeleteOld", "1"}}));
  std::string why;
  auto r = f.Run({"1001"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ZipContents(f.archive, &why).size(), 3u) << why;
  fs::rename(f.archive, f.home.dir().File("first.zip"));

  // Change one file, add one: only those two are packed.
  f.Put("b.txt", "beta, changed");
  f.Put("sub/d.txt", "delta");
  r = f.Run({"1001"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ZipContents(f.archive, &why),
            (std::map<std::string, std::string>{{"b.txt", "beta, changed"}, {"sub/d.txt", "delta"}}))
      << why;
  fs::rename(f.archive, f.home.dir().File("second.zip"));

  // Nothing changed: no archive, and still a success with the incremental lines.
  r = f.Run({"1001"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_FALSE(fs::exists(f.archive));
  EXPECT_TRUE(Contains(r.out, "[1001][E] Архивация не будет производиться - нет файлов для архивации\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "[1001][I] Задание выполнено ( 0 добавлено) (")) << r.out;
  EXPECT_TRUE(Contains(
      r.out,
      "[1001][W] Задание считается выполненным, так как в опциях стоит обновить если файл существует "
      "или использовать архивный бит. В данном случае возможен вариант - 0 файлов добавлено"))
      << r.out;
  EXPECT_EQ(TaskKey(f.home, 1001, "WasError"), "0");

  // With only the skip flag (the attribute is never cleared) the same
  // situation is a failure: the files were never packed as far as it knows.
  f.Tasks(
      Section(1001, f.src, f.out, {{"SkipIfArchiveBitNotSet", "1"}, {"FileSourceMask", f.src + "/none*.*"}}));
  r = f.Run({"1001"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(Contains(
      r.out, "[1001][E] Ошибка при выполнении задания возможно некорректные данные о источнике и архиве...["))
      << r.out;
}

TEST(ExistingArchive, UpdateReplaceAndFreshenEachDoWhatTheySay) {
  struct Case {
    const char* name;
    const char* action;
    const char* warning;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"update",
       "0",
       "будут добавлены новые файлы и обновлены старые если менялись (Update)",
       {{"a.txt", "alpha 2"}, {"b.txt", "beta"}, {"c.txt", "gamma"}}},
      {"replace",
       "1",
       "будут добавлены новые файлы и обновлены все старые даже если не менялись (Replace)",
       {{"a.txt", "alpha 2"}, {"b.txt", "beta"}, {"c.txt", "gamma"}}},
      {"freshen",
       "2",
       "будут обновлены старые файлы новые добавляться не будут (Refresh)",
       {{"a.txt", "alpha 2"}, {"b.txt", "beta"}}},
  };
  for (const auto& c : cases) {
    TRunFixture f;
    f.Put("a.txt", "alpha");
    f.Put("b.txt", "beta");
    Age(f.src + "/a.txt", 60);
    Age(f.src + "/b.txt", 60);
    f.Tasks(
        Section(1001, f.src, f.out, {{"IfArhiveExistDeleteOld", "0"}, {"IfArhiveExistAction", c.action}}));
    ASSERT_EQ(f.Run({"1001"}).exit_code, 0) << c.name;
    const auto first_size = fs::file_size(f.archive);

    f.Put("a.txt", "alpha 2");
    f.Put("c.txt", "gamma");
    const auto r = f.Run({"1001"});
    EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.out;
    EXPECT_TRUE(
        Contains(r.out, "[1001][W] Файл архива (" + f.archive + " " + std::to_string(first_size) + "b "))
        << c.name << "\n"
        << r.out;
    EXPECT_TRUE(Contains(r.out, c.warning)) << c.name << "\n" << r.out;
    std::string why;
    EXPECT_TRUE(UnzipTests(f.archive, &why)) << c.name << ": " << why;
    EXPECT_EQ(ZipContents(f.archive, &why), c.expected) << c.name << ": " << why;
    EXPECT_EQ(Listing(f.out), std::vector<std::string>{"Docs_2026_01_05.zip"}) << c.name;
    EXPECT_EQ(fs::status(f.archive).permissions() & fs::perms::owner_read, fs::perms::owner_read) << c.name;
  }
}

TEST(ExistingArchive, DeleteOldMakesANewArchive) {
  TRunFixture f;
  f.Put("a.txt", "alpha");
  f.Tasks(Section(1001, f.src, f.out, {{"IfArhiveExistDeleteOld", "1"}}));
  ASSERT_EQ(f.Run({"1001"}).exit_code, 0);
  fs::remove(f.src + "/a.txt");
  f.Put("b.txt", "beta");
  const auto r = f.Run({"1001"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "будет удален и создан новый архив")) << r.out;
  std::string why;
  EXPECT_EQ(ZipContents(f.archive, &why), (std::map<std::string, std::string>{{"b.txt", "beta"}})) << why;
}

TEST(Conditions, UnmetConditionSkipsPackingButRunsTheAfterProgram) {
  struct Case {
    const char* name;
    const char* if_exists;  // relative to the test folder, "" for none
    const char* if_not_exists;
    bool met;
    const char* error;
  } cases[] = {
      {"flag present, lock absent", "flag", "lock", true, ""},
      {"flag mask matches", "fl*g", "", true, ""},
      {"flag missing", "nothing*.x", "", false,
       "Условие не выполнено: Файл %D/nothing*.x не существует. Задание не будет выполняться"},
      {"lock present", "", "flag", false, "Условие не выполнено: Файл (%D/flag 4b "},
  };
  for (const auto& c : cases) {
    TRunFixture f;
    const std::string dir = f.home.dir().path();
    auto expand = [&](std::string s) {
      for (size_t at; (at = s.find("%D")) != std::string::npos;) s.replace(at, 2, dir);
      return s;
    };
    f.Put("a.txt", "alpha");
    f.home.dir().Write("flag", "flag");
    const std::string before = dir + "/before-ran", after = dir + "/after-ran";
    TKeys keys = {{"BeforeRun", "/usr/bin/touch"},
                  {"BeforeRunParam", before},
                  {"AfterRun", "/usr/bin/touch"},
                  {"AfterRunParam", after}};
    if (*c.if_exists) keys.emplace_back("RunIfExists", dir + "/" + c.if_exists);
    if (*c.if_not_exists) keys.emplace_back("RunIfNotExists", dir + "/" + c.if_not_exists);
    f.Tasks(Section(1001, f.src, f.out, keys));
    const auto r = f.Run({"1001"});
    EXPECT_EQ(r.exit_code, c.met ? 0 : 1) << c.name << "\n" << r.out;
    EXPECT_EQ(fs::exists(f.archive), c.met) << c.name;
    EXPECT_EQ(fs::exists(before), c.met) << c.name;
    EXPECT_TRUE(fs::exists(after)) << c.name << ": the after-program runs in any case";
    if (!c.met) {
      EXPECT_TRUE(Contains(r.out, "[1001][E] " + expand(c.error))) << c.name << "\n" << r.out;
      EXPECT_TRUE(
          Contains(r.out, "[1001][E] Условия исполнения задания не выполнены. Задание не будет выполняться"))
          << c.name;
      EXPECT_TRUE(
          Contains(r.out,
                   "[1001][E] Ошибка при выполнении задания возможно некорректные данные о источнике и "
                   "архиве...[Условия исполнения задания не выполнены. Задание не будет выполняться]\n"))
          << c.name << "\n"
          << r.out;
    }
  }
}

TEST(Programs, BeforeAndAfterProgramsGetTheirTokensAsSingleArguments) {
  TRunFixture f;
  f.Put("a.txt", "alpha");
  const std::string dir = f.home.dir().path();
  // The script writes each argument on a line of its own, and its folder.
  f.home.dir().Write(
      "args.sh",
      "#!/bin/sh\nout=$1; shift\npwd > \"$out\"\nfor a in \"$@\"; do echo \"<$a>\" >> \"$out\"; done\n");
  fs::permissions(dir + "/args.sh", fs::perms::owner_all);
  fs::create_directories(dir + "/work dir");
  f.home.dir().Write("home/Zembrel.ini", "[Options]\nTempPath=" + dir + "/tmp\n");
  const std::string params = "[ZipName] [num] \"[Description]\" [Prefix] [Source] [TmpPath] 'x;y' $HOME";
  f.Tasks(Section(1001, f.src, f.out,
                  {{"Description", "two words; rm -rf /"},
                   {"BeforeRun", dir + "/args.sh"},
                   {"BeforeRunParam", dir + "/before.txt " + params},
                   {"BeforeRunDir", dir + "/work dir"},
                   {"AfterRun", dir + "/args.sh"},
                   {"AfterRunParam", dir + "/after.txt [Description]"}}));
  const auto r = f.Run({"1001"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(f.home.dir().Read("before.txt"), dir + "/work dir\n<" + f.archive +
                                                 ">\n<1001>\n<two words; rm -rf />\n<Docs_>\n<" + dir +
                                                 "/tmp>\n<x;y>\n<$HOME>\n");
  // An unquoted value with blanks is still one argument.
  EXPECT_TRUE(Contains(f.home.dir().Read("after.txt"), "\n<two words; rm -rf />\n"))
      << f.home.dir().Read("after.txt");
}

}  // namespace
}  // namespace zem::test

namespace zem::test {
namespace {

// cron, systemd and a terminal end `zembrel run` with SIGTERM or SIGINT:
// the run stops as the Stop command stops it, leaves no temporary archive,
// logs "Задание прервано" and the command fails.
TEST(RunCommand, ASignalStopsTheRunsAndLeavesNoTemporary) {
  for (const int signo : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signo));
    TRunFixture f;
    f.Put("big.bin", std::string(4 << 20, 'x'));
    f.Put("a.txt", "alpha");
    f.Tasks(Section(1001, f.src, f.out, {{"CompressMetod", "0"}, {"StopOnPercent", "200"}}));
    auto run = f.home.Start({"run", "1001"});
    ASSERT_TRUE(run);
    ASSERT_TRUE(f.home.WaitForLog("[1001][I] Архивация будет производиться")) << f.home.Log();
    kill(run->pid(), signo);
    ASSERT_TRUE(run->Wait(30000)) << f.home.Log();
    EXPECT_EQ(run->exit_code(), 1) << run->output();
    EXPECT_TRUE(Contains(f.home.Log(), "[1001][W] Задание прервано")) << f.home.Log();
    EXPECT_TRUE(Listing(f.out).empty()) << Listing(f.out).front();
    const std::string saved = f.home.dir().Read("home/ArhTasks.bpd");
    EXPECT_TRUE(Contains(saved, "IsStarted=0")) << saved;
  }
}

}  // namespace
}  // namespace zem::test
