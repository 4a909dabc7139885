/*
 * Exercises the removal of old archives in a series by running RotateArchives and its helpers
 * against real files in a temporary folder. The fixture freezes the clock, points the trash below
 * that folder and collects log lines, so a test can compare what stays on disk with what was
 * returned and logged. After the current archive come the number shown in the log, the kind of
 * limit (0 by count, 1 by days, 2 by months), the depth and the trash flag. The folder series sits
 * in a helper because it may run in a second process under another user.
 */
#include "engine/rotation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/log.h"
#include "platform/dir_list.h"
#include "platform/platform.h"
#include "support/as_nobody.h"
#include "support/temp_dir.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

// SetFileTime takes whole nanoseconds since the epoch, while the tests think in TMoment.
int64_t NsOf(TMoment m) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(TimePointFromMoment(m).time_since_epoch())
      .count();
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Clock and log echo are process-wide hooks whose lambdas capture this fixture, so TearDown has to
// clear both before the object dies.
class RotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trash goes below the test's own folder, never into the user's.
    setenv("XDG_DATA_HOME", dir_.File("xdg/data").c_str(), 1);
    // Noon on the 31st serves two purposes: the month limit must be clamped to a shorter month,
    // and the hour shows that the time of day carries over into the limit.
    now_ = EncodeDateTime(2005, 3, 31, 12, 0, 0);
    // The lambda reads now_ at each call, so the clock stands still at whatever now_ holds.
    platform::SetClockForTests([this] { return TimePointFromMoment(now_); });
    SetLogEcho([this](const QString& line, int) { log_ << line; });
  }
  void TearDown() override {
    platform::SetClockForTests({});
    SetLogEcho({});
  }
  // A file at dir_/rel with the given local modification moment.
  void Make(const std::string& rel, TMoment when, const std::string& data = "x") {
    // The time is set after the data, since writing would move the modification time to the
    // present.
    dir_.Write(rel, data);
    ASSERT_TRUE(platform::SetFileTime(dir_.File(rel), NsOf(when)).ok());
  }
  bool Exists(const std::string& rel) { return platform::PathExists(dir_.File(rel)); }
  QString Log() const { return log_.join(QLatin1Char('\n')); }

  test::TTempDir dir_;
  TMoment now_ = 0;
  // Logged lines in order of arrival, without their level; tests index into it, so a stray extra
  // line makes the size checks fail.
  QStringList log_;
};

TEST_F(RotationTest, ByCountKeepsNewestAndTouchesNothingOutsideSeries) {
  // Name and time rise together here, one file a day. With a depth of 3 the files of 28 to 30
  // March stay and those of 25 to 27 March go, which is why i >= 3 is the survival test below.
  const char* days[] = {"2005_03_25", "2005_03_26", "2005_03_27", "2005_03_28", "2005_03_29", "2005_03_30"};
  for (int i = 0; i < 6; ++i)
    Make(std::string("t/Docs_") + days[i] + ".zip", EncodeDateTime(2005, 3, 25 + i, 10, 0, 0));
  // Look-alikes that are not part of the series.
  Make("t/Other_2005_03_01.zip", EncodeDate(2000, 1, 1));
  // The look-alikes differ in prefix, extension or folder and are dated 2000, older than the whole
  // series, so a mask that let one in would pick it for deletion first.
  Make("t/Docs_2005_03_01.7z", EncodeDate(2000, 1, 1));
  Make("t/sub/Docs_2005_03_01.zip", EncodeDate(2000, 1, 1));
  Make("t/Docs_2005_03_30.~tm", EncodeDate(2000, 1, 1));

  // The folder is passed with a trailing slash here and without one in the later tests; the logged
  // path must hold a single slash either way.
  const QStringList gone = RotateArchives(Q(dir_.File("t/")), "Docs_", ".zip", "yyyy_mm_dd",
                                          Q(dir_.File("t/Docs_2005_03_30.zip")), 1001, 0, 3, false);
  EXPECT_EQ(gone.size(), 3) << gone.join(",").toStdString();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Exists(std::string("t/Docs_") + days[i] + ".zip"), i >= 3) << days[i];
  EXPECT_TRUE(Exists("t/Other_2005_03_01.zip"));
  EXPECT_TRUE(Exists("t/Docs_2005_03_01.7z"));
  EXPECT_TRUE(Exists("t/sub/Docs_2005_03_01.zip"));
  EXPECT_TRUE(Exists("t/Docs_2005_03_30.~tm"));
  // Oldest last; the exact line without the trash mark.
  ASSERT_EQ(log_.size(), 3);
  EXPECT_TRUE(log_[2].endsWith(QStringLiteral("[1001][W] Файл удален ") + Q(dir_.File("t")) +
                               "/Docs_2005_03_25.zip(25.03.2005 10:00:00)"))
      << log_[2].toStdString();
  EXPECT_FALSE(Log().contains("[в корзину]"));
}

TEST_F(RotationTest, ByDaysAndByMonthsWithClampedMonthEnd) {
  // Depth of one month on 31 March: the limit is 28 February, 12:00.
  EXPECT_DOUBLE_EQ(RotationLimit(2, 1, now_), EncodeDateTime(2005, 2, 28, 12, 0, 0));
  // Thirteen months back from 31 March 2004 crosses a year and lands in February 2003, which has
  // 28 days. The next check goes back from 30 March 2004 and gets 29 February, as 2004 is a leap
  // year.
  EXPECT_DOUBLE_EQ(RotationLimit(2, 13, EncodeDateTime(2004, 3, 31, 8, 0, 0)),
                   EncodeDateTime(2003, 2, 28, 8, 0, 0));
  EXPECT_DOUBLE_EQ(RotationLimit(2, 1, EncodeDateTime(2004, 3, 30, 8, 0, 0)),
                   EncodeDateTime(2004, 2, 29, 8, 0, 0));
  EXPECT_DOUBLE_EQ(RotationLimit(2, 3, EncodeDateTime(2005, 1, 15, 0, 0, 0)),
                   EncodeDateTime(2004, 10, 15, 0, 0, 0));
  // A TMoment counts in days, so seven days back is plain subtraction.
  EXPECT_DOUBLE_EQ(RotationLimit(1, 7, now_), now_ - 7);

  // The limit is 24 March 12:00:00, seven days before the frozen clock. A_1 is two seconds older
  // and goes.
  Make("d/A_1.zip", EncodeDateTime(2005, 3, 24, 11, 59, 58));  // just over seven days
  Make("d/A_2.zip", EncodeDateTime(2005, 3, 24, 12, 0, 1));    // rounds to 12:00:00: not before the limit
  Make("d/A_3.zip", EncodeDateTime(2005, 3, 30, 0, 0, 0));
  Make("d/A_4.zip", EncodeDate(2001, 1, 1));
  RotateArchives(Q(dir_.File("d")), "A_", ".zip", "n", Q(dir_.File("d/A_3.zip")), 7, 1, 7, false);
  EXPECT_FALSE(Exists("d/A_1.zip"));
  EXPECT_TRUE(Exists("d/A_2.zip"));
  EXPECT_TRUE(Exists("d/A_3.zip"));
  EXPECT_FALSE(Exists("d/A_4.zip"));

  // The limit is 28 February 12:00, so two files of the same day fall on either side of it: 11:00
  // goes, 13:00 stays.
  Make("m/B_1.zip", EncodeDateTime(2005, 2, 28, 11, 0, 0));
  Make("m/B_2.zip", EncodeDateTime(2005, 2, 28, 13, 0, 0));
  Make("m/B_3.zip", EncodeDate(2005, 3, 31));
  RotateArchives(Q(dir_.File("m")), "B_", ".zip", "n", Q(dir_.File("m/B_3.zip")), 7, 2, 1, false);
  EXPECT_FALSE(Exists("m/B_1.zip"));
  EXPECT_TRUE(Exists("m/B_2.zip"));
  EXPECT_TRUE(Exists("m/B_3.zip"));
}

TEST_F(RotationTest, ArchiveJustWrittenIsKeptWhateverItsTime) {
  // An update that added nothing keeps the archive's old time stamp.
  Make("k/C_2005_03.zip", EncodeDate(2004, 1, 1));
  // Times run against the names: 01 is newer than 02. Of the two places, the current archive takes
  // one despite its 2004 time, and the other goes to 01 by time, so 02 is deleted. By time alone
  // 03 would have gone.
  Make("k/C_2005_02.zip", EncodeDate(2005, 3, 1));
  Make("k/C_2005_01.zip", EncodeDate(2005, 3, 2));
  RotateArchives(Q(dir_.File("k")), "C_", ".zip", "yyyy_mm", Q(dir_.File("k/C_2005_03.zip")), 1, 0, 2, false);
  EXPECT_TRUE(Exists("k/C_2005_03.zip"));
  EXPECT_TRUE(Exists("k/C_2005_01.zip"));
  EXPECT_FALSE(Exists("k/C_2005_02.zip"));
  // By days the limit is 21 March, and the current archive is far older than that, yet it must
  // survive this kind of limit too.
  RotateArchives(Q(dir_.File("k")), "C_", ".zip", "yyyy_mm", Q(dir_.File("k/C_2005_03.zip")), 1, 1, 10,
                 false);
  EXPECT_TRUE(Exists("k/C_2005_03.zip"));
}

TEST_F(RotationTest, SeriesMaskOfTemplatesWithSubfolders) {
  // The row order is prefix, template, extension, but SeriesMask takes the extension before the
  // template. All are strings, so a mix-up would still compile.
  struct Case {
    const char* prefix;
    const char* tmpl;
    const char* ext;
    const char* archive;
    const char* folder;
    const char* mask;
  } cases[] = {
      {"Docs_", "yyyy_mm_dd", ".zip", "/t/Docs_2005_03_15.zip", "/t", "Docs_*.zip"},
      {"Docs_", "yyyy\\mm\\dd", ".zip", "/t/Docs_2005/03/15.zip", "/t/Docs_2005/03", "*.zip"},
      {"Docs_", "yyyy\\mm\\Ddd", ".zip", "/t/Docs_2005/03/D15.zip", "/t/Docs_2005/03", "D*.zip"},
      {"Bk\\Docs_", "yyyy", ".zip", "/t/Bk/Docs_2005.zip", "/t/Bk", "Docs_*.zip"},
      {"", "yyyy_mm_dd", ".zip", "/t/2005_03_15.zip", "/t", "*.zip"},
      {"Docs_", "yyyy_mm_dd", "", "/t/Docs_2005_03_15", "/t", "Docs_*"},
      {"Docs_", "yyyy\\dd.mm", "", "/t/Docs_2005/15.03", "/t/Docs_2005", "*"},
  };
  for (const auto& c : cases) {
    // The mask covers only the last path component. Earlier components come from the actual
    // archive path, so "yyyy\mm\dd" gives folder "/t/Docs_2005/03" and mask "*.zip", the prefix
    // having gone into the folder. Literal text in the last component, such as the D of "Ddd",
    // stays in the mask. The doubled slash after "/t" must vanish.
    const TSeriesMask m = SeriesMask("/t//", c.prefix, c.ext, c.tmpl, c.archive);
    EXPECT_EQ(m.folder.toStdString(), c.folder) << c.prefix << c.tmpl;
    EXPECT_EQ(m.mask.toStdString(), c.mask) << c.prefix << c.tmpl;
  }
  // Matching ignores case, lets the star stand for nothing, and is anchored at both ends.
  EXPECT_TRUE(SeriesMaskMatch("docs_*.ZIP", "Docs_2005.zip"));
  EXPECT_TRUE(SeriesMaskMatch("Docs_*.zip", "Docs_.zip"));
  EXPECT_FALSE(SeriesMaskMatch("Docs_*.zip", "Docs_2005.zip.bak"));
  EXPECT_FALSE(SeriesMaskMatch("Docs_*.zip", "XDocs_2005.zip"));
  EXPECT_TRUE(SeriesMaskMatch("*", "anything"));

  // The month folder of 15 March is the only one listed.
  Make("s/Docs_2005/03/15.zip", EncodeDate(2005, 3, 15));
  Make("s/Docs_2005/03/01.zip", EncodeDate(2005, 3, 1));
  // Older than both March files, yet it stays, as the depth counts within one month folder only.
  Make("s/Docs_2005/02/01.zip", EncodeDate(2005, 2, 1));
  RotateArchives(Q(dir_.File("s")), "Docs_", ".zip", "yyyy\\mm\\dd", Q(dir_.File("s/Docs_2005/03/15.zip")), 1,
                 0, 1, false);
  EXPECT_TRUE(Exists("s/Docs_2005/03/15.zip"));
  EXPECT_FALSE(Exists("s/Docs_2005/03/01.zip"));
  EXPECT_TRUE(Exists("s/Docs_2005/02/01.zip"));
}

TEST_F(RotationTest, IntoTheTrashWithRestorableRecord) {
  Make("r/E_1.zip", EncodeDate(2005, 1, 1), "old");
  Make("r/E_2.zip", EncodeDate(2005, 3, 30));
  // The final true sends E_1 to the trash instead of deleting it outright.
  RotateArchives(Q(dir_.File("r")), "E_", ".zip", "n", Q(dir_.File("r/E_2.zip")), 5, 0, 1, true);
  EXPECT_FALSE(Exists("r/E_1.zip"));
  EXPECT_EQ(dir_.Read("xdg/data/Trash/files/E_1.zip"), "old");
  // The record must carry the full original path and the frozen clock's time, as a restore relies
  // on the path to put the file back.
  const std::string info = dir_.Read("xdg/data/Trash/info/E_1.zip.trashinfo");
  EXPECT_NE(
      info.find("[Trash Info]\nPath=" + dir_.File("r/E_1.zip") + "\nDeletionDate=2005-03-31T12:00:00\n"),
      std::string::npos)
      << info;
  ASSERT_EQ(log_.size(), 1);
  EXPECT_TRUE(log_[0].endsWith("(01.01.2005 0:00:00)[в корзину]")) << log_[0].toStdString();

  // A second entry of the same name gets a name of its own in the trash.
  Make("r/E_1.zip", EncodeDate(2005, 1, 1), "older");
  // E_1.zip is already taken in the trash, so the number goes before the extension, giving
  // E_1.2.zip, and the record follows the new name. The first entry is not overwritten.
  EXPECT_TRUE(DiscardPath(Q(dir_.File("r/E_1.zip")), true));
  EXPECT_EQ(dir_.Read("xdg/data/Trash/files/E_1.2.zip"), "older");
  EXPECT_TRUE(platform::PathExists(dir_.File("xdg/data/Trash/info/E_1.2.zip.trashinfo")));
}

// Builds a copy-mode series below root and rotates it: F_1 holds a read-only
// file in a read-only folder and links out of the series.
void RotateFolderSeries(const std::string& root) {
  // ASSERT macros need a void function and leave only this helper when they fail; the caller goes
  // on.
  auto file = [&](const std::string& rel) { return root + "/" + rel; };
  fs::create_directories(file("c/F_1/sub"));
  fs::create_directories(file("c/F_2"));
  fs::create_directories(file("outside"));
  { std::ofstream(file("c/F_1/sub/locked.txt")) << "x"; }
  { std::ofstream(file("c/F_2/a.txt")) << "a"; }
  { std::ofstream(file("outside/keep.txt")) << "keep"; }
  ASSERT_TRUE(platform::SetReadOnly(file("c/F_1/sub/locked.txt"), true).ok());
  // Set after locked.txt is in place. On POSIX, removing an entry needs write permission on its
  // folder, so an ordinary user must first have that permission restored before the tree can go.
  ASSERT_EQ(chmod(file("c/F_1/sub").c_str(), 0555), 0);
  ASSERT_EQ(symlink(file("outside").c_str(), file("c/F_1/link_to_dir").c_str()), 0);
  ASSERT_EQ(symlink(file("outside/keep.txt").c_str(), file("c/F_1/link_to_file").c_str()), 0);
  // A link matching the mask is removed as a link; its target stays whole.
  ASSERT_EQ(symlink(file("outside").c_str(), file("c/F_0").c_str()), 0);
  // Comes last because creating the links inside F_1 updates the folder's own time.
  ASSERT_TRUE(platform::SetFileTime(file("c/F_1"), NsOf(EncodeDate(2005, 1, 1))).ok());

  RotateArchives(Q(file("c")), "F_", "", "n", Q(file("c/F_2")), 3, 0, 1, false);
  EXPECT_FALSE(platform::PathExists(file("c/F_1")));
  EXPECT_FALSE(platform::PathExists(file("c/F_0")));
  EXPECT_TRUE(platform::PathExists(file("c/F_2/a.txt")));
  // If the target were deleted, the read would leave the string empty and the comparison would
  // fail as well.
  std::ifstream in(file("outside/keep.txt"));
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
}

TEST_F(RotationTest, RotatedFolderWithReadOnlyFileAndOutwardLinks) {
  if (getuid() != 0) {
    RotateFolderSeries(dir_.path());
    return;
  }
  // Root removes read-only entries anyway; the case proves something only
  // for an ordinary user, so the same test body runs again as nobody.
  // In /tmp, not below our own $TMPDIR, which may be closed to nobody; the
  // child's temporary folders go there too.
  const test::TTempDir shared("/tmp");
  // The child runs as nobody and must be able to create its own folder in here.
  ASSERT_EQ(chmod(shared.path().c_str(), 0777), 0);
  const std::string cmd = "setpriv --reuid=nobody --regid=nogroup --clear-groups env TMPDIR=" + shared.path() +
                          " ZEMBREL_UNPRIVILEGED_DIR=" + shared.path() + " " +
                          test::SelfForNobody() +
                          " --gtest_filter=RotationTest.UnprivilegedFolderSeries >/dev/null 2>&1";
  // The child's output is discarded, so a failure prints the command for running it by hand.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // A skipped test also exits with zero; the folder left behind proves that the child really ran
  // the series.
  EXPECT_TRUE(platform::PathExists(shared.File("nobody/c/F_2/a.txt")));
  EXPECT_FALSE(platform::PathExists(shared.File("nobody/c/F_1")));
}

TEST_F(RotationTest, UnprivilegedFolderSeries) {
  // Set only by the parent test's command; in an ordinary run the variable is absent and the test
  // skips itself.
  const char* root = std::getenv("ZEMBREL_UNPRIVILEGED_DIR");
  if (!root) GTEST_SKIP() << "started by RotatedFolderWithReadOnlyFileAndOutwardLinks";
  ASSERT_NE(getuid(), 0u);
  RotateFolderSeries(std::string(root) + "/nobody");
}

TEST_F(RotationTest, ReadOnlyFileByItselfStaysAndIsLoggedAsError) {
  Make("o/G_1.zip", EncodeDate(2005, 1, 1));
  ASSERT_TRUE(platform::SetReadOnly(dir_.File("o/G_1.zip"), true).ok());
  Make("o/G_2.zip", EncodeDate(2005, 1, 2));
  Make("o/G_3.zip", EncodeDate(2005, 3, 30));
  const QStringList gone =
      RotateArchives(Q(dir_.File("o")), "G_", ".zip", "n", Q(dir_.File("o/G_3.zip")), 9, 0, 1, false);
  // Only G_2 is reported as gone: a file that could not be deleted is logged as an error, and the
  // run goes on to the next one. Unlike a read-only file inside a rotated folder, a read-only
  // archive keeps its protection.
  EXPECT_EQ(gone.size(), 1);
  EXPECT_TRUE(Exists("o/G_1.zip"));
  EXPECT_FALSE(Exists("o/G_2.zip"));
  EXPECT_TRUE(
      Log().contains(QStringLiteral("[9][E] Файл не может быть удален ") + Q(dir_.File("o/G_1.zip"))));
  // Zero depth or an unknown kind deletes nothing.
  EXPECT_TRUE(RotateArchives(Q(dir_.File("o")), "G_", ".zip", "n", Q(dir_.File("o/G_3.zip")), 9, 0, 0, false)
                  .isEmpty());
  EXPECT_TRUE(RotateArchives(Q(dir_.File("o")), "G_", ".zip", "n", Q(dir_.File("o/G_3.zip")), 9, 3, 1, false)
                  .isEmpty());
  // Unknown folder: nothing, and no crash.
  EXPECT_TRUE(
      RotateArchives(Q(dir_.File("none")), "G_", ".zip", "n", Q(dir_.File("none/G.zip")), 9, 0, 1, false)
          .isEmpty());
}

}  // namespace
}  // namespace zem

namespace zem {
namespace {

// The series of a share that cannot be reached is not the local
// "/server/share" folder of the same name: nothing there is deleted.
TEST_F(RotationTest, AShareThatCannotBeReachedIsNotTheLocalFolder) {
  // The process id keeps parallel runs apart and makes a real host of that name unlikely.
  const std::string server = "zembrel-nosuch-" + std::to_string(getpid());
  // Declared before the folder is created, so the tree under / is removed even if a later step
  // throws.
  struct Cleanup {
    std::string path;
    ~Cleanup() { fs::remove_all(path); }
  } cleanup{"/" + server};
  const std::string local = "/" + server + "/share";
  fs::create_directories(local);
  for (const char* name : {"X_1.zip", "X_2.zip", "X_3.zip"}) std::ofstream(local + "/" + name) << "x";
  // Linux reads a leading double slash as a single one, so handing this path straight to the file
  // system would reach the local folder, where X_1 and X_2 are due for deletion at depth 1.
  const QString share = Q("//" + server + "/share");
  EXPECT_TRUE(RotateArchives(share, "X_", ".zip", "n", share + "/X_3.zip", 1001, 0, 1, false).isEmpty());
  EXPECT_TRUE(fs::exists(local + "/X_1.zip"));
  EXPECT_TRUE(fs::exists(local + "/X_2.zip"));
  EXPECT_FALSE(DiscardPath(share + "/X_1.zip", false));
  EXPECT_TRUE(fs::exists(local + "/X_1.zip"));
}

}  // namespace
}  // namespace zem
