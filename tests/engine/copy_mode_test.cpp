#include "engine/copy_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/log.h"
#include "core/options.h"
#include "platform/dir_list.h"
#include "platform/file_stream.h"
#include "platform/platform.h"
#include "support/replace_at_open.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

QString Q(const std::string& s) { return QString::fromStdString(s); }

class CopyModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", dir_.File("xdg").c_str(), 1);
    task_.Number = 1001;
    task_.FileSourceMask = Q(dir_.File("src/*"));
    task_.CopyAccessRights = true;
    options_.DeleteinRecucledBin = false;
    SetLogEcho([this](const QString& line, int) { log_ << line; });
    dir_.Write("src/a.txt", "a");
    dir_.Write("src/sub/a.txt", "sub a");
    dir_.Write("src/sub/deep/c.txt", "c");
    fs::create_directories(dir_.File("src/empty"));
    Stamp("src/a.txt", 1000000000);
    Stamp("src/sub/a.txt", 1000000100);
    Stamp("src/sub/deep/c.txt", 1000000200);
  }
  void TearDown() override { SetLogEcho({}); }
  void Stamp(const std::string& rel, int64_t secs) {
    ASSERT_TRUE(platform::SetFileTime(dir_.File(rel), secs * 1000000000LL).ok());
  }
  int Copy(const std::string& dest, TCopyAction action = TCopyAction::kUpdate) {
    TCopyContext ctx(task_, options_);
    ctx.action = action;
    return CopySourceFiles(ctx, Q(dir_.File(dest)));
  }
  bool Exists(const std::string& rel) { return platform::PathExists(dir_.File(rel)); }
  // Any temporary folder of task 1001 left in the test's folder.
  bool TempLeft() {
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("~1001", 0) == 0) return true;
    return false;
  }

  test::TTempDir dir_;
  TArhRecord task_;
  TOptions options_;
  QStringList log_;
};

// Without save the source folder is dropped and everything lands in the destination itself. With
// save the leading root is cut off, whatever its letter case; with full as well the whole path is
// kept below the destination, less its leading slashes.
TEST_F(CopyModeTest, DestinationFolders) {
  struct Case {
    const char* folder;
    bool save, full;
    const char* expected;
  } cases[] = {
      {"/data/sub/", false, false, "/d/X/"},
      {"/data/sub/", true, false, "/d/X/sub/"},
      {"/data/", true, false, "/d/X/"},
      {"/DATA/sub/", true, false, "/d/X/sub/"},
      {"/data/x/data/", true, false, "/d/X/x/data/"},  // only the leading root goes
      {"/data/sub/", true, true, "/d/X/data/sub/"},
      {"//server/share/sub/", true, true, "/d/X/server/share/sub/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CopyDestinationFolder("/d/X", c.folder, "/data/", c.save, c.full).toStdString(), c.expected)
        << c.folder << c.save << c.full;
}

TEST_F(CopyModeTest, ThreeLayoutsWithTimesAndEmptyFolders) {
  task_.SavePath = false;
  // Equal names land side by side: the later one wins when times differ.
  EXPECT_EQ(Copy("flat"), 3);
  EXPECT_TRUE(Exists("flat/a.txt"));
  EXPECT_TRUE(Exists("flat/c.txt"));
  EXPECT_FALSE(Exists("flat/sub"));

  task_.SavePath = true;
  task_.StoreFullPathOnCopy = false;
  task_.StoreEmptyFolders = true;
  EXPECT_EQ(Copy("tree"), 3);
  EXPECT_EQ(dir_.Read("tree/sub/a.txt"), "sub a");
  EXPECT_EQ(dir_.Read("tree/sub/deep/c.txt"), "c");
  EXPECT_TRUE(platform::IsDirectory(dir_.File("tree/empty")));
  platform::TDirEntry e;
  ASSERT_TRUE(platform::StatPath(dir_.File("tree/sub/deep/c.txt"), &e).ok());
  // The copy takes over the source's time exactly; the update runs in the next test build on
  // comparing such times.
  EXPECT_EQ(e.mtime_ns, 1000000200LL * 1000000000LL);

  task_.StoreFullPathOnCopy = true;
  task_.StoreEmptyFolders = false;
  EXPECT_EQ(Copy("full"), 3);
  // The test folder's path is absolute, so appending it to full gives the place where the complete
  // source path is rebuilt.
  EXPECT_EQ(dir_.Read("full" + dir_.File("src/sub/a.txt")), "sub a");
  EXPECT_FALSE(Exists("full" + dir_.File("src/empty")));
}

// Update copies new or changed files, hence 3, then 0. Freshen takes the three files already at
// the destination, unchanged ones too, but leaves new.txt out; the next update then copies just
// that one, and replace takes all 4.
TEST_F(CopyModeTest, SecondRunCopiesOnlyWhatChanged) {
  task_.StoreFullPathOnCopy = false;
  EXPECT_EQ(Copy("d"), 3);
  EXPECT_EQ(Copy("d"), 0);
  dir_.Write("src/sub/a.txt", "changed");
  Stamp("src/sub/a.txt", 1000000500);
  dir_.Write("src/new.txt", "new");
  // Freshen: every file that is there already, nothing new.
  EXPECT_EQ(Copy("d", TCopyAction::kFreshen), 3);
  EXPECT_EQ(dir_.Read("d/sub/a.txt"), "changed");
  EXPECT_FALSE(Exists("d/new.txt"));
  EXPECT_EQ(Copy("d"), 1);
  EXPECT_TRUE(Exists("d/new.txt"));
  EXPECT_EQ(Copy("d", TCopyAction::kReplace), 4);
}

TEST_F(CopyModeTest, DestinationBelowTheSourceIsNotCopiedIntoItself) {
  task_.StoreFullPathOnCopy = false;
  EXPECT_EQ(Copy("src/backup/B_1"), 3);
  EXPECT_EQ(Copy("src/backup/B_1", TCopyAction::kReplace), 3);
  EXPECT_FALSE(Exists("src/backup/B_1/backup"));
}

TEST_F(CopyModeTest, StopEndsTheCopyWithTheUsersText) {
  dir_.Write("src/big.bin", std::string(200000, 'b'));
  TCopyContext ctx(task_, options_);
  // The context works on the live task, so setting the flag inside the hook reaches the copy that
  // is under way.
  ctx.percent_done = [&](int) { task_.StopTask = true; };
  try {
    CopySourceFiles(ctx, Q(dir_.File("stopped")));
    FAIL() << "no error";
  } catch (const ECopyError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Задание прервано пользователем"));
  }
  EXPECT_LE(ctx.count, 1);
}

TEST_F(CopyModeTest, LongDestinationNamesSkippedOrFatal) {
  // A destination deeper than the system allows, while the source is not.
  std::string deep = dir_.File("long");
  while (deep.size() < 3850) deep += "/" + std::string(200, 'd');
  // The loop adds 201 characters at a time and ends between 3850 and 4050; this step brings the
  // path to 4061. Linux allows 4096 bytes with the closing zero, so about 34 remain for the source
  // path appended below it. The last name has at most 210 characters, within the 255 allowed for
  // one name.
  deep += "/" + std::string(4060 - deep.size(), 'e');
  fs::create_directories(deep);
  task_.StoreFullPathOnCopy = true;
  task_.ContinueAfterLongFile = true;
  TCopyContext ctx(task_, options_);
  EXPECT_LT(CopySourceFiles(ctx, Q(deep)), 3);  // the shortest source path may still fit
  EXPECT_TRUE(log_.join("\n").contains(
      "[W] Can not create destination file: [EID:36:The filename or extension is too long.]"))
      << log_.join("\n").toStdString();
  // The same context is used again and must see the changed field: what was a logged warning now
  // ends the copy.
  task_.ContinueAfterLongFile = false;
  try {
    CopySourceFiles(ctx, Q(deep));
    FAIL() << "no error";
  } catch (const ECopyError& e) {
    EXPECT_TRUE(e.text().startsWith("Can not create destination file: ")) << e.what();
  }
}

TEST_F(CopyModeTest, DeleteAfterCopyArchiveBitAndBusyFiles) {
  task_.SavePath = false;
  task_.DeleteFileAfterZip = true;
  task_.ResetArchiveBitOnZip = true;
  dir_.Write("src/busy.txt", "busy");
  // Must stay open until the copy is over, as the file counts as busy just while this writer holds
  // it. Of four files three are then moved, and the skipped one stays at the source.
  platform::TWriteFile writer;  // another writer holds it open
  ASSERT_TRUE(writer.Create(dir_.File("src/busy.txt"), false).ok());
  TCopyContext ctx(task_, options_);
  QStringList asked;
  ctx.busy_file = [&](const QString& f) {
    asked << f;
    return TBusyAnswer::kSkip;
  };
  EXPECT_EQ(CopySourceFiles(ctx, Q(dir_.File("moved"))), 3);
  EXPECT_EQ(asked, QStringList{Q(dir_.File("src/busy.txt"))});
  EXPECT_TRUE(Exists("src/busy.txt"));
  EXPECT_FALSE(Exists("src/a.txt"));
  EXPECT_FALSE(Exists("moved/busy.txt"));
  EXPECT_EQ(dir_.Read("moved/c.txt"), "c");
}

TEST_F(CopyModeTest, OnlyFilesWithArchiveAttributeAndAccessRights) {
  task_.SavePath = false;
  task_.SkipIfArchiveBitNotSet = true;
  task_.ResetArchiveBitOnZip = true;
  // The mode has to be set before the ACL entry: on a file with an ACL, chmod writes the group
  // bits into the mask, and 0 there would take away the rights just given to nobody.
  ASSERT_EQ(chmod(dir_.File("src/a.txt").c_str(), 0604), 0);
  ASSERT_EQ(std::system(("setfacl -m u:nobody:rw " + dir_.File("src/a.txt")).c_str()), 0);
  if (getuid() == 0) {
    ASSERT_EQ(chown(dir_.File("src/a.txt").c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(Copy("r1"), 3);
  // The destination is a new, empty folder, so the 0 comes from the cleared attributes and not
  // from files that are already up to date.
  EXPECT_EQ(Copy("r2"), 0);  // every archive attribute was cleared
  std::system(
      ("getfacl -cp " + dir_.File("r1/a.txt") + " > " + dir_.File("acl.txt") + " 2>/dev/null").c_str());
  EXPECT_NE(dir_.Read("acl.txt").find("user:nobody:rw-"), std::string::npos) << dir_.Read("acl.txt");
  platform::TDirEntry e;
  ASSERT_TRUE(platform::StatPath(dir_.File("r1/a.txt"), &e).ok());
  if (getuid() == 0) {
    EXPECT_EQ(e.uid, 65534u);
  }
  // With an ACL the group bits of the mode show the mask and no longer the 0 from chmod, so they
  // are left out of the comparison.
  EXPECT_EQ(e.mode & 0707, 0604u);
}

}  // namespace
}  // namespace zem

namespace zem {
namespace {

// A copy that replaces an older one never leaves less than the old copy:
// the data goes beside it under another name and takes its place only
// when complete.
TEST_F(CopyModeTest, ReplacingAFileKeepsTheOldCopyUntilTheNewOneIsComplete) {
  task_.SavePath = false;
  task_.FileSourceMask = Q(dir_.File("big/*"));
  dir_.Write("big/data.bin", std::string(200000, 'n'));
  dir_.Write("d/data.bin", "old copy");
  Stamp("d/data.bin", 1000000000);
  TCopyContext ctx(task_, options_);
  QString seen;
  ctx.percent_done = [&](int) {
    // Reads the destination at the first progress report, while the new data is still being
    // written.
    if (seen.isEmpty()) seen = Q(dir_.Read("d/data.bin"));
    task_.StopTask = true;
  };
  EXPECT_THROW(CopySourceFiles(ctx, Q(dir_.File("d"))), ECopyError);
  EXPECT_EQ(seen, "old copy") << "the old copy was gone while the new one was written";
  EXPECT_EQ(dir_.Read("d/data.bin"), "old copy");
  EXPECT_EQ(fs::file_size(dir_.File("d/data.bin")), 8u);

  task_.StopTask = false;
  // The stopped run left the old time stamp in place, so a plain update still sees a newer source
  // and copies it.
  EXPECT_EQ(Copy("d"), 1);
  EXPECT_EQ(dir_.Read("d/data.bin"), std::string(200000, 'n'));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_.File("d"))) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"data.bin"}) << "a temporary copy was left";
}

// Linux names are bytes: one that is not valid UTF-8 is still a file to
// copy, found and opened by its bytes, in a folder of such a name too.
TEST_F(CopyModeTest, NamesThatAreNotUtf8AreCopiedByTheirBytes) {
  // A hex escape takes in all hex digits that follow. Here a dot and an r come next, which end it;
  // a letter from a to f would become part of the number.
  const std::string latin1 = "caf\xe9.txt", folder = "d\xf6rfer";
  dir_.Write("raw/" + latin1, "latin-1 name");
  dir_.Write("raw/" + folder + "/inner.txt", "in such a folder");
  task_.FileSourceMask = Q(dir_.File("raw/*"));
  task_.SavePath = true;
  task_.StoreFullPathOnCopy = false;
  task_.ResetArchiveBitOnZip = true;
  EXPECT_EQ(Copy("out"), 2) << log_.join("\n").toStdString();
  EXPECT_EQ(dir_.Read("out/" + latin1), "latin-1 name");
  EXPECT_EQ(dir_.Read("out/" + folder + "/inner.txt"), "in such a folder");
  // Clearing the attribute must find the source by its bytes too, not just the copy.
  EXPECT_FALSE(platform::HasArchiveAttribute(dir_.File("raw/" + latin1)));
}

// A copy that fails part-way: the error names the last file copied
// completely, and no source counts as backed up, so the next incremental run
// takes them all again.
TEST_F(CopyModeTest, AFailedCopyNamesTheLastGoodFileAndKeepsArchiveAttributes) {
  // A folder with a file in it stands where the copy must go, so the copy cannot take that name.
  // With b.txt blocked, one/a.txt has already been copied and is the last good file; with a.txt
  // blocked there is none.
  struct Case {
    const char* name;
    const char* blocked;  // a folder in the destination where that file must go
    const char* last;     // LastProcessedFile afterwards, below the test folder
  } cases[] = {
      {"the first file fails", "a.txt", ""},
      {"the second file fails", "b.txt", "one/a.txt"},
  };
  for (const auto& c : cases) {
    test::TTempDir d;
    d.Write("one/a.txt", "a");
    d.Write("two/b.txt", "b");
    d.Write(std::string("dest/") + c.blocked + "/keep", "a folder in the way");
    // The masks are worked through from left to right, which decides which file fails first.
    task_.FileSourceMask = Q(d.File("one/*") + ";" + d.File("two/*"));
    task_.SavePath = false;
    task_.ResetArchiveBitOnZip = true;
    task_.LastProcessedFile = QString();
    TCopyContext ctx(task_, options_);
    ctx.action = TCopyAction::kReplace;
    try {
      CopySourceFiles(ctx, Q(d.File("dest")));
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ECopyError& e) {
      EXPECT_TRUE(e.text().startsWith("Can not override destination file: ")) << c.name << ": " << e.what();
    }
    EXPECT_EQ(task_.LastProcessedFile.get(), *c.last ? Q(d.File(c.last)) : QString()) << c.name;
    // In the second case a.txt was copied without error and still keeps its attribute, so
    // attributes may not be cleared file by file during the run.
    EXPECT_TRUE(platform::HasArchiveAttribute(d.File("one/a.txt"))) << c.name;
    EXPECT_TRUE(platform::HasArchiveAttribute(d.File("two/b.txt"))) << c.name;
  }
}

// IfArhiveExistDeleteOld in copy mode: the new folder is made beside the
// old one and takes its place only when it is complete; the old one goes to
// the trash.
TEST_F(CopyModeTest, ANewFolderReplacesTheOldOneOnlyWhenComplete) {
  task_.SavePath = true;
  task_.StoreFullPathOnCopy = false;
  options_.DeleteinRecucledBin = true;
  dir_.Write("D_1/stale.txt", "from an earlier run");
  TCopyContext ctx(task_, options_);
  ctx.percent_done = [&](int) { task_.StopTask = true; };
  EXPECT_THROW(CopySourceFiles(ctx, Q(dir_.File("D_1")), /*replace_existing=*/true), ECopyError);
  EXPECT_EQ(dir_.Read("D_1/stale.txt"), "from an earlier run");
  EXPECT_FALSE(Exists("D_1/a.txt"));
  EXPECT_FALSE(TempLeft()) << "the unfinished new folder must go";

  task_.StopTask = false;
  TCopyContext again(task_, options_);
  EXPECT_EQ(CopySourceFiles(again, Q(dir_.File("D_1")), /*replace_existing=*/true), 3);
  EXPECT_EQ(dir_.Read("D_1/sub/deep/c.txt"), "c");
  EXPECT_FALSE(Exists("D_1/stale.txt"));
  EXPECT_FALSE(TempLeft());
  EXPECT_EQ(dir_.Read("xdg/Trash/files/D_1/stale.txt"), "from an earlier run");
  EXPECT_NE(dir_.Read("xdg/Trash/info/D_1.trashinfo").find("Path=" + dir_.File("D_1")), std::string::npos);
}

}  // namespace
}  // namespace zem

namespace zem {
namespace {

// Sources and destination on a share that cannot be reached: the local
// folder of the same name is neither read nor written.
TEST_F(CopyModeTest, AShareThatCannotBeReachedIsNeverTheLocalDisk) {
  // Linux reads //server/share as /server/share, so a local folder of that name could be taken for
  // the share. The test makes such a folder directly below the root and needs the right to write
  // there; the process id keeps the name unique.
  const std::string server = "zembrel-nosuch-" + std::to_string(getpid());
  struct Cleanup {
    std::string path;
    ~Cleanup() { fs::remove_all(path); }
  } cleanup{"/" + server};
  const QString share = Q("//" + server + "/share");
  fs::create_directories("/" + server + "/share/data");
  std::ofstream("/" + server + "/share/data/local.txt") << "not on the share";
  task_.FileSourceMask = share + "/data/*";
  // An unreachable source yields no files and no exception, whereas an unreachable destination,
  // tried below, ends the copy with an error that names the share without the folders below it.
  EXPECT_EQ(Copy("out"), 0);
  EXPECT_FALSE(Exists("out/local.txt"));

  task_.FileSourceMask = Q(dir_.File("src/*"));
  TCopyContext ctx(task_, options_);
  try {
    CopySourceFiles(ctx, share + "/backup/Docs_1");
    ADD_FAILURE() << "no error";
  } catch (const ECopyError& e) {
    EXPECT_EQ(e.text(),
              "Ошибка при подключении к " + share + " возможно неправильное имя пользователя и пароль");
  }
  EXPECT_FALSE(fs::exists("/" + server + "/share/backup"));
}

// The source is swapped for another file (other bytes, rights and time) at
// the moment it is opened: the copy is the file that was read, with that
// file's rights and time, never the newcomer's.
TEST_F(CopyModeTest, CopyTakesRightsAndTimeFromTheFileItRead) {
  for (const bool rights : {false, true}) {
    SCOPED_TRACE(rights ? "CopyAccessRights" : "permission bits only");
    const std::string src = "race" + std::to_string(rights);
    dir_.Write(src + "/f.txt", "the file that was read");
    ASSERT_EQ(chmod(dir_.File(src + "/f.txt").c_str(), 0640), 0);
    Stamp(src + "/f.txt", 1100000000);
    dir_.Write("newcomer", "another file");
    ASSERT_EQ(chmod(dir_.File("newcomer").c_str(), 0604), 0);
    Stamp("newcomer", 1200000000);
    task_.FileSourceMask = Q(dir_.File(src + "/*"));
    task_.CopyAccessRights = rights;
    task_.SavePath = false;
    test::TReplaceAtOpen swap(dir_.File(src + "/f.txt"), dir_.File("newcomer"));
    if (!swap.ok()) GTEST_SKIP() << "no fanotify here: " << swap.why();
    TCopyContext ctx(task_, options_);
    ctx.deny_write = false;  // one open of the file, as with the busy-file answer "Yes to all"
    EXPECT_EQ(CopySourceFiles(ctx, Q(dir_.File(src + "copy"))), 1);
    EXPECT_TRUE(swap.replaced());
    EXPECT_EQ(dir_.Read(src + "/f.txt"), "another file");
    EXPECT_EQ(dir_.Read(src + "copy/f.txt"), "the file that was read");
    platform::TDirEntry e;
    ASSERT_TRUE(platform::StatPath(dir_.File(src + "copy/f.txt"), &e).ok());
    EXPECT_EQ(e.mode, 0640u);
    EXPECT_EQ(e.mtime_ns, 1100000000LL * 1000000000LL);
  }
}

}  // namespace
}  // namespace zem
