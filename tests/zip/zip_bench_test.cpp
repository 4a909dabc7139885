// The zip_bench command: what it packs for each option, its count, and its
// exit codes and messages on failures and bad usage.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "platform/dir_list.h"
#include "support/temp_dir.h"
#include "zip/zip_readers.h"

namespace zem::zip {
namespace {

using test::ExpectReadersAccept;
using test::PythonInfo;
using test::RunCommand;
using test::TCommandResult;
using test::TTempDir;

// Runs the built zip_bench program as a child process and checks its exit code, its standard
// output and error, and the archive it leaves. SetUp lays out the same four files with one fixed
// time for every test, and Bench runs the program on them. Entries and Names then turn a Python
// listing of the archive into maps and sets that compare directly with the expected ones. A run
// that works exits 0 and prints its count, a failure on the archive exits 1, and bad usage exits
// 2.
const std::string kBench = std::string(ZEMBREL_BINARY_DIR) + "/bench/zip_bench";

struct TBenchResult {
  int exit_code = -1;
  std::string out, err;
};

// Entry name -> flag bits, from Python's zipfile.
std::map<std::string, int> Entries(const std::string& archive, const std::string& password = "") {
  std::map<std::string, int> out;
  auto r = PythonInfo(archive, password);
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
  // After a failed listing the parsing still goes on with whatever was printed.
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::istringstream lines(r.output);
  std::string hex;
  while (lines >> hex) {
    if (hex.rfind("comment=", 0) == 0) break;
    std::string name;
    // Two hex digits make one byte, so "612e" becomes "a.". Names arrive in hex, so a space in one
    // cannot split the token read by >>.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      name += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    int flags = 0;
    lines >> flags;
    // A name listed twice collapses into one item with the later flags, so comparing maps does not
    // reveal duplicate entries.
    out[name] = flags;
    std::string rest;
    // Drops the remaining fields, so that the next >> starts at the name on the following line.
    std::getline(lines, rest);
  }
  return out;
}

std::set<std::string> Names(const std::map<std::string, int>& entries) {
  std::set<std::string> out;
  for (const auto& [name, flags] : entries) out.insert(name);
  return out;
}

class ZipBenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running at all.
    ASSERT_TRUE(std::filesystem::exists(kBench)) << "build the zip_bench target first";
    tmp_.Write("src/a.txt", std::string(20000, 'a'));
    tmp_.Write("src/sub/b.dat", "bee");
    tmp_.Write("src/sub/deep/c.txt", "");
    tmp_.Write("other/d.txt", "dee");
    for (auto n : {"src/a.txt", "src/sub/b.dat", "src/sub/deep/c.txt", "other/d.txt"})
      SetMtime(n, 1600000000);
  }
  void SetMtime(const std::string& name, int64_t secs) {
    // The time is passed in nanoseconds; 1700000000 seconds becomes 1.7e18, which still fits in
    // int64_t. A failed ASSERT here leaves this helper only, and the calling test continues.
    ASSERT_TRUE(platform::SetFileTime(tmp_.File(name), secs * 1000000000).ok());
  }
  std::string Src() const { return tmp_.File("src") + "/"; }
  // Runs zip_bench with its standard output and error apart.
  TBenchResult Bench(const std::vector<std::string>& args) {
    // The shell takes kBench as $0 and the options as "$@"; the quotes keep empty arguments and
    // leave masks such as *.* for zip_bench to expand. With exec the program replaces the shell,
    // so the exit code is its own.
    std::vector<std::string> argv = {"sh", "-c", "exec \"$0\" \"$@\" 2>\"$ZB_ERR\"", kBench};
    argv.insert(argv.end(), args.begin(), args.end());
    // Goes in front last, giving env ZB_ERR=... sh -c script kBench args. The error file is
    // overwritten by the next run, so it is read back before returning.
    argv.insert(argv.begin(), {"env", "ZB_ERR=" + tmp_.File("stderr.txt")});
    TCommandResult r = RunCommand(argv);
    return {r.exit_code, r.output, tmp_.Read("stderr.txt")};
  }
  TTempDir tmp_;
};

TEST_F(ZipBenchTest, OptionsChooseWhatIsPackedAndHow) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string password;
    int count;
    // Bit 0 (value 1) marks encryption, bits 1 and 2 the compression level. The 5 expected for -0
    // -P is 1 + 4; a password at the default level gives 1 in PasswordFromStandardInput.
    std::map<std::string, int> entries;  // name -> flag bits
  };
  const std::vector<Case> cases = {
      {"masks without -r take bare names from the top folder", {}, "", 1, {{"a.txt", 0}}},
      {"-r keeps folders below the item's folder",
       {"-r"},
       "",
       3,
       {{"a.txt", 0}, {"sub/b.dat", 0}, {"sub/deep/c.txt", 0}}},
      {"-D adds folder entries, counted",
       {"-r", "-D"},
       "",
       5,
       {{"a.txt", 0}, {"sub/", 0}, {"sub/b.dat", 0}, {"sub/deep/", 0}, {"sub/deep/c.txt", 0}}},
      {"-0 -P stores and encrypts", {"-0", "-P", "s3cret"}, "s3cret", 1, {{"a.txt", 5}}},
      {"-9 sets the maximum-compression flag", {"-9"}, "", 1, {{"a.txt", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = tmp_.File("out.zip");
    // The cases share one archive name, and zip_bench reads an archive that already exists, so the
    // previous result has to go first.
    std::filesystem::remove(archive);
    std::vector<std::string> args = c.options;
    args.push_back(archive);
    args.push_back(Src() + "*.*");
    auto r = Bench(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(c.count) + "\n");
    EXPECT_EQ(Entries(archive, c.password), c.entries);
  }
}

TEST_F(ZipBenchTest, ItemsFromSeveralFoldersAreReadBack) {
  const std::string archive = tmp_.File("two.zip");
  // The mask with -r finds a.txt and sub/deep/c.txt but not b.dat; with d.txt, named directly and
  // stored without its folder, that makes 3.
  auto r = Bench({"-r", archive, Src() + "*.txt", tmp_.File("other/d.txt")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "3\n");
  ExpectReadersAccept(archive, {{"a.txt", std::string(20000, 'a')}, {"sub/deep/c.txt", ""}, {"d.txt", "dee"}},
                      tmp_.path());
}

TEST_F(ZipBenchTest, PasswordFromStandardInput) {
  const std::string archive = tmp_.File("p.zip");
  // The line break that printf sends ends the password and is not part of it: the archive opens
  // with "from stdin". The pipeline's exit code is that of its last command, zip_bench.
  auto r = RunCommand({"sh", "-c", "printf 'from stdin\\n' | \"$0\" -P - \"$1\" \"$2\"", kBench, archive,
                       tmp_.File("other/d.txt")});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(Entries(archive, "from stdin"), (std::map<std::string, int>{{"d.txt", 1}}));
  r = RunCommand({"unzip", "-p", "-P", "from stdin", archive, "d.txt"});
  EXPECT_EQ(r.output, "dee");
}

// -A is what the benchmark's AES rows time: entries of method 99 that 7-Zip
// opens with the password only.
TEST_F(ZipBenchTest, AesArchivesForTheBenchmark) {
  for (const char* level : {"-6", "-0"}) {
    SCOPED_TRACE(level);
    const std::string archive = tmp_.File(std::string("aes") + level + ".zip");
    auto r = Bench({level, "-r", "-A", "-P", "bench pw", archive, Src() + "*.*"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "3\n");
    // Collects the methods into a set, so [99] means all three entries, the empty c.txt included,
    // carry that method. Listing them needs no password.
    const TCommandResult methods = RunCommand(
        {test::kPython, "-c",
         "import sys,zipfile\nprint(sorted({i.compress_type for i in zipfile.ZipFile(sys.argv[1]).infolist()}))",
         archive});
    EXPECT_EQ(methods.output, "[99]\n");
    EXPECT_EQ(RunCommand({"7z", "t", "-pbench pw", archive}).exit_code, 0);
    EXPECT_NE(RunCommand({"7z", "t", "-pwrong", archive}).exit_code, 0);
  }
}

TEST_F(ZipBenchTest, UpdateReplaceAndFreshenCountWhatTheyWrite) {
  const std::string archive = tmp_.File("u.zip");
  auto r = Bench({"-r", archive, Src() + "*.*"});
  ASSERT_EQ(r.out, "3\n") << r.err;
  // One file changes, one is new.
  tmp_.Write("src/sub/b.dat", "changed");
  // Later than the 1600000000 set for all files in SetUp, so b.dat counts as changed while a.txt
  // and c.txt do not.
  SetMtime("src/sub/b.dat", 1700000000);
  tmp_.Write("src/new.txt", "new");

  struct Case {
    const char* option;
    int count;
    std::set<std::string> names;
  };
  const std::set<std::string> all = {"a.txt", "new.txt", "sub/b.dat", "sub/deep/c.txt"};
  const std::vector<Case> cases = {
      {"-F", 1, {"a.txt", "sub/b.dat", "sub/deep/c.txt"}},  // the changed file only
      {"-u", 2, all},                                       // changed and new
      {"-R", 4, all},                                       // everything again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string copy = tmp_.File(std::string("u") + c.option + ".zip");
    // Every option starts from its own copy, such as u-F.zip, so no case sees what an earlier one
    // wrote.
    std::filesystem::copy_file(archive, copy);
    r = Bench({"-r", c.option, copy, Src() + "*.*"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(c.count) + "\n");
    EXPECT_EQ(Names(Entries(copy)), c.names);
    // True for -F alone: the new file is reported on standard error, yet the exit code stays 0.
    if (c.names.count("new.txt") == 0) {
      EXPECT_NE(r.err.find("skipped (srNoFileToFreshen): " + Src() + "new.txt"), std::string::npos) << r.err;
    }
    auto p = RunCommand({"unzip", "-p", copy, "sub/b.dat"});
    EXPECT_EQ(p.output, "changed");
  }
}

TEST_F(ZipBenchTest, FailuresGiveTheClassAndMessageAndKeepTheArchive) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string output;
  };
  // A 22-byte end record: signature, disk numbers, two counts of 5, directory size 0x2e = 46,
  // offset 0 and no comment. Size and offset cover exactly the 46 'g' bytes put in front. The
  // explicit lengths are needed because the strings hold zero bytes.
  std::string eocd("PK\x05\x06", 4);
  eocd += std::string(4, '\0') + std::string("\x05\x00\x05\x00", 4);  // five entries
  eocd += std::string("\x2e\x00\x00\x00\x00\x00\x00\x00", 8) + std::string(2, '\0');
  const std::vector<Case> cases = {
      {"no end record", std::string(100, 'x'), "EIncompleteZip: Incomplete Zip File\n"},
      {"directory of garbage", std::string(46, 'g') + eocd, "EBadZipFile: Not a valid zip file!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp_.Write("bad.zip", c.bytes);
    auto r = Bench({tmp_.File("bad.zip"), tmp_.File("other/d.txt")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.output);
    EXPECT_EQ(r.out, "");
    // Compared inside EXPECT_TRUE, so a mismatch does not print the binary bytes.
    EXPECT_TRUE(tmp_.Read("bad.zip") == c.bytes);
  }
}

TEST_F(ZipBenchTest, BadUsageExitsTwoAndWritesNothing) {
  const std::string archive = tmp_.File("never.zip");
  const std::string item = tmp_.File("other/d.txt");
  // In order: no arguments, no items, an unknown option, a level out of range, two update modes at
  // once, -P without a value, an empty password, and -A without a password.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {archive},
      {"-x", archive, item},
      {"-12", archive, item},
      {"-u", "-F", archive, item},
      {"-P"},
      {"-P", "", archive, item},
      {"-A", archive, item},
  };
  for (const auto& args : cases) {
    std::string shown;
    // Brackets make an empty argument visible, as in [-P][].
    for (const auto& a : args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    auto r = Bench(args);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find("usage: zip_bench"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(archive));
  }
}

}  // namespace
}  // namespace zem::zip
