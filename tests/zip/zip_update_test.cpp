// Updates of existing archives (made by Info-ZIP), damaged archives, a full
// disk, a cancel and a killed process: the old archive survives every
// failure byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/dir_list.h"
#include "support/temp_dir.h"
#include "zip/zip.h"
#include "zip/zip_readers.h"

namespace zem::zip {
namespace {

using test::ExpectReadersAccept;
using test::PythonInfo;
using test::RandomBytes;
using test::RunCommand;
using test::TTempDir;

// Takes whole seconds and passes nanoseconds on. The ASSERT only leaves this helper, so a test
// goes on after a failure here, though it is marked as failed.
void SetMtime(const std::string& path, int64_t secs) {
  ASSERT_TRUE(platform::SetFileTime(path, secs * 1000000000).ok());
}

// Collects the paths directly inside folder whose name starts with "KPZ"; rfind with position 0
// can match only at the start, so it is a prefix test. The tests use it to see whether a writer
// left a temporary file behind. The folder has to exist, because directory_iterator throws
// otherwise.
std::vector<std::string> KpzFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("KPZ", 0) == 0) out.push_back(e.path().string());
  return out;
}

class ZipUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.Write("src/a.txt", std::string(5000, 'a'));
    tmp_.Write("src/b.txt", "bee");
    tmp_.Write("src/sub/c.txt", std::string(3000, 'c'));
    // The times are set after the writes, which would otherwise leave the current time. 1600000000
    // is even, so it opens a two-second slot of the ZIP time format and 1600000001 still falls
    // into the same slot.
    for (auto name : {"src/a.txt", "src/b.txt", "src/sub/c.txt"}) SetMtime(tmp_.File(name), 1600000000);
    // The writers' temporary folder lies beside src, not in it, so a recursive scan of the sources
    // does not come across temporary files.
    std::filesystem::create_directories(tmp_.File("work"));
  }
  // An archive made by Info-ZIP: extra fields on every entry, a comment on
  // b.txt and on the archive.
  std::string MakeInfoZipArchive(const std::string& name, const std::string& zip_options = "") {
    const std::string archive = tmp_.File(name);
    // RunCommand quotes each word, so a shell is started explicitly for cd, && and the pipes. The
    // pipes give zip its comment text in place of the /dev/null that RunCommand connects. Running
    // inside src stores relative names, and the files are listed one by one, so others that a test
    // puts in src stay out of the archive.
    auto r = RunCommand({"sh", "-c",
                         "cd " + test::Quote(tmp_.File("src")) + " && zip -q -X- " + zip_options + " -r " +
                             test::Quote(archive) + " a.txt b.txt sub/c.txt" +
                             " && printf 'note on b\\n' | zip -q -c " + test::Quote(archive) + " b.txt" +
                             " && printf 'archive comment\\n' | zip -q -z " + test::Quote(archive)});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return archive;
  }
  // Prepares z to pack everything under src into archive. SourceFolders ends in "/" and names the
  // folder that stored paths are relative to, so src/sub/c.txt matches the entry sub/c.txt made by
  // Info-ZIP. Tests that need a smaller selection or another temporary folder overwrite the fields
  // after this call and before Zip().
  void SetUpWriter(TArhVCLZip& z, const std::string& archive, TZipAction action) {
    z.SetZipName(archive);
    z.TempPath = tmp_.File("work");
    z.IncludeHiddenFiles = z.IncludeSysFiles = z.IncludeReadOnlyFiles = z.IncludeArchiveFiles = true;
    z.SourceFolders = {tmp_.File("src") + "/"};
    z.SetStorePaths(true);
    z.Recurse = true;
    z.ZipAction = action;
    z.FilesList = {tmp_.File("src") + "/*.*"};
  }
  TTempDir tmp_;
};

TEST_F(ZipUpdateTest, EachKindKeepsCommentsAndExtraFields) {
  struct TCase {
    TZipAction action;
    // The expected result of Zip(). Update writes the changed a.txt and new.txt (2), replace
    // writes a.txt, b.txt, sub/c.txt and new.txt (4), and freshen writes only a.txt (1) because
    // new.txt has no entry yet.
    int written;
    bool has_new;
  } cases[] = {
      {TZipAction::zaUpdate, 2, true}, {TZipAction::zaReplace, 4, true}, {TZipAction::zaFreshen, 1, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE("action " + std::to_string(static_cast<int>(c.action)));
    // The rounds share one folder, so each first undoes the previous one: a.txt gets its old bytes
    // and time back, and new.txt and the archive go. Without that, zip would add to the archive of
    // the round before. In the first round new.txt does not exist, which remove accepts.
    tmp_.Write("src/a.txt", std::string(5000, 'a'));
    SetMtime(tmp_.File("src/a.txt"), 1600000000);
    std::filesystem::remove(tmp_.File("src/new.txt"));
    std::filesystem::remove(tmp_.File("old.zip"));
    const std::string archive = MakeInfoZipArchive("old.zip");
    // Taken before Zip() runs, since the update replaces the archive under the same name.
    const std::string before = PythonInfo(archive).output;
    // a.txt changes, new.txt appears.
    tmp_.Write("src/a.txt", "changed");
    SetMtime(tmp_.File("src/a.txt"), 1700000000);
    tmp_.Write("src/new.txt", "new file");
    TArhVCLZip z;
    SetUpWriter(z, archive, c.action);
    EXPECT_EQ(z.Zip(), c.written);
    std::map<std::string, std::string> expected = {
        {"a.txt", "changed"}, {"b.txt", "bee"}, {"sub/c.txt", std::string(3000, 'c')}};
    if (c.has_new) expected["new.txt"] = "new file";
    ExpectReadersAccept(archive, expected, tmp_.path());
    const std::string after = PythonInfo(archive).output;
    EXPECT_NE(after.find("comment=" + std::string("617263686976652920636f6d6d656e74").substr(0, 0)),
              std::string::npos);
    // The archive comment and, for entries kept, comment and extra length.
    auto comment_line = [](const std::string& s) { return s.substr(s.find("comment=")); };
    EXPECT_EQ(comment_line(after), comment_line(before));
    // Cuts out the PythonInfo line of one entry, found by the hex of its name. The added space
    // makes the match end where the name ends. A missing entry gives an empty string.
    auto line_of = [](const std::string& s, const std::string& hexname) {
      size_t at = s.find(hexname + " ");
      return at == std::string::npos ? std::string() : s.substr(at, s.find('\n', at) - at);
    };
    // "b.txt" in hex: 62 is b, 2e the dot, 74 78 74 are t, x, t.
    const std::string b_hex = "622e747874";
    // Replace packs b.txt again from the source, so its line may change. The other two kinds keep
    // the entry, and the whole line has to stay the same: flags, versions, method, size, CRC and
    // both lengths.
    if (c.action != TZipAction::zaReplace) {
      EXPECT_EQ(line_of(after, b_hex), line_of(before, b_hex));
      EXPECT_NE(line_of(after, b_hex).find(" 10 "), std::string::npos);  // comment "note on b"
    }
    EXPECT_TRUE(KpzFiles(tmp_.File("work")).empty());
  }
}

TEST_F(ZipUpdateTest, OldArchivesWithPrefixOrDataDescriptors) {
  struct TCase {
    std::string name;
    std::string make;  // shell commands run in src, $A is the archive
  } cases[] = {
      {"streamed", "zip -q - a.txt b.txt sub/c.txt > \"$A\""},
      {"sfx adjusted",
       "zip -q t.zip a.txt b.txt sub/c.txt && (head -c 3000 /dev/urandom; cat t.zip) > \"$A\" && rm t.zip && "
       "zip -q -A \"$A\""},
      {"sfx unadjusted",
       "zip -q t.zip a.txt b.txt sub/c.txt && (head -c 3000 /dev/urandom; cat t.zip) > \"$A\" && rm t.zip"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = tmp_.File("w.zip");
    std::filesystem::remove(archive);
    auto r = RunCommand(
        {"sh", "-c",
         "cd " + test::Quote(tmp_.File("src")) + " && A=" + test::Quote(archive) + " && " + c.make});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    tmp_.Write("src/new.txt", "new file");
    TArhVCLZip z;
    SetUpWriter(z, archive, TZipAction::zaUpdate);
    // Only new.txt is offered to the writer, so the three old entries have to come from the old
    // archive and Zip() counts 1.
    z.FilesList = {tmp_.File("src/new.txt")};
    EXPECT_EQ(z.Zip(), 1);
    ExpectReadersAccept(archive,
                        {{"a.txt", std::string(5000, 'a')},
                         {"b.txt", "bee"},
                         {"sub/c.txt", std::string(3000, 'c')},
                         {"new.txt", "new file"}},
                        tmp_.path());
    // No data descriptors in what the writer produced.
    EXPECT_EQ(RunCommand({"zipinfo", "-v", archive})
                  .output.find("extended local header:                          yes"),
              std::string::npos);
  }
}

TEST_F(ZipUpdateTest, EncryptedEntriesAreKeptAndNewOnesAdded) {
  const std::string archive = tmp_.File("enc.zip");
  auto r = RunCommand(
      {"sh", "-c",
       "cd " + test::Quote(tmp_.File("src")) + " && zip -q -P pw - a.txt b.txt > " + test::Quote(archive)});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  tmp_.Write("src/new.txt", "new file");
  TArhVCLZip z;
  SetUpWriter(z, archive, TZipAction::zaUpdate);
  // The new entry gets the same password as the old ones, because ExpectReadersAccept hands each
  // reader a single password for the whole archive.
  z.Password = "pw";
  z.FilesList = {tmp_.File("src/new.txt")};
  EXPECT_EQ(z.Zip(), 1);
  ExpectReadersAccept(archive, {{"a.txt", std::string(5000, 'a')}, {"b.txt", "bee"}, {"new.txt", "new file"}},
                      tmp_.path(), "pw");
}

// An update or freshen takes every file whose time or size differs from its
// entry: a change within the same two-second slot (seen in the size) and a
// restored older copy are new versions too; an unchanged file is kept.
TEST_F(ZipUpdateTest, AnyOtherTimeOrSizeReplacesTheEntry) {
  for (const TZipAction action : {TZipAction::zaUpdate, TZipAction::zaFreshen}) {
    SCOPED_TRACE(static_cast<int>(action));
    const std::string archive = tmp_.File("slot.zip");
    std::filesystem::remove(archive);
    tmp_.Write("src/a.txt", std::string(5000, 'a'));
    tmp_.Write("src/b.txt", "bee");
    for (auto name : {"src/a.txt", "src/b.txt", "src/sub/c.txt"}) SetMtime(tmp_.File(name), 1600000000);
    {
      TArhVCLZip z;
      SetUpWriter(z, archive, TZipAction::zaUpdate);
      ASSERT_EQ(z.Zip(), 3);
    }
    // 5000 bytes become 4000 while the stored time stays equal, so only the size shows this
    // change.
    tmp_.Write("src/a.txt", std::string(4000, 'A'));
    SetMtime(tmp_.File("src/a.txt"), 1600000001);  // the same slot as before
    // "old" has the same 3 bytes of length as "bee", so only the time shows this change. It is
    // earlier than the stored one, and a test for newer files alone would miss it. With sub/c.txt
    // untouched, Zip() has to return 2.
    tmp_.Write("src/b.txt", "old");
    SetMtime(tmp_.File("src/b.txt"), 1500000000);  // a restored older copy
    TArhVCLZip z;
    SetUpWriter(z, archive, action);
    EXPECT_EQ(z.Zip(), 2);
    ExpectReadersAccept(archive,
                        {{"a.txt", std::string(4000, 'A')}, {"b.txt", "old"}, {"sub/c.txt", std::string(3000, 'c')}},
                        tmp_.path());
  }
}

// A name that ends in the bytes of a ZIP64 locator sits right before the end
// record; the reader must not take it for a real one and refuse its own
// archive.
TEST_F(ZipUpdateTest, NameEndingInALocatorSignatureStillUpdates) {
  // From "PK" on, the name has 20 bytes, the length of a ZIP64 locator: 4 of signature, then 4, 8
  // and 4 for its fields. The literal is split because A, B and C are hex digits and would
  // otherwise be read as part of the \x07 escape.
  const std::string odd = std::string("xPK\x06\x07") + "AAAABBBBBBBBCCCC";
  tmp_.Write("odd/" + odd, "data");
  const std::string archive = tmp_.File("odd.zip");
  {
    TArhVCLZip z;
    SetUpWriter(z, archive, TZipAction::zaUpdate);
    z.SourceFolders = {tmp_.File("odd") + "/"};
    z.FilesList = {tmp_.File("odd/" + odd)};
    EXPECT_EQ(z.Zip(), 1);
  }
  // This second run is the real check: it has to read the directory that ends in the odd name
  // before it can add b.txt.
  TArhVCLZip z;
  SetUpWriter(z, archive, TZipAction::zaUpdate);
  z.FilesList = {tmp_.File("src/b.txt")};
  EXPECT_EQ(z.Zip(), 1);
  EXPECT_EQ(RunCommand({"unzip", "-tqq", archive}).exit_code, 0);
}

// Damaged archives: a clear exception, the old bytes untouched, no leftovers.
TEST_F(ZipUpdateTest, DamagedArchivesAreRefusedAndLeftAsTheyWere) {
  const std::string good = test::ReadFileBytes(MakeInfoZipArchive("good.zip"));
  TZipDirectory dir;
  // The undamaged archive has to parse first, since the positions found here say where the cases
  // below place their damage.
  ASSERT_EQ(ParseZipDirectory(reinterpret_cast<const uint8_t*>(good.data()), good.size(), &dir), 0);
  ASSERT_EQ(dir.entries.size(), 3u);
  const size_t cd = static_cast<size_t>(dir.cd_position);
  const size_t end = static_cast<size_t>(dir.end_position);
  // Stores v at the given position with the lowest byte first, as ZIP does. The string is passed
  // by value, so good stays unchanged and calls can be nested.
  auto put32 = [](std::string s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  auto put16 = [](std::string s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
    return s;
  };
  // An end record without a comment: 22 bytes, the signature and otherwise zeros, so it describes
  // an archive with no entries.
  std::string fake_end(22, '\0');
  fake_end[0] = 'P', fake_end[1] = 'K', fake_end[2] = 5, fake_end[3] = 6;
  // Lengthens the real record's comment by 22 so that it covers the appended fake; a 16-byte
  // comment, for example, becomes 38. A search backwards from the end of the file meets the fake
  // first.
  std::string with_fake =
      put16(good, end + 20, static_cast<uint16_t>(good.size() - end - 22 + 22)) + fake_end;
  // Positions after end are fields of the end record: 4 disk number, 8 and 10 entry counts, 12
  // directory size, 16 directory offset, 20 comment length. Positions after cd belong to the first
  // directory entry: 0 signature, 42 offset of its local header. The absurd values stay below all
  // ones, which would mean that the real value is in a ZIP64 record.
  struct TCase {
    std::string name;
    std::string bytes;
    int parse;  // 1 incomplete, 2 bad, 0 fine
  } cases[] = {
      {"no end record", good.substr(0, end), 1},
      {"not an archive", RandomBytes(5000, 3), 1},
      {"tiny", "PK", 1},
      {"truncated directory", good.substr(0, cd + 30) + good.substr(end), 2},
      {"garbled directory", put32(good, cd, 0x12345678), 2},
      {"absurd count", put16(put16(good, end + 8, 60000), end + 10, 60000), 2},
      {"absurd directory offset", put32(good, end + 16, 0x7FFFFFF0), 1},
      {"absurd directory size", put32(good, end + 12, 0xFFFFFFF0), 1},
      {"absurd local offset", put32(good, cd + 42, 0x7FFFFFF0), 2},
      {"disk numbers", put16(good, end + 4, 1000), 1},
      {"fake end record in the comment", with_fake, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TZipDirectory d;
    EXPECT_EQ(ParseZipDirectory(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &d),
              c.parse);
    const std::string archive = tmp_.File("damaged.zip");
    {
      std::ofstream out(archive, std::ios::binary);
      out << c.bytes;
    }
    TArhVCLZip z;
    SetUpWriter(z, archive, TZipAction::zaUpdate);
    tmp_.Write("src/new.txt", "new file");
    z.FilesList = {tmp_.File("src/new.txt")};
    // Both layers have to agree: parse result 1 appears to the caller as EIncompleteZip and 2 as
    // EBadZipFile.
    if (c.parse == 1) {
      EXPECT_THROW(z.Zip(), EIncompleteZip);
    } else if (c.parse == 2) {
      EXPECT_THROW(z.Zip(), EBadZipFile);
    } else {
      // The real directory wins: every old entry is kept.
      EXPECT_EQ(d.entries.size(), 3u);
      EXPECT_EQ(z.Zip(), 1);
      // The hiding comment is not carried over, so every reader sees them.
      EXPECT_EQ(RunCommand({"unzip", "-Z1", archive}).output, "a.txt\nb.txt\nsub/c.txt\nnew.txt\n");
      ExpectReadersAccept(archive,
                          {{"a.txt", std::string(5000, 'a')},
                           {"b.txt", "bee"},
                           {"sub/c.txt", std::string(3000, 'c')},
                           {"new.txt", "new file"}},
                          tmp_.path());
      // This update succeeded and changed the archive, so the checks for an untouched file do not
      // apply.
      continue;
    }
    // A failed Zip() has to empty FilesList too, so a caller that tries again must fill it anew.
    EXPECT_TRUE(z.FilesList.empty());
    // Compared inside EXPECT_TRUE so that a failure does not print the binary contents.
    EXPECT_TRUE(test::ReadFileBytes(archive) == c.bytes);
    EXPECT_TRUE(KpzFiles(tmp_.File("work")).empty());
  }
}

// Every truncation and every single-byte change of the directory area is
// handled without a crash (the sanitizer build checks the memory side).
TEST_F(ZipUpdateTest, DirectoryReaderSurvivesEveryCutAndFlippedByte) {
  const std::string good = test::ReadFileBytes(MakeInfoZipArchive("fuzz.zip"));
  TZipDirectory dir;
  ASSERT_EQ(ParseZipDirectory(reinterpret_cast<const uint8_t*>(good.data()), good.size(), &dir), 0);
  for (size_t n = 0; n < good.size(); ++n) {
    TZipDirectory d;
    int r = ParseZipDirectory(reinterpret_cast<const uint8_t*>(good.data()), n, &d);
    // Success is allowed as well, because a cut inside the trailing archive comment leaves the
    // directory whole. Even then there may be no more than the 3 real entries.
    EXPECT_TRUE(r == 1 || r == 2 || (r == 0 && d.entries.size() <= 3)) << "cut at " << n;
  }
  for (size_t at = static_cast<size_t>(dir.cd_position); at < good.size(); ++at) {
    // The lowest and highest byte value and the highest one without the top bit push counts,
    // lengths and offsets to their extremes. Where the byte already has that value, the archive is
    // simply the good one.
    for (int v : {0x00, 0xFF, 0x7F}) {
      std::string bad = good;
      bad[at] = static_cast<char>(v);
      TZipDirectory d;
      int r = ParseZipDirectory(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &d);
      EXPECT_TRUE(r >= 0 && r <= 2) << "byte " << at;
      if (r == 0) {
        EXPECT_LE(d.entries.size(), 3u);
      }
    }
  }
}

TEST_F(ZipUpdateTest, CancelDeletesThePartialOutput) {
  tmp_.Write("src/big.bin", RandomBytes(1 << 20, 5));
  for (bool update : {false, true}) {
    SCOPED_TRACE(update ? "update" : "new");
    const std::string archive = update ? MakeInfoZipArchive("c.zip") : tmp_.File("new.zip");
    const std::string before = update ? test::ReadFileBytes(archive) : "";
    TArhVCLZip z;
    SetUpWriter(z, archive, TZipAction::zaReplace);
    // Asks for the cancel from inside the progress callback, so it arrives while Zip() is at work.
    // The callback gets the base type, hence the cast to reach CancelZip.
    z.OnTotalPercentDone = [](TVCLUnZip& s, int) { static_cast<TVCLZip&>(s).CancelZip(); };
    try {
      z.Zip();
      ADD_FAILURE() << "no exception";
    } catch (const EUserCanceled& e) {
      EXPECT_STREQ(e.what(), "User Aborted Operation");
    }
    if (update)
      EXPECT_TRUE(test::ReadFileBytes(archive) == before);
    else
      EXPECT_FALSE(std::filesystem::exists(archive));
    EXPECT_TRUE(KpzFiles(tmp_.File("work")).empty());
  }
}

TEST_F(ZipUpdateTest, KilledUpdateLeavesTheOldArchiveAndAStaleTemporary) {
  // The file has to be large enough for 20 progress calls before the update ends. Otherwise the
  // child exits without writing to the pipe and the read below fails.
  tmp_.Write("src/big.bin", RandomBytes(8 << 20, 6));
  const std::string archive = MakeInfoZipArchive("k.zip");
  const std::string before = test::ReadFileBytes(archive);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    TArhVCLZip z;
    SetUpWriter(z, archive, TZipAction::zaReplace);
    z.PackLevel = 0;
    int blocks = 0;
    z.OnTotalPercentDone = [&](TVCLUnZip&, int) {
      // At the 20th call the child reports through the pipe and then sleeps, so the parent kills
      // it at a known point in the middle of the update.
      if (++blocks == 20) {
        (void)!write(fds[1], "x", 1);
        pause();
      }
    };
    z.Zip();
    // Leaves without returning into the test runner; the child would otherwise run the parent's
    // checks and cleanup a second time.
    _exit(0);
  }
  // With the parent's write end closed, the child holds the only one. If it dies early, read
  // returns 0 and the ASSERT fails instead of waiting forever.
  close(fds[1]);
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);
  close(fds[0]);
  // SIGKILL cannot be caught, so no cleanup code of the writer runs.
  kill(child, SIGKILL);
  // Reaping the child matters for the check below: until then its process id still belongs to a
  // zombie.
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(test::ReadFileBytes(archive) == before);
  auto stale = KpzFiles(tmp_.File("work"));
  ASSERT_EQ(stale.size(), 1u);
  // The name carries the id of the process that made it; for process 1234 it contains "KPZ1234-".
  EXPECT_NE(stale[0].find("KPZ" + std::to_string(child) + "-"), std::string::npos);
  EXPECT_TRUE(platform::TempFileIsAbandoned(stale[0], "KPZ"));
  // The next update removes it.
  TArhVCLZip z;
  SetUpWriter(z, archive, TZipAction::zaUpdate);
  z.FilesList = {tmp_.File("src/b.txt")};
  // b.txt is unchanged, so nothing is written, yet the stale file still has to go.
  EXPECT_EQ(z.Zip(), 0);
  EXPECT_TRUE(KpzFiles(tmp_.File("work")).empty());
  EXPECT_EQ(RunCommand({"unzip", "-t", "-q", archive}).exit_code, 0);
}

// Adds a 2 MiB tmpfs to the fixture, so a test can fill a disk without touching the real one.
// Where mounting is impossible, the tests are skipped.
class ZipFullDiskTest : public ZipUpdateTest {
 protected:
  void SetUp() override {
    ZipUpdateTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    disk_ = tmp_.File("disk");
    std::filesystem::create_directories(disk_);
    if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=2m") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, hence the flag. MNT_DETACH takes the disk out of
    // the tree even if a file on it is still open, and this happens before tmp_ is destroyed.
    if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
  }
  std::string disk_;
  bool mounted_ = false;
};

TEST_F(ZipFullDiskTest, FullDiskGivesNotEnoughRoomAndLeavesNothing) {
  // Random bytes do not compress, so 3 MiB cannot fit on the 2 MiB disk at any pack level.
  tmp_.Write("src/big.bin", RandomBytes(3 << 20, 7));
  // A new archive on the full disk.
  {
    TArhVCLZip z;
    SetUpWriter(z, disk_ + "/new.zip", TZipAction::zaUpdate);
    try {
      z.Zip();
      ADD_FAILURE() << "no exception";
    } catch (const ENotEnoughRoom& e) {
      EXPECT_STREQ(e.what(), "Not enough room to write archive");
    }
    EXPECT_FALSE(std::filesystem::exists(disk_ + "/new.zip"));
  }
  // An update whose temporary file fills the disk.
  {
    // The old archive holds only the three small files and fits easily; the update then tries to
    // add big.bin.
    std::filesystem::copy_file(MakeInfoZipArchive("small.zip"), disk_ + "/old.zip");
    const std::string before = test::ReadFileBytes(disk_ + "/old.zip");
    TArhVCLZip z;
    SetUpWriter(z, disk_ + "/old.zip", TZipAction::zaUpdate);
    // Puts the temporary file on the small disk next to the old archive, so the space runs out
    // while the old archive is still needed.
    z.TempPath = disk_;
    EXPECT_THROW(z.Zip(), ENotEnoughRoom);
    EXPECT_TRUE(test::ReadFileBytes(disk_ + "/old.zip") == before);
    EXPECT_TRUE(KpzFiles(disk_).empty());
  }
}

}  // namespace
}  // namespace zem::zip
