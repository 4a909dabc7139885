/*
 * Exercises the copying of a finished archive, a file or a copy-mode folder, to a further folder
 * on real temporary files. A test builds source and target, passes the fixture's task and options
 * in a TCopyContext to CopyArchiveToFolder or DeliverToFurtherTarget, then checks the target, the
 * .~tm name beside it or the captured log. A read-only target and a full disk need another user or
 * a mount, so two tests start this binary again through RunChild; the tests meant for the child
 * skip themselves unless ZEMBREL_CHILD_DIR is set.
 */
#include "engine/targets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/log.h"
#include "core/options.h"
#include "engine/file_helpers.h"
#include "platform/dir_list.h"
#include "platform/platform.h"
#include "support/as_nobody.h"
#include "support/private_share.h"
#include "support/replace_at_open.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the parent folders first. The stream is a temporary that closes at the end of its
// statement, so the data can be read back as soon as this returns.
void WriteFile(const std::string& path, const std::string& data) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// Runs one test of this binary in a child with a command put in front
// (setpriv, unshare); the child finds its folder in ZEMBREL_CHILD_DIR and
// makes its temporary folders there.
int RunChild(const std::string& wrapper, const std::string& test, const std::string& dir) {
  // The link is resolved here because /proc/self/exe, used in the command itself, would name the
  // program that opens it there, such as env. For setpriv the path comes from SelfForNobody, as
  // the child runs as another user.
  const std::string self =
      wrapper.rfind("setpriv", 0) == 0 ? test::SelfForNobody() : fs::read_symlink("/proc/self/exe").string();
  // The wrapper comes first, so env and the test run under the user or mounts it sets up, while
  // the outer shell opens child.log with the caller's rights. The parts are joined unquoted: dir
  // must hold no blanks or shell characters.
  const std::string cmd = wrapper + " env TMPDIR=" + dir + " ZEMBREL_CHILD_DIR=" + dir + " " + self +
                          " --gtest_filter=" + test +
                          " >" + dir + "/child.log 2>&1";
  return std::system(cmd.c_str());
}

// Gives a test its own folder, task, options and log. The lambda set in SetUp writes into log_
// through this, which is why TearDown has to take it out before the members are destroyed.
class TargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", dir_.File("xdg").c_str(), 1);
    task_.Number = 1001;
    SetLogEcho([this](const QString& line, int) { log_ << line; });
  }
  void TearDown() override { SetLogEcho({}); }
  QString Log() const { return log_.join(QLatin1Char('\n')); }

  test::TTempDir dir_;
  TArhRecord task_;
  TOptions options_;
  QStringList log_;
};

// The text after the last dot of the last path part gives way to ~tm: Docs_15.03.2005 loses 2005.
// A dot in a folder name or at the very start of the name does not count, so /t/.hidden keeps its
// whole name.
TEST_F(TargetsTest, TemporaryName) {
  EXPECT_EQ(TemporaryCopyName("/t/Docs_2005.zip"), "/t/Docs_2005.~tm");
  EXPECT_EQ(TemporaryCopyName("/t/Docs_15.03.2005"), "/t/Docs_15.03.~tm");
  EXPECT_EQ(TemporaryCopyName("/t.d/Docs"), "/t.d/Docs.~tm");
  EXPECT_EQ(TemporaryCopyName("/t/.hidden"), "/t/.hidden.~tm");
}

TEST_F(TargetsTest, FileCopyKeepsDataTimeAndModeAndReplacesOldCopy) {
  const std::string data(200000, 'z');  // several blocks
  WriteFile(dir_.File("main/A.zip"), data);
  ASSERT_EQ(chmod(dir_.File("main/A.zip").c_str(), 0640), 0);
  ASSERT_TRUE(platform::SetFileTime(dir_.File("main/A.zip"), 1111111110000000000LL).ok());
  WriteFile(dir_.File("t2/sub/A.zip"), "old copy");

  std::vector<int> percents;
  TCopyContext ctx(task_, options_);
  ctx.percent_done = [&](int p) { percents.push_back(p); };
  ASSERT_TRUE(CopyArchiveToFolder(ctx, Q(dir_.File("main/A.zip")), Q(dir_.File("t2/sub/A.zip"))));
  EXPECT_EQ(ReadFile(dir_.File("t2/sub/A.zip")), data);
  EXPECT_FALSE(platform::PathExists(dir_.File("t2/sub/A.~tm")));
  platform::TDirEntry e;
  ASSERT_TRUE(platform::StatPath(dir_.File("t2/sub/A.zip"), &e).ok());
  EXPECT_EQ(e.mode, 0640u);
  EXPECT_EQ(e.mtime_ns, 1111111110000000000LL);
  // 200000 bytes make three full blocks of 61440 and a rest of 15680, so there are four reports:
  // 61440 * 100 / 200000 is 30.72, cut to 30, and the last block gives 100.
  ASSERT_EQ(percents.size(), 4u);  // 61440-byte blocks
  EXPECT_EQ(percents.front(), 30);
  EXPECT_EQ(percents.back(), 100);
  ASSERT_FALSE(log_.isEmpty());
  EXPECT_TRUE(
      log_[0].endsWith(QStringLiteral("[1001][I] Начало копирования в дополнительную директорию:  \"") +
                       Q(dir_.File("t2/sub/A.zip")) + "\""))
      << log_[0].toStdString();
}

// The archive is swapped for another file at the moment it is opened: the
// copy has the bytes, rights and time of the file that was read.
TEST_F(TargetsTest, FileCopyTakesRightsAndTimeFromTheFileItRead) {
  WriteFile(dir_.File("main/A.zip"), "the archive that was read");
  ASSERT_EQ(chmod(dir_.File("main/A.zip").c_str(), 0640), 0);
  ASSERT_TRUE(platform::SetFileTime(dir_.File("main/A.zip"), 1111111110000000000LL).ok());
  WriteFile(dir_.File("newcomer"), "another file");
  ASSERT_EQ(chmod(dir_.File("newcomer").c_str(), 0604), 0);
  ASSERT_TRUE(platform::SetFileTime(dir_.File("newcomer"), 1222222220000000000LL).ok());
  test::TReplaceAtOpen swap(dir_.File("main/A.zip"), dir_.File("newcomer"));
  if (!swap.ok()) GTEST_SKIP() << "no fanotify here: " << swap.why();
  TCopyContext ctx(task_, options_);
  ctx.deny_write = false;
  ASSERT_TRUE(CopyArchiveToFolder(ctx, Q(dir_.File("main/A.zip")), Q(dir_.File("t2/A.zip"))));
  // Without this check the test would also pass if no swap took place, as an ordinary copy gives
  // the same result.
  EXPECT_TRUE(swap.replaced());
  EXPECT_EQ(ReadFile(dir_.File("t2/A.zip")), "the archive that was read");
  platform::TDirEntry e;
  ASSERT_TRUE(platform::StatPath(dir_.File("t2/A.zip"), &e).ok());
  EXPECT_EQ(e.mode, 0640u);
  EXPECT_EQ(e.mtime_ns, 1111111110000000000LL);
}

TEST_F(TargetsTest, StoppedCopyKeepsOldCopyAndLeavesNoTemporary) {
  WriteFile(dir_.File("main/A.zip"), std::string(300000, 'n'));
  WriteFile(dir_.File("t2/A.zip"), "old copy");
  TCopyContext ctx(task_, options_);
  // The first 61440 of 300000 bytes report 20 percent and the next block 40, so the stop falls in
  // the middle of the copy. The flag is set after ctx was built, so the copy must look at task_
  // itself and not at an earlier state of it.
  ctx.percent_done = [&](int p) {
    if (p > 30) task_.StopTask = true;
  };
  EXPECT_FALSE(CopyArchiveToFolder(ctx, Q(dir_.File("main/A.zip")), Q(dir_.File("t2/A.zip"))));
  EXPECT_EQ(ReadFile(dir_.File("t2/A.zip")), "old copy");
  EXPECT_FALSE(platform::PathExists(dir_.File("t2/A.~tm")));
}

TEST_F(TargetsTest, FolderCopyOfCopyMode) {
  WriteFile(dir_.File("main/Docs_1/a.txt"), "a");
  WriteFile(dir_.File("main/Docs_1/sub/b.txt"), "bb");
  fs::create_directories(dir_.File("main/Docs_1/empty"));
  WriteFile(dir_.File("outside/secret.txt"), "s");
  // Three kinds of link: to a folder, to a file and to nothing. Only the file link is to arrive in
  // the copy, as the content it points to; the others are left out without failing the copy.
  ASSERT_EQ(symlink(dir_.File("outside").c_str(), dir_.File("main/Docs_1/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(dir_.File("outside/secret.txt").c_str(), dir_.File("main/Docs_1/filelink").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", dir_.File("main/Docs_1/dangling").c_str()), 0);
  // An older copy with a file the new one does not have.
  WriteFile(dir_.File("t3/Docs_1/stale.txt"), "stale");

  TCopyContext ctx(task_, options_);
  ASSERT_TRUE(CopyArchiveToFolder(ctx, Q(dir_.File("main/Docs_1")), Q(dir_.File("t3/Docs_1"))));
  EXPECT_EQ(ctx.total_bytes, 4);  // a, bb and the linked file
  EXPECT_EQ(ReadFile(dir_.File("t3/Docs_1/a.txt")), "a");
  EXPECT_EQ(ReadFile(dir_.File("t3/Docs_1/sub/b.txt")), "bb");
  EXPECT_EQ(ReadFile(dir_.File("t3/Docs_1/filelink")), "s");
  EXPECT_TRUE(platform::IsDirectory(dir_.File("t3/Docs_1/empty")));
  EXPECT_FALSE(platform::PathExists(dir_.File("t3/Docs_1/dirlink")));
  EXPECT_FALSE(platform::PathExists(dir_.File("t3/Docs_1/dangling")));
  // The new folder takes the old one's place as a whole; merging the two would have kept
  // stale.txt.
  EXPECT_FALSE(platform::PathExists(dir_.File("t3/Docs_1/stale.txt")));
  EXPECT_FALSE(platform::PathExists(dir_.File("t3/Docs_1.~tm")));
}

TEST_F(TargetsTest, DeliveryFailureAndSuccessWithRotation) {
  WriteFile(dir_.File("main/X_3.zip"), "new");
  WriteFile(dir_.File("blocker"), "a file where a folder should be");
  WriteFile(dir_.File("t4/X_1.zip"), "1");
  WriteFile(dir_.File("t4/X_2.zip"), "2");
  ASSERT_TRUE(platform::SetFileTime(dir_.File("t4/X_1.zip"), 1000000000000000000LL).ok());
  ASSERT_TRUE(platform::SetFileTime(dir_.File("t4/X_2.zip"), 1000000002000000000LL).ok());
  options_.DeleteinRecucledBin = false;
  TCopyContext ctx(task_, options_);

  QString error;
  // blocker is a regular file, so making blocker/sub fails for root as well, which permissions
  // would not achieve.
  TFurtherTarget bad{Q(dir_.File("blocker/sub")), Q(dir_.File("blocker/sub/X_3.zip")), "X_", "n", 0, 1};
  EXPECT_FALSE(DeliverToFurtherTarget(ctx, Q(dir_.File("main/X_3.zip")), ".zip", bad, &error));
  EXPECT_EQ(error, QStringLiteral("Ошибка при копировании архива в директорию \"") +
                       Q(dir_.File("blocker/sub")) + "\"");
  EXPECT_TRUE(Log().contains(QStringLiteral("[E] Ошибка копирования: ") + Q(dir_.File("blocker"))));
  // The reason is kept, in the log's language.
  EXPECT_TRUE(Log().contains(QStringLiteral(": в пути есть файл там, где должна быть папка")))
      << Log().toStdString();
  EXPECT_FALSE(Log().contains(QStringLiteral("Not a directory"))) << Log().toStdString();

  error.clear();
  // The last number is 2 here and the new archive counts towards it: with X_3 delivered there are
  // three copies, so X_1, the older by its file time, goes and the other two stay.
  TFurtherTarget good{Q(dir_.File("t4")), Q(dir_.File("t4/X_3.zip")), "X_", "n", 0, 2};
  EXPECT_TRUE(DeliverToFurtherTarget(ctx, Q(dir_.File("main/X_3.zip")), ".zip", good, &error));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(
      Log().contains(QStringLiteral("[I] Архив скопирован в директорию \"") + Q(dir_.File("t4")) + "\""));
  EXPECT_FALSE(platform::PathExists(dir_.File("t4/X_1.zip")));
  EXPECT_TRUE(platform::PathExists(dir_.File("t4/X_2.zip")));
  EXPECT_EQ(ReadFile(dir_.File("t4/X_3.zip")), "new");
}

// The target is a read-only folder for an ordinary user: the copy fails and
// the old copy stays. Root ignores permissions, so this runs as nobody.
TEST_F(TargetsTest, ReadOnlyTargetKeepsOldCopy) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to start a child as nobody";
  // In /tmp, not below our own $TMPDIR, which may be closed to nobody.
  const test::TTempDir ro("/tmp");
  WriteFile(ro.File("main/A.zip"), "new");
  WriteFile(ro.File("t2/A.zip"), "old copy");
  ASSERT_EQ(chmod(ro.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(ro.File("t2").c_str(), 0555), 0);
  EXPECT_EQ(RunChild("setpriv --reuid=nobody --regid=nogroup --clear-groups", "TargetsTest.ChildReadOnly",
                     ro.path()),
            0)
      << ReadFile(ro.File("child.log"));
  EXPECT_EQ(ReadFile(ro.File("t2/A.zip")), "old copy");
  EXPECT_FALSE(platform::PathExists(ro.File("t2/A.~tm")));
}

// Does its work in the process started as nobody. The log must name A.~tm, which shows that the
// copy failed on the temporary file and not on A.zip.
TEST_F(TargetsTest, ChildReadOnly) {
  const char* root = std::getenv("ZEMBREL_CHILD_DIR");
  if (!root) GTEST_SKIP() << "started by ReadOnlyTargetKeepsOldCopy";
  TCopyContext ctx(task_, options_);
  const std::string r = root;
  EXPECT_FALSE(CopyArchiveToFolder(ctx, Q(r + "/main/A.zip"), Q(r + "/t2/A.zip")));
  EXPECT_TRUE(Log().contains("A.~tm: нет доступа")) << Log().toStdString();
}

// A full file system: a small tmpfs in a mount namespace of the child.
TEST_F(TargetsTest, FullTargetKeepsOldCopy) {
  if (getuid() != 0) GTEST_SKIP() << "needs root for a private tmpfs";
  if (!test::PrivateMountsWork()) GTEST_SKIP() << "no private mount namespaces here";
  const std::string r = dir_.File("full");
  WriteFile(r + "/A.zip", std::string(600 * 1024, 'f'));
  fs::create_directories(r + "/mnt");
  // Inside sh -c, $0 is the env that RunChild adds after the wrapper and $@ its arguments, so exec
  // starts the test in the namespace where the mount was made. The 512 KiB there cannot hold the
  // 600 KiB archive.
  const int rc =
      RunChild("unshare -m sh -c 'mount -t tmpfs -o size=512k none " + r + "/mnt && exec \"$0\" \"$@\"'",
               "TargetsTest.ChildFull", r);
  // A refused mount breaks the && chain before the test starts and leaves its message in
  // child.log; that means a missing right on this machine and not a failed copy.
  if (rc != 0 && ReadFile(r + "/child.log").find("mount") != std::string::npos)
    GTEST_SKIP() << "no private mounts here";
  EXPECT_EQ(rc, 0) << ReadFile(r + "/child.log");
}

TEST_F(TargetsTest, ChildFull) {
  const char* root = std::getenv("ZEMBREL_CHILD_DIR");
  if (!root) GTEST_SKIP() << "started by FullTargetKeepsOldCopy";
  const std::string r = root;
  // The old copy is written and checked in the child, because the parent does not see this mount
  // and would find an empty mnt folder.
  WriteFile(r + "/mnt/A.zip", "old copy");
  TCopyContext ctx(task_, options_);
  EXPECT_FALSE(CopyArchiveToFolder(ctx, Q(r + "/A.zip"), Q(r + "/mnt/A.zip")));
  EXPECT_EQ(ReadFile(r + "/mnt/A.zip"), "old copy");
  EXPECT_FALSE(platform::PathExists(r + "/mnt/A.~tm"));
  EXPECT_TRUE(Log().contains("A.~tm: недостаточно места на диске")) << Log().toStdString();
}

}  // namespace
}  // namespace zem

namespace zem {
namespace {

// A further folder's copy of a copy-mode folder takes every name by its
// bytes, also one that is not valid UTF-8.
TEST_F(TargetsTest, FolderCopyKeepsNamesThatAreNotUtf8) {
  // 0xE9 starts a multi-byte sequence in UTF-8 but an ordinary letter or dot follows, so the name
  // is invalid there and would be changed by a round trip through QString.
  const std::string name = "r\xe9sum\xe9.txt";
  WriteFile(dir_.File("main/Docs_1/" + name), "latin-1 name");
  WriteFile(dir_.File("main/Docs_1/n\xf6/x.txt"), "x");
  TCopyContext ctx(task_, options_);
  ASSERT_TRUE(CopyArchiveToFolder(ctx, Q(dir_.File("main/Docs_1")), Q(dir_.File("t3/Docs_1"))))
      << Log().toStdString();
  EXPECT_EQ(ReadFile(dir_.File("t3/Docs_1/" + name)), "latin-1 name");
  EXPECT_EQ(ReadFile(dir_.File("t3/Docs_1/n\xf6/x.txt")), "x");
}

// "//server/share/..." names a share; when it cannot be reached the plain
// name would be "/server/share/..." on the local disk, which nothing may
// create or read.
TEST_F(TargetsTest, AShareThatCannotBeReachedIsNeverTheLocalDisk) {
  const std::string server = "zembrel-nosuch-" + std::to_string(getpid());
  const QString share = Q("//" + server + "/share");
  // The destructor runs on any return from the test, so the folder placed directly under / further
  // down does not outlive it.
  struct Cleanup {
    std::string path;
    ~Cleanup() { fs::remove_all(path); }
  } cleanup{"/" + server};
  WriteFile(dir_.File("main/A.zip"), "archive");
  TCopyContext ctx(task_, options_);
  EXPECT_FALSE(CopyArchiveToFolder(ctx, Q(dir_.File("main/A.zip")), share + "/t2/A.zip"));
  EXPECT_TRUE(Log().contains("[1001][E] Ошибка копирования: " + share + ": сетевой ресурс недоступен"))
      << Log().toStdString();
  EXPECT_FALSE(ForceFolder(share + "/made"));
  EXPECT_FALSE(fs::exists("/" + server));

  // Nor is an archive on such a share looked for on the local disk.
  WriteFile("/" + server + "/share/A.zip", "a local file, not the archive");
  // A local file now lies exactly where the share's name would lead with one slash dropped, so a
  // lookup that fell back to the local disk would succeed.
  EXPECT_FALSE(PathExists(share + "/A.zip"));
  EXPECT_FALSE(CopyArchiveToFolder(ctx, share + "/A.zip", Q(dir_.File("t2/A.zip"))));
  EXPECT_FALSE(platform::PathExists(dir_.File("t2/A.zip")));
}

}  // namespace
}  // namespace zem
