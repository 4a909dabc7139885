// Rotation through the real executable: by count, days and months, with
// and without the trash, in subfolders a date template names, and for
// copy-mode folders. Only entries of the series in the one listed folder
// may go.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/as_nobody.h"
#include "support/program_runner.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// Checks which old archives and copy folders a run removes, by laying out series entries with
// chosen modification times and comparing the folders and the log afterwards. The fixture pins the
// program's clock to 31 March 2026, 12:00, and provides one source file, so each new entry carries
// that date. A test first writes the ini and the old entries, then the task file, then starts the
// executable and reads its output. File names and modification times are set separately, since the
// age limits go by the time and the series by the name.
class TargetsRotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.AddEnvironment("ZEMBREL_FAKE_NOW=2026-03-31 12:00:00");
    home_.dir().Write("data/a.txt", "alpha");
  }

  void Options(bool to_trash) {
    home_.dir().Write("home/Zembrel.ini",
                      std::string("[Options]\nDeleteinRecucledBin=") + (to_trash ? "1" : "0") + "\n");
  }

  // An old entry of a series, written at `when` (touch -d).
  void Old(const std::string& name, const std::string& when, const std::string& contents = "old") {
    // Writing gives the file the real current time, so touch has to come second. A failed ASSERT
    // here leaves this helper but not the calling test, which goes on and is reported as failed.
    home_.dir().Write(name, contents);
    const auto r = Tool({"touch", "-d", when, home_.dir().File(name)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  // Tests replace values by position: index 1 is the prefix and index 2 the date format, so the
  // first entries must keep their order. A `kind` of 0 keeps `depth` archives, 1 counts `depth` in
  // days and 2 in months.
  TKeys PackTask(const std::string& folder, int kind, int depth) const {
    return {{"Target", home_.dir().File(folder)},    {"FileMsk_Prefix", "Docs_"},
            {"FileMsk_ArhDateFormat", "yyyy_mm_dd"}, {"FileSourceMask", home_.dir().File("data") + "/*.*"},
            {"WhatDeep1", std::to_string(kind)},     {"DeleteWhenArhivMoreThan", std::to_string(depth)}};
  }

  // The expected text ends with the newline. With to_trash false it therefore matches only a line
  // that stops right after the time, and a line with the trash suffix fails. The task number in
  // front is left out, so a line of whichever task matches.
  std::string Removed(const std::string& path, const std::string& time, bool to_trash) const {
    return "[W] Файл удален " + home_.dir().File(path) + "(" + time + ")" + (to_trash ? "[в корзину]" : "") +
           "\n";
  }

  TProgramHome home_;
};

TEST_F(TargetsRotationTest, ByCountDaysAndMonthsOnlyInsideTheSeries) {
  Options(false);
  // Count 3: the new archive and the two newest old ones stay.
  for (const char* day : {"26", "27", "28", "29", "30"})
    Old(std::string("count/Docs_2026_03_") + day + ".zip", std::string("2026-03-") + day + " 12:00:00");
  // Not of the series: another extension, another prefix, another folder.
  Old("count/Docs_2026_01_01.7z", "2026-01-01 12:00:00");
  Old("count/Other_2026_01_01.zip", "2026-01-01 12:00:00");
  Old("count/sub/Docs_2026_01_01.zip", "2026-01-01 12:00:00");
  // Days 7: the limit is 24 March, 12:00; any number of older ones go.
  Old("days/Docs_2026_03_20.zip", "2026-03-20 12:00:00");
  // Seven days before the pinned clock is 24 March, 12:00. These two lie an hour on either side of
  // it and carry the same date in their names, so the file time alone decides: 24a goes, 24b
  // stays.
  Old("days/Docs_2026_03_24a.zip", "2026-03-24 11:00:00");
  Old("days/Docs_2026_03_24b.zip", "2026-03-24 13:00:00");
  Old("days/Docs_2026_03_30.zip", "2026-03-30 12:00:00");
  // Years past the limit, yet it stays because its name does not fit the prefix and extension.
  Old("days/notes.txt", "2020-01-01 12:00:00");
  // Months 1 on 31 March: the limit is 28 February at the same time of day,
  // not a day "31 February" that would run into March.
  Old("months/Docs_2026_02_27.zip", "2026-02-27 12:00:00");
  Old("months/Docs_2026_02_28a.zip", "2026-02-28 11:00:00");
  Old("months/Docs_2026_02_28b.zip", "2026-02-28 13:00:00");
  // This file catches a month step that overflows: 31 February 2026 would become 3 March, and an
  // archive of 1 March would then be too old. With the limit on 28 February, 12:00, it stays.
  Old("months/Docs_2026_03_01.zip", "2026-03-01 12:00:00");
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, PackTask("count", 0, 3)) +
                                             ManualTaskSection(1002, PackTask("days", 1, 7)) +
                                             ManualTaskSection(1003, PackTask("months", 2, 1)));
  const auto r = home_.Run({"run", "1001", "1002", "1003"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  // Six archives of the series exist after packing, dated 26 to 31 March. Keeping three leaves 29,
  // 30 and 31, and the foreign entries do not use up places in that count.
  EXPECT_EQ(SortedNames(home_.dir().File("count")),
            (std::vector<std::string>{"Docs_2026_01_01.7z", "Docs_2026_03_29.zip", "Docs_2026_03_30.zip",
                                      "Docs_2026_03_31.zip", "Other_2026_01_01.zip", "sub"}));
  // The listing above shows just the name `sub`, so the file inside needs its own check.
  EXPECT_TRUE(fs::exists(home_.dir().File("count/sub/Docs_2026_01_01.zip")));
  // Newest first, so the oldest is logged last.
  const size_t p28 = r.out.find(Removed("count/Docs_2026_03_28.zip", "28.03.2026 12:00:00", false));
  const size_t p27 = r.out.find(Removed("count/Docs_2026_03_27.zip", "27.03.2026 12:00:00", false));
  const size_t p26 = r.out.find(Removed("count/Docs_2026_03_26.zip", "26.03.2026 12:00:00", false));
  // One check covers all three searches: npos is the largest size_t, so once p26 is a real
  // position, the chain p28 < p27 < p26 can hold only if the other two were found as well.
  ASSERT_NE(p26, std::string::npos) << r.out;
  EXPECT_TRUE(p28 < p27 && p27 < p26) << r.out;

  EXPECT_EQ(SortedNames(home_.dir().File("days")),
            (std::vector<std::string>{"Docs_2026_03_24b.zip", "Docs_2026_03_30.zip", "Docs_2026_03_31.zip",
                                      "notes.txt"}));
  EXPECT_TRUE(Contains(r.out, Removed("days/Docs_2026_03_24a.zip", "24.03.2026 11:00:00", false))) << r.out;

  EXPECT_EQ(SortedNames(home_.dir().File("months")),
            (std::vector<std::string>{"Docs_2026_02_28b.zip", "Docs_2026_03_01.zip", "Docs_2026_03_31.zip"}));
  // Nothing went to the trash.
  EXPECT_FALSE(fs::exists(home_.dir().File("xdg-data/Trash/files")) &&
               !fs::is_empty(home_.dir().File("xdg-data/Trash/files")));
}

TEST_F(TargetsRotationTest, ThousandsOfOldArchives) {
  Options(false);
  // The paths are gathered into one touch command, which spares starting 3000 processes and gives
  // all the files the same time, far before the limit of 24 March.
  std::vector<std::string> touch = {"touch", "-d", "2026-01-01 12:00:00"};
  for (int i = 0; i < 3000; ++i) {
    // The name has no date where the template would put one. It still belongs to the series by its
    // prefix and extension, and its age comes from the file time.
    const std::string name = "many/Docs_old_" + std::to_string(i) + ".zip";
    home_.dir().Write(name, "old");
    touch.push_back(home_.dir().File(name));
  }
  ASSERT_EQ(Tool(touch).exit_code, 0);
  Old("many/Docs_young.zip", "2026-03-30 12:00:00");
  Old("many/keep.txt", "2020-01-01 12:00:00");
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, PackTask("many", 1, 7)));
  const auto r = home_.Run({"run", "1001"}, 300000);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(SortedNames(home_.dir().File("many")),
            (std::vector<std::string>{"Docs_2026_03_31.zip", "Docs_young.zip", "keep.txt"}));
  // Counts the removal lines by searching on from one character past the last hit. Exactly 3000
  // means one line per old archive and none for the young one or the text file.
  size_t lines = 0;
  for (size_t at = r.out.find("[W] Файл удален "); at != std::string::npos;
       at = r.out.find("[W] Файл удален ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 3000u);
}

TEST_F(TargetsRotationTest, IntoTheTrash) {
  Options(true);
  // The two archives have different contents, so a mix-up of names inside the trash would show.
  Old("main/Docs_2026_03_29.zip", "2026-03-29 12:00:00", "the 29th");
  Old("main/Docs_2026_03_30.zip", "2026-03-30 12:00:00", "the 30th");
  Old("main/keep.txt", "2020-01-01 12:00:00");
  // A copy-mode series: old folders go to the trash whole.
  Old("copies/Copy_2026_03_30/Sub/b.txt", "2026-03-30 12:00:00");
  Old("copies/Copy_2026_03_30/a.txt", "2026-03-30 12:00:00");
  // Creating entries in a folder renews the folder's own modification time, so it is set back
  // after both files exist. The removal line expected below prints this time for the folder.
  ASSERT_EQ(
      Tool({"touch", "-d", "2026-03-30 12:00:00", home_.dir().File("copies/Copy_2026_03_30")}).exit_code, 0);
  TKeys copy = PackTask("copies", 0, 1);
  // Index 1 is FileMsk_Prefix in PackTask. Without the change the old Copy_ folder would not
  // belong to this task's series.
  copy[1].second = "Copy_";
  copy.push_back({"ArchiveOrCopy", "1"});
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, PackTask("main", 0, 1)) + ManualTaskSection(1002, copy));
  const auto r = home_.Run({"run", "1001", "1002"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  // With a depth of 1 the new entry takes the single place, so both old archives go, even the one
  // from the day before.
  EXPECT_EQ(SortedNames(home_.dir().File("main")), (std::vector<std::string>{"Docs_2026_03_31.zip", "keep.txt"}));
  EXPECT_EQ(SortedNames(home_.dir().File("copies")), std::vector<std::string>{"Copy_2026_03_31"});
  EXPECT_TRUE(Contains(r.out, Removed("main/Docs_2026_03_30.zip", "30.03.2026 12:00:00", true))) << r.out;
  EXPECT_TRUE(Contains(r.out, Removed("main/Docs_2026_03_29.zip", "29.03.2026 12:00:00", true))) << r.out;
  EXPECT_TRUE(Contains(r.out, Removed("copies/Copy_2026_03_30", "30.03.2026 12:00:00", true))) << r.out;
  // The freedesktop trash of the test's XDG_DATA_HOME holds them, with their
  // contents and a .trashinfo each.
  const std::string trash = home_.dir().File("xdg-data/Trash");
  EXPECT_EQ(home_.dir().Read("xdg-data/Trash/files/Docs_2026_03_29.zip"), "the 29th");
  EXPECT_EQ(home_.dir().Read("xdg-data/Trash/files/Docs_2026_03_30.zip"), "the 30th");
  // A file two levels down shows that the folder arrived with its subfolders and not just as a
  // name.
  EXPECT_TRUE(fs::exists(trash + "/files/Copy_2026_03_30/Sub/b.txt"));
  EXPECT_TRUE(fs::exists(trash + "/info/Docs_2026_03_29.zip.trashinfo"));
  EXPECT_TRUE(fs::exists(trash + "/info/Copy_2026_03_30.trashinfo"));
}

TEST_F(TargetsRotationTest, TemplateWithSubfoldersThatDoNotExistYet) {
  Options(false);
  // Docs_yyyy/mm/dd.zip: the year and month folders are made by the run;
  // the further target's as well.
  TKeys fresh = PackTask("fresh", 0, 2);
  // The backslashes split the template into folders. The prefix joins the first part and the
  // extension the last, which gives Docs_2026/03/31.zip. Neither `fresh` nor `fresh2` is created
  // by the test beforehand.
  fresh[2].second = "yyyy\\mm\\dd";
  fresh.push_back({"Target2", home_.dir().File("fresh2")});
  fresh.push_back({"FileMsk2_Prefix", "Docs_"});
  fresh.push_back({"FileMsk2_ArhDateFormat", "yyyy\\mm\\dd"});
  // Rotation lists the month's folder only, with the mask *.zip.
  Old("rot/Docs_2026/03/28.zip", "2026-03-28 12:00:00");
  Old("rot/Docs_2026/03/29.zip", "2026-03-29 12:00:00");
  Old("rot/Docs_2026/03/30.zip", "2026-03-30 12:00:00");
  Old("rot/Docs_2026/03/notes.txt", "2020-01-01 12:00:00");
  // Older than all the March archives, so it would be the first to go if the rotation looked
  // across month folders.
  Old("rot/Docs_2026/02/27.zip", "2026-02-27 12:00:00");
  TKeys rot = PackTask("rot", 0, 2);
  rot[2].second = "yyyy\\mm\\dd";
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, fresh) + ManualTaskSection(1002, rot));
  const auto r = home_.Run({"run", "1001", "1002"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  for (const char* archive : {"fresh/Docs_2026/03/31.zip", "fresh2/Docs_2026/03/31.zip"}) {
    const auto t = Tool({"unzip", "-t", home_.dir().File(archive)});
    EXPECT_EQ(t.exit_code, 0) << archive << ": " << t.out << t.err << r.out;
  }
  // Four archives are in the March folder after packing, 28 to 31, and a depth of 2 keeps the last
  // two.
  EXPECT_EQ(SortedNames(home_.dir().File("rot/Docs_2026/03")),
            (std::vector<std::string>{"30.zip", "31.zip", "notes.txt"}));
  EXPECT_EQ(SortedNames(home_.dir().File("rot/Docs_2026/02")), std::vector<std::string>{"27.zip"});
}

TEST_F(TargetsRotationTest, CopyModeFolderWithReadOnlyEntriesAndAnOutwardLinkAsAnOrdinaryUser) {
  // Root is needed to hand the files to nobody and to start the program as that user. Root itself
  // passes over permission bits, so a run as root would not test the read-only entries.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop privileges";
  Options(false);
  // An old copy folder the user can only read, holding a read-only file, a
  // read-only subfolder and a link to a folder outside the series.
  Old("copies/Copy_2026_03_01/locked/f.txt", "2026-03-01 12:00:00");
  Old("copies/Copy_2026_03_01/ro.txt", "2026-03-01 12:00:00");
  Old("outside/precious.txt", "2026-03-01 12:00:00", "must stay");
  Old("copies/Other_2026_03_01/x.txt", "2026-03-01 12:00:00");
  const std::string old = home_.dir().File("copies/Copy_2026_03_01");
  // Removing the old folder must remove the link and not go through it. The file behind it is
  // checked at the end.
  fs::create_directory_symlink(home_.dir().File("outside"), old + "/out");
  TKeys copy = PackTask("copies", 0, 1);
  copy[1].second = "Copy_";
  copy.push_back({"ArchiveOrCopy", "1"});
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, copy));

  // Everything belongs to nobody, who runs the program.
  ASSERT_EQ(Tool({"chown", "-R", "nobody:nogroup", home_.dir().path()}).exit_code, 0);
  chmod((old + "/ro.txt").c_str(), 0444);
  chmod((old + "/locked/f.txt").c_str(), 0444);
  // Deleting an entry needs write permission on the folder that holds it, so the 0555 folders are
  // the real obstacle and not the 0444 files. As their owner, nobody may change the modes.
  chmod((old + "/locked").c_str(), 0555);
  // Adding the link and the subfolder renewed the folder's time, so it is set back here. The chmod
  // after it does not touch the modification time, and the log line expects this one.
  ASSERT_EQ(Tool({"touch", "-d", "2026-03-01 12:00:00", old}).exit_code, 0);
  chmod(old.c_str(), 0555);
  const std::vector<std::string> argv = AsNobody(home_.Command({"run", "1001"}));
  const auto r = Tool(argv);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  EXPECT_EQ(SortedNames(home_.dir().File("copies")),
            (std::vector<std::string>{"Copy_2026_03_31", "Other_2026_03_01"}));
  EXPECT_TRUE(Contains(r.out, Removed("copies/Copy_2026_03_01", "01.03.2026 12:00:00", false))) << r.out;
  EXPECT_EQ(home_.dir().Read("outside/precious.txt"), "must stay");
  // The owner of the new copy folder proves which user ran the program. Had it stayed root, the
  // checks above would pass without the read-only modes ever mattering.
  struct stat st {};
  ASSERT_EQ(stat(home_.dir().File("copies/Copy_2026_03_31").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, getpwnam("nobody")->pw_uid) << "the run did not drop privileges";
}

}  // namespace
}  // namespace zem::test
