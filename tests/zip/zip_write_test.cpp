// New archives: every level, empty archives and files, folder entries,
// names in both code forms, encryption, and the header fields readers see.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/dir_list.h"
#include "support/temp_dir.h"
#include "zip/zip.h"
#include "zip/zip_readers.h"

namespace zem::zip {
namespace {

using test::EntriesWithBytes;
using test::ExpectReadersAccept;
using test::MixedBytes;
using test::PythonInfo;
using test::TTempDir;

// Gives two lower-case digits per byte, so "a.txt" becomes 612e747874. The tests use it to find a
// stored name in the text from PythonInfo, where names are matched as hex and not as letters.
std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: with a signed char, a byte such as 0x8e would turn negative and c
  // >> 4 would index before the table.
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Builds a fresh source tree for each test: five files, one of them empty, and the folders sub,
// sub/deeper and emptydir. The counts 5 and 8 expected from Zip() further down rest on this tree,
// so a file or folder added here changes them.
class ZipWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.Write("src/a.txt", MixedBytes(200000, 1));
    tmp_.Write("src/b.bin", MixedBytes(70000, 2));
    tmp_.Write("src/sub/c.txt", std::string(100000, 'x'));
    tmp_.Write("src/sub/deeper/d.txt", "short");
    tmp_.Write("src/empty.txt", "");
    std::filesystem::create_directories(tmp_.File("src/emptydir"));
  }
  // The engine's set-up: paths below the source folder, all attributes.
  void SetUpWriter(TArhVCLZip& z, const std::string& archive) {
    z.SetZipName(archive);
    z.TempPath = tmp_.path();
    z.IncludeHiddenFiles = z.IncludeSysFiles = z.IncludeReadOnlyFiles = z.IncludeArchiveFiles = true;
    // Stored names are what is left after this prefix, so src/sub/c.txt goes in as sub/c.txt, the
    // form that Expected() uses for its keys.
    z.SourceFolders = {src() + "/"};
    z.SetStorePaths(true);
    z.Recurse = true;
    z.FilesList = {src() + "/*.*"};
  }
  // Maps stored names to contents, read from disk at the time of the call, so call it while the
  // sources are still as they were packed. Folders are left out; a test that asks for folder
  // entries adds them itself.
  std::map<std::string, std::string> Expected() const {
    return {{"a.txt", tmp_.Read("src/a.txt")},
            {"b.bin", tmp_.Read("src/b.bin")},
            {"sub/c.txt", tmp_.Read("src/sub/c.txt")},
            {"sub/deeper/d.txt", "short"},
            {"empty.txt", ""}};
  }
  std::string src() const { return tmp_.File("src"); }
  TTempDir tmp_;
};

TEST_F(ZipWriteTest, EveryLevelIsReadByEveryReader) {
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string archive = tmp_.File("level" + std::to_string(level) + ".zip");
    TArhVCLZip z;
    SetUpWriter(z, archive);
    z.PackLevel = level;
    // Starts outside 0 to 100, so the check for 100 below also fails if the handler is never
    // called.
    int percent_last = -1;
    z.OnTotalPercentDone = [&](TVCLUnZip&, int p) {
      EXPECT_GE(p, 0);
      EXPECT_LE(p, 100);
      percent_last = p;
    };
    EXPECT_EQ(z.Zip(), 5);
    // Zip() uses up the list, so a caller has to fill it again before the next run on the same
    // object.
    EXPECT_TRUE(z.FilesList.empty());
    EXPECT_EQ(percent_last, 100);
    ExpectReadersAccept(archive, Expected(), tmp_.path());
    auto info = PythonInfo(archive);
    // Flags carry the level (bit 1 at 8 and 9, bit 2 at 2 and below).
    uint16_t want_flags = (level <= 2 ? 4 : 0) | (level >= 8 ? 2 : 0);
    // The text searched for is the name in hex, flags, host, 20, method and size. Level 0 gives
    // "612e747874 4 0 20 0 200000", level 5 has flags 0 and method 8, and level 9 has flags 2 and
    // method 8.
    EXPECT_NE(info.output.find(Hex("a.txt") + " " + std::to_string(want_flags) + " 0 20 " +
                               (level == 0 ? "0" : "8") + " 200000"),
              std::string::npos)
        << info.output;
  }
}

TEST_F(ZipWriteTest, EmptyListGivesTheBareEndRecord) {
  const std::string archive = tmp_.File("empty.zip");
  TArhVCLZip z;
  SetUpWriter(z, archive);
  // This folder is never created, so the pattern matches nothing and is reported once through
  // OnNoSuchFile.
  z.FilesList = {tmp_.File("nothing") + "/*.*"};
  std::vector<std::string> missing;
  z.OnNoSuchFile = [&](TVCLZip&, const std::string& f) { missing.push_back(f); };
  EXPECT_EQ(z.Zip(), 0);
  // 22 bytes is the fixed length of a zip end record without a comment, so nothing else can be in
  // the file.
  EXPECT_EQ(std::filesystem::file_size(archive), 22u);
  EXPECT_EQ(missing.size(), 1u);
  EXPECT_EQ(test::RunCommand({"7z", "t", archive}).exit_code, 0);
  EXPECT_EQ(PythonInfo(archive).exit_code, 0);
  // A blank name does nothing at all.
  TArhVCLZip blank;
  blank.SetZipName("  ");
  // The list names a real file, so the result 0 must come from the blank archive name.
  blank.FilesList = {src() + "/a.txt"};
  EXPECT_EQ(blank.Zip(), 0);
}

TEST_F(ZipWriteTest, FolderEntriesAndHeaderFields) {
  const std::string archive = tmp_.File("dirs.zip");
  TArhVCLZip z;
  SetUpWriter(z, archive);
  z.AddDirEntriesOnRecurse = true;
  std::vector<std::string> ended;
  z.OnEndZip = [&](TVCLZip&, const std::string& f, int64_t u, int64_t c, int64_t total) {
    if (f.back() == '/') {
      EXPECT_EQ(u + c + total, 0);
    } else {
      // This must hold for empty.txt too, which has no bytes of its own, so total cannot be the
      // size of the single file.
      EXPECT_GT(total, 0);
    }
    ended.push_back(f);
  };
  EXPECT_EQ(z.Zip(), 8);  // 5 files and 3 folders
  EXPECT_EQ(ended.size(), 8u);
  auto expected = Expected();
  expected["sub/"] = "";
  expected["sub/deeper/"] = "";
  expected["emptydir/"] = "";
  ExpectReadersAccept(archive, expected, tmp_.path());
  auto r = test::RunCommand({"zipinfo", "-v", archive});
  EXPECT_NE(r.output.find("emptydir/"), std::string::npos);
  // The runs of spaces are zipinfo's own column padding and must match exactly.
  EXPECT_NE(r.output.find("file system or operating system of origin:      MS-DOS, OS/2 or NT FAT"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("version of encoding software:                   5.0"), std::string::npos);
  // Finding "no" only proves it for one entry; the next check, that "yes" appears nowhere, covers
  // the others. Together they show that sizes and CRC stand in the local headers and not in a
  // record after the data.
  EXPECT_NE(r.output.find("extended local header:                          no"), std::string::npos);
  EXPECT_EQ(r.output.find("extended local header:                          yes"), std::string::npos);
}

TEST_F(ZipWriteTest, CyrillicNamesInCp866OrUtf8) {
  tmp_.Write("ru/Отчёт за май.txt", "данные");
  for (bool oem : {true, false}) {
    SCOPED_TRACE(oem ? "OEMConvert" : "UTF-8");
    const std::string archive = tmp_.File(oem ? "oem.zip" : "utf8.zip");
    TArhVCLZip z;
    SetUpWriter(z, archive);
    z.SourceFolders = {tmp_.File("ru") + "/"};
    z.FilesList = {tmp_.File("ru") + "/*.*"};
    z.OEMConvert = oem;
    EXPECT_EQ(z.Zip(), 1);
    auto info = PythonInfo(archive);
    ASSERT_EQ(info.exit_code, 0) << info.output;
    // CP866 bytes of the name with host 0, or UTF-8 with bit 11 and host 11.
    const std::string cp866 = "8e e2 e7 f1 e2 20 a7 a0 20 ac a0 a9 2e 74 78 74";
    // The spaced form is only for easy reading. The search needs the bytes run together,
    // 8ee2e7f1e220 and so on, where the remaining 20 is the blank inside the name.
    std::string want = cp866;
    want.erase(std::remove(want.begin(), want.end(), ' '), want.end());
    if (oem) {
      EXPECT_NE(info.output.find(want + " 0 0 20 8"), std::string::npos) << info.output;
    } else {
      // 2048 is 1 << 11, the UTF-8 bit alone, so no level bits may be set at the default level.
      EXPECT_NE(info.output.find(Hex("Отчёт за май.txt") + " 2048 11 20 8"), std::string::npos)
          << info.output;
      // Done for UTF-8 only, since a name without bit 11 does not tell readers its code page. The
      // two exit code checks below run for both forms.
      ExpectReadersAccept(archive, {{"Отчёт за май.txt", "данные"}}, tmp_.path());
    }
    EXPECT_EQ(test::RunCommand({"unzip", "-t", "-q", archive}).exit_code, 0);
    EXPECT_EQ(test::RunCommand({"7z", "t", archive}).exit_code, 0);
  }
}

// Names that CP866 cannot hold fall back to UTF-8 for their entry alone;
// with Unix modes each entry carries its mode and time, which unzip and 7-Zip
// restore, and every reader still gets every name right.
TEST_F(ZipWriteTest, NamesModesAndTimesComeBackExactly) {
  const std::string kept = "Отчёт.txt", lost = "Ünïcode файл.txt";
  tmp_.Write("m/" + kept, "cp866");
  tmp_.Write("m/" + lost, "utf8");
  tmp_.Write("m/run.sh", "#!/bin/sh\n");
  tmp_.Write("m/secret", "key");
  std::filesystem::create_directories(tmp_.File("m/пусто"));
  chmod(tmp_.File("m/run.sh").c_str(), 0755);
  chmod(tmp_.File("m/secret").c_str(), 0600);
  chmod(tmp_.File("m/пусто").c_str(), 0750);
  const time_t when = 1262347265;  // 2010-01-01 12:01:05 UTC, an odd second
  for (const char* f : {"run.sh", "secret"}) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, tmp_.File(std::string("m/") + f).c_str(), times, 0);
  }
  struct TCase {
    const char* label;
    bool oem, modes;
    int host;
  };
  for (const TCase& c : {TCase{"oem", true, false, 0}, TCase{"oem+modes", true, true, 3},
                         TCase{"utf8+modes", false, true, 3}}) {
    SCOPED_TRACE(c.label);
    const std::string archive = tmp_.File(std::string(c.label) + ".zip");
    TArhVCLZip z;
    SetUpWriter(z, archive);
    z.SourceFolders = {tmp_.File("m") + "/"};
    z.FilesList = {tmp_.File("m") + "/*.*"};
    z.AddDirEntriesOnRecurse = true;
    z.OEMConvert = c.oem;
    z.StoreUnixModes = c.modes;
    EXPECT_EQ(z.Zip(), 5);
    auto info = PythonInfo(archive);
    ASSERT_EQ(info.exit_code, 0) << info.output;
    // The name CP866 cannot hold is UTF-8 with bit 11, version 2.0 on
    // host 11 without modes; the other stays in CP866 under OEM.
    EXPECT_NE(info.output.find(Hex(lost) + " 2048 " + std::to_string(c.oem && !c.modes ? 11 : c.host)),
              std::string::npos)
        << info.output;
    if (c.oem) {
      EXPECT_NE(info.output.find("8ee2e7f1e22e747874 0 " + std::to_string(c.host)), std::string::npos)
          << info.output;
    }
    if (c.modes) {
      // The Unix host byte comes with the Unicode path block for CP866
      // names, so the readers get even those right.
      ExpectReadersAccept(archive,
                          {{kept, "cp866"}, {lost, "utf8"}, {"run.sh", "#!/bin/sh\n"}, {"secret", "key"},
                           {"пусто/", ""}},
                          tmp_.path());
    } else {
      const auto entries = EntriesWithBytes(archive);
      EXPECT_NE(std::find(entries.begin(), entries.end(), lost + "=utf8"), entries.end());
    }
    // An update finds every entry again by its name: nothing is newer, so
    // nothing is written twice.
    TArhVCLZip again;
    SetUpWriter(again, archive);
    again.SourceFolders = z.SourceFolders;
    again.FilesList = {tmp_.File("m") + "/*.*"};
    again.OEMConvert = c.oem;
    again.StoreUnixModes = c.modes;
    EXPECT_EQ(again.Zip(), 0);
    const std::string out = tmp_.File(std::string("x-") + c.label);
    auto r = test::RunCommand({"unzip", "-q", archive, "-d", out});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    struct stat st {};
    ASSERT_EQ(stat((out + "/run.sh").c_str(), &st), 0);
    if (c.modes) {
      EXPECT_EQ(st.st_mode & 07777, 0755u);
      EXPECT_EQ(st.st_mtime, when);
      ASSERT_EQ(stat((out + "/secret").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      ASSERT_EQ(stat((out + "/пусто").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0750u);
    } else {
      EXPECT_EQ(st.st_mode & 0111, 0u) << "no modes stored: no execute bit";
    }
  }
}

TEST_F(ZipWriteTest, EncryptedEntriesOpenWithThePassword) {
  // Level 0 stores and level 9 compresses, so encryption is tried on both kinds of data.
  for (int level : {0, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string archive = tmp_.File("enc" + std::to_string(level) + ".zip");
    TArhVCLZip z;
    SetUpWriter(z, archive);
    z.PackLevel = level;
    z.Password = "s3cret Пароль";
    EXPECT_EQ(z.Zip(), 5);
    ExpectReadersAccept(archive, Expected(), tmp_.path(), "s3cret Пароль");
    // A wrong password must not open it, and the password is nowhere inside.
    EXPECT_NE(test::RunCommand({"unzip", "-t", "-q", "-P", "wrong", archive}).exit_code, 0);
    EXPECT_EQ(test::ReadFileBytes(archive).find("s3cret"), std::string::npos);
    auto info = PythonInfo(archive, "s3cret Пароль");
    // A stored encrypted empty file has just the 12 header bytes; flags 5 at level 0.
    if (level == 0) {
      // Flags 5 is 4 for level 0 plus 1 for encryption.
      EXPECT_NE(info.output.find(Hex("empty.txt") + " 5 0 20 0 0 0"), std::string::npos) << info.output;
    }
  }
}

TEST_F(ZipWriteTest, SkipsDuplicatesExcludedAndTheArchiveItself) {
  const std::string archive = src() + "/self.zip";
  TArhVCLZip z;
  SetUpWriter(z, archive);
  // a.txt is named outright and found again by *.txt, which gives the one duplicate. With Recurse
  // on, *.txt also reaches c.txt, d.txt and empty.txt, and *.bin finds only the excluded b.bin.
  z.FilesList = {src() + "/a.txt", src() + "/*.txt", src() + "/*.bin"};
  z.ExcludeList = {"*.bin"};
  std::vector<std::pair<TSkipReason, std::string>> skipped;
  z.OnSkippingFile = [&](TVCLUnZip&, TSkipReason r, const std::string& f, int index, bool&) {
    EXPECT_EQ(index, -1);
    skipped.emplace_back(r, f);
  };
  EXPECT_EQ(z.Zip(), 4);  // a, c, d, empty; b excluded; a once
  int dup = 0, excl = 0;
  for (auto& [r, f] : skipped) {
    // A file reached twice is reported with srNoOverwrite; each comparison adds 0 or 1 to its
    // counter.
    dup += r == TSkipReason::srNoOverwrite;
    excl += r == TSkipReason::srExcludeList;
  }
  EXPECT_EQ(dup, 1);
  EXPECT_EQ(excl, 1);
  // Packing again into the same folder: the archive never packs itself.
  TArhVCLZip again;
  SetUpWriter(again, tmp_.File("again.zip"));
  // Here the target lies outside src, so self.zip is an ordinary source file and is packed. This
  // shows that the absence checked below is not due to zip files being passed over in general.
  again.FilesList = {src() + "/*.zip"};
  EXPECT_EQ(again.Zip(), 1);
  TArhVCLZip self;
  SetUpWriter(self, archive);
  self.ZipAction = TZipAction::zaReplace;
  EXPECT_EQ(self.Zip(), 5);  // every file except self.zip
  EXPECT_EQ(test::RunCommand({"unzip", "-Z1", archive}).output.find("self.zip"), std::string::npos);
}

// Files are told apart by their own path: the same stored name from two
// source folders, or names that differ only in letter case, are different
// files and all go in, in an update too; the same file reached twice goes
// in once.
TEST_F(ZipWriteTest, FilesOfTheSameStoredNameAreAllWritten) {
  tmp_.Write("a/notes.txt", "notes of a");
  tmp_.Write("b/notes.txt", "notes of b");
  tmp_.Write("a/readme.txt", "lower");
  tmp_.Write("a/README.TXT", "upper");
  // All four files get the same time, so that later only the file given a new time differs from
  // its entry. The LL suffix keeps the product in nanoseconds within 64 bits.
  for (const char* f : {"a/notes.txt", "b/notes.txt", "a/readme.txt", "a/README.TXT"})
    ASSERT_TRUE(platform::SetFileTime(tmp_.File(f), 1600000000LL * 1000000000).ok());
  const std::string archive = tmp_.File("names.zip");
  auto set_up = [&](TArhVCLZip& z) {
    SetUpWriter(z, archive);
    // With both folders as sources, a/notes.txt and b/notes.txt are each stored as plain
    // notes.txt.
    z.SourceFolders = {tmp_.File("a/"), tmp_.File("b/")};
    z.FilesList = {tmp_.File("a/notes.txt"), tmp_.File("a/*.*"), tmp_.File("b/*.*")};
  };
  std::vector<std::string> skipped;
  TArhVCLZip z;
  set_up(z);
  z.OnSkippingFile = [&](TVCLUnZip&, TSkipReason r, const std::string& f, int, bool&) {
    EXPECT_EQ(r, TSkipReason::srNoOverwrite);
    skipped.push_back(f);
  };
  EXPECT_EQ(z.Zip(), 4);
  EXPECT_EQ(skipped, std::vector<std::string>{tmp_.File("a/notes.txt")});
  // Each line pairs a name with its contents, which is the only way to tell the two notes.txt
  // entries apart.
  EXPECT_EQ(EntriesWithBytes(archive),
            (std::vector<std::string>{"README.TXT=upper", "notes.txt=notes of a", "notes.txt=notes of b",
                                      "readme.txt=lower"}));
  EXPECT_EQ(test::RunCommand({"unzip", "-tqq", archive}).exit_code, 0);

  // Only the changed one of the two case-twins is written again.
  tmp_.Write("a/README.TXT", "UPPER");
  // "upper" and "UPPER" are both five bytes long, so the size gives no hint of the change; the
  // newer time does.
  ASSERT_TRUE(platform::SetFileTime(tmp_.File("a/README.TXT"), 1700000000LL * 1000000000).ok());
  TArhVCLZip again;
  set_up(again);
  // The result counts the entries written in this run, not the four that the archive holds.
  EXPECT_EQ(again.Zip(), 1);
  EXPECT_EQ(EntriesWithBytes(archive),
            (std::vector<std::string>{"README.TXT=UPPER", "notes.txt=notes of a", "notes.txt=notes of b",
                                      "readme.txt=lower"}));
}

TEST_F(ZipWriteTest, StartZipHandlerRenamesOrSkips) {
  const std::string archive = tmp_.File("hook.zip");
  TArhVCLZip z;
  SetUpWriter(z, archive);
  z.OnStartZip = [](TVCLZip&, const std::string& f, TZipHeaderInfo& h, bool& skip) {
    // Setting skip leaves the file out of both the archive and the count, so Zip() returns 4 of
    // the 5 files.
    if (f.find("b.bin") != std::string::npos) skip = true;
    if (f.find("a.txt") != std::string::npos) h.SetDirectory("moved");
  };
  EXPECT_EQ(z.Zip(), 4);
  auto expected = Expected();
  expected.erase("b.bin");
  // The contents must be copied to the new key before the old one is erased.
  expected["moved/a.txt"] = expected["a.txt"];
  expected.erase("a.txt");
  ExpectReadersAccept(archive, expected, tmp_.path());
}

TEST_F(ZipWriteTest, ShrinkingSourceIsToldAndItsEntryIsSound) {
  // The writer's threads read at most three pieces per thread ahead of the
  // archive; the file is cut, at the first block written, behind what they
  // can have read by then.
  tmp_.Write("big/grow.bin", MixedBytes(12 * kPieceSize + 17, 9));
  const std::string path = tmp_.File("big/grow.bin");
  const std::string archive = tmp_.File("shrink.zip");
  TArhVCLZip z;
  SetUpWriter(z, archive);
  // Two threads at three pieces each can be at most 6 pieces ahead, which stays short of the cut
  // at 9. Raising this number means moving the cut and enlarging the file.
  z.Threads = 2;
  z.FilesList = {path};
  z.SourceFolders = {tmp_.File("big/")};
  bool cut = false;
  z.OnTotalPercentDone = [&](TVCLUnZip&, int) {
    // Cuts the file from 12 pieces and 17 bytes to 9 pieces and 100 bytes, so the new end falls
    // inside a piece and not on a boundary.
    if (!cut) std::filesystem::resize_file(path, 9 * kPieceSize + 100);
    cut = true;
  };
  std::vector<int> ids;
  z.OnHandleMessage = [&](TVCLUnZip&, int id, const std::string& m1, const std::string& m2, unsigned flags,
                          int&) {
    ids.push_back(id);
    EXPECT_EQ(m1, kMsgShrunk);
    EXPECT_EQ(m2, path);
    EXPECT_EQ(flags, 0u);
  };
  EXPECT_EQ(z.Zip(), 1);
  EXPECT_EQ(ids, std::vector<int>{208});
  // The file is read after the cut, so the entry must hold exactly the shortened contents.
  ExpectReadersAccept(archive, {{"grow.bin", tmp_.Read("big/grow.bin")}}, tmp_.path());
}

TEST_F(ZipWriteTest, BusyFileIsOfferedForRetry) {
  const std::string path = src() + "/a.txt";
  // Another process holds the file open for writing.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened without O_TRUNC and never written to, so the contents stay as SetUp made them.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    // _exit ends the child without running the exit handlers and destructors it inherited from the
    // test process.
    if (fd < 0) _exit(1);
    pause();
    _exit(0);
  }
  // The child opens the file in its own time, so poll every 10 ms, for about 2 seconds at most.
  for (int i = 0; i < 200 && !platform::IsOpenForWriting(path); ++i) usleep(10000);
  ASSERT_TRUE(platform::IsOpenForWriting(path));
  const std::string archive = tmp_.File("busy.zip");
  TArhVCLZip z;
  SetUpWriter(z, archive);
  z.FilesList = {path, src() + "/b.bin"};
  z.SourceShareMode = TShareMode::smDenyWrite;
  int asked = 0;
  z.OnSkippingFile = [&](TVCLUnZip&, TSkipReason r, const std::string& f, int, bool& retry) {
    ASSERT_EQ(r, TSkipReason::srFileOpenError);
    EXPECT_EQ(f, path);
    if (++asked == 1) {
      retry = true;  // still busy: asked again
    } else {
      kill(child, SIGKILL);
      // Waiting until the child is gone makes sure that its descriptor is closed before the retry
      // looks at the file.
      waitpid(child, nullptr, 0);
      retry = true;
    }
  };
  EXPECT_EQ(z.Zip(), 2);
  // One question while the file is still held and one that frees it; the retry after that must
  // succeed without a third.
  EXPECT_EQ(asked, 2);
  ExpectReadersAccept(archive, {{"a.txt", tmp_.Read("src/a.txt")}, {"b.bin", tmp_.Read("src/b.bin")}},
                      tmp_.path());
}

}  // namespace
}  // namespace zem::zip
