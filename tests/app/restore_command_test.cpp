// `zembrel archives`, `verify` and `restore` end to end: the real
// executable packs a tree with `run`, then lists, checks and restores it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/scramble.h"
#include "support/program_runner.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Drives the program through its command line and judges it by exit code, printed text and the
// files left on disk. The fixture builds a source tree, WriteTasks describes it as task 1001, and
// RunAndList packs it and returns the path of the first listed archive, which the tests then
// check, damage or restore. The exit codes expected are 0 for full success, 1 when something was
// kept, missing or damaged, and 2 when the command cannot be carried out as given. Quote
// single-quotes an argument for sh, writing an embedded quote as '\''.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Bytes that do not compress, so the entry fills most of the archive.
std::string Noise(size_t n) {
  // The seed is fixed, so each call with the same n gives the same bytes, and tests compare a
  // restored file with a new Noise(n) instead of a saved copy.
  std::string s(n, '\0');
  uint32_t x = 12345;
  // Takes the top byte of a 32-bit linear congruential generator, since its low bits repeat after
  // short cycles. The unsigned product wraps by design: the first state is 3554416254, which gives
  // byte 211.
  for (char& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  return s;
}

// A final newline adds no empty entry: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Splits at tabs. An empty last field is dropped and an empty line gives no fields, so check the
// size before indexing.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
  return out;
}

class RestoreCommandTest : public ::testing::Test {
 protected:
  // The tree covers a name outside ASCII, a folder with a space, an empty folder and a file
  // without an extension. The modes are set with chmod because those given at creation depend on
  // the umask.
  void SetUp() override {
    src_ = home_.dir().File("src");
    target_ = home_.dir().File("backup");
    home_.dir().Write("src/Отчёт.txt", Noise(200000));
    home_.dir().Write("src/sub dir/script.sh", "#!/bin/sh\n");
    home_.dir().Write("src/secret", "key");
    fs::create_directories(src_ + "/empty");
    chmod((src_ + "/sub dir/script.sh").c_str(), 0755);
    chmod((src_ + "/secret").c_str(), 0600);
  }
  // Writes the task file with 1001 as its one task. A key in extra replaces the default of the
  // same name in place, and others are appended, so the section does not get a key twice because
  // of an override.
  void WriteTasks(const TKeys& extra = {}) {
    TKeys keys = {{"Description", "restore"},        {"Target", target_ + "/"},
                  {"FileMsk_Prefix", "Docs_"},       {"FileMsk_ArhDateFormat", "yyyy_mm_dd_hh_nn_ss"},
                  {"FileSourceMask", src_ + "/*.*"}, {"StoreFullPathOnCopy", "0"},
                  {"StoreEmptyFolders", "1"},        {"ProcessSubfolders", "1"}};
    for (const auto& kv : extra) {
      auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == kv.first; });
      if (it != keys.end())
        it->second = kv.second;
      else
        keys.push_back(kv);
    }
    home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, keys));
  }
  // Packs with `run`, then takes the first field of the first line of `archives`. Uses EXPECT
  // because ASSERT cannot be used in a function that returns a value; with nothing listed it
  // returns an empty string.
  std::string RunAndList() {
    const auto run = home_.Run({"run", "1001"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    const auto list = home_.Run({"archives", "1001"});
    EXPECT_EQ(list.exit_code, 0) << list.err;
    const auto lines = Lines(list.out);
    EXPECT_FALSE(lines.empty()) << list.out;
    return lines.empty() ? std::string() : Fields(lines.front())[0];
  }
  TProgramHome home_;
  std::string src_, target_;
};

// The steps build on each other: the second restore needs the files of the first in place, and the
// archive is damaged last because nothing after that could restore from it.
TEST_F(RestoreCommandTest, ListVerifyAndRestoreATaskArchive) {
  WriteTasks();
  const std::string archive = RunAndList();
  const auto list = home_.Run({"archives", "1001"});
  const auto f = Fields(Lines(list.out).front());
  // The fields are path, time, size in bytes and number of entries.
  ASSERT_EQ(f.size(), 4u) << list.out;
  EXPECT_EQ(f[0].rfind(target_ + "/Docs_", 0), 0u);
  EXPECT_EQ(f[2], std::to_string(fs::file_size(archive)));
  EXPECT_EQ(f[3], "5");  // three files and two folders
  // A time such as "05.01.2026 12:00:00" has 19 characters, with a dot at index 2 and a colon at
  // index 13.
  EXPECT_EQ(f[1].size(), 19u);
  EXPECT_EQ(f[1][2], '.');
  EXPECT_EQ(f[1][13], ':');

  const auto v = home_.Run({"verify", "1001"});
  EXPECT_EQ(v.exit_code, 0) << v.err;
  EXPECT_EQ(v.out, archive + "\tOK\n");

  const std::string to = home_.dir().File("back");
  auto r = home_.Run({"restore", "1001", "--to", to});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(home_.dir().Read("back/Отчёт.txt"), Noise(200000));
  struct stat st {};
  ASSERT_EQ(stat((to + "/sub dir/script.sh").c_str(), &st), 0);
  // The mask strips the file type from st_mode and leaves the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(stat((to + "/secret").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(fs::is_directory(to + "/empty"));

  // Again: every file exists and is kept, each said; --overwrite replaces.
  home_.dir().Write("back/secret", "changed");
  r = home_.Run({"restore", "1001", "--to", to});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.out, "kept: secret (it exists; --overwrite replaces it)\n")) << r.out;
  EXPECT_EQ(home_.dir().Read("back/secret"), "changed");
  // Naming "secret" limits the restore to that entry. Without it, --overwrite would replace the
  // other files too.
  r = home_.Run({"restore", "1001", "--to", to, "--overwrite", "secret"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(home_.dir().Read("back/secret"), "key");
  // A stored path the archive lacks is listed and fails the restore.
  r = home_.Run({"restore", "1001", "--to", home_.dir().File("one"), "sub dir", "nope"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.out, "not in the archive: nope\n")) << r.out;
  // The missing path fails the command as a whole, yet the path that was found is still restored.
  EXPECT_TRUE(fs::exists(home_.dir().File("one/sub dir/script.sh")));

  // Paths below the source folder cannot say where a file came from.
  r = home_.Run({"restore", "1001"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(Contains(r.err, "give --to DIR")) << r.err;

  // One flipped byte in the deflated entry: named by verify.
  {
    // The 200000 bytes of noise make up nearly the whole archive, so its middle byte lies in the
    // data of that entry and not in a header. XOR with a nonzero value is sure to change it.
    std::fstream file(archive, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(fs::file_size(archive) / 2));
    char c = 0;
    file.get(c);
    // Reading moved the position on by one, and an fstream needs a seek between a read and a write
    // anyway.
    file.seekp(static_cast<std::streamoff>(fs::file_size(archive) / 2));
    file.put(static_cast<char>(c ^ 0x5a));
  }
  const auto bad = home_.Run({"verify", "1001", "--all"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_TRUE(Contains(bad.out, archive + "\tОтчёт.txt: ")) << bad.out;
}

TEST_F(RestoreCommandTest, FullPathsGoBackWhereTheyCameFromWithThePassword) {
  // The password goes into the task file in its stored form: converted to single bytes, scrambled,
  // then written as letters.
  WriteTasks({{"StoreFullPathOnCopy", "1"},
              {"Password", LetterHex(MaskScramble(ToSingleByte(QStringLiteral("pw1")))).toStdString()}});
  const std::string archive = RunAndList();
  const auto list = home_.Run({"archives", "1001"});
  // For this encrypted archive the last field says "encrypted" in place of the entry count.
  EXPECT_TRUE(Contains(list.out, "\tencrypted\n")) << list.out;
  // Only these two are deleted. The report file stays, so the restore has something to keep and
  // must end with 1 while still bringing back what is gone.
  fs::remove(src_ + "/secret");
  fs::remove_all(src_ + "/sub dir");
  const auto r = home_.Run({"restore", "1001"});
  EXPECT_EQ(r.exit_code, 1) << "the files still there are kept: " << r.out << r.err;
  EXPECT_EQ(home_.dir().Read("src/secret"), "key");
  EXPECT_TRUE(fs::exists(src_ + "/sub dir/script.sh"));
  // A wrong password from standard input fails every file.
  const std::string to = home_.dir().File("pw");
  std::string line;
  // Command returns the whole argument list of the program. It is quoted and run through sh
  // because the password has to come from a pipe on standard input.
  for (const auto& a : home_.Command({"restore", "1001", "--to", to, "--password-stdin"})) line += Quote(a) + " ";
  const auto wrong = Tool({"sh", "-c", "echo nope | " + line});
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_TRUE(Contains(wrong.out, "wrong password")) << wrong.out;
  // With full paths stored, an entry lands below the destination under its source path without the
  // leading slash: /tmp/x/src/secret would become TO/tmp/x/src/secret.
  EXPECT_FALSE(fs::exists(to + "/" + src_.substr(1) + "/secret"));
}

TEST_F(RestoreCommandTest, AesArchiveOfATaskVerifiesRestoresAndShowsAlteredData) {
  WriteTasks({{"Password", LetterHex(MaskScramble(ToSingleByte(QStringLiteral("пароль")))).toStdString()},
              {"ArhEncryption", "1"},
              {"VerifyAfterZip", "1"}});
  const std::string archive = RunAndList();
  // The run itself read the new archive back with the task's password.
  const std::string log = home_.dir().Read("home/Zembrel.log");
  EXPECT_TRUE(Contains(log, "Архив проверен: ошибок нет")) << log;
  // 7z serves as an independent reader: it shows that the archive and its password work outside
  // this program, which a check by the program itself could not.
  const auto seven = Tool({"7z", "t", "-pпароль", archive});
  EXPECT_EQ(seven.exit_code, 0) << seven.out;
  auto v = home_.Run({"verify", "1001"});
  EXPECT_EQ(v.exit_code, 0) << v.out << v.err;
  EXPECT_EQ(v.out, archive + "\tOK\n");
  const std::string to = home_.dir().File("back");
  const auto r = home_.Run({"restore", "1001", "--to", to});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(home_.dir().Read("back/Отчёт.txt"), Noise(200000));

  // A wrong password is told before any data is read.
  std::string line;
  for (const auto& a : home_.Command({"restore", "1001", "--to", home_.dir().File("pw"), "--password-stdin"}))
    line += Quote(a) + " ";
  const auto wrong = Tool({"sh", "-c", "echo nope | " + line});
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_TRUE(Contains(wrong.out, "wrong password")) << wrong.out;

  // One flipped byte of cipher text: the authentication code names it.
  {
    // As above, the middle of the file falls into the noise entry. This time a single bit is
    // changed.
    std::fstream file(archive, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(fs::file_size(archive) / 2));
    char c = 0;
    file.get(c);
    file.seekp(static_cast<std::streamoff>(fs::file_size(archive) / 2));
    file.put(static_cast<char>(c ^ 0x01));
  }
  v = home_.Run({"verify", "1001"});
  EXPECT_EQ(v.exit_code, 1);
  EXPECT_TRUE(Contains(v.out, archive + "\tОтчёт.txt: ")) << v.out;
}

// A restore killed by SIGKILL while it writes a large file leaves neither
// a partial file nor a temporary behind.
TEST_F(RestoreCommandTest, KilledRestoreLeavesNothingBehind) {
  // 160 << 20 is 167772160 bytes, large enough that the loop below has time to see the file while
  // it is still being written.
  home_.dir().Write("src/large.bin", Noise(160 << 20));
  WriteTasks({{"CompressMetod", "0"}});
  RunAndList();
  const std::string to = home_.dir().File("back");
  auto restore = home_.Start({"restore", "1001", "--to", to});
  ASSERT_TRUE(restore->started());
  // The file being written: a descriptor of the program on a file below the
  // destination that has no name yet.
  const std::string fds = "/proc/" + std::to_string(restore->pid()) + "/fd";
  // Polls without sleeping so as not to miss the moment; it also ends when the restore finishes by
  // itself.
  bool writing = false;
  while (!writing && !restore->Finished()) {
    // Descriptors come and go while the folder is read. With an error code, opening the folder or
    // reading a link that has vanished yields an empty result instead of an exception.
    std::error_code ec;
    for (auto& fd : fs::directory_iterator(fds, ec)) {
      const std::string target = fs::read_symlink(fd.path(), ec).string();
      // Linux shows a descriptor whose file has no directory entry as its path followed by
      // "(deleted)". The prefix check leaves out such files elsewhere.
      writing = writing || (target.rfind(to + "/", 0) == 0 && Contains(target, "(deleted)"));
    }
  }
  // Without this, a restore that finished early would let the checks below pass without testing an
  // interruption.
  ASSERT_TRUE(writing) << "the restore ended before it could be killed midway";
  kill(restore->pid(), SIGKILL);
  ASSERT_TRUE(restore->Wait(10000));
  // Confirms that the signal ended the process and not a normal exit just before it.
  EXPECT_EQ(restore->term_signal(), SIGKILL);
  EXPECT_FALSE(fs::exists(to + "/large.bin"));
  for (auto& e : fs::recursive_directory_iterator(to)) {
    EXPECT_EQ(e.path().filename().string().find(".~zr"), std::string::npos) << e.path();
    // Small files may have been completed before the kill and are allowed to stay, but only at the
    // full size of their source.
    if (e.is_regular_file())
      EXPECT_EQ(e.file_size(), fs::file_size(src_ + "/" + fs::relative(e.path(), to).string()))
          << "only whole files: " << e.path();
  }
  // The next restore brings everything back.
  const auto again = home_.Run({"restore", "1001", "--to", to, "--overwrite"});
  // --overwrite is needed here: files completed before the kill would otherwise be kept, and a
  // kept file makes the exit code 1.
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_EQ(home_.dir().Read("back/large.bin"), Noise(160 << 20));
}

// A copy-mode task: its dated folders are its archives.
TEST_F(RestoreCommandTest, CopyModeFoldersAreListedAndRestored) {
  WriteTasks({{"ArchiveOrCopy", "1"}, {"SavePath", "1"}});
  const std::string folder = RunAndList();
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  // Only the report and script.sh have a dot in their names, so "secret" is not copied and the
  // count is 2. The zip test above lists five entries for the same mask.
  const auto f = Fields(Lines(home_.Run({"archives", "1001"}).out).front());
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[3], "2") << "the files copied (the engine's \"*.*\" takes names with a dot)";
  const std::string to = home_.dir().File("back");
  const auto r = home_.Run({"restore", "1001", "--to", to});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(home_.dir().Read("back/Отчёт.txt"), Noise(200000));
  struct stat st {};
  ASSERT_EQ(stat((to + "/sub dir/script.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  const auto v = home_.Run({"verify", "1001"});
  EXPECT_EQ(v.exit_code, 0) << v.out << v.err;

  // With the whole source path kept, the files go back where they came from.
  fs::remove_all(target_);
  // The old copies were removed first, so the folder RunAndList finds is one written with the new
  // setting.
  WriteTasks({{"ArchiveOrCopy", "1"}, {"SavePath", "1"}, {"StoreFullPathOnCopy", "1"}});
  RunAndList();
  fs::remove_all(src_ + "/sub dir");
  const auto back = home_.Run({"restore", "1001"});
  // Отчёт.txt is still in the source and is kept, hence 1, although the deleted script does come
  // back.
  EXPECT_EQ(back.exit_code, 1) << "the files still there are kept: " << back.out << back.err;
  EXPECT_EQ(home_.dir().Read("src/sub dir/script.sh"), "#!/bin/sh\n");
}

TEST(RestoreCommandLine, BadArgumentsAndUnknownTasks) {
  TProgramHome home;
  // The task exists but its target folder does not. That separates an unknown task (2) from a
  // known one without archives, where `archives` succeeds and `verify` returns 1.
  home.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, {{"Target", "/nonexistent/"}}));
  struct TCase {
    std::vector<std::string> args;
    int code;
    const char* err;
  };
  const TCase cases[] = {
      {{"archives"}, 2, "Usage: zembrel archives"},
      {{"archives", "1001", "x"}, 2, "not a task number: x"},
      {{"archives", "1001", "1002"}, 2, "no task 1002"},
      {{"verify", "1001", "--all", "--archive", "a.zip"}, 2, "exclude each other"},
      {{"verify", "1001", "--to", "d"}, 2, "unknown option: --to"},
      {{"verify", "7"}, 2, "no task 7"},
      {{"verify", "1001"}, 1, "no archive of task 1001"},
      {{"restore", "1001", "--to"}, 2, "--to needs a folder"},
      {{"restore", "--help"}, 0, ""},
      {{"archives", "1001"}, 0, ""},
  };
  // All rows share one home, which works because none of them creates an archive.
  for (const TCase& c : cases) {
    const auto r = home.Run(c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.args[0] << " " << r.err;
    EXPECT_TRUE(Contains(r.err, c.err)) << r.err;
  }
  // Help that was asked for goes to standard output, while the usage text for a wrong call in the
  // table is looked for in standard error.
  EXPECT_TRUE(Contains(home.Run({"restore", "--help"}).out, "Usage: zembrel restore N")) ;
}

}  // namespace
}  // namespace zem::test
