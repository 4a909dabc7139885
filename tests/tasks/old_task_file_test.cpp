// The conversion of a version 1.7 task file, built here byte by byte from
// the 1.7 record layout.
#include "tasks/old_task_file.h"

#include <QtEndian>
#include <sys/stat.h>

#include <cstring>

#include "core/moment.h"
#include "core/scramble.h"
#include "tasks_fixture.h"

namespace zem::test {
namespace {

// Size of one record in bytes. Records follow each other with no header, so three of them make
// 20856 bytes.
constexpr size_t kRecord = 6952;

// One 1.7 record: little-endian fields at fixed offsets, texts as a length
// byte and a fixed-size body.
class TOldRecordBytes {
 public:
  // Everything starts as zero, so a field that a test does not set reads as empty text, false or
  // 0.
  TOldRecordBytes() : b_(kRecord, '\0') {}
  // offset is that of the length byte and width the size of the body, so a field takes width + 1
  // bytes: Text(4, 255, ...) covers 4 to 259, and the next field can begin at 260.
  TOldRecordBytes& Text(size_t offset, size_t width, const std::string& bytes) {
    EXPECT_LE(bytes.size(), width);
    b_[offset] = static_cast<char>(bytes.size());
    std::memcpy(&b_[offset + 1], bytes.data(), bytes.size());
    return *this;
  }
  TOldRecordBytes& Flag(size_t offset, bool v) {
    b_[offset] = v ? 1 : 0;
    return *this;
  }
  TOldRecordBytes& Int(size_t offset, int32_t v) {
    // Writes the low byte first on any host, and the target address need not be aligned.
    qToLittleEndian<qint32>(v, &b_[offset]);
    return *this;
  }
  // The bits of the double are copied into an integer of the same size so that the byte order can
  // be fixed as for Int.
  TOldRecordBytes& Moment(size_t offset, double m) {
    quint64 bits;
    std::memcpy(&bits, &m, sizeof bits);
    qToLittleEndian<quint64>(bits, &b_[offset]);
    return *this;
  }
  const std::string& bytes() const { return b_; }

 private:
  std::string b_;
};

// Gives scrambled password bytes the letter form in which the records hold them.
std::string Letters(const QByteArray& b) { return LetterHex(b).toStdString(); }

class OldTaskFileTest : public TTasksTest {
 protected:
  // Must return the same bytes on each call, since a test writes the file from one call and
  // compares the backup with another.
  std::string ThreeRecords() {
    TOldRecordBytes first;
    // Fills many fields with distinct values, so that a field read from a wrong offset shows up.
    // Flag arrays count from zero: the weekdays start at 1252, so 1253 is Monday and 1258
    // Saturday; 1264 + 30 is the 31st; the months start at 1295, right after 31 day flags.
    first.Text(4, 255, "C:\\data")
        .Text(260, 100, "old include")
        .Flag(462, false)
        .Text(463, 255, "D:\\backup")
        .Text(719, 255, "day_")
        .Text(975, 255, "yyyymmdd")
        .Moment(1232, EncodeTime(21, 15, 0))
        .Int(1240, 1)
        .Int(1244, 2)
        .Int(1248, 3)
        .Flag(1253, true)  // Monday
        .Flag(1258, true)  // Saturday
        .Int(1260, 15)
        .Flag(1264 + 30, true)
        .Flag(1295 + 11, true)  // December
        .Moment(1312, EncodeDate(2004, 7, 1))
        .Flag(1320, true)
        .Int(1324, 30)
        .Int(1328, 120)
        .Moment(1336, EncodeDateTime(2004, 6, 30, 21, 15, 0))
        .Moment(1344, EncodeDateTime(2004, 7, 1, 21, 15, 0))
        .Int(1352, 7)
        .Flag(1356, true)
        .Moment(1360, EncodeDate(2004, 1, 1))
        .Flag(1368, true)
        .Moment(1376, EncodeDate(2005, 1, 1))
        .Text(1384, 100, "\xC5\xE6\xE5\xE4\xED\xE5\xE2\xED\xE0\xFF")  // "Ежедневная" in Windows-1251
        .Text(1485, 250, "before.exe")
        .Text(1736, 250, "after.exe")
        .Flag(1987, true)
        .Int(1992, 55)
        .Text(1996, 255, "E:\\two")
        .Text(2252, 255, "E:\\three")
        .Text(2508, 255, "E:\\four")
        .Int(2764, 2)
        .Int(2768, 3)
        .Int(2772, 4)
        .Text(2776, 40, Letters(ChainScramble("admin")))
        .Text(2817, 40, Letters(ChainScramble("share-pw")))
        .Int(2860, 1)
        .Int(2872, 2)
        .Text(2876, 255, "p2_")
        .Text(4156, 255, "f4")
        .Text(4412, 250, "C:\\before")
        .Text(5165, 250, "/after-param")
        .Int(5416, 10)
        .Int(5428, 3)
        .Flag(5432, true)
        .Flag(5434, true)
        .Flag(5436, true)
        .Int(5440, 2)
        .Int(5444, 9)
        .Flag(5448, false)
        .Int(5452, 1)
        .Int(5460, 9)
        .Flag(5464, true)
        .Flag(5465, false)
        .Text(5466, 100, "7-Zip")
        .Text(5567, 255, "C:\\flag")
        .Text(5823, 255, "C:\\noflag")
        .Text(6079, 100, Letters(MaskScramble("zip-secret")))
        .Text(6180, 255, "prompt")
        .Text(6692, 255, "last prompt")
        .Flag(6948, true);
    TOldRecordBytes second;
    // Differs from the first record in being inactive, which shows that each record is read at its
    // own base and not from the first one again.
    second.Text(1384, 100, "second").Flag(1356, false).Flag(5464, true).Flag(5465, true).Int(5460, 6);
    TOldRecordBytes third;
    // Same offset as the scrambled "share-pw" of the first record, but with bytes that do not
    // unscramble.
    third.Text(1384, 100, "third").Text(2817, 40, "plain1");  // an older, unscrambled password
    return first.bytes() + second.bytes() + third.bytes();
  }
};

// Only the presence of the two names counts, so empty files will do. Once a new task file exists,
// the old one must not be converted over it.
TEST_F(OldTaskFileTest, ShouldConvertOnlyAnOldFileAlone) {
  struct Case {
    const char* name;
    bool dat;
    bool bpd;
    bool convert;
  } cases[] = {{"old file only", true, false, true},
               {"both", true, true, false},
               {"new file only", false, true, false},
               {"none", false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so files of one case cannot influence the next.
    TTempDir home;
    if (c.dat) home.Write("ArhTasks.dat", "");
    if (c.bpd) home.Write("ArhTasks.bpd", "");
    EXPECT_EQ(ShouldConvertOldTaskFile(QString::fromStdString(home.path())), c.convert);
  }
}

// Converts in one list and checks the outcome in a second one loaded from disk, so the written
// task file is tested along with the reading of the old one.
TEST_F(OldTaskFileTest, ConvertsThreeRecordsWithTheirMaskLines) {
  home_.Write("ArhTasks.dat", ThreeRecords());
  ASSERT_EQ(chmod(home_.File("ArhTasks.dat").c_str(), 0644), 0);  // as a copy from Windows comes
  // This backup is in the way of the new one and has to be replaced; the check of ArhTasks.bak
  // below expects the old task file's bytes in it.
  home_.Write("ArhTasks.bak", "an older backup");
  // One mask line for three records: lines belong to tasks by position, so the second and third
  // task get an empty mask. Zembrel.FM2 is left out to provoke its warning.
  home_.Write("Zembrel.FM1", "C:\\docs\\*.doc;C:\\mail\r\n");
  TArhList list(Home());
  ASSERT_EQ(ConvertOldTaskFile(list, options_), TConvertResult::kConverted);

  // An ASSERT, because the lines below index into boxes_.
  ASSERT_EQ(boxes_.size(), 3u);  // the notice, the old third password, the end
  EXPECT_EQ(boxes_[0].text,
            QStringLiteral(
                "Внимание найден файл заданий версии 1.7.X будет произведена конвертация \n\r старый файл "
                "будет сохранен с расширением .bak"));
  // Tasks are numbered from 1001 in file order, so the third record is task 1003.
  EXPECT_EQ(boxes_[1].task, 1003);
  EXPECT_EQ(boxes_[2].text,
            QStringLiteral("Конвертация файла заданий успешно завершена запустите программу снова"));
  EXPECT_TRUE(Contains(log_, QStringLiteral(": Начало конвертации  файла заданий V1.7")));
  EXPECT_TRUE(
      Contains(warnings_, QStringLiteral("Файл исключаемых файлов FM2 не найден. Будет создан пустой")));
  // A mask file with too few lines counts as found and gives no warning.
  EXPECT_FALSE(Contains(warnings_, QStringLiteral("FM1")));
  EXPECT_TRUE(Contains(log_, QStringLiteral(": Конвертация файла заданий успешно завершена")));
  EXPECT_TRUE(errors_.empty());
  EXPECT_FALSE(platform::PathExists(home_.File("ArhTasks.dat")));
  EXPECT_EQ(home_.Read("ArhTasks.bak"), ThreeRecords());
  // The backup and the new task file hold the passwords: private.
  for (const char* name : {"ArhTasks.bak", "ArhTasks.bpd"}) {
    struct stat st {};
    ASSERT_EQ(stat(home_.File(name).c_str(), &st), 0) << name;
    // The mask 0777 strips the file type bits from st_mode. The old file was 0644, so a backup
    // that merely kept its mode would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }

  // What the next start reads.
  TArhList loaded(Home());
  ASSERT_EQ(LoadTasks(loaded, options_), TLoadResult::kLoaded);
  ASSERT_EQ(loaded.Count(), 3);
  // The counter stands at the highest number in use, so a task added next cannot repeat one.
  EXPECT_EQ(loaded.TaskCounter(), 1003);
  const TArhRecord& r = *loaded.Item(0);
  EXPECT_EQ(r.Number, 1001);
  EXPECT_EQ(loaded.Item(1)->Number, 1002);
  EXPECT_EQ(loaded.Item(2)->Number, 1003);
  // The line from Zembrel.FM1 without its line end; the "old include" text at offset 260 does not
  // appear in it.
  EXPECT_EQ(r.FileSourceMask, QStringLiteral("C:\\docs\\*.doc;C:\\mail"));
  EXPECT_EQ(r.FileSourceExcludeMask, QString());
  EXPECT_EQ(loaded.Item(1)->FileSourceMask, QString());
  EXPECT_EQ(loaded.Item(2)->FileSourceMask, QString());
  EXPECT_EQ(r.SourceOld.str(), QStringLiteral("C:\\data"));
  EXPECT_FALSE(r.ProcessSubfolders);
  EXPECT_EQ(r.Target.str(), QStringLiteral("D:\\backup"));
  EXPECT_EQ(r.FileMsk_Prefix.str(), QStringLiteral("day_"));
  EXPECT_EQ(r.FileMsk_ArhDateFormat.str(), QStringLiteral("yyyymmdd"));
  EXPECT_DOUBLE_EQ(r.ArhPeriod_BeginTime, EncodeTime(21, 15, 0));
  EXPECT_EQ(r.ArhPeriod_PeriodID, 1);
  EXPECT_EQ(r.ArhPeriod_EveryDay, 2);
  EXPECT_EQ(r.ArhPeriod_EveryWeek, 3);
  // Index 0 is Sunday: the flags at 1253 and 1258 land at 1 and 6.
  EXPECT_EQ(r.DayOfWeek, (std::array<bool, 7>{false, true, false, false, false, false, true}));
  EXPECT_EQ(r.ArhPeriod_EveryMonth, 15);
  // Zero-based like the weekdays: index 30 is the 31st and index 11 is December.
  EXPECT_TRUE(r.DayOfMonth[30]);
  EXPECT_TRUE(r.MonthOfYear[11]);
  EXPECT_FALSE(r.MonthOfYear[0]);
  EXPECT_DOUBLE_EQ(r.ArhPeriod_OneDate, EncodeDate(2004, 7, 1));
  EXPECT_TRUE(r.ArhPeriod_IsRepeat);
  EXPECT_EQ(r.ArhPeriod_EveryMin, 30);
  EXPECT_EQ(r.ArhPeriod_PeriodLong, 120);
  EXPECT_DOUBLE_EQ(r.LastArh, EncodeDateTime(2004, 6, 30, 21, 15, 0));
  EXPECT_DOUBLE_EQ(r.NextArh, EncodeDateTime(2004, 7, 1, 21, 15, 0));
  EXPECT_EQ(r.DeleteWhenArhivMoreThan, 7);
  EXPECT_TRUE(r.IsActive);
  EXPECT_DOUBLE_EQ(r.ArhStartDate, EncodeDate(2004, 1, 1));
  EXPECT_TRUE(r.isEnd);
  EXPECT_DOUBLE_EQ(r.ArhEndDate, EncodeDate(2005, 1, 1));
  // Ten bytes of Windows-1251 become ten characters; reading them as Latin-1 or UTF-8 would give a
  // different text.
  EXPECT_EQ(r.Description.str(), QStringLiteral("Ежедневная"));
  EXPECT_EQ(r.BeforeRun.str(), QStringLiteral("before.exe"));
  EXPECT_EQ(r.AfterRun.str(), QStringLiteral("after.exe"));
  EXPECT_TRUE(r.ifNotArhImmidiately);
  EXPECT_EQ(r.PercentDone, 55);
  EXPECT_EQ(r.Target2.str(), QStringLiteral("E:\\two"));
  EXPECT_EQ(r.Target3.str(), QStringLiteral("E:\\three"));
  EXPECT_EQ(r.Target4.str(), QStringLiteral("E:\\four"));
  EXPECT_EQ(r.Deep2, 2);
  EXPECT_EQ(r.Deep3, 3);
  EXPECT_EQ(r.Deep4, 4);
  // The user name and the share password were scrambled with ChainScramble, the archive password
  // further down with MaskScramble, so each has to be undone with its own method.
  EXPECT_EQ(r.UserName.str(), QStringLiteral("admin"));
  EXPECT_EQ(r.UserPassword.str(), QStringLiteral("share-pw"));
  EXPECT_EQ(r.WhatDeep1, 1);
  EXPECT_EQ(r.WhatDeep4, 2);
  EXPECT_EQ(r.FileMsk2_Prefix.str(), QStringLiteral("p2_"));
  EXPECT_EQ(r.FileMsk4_ArhDateFormat.str(), QStringLiteral("f4"));
  EXPECT_EQ(r.BeforeRunDir.str(), QStringLiteral("C:\\before"));
  EXPECT_EQ(r.AfterRunParam.str(), QStringLiteral("/after-param"));
  EXPECT_EQ(r.BeforeRunWait, 10);
  EXPECT_EQ(r.AfterRunWindow, 3);
  // The set flags lie at 5432, 5434 and 5436 with zeros between them, so reading one byte off
  // turns an expected true into false.
  EXPECT_TRUE(r.ResetArchiveBitOnZip);
  EXPECT_FALSE(r.SkipIfArchiveBitNotSet);
  EXPECT_TRUE(r.IsError);
  EXPECT_TRUE(r.WasError);
  EXPECT_EQ(r.Action, 2);
  EXPECT_EQ(r.RepeatMin, 9);
  EXPECT_FALSE(r.IfArhiveExistDeleteOld);
  EXPECT_EQ(r.IfArhiveExistAction, 1);
  EXPECT_EQ(r.CompressMetod, 9);
  EXPECT_TRUE(r.ExecuteZip);
  EXPECT_FALSE(r.UseInnerZip);
  EXPECT_EQ(r.UseExtArh.str(), QStringLiteral("7-Zip"));
  EXPECT_EQ(r.RunIfExists.str(), QStringLiteral("C:\\flag"));
  EXPECT_EQ(r.RunIfNotExists.str(), QStringLiteral("C:\\noflag"));
  EXPECT_EQ(r.Password.str(), QStringLiteral("zip-secret"));
  EXPECT_EQ(r.BeforePromt.str(), QStringLiteral("prompt"));
  EXPECT_EQ(r.RunIfNotExistsErrorPromt.str(), QStringLiteral("last prompt"));
  EXPECT_TRUE(r.ShowIfAuto);
  // Fields the 1.7 format lacks keep the values of a new task.
  EXPECT_EQ(r.StopCPUPercent, 100);
  EXPECT_TRUE(r.fnCreation);
  EXPECT_EQ(loaded.Item(1)->Description.str(), QStringLiteral("second"));
  EXPECT_FALSE(loaded.Item(1)->IsActive);
  // The password that could not be unscrambled comes out empty rather than as garbage; the message
  // box for task 1003 belongs to it.
  EXPECT_TRUE(loaded.Item(2)->UserPassword.isEmpty());
}

TEST_F(OldTaskFileTest, ShortLastRecordFailsTheConversion) {
  // 2 * 6952 + 100 = 14004 bytes: two whole records and the first 100 bytes of a third.
  const std::string bytes = ThreeRecords().substr(0, 2 * kRecord + 100);
  home_.Write("ArhTasks.dat", bytes);
  home_.Write("Zembrel.FM1", "a\r\nb\r\n");
  home_.Write("Zembrel.FM2", "x\r\n");
  TArhList list(Home());
  // One incomplete record fails the whole conversion; the two good ones before it are not saved on
  // their own.
  ASSERT_EQ(ConvertOldTaskFile(list, options_), TConvertResult::kFailed);
  EXPECT_TRUE(Contains(
      errors_,
      QStringLiteral("Чтение файла заданий не выполнено возможно файл разрушен...Аварийный выход!!!")));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().text,
            QStringLiteral("Внимание! К сожалению конвертация невозможна :((...\n\r добавьте задания снова"));
  // Both mask files exist, so the broken record is the only cause of the failure.
  EXPECT_TRUE(warnings_.empty());
  EXPECT_FALSE(platform::PathExists(TaskFile()));
  // The backup keeps the damaged bytes exactly, and with no new task file written nothing passes
  // for a finished conversion.
  EXPECT_EQ(home_.Read("ArhTasks.bak"), bytes);
}

// Zero bytes are zero whole records, which is a success and not a damaged file. Missing mask files
// only lead to warnings, and a task file is written even though it holds no tasks.
TEST_F(OldTaskFileTest, EmptyOldFileGivesNoTasks) {
  home_.Write("ArhTasks.dat", "");
  TArhList list(Home());
  ASSERT_EQ(ConvertOldTaskFile(list, options_), TConvertResult::kConverted);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(
      Contains(warnings_, QStringLiteral("Файл включаемых файлов FM1 не найден. Будет создан пустой")));
  EXPECT_TRUE(platform::PathExists(TaskFile()));
}

}  // namespace
}  // namespace zem::test
