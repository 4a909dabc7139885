// The grid's texts and drawing rules as pure functions: what column 1 shows
// while a task runs, which picture and colour each state gets.
#include "appcore/grid_text.h"

#include <gtest/gtest.h>

#include "core/options.h"

namespace zem {
namespace {

// Several status texts can be set at once, and the column shows one. The rows fix the order: FTP,
// then mail, then waiting, then the percentage or the elapsed time. Each precedence row also sets
// the texts that must lose.
TEST(GridText, ProgressColumnWhileRunning) {
  struct TCase {
    const char* name;
    bool started;
    bool inner;
    // The field has two meanings: a percentage when the built-in packer runs, and elapsed seconds
    // when an external program does.
    int percent;
    const char* ftp;
    const char* mail;
    const char* wait;
    const char* expected;
  };
  // For the external rows, 3725 seconds are 1 * 3600 + 2 * 60 + 5 and show as 01:02:05. The long
  // run shows that hours are not wrapped at 24 and may take three digits: 360059 seconds give
  // 100:00:59.
  const TCase cases[] = {
      {"not running", false, true, 40, "", "", "", ""},
      {"percent", true, true, 40, "", "", "", "40%"},
      {"ftp first", true, true, 40, "FTP: 10Kb", "SMTP send: ...", "00:05", "FTP: 10Kb"},
      {"mail before wait", true, true, 40, "", "SMTP send: ...", "00:05", "SMTP send: ..."},
      {"wait last", true, true, 40, "", "", "00:05", "00:05"},
      {"external: elapsed time", true, false, 3725, "", "", "", "01:02:05"},
      {"external: the first second", true, false, 0, "", "", "", "00:00:00"},
      {"external: a long run", true, false, 100 * 3600 + 59, "", "", "", "100:00:59"},
  };
  for (const TCase& c : cases) {
    TArhRecord t;
    t.IsStarted = c.started;
    t.UseInnerZip = c.inner;
    t.PercentDone = c.percent;
    t.FtpStatusText = QString::fromUtf8(c.ftp);
    t.MailStatusText = QString::fromUtf8(c.mail);
    t.WaitStatusText = QString::fromUtf8(c.wait);
    EXPECT_EQ(GridCellText(t, kColProgress, 0), QString::fromUtf8(c.expected)) << c.name;
  }
}

// Several states can hold for one task, so the order of the checks in StatusPicture decides the
// picture. Moving one check breaks the rows that set two flags.
TEST(GridText, StatusPictureTakesTheFirstMatchingState) {
  struct TCase {
    const char* name;
    std::function<void(TArhRecord&)> set;
    int picture;
  };
  // Rows with two flags pin the order: edited wins over running, inactive and programs-only both
  // win over copy mode, and copy mode wins over the external packer's picture.
  const TCase cases[] = {
      {"active writer", [](TArhRecord&) {}, kPicActive},
      {"edited beats running", [](TArhRecord& t) { t.IsEdited = true, t.IsStarted = true; }, kPicEdited},
      {"paused", [](TArhRecord& t) { t.IsStarted = true, t.PauseTask = true; }, kPicPaused},
      {"running writer", [](TArhRecord& t) { t.IsStarted = true; }, kPicRunning},
      {"running external", [](TArhRecord& t) { t.IsStarted = true, t.UseInnerZip = false; },
       kPicRunningExternal},
      {"inactive", [](TArhRecord& t) { t.IsActive = false, t.ArchiveOrCopy = 1; }, kPicInactive},
      {"programs only", [](TArhRecord& t) { t.ExecuteZip = false, t.ArchiveOrCopy = 1; }, kPicProgramsOnly},
      {"copy mode", [](TArhRecord& t) { t.ArchiveOrCopy = 1, t.UseInnerZip = false; }, kPicCopyMode},
      {"active external", [](TArhRecord& t) { t.UseInnerZip = false; }, kPicActiveExternal},
  };
  for (const TCase& c : cases) {
    TArhRecord t;
    // The flag is set before the row's own change, because the inactive row has to clear it again.
    // In the reverse order that row would test an active task.
    t.IsActive = true;
    c.set(t);
    EXPECT_EQ(StatusPicture(t), c.picture) << c.name;
  }
}

TEST(GridText, FurtherTargetsSourceAndHeaderPictures) {
  TArhRecord t;
  EXPECT_EQ(FurtherTargetPictures(t),
            (std::array<int, 4>{kPicTargetUnset, kPicTargetUnset, kPicTargetUnset, kPicTargetUnset}));
  t.Target3 = QStringLiteral("/mnt/b");
  t.CopyToFtp = true;
  // Slots are fixed by position, not filled from the left: Target3 lands in slot 1 and the FTP
  // copy in slot 3, while the slots between them stay unset.
  EXPECT_EQ(FurtherTargetPictures(t),
            (std::array<int, 4>{kPicTargetUnset, kPicTargetSet, kPicTargetUnset, kPicFtp}));
  // A result of -1 means that no picture is drawn. With DeleteFileAfterZip set, the source column
  // borrows the picture used for inactive tasks.
  EXPECT_EQ(SourcePicture(t), -1);
  t.DeleteFileAfterZip = true;
  EXPECT_EQ(SourcePicture(t), kPicInactive);

  TArhList list(QStringLiteral("/nonexistent"));
  // The column is chosen while sorting is still off, which shows that a matching column alone does
  // not bring up the marker.
  list.Col = kColNumber;
  EXPECT_EQ(HeaderPicture(list, kColNumber), -1) << "an unsorted list shows no marker";
  list.Sort = true;
  // SUP set to true gives kPicSortDown and false gives kPicSortUp. Keep this pairing in mind when
  // touching either side.
  list.SUP = true;
  EXPECT_EQ(HeaderPicture(list, kColNumber), kPicSortDown);
  EXPECT_EQ(HeaderPicture(list, kColDescription), -1);
  list.SUP = false;
  EXPECT_EQ(HeaderPicture(list, kColNumber), kPicSortUp);
}

TEST(GridText, NextRunColourByKindAndPlan) {
  struct TCase {
    int kind;
    TMoment next;
    TCellColour colour;
  };
  // A NextArh other than zero turns the cell red for kinds 0, 4 and 6. Without one, 4 and 5 are
  // blue and 6 is green, while 7 is red even then.
  const TCase cases[] = {
      {0, 38000.5, TCellColour::kRed}, {4, 0, TCellColour::kBlue},  {5, 0, TCellColour::kBlue},
      {4, 38000.5, TCellColour::kRed}, {6, 0, TCellColour::kGreen}, {6, 38000.5, TCellColour::kRed},
      {7, 0, TCellColour::kRed},
  };
  for (const TCase& c : cases) {
    TArhRecord t;
    t.ArhPeriod_PeriodID = c.kind;
    t.NextArh = c.next;
    EXPECT_EQ(CellColour(t, kColNextRun), c.colour) << "kind " << c.kind << " next " << c.next;
    EXPECT_EQ(CellColour(t, kColDescription), TCellColour::kNormal);
  }
  // A default record is enough here: the progress column is blue and bold without a task that
  // runs.
  EXPECT_EQ(CellColour(TArhRecord(), kColProgress), TCellColour::kBlue);
  EXPECT_TRUE(CellBold(kColProgress));
  EXPECT_FALSE(CellBold(kColNextRun));
}

}  // namespace
}  // namespace zem
