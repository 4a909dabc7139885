// External archivers through the real executable, without the ZIP writer
// (UseInnerZip=0): Info-ZIP zip, 7-Zip and tar with gzip described by .EMC
// files in the home folder, the definitions shipped beside the program, bad
// definitions, and an archiver that hangs and then dies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/scramble.h"
#include "support/program_runner.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// A task section; inactive unless the schedule keys say otherwise, so only
// `run` starts it.
std::string Section(int number, const TKeys& keys,
                    const std::string& schedule = "IsActive=0\nArhPeriod_PeriodID=0\n") {
  std::string s = "[" + std::to_string(number) + "]\n" + schedule;
  for (const auto& [k, v] : keys) s += k + "=" + v + "\n";
  return s;
}

// The list files of a run are gone afterwards.
std::vector<std::string> ListFilesLeft(const std::string& folder) {
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string ext = e.path().extension();
    if (ext == ".IFM" || ext == ".EFM") left.push_back(e.path().filename());
  }
  return left;
}

// Definitions as the editor writes them: every value quoted. The zip and
// tar ones expand the include list's masks with sh, one mask a line.
const char kInfoZip[] = R"([Options]
Ext="zip"
Command="/bin/sh"
ParamStr="-c 'IFS=$(printf "\r\n"); a=$1; l=$2; shift 2; exec zip -q "$@" "$a" $(cat "$l")' zembrel-zip [ArchiveName] [IncludeSW] [ArhCommand] [RecurseSw] [CompressLevel] "
UpdateCommand="-u"
RecurseSw="-r"
IncludeSW="[IncludeFilesList]"
CompressNormal="-6"
)";

const char kSevenZip[] = R"([Options]
Ext="7z"
Command="7z"
ParamStr="[ArhCommand] -bd -y [RecurseSw] [CompressLevel] [PasswordSW] [ExcludeSw] [ArchiveName] [IncludeSW] "
UpdateCommand="a"
RecurseSw="-r"
NoRecurseSw="-r-"
ExcludeSw="-x@[ExcludeFilesList]"
IncludeSW="@[IncludeFilesList]"
CompressNormal="-mx5"
PasswordSw="-p[Password]"
)";

const char kTarGzip[] = R"([Options]
Ext="tar.gz"
Command="/bin/sh"
ParamStr="-c 'IFS=$(printf "\r\n"); exec tar -czf "$0" $(cat "$1")' [ArchiveName] [IncludeSW]"
IncludeSW="[IncludeFilesList]"
)";

class TargetsExtArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.AddEnvironment("ZEMBREL_FAKE_NOW=2026-03-31 12:00:00");
    data_ = home_.dir().File("data");
    out_ = home_.dir().File("out");
    home_.dir().Write("data/a.txt", "alpha");
    home_.dir().Write("data/Sub/b.txt", "beta");
    home_.dir().Write("data/junk.tmp", "junk");
  }

  TKeys ExternalTask(const std::string& definition, const std::string& prefix) const {
    return {{"Target", out_},
            {"FileMsk_Prefix", prefix},
            {"FileMsk_ArhDateFormat", "yyyy_mm_dd"},
            {"FileSourceMask", data_ + "/*"},
            {"UseInnerZip", "0"},
            {"UseExtArh", definition}};
  }

  std::string Done(int task, const std::string& definition, int code, const std::string& archive) const {
    return "[" + std::to_string(task) + "][I] Задание выполнено с использованием внешнего архиватора " +
           definition + " [Return code=" + std::to_string(code) + "], файл архива создан (" + archive;
  }

  TProgramHome home_;
  std::string data_, out_;
};

TEST_F(TargetsExtArchiverTest, ZipSevenZipAndTarGzipMakeArchivesTheReadersAccept) {
  home_.dir().Write("home/infozip.EMC", kInfoZip);
  home_.dir().Write("home/sevenzip.EMC", kSevenZip);
  home_.dir().Write("home/targz.EMC", kTarGzip);
  TKeys seven = ExternalTask("sevenzip", "Seven_");
  seven.push_back({"FileSourceExcludeMask", "*.tmp"});
  seven.push_back(
      {"Password", LetterHex(MaskScramble(ToSingleByte(QStringLiteral("s3cret-word")))).toStdString()});
  home_.dir().Write("home/ArhTasks.bpd", Section(1001, ExternalTask("infozip", "Zip_")) +
                                             Section(1002, seven) +
                                             Section(1003, ExternalTask("targz", "Tar_")));
  const auto r = home_.Run({"run", "1001", "1002", "1003"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  const std::string zip = out_ + "/Zip_2026_03_31.zip";
  auto t = Tool({"unzip", "-t", zip});
  EXPECT_EQ(t.exit_code, 0) << t.out << t.err;
  EXPECT_TRUE(Contains(t.out, "Sub/b.txt")) << t.out;
  EXPECT_TRUE(Contains(r.out, Done(1001, "infozip", 0, zip))) << r.out;

  const std::string seven_archive = out_ + "/Seven_2026_03_31.7z";
  t = Tool({"7z", "t", "-ps3cret-word", seven_archive});
  EXPECT_EQ(t.exit_code, 0) << t.out << t.err;
  t = Tool({"7z", "l", "-slt", "-ps3cret-word", seven_archive});
  EXPECT_TRUE(Contains(t.out, "Path = Sub/b.txt")) << t.out;
  EXPECT_TRUE(Contains(t.out, "Encrypted = +")) << t.out;
  EXPECT_FALSE(Contains(t.out, "junk.tmp")) << "the exclusion did not reach the archiver: " << t.out;
  EXPECT_TRUE(Contains(r.out, Done(1002, "sevenzip", 0, seven_archive))) << r.out;
  // The command line is logged with the password as asterisks, and the
  // password is nowhere in the log.
  EXPECT_TRUE(
      Contains(r.out, "[1002][I] Выполняется команда внешней архивации: 7z a -bd -y -r -mx5 -p***********"))
      << r.out;
  EXPECT_FALSE(Contains(home_.Log(), "s3cret-word"));

  const std::string tar = out_ + "/Tar_2026_03_31.tar.gz";
  EXPECT_EQ(Tool({"gzip", "-t", tar}).exit_code, 0);
  t = Tool({"tar", "-tzf", tar});
  EXPECT_EQ(t.exit_code, 0) << t.err;
  EXPECT_TRUE(Contains(t.out, "data/Sub/b.txt")) << t.out;
  EXPECT_TRUE(Contains(r.out, Done(1003, "targz", 0, tar))) << r.out;

  EXPECT_TRUE(ListFilesLeft(out_).empty());
  EXPECT_TRUE(Contains(r.out, "[1001][I] Внешний архиватор вернул :0")) << r.out;
}

TEST_F(TargetsExtArchiverTest, ShippedDefinitionsBesideTheProgramWork) {
  // The build puts the shipped definitions beside the program, unchanged; a
  // user copies them into the home folder (or runs the program from there).
  for (const char* name : {"zip.EMC", "7z.EMC"}) {
    const std::string built = std::string(ZEMBREL_BINARY_DIR) + "/" + name;
    const std::string shipped = std::string(ZEMBREL_SOURCE_DIR) + "/share/emc/" + name;
    ASSERT_TRUE(fs::exists(built)) << built;
    std::string a, b;
    ASSERT_TRUE(platform::ReadWholeFile(built, &a).ok());
    ASSERT_TRUE(platform::ReadWholeFile(shipped, &b).ok());
    EXPECT_EQ(a, b) << name;
    fs::copy_file(built, home_.home() + "/" + name);
  }
  TKeys zip = ExternalTask("zip", "Zip_");
  zip.push_back({"FileSourceExcludeMask", "*.tmp"});
  home_.dir().Write("home/ArhTasks.bpd", Section(1001, zip) + Section(1002, ExternalTask("7z", "Seven_")));
  const auto r = home_.Run({"run", "1001", "1002"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  auto t = Tool({"unzip", "-t", out_ + "/Zip_2026_03_31.zip"});
  EXPECT_EQ(t.exit_code, 0) << t.out << t.err;
  EXPECT_TRUE(Contains(t.out, "Sub/b.txt")) << t.out;
  EXPECT_FALSE(Contains(t.out, "junk.tmp")) << t.out;
  t = Tool({"7z", "t", out_ + "/Seven_2026_03_31.7z"});
  EXPECT_EQ(t.exit_code, 0) << t.out << t.err;
  EXPECT_TRUE(Contains(r.out, Done(1001, "zip", 0, out_ + "/Zip_2026_03_31.zip"))) << r.out;
  EXPECT_TRUE(Contains(r.out, Done(1002, "7z", 0, out_ + "/Seven_2026_03_31.7z"))) << r.out;
}

TEST_F(TargetsExtArchiverTest, MissingEmptyAndNonIniDefinitionsFailClearly) {
  home_.dir().Write("home/empty.EMC", "");
  home_.dir().Write("home/text.EMC", "zip -r archive.zip folder\nthis is no definition\n");
  static const char kBinary[] =
      "\x7f"
      "ELF\x02\x01\x01\x00\x00\x00\xff\xfe";
  home_.dir().Write("home/binary.EMC", std::string(kBinary, sizeof kBinary - 1));
  // An archiver that complains but leaves its archive: judged by the file.
  home_.dir().Write("home/grumpy.EMC",
                    "[Options]\nExt=\"out\"\nCommand=\"/bin/sh\"\n"
                    "ParamStr=\"-c 'echo made > \"$0\"; exit 3' [ArchiveName]\"\n");
  const char* names[] = {"absent", "empty", "text", "binary"};
  std::string tasks;
  for (int i = 0; i < 4; ++i)
    tasks += Section(1001 + i, ExternalTask(names[i], std::string("T") + names[i] + "_"));
  tasks += Section(1005, ExternalTask("grumpy", "Grumpy_"));
  home_.dir().Write("home/ArhTasks.bpd", tasks);
  const auto r = home_.Run({"run", "1001", "1002", "1003", "1004", "1005"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;

  // A missing definition is no read error, only an empty one.
  EXPECT_FALSE(Contains(r.out, "архиватора absent.EMC")) << r.out;
  for (int i = 1; i < 4; ++i)
    EXPECT_TRUE(Contains(r.out, "[" + std::to_string(1001 + i) +
                                    "][E] Ошибка при чтении файла конфигурации архиватора " + names[i] +
                                    ".EMC"))
        << names[i] << "\n"
        << r.out;
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(1001 + i);
    EXPECT_TRUE(Contains(r.out, "[" + n + "][E] Ошибка при выполнении команды внешней архивации"))
        << n << r.out;
    EXPECT_TRUE(Contains(r.out, "[" + n + "][E] Ошибка при выполнении задания возможно некорректные данные"))
        << n;
  }
  EXPECT_TRUE(Contains(r.out, "[1005][E] Внимание ! Внешний архиватор вернул код ошибки:3")) << r.out;
  EXPECT_TRUE(Contains(r.out, Done(1005, "grumpy", 3, out_ + "/Grumpy_2026_03_31.out"))) << r.out;
  // Nothing but the one archive was made; the definitions and tasks are kept.
  std::vector<std::string> made;
  for (const auto& e : fs::directory_iterator(out_)) made.push_back(e.path().filename());
  EXPECT_EQ(made, std::vector<std::string>{"Grumpy_2026_03_31.out"});
  EXPECT_TRUE(fs::exists(home_.home() + "/binary.EMC"));
  const std::string saved = home_.dir().Read("home/ArhTasks.bpd");
  for (const char* s : {"[1001]", "[1002]", "[1003]", "[1004]", "[1005]"})
    EXPECT_TRUE(Contains(saved, s)) << s;
}

// Ends the archiver whatever happens in a test: the test started it.
struct TKillAtEnd {
  pid_t pid;
  ~TKillAtEnd() {
    if (pid > 0) kill(pid, SIGKILL);
  }
};

// An archiver that writes its process id beside the archive and then never
// ends.
const char kHangingArchiver[] =
    "[Options]\nExt=\"hang\"\nCommand=\"/bin/sh\"\n"
    "ParamStr=\"-c 'echo $$ > \"$0\"; exec sleep 600' [ArchiveName].pid [IncludeSW]\"\n"
    "IncludeSW=\"[IncludeFilesList]\"\n";

pid_t WaitForPidFile(const std::string& path) {
  for (int i = 0; i < 300; ++i) {
    std::string text;
    if (platform::ReadWholeFile(path, &text).ok() && !text.empty() && text.back() == '\n')
      return static_cast<pid_t>(std::stol(text));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

TEST_F(TargetsExtArchiverTest, HangingArchiverHoldsTheRunUntilItDies) {
  // Nothing in the program times the archiver out; the run goes on when the
  // archiver is gone.
  home_.dir().Write("home/hang.EMC", kHangingArchiver);
  home_.dir().Write("home/ArhTasks.bpd", Section(1001, ExternalTask("hang", "Hang_")));
  auto p = home_.Start({"run", "1001"});
  ASSERT_TRUE(p);
  const pid_t archiver = WaitForPidFile(out_ + "/Hang_2026_03_31.hang.pid");
  TKillAtEnd guard{archiver};
  ASSERT_GT(archiver, 0) << home_.Log() << p->output();

  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_FALSE(p->Finished()) << "the run must wait for the archiver";
  EXPECT_TRUE(fs::exists(out_ + "/Hang_2026_03_31.IFM")) << "the include list exists while the archiver runs";

  // The archiver crashes.
  ASSERT_EQ(kill(archiver, SIGKILL), 0);
  ASSERT_TRUE(p->Wait(20000)) << home_.Log();
  EXPECT_EQ(p->exit_code(), 1) << p->output();
  const std::string log = home_.Log();
  EXPECT_TRUE(Contains(log, "[1001][E] Внимание ! Внешний архиватор вернул код ошибки:")) << log;
  EXPECT_TRUE(Contains(log, "[1001][E] Файл архива не создан при проведении внешней архивации")) << log;
  EXPECT_TRUE(Contains(log, "[1001][E] Ошибка при выполнении задания возможно некорректные данные")) << log;
  EXPECT_TRUE(ListFilesLeft(out_).empty());
}

TEST_F(TargetsExtArchiverTest, HangingArchiverDoesNotHoldTheProgramsEnd) {
  // The scheduler starts the task at program start; the end of the session
  // ends the program at once, while the archiver is left running.
  home_.dir().Write("home/hang.EMC", kHangingArchiver);
  home_.dir().Write("home/ArhTasks.bpd",
                    Section(1001, ExternalTask("hang", "Hang_"),
                            "IsActive=1\nArhPeriod_PeriodID=4\nExecuteAfterTimeout=0:00:00\n"));
  auto p = home_.Start({});
  ASSERT_TRUE(p);
  const pid_t archiver = WaitForPidFile(out_ + "/Hang_2026_03_31.hang.pid");
  TKillAtEnd guard{archiver};
  ASSERT_GT(archiver, 0) << home_.Log() << p->output() << p->error_output();

  ASSERT_EQ(kill(p->pid(), SIGTERM), 0);
  ASSERT_TRUE(p->Wait(10000)) << "a hanging archiver held the program's end\n" << home_.Log();
  EXPECT_EQ(p->exit_code(), 0);
  EXPECT_TRUE(Contains(home_.Log(), "Успешное завершение программы, при завершении работы Windows"))
      << home_.Log();
  EXPECT_EQ(kill(archiver, 0), 0) << "the archiver is left to end by itself";
}

}  // namespace
}  // namespace zem::test
