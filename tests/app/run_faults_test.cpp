// Bad input and faults in a real `zembrel run`: each gives a clear log line,
// the run's honest outcome and an intact task file, and the program ends
// (no worker left behind). A kill in the middle of packing leaves no partial
// archive under the final name; the next run removes the leftover.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

#include "support/as_nobody.h"
#include "support/program_runner.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

std::string Section(int number, const std::string& mask, const std::string& target, const TKeys& extra = {}) {
  std::string out = "[" + std::to_string(number) + "]\n";
  const TKeys base = {{"Description", "Тест"},
                      {"Target", target + "/"},
                      {"FileMsk_Prefix", "Docs_"},
                      {"FileMsk_ArhDateFormat", "yyyy_mm_dd"},
                      {"FileSourceMask", mask},
                      {"IsActive", "1"},
                      {"ArhPeriod_BeginTime", "9:30:00"},
                      {"StoreFullPathOnCopy", "0"},
                      {"OemConvert", "0"}};
  for (const auto& [k, v] : base)
    if (std::none_of(extra.begin(), extra.end(), [&](const auto& p) { return p.first == k; }))
      out += k + "=" + v + "\n";
  for (const auto& [k, v] : extra) out += k + "=" + v + "\n";
  return out;
}

// unzip -t and Python's zipfile both read the archive without a fault.
bool ArchiveReads(const std::string& archive, std::string* why) {
  const auto u = Tool({"unzip", "-tqq", archive});
  const auto p =
      Tool({"/usr/bin/python3", "-c",
            "import sys, zipfile\nassert zipfile.ZipFile(sys.argv[1]).testzip() is None", archive});
  *why = u.out + u.err + p.err;
  return u.exit_code == 0 && p.exit_code == 0;
}

std::vector<std::string> Names(const std::string& archive) {
  const auto r = Tool({"unzip", "-Z1", archive});
  std::vector<std::string> names;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteRandom(const std::string& path, size_t size) {
  std::mt19937 gen(42);
  std::string data(size, '\0');
  for (auto& c : data) c = static_cast<char>(gen());
  std::ofstream(path, std::ios::binary) << data;
}

struct TRunFixture {
  TProgramHome home;
  std::string src = home.dir().File("src");
  std::string out = home.dir().File("out");
  std::string archive = out + "/Docs_2026_01_05.zip";
  // The run's temporary archive is "~1001." followed by the machine, the
  // process and ".zip".
  std::string temp_start = "~1001.";
  std::string tasks;

  TRunFixture() {
    home.AddEnvironment("ZEMBREL_FAKE_NOW=2026-01-05 08:00:00");
    fs::create_directories(src);
  }
  void Put(const std::string& name, const std::string& text) const { home.dir().Write("src/" + name, text); }
  void Tasks(const std::string& text) {
    tasks = text;
    home.dir().Write("home/ArhTasks.bpd", text);
  }
  platform::TRunOutcome Run() const { return home.Run({"run", "1001"}, 30000); }
  // The task file still reads and still holds the task's settings.
  void ExpectTaskFileIntact(const std::string& what) const {
    const std::string file = home.dir().Read("home/ArhTasks.bpd");
    std::istringstream in(tasks);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("IsStarted", 0) == 0) continue;
      EXPECT_TRUE(Contains(file, line + "\n") || Contains(file, line + "\r\n")) << what << ": " << line;
    }
    const auto list = home.Run({"list"});
    EXPECT_EQ(list.exit_code, 0) << what << ": " << list.err;
    EXPECT_TRUE(Contains(list.out, "\n1001\t")) << what << ": " << list.out;
  }
};

TEST(RunFaults, BadSourcesAndTargetsFailWithAClearLine) {
  struct Case {
    const char* name;
    std::string mask;  // %S: the source folder, %D: the test folder
    std::string exclude;
    std::string target;
    const char* line;  // expected in the log, %S / %D expanded
  } cases[] = {
      {"missing source folder", "%D/missing/*.*", "", "%D/out",
       "[W] Папка недоступна, её файлы не будут найдены: %D/missing/"},
      {"invalid include mask", "%S/[a.txt", "", "%D/out",
       "[E] Ошибка при выполнении задания возможно некорректные данные о источнике и архиве...['%S/[a.txt' "
       "is an "
       "invalid mask at ("},
      {"invalid exclude mask", "%S/*.*", "*[z", "%D/out", "is an invalid mask at ("},
      {"target below a file", "%S/*.*", "", "%S/a.txt/sub", "Not a directory"},
  };
  for (const auto& c : cases) {
    TRunFixture f;
    f.Put("a.txt", "alpha");
    auto expand = [&](std::string s) {
      for (auto [token, value] : {std::pair{"%S", f.src}, std::pair{"%D", f.home.dir().path()}})
        for (size_t at; (at = s.find(token)) != std::string::npos;) s.replace(at, 2, value);
      return s;
    };
    TKeys extra;
    if (!c.exclude.empty()) extra.emplace_back("FileSourceExcludeMask", c.exclude);
    f.Tasks(Section(1001, expand(c.mask), expand(c.target), extra));
    const auto r = f.Run();
    EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, expand(c.line))) << c.name << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out, "[1001][E] Ошибка при выполнении задания")) << c.name << "\n" << r.out;
    EXPECT_FALSE(fs::exists(f.archive)) << c.name;
    for (const std::string& name : Listing(f.out))
      EXPECT_NE(name.rfind(f.temp_start, 0), 0u) << c.name << ": " << name << " left";
    f.ExpectTaskFileIntact(c.name);
  }
}

TEST(RunFaults, SpecialFilesAndDanglingLinksAreLeftOutWithoutHanging) {
  TRunFixture f;
  f.Put("a.txt", "alpha");
  f.Put("sub/b.txt", "beta");
  ASSERT_EQ(mkfifo((f.src + "/fifo").c_str(), 0600), 0);
  fs::create_symlink(f.home.dir().File("nowhere"), f.src + "/dangling");
  fs::create_symlink(f.src + "/a.txt", f.src + "/link.txt");
  fs::create_directory_symlink(f.src, f.src + "/sub/loop");
  f.Tasks(Section(1001, f.src + "/*.*", f.out));
  const auto r = f.Run();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::string why;
  EXPECT_TRUE(ArchiveReads(f.archive, &why)) << why;
  EXPECT_EQ(Names(f.archive), (std::vector<std::string>{"a.txt", "link.txt", "sub/b.txt"}));
}

TEST(RunFaults, UnreadableFileIsSkippedWithItsReason) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop privileges";
  TRunFixture f;
  f.Put("ok.txt", "ok");
  f.Put("secret.txt", "secret");
  fs::permissions(f.src + "/secret.txt", fs::perms::owner_read | fs::perms::owner_write);
  f.Tasks(Section(1001, f.src + "/*.*", f.out));
  fs::create_directories(f.out);
  // Everything the program writes belongs to nobody; the source stays root's.
  const auto& d = f.home.dir();
  fs::permissions(d.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  for (const char* sub : {"home", "home/ArhTasks.bpd", "out", "xdg-config", "xdg-data", "xdg-runtime", "tmp"})
    ASSERT_EQ(chown(d.File(sub).c_str(), 65534, 65534), 0) << sub;
  const std::vector<std::string> argv = AsNobody(f.home.Command({"run", "1001"}));
  platform::TProcessOptions o;
  o.output = platform::TChildOutput::kCapture;
  const auto r = platform::RunToEnd(argv, o, 30000);
  ASSERT_FALSE(r.timed_out) << "an unreadable file must not be retried forever\n" << r.out;
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "[1001][W] Файл " + f.src + "/secret.txt не может быть прочитан (")) << r.out;
  EXPECT_TRUE(Contains(r.out, "secret.txt не может быть прочитан (нет доступа). Файл пропущен.")) << r.out;
  EXPECT_TRUE(Contains(r.out, "[1001][I] Задание выполнено ( 1 добавлено)")) << r.out;
  EXPECT_EQ(Names(f.archive), std::vector<std::string>{"ok.txt"});
}

// A 2 MiB tmpfs mounted on dir for the life of the object: a disk that
// fills up (needs root).
class TSmallDisk {
 public:
  explicit TSmallDisk(const std::string& dir)
      : dir_(dir), mounted_(mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=2m") == 0) {}
  ~TSmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_;
};

TEST(RunFaults, FullTargetDiskFailsAndLeavesNoArchive) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
  TRunFixture f;
  WriteRandom(f.src + "/big.bin", 3 << 20);
  f.Put("small.txt", "small");
  fs::create_directories(f.out);
  TSmallDisk disk(f.out);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
  f.Tasks(Section(1001, f.src + "/*.*", f.out, {{"CompressMetod", "0"}}));
  const auto r = f.Run();
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_TRUE(Contains(r.out,
                       "[1001][E] Ошибка при выполнении задания возможно некорректные данные о источнике и "
                       "архиве...[Not enough room to write archive"))
      << r.out;
  EXPECT_TRUE(Listing(f.out).empty()) << "no archive and no temporary file on the full disk";
  f.ExpectTaskFileIntact("full disk");
}

TEST(RunFaults, ProgramThatCannotStartOrNeverEndsDoesNotHoldTheRun) {
  TRunFixture f;
  f.Put("a.txt", "alpha");
  const std::string pid_file = f.home.dir().File("sleeper.pid");
  f.home.dir().Write("sleeper.sh", "#!/bin/sh\necho $$ > \"$1\"\nexec sleep 60\n");
  fs::permissions(f.home.dir().File("sleeper.sh"), fs::perms::owner_all);
  f.Tasks(Section(1001, f.src + "/*.*", f.out,
                  {{"BeforeRun", f.home.dir().File("sleeper.sh")},
                   {"BeforeRunParam", pid_file},
                   {"BeforeRunWait", "1"},
                   {"AfterRun", f.home.dir().File("no-such-program")}}));
  const auto started = std::chrono::steady_clock::now();
  const auto r = f.Run();
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_LT(took, std::chrono::seconds(20)) << "the run must not wait the program's minute";
  EXPECT_TRUE(
      Contains(r.out, "[1001][E] Ошибка при выполнении команды " + f.home.dir().File("no-such-program")))
      << r.out;
  EXPECT_TRUE(fs::exists(f.archive));
  // Whatever the program does now, it is no longer ours to wait for; end it
  // if it is still there.
  std::ifstream in(pid_file);
  pid_t pid = 0;
  if (in >> pid && pid > 0 && kill(pid, 0) == 0) kill(pid, SIGKILL);
}

// Builds src/<long names...>/bottom.txt deeper than PATH_MAX, through
// folder descriptors (no path of that length can be passed to the system).
std::string MakeDeepTree(const std::string& root, int levels) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  std::string relative;
  for (int i = 0; i < levels && fd >= 0; ++i) {
    const std::string name = std::string(200, static_cast<char>('a' + i % 26));
    mkdirat(fd, name.c_str(), 0755);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    relative += name + "/";
  }
  const int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
  EXPECT_EQ(write(file, "deep", 4), 4);
  close(file);
  close(fd);
  return relative + "bottom.txt";
}

TEST(RunFaults, TreeDeeperThanThePathLimitIsBackedUpOrReported) {
  TRunFixture f;
  f.Put("top.txt", "top");
  const std::string deep = MakeDeepTree(f.src, 25);
  ASSERT_GT(deep.size(), static_cast<size_t>(PATH_MAX));
  f.Tasks(Section(1001, f.src + "/*.*", f.out));
  const auto r = f.Run();
  EXPECT_EQ(r.exit_code, 0) << r.out.substr(0, 4000);
  // Info-ZIP cuts names longer than its own limit (and says so with a
  // warning), so the entry names are read with Python's zipfile here.
  const auto py = Tool({"/usr/bin/python3", "-c",
                        "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                        "print('\\n'.join(z.namelist()))",
                        f.archive});
  ASSERT_EQ(py.exit_code, 0) << py.err;
  std::vector<std::string> names;
  std::istringstream in(py.out);
  for (std::string line; std::getline(in, line);) names.push_back(line);
  EXPECT_TRUE(std::count(names.begin(), names.end(), "top.txt"));
  const bool packed = std::count(names.begin(), names.end(), deep) == 1;
  const bool reported =
      Contains(r.out, "[1001][W] Файл " + f.src + "/" + deep + " не найден или не может быть открыт");
  EXPECT_TRUE(packed || reported) << "the deep file vanished without a word";
}

// Waits until the run's temporary archive has grown past a size, so the
// writer is known to be in the middle of the file.
bool WaitForTemp(const TRunFixture& f, uintmax_t size, int timeout_ms = 15000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : Listing(f.out)) {
      std::error_code ec;
      if (name.rfind(f.temp_start, 0) == 0 && name.size() > f.temp_start.size() + 4 &&
          name.compare(name.size() - 4, 4, ".zip") == 0 && fs::file_size(f.out + "/" + name, ec) > size && !ec)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(RunFaults, FileThatShrinksOrGrowsWhileReadStillGivesAValidArchive) {
  struct Case {
    const char* name;
    bool shrink;
  } cases[] = {{"shrinks", true}, {"grows", false}};
  for (const auto& c : cases) {
    TRunFixture f;
    WriteRandom(f.src + "/big.bin", 8 << 20);
    // Stored and slowed down to a few seconds, so the change lands mid-file;
    // one packer thread reads only a few megabytes ahead of the archive, so
    // it lands behind what has been read.
    f.home.dir().Write("home/Zembrel.ini", "[Options]\nZipThreads=1\n");
    f.Tasks(Section(1001, f.src + "/*.*", f.out, {{"CompressMetod", "0"}, {"StopOnPercent", "30"}}));
    auto p = f.home.Start({"run", "1001"});
    ASSERT_TRUE(p);
    ASSERT_TRUE(WaitForTemp(f, 64 << 10)) << c.name << f.home.Log();
    if (c.shrink) {
      fs::resize_file(f.src + "/big.bin", 100 << 10);
    } else {
      std::ofstream(f.src + "/big.bin", std::ios::app | std::ios::binary) << std::string(1 << 20, 'x');
    }
    ASSERT_TRUE(p->Wait(30000)) << c.name;
    EXPECT_EQ(p->exit_code(), 0) << c.name << "\n" << p->output();
    std::string why;
    EXPECT_TRUE(ArchiveReads(f.archive, &why)) << c.name << ": " << why;
    if (c.shrink) {
      EXPECT_TRUE(Contains(p->output(),
                           "[1001][W] Amount read of uncompressed file is less than originally reported "
                           "file size[" +
                               f.src + "/big.bin]"))
          << p->output();
    }
  }
}

TEST(RunFaults, KilledInTheMiddleOfPackingLeavesNoPartialArchiveAndTheNextRunCleansUp) {
  TRunFixture f;
  WriteRandom(f.src + "/big.bin", 2 << 20);
  f.Put("small.txt", "small");
  f.Tasks(Section(1001, f.src + "/*.*", f.out, {{"CompressMetod", "0"}, {"StopOnPercent", "50"}}));
  auto p = f.home.Start({"run", "1001"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(WaitForTemp(f, 64 << 10)) << f.home.Log();
  kill(p->pid(), SIGKILL);
  ASSERT_TRUE(p->Wait(10000));
  EXPECT_FALSE(fs::exists(f.archive)) << "a partial archive under the final name";
  const std::vector<std::string> left = Listing(f.out);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind(f.temp_start, 0), 0u) << left[0];
  EXPECT_TRUE(Contains(left[0], "." + std::to_string(p->pid()) + ".")) << left[0];
  f.ExpectTaskFileIntact("after the kill");

  // The next run removes the leftover and makes the whole archive.
  f.Tasks(Section(1001, f.src + "/*.*", f.out, {{"CompressMetod", "0"}}));
  const auto r = f.Run();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Listing(f.out), std::vector<std::string>{"Docs_2026_01_05.zip"});
  std::string why;
  EXPECT_TRUE(ArchiveReads(f.archive, &why)) << why;
  EXPECT_EQ(Names(f.archive), (std::vector<std::string>{"big.bin", "small.txt"}));
}

}  // namespace
}  // namespace zem::test

namespace zem::test {
namespace {

// A task without a Target fails with a clear line; nothing goes into the
// root folder, in either mode.
TEST(RunFaults, EmptyTargetFailsTheRunInsteadOfWritingIntoTheRoot) {
  for (const char* mode : {"0", "1"}) {
    TRunFixture f;
    f.Put("a.txt", "alpha");
    const std::string prefix = "ZembrelNoTarget" + std::to_string(getpid()) + "_";
    const std::string in_root = "/" + prefix + "2026_01_05";
    struct Cleanup {
      std::string path;
      ~Cleanup() {
        fs::remove_all(path);
        fs::remove_all(path + ".zip");
      }
    } cleanup{in_root};
    f.Tasks(Section(1001, f.src + "/*.*", "",
                    {{"Target", ""}, {"FileMsk_Prefix", prefix}, {"ArchiveOrCopy", mode}}));
    const auto r = f.Run();
    EXPECT_EQ(r.exit_code, 1) << mode << "\n" << r.out;
    EXPECT_TRUE(Contains(r.out,
                         "[1001][E] Ошибка при выполнении задания возможно некорректные данные о источнике и "
                         "архиве...[Не указана папка для архивов (Target): архив не создан"))
        << mode << "\n"
        << r.out;
    EXPECT_FALSE(fs::exists(in_root + ".zip")) << mode;
    EXPECT_FALSE(fs::exists(in_root)) << mode;
  }
}

// IfArhiveExistDeleteOld: the new archive (or copy-mode folder) takes the
// old one's place only once it is complete. A full disk leaves the old one;
// a run that succeeds sends the old one to the trash.
TEST(RunFaults, ANewArchiveReplacesTheOldOneOnlyWhenComplete) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
  struct Case {
    const char* name;
    const char* mode;
    std::string old_name;  // below the target folder
    std::string old_file;  // the old archive, or a file of the old folder
  } cases[] = {
      {"zip", "0", "Docs_2026_01_05.zip", "Docs_2026_01_05.zip"},
      {"copy mode", "1", "Docs_2026_01_05", "Docs_2026_01_05/old.txt"},
  };
  for (const auto& c : cases) {
    TRunFixture f;
    WriteRandom(f.src + "/big.bin", 3 << 20);
    const TKeys keys = {{"CompressMetod", "0"}, {"ArchiveOrCopy", c.mode}, {"IfArhiveExistDeleteOld", "1"}};
    f.Tasks(Section(1001, f.src + "/*.*", f.out, keys));
    fs::create_directories(f.out);
    {
      TSmallDisk disk(f.out);
      if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
      f.home.dir().Write("out/" + c.old_file, "the old one");
      const auto r = f.Run();
      EXPECT_EQ(r.exit_code, 1) << c.name << "\n" << r.out;
      EXPECT_TRUE(Contains(r.out, "[Not enough room to write archive")) << c.name << "\n" << r.out;
      EXPECT_EQ(f.home.dir().Read("out/" + c.old_file), "the old one") << c.name;
      EXPECT_EQ(Listing(f.out), std::vector<std::string>{c.old_name})
          << c.name << ": no temporary may be left";
    }
    f.home.dir().Write("out/" + c.old_file, "the old one");
    const auto r = f.Run();
    EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(Listing(f.out), std::vector<std::string>{c.old_name}) << c.name;
    EXPECT_NE(f.home.dir().Read("out/" + c.old_file), "the old one") << c.name;
    EXPECT_EQ(f.home.dir().Read("xdg-data/Trash/files/" + c.old_file), "the old one") << c.name;
  }
}

// Reasons stay in the log's language and in the line they explain: a
// program that cannot start is one line with its reason, and an empty item
// of the source list (";;") names no file, so nothing is reported missing.
TEST(RunFaults, ProgramThatCannotStartIsOneLineWithItsReason) {
  TRunFixture f;
  f.Put("a.txt", "alpha");
  const std::string program = f.home.dir().File("no-such-program");
  f.Tasks(Section(1001, f.src + "/*.*;;", f.out, {{"BeforeRun", program}}));
  const auto r = f.Run();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "[1001][E] Ошибка при выполнении команды " + program + "  [" + program +
                                  ": файл или папка не найдены]\n"))
      << r.out;
  EXPECT_FALSE(Contains(r.out, "No such file")) << r.out;
  EXPECT_FALSE(Contains(r.out, "Файл  не найден")) << r.out;
  EXPECT_EQ(Names(f.archive), std::vector<std::string>{"a.txt"});
}

}  // namespace
}  // namespace zem::test
