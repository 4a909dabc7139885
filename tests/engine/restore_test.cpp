// Getting files back: round trips through our writer, archives of other
// tools, damage found by a check, hostile names, conflicts, and a restore
// that is canceled or killed midway.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/restore.h"
#include "platform/restore_root.h"
#include "tasks/arh_record.h"
#include "support/temp_dir.h"
#include "zip/vcl_zip.h"
#include "zip/zip_readers.h"

namespace zem {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::TTempDir;

// Packs small trees, with the project's writer or with other tools, restores them into fresh
// folders and compares the result with the source file by file. The fixture gives each test a
// temporary folder with the sources under src, Pack to make an archive of them and Restore to
// bring it back; Snapshot turns a folder into a map so that two trees can be compared by name. The
// tests for damage change single bytes of finished archives, and those for hostile names and
// cancellation also look at what must not be there afterwards. Task archives and copy folders go
// through the same restore calls.
struct TFileFacts {
  std::string bytes;
  unsigned mode = 0;
  int64_t mtime = 0;
  bool is_dir = false;
};

// Every file and folder below root: relative name -> what it holds.
std::map<std::string, TFileFacts> Snapshot(const std::string& root) {
  std::map<std::string, TFileFacts> out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    // lstat describes a link itself and not what it points to, so the type, mode and time belong
    // to the name found in the tree.
    lstat(e.path().c_str(), &st);
    TFileFacts f;
    f.is_dir = S_ISDIR(st.st_mode);
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky, so modes
    // compare as chmod sets them.
    f.mode = st.st_mode & 07777;
    f.mtime = st.st_mtime;
    if (!f.is_dir) f.bytes = test::ReadFileBytes(e.path());
    out[fs::relative(e.path(), root).string()] = f;
  }
  return out;
}

void SetTimes(const std::string& path, time_t when) {
  // Access and modification time get the same whole second, with no nanoseconds. The assertion
  // below leaves only this helper when it fails; the test that called it goes on, already marked
  // as failed.
  const struct timespec t[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class RestoreTest : public ::testing::Test {
 protected:
  // A tree with Cyrillic and Latin-1 names, blanks, an empty folder, an
  // empty file, private and executable files; odd-second times.
  void MakeTree() {
    tmp_.Write("src/Отчёт за май.txt", test::MixedBytes(300000, 1));
    // Latin-1 letters and Cyrillic in one name are more than a single DOS code page such as 866
    // can hold, so this name tests what happens with OEMConvert when conversion alone would lose
    // letters.
    tmp_.Write("src/café crème/Ünïcode файл.txt", "utf8 only");
    tmp_.Write("src/café crème/big.bin", test::MixedBytes(3 << 20, 2));
    tmp_.Write("src/empty.txt", "");
    tmp_.Write("src/bin/run.sh", "#!/bin/sh\necho hi\n");
    tmp_.Write("src/secret.key", "private");
    fs::create_directories(tmp_.File("src/пустая папка"));
    chmod(tmp_.File("src/bin/run.sh").c_str(), 0755);
    chmod(tmp_.File("src/secret.key").c_str(), 0600);
    chmod(tmp_.File("src/пустая папка").c_str(), 0700);
    // Steps of 3 from an odd start give even and odd seconds in turn: ...268, ...271, ...274. The
    // DOS time of a ZIP entry counts in steps of two seconds, so the odd ones come back exactly
    // only if a finer time is stored as well.
    time_t when = 1262347265;
    for (auto& e : fs::recursive_directory_iterator(tmp_.File("src")))
      if (!e.is_directory()) SetTimes(e.path(), when += 3);
    // Folder times are set last, because creating a file or folder inside a folder changes its
    // modification time.
    for (const char* d : {"src/café crème", "src/bin", "src/пустая папка"}) SetTimes(tmp_.File(d), when += 5);
  }
  // Packs everything below src into an archive beside it, so the archive can never pack itself. A
  // failed packing marks the test as failed but still returns the path, and the caller carries on
  // with it.
  std::string Pack(const std::string& name, bool oem, const std::string& password = "",
                   zip::TZipEncryption encryption = zip::TZipEncryption::kPkware) {
    const std::string archive = tmp_.File(name);
    zip::TArhVCLZip z;
    z.SetZipName(archive);
    z.TempPath = tmp_.path();
    z.IncludeHiddenFiles = z.IncludeSysFiles = true;
    z.SourceFolders = {tmp_.File("src") + "/"};
    z.SetStorePaths(true);
    z.Recurse = true;
    // Without entries of their own, the empty folder would be lost and the other folders would
    // have no mode or time to restore.
    z.AddDirEntriesOnRecurse = true;
    z.OEMConvert = oem;
    z.StoreUnixModes = true;
    z.Password = password;
    z.Encryption = encryption;
    z.FilesList = {tmp_.File("src") + "/*.*"};
    EXPECT_GT(z.Zip(), 0);
    return archive;
  }
  // Restores the whole archive without a password. Tests that need a password, a selection or a
  // question about conflicts fill a TRestoreRequest themselves.
  TRestoreReport Restore(const std::string& archive, const std::string& to,
                         TConflictChoice conflicts = TConflictChoice::kKeep) {
    TRestoreRequest r;
    r.archive = archive;
    r.destination = to;
    r.conflicts = conflicts;
    return RestoreArchive(r);
  }
  TTempDir tmp_;
};

TEST_F(RestoreTest, OurArchivesComeBackExactly) {
  MakeTree();
  const auto source = Snapshot(tmp_.File("src"));
  for (bool oem : {true, false}) {
    SCOPED_TRACE(oem ? "OEMConvert" : "UTF-8");
    const std::string archive = Pack(oem ? "oem.zip" : "utf8.zip", oem);
    const std::string to = tmp_.File(oem ? "to-oem" : "to-utf8");
    const TRestoreReport r = Restore(archive, to);
    EXPECT_TRUE(r.ok()) << r.error << (r.failed.empty() ? "" : r.failed[0].reason);
    // Only files are counted. The tree has six files and three folders, so the snapshots compared
    // below hold nine names each.
    EXPECT_EQ(r.files, 6);
    const auto back = Snapshot(to);
    // Equal sizes together with finding every source name show that nothing is missing and nothing
    // extra was made.
    ASSERT_EQ(back.size(), source.size());
    for (const auto& [name, want] : source) {
      auto it = back.find(name);
      ASSERT_NE(it, back.end()) << "missing " << name;
      EXPECT_EQ(it->second.is_dir, want.is_dir) << name;
      // Compared inside EXPECT_TRUE, so that a mismatch prints the name and not megabytes of
      // binary data.
      EXPECT_TRUE(it->second.bytes == want.bytes) << name;
      EXPECT_EQ(it->second.mode, want.mode) << name;
      EXPECT_EQ(it->second.mtime, want.mtime) << name;
    }
    // A verify of the same archive is clean.
    const TVerifyReport v = VerifyArchive(archive, {});
    EXPECT_TRUE(v.ok()) << v.Summary();
    EXPECT_EQ(v.Summary(), "OK");
  }
}

TEST_F(RestoreTest, ArchivesOfOtherToolsAreRead) {
  MakeTree();
  const std::string src = tmp_.File("src");
  // Unseekable offers zipfile only write, so it cannot go back to fill sizes and CRC into the
  // local header and puts them behind the data. A reader has to cope with a local header that does
  // not yet tell them.
  const std::string py = R"(
import sys, zipfile, io
class Unseekable(io.RawIOBase):
    def __init__(s, f): s.f = f
    def writable(s): return True
    def write(s, b): return s.f.write(b)
# Streamed (data descriptors), a forced ZIP64 entry, a stored entry.
with open(sys.argv[1], 'wb') as raw:
    with zipfile.ZipFile(Unseekable(raw), 'w', zipfile.ZIP_DEFLATED) as z:
        with z.open('stream/Отчёт.txt', 'w') as f: f.write(b'streamed ' * 5000)
        with z.open(zipfile.ZipInfo('big64.bin', (2020, 5, 6, 7, 8, 10)), 'w', force_zip64=True) as f:
            f.write(bytes(range(256)) * 400)
        z.writestr(zipfile.ZipInfo('stored.txt'), b'as is', compress_type=zipfile.ZIP_STORED)
)";
  struct TTool {
    const char* name;
    std::string path;
    std::vector<std::string> argv;
  };
  const std::string zip_a = tmp_.File("infozip.zip"), sz = tmp_.File("7z.zip"), bt = tmp_.File("bsdtar.zip"),
                    pz = tmp_.File("python.zip");
  // Every tool runs from inside src, so stored names are relative to it and match the keys of the
  // snapshot. The archives lie outside src and do not get packed into themselves.
  const TTool tools[] = {
      {"zip", zip_a, {"sh", "-c", "cd " + test::Quote(src) + " && zip -q -r " + test::Quote(zip_a) + " ."}},
      {"7z", sz, {"sh", "-c", "cd " + test::Quote(src) + " && 7z a -tzip -bd " + test::Quote(sz) + " . >/dev/null"}},
      {"bsdtar", bt, {"sh", "-c", "cd " + test::Quote(src) + " && bsdtar --format zip -cf " + test::Quote(bt) + " ."}},
  };
  const auto source = Snapshot(src);
  for (const TTool& t : tools) {
    SCOPED_TRACE(t.name);
    auto made = RunCommand(t.argv);
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const std::string& path = t.path;
    EXPECT_TRUE(VerifyArchive(path, {}).ok()) << VerifyArchive(path, {}).Summary();
    const std::string to = tmp_.File(std::string("to-") + t.name);
    const TRestoreReport r = Restore(path, to);
    EXPECT_TRUE(r.ok()) << r.error << (r.failed.empty() ? "" : r.failed[0].name + ": " + r.failed[0].reason);
    const auto back = Snapshot(to);
    // Looser than the round trip of our own archives: times, folder modes and the number of names
    // are not compared, since tools differ in what they store about them.
    for (const auto& [name, want] : source) {
      auto it = back.find(name);
      ASSERT_NE(it, back.end()) << "missing " << name;
      EXPECT_TRUE(it->second.bytes == want.bytes) << name;
      if (!want.is_dir) EXPECT_EQ(it->second.mode, want.mode) << name;
    }
  }
  auto made = RunCommand({test::kPython, "-c", py, pz});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  EXPECT_TRUE(VerifyArchive(pz, {}).ok()) << VerifyArchive(pz, {}).Summary();
  const TRestoreReport r = Restore(pz, tmp_.File("to-python"));
  EXPECT_TRUE(r.ok()) << r.error << (r.failed.empty() ? "" : r.failed[0].reason);
  // The same bytes the script wrote with bytes(range(256)) * 400: 400 rounds of 0 to 255, 102400
  // bytes in all.
  std::string want64;
  for (int i = 0; i < 400; ++i)
    for (int b = 0; b < 256; ++b) want64.push_back(static_cast<char>(b));
  EXPECT_TRUE(tmp_.Read("to-python/big64.bin") == want64);
  EXPECT_EQ(tmp_.Read("to-python/stored.txt"), "as is");
  // "streamed " is 9 bytes long and was written 5000 times, which makes 45000.
  EXPECT_EQ(tmp_.Read("to-python/stream/Отчёт.txt").size(), 45000u);
}

TEST_F(RestoreTest, VerifyNamesTheDamagedEntryAndRestoreSkipsIt) {
  MakeTree();
  const std::string archive = Pack("flip.zip", false);
  // One byte in the middle of the big deflated entry.
  zip::TZipReader reader;
  ASSERT_TRUE(reader.Open(archive).ok());
  // The spot is the start of the local header, plus its 30 fixed bytes, plus the name, plus half
  // the compressed size. An extra field is not counted, which moves the spot by a few bytes only
  // and keeps it inside the data. Zero can mean "not found", because a hit gives at least 30.
  uint64_t where = 0;
  for (const auto& e : reader.Entries())
    if (e.name == "café crème/big.bin") where = e.local_offset + 30 + e.name.size() + e.compressed_size / 2;
  ASSERT_NE(where, 0u);
  {
    std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(where));
    char c;
    f.get(c);
    // Reading moved the position on by one, and a file stream needs a seek between reading and
    // writing anyway.
    f.seekp(static_cast<std::streamoff>(where));
    // XOR with a value other than zero changes the byte whatever it was, so the damage is certain.
    f.put(static_cast<char>(c ^ 0x55));
  }
  const TVerifyReport v = VerifyArchive(archive, {});
  ASSERT_EQ(v.damaged.size(), 1u) << v.Summary();
  EXPECT_EQ(v.damaged[0].name, "café crème/big.bin");
  EXPECT_NE(v.Summary().find("café crème/big.bin: "), std::string::npos);
  // The restore goes on past the damaged entry: it is reported as failed and gets no file, while
  // the entries around it are restored as usual.
  const TRestoreReport r = Restore(archive, tmp_.File("to"));
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].name, "café crème/big.bin");
  EXPECT_FALSE(fs::exists(tmp_.File("to/café crème/big.bin")));
  EXPECT_EQ(tmp_.Read("to/secret.key"), "private");
  // No half-written file of it under any name.
  for (auto& e : fs::directory_iterator(tmp_.File("to/café crème")))
    EXPECT_EQ(e.path().filename().string().find("big.bin"), std::string::npos) << e.path();
}

TEST_F(RestoreTest, PasswordsAreCheckedAndUsed) {
  tmp_.Write("src/a.txt", test::MixedBytes(50000, 3));
  for (auto encryption : {zip::TZipEncryption::kPkware, zip::TZipEncryption::kAes256}) {
    const bool aes = encryption == zip::TZipEncryption::kAes256;
    SCOPED_TRACE(aes ? "AES-256" : "PKWARE");
    const std::string archive = Pack(aes ? "aes.zip" : "pk.zip", false, "s3cret", encryption);
    struct TCase {
      const char* password;
      const char* summary;
    };
    // The messages differ for a missing and for a wrong password, so a user can be told which of
    // the two it is.
    for (const TCase& c : {TCase{"", "a.txt: encrypted, no password given"},
                           TCase{"wrong", "a.txt: wrong password"}, TCase{"s3cret", "OK"}}) {
      SCOPED_TRACE(c.password);
      TReadSettings s;
      s.password = c.password;
      EXPECT_EQ(VerifyArchive(archive, s).Summary(), c.summary);
    }
    const std::string to = tmp_.File(aes ? "to-aes" : "to-pk");
    TRestoreRequest r;
    r.archive = archive;
    r.destination = to;
    r.read.password = "s3cret";
    EXPECT_TRUE(RestoreArchive(r).ok());
    // The bytes are compared with the source, since a restore that reports success might still
    // have decrypted wrongly.
    EXPECT_TRUE(tmp_.Read((aes ? "to-aes" : "to-pk") + std::string("/a.txt")) == tmp_.Read("src/a.txt"));
    if (aes) {
      // A flipped byte of cipher text fails the authentication code.
      zip::TZipReader reader;
      ASSERT_TRUE(reader.Open(archive).ok());
      const auto& e = reader.Entries().front();
      EXPECT_TRUE(e.aes);
      std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
      // After the 30 fixed bytes and the name come the 11 bytes of the AES extra field. Another 40
      // go past the 16-byte salt and the 2-byte password check of AES-256, so the flip hits cipher
      // text and the password is still accepted. For a.txt this is 30 + 5 + 11 + 40 = 86 bytes
      // after the start of the entry.
      const auto at = static_cast<std::streamoff>(e.local_offset + 30 + e.name.size() + 11 + 40);
      f.seekg(at);
      char b;
      f.get(b);
      f.seekp(at);
      f.put(static_cast<char>(b ^ 1));
      // Closed before the check, because the changed byte may still sit in the stream's buffer and
      // the reader would see the old one on disk.
      f.close();
      TReadSettings s;
      s.password = "s3cret";
      const std::string summary = VerifyArchive(archive, s).Summary();
      // The code, or inflating the altered bytes, finds it first.
      EXPECT_TRUE(summary == "a.txt: authentication failed" || summary == "a.txt: compressed data damaged")
          << summary;
    }
  }
}

// The traditional cipher's check is one byte, so a wrong password passes it
// on one entry in 256. An archive is made where it does on the smallest
// entry: the password check still refuses it, from the other entries.
TEST_F(RestoreTest, AWrongPasswordPassingOneEntrysCheckIsStillRefused) {
  // Four entries, so that three remain to refuse the password when the smallest lets it through.
  // All three passing by chance as well would happen about once in 256 * 256 * 256, or 16.7
  // million.
  for (int i = 1; i <= 4; ++i) tmp_.Write("src/f" + std::to_string(i) + ".txt", std::string(i, 'x'));
  TReadSettings wrong, right;
  wrong.password = "wrong";
  right.password = "s3cret";
  const auto passes_first_check = [&](const std::string& archive) {
    zip::TZipReader reader;
    reader.password = wrong.password;
    if (!reader.Open(archive).ok()) return false;
    const auto& entries = reader.Entries();
    size_t smallest = 0;
    for (size_t i = 1; i < entries.size(); ++i)
      if (entries[i].compressed_size < entries[smallest].compressed_size) smallest = i;
    // The callback stops at the first data by returning false, so a password that passes the check
    // usually ends in some other error. Only kBadPassword counts as refused here; every other
    // outcome counts as passed.
    return reader.ReadEntry(smallest, [](const uint8_t*, size_t) { return false; }).error !=
           zip::TEntryError::kBadPassword;
  };
  // Each packing draws new random headers: about 256 tries find one.
  std::string archive;
  // With a chance of one in 256 per try, 5000 tries all fail about three times in a billion, so
  // the limit only guards against an endless loop.
  for (int tries = 0; tries < 5000 && archive.empty(); ++tries) {
    fs::remove(tmp_.File("check.zip"));
    const std::string made = Pack("check.zip", false, right.password);
    if (passes_first_check(made)) archive = made;
  }
  ASSERT_FALSE(archive.empty()) << "no archive whose smallest entry lets the wrong password pass";
  EXPECT_EQ(CheckPassword(archive, wrong), TPasswordCheck::kWrong);
  EXPECT_EQ(CheckPassword(archive, right), TPasswordCheck::kOpens);
}

// AES archives of this writer (256 bits), of 7-Zip (128 and 256) and of
// bsdtar: verified with the password, refused without it or with another,
// restored byte for byte; a changed byte fails the authentication.
TEST_F(RestoreTest, AesArchivesOfEveryMakerAreReadWithTheirPassword) {
  tmp_.Write("src/a.txt", test::MixedBytes(50000, 3));
  tmp_.Write("src/sub/b.bin", test::MixedBytes(3 << 20, 4));
  tmp_.Write("src/empty.txt", "");
  const std::string src = tmp_.File("src");
  struct TMaker {
    const char* name;
    std::string command;  // empty: this writer
  } makers[] = {
      {"ours", ""},
      {"7z AES-128", "7z a -tzip -bd -mem=AES128 -ppw ARCHIVE . >/dev/null"},
      {"7z AES-256", "7z a -tzip -bd -mem=AES256 -ppw ARCHIVE . >/dev/null"},
      {"bsdtar", "bsdtar --format zip --options zip:encryption=aes256 --passphrase pw -cf ARCHIVE ."},
  };
  for (const TMaker& m : makers) {
    SCOPED_TRACE(m.name);
    const std::string archive = tmp_.File(std::string("aes-") + m.name + ".zip");
    if (m.command.empty()) {
      // Not made with Pack, which would add folder entries: here only the three files are stored,
      // and Zip must return exactly 3.
      zip::TArhVCLZip z;
      z.SetZipName(archive);
      z.SourceFolders = {src + "/"};
      z.SetStorePaths(true);
      z.Recurse = true;
      z.Password = "pw";
      z.Encryption = zip::TZipEncryption::kAes256;
      z.FilesList = {src + "/*.*"};
      ASSERT_EQ(z.Zip(), 3);
    } else {
      std::string cmd = m.command;
      // 7 is the length of the word ARCHIVE. The path is quoted because the names of the makers,
      // and so of the archives, contain blanks.
      cmd.replace(cmd.find("ARCHIVE"), 7, test::Quote(archive));
      const auto made = RunCommand({"sh", "-c", "cd " + test::Quote(src) + " && " + cmd});
      ASSERT_EQ(made.exit_code, 0) << made.output;
    }
    // Only the refusal is asked for, not its wording.
    for (const char* password : {"", "wrong"}) {
      TReadSettings s;
      s.password = password;
      const TVerifyReport bad = VerifyArchive(archive, s);
      EXPECT_FALSE(bad.ok()) << password;
    }
    TReadSettings s;
    s.password = "pw";
    EXPECT_TRUE(VerifyArchive(archive, s).ok()) << VerifyArchive(archive, s).Summary();
    TRestoreRequest r;
    r.archive = archive;
    r.destination = tmp_.File(std::string("to-") + m.name);
    r.read.password = "pw";
    EXPECT_TRUE(RestoreArchive(r).ok());
    for (const char* name : {"a.txt", "sub/b.bin", "empty.txt"})
      EXPECT_TRUE(tmp_.Read(std::string("to-") + m.name + "/" + name) == tmp_.Read(std::string("src/") + name))
          << name;
  }
  // A changed byte in the middle of the large entry's cipher text.
  const std::string ours = tmp_.File("aes-ours.zip");
  {
    std::fstream file(ours, std::ios::in | std::ios::out | std::ios::binary);
    // sub/b.bin is 3 MiB of input beside 50000 bytes and an empty file, so half the length of the
    // archive falls into its data. The block around this closes the stream, which puts the byte on
    // disk before the check.
    const auto at = static_cast<std::streamoff>(fs::file_size(ours) / 2);
    file.seekg(at);
    char c = 0;
    file.get(c);
    file.seekp(at);
    file.put(static_cast<char>(c ^ 0x01));
  }
  TReadSettings s;
  s.password = "pw";
  const TVerifyReport report = VerifyArchive(ours, s);
  // Exactly one: the damage must not make the entries before and after it look bad.
  ASSERT_EQ(report.damaged.size(), 1u) << report.Summary();
  EXPECT_EQ(report.damaged[0].name, "sub/b.bin");
}

// Names that climb out, absolute names, a link that leads out and a path
// through it, and a link already in the destination that leads out: each is
// refused, the rest restored, and nothing appears outside.
TEST_F(RestoreTest, HostileArchiveWritesNothingOutside) {
  const std::string outside = tmp_.File("outside");
  fs::create_directories(outside);
  const std::string to = tmp_.File("dest");
  fs::create_directories(to);
  // This link exists before the restore starts. mounted/evil2 would follow it out of the
  // destination although its name looks harmless.
  fs::create_directory_symlink(outside, to + "/mounted");
  const std::string archive = tmp_.File("hostile.zip");
  // link() builds a symbolic link entry: system 3 is Unix, and the upper 16 bits of the external
  // attributes hold the Unix mode, where 0o120000 means a link. The entry's content is the target.
  // The second argument is the folder outside, used for an absolute name and an absolute target.
  const std::string py = R"(
import sys, zipfile
def link(name, target):
    i = zipfile.ZipInfo(name)
    i.create_system = 3
    i.external_attr = (0o120777 << 16)
    return i, target
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('good.txt', 'fine')
    z.writestr('../x', 'up')
    z.writestr('sub/../../y', 'up2')
    z.writestr(sys.argv[2] + '/abs', 'absolute')
    z.writestr(*link('out', sys.argv[2]))
    z.writestr('out/evil', 'through the link')
    z.writestr(*link('rel', '../../outside'))
    z.writestr('mounted/evil2', 'through an old link')
    z.writestr(*link('inside', 'good.txt'))
)";
  auto made = RunCommand({test::kPython, "-c", py, archive, outside});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const TRestoreReport r = Restore(archive, to);
  EXPECT_FALSE(r.ok());
  std::set<std::string> refused;
  for (const auto& p : r.refused) refused.insert(p.name);
  // Compared as a whole set, so an entry refused without need fails the test too. good.txt,
  // out/evil and the link inside are missing from it because they are restored.
  EXPECT_EQ(refused, (std::set<std::string>{"../x", "sub/../../y", outside + "/abs", "out", "rel",
                                            "mounted/evil2"}));
  EXPECT_EQ(tmp_.Read("dest/good.txt"), "fine");
  // A link whose target stays within the destination is allowed and comes back as a link, not as a
  // copy of the file.
  EXPECT_EQ(fs::read_symlink(to + "/inside"), "good.txt");
  EXPECT_TRUE(fs::is_empty(outside));
  // From dest, ../x would land beside dest, and sub/../../y also climbs one folder further than it
  // went down, so both would appear here.
  EXPECT_FALSE(fs::exists(tmp_.File("x")));
  EXPECT_FALSE(fs::exists(tmp_.File("y")));
  // "out" was refused as a link, so "out/evil" became a plain folder inside.
  EXPECT_EQ(tmp_.Read("dest/out/evil"), "through the link");
}

TEST_F(RestoreTest, ConflictsAreKeptReplacedOrKeptBoth) {
  tmp_.Write("src/a.txt", "from the archive");
  tmp_.Write("src/b.txt", "b new");
  const std::string archive = Pack("c.zip", false);
  struct TCase {
    const char* label;
    TConflictChoice choice;
    const char* a_after;
    const char* both_name;
  };
  // In each round a.txt already exists with other content and b.txt does not, so one archive shows
  // both the conflict and the plain case.
  for (const TCase& c : {TCase{"keep", TConflictChoice::kKeep, "mine", nullptr},
                         TCase{"replace", TConflictChoice::kReplace, "from the archive", nullptr},
                         TCase{"both", TConflictChoice::kKeepBoth, "mine", "a (2).txt"}}) {
    SCOPED_TRACE(c.label);
    const std::string to = tmp_.File(std::string("to-") + c.label);
    tmp_.Write(std::string("to-") + c.label + "/a.txt", "mine");
    std::vector<std::string> asked;
    TRestoreRequest r;
    r.archive = archive;
    r.destination = to;
    // The callback gets the names that are already there, and its answer decides what happens to
    // them. b.txt must not be asked about.
    r.ask = [&](const std::vector<std::string>& existing) {
      asked = existing;
      return c.choice;
    };
    const TRestoreReport rep = RestoreArchive(r);
    EXPECT_EQ(asked, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(tmp_.Read(std::string("to-") + c.label + "/a.txt"), c.a_after);
    EXPECT_EQ(tmp_.Read(std::string("to-") + c.label + "/b.txt"), "b new");
    EXPECT_EQ(rep.kept.size(), c.choice == TConflictChoice::kKeep ? 1u : 0u);
    // A file left as it was is not a file restored, so keeping one is enough to make the report
    // not ok, though nothing failed.
    EXPECT_EQ(rep.ok(), c.choice != TConflictChoice::kKeep);
    // The number goes before the extension, so the second copy keeps its file type.
    if (c.both_name)
      EXPECT_EQ(tmp_.Read(std::string("to-") + c.label + "/" + c.both_name), "from the archive");
  }
}

TEST_F(RestoreTest, SelectionTakesFoldersAndNamesWhatIsMissing) {
  MakeTree();
  const std::string archive = Pack("sel.zip", false);
  TRestoreRequest r;
  r.archive = archive;
  r.destination = tmp_.File("to");
  // One folder with a trailing slash, one file and one name the archive does not have. The first
  // two are restored in spite of the third, but the report is not ok.
  r.selection = {"café crème/", "secret.key", "nothing/here"};
  const TRestoreReport rep = RestoreArchive(r);
  EXPECT_EQ(rep.missing, std::vector<std::string>{"nothing/here"});
  EXPECT_FALSE(rep.ok());
  // Two files below the folder and secret.key.
  EXPECT_EQ(rep.files, 3);
  EXPECT_TRUE(fs::exists(tmp_.File("to/café crème/big.bin")));
  EXPECT_FALSE(fs::exists(tmp_.File("to/empty.txt")));
}

// A canceled restore, and one killed in the middle of a large file, leave
// nothing behind.
TEST_F(RestoreTest, CanceledOrKilledRestoreLeavesNoPartialFile) {
  // Random bytes hardly compress, and 24 MiB leave a long way to go when the restore is stopped
  // after 4 MiB.
  tmp_.Write("src/huge.bin", test::RandomBytes(24 << 20, 9));
  const std::string archive = Pack("h.zip", false);
  const std::string to = tmp_.File("to");
  std::atomic<bool> cancel{false};
  TRestoreRequest r;
  r.archive = archive;
  r.destination = to;
  r.read.threads = 1;
  r.read.cancel = &cancel;
  r.read.progress = [&](int64_t done, int64_t) {
    if (done >= (4 << 20)) cancel = true;
  };
  const TRestoreReport rep = RestoreArchive(r);
  EXPECT_TRUE(rep.canceled);
  EXPECT_FALSE(rep.ok());
  EXPECT_TRUE(fs::is_empty(to)) << "the temporary file is removed too";

  // The pipe lets the child say that it is in the middle of the file. Killing it after a fixed
  // wait could hit too early or too late.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    TRestoreRequest k = r;
    // cancel was set by the first run and the forked child has a copy of it, so with the pointer
    // left in place the second restore would stop at once.
    k.read.cancel = nullptr;
    // After one byte to the parent the child sleeps inside the callback, with the file half
    // written, until the signal ends it.
    k.read.progress = [&](int64_t done, int64_t) {
      if (done >= (4 << 20)) {
        (void)!write(fds[1], "x", 1);
        pause();
      }
    };
    RestoreArchive(k);
    // Reached only if the restore ends before the kill. _exit keeps the child from running the
    // rest of the test and the destructors that belong to the parent.
    _exit(0);
  }
  // With the parent's writing end closed, read returns 0 and the test fails if the child dies
  // early; otherwise it would wait forever.
  close(fds[1]);
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);
  close(fds[0]);
  kill(child, SIGKILL);
  // Waits until the child is really gone, so that the folder is not listed while it still exists.
  waitpid(child, nullptr, 0);
  // The file being written has no name until it is complete; where the
  // file system cannot make unnamed files, only a hidden temporary is left.
  const int unnamed = open(to.c_str(), O_WRONLY | O_TMPFILE, 0600);
  // Where the probe above got an unnamed file, the condition is false for every name, so a single
  // entry in the folder fails the test.
  for (auto& e : fs::directory_iterator(to))
    EXPECT_TRUE(unnamed < 0 && platform::IsRestoreTempName(e.path().filename().string())) << e.path();
  if (unnamed >= 0) close(unnamed);
}

// The series of every target, newest first, without what runs, copies to
// further targets and restores write under before the final name; a
// copy-mode folder is listed and restored like an archive.
TEST_F(RestoreTest, TaskArchivesAreTheSeriesWithoutTemporariesAndCopyFoldersRestore) {
  MakeTree();
  const std::string zip = Pack("made.zip", false);
  TArhRecord task;
  task.Number = 1001;
  // One target ends in a slash and the other does not; archives must be found in both.
  task.Target = QString::fromStdString(tmp_.File("main") + "/");
  task.Target2 = QString::fromStdString(tmp_.File("second"));
  task.FileMsk_ArhDateFormat = task.FileMsk2_ArhDateFormat = QStringLiteral("yyyy_mm_dd");
  // An empty prefix: the mask of the series takes any name with the extension.
  const char* temporaries[] = {"~1001.zip", "~1001.otherhost.4242.3.zip", "2026_01_05.~tm",
                               ".2026_01_06.zip.~zr77-0"};
  fs::create_directories(tmp_.File("main"));
  fs::create_directories(tmp_.File("second"));
  time_t when = 1767261600;
  // Each file is 60 seconds newer than the one before, so the expected list is this one reversed.
  // That holds for the equal names in the two targets as well.
  for (const char* name : {"main/2026_01_01.zip", "second/2026_01_01.zip", "main/2026_01_02.zip"}) {
    fs::copy_file(zip, tmp_.File(name));
    SetTimes(tmp_.File(name), when += 60);
  }
  // These are copies of a good archive, so only the name can be the reason to leave them out.
  for (const char* name : temporaries) fs::copy_file(zip, tmp_.File(std::string("main/") + name));
  std::vector<std::string> listed;
  for (const TArchiveInfo& a : FindTaskArchives(task, QStringLiteral(".zip"))) {
    listed.push_back(fs::relative(a.path.toStdString(), tmp_.path()).string());
    // Six files and three folders, since Pack stores folder entries.
    EXPECT_EQ(a.entries, 9) << listed.back();
    EXPECT_FALSE(a.is_folder);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"main/2026_01_02.zip", "second/2026_01_01.zip", "main/2026_01_01.zip"}));

  // Copy mode: folders, and temporaries of every kind as files and folders.
  task.ArchiveOrCopy = 1;
  task.Target2 = QString();
  task.Target = QString::fromStdString(tmp_.File("copies"));
  fs::create_directories(tmp_.File("copies"));
  // The copy does not take the modification times along, so the restored files are later compared
  // with this folder and not with src.
  fs::copy(tmp_.File("src"), tmp_.File("copies/2026_01_01"), fs::copy_options::recursive);
  fs::create_directories(tmp_.File("copies/~1001.otherhost.4242.3/x"));
  fs::create_directories(tmp_.File("copies/2026_01_05.~tm"));
  tmp_.Write("copies/.2026_01_06.~zr77-0", "left by a killed restore");
  const auto copies = FindTaskArchives(task, QString());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].is_folder);
  EXPECT_EQ(copies[0].path.toStdString(), tmp_.File("copies/2026_01_01"));
  // For a copy folder only the files are counted here, while the listing below also gives the
  // three folders.
  EXPECT_EQ(copies[0].entries, 6);

  std::vector<zip::TReadEntry> entries;
  EXPECT_EQ(ListArchive(copies[0].path.toStdString(), &entries), "");
  EXPECT_EQ(entries.size(), 9u) << "six files and three folders";
  EXPECT_TRUE(VerifyArchive(copies[0].path.toStdString(), {}).ok());
  // Back with its modes and times; the selection and conflicts as for an archive.
  TRestoreRequest r;
  r.archive = copies[0].path.toStdString();
  r.destination = tmp_.File("back");
  // A folder may be selected without the trailing slash too, and brings what is below it.
  r.selection = {"bin"};
  TRestoreReport rep = RestoreArchive(r);
  EXPECT_TRUE(rep.ok()) << rep.error;
  EXPECT_EQ(rep.files, 1);
  EXPECT_EQ(tmp_.Read("back/bin/run.sh"), "#!/bin/sh\necho hi\n");
  EXPECT_FALSE(fs::exists(tmp_.File("back/secret.key")));
  const auto source = Snapshot(tmp_.File("copies/2026_01_01"));
  // An empty selection means everything. bin/run.sh is there from the first round and is kept,
  // which leaves 6 - 1 = 5 files to restore.
  r.selection.clear();
  rep = RestoreArchive(r);
  EXPECT_EQ(rep.kept, std::vector<std::string>{"bin/run.sh"});
  EXPECT_EQ(rep.files, 5);
  const auto back = Snapshot(tmp_.File("back"));
  ASSERT_EQ(back.size(), source.size());
  for (const auto& [name, want] : source) {
    auto it = back.find(name);
    ASSERT_NE(it, back.end()) << "missing " << name;
    EXPECT_TRUE(it->second.bytes == want.bytes) << name;
    EXPECT_EQ(it->second.mode, want.mode) << name;
    // Modes are compared for folders too, times for files only.
    if (!want.is_dir) EXPECT_EQ(it->second.mtime, want.mtime) << name;
  }
}

TEST(RestoreNames, SafeEntryPaths) {
  struct TCase {
    const char* name;
    std::vector<std::string> parts;
    bool refused;
  };
  // Empty parts and "." are dropped, so "./a//b/" becomes a and b. Any ".." part leads to refusal,
  // and a backslash separates like a slash, which catches "a\..\..\b". "a..b" is an ordinary name,
  // because only a whole part counts.
  const TCase cases[] = {
      {"a/b.txt", {"a", "b.txt"}, false},     {"./a//b/", {"a", "b"}, false},
      {"../a", {}, true},                     {"a/../../b", {}, true},
      {"/etc/passwd", {}, true},              {"C:\\x", {}, true},
      {"a\\..\\..\\b", {}, true},             {"a..b/c", {"a..b", "c"}, false},
  };
  for (const TCase& c : cases) {
    // Fresh for each case, so text from an earlier refusal cannot be taken for a new one. A
    // refused name gives no parts and a reason, an accepted one gives parts and leaves the reason
    // empty.
    std::string reason;
    EXPECT_EQ(SafeEntryPath(c.name, &reason), c.parts) << c.name;
    EXPECT_EQ(!reason.empty(), c.refused) << c.name;
  }
}

}  // namespace
}  // namespace zem
