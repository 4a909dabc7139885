/*
 * Turns date templates and task fields into archive names, paths and temporary names, and compares
 * the results with fixed strings. Nearly all the template checks use one moment, Tuesday 15 March
 * 2005 14:05:09, so an expected value can be worked out by hand. The formatter is tested first
 * with its regional settings passed in. The path tests then build on it: folder, prefix, formatted
 * date and extension are joined, and no settings can be passed, so their templates keep to numeric
 * specifiers.
 */
#include "engine/archive_naming.h"
#include "engine/temp_archive.h"

#include <gtest/gtest.h>

#include "tasks/arh_record.h"

// Regional values are taken from fixed Qt locales (C and Russian), so the
// expected names do not depend on the machine's LC_TIME.
namespace zem {
namespace {

// Not a global constant: moments depend on another file's static data.
TMoment Tuesday() { return EncodeDateTime(2005, 3, 15, 14, 5, 9); }

// Built on the first call and then shared, so the returned reference stays valid for the rest of
// the run.
const TRegionalSettings& C() {
  static const TRegionalSettings rs = RegionalSettingsFor(QLocale::c());
  return rs;
}

const TRegionalSettings& Ru() {
  static const TRegionalSettings rs = RegionalSettingsFor(QLocale(QLocale::Russian, QLocale::Russia));
  return rs;
}

// The length of a run of one letter chooses the form, and a run longer than the longest form acts
// like that form: y and yy give 05, yyy and yyyyy give 2005, and nine d's equal six. Other
// characters are copied.
TEST(FormatArchiveDate, Specifiers) {
  // Letter case does not change a specifier's meaning, but a change of case ends the run. In "hMm"
  // the M after the hour is the minute, 5, and the m is a new run, the month, 3, which gives 14,
  // 5, 3.
  struct Case {
    const char* tmpl;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"yyyy_mm_dd", "2005_03_15"},
      {"d.m.yy", "15.3.05"},
      {"y|yyy|yyyyy", "05|2005|2005"},
      {"ddd dddd", "Tue Tuesday"},
      {"mmm mmmm mmmmm", "Mar March March"},
      {"ddddd", "15 Mar 2005"},
      {"dddddd", "Tuesday, 15 March 2005"},
      {"ddddddddd", "Tuesday, 15 March 2005"},
      {"c", "15 Mar 2005 14:05:09"},
      {"t|tt", "14:05:09|14:05:09"},
      {"h:n:s", "14:5:9"},
      {"hhh-nnn-sss", "14-05-09"},
      {"yyyy/mm/dd hh:nn", "2005.03.15 14:05"},
      // m after an hour is the minute; any letter in between ends that.
      {"dd_hh_mm", "15_14_05"},
      {"hh_x_mm", "14_x_03"},
      {"h mm mm", "14 05 03"},
      {"mm hh", "03 14"},
      {"hMm", "1453"},
      {"HH-MM", "14-05"},
      // 12-hour clock only when an am/pm specifier follows before the next h.
      {"hh am/pm", "02 pm"},
      {"hh AM/PM", "02 PM"},
      {"h Am/pM", "2 pM"},
      {"h a/p", "2 p"},
      {"h A/P", "2 P"},
      {"h ampm", "2 PM"},
      {"hh 'am/pm'", "14 am/pm"},
      {"hh h am/pm", "14 2 pm"},
      {"hh nn", "14 05"},
      {"aaaa aaa a aa", "Tuesday Tue a aa"},
      {"e ee eee g gg", "5 05 2005  "},
      // Quotes, and words that are specifiers.
      {"'backup'_yyyy", "backup_2005"},
      {"\"it's\"", "it's"},
      {"'open", "open"},
      {"backup", "ba15 Mar 2005 14:05:09kup"},
      {"%_-\\ 1 bfijklopqrsuvwx", "%_-\\ 1 bfijklopqr9uvwx"},
      {"%DY-%WM %dw %Wy", "74-3 2 11"},
      {"%wy_hhnn", "11_1405"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatArchiveDate(QString::fromUtf8(c.tmpl), Tuesday(), C()).toStdString(), c.expected)
        << "template " << c.tmpl;
}

// On the 12-hour clock both hour 0 and hour 12 are written as 12, so only am or pm tells them
// apart.
TEST(FormatArchiveDate, TwelveHourClockAndMidnight) {
  const TMoment midnight = EncodeDateTime(2005, 3, 15, 0, 0, 0);
  // The last argument is milliseconds. They are padded to three digits at most, so zzzz gives 007
  // like zzz.
  const TMoment noon = EncodeDateTime(2005, 3, 15, 12, 30, 0, 7);
  EXPECT_EQ(FormatArchiveDate("h am/pm", midnight, C()), "12 am");
  EXPECT_EQ(FormatArchiveDate("h am/pm", noon, C()), "12 pm");
  EXPECT_EQ(FormatArchiveDate("hh", midnight, C()), "00");
  // At exactly midnight "c" leaves out the time and the blank before it.
  EXPECT_EQ(FormatArchiveDate("c", midnight, C()), "15 Mar 2005");
  EXPECT_EQ(FormatArchiveDate("z zz zzz zzzz", noon, C()), "7 07 007 007");
}

TEST(FormatArchiveDate, RussianNames) {
  EXPECT_EQ(FormatArchiveDate("dddd mmmm mmm", Tuesday(), Ru()), QString::fromUtf8("вторник март март"));
  EXPECT_EQ(FormatArchiveDate("ddddd", Tuesday(), Ru()), "15.03.2005");
  // The long date uses the month's form inside a date.
  EXPECT_EQ(FormatArchiveDate("dddddd", Tuesday(), Ru()), QString::fromUtf8("вторник, 15 марта 2005 г."));
  // "c" joins the short date with the long time: the seconds appear here, although "t" gives only
  // 14:05 in this locale.
  EXPECT_EQ(FormatArchiveDate("c", Tuesday(), Ru()), "15.03.2005 14:05:09");
  EXPECT_EQ(FormatArchiveDate("t", Tuesday(), Ru()), "14:05");
  // Cyrillic letters are not specifiers.
  EXPECT_EQ(FormatArchiveDate(QString::fromUtf8("Архив_yyyy"), Tuesday(), Ru()),
            QString::fromUtf8("Архив_2005"));
}

TEST(FormatArchiveDate, CutAt256Characters) {
  EXPECT_EQ(FormatArchiveDate(QString(300, QLatin1Char('x')), Tuesday(), C()),
            QString(256, QLatin1Char('x')));
  // The limit applies to the result, not the template: these 200 template characters would grow to
  // 40 times "Tuesday_", which is 320.
  const QString days = FormatArchiveDate(QString("dddd_").repeated(40), Tuesday(), C());
  EXPECT_EQ(days.size(), 256);
  EXPECT_TRUE(days.startsWith("Tuesday_Tuesday_"));
  // A specifier's text may be cut in the middle: one place is left, so only the 2 of 2005 fits.
  EXPECT_EQ(FormatArchiveDate(QString(255, QLatin1Char('x')) + "yyyy", Tuesday(), C()),
            QString(255, QLatin1Char('x')) + "2");
}

// The expected week numbers follow the Thursday of the week. For Sunday 1 May 2005 that is 28
// April, so the date counts as week 17 of the year and week 4 of the month, April's.
TEST(FormatArchiveDate, WeekNumbersAroundYearAndMonthEnds) {
  struct Case {
    int y, m, d;
    // Expected %dw (Monday is 1, Sunday is 7), %dy, %wy and %wm, in the order the template below
    // prints them.
    int dw, dy, wy, wm;
  } cases[] = {
      {2005, 3, 15, 2, 74, 11, 3},   {2005, 1, 1, 6, 1, 53, 5},     {2008, 12, 29, 1, 364, 1, 1},
      {2024, 12, 31, 2, 366, 1, 1},  {2021, 1, 1, 5, 1, 53, 5},     {2010, 1, 3, 7, 3, 53, 5},
      {2010, 1, 4, 1, 4, 1, 1},      {2005, 5, 1, 7, 121, 17, 4},   {2005, 5, 31, 2, 151, 22, 1},
      {2020, 12, 31, 4, 366, 53, 5}, {2015, 12, 31, 4, 365, 53, 5}, {2026, 2, 1, 7, 32, 5, 5},
  };
  for (const Case& c : cases) {
    const TMoment m = EncodeDateTime(c.y, c.m, c.d, 10, 0, 0);
    const std::string name = std::to_string(c.d) + "." + std::to_string(c.m) + "." + std::to_string(c.y);
    const QString expected = QStringLiteral("%1 %2 %3 %4").arg(c.dw).arg(c.dy).arg(c.wy).arg(c.wm);
    EXPECT_EQ(FormatArchiveDate("%dw %dy %wy %wm", m, C()), expected) << name;
  }
  // Only the week number is used: the year stays the calendar year.
  EXPECT_EQ(FormatArchiveDate("yyyy-%wy", EncodeDate(2008, 12, 29), C()), "2008-1");
}

// Two calls are compared instead of a fixed text, because the names and formats depend on the
// machine.
TEST(FormatArchiveDate, SystemLocaleIsTheDefault) {
  EXPECT_EQ(FormatArchiveDate("dddd mmmm c tt", Tuesday()),
            FormatArchiveDate("dddd mmmm c tt", Tuesday(), RegionalSettingsFor(QLocale::system())));
}

// A backslash in the template starts a subfolder, while a slash is the date separator and comes
// out as a dot. An empty template still leaves prefix and extension.
TEST(ArchivePaths, MainArchive) {
  struct Case {
    const char* tmpl;
    const char* expected;
  } cases[] = {
      {"yyyy_mm_dd", "/backup/Docs_2005_03_15.zip"},
      {"%dw", "/backup/Docs_2.zip"},
      {"dd_hh_mm", "/backup/Docs_15_14_05.zip"},
      {"yyyy\\mm\\%wy_hhnn", "/backup/Docs_2005/03/11_1405.zip"},
      {"%DY-%WM", "/backup/Docs_74-3.zip"},
      {"", "/backup/Docs_.zip"},
      {"yyyy/mm", "/backup/Docs_2005.03.zip"},
  };
  TArhRecord task;
  task.FileMsk_Prefix = "Docs_";
  for (const Case& c : cases) {
    task.FileMsk_ArhDateFormat = c.tmpl;
    // Trailing separators of either kind, even doubled, must not change the path.
    for (const char* target : {"/backup", "/backup/", "/backup\\", "/backup//"}) {
      task.Target = target;
      EXPECT_EQ(MainArchivePath(task, ".zip", Tuesday()).toStdString(), c.expected)
          << "template " << c.tmpl << ", target " << target;
    }
  }
  // The root is nothing but a separator, and must still give exactly one at the front. The
  // backslash in the prefix also becomes a folder.
  task.Target = "/";
  task.FileMsk_Prefix = "sub\\Docs_";
  task.FileMsk_ArhDateFormat = "yyyy";
  EXPECT_EQ(MainArchivePath(task, "", Tuesday()), "/sub/Docs_2005");  // copy mode: a folder
}

// The task is changed step by step, so each extension check depends on the assignments before it.
TEST(ArchivePaths, ExtensionsTargetsFtpAndTemporaryNames) {
  TArhRecord task;
  EXPECT_EQ(ArchiveExtFor(task, "rar"), ".zip");
  task.UseInnerZip = false;
  EXPECT_EQ(ArchiveExtFor(task, "rar"), ".rar");
  // With an external archiver the dot is added even to an empty extension.
  EXPECT_EQ(ArchiveExtFor(task, ""), ".");
  task.ExecuteZip = false;
  EXPECT_EQ(ArchiveExtFor(task, "rar"), ".zip");
  task.ArchiveOrCopy = 1;
  EXPECT_EQ(ArchiveExtFor(task, "rar"), "");

  task.Target2 = "/t2/";
  task.FileMsk2_Prefix = "A_";
  task.FileMsk2_ArhDateFormat = "yyyy";
  task.Target3 = "/t3";
  task.FileMsk3_Prefix = "B_";
  task.FileMsk3_ArhDateFormat = "mm";
  task.Target4 = "/t4";
  task.FileMsk4_Prefix = "C_";
  task.FileMsk4_ArhDateFormat = "dd";
  EXPECT_EQ(AdditionalArchivePath(task, 2, ".zip", Tuesday()), "/t2/A_2005.zip");
  EXPECT_EQ(AdditionalArchivePath(task, 3, ".zip", Tuesday()), "/t3/B_03.zip");
  EXPECT_EQ(AdditionalArchivePath(task, 4, ".7z", Tuesday()), "/t4/C_15.7z");
  // Only 2 to 4 name additional archives here; 5 gives an empty path, and the FileMsk5 fields
  // serve the FTP name below.
  EXPECT_EQ(AdditionalArchivePath(task, 5, ".zip", Tuesday()), "");

  task.FileMsk5_Prefix = "Docs_";
  task.FileMsk5_ArhDateFormat = "yyyy\\mm\\dd";
  QString date_text;
  // The FTP name has no target folder. The date text is also returned alone, with its backslashes
  // already turned into slashes.
  EXPECT_EQ(FtpArchiveName(task, ".zip", Tuesday(), &date_text), "Docs_2005/03/15.zip");
  EXPECT_EQ(date_text, "2005/03/15");
  task.FileMsk5_ArhDateFormat = "";
  EXPECT_EQ(FtpArchiveName(task, ".zip", Tuesday(), &date_text), "Docs_.zip");
  // An empty template must overwrite the text left by the previous call.
  EXPECT_EQ(date_text, "");

  // Folder and extension are kept; the base name becomes a tilde and the four values joined by
  // dots.
  EXPECT_EQ(TempArchivePath("/backup/Docs_2005_03_15.zip", 1001, "nas-1", 4242, 3),
            "/backup/~1001.nas-1.4242.3.zip");
  EXPECT_EQ(TempArchivePath("/backup/Docs_2005", 7, "pc", 12, 1), "/backup/~7.pc.12.1");
  // The dot belongs to the folder, so it must not be taken for the start of an extension.
  EXPECT_EQ(TempArchivePath("/b.d/Docs", 7, "pc", 12, 1), "/b.d/~7.pc.12.1");
  EXPECT_EQ(CopyTempPath("/t2/Docs_2005_03_15.zip"), "/t2/Docs_2005_03_15.~tm");
  EXPECT_EQ(CopyTempPath("/t.d/Docs"), "/t.d/Docs.~tm");
}

}  // namespace
}  // namespace zem
