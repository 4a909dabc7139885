// Reading and writing the task file: the reading rules, the task counter,
// the key order and round trips of every stored key.
#include <sys/stat.h>

#include <QRegularExpression>
#include <functional>

#include "core/moment.h"
#include "core/program_flags.h"
#include "core/scramble.h"
#include "tasks/protected_text.h"
#include "tasks/task_file.h"
#include "tasks/task_keys.h"
#include "tasks_fixture.h"

namespace zem::test {
namespace {

using R = TArhRecord;

// The section keys in the order the file keeps them, written out here on
// their own so that a slip in the shared key list shows.
const char* const kExpectedKeys[] = {"SourceOld",
                                     "FileSourceMask",
                                     "FileSourceExcludeMask",
                                     "ProcessSubfolders",
                                     "Target",
                                     "LastArh",
                                     "NextArh",
                                     "DeleteWhenArhivMoreThan",
                                     "IsActive",
                                     "ArhStartDate",
                                     "ArhEndDate",
                                     "isEnd",
                                     "Description",
                                     "BeforeRun",
                                     "AfterRun",
                                     "ifNotArhImmidiately",
                                     "IsStarted",
                                     "IsEdited",
                                     "StopTask",
                                     "PauseTask",
                                     "PercentDone",
                                     "Target2",
                                     "Target3",
                                     "Target4",
                                     "Deep2",
                                     "Deep3",
                                     "Deep4",
                                     "DeepFTP",
                                     "UserName",
                                     "UserPassword",
                                     "WhatDeep1",
                                     "WhatDeep2",
                                     "WhatDeep3",
                                     "WhatDeep4",
                                     "WhatDeepFTP",
                                     "BeforeRunDir",
                                     "AfterRunDir",
                                     "BeforeRunParam",
                                     "AfterRunParam",
                                     "BeforeRunWait",
                                     "AfterRunWait",
                                     "BeforeRunWindow",
                                     "AfterRunWindow",
                                     "ResetArchiveBitOnZip",
                                     "DeleteFileAfterZip",
                                     "SkipIfArchiveBitNotSet",
                                     "IsError",
                                     "WasError",
                                     "Action",
                                     "RepeatMin",
                                     "IfArhiveExistDeleteOld",
                                     "IfArhiveExistAction",
                                     "AutoStart",
                                     "ExecuteZip",
                                     "UseInnerZip",
                                     "ShowIfAuto",
                                     "UseExtArh",
                                     "RunIfExists",
                                     "RunIfNotExists",
                                     "Password",
                                     "ArhEncryption",
                                     "BeforePromt",
                                     "RunIfExistsErrorPromt",
                                     "RunIfNotExistsErrorPromt",
                                     "CompressMetod",
                                     "FileMsk_Prefix",
                                     "FileMsk_ArhDateFormat",
                                     "FileMsk2_Prefix",
                                     "FileMsk2_ArhDateFormat",
                                     "FileMsk3_Prefix",
                                     "FileMsk3_ArhDateFormat",
                                     "FileMsk4_Prefix",
                                     "FileMsk4_ArhDateFormat",
                                     "FileMsk5_Prefix",
                                     "FileMsk5_ArhDateFormat",
                                     "PortTxt",
                                     "HostTxt",
                                     "UserTxt",
                                     "PassTxt",
                                     "UseProxy",
                                     "ProxyServer",
                                     "ProxyPort",
                                     "DirTxt",
                                     "CopyToFtp",
                                     "fnFileName",
                                     "fnDirName",
                                     "fnAttributes",
                                     "fnSize",
                                     "fnLastWrite",
                                     "fnLastAccess",
                                     "fnCreation",
                                     "fnSecurity",
                                     "ArhPeriod_BeginTime",
                                     "ArhPeriod_PeriodID",
                                     "ArhPeriod_EveryDay",
                                     "ArhPeriod_EveryWeek",
                                     "ArhPeriod_EveryMonth",
                                     "ArhPeriod_IsRepeat",
                                     "ArhPeriod_EveryMin",
                                     "ArhPeriod_PeriodLong",
                                     "ArhPeriod_OneDate",
                                     "DayOfWeek",
                                     "DayOfMonth",
                                     "MonthOfYear",
                                     "ExecuteAfter",
                                     "ExecuteAfterKind",
                                     "RunBeforWaiting",
                                     "RunAfterWaiting",
                                     "NoticeBeforPeriod",
                                     "NB_NETSEND",
                                     "NB_ShowWindow",
                                     "NB_NetSend_User",
                                     "NB_NetSend_Str",
                                     "NB_ShowWindow_Str",
                                     "NB_AlreadyShow",
                                     "StoreEmptyFolders",
                                     "CopyAccessRights",
                                     "StoreFullPathOnCopy",
                                     "ContinueAfterLongFile",
                                     "OemConvert",
                                     "FTPPassive",
                                     "FTPProtocol",
                                     "FTPSecurity",
                                     "FTPCertSHA256",
                                     "FTPCAFile",
                                     "FTPKeyFile",
                                     "FTPKeyPassphrase",
                                     "FTPHostKeySHA256",
                                     "PromtShare",
                                     "PSDefaultAction",
                                     "StopOnPercent",
                                     "StopOnAfterFile",
                                     "StopOnlyCPULoad",
                                     "StopCPUPercent",
                                     "ZipPriority",
                                     "ExecuteAfterTimeout",
                                     "CheckDial",
                                     "RasHangUp",
                                     "RASDial",
                                     "SendEMail",
                                     "SendLog",
                                     "SavePath",
                                     "ArchiveOrCopy",
                                     "SendZip",
                                     "SendAddress",
                                     "SendSubj",
                                     "SendNet",
                                     "SE_When",
                                     "NS_When",
                                     "NetSend_user",
                                     "AlarmAfterDays",
                                     "LastAttempt",
                                     "LastResult",
                                     "LastError",
                                     "LastDuration",
                                     "LastArchiveBytes",
                                     "FirstPlanned",
                                     "AlarmGiven",
                                     "VerifyAfterZip"};

// Brings both kinds of text member to a QString, so that TComparer::Text needs one comparison for
// TText of whatever width and for plain QString members.
template <int N>
QString Str(const TText<N>& t) {
  return t.str();
}
QString Str(const QString& s) { return s; }

// Gives every stored key a value unlike its missing value and unlike the
// other keys, so a swapped or dropped key shows in a round trip.
struct TFiller {
  // Filled in place. The record must outlive the filler, which keeps a reference and no copy.
  R& r;
  // Running number that makes the values differ. It moves on in visiting order, so a value depends
  // on the keys visited before it; Priority, Scrambled and Protected leave it alone.
  int i = 0;
  // The key's own name is part of the value, so a swap of two keys is visible in the failure text.
  // Target visited while i is 4 gets "Target значение 5".
  template <typename M>
  void Text(const char* key, M R::*pm) {
    r.*pm = QStringLiteral("%1 значение %2").arg(QLatin1String(key)).arg(++i);
  }
  // The third parameter is the member whose value is used when the key is missing. It is ignored
  // here: the key gets a text of its own, so a reader that wrongly falls back is noticed.
  template <typename M>
  void TextOr(const char* key, M R::*pm, M R::*) {
    Text(key, pm);
  }
  // Turns round the value of a freshly constructed record, so a flag that is lost and left at that
  // value shows as a difference. The cast accepts members that are not bool themselves.
  template <typename M>
  void Flag(const char*, M R::*pm) {
    ++i;
    r.*pm = !static_cast<bool>(R().*pm);
  }
  // The first possible value is 101, and no two Int keys share one. This lies outside the range of
  // some keys, such as 0..9 for CompressMetod, which is why EveryKeySurvivesSaveAndLoad accepts
  // range warnings.
  template <typename M>
  void Int(const char*, M R::*pm) {
    r.*pm = 100 + ++i;
  }
  // A fixed value, because a counted one would not survive: the reader turns priorities it does
  // not know, such as 6, into 3. The value 5 is kept and still differs from the missing value 3.
  void Priority(const char*, int R::*pm) { r.*pm = 5; }
  // Month runs from 1 to 12 and day from 1 to 28, so the date exists in whatever month comes up.
  // With i at 30 the result is 3 July 2004.
  void Date(const char*, TMoment R::*pm) {
    ++i;
    r.*pm = EncodeDate(2004, 1 + i % 12, 1 + i % 28);
  }
  // The time of day is never midnight, because a moment at midnight is stored as a bare date and
  // would not exercise the time part. With i at 90 the result is 3 July 2005, 23:05:30.
  void DateTime(const char*, TMoment R::*pm) {
    ++i;
    r.*pm = EncodeDateTime(2005, 1 + i % 12, 3, 23, 5, i % 60);
  }
  // The hour may be 0, but the 30 minutes and 15 seconds keep the value apart from 0, which a
  // missing time reads as.
  void Time(const char*, TMoment R::*pm) { r.*pm = EncodeTime(++i % 24, 30, 15); }
  // k and i both grow by one per element, so their sum grows by two and every third flag is set.
  // Starting with i at 0 the sums are 1, 3, 5, 7, 9, which gives off, on, off, off, on. The
  // counter moves on by N.
  template <size_t N>
  void FlagString(const char*, std::array<bool, N> R::*pm) {
    for (size_t k = 0; k < N; ++k) (r.*pm)[k] = (k + ++i) % 3 == 0;
  }
  // These keys arrive as an enumerator and not as a member pointer, so the member is picked here.
  // The texts mix Latin, Cyrillic and punctuation to put the scrambling and its single-byte
  // encoding to the test.
  void Scrambled(const char*, TScrambledField which) {
    switch (which) {
      case TScrambledField::kUserName:
        r.UserName = QStringLiteral("backup.user");
        break;
      case TScrambledField::kUserPassword:
        r.UserPassword = QStringLiteral("Пароль-сети");
        break;
      case TScrambledField::kPassword:
        r.Password = QStringLiteral("архив:secret");
        break;
    }
  }
  // Goes through encryption on save, so a round trip of a filled record also needs a usable key
  // file. Latin and Cyrillic letters are mixed to catch an encoding slip.
  void Protected(const char*, TText<255> R::*pm) { r.*pm = QStringLiteral("ftp-пароль"); }
};

// Lists every stored key whose values differ.
struct TComparer {
  // Both records are held by reference and must outlive the comparer.
  const R& a;
  const R& b;
  // Names of differing keys in visiting order; an empty list means the records agree on the stored
  // keys.
  QStringList diffs;
  void Note(const char* key, bool same) {
    if (!same) diffs << QLatin1String(key);
  }
  template <typename M>
  void Text(const char* key, M R::*pm) {
    Note(key, Str(a.*pm) == Str(b.*pm));
  }
  // Compares the key's own member. The fallback member is left out because it is visited under its
  // own key.
  template <typename M>
  void TextOr(const char* key, M R::*pm, M R::*) {
    Text(key, pm);
  }
  // Compared as truth values, so two different non-zero representations of a set flag count as
  // equal.
  template <typename M>
  void Flag(const char* key, M R::*pm) {
    Note(key, static_cast<bool>(a.*pm) == static_cast<bool>(b.*pm));
  }
  // Both sides are narrowed to int, which is enough for the filler's numbers of a few hundred.
  // Values beyond 32 bits need a check of their own, as
  // LastAttemptKeysKeepLargeArchivesAndOneLineReasons makes for LastArchiveBytes.
  template <typename M>
  void Int(const char* key, M R::*pm) {
    Note(key, static_cast<int>(a.*pm) == static_cast<int>(b.*pm));
  }
  void Priority(const char* key, int R::*pm) { Note(key, a.*pm == b.*pm); }
  // A bare date is compared exactly. DateTime and Time below allow 1e-9, because a time of day
  // rebuilt from text is a fraction that may differ in its last bits.
  void Date(const char* key, TMoment R::*pm) { Note(key, a.*pm == b.*pm); }
  void DateTime(const char* key, TMoment R::*pm) { Note(key, std::abs(a.*pm - b.*pm) < 1e-9); }
  void Time(const char* key, TMoment R::*pm) { Note(key, std::abs(a.*pm - b.*pm) < 1e-9); }
  template <size_t N>
  void FlagString(const char* key, std::array<bool, N> R::*pm) {
    Note(key, a.*pm == b.*pm);
  }
  // Maps the enumerator to its member the same way TFiller::Scrambled does; the last branch stands
  // for kPassword, so a new enumerator would be compared as Password until it gets a branch here.
  void Scrambled(const char* key, TScrambledField which) {
    const auto plain = [which](const R& r) -> const QString& {
      return which == TScrambledField::kUserName       ? r.UserName.str()
             : which == TScrambledField::kUserPassword ? r.UserPassword.str()
                                                       : r.Password.str();
    };
    Note(key, plain(a) == plain(b));
  }
  void Protected(const char* key, TText<255> R::*pm) { Note(key, a.*pm == b.*pm); }
};

// ForEachTaskKey calls the visitor method that fits each key's kind. TFiller and TComparer
// therefore need the same set of methods, and a new kind of key has to be added to both.
QStringList Differences(const R& a, const R& b) {
  TComparer c{a, b, {}};
  ForEachTaskKey(c);
  return c.diffs;
}

// The keys of one section of a task file text, in file order.
QStringList SectionKeys(const std::string& file, const QString& section) {
  QStringList keys;
  // True from the wanted header up to the next line that starts with a bracket, so keys of
  // neighbouring sections stay out.
  bool inside = false;
  for (const QString& line : QString::fromStdString(file).split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1Char('['))) {
      // The whole line must equal the header. A trailing carriage return would hide the section,
      // so this suits files written with bare newlines.
      inside = line == QLatin1Char('[') + section + QLatin1Char(']');
      continue;
    }
    // Cuts at the first equals sign, so a value may contain more of them: "Target=a=b" gives
    // "Target". Comments and blank lines without the sign are passed over.
    if (inside && line.contains(QLatin1Char('='))) keys << line.left(line.indexOf(QLatin1Char('=')));
  }
  return keys;
}

// Returns the first match in the whole text, whatever its section, so it suits files with one
// task. A missing key and an empty value both compare equal to QString(). The key enters the
// pattern unescaped, which works for names made of letters, digits and underscores.
QString StoredValue(const std::string& file, const char* key) {
  // The multiline option makes ^ and $ match at line ends. Without it the pattern would be tied to
  // the whole text, and ^ also keeps "Password" from matching inside "UserPassword".
  const QRegularExpression re(QStringLiteral("^%1=(.*)$").arg(QLatin1String(key)),
                              QRegularExpression::MultilineOption);
  return re.match(QString::fromStdString(file)).captured(1);
}

using TaskFileTest = TTasksTest;

struct TReadCase {
  const char* name;
  std::string body;  // lines of section [1001]
  // Gets the one record loaded from the body, after the load is known to have succeeded.
  std::function<void(const R&)> check;
};

// Each case becomes a file with the single task 1001, is loaded with the options set below, and is
// checked field by field. A new reading rule needs just another entry in the table.
TEST_F(TaskFileTest, ReadingRules) {
  // Longer than the 20470 characters a value may have, so the last case can see it cut.
  const QString long_mask(25000, QLatin1Char('m'));
  const std::vector<TReadCase> cases = {
      {"flag that is no number keeps the default",
       "IsActive=yes\nShowIfAuto=yes\nfnCreation=yes\nSavePath=\n",
       [](const R& r) {
         // An unreadable or empty flag does not become false: it takes the value its key has when
         // missing, which is true for three of these and false for fnCreation.
         EXPECT_TRUE(r.IsActive);
         EXPECT_TRUE(r.ShowIfAuto);
         EXPECT_FALSE(r.fnCreation);
         EXPECT_TRUE(r.SavePath);
       }},
      {"flag as hexadecimal or zero", "isEnd=0x10\nIsActive=0\nCopyToFtp=$1\nUseProxy=-1\n",
       [](const R& r) {
         // Flags are read as numbers, and whatever is not zero is true, including 16 from "0x10"
         // and the negative -1.
         EXPECT_TRUE(r.isEnd);
         EXPECT_FALSE(r.IsActive);
         EXPECT_TRUE(r.CopyToFtp);
         EXPECT_TRUE(r.UseProxy);
       }},
      {"integer forms", "Deep2=$1F\nDeep3=0x1f\nDeep4=-7\nAction=abc\nRepeatMin=12abc\nSE_When=\n",
       [](const R& r) {
         // Both "$" and "0x" introduce hexadecimal: 1F is 16 + 15 = 31.
         EXPECT_EQ(r.Deep2, 31);
         EXPECT_EQ(r.Deep3, 31);
         EXPECT_EQ(r.Deep4, -7);
         EXPECT_EQ(r.Action, 0);
         // "12abc" is not read as 12. A number must fill the whole value, otherwise the key's
         // missing value counts, here 1 and for Action above 0.
         EXPECT_EQ(r.RepeatMin, 1);
         EXPECT_EQ(r.SE_When, 1);
       }},
      {"flag strings", "DayOfWeek=01\nMonthOfYear=x000000\nDayOfMonth=1\n",
       [](const R& r) {
         // The character at position k sets flag k. "01" gives off, on, and the five positions the
         // text does not reach stay off.
         EXPECT_EQ(r.DayOfWeek, (std::array<bool, 7>{false, true, false, false, false, false, false}));
         // A character need not be "1" to set its flag: "x" does so too, while "0" leaves it off.
         EXPECT_TRUE(r.MonthOfYear[0]);
         for (int i = 1; i < 12; ++i) EXPECT_FALSE(r.MonthOfYear[i]) << i;
         EXPECT_TRUE(r.DayOfMonth[0]);
         EXPECT_FALSE(r.DayOfMonth[30]);
       }},
      {"missing keys give the missing values", "",
       [](const R& r) {
         // These are the values for keys absent from a stored task. They are not those of a new
         // task: StopCPUPercent is 0 here and 100 in NewTaskRecord, and IsActive, ShowIfAuto and
         // fnCreation are reversed. Changing one set must not change the other.
         EXPECT_EQ(r.CompressMetod, 6);
         EXPECT_EQ(r.ZipPriority, 3);
         EXPECT_EQ(r.StopCPUPercent, 0);
         EXPECT_TRUE(r.IsActive);
         EXPECT_TRUE(r.ShowIfAuto);
         EXPECT_TRUE(r.fnAttributes);
         EXPECT_FALSE(r.fnCreation);
         EXPECT_TRUE(r.ProcessSubfolders);
         EXPECT_EQ(r.ArhPeriod_EveryDay, 1);
         EXPECT_EQ(r.ArhPeriod_EveryMonth, 1);
         EXPECT_EQ(r.BeforeRunWindow, 1);
         EXPECT_EQ(r.NS_When, 1);
         EXPECT_EQ(r.PortTxt.str(), QStringLiteral("21"));
         EXPECT_EQ(r.UserTxt.str(), QStringLiteral("anonymous"));
         // The host and the password have missing values that are not empty; this check pins down
         // that much and leaves their text open.
         EXPECT_FALSE(r.HostTxt.isEmpty());
         EXPECT_FALSE(r.PassTxt.isEmpty());
         EXPECT_FALSE(r.PromtShare);  // from the options of this test
         EXPECT_EQ(r.PSDefaultAction, 9);
         EXPECT_TRUE(r.DialOk);
         EXPECT_EQ(r.NextArh, 0);
         EXPECT_TRUE(r.UserName.isEmpty());
         EXPECT_EQ(r.ArhEncryption, kArhEncryptionPkware);  // the cipher such a task always had
       }},
      {"further prefixes default to the main one",
       "FileMsk_Prefix=day_\nFileMsk_ArhDateFormat=yyyy\nFileMsk2_Prefix=two_\nFileMsk3_ArhDateFormat=\n",
       [](const R& r) {
         // The fallback works for each key by itself: the second mask has its own prefix, yet
         // takes its date format from the main one.
         EXPECT_EQ(r.FileMsk2_Prefix.str(), QStringLiteral("two_"));
         EXPECT_EQ(r.FileMsk2_ArhDateFormat.str(), QStringLiteral("yyyy"));
         EXPECT_EQ(r.FileMsk3_Prefix.str(), QStringLiteral("day_"));
         // A key that is present but empty stays empty. The main mask's "yyyy" stands in just for
         // an absent key, as with the fifth mask below.
         EXPECT_EQ(r.FileMsk3_ArhDateFormat.str(), QString());
         EXPECT_EQ(r.FileMsk4_Prefix.str(), QStringLiteral("day_"));
         EXPECT_EQ(r.FileMsk5_ArhDateFormat.str(), QStringLiteral("yyyy"));
       }},
      {"priority outside the known values is normal", "ZipPriority=6\n",
       [](const R& r) { EXPECT_EQ(r.ZipPriority, 3); }},
      {"idle priority is kept", "ZipPriority=0\n", [](const R& r) { EXPECT_EQ(r.ZipPriority, 0); }},
      {"moments",
       "LastArh=31.12.2004 23:05:00\nNextArh=01.02.2005\nArhStartDate=garbage\nArhEndDate=31.02.2004\n"
       "ArhPeriod_BeginTime=09:30:00\nExecuteAfterTimeout=\nArhPeriod_OneDate=5.6.2007\n",
       [](const R& r) {
         EXPECT_DOUBLE_EQ(r.LastArh, EncodeDateTime(2004, 12, 31, 23, 5, 0));
         // A moment may be a date alone and then means midnight of that day.
         EXPECT_DOUBLE_EQ(r.NextArh, EncodeDate(2005, 2, 1));
         EXPECT_EQ(r.ArhStartDate, 0);
         // 31 February does not exist. It reads as 0, like text that is no date, and is not rolled
         // over into March.
         EXPECT_EQ(r.ArhEndDate, 0);
         EXPECT_DOUBLE_EQ(r.ArhPeriod_BeginTime, EncodeTime(9, 30, 0));
         EXPECT_EQ(r.ExecuteAfterTimeout, 0);
         // The day comes first and needs no leading zero, so "5.6.2007" is 5 June.
         EXPECT_DOUBLE_EQ(r.ArhPeriod_OneDate, EncodeDate(2007, 6, 5));
       }},
      {"widths cut long values",
       "Description=" + std::string(300, 'd') + "\nFileSourceMask=" + long_mask.toStdString() +
           "\nNetSend_user=" + std::string(400, 'n') + "\n",
       [](const R& r) {
         // 300 characters shrink to the field's 100 and 25000 to 20470, while the 400 of
         // NetSend_user fit and stay whole.
         EXPECT_EQ(r.Description.str(), QString(100, QLatin1Char('d')));
         EXPECT_EQ(r.FileSourceMask.length(), 20470);
         EXPECT_EQ(r.NetSend_user.length(), 400);
       }},
  };
  // Must be set before the loads, since a task without PromtShare and PSDefaultAction takes both
  // from the options.
  options_.PromtShare = false;
  options_.PSDefaultAction = 9;
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The header ends with a carriage return and newline while the body uses bare newlines, so
    // each case also shows that mixed line ends are accepted.
    WriteTaskFile("[1001]\r\n" + c.body);
    TLoadResult result;
    auto list = Load(&result);
    ASSERT_EQ(result, TLoadResult::kLoaded);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Item(0)->Number, 1001);
    c.check(*list->Item(0));
  }
  // Checked once after the loop: none of the odd values above may open a box or log an error,
  // whatever warnings they give.
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(errors_.empty());
  // A new task's password encrypts with AES-256.
  EXPECT_EQ(NewTaskRecord(options_).ArhEncryption, kArhEncryptionAes256);
}

TEST_F(TaskFileTest, SectionThatIsNoNumberFailsTheLoad) {
  WriteTaskFile("[1001]\nDescription=first\n[abc]\nDescription=second\n[1002]\n");
  TLoadResult result;
  auto list = Load(&result);
  EXPECT_EQ(result, TLoadResult::kDestroyed);
  // The counter stays at 0 although 1001 was read before the break, so it does not reflect a
  // partly read file.
  EXPECT_EQ(list->TaskCounter(), 0);
  // Reading stops at the bad section: [1002] after it is well formed and still not taken.
  ASSERT_EQ(list->Count(), 1);  // what was read before stays until the end
  EXPECT_EQ(list->Item(0)->Description.str(), QStringLiteral("first"));
  EXPECT_TRUE(Contains(
      errors_,
      QStringLiteral("Чтение файла заданий не выполнено возможно файл разрушен...Аварийный выход!!!")));
  // A failed load must not also report success.
  EXPECT_FALSE(Contains(log_, QStringLiteral("Чтение файла заданий успешно завершено")));
  // The box says where: the line and the section.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            QStringLiteral("Внимание! Файл с заданиями ArhTasks.bpd разрушен...\n\nСтрока 3 файла "
                           "заданий: раздел [abc] не является номером задания"));
  EXPECT_TRUE(Contains(errors_,
                       QStringLiteral(": Строка 3 файла заданий: раздел [abc] не является номером задания")));
}

// A file the load cannot take says where it breaks, and nothing is written
// over it: the next save of a task fails instead of replacing it.
TEST_F(TaskFileTest, DamagedFileNamesTheLineAndIsNotOverwritten) {
  std::string dat(6952, '\0');
  dat.replace(1385, 3, "Old");
  struct Case {
    const char* name;
    std::string file;
    const char* error;  // the line logged before the destroyed-file line
  } cases[] = {
      {"binary bytes in a section", "[1001]\nDescription=a\nTarget=/b\x01\x02\n",
       "ArhTasks.bpd: строка 3 содержит двоичные данные (байт 0x01): это не текстовый файл"},
      {"an old binary task file under the new name", dat,
       "ArhTasks.bpd: строка 1 содержит двоичные данные (байт 0x00): это не текстовый файл"},
      {"a section without its bracket", "[1001]\nDescription=a\n\n[1002\nDescription=b\n",
       "Строка 4 файла заданий: «[1002» открывает раздел без закрывающей скобки \"]\""},
      {"text after a section's bracket", "[1001]\nDescription=a\n[1002]Description=b\n",
       "Строка 3 файла заданий: «[1002]Description=b» содержит после \"]\" еще текст"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture collects messages across loads. Without clearing, a line from the previous case
    // could satisfy the checks of this one.
    errors_.clear();
    boxes_.clear();
    WriteTaskFile(c.file);
    TLoadResult result;
    auto list = Load(&result);
    EXPECT_EQ(result, TLoadResult::kDestroyed);
    EXPECT_TRUE(Contains(errors_, QString::fromUtf8(c.error)))
        << (errors_.empty() ? "" : errors_[0].toStdString());
    EXPECT_TRUE(Contains(errors_, QStringLiteral("Чтение файла заданий не выполнено")));
    ASSERT_EQ(boxes_.size(), 1u);
    // The box need not repeat the full log line. section with -1 takes the part after the last
    // colon, for the first case "это не текстовый файл", and the box must contain that.
    EXPECT_TRUE(boxes_[0].text.contains(QString::fromUtf8(c.error).section(QLatin1Char(':'), -1).trimmed()))
        << boxes_[0].text.toStdString();

    TArhRecord task = NewTaskRecord(options_);
    task.Number = 1003;
    // True for the two files with binary bytes. The two cases with a broken bracket are text, and
    // what a save does to them is not checked here.
    if (c.file.find('\x01') != std::string::npos || c.file == dat) {
      // The task itself is sound and its number is free, so the refusal can come just from the
      // state of the file on disk.
      EXPECT_FALSE(list->SaveTask(task).ok());
      EXPECT_EQ(ReadTaskFile(), c.file) << "a file that is no text is never replaced";
    }
  }
}

// What a hand edit got wrong is named with the task, the key and the line;
// the task still loads, the value takes its default (or, outside its range,
// stays as it is for the code that acts on it).
TEST_F(TaskFileTest, HandEditMistakesNameTheTaskTheKeyAndTheLine) {
  WriteTaskFile(
      "; my tasks\n"
      "[1001]\n"
      "ArhPeriod_BeginTime=25:99\n"
      "ArhPeriod_PeriodID=9\n"
      "IsActive=yes\n"
      "Target=/first\n"
      "CompressMetod=12\n"
      "backup everything\n"
      "Target=/second\n"
      "LastArh=\n"
      "[1002]\n"
      "Description=b\n"
      "[1001]\n"
      "Description=late\n");
  TLoadResult result;
  auto list = Load(&result);
  ASSERT_EQ(result, TLoadResult::kLoaded);
  // Three headers give two tasks, because the sections with the same number are merged.
  ASSERT_EQ(list->Count(), 2);
  const TArhRecord& t = *list->Item(0);
  // Two kinds of mistake part here: "25:99" cannot be read and becomes 0, while the 9 below is a
  // readable number outside 0..7 and is kept.
  EXPECT_EQ(t.ArhPeriod_BeginTime, 0);
  EXPECT_EQ(t.ArhPeriod_PeriodID, 9);
  EXPECT_TRUE(t.IsActive);
  // For a key given twice the first value wins, so /second is dropped with a warning.
  EXPECT_EQ(t.Target.str(), QStringLiteral("/first"));
  EXPECT_EQ(t.CompressMetod, 12);
  EXPECT_EQ(t.Description.str(), QStringLiteral("late")) << "a section opened again adds its new keys";
  // The file's own lines first, in line order; then the values, in key order.
  const char* expected[] = {
      "[1001][W] Строка 8 файла заданий (задание [1001]): «backup everything» не является строкой "
      "ключ=значение и пропущена",
      "[1001][W] Ключ Target задан дважды (строки 6 и 9): действует первое значение",
      "[1001][W] Задание [1001] встречается в файле заданий дважды (строки 2 и 13): его ключи объединены, "
      "действует первое значение каждого",
      "[1001][W] Ключ IsActive (строка 5): значение «yes» не читается, взято значение по умолчанию",
      "[1001][W] Ключ CompressMetod (строка 7): значение 12 вне допустимых пределов (0..9)",
      "[1001][W] Ключ ArhPeriod_BeginTime (строка 3): значение «25:99» не читается, взято значение по "
      "умолчанию",
      "[1001][W] Ключ ArhPeriod_PeriodID (строка 4): значение 9 вне допустимых пределов (0..7)",
  };
  // Schedule warnings follow from the bad period and are left out, as they are not about reading
  // the file. The text before the first bracket is cut off so that the comparison starts at the
  // task number.
  std::vector<std::string> mine;
  for (const QString& w : warnings_)
    if (!w.contains(QStringLiteral("Ошибка в расписании")))
      mine.push_back(w.mid(w.indexOf(QLatin1Char('['))).toStdString());
  // Whole lists are compared, so an extra, missing or reordered warning fails, not just a wrong
  // text.
  EXPECT_EQ(mine, std::vector<std::string>(std::begin(expected), std::end(expected)));
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TaskFileTest, NotepadUnicodeFileReads) {
  const QString text = QStringLiteral("[1001]\r\nDescription=Копия\r\n");
  // FF FE is the byte order mark of little-endian UTF-16, by which the reader can tell this
  // encoding.
  std::string bytes = "\xFF\xFE";
  for (const QChar c : text) {
    // Low byte first: К is U+041A and becomes 1A 04. ASCII characters get a zero as their second
    // byte, so the reader must decode the text before it looks for binary bytes.
    bytes += static_cast<char>(c.unicode() & 0xFF);
    bytes += static_cast<char>(c.unicode() >> 8);
  }
  WriteTaskFile(bytes);
  TLoadResult result;
  auto list = Load(&result);
  ASSERT_EQ(result, TLoadResult::kLoaded);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Item(0)->Description.str(), QStringLiteral("Копия"));
}

// The next number is one above the highest in the file, wherever that stands, and never below
// 1001: 1005 gives 1006, 1007 followed by 1003 gives 1008, and a lone 5 gives 1001.
TEST_F(TaskFileTest, CounterFollowsTheHighestNumber) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no task file at all
    int tasks;
    int next;
  } cases[] = {
      {"two sections", "[1001]\nIsActive=1\n[1005]\nIsActive=0\n", 2, 1006},
      {"lower after higher", "[1007]\n[1003]\n", 2, 1008},
      {"numbers below the counter", "[5]\n", 1, 1001},
      {"empty file", "", 0, 1001},
      {"no file", nullptr, 0, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Otherwise the case without a file would find the one left by the case before it.
    std::remove(TaskFile().c_str());
    if (c.file) WriteTaskFile(c.file);
    // Cleared so that the success line found below comes from this load and not from an earlier
    // case.
    log_.clear();
    TLoadResult result;
    auto list = Load(&result);
    // An absent or empty file counts as a successful load of no tasks, not as a damaged one.
    EXPECT_EQ(result, TLoadResult::kLoaded);
    EXPECT_EQ(list->Count(), c.tasks);
    EXPECT_EQ(list->NextTaskNumber(), c.next);
    EXPECT_TRUE(Contains(log_, QStringLiteral("Чтение файла заданий успешно завершено")));
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TaskFileTest, LoadPlansEveryTaskWhileLoading) {
  WriteTaskFile("[1001]\n[1002]\n");
  TArhList list(Home());
  std::vector<int> planned;
  // The callback has to be set before LoadTasks, which calls it once per task while reading. The
  // list is built by hand here for that reason.
  list.SetComputeNextRun([&planned](TArhRecord& r, TPlanReason reason) {
    EXPECT_EQ(reason, TPlanReason::kLoading);
    planned.push_back(r.Number);
  });
  ASSERT_EQ(LoadTasks(list, options_), TLoadResult::kLoaded);
  // Comparing the whole vector shows that each task is planned exactly once and in file order.
  EXPECT_EQ(planned, (std::vector<int>{1001, 1002}));
}

// One filled record is saved, the text is checked for its keys and their order, then it is loaded
// and compared. A key missing from the list shared by reader and writer would escape the
// comparison, which is why kExpectedKeys is checked as well.
TEST_F(TaskFileTest, EveryKeySurvivesSaveAndLoad) {
  TArhList list(Home());
  TArhRecord full = NewTaskRecord(options_);
  full.Number = list.NextTaskNumber();
  // Only the record is given; the counter keeps its initial 0, so the filled values are the same
  // on each run.
  TFiller filler{full};
  ForEachTaskKey(filler);
  list.Add(full);
  ASSERT_TRUE(list.SaveTask(*list.Item(0)).ok());

  const std::string file = ReadTaskFile();
  QStringList expected;
  for (const char* k : kExpectedKeys) expected << QLatin1String(k);
  // Guards the expected list itself: a key dropped from it by accident is noticed even if the
  // program dropped the same one.
  EXPECT_EQ(expected.size(), 159);
  // Equal lists mean no key is missing, extra, doubled or out of order.
  EXPECT_EQ(SectionKeys(file, QStringLiteral("1001")), expected);
  // The runtime fields never reach the file.
  for (const char* runtime : {"FtpStatusText", "MailStatusText", "WaitStatusText", "SourceChanged",
                              "WatchActive", "DialOk", "NextFileToProcess", "LastProcessedFile", "Number"})
    EXPECT_EQ(file.find(std::string(runtime) + "="), std::string::npos) << runtime;

  auto loaded = Load();
  ASSERT_EQ(loaded->Count(), 1);
  // Comparing with an empty list, and not just testing for emptiness, makes a failure print the
  // names of the keys that differ.
  EXPECT_EQ(Differences(full, *loaded->Item(0)), QStringList());
  EXPECT_TRUE(boxes_.empty());
  // The filler's numbers lie outside the ranges of some keys: they survive
  // all the same, and that is the only thing the load has to say.
  for (const QString& w : warnings_)
    EXPECT_TRUE(w.contains(QStringLiteral("вне допустимых пределов"))) << w.toStdString();
}

TEST_F(TaskFileTest, LastAttemptKeysKeepLargeArchivesAndOneLineReasons) {
  TArhList list(Home());
  TArhRecord r = NewTaskRecord(options_);
  r.Number = 1001;
  r.LastAttempt = EncodeDateTime(2026, 1, 5, 9, 30, 0);
  r.LastResult = kLastResultFailed;
  r.LastError = QStringLiteral("Ошибка при копировании архива в директорию \"/mnt/usb\"");
  // A signed 32-bit number ends at 2147483647, so a size narrowed on the way to the file or back
  // would come out wrong.
  r.LastArchiveBytes = 5'000'000'000;  // beyond 32 bits
  r.AlarmAfterDays = 2;
  list.Add(r);
  ASSERT_TRUE(list.SaveTask(*list.Item(0)).ok());
  const std::string file = ReadTaskFile();
  EXPECT_EQ(StoredValue(file, "LastArchiveBytes"), QStringLiteral("5000000000"));
  // Day and month are padded to two digits, the hour is not: 9:30:00 and not 09:30:00. Reading
  // accepts both forms, as the moments in ReadingRules show.
  EXPECT_EQ(StoredValue(file, "LastAttempt"), QStringLiteral("05.01.2026 9:30:00"));
  auto loaded = Load();
  ASSERT_EQ(loaded->Count(), 1);
  const TArhRecord& back = *loaded->Item(0);
  EXPECT_EQ(back.LastArchiveBytes, 5'000'000'000);
  EXPECT_EQ(back.LastResult, kLastResultFailed);
  // The reason holds quotation marks and a path, which must come back unaltered.
  EXPECT_EQ(back.LastError, r.LastError);
  EXPECT_EQ(back.AlarmAfterDays, 2);
  EXPECT_EQ(back.Action, 1) << "a new task postpones after a failure";
}

// Pins the stored text itself. A round trip would still pass if writer and reader changed
// together, but existing files would then no longer be read the same way.
TEST_F(TaskFileTest, EncodingsAsStored) {
  TArhList list(Home());
  TArhRecord r = NewTaskRecord(options_);
  r.Number = 1001;
  r.LastArh = EncodeDateTime(2004, 12, 31, 23, 5, 0);
  r.NextArh = EncodeDate(2005, 1, 2);
  r.ArhPeriod_BeginTime = EncodeTime(9, 30, 0);
  r.DayOfWeek = {false, true, false, false, false, false, true};
  r.IsActive = true;
  r.UserName = QStringLiteral("thirteen-char");
  list.Add(r);
  ASSERT_TRUE(list.SaveTask(*list.Item(0)).ok());
  const std::string file = ReadTaskFile();
  EXPECT_EQ(StoredValue(file, "LastArh"), QStringLiteral("31.12.2004 23:05:00"));
  // A moment at midnight is written as a date alone, without 0:00:00.
  EXPECT_EQ(StoredValue(file, "NextArh"), QStringLiteral("02.01.2005"));
  // A date that was never set is 0, and 0 is written as 30.12.1899 rather than as an empty value.
  EXPECT_EQ(StoredValue(file, "ArhStartDate"), QStringLiteral("30.12.1899"));
  EXPECT_EQ(StoredValue(file, "ArhPeriod_BeginTime"), QStringLiteral("9:30:00"));
  // One digit per flag in array order: the second and the seventh are set.
  EXPECT_EQ(StoredValue(file, "DayOfWeek"), QStringLiteral("0100001"));
  EXPECT_EQ(StoredValue(file, "IsActive"), QStringLiteral("1"));
  // Not set in this test: 100 is what NewTaskRecord gives.
  EXPECT_EQ(StoredValue(file, "StopCPUPercent"), QStringLiteral("100"));
  const QString user = StoredValue(file, "UserName");
  // Each character becomes one byte and each byte two letters, so 13 characters give 26. Sixteen
  // letters from A to P are enough for the two halves of a byte.
  EXPECT_EQ(user.length(), 26);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-P]+$")).match(user).hasMatch()) << user.toStdString();
  // An empty password stays an empty value; no letters are written for it.
  EXPECT_EQ(StoredValue(file, "UserPassword"), QString());
  struct stat st {};
  ASSERT_EQ(stat(TaskFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TaskFileTest, LongAndUnusualValuesRoundTrip) {
  // set changes a new task before it is saved and check looks at it after loading. In the last
  // case each break, "\r\n" as well as "\n", turns into one blank, so "[1002]" stays inside the
  // value.
  struct Case {
    const char* name;
    std::function<void(R&)> set;
    std::function<void(const R&)> check;
  } cases[] = {
      {"5000-character mask",
       [](R& r) { r.FileSourceMask = QString(5000, QLatin1Char('x')) + QStringLiteral(";*.doc"); },
       [](const R& r) {
         EXPECT_EQ(r.FileSourceMask, QString(5000, QLatin1Char('x')) + QStringLiteral(";*.doc"));
       }},
      {"passwords of full width",
       [](R& r) {
         r.UserName = QStringLiteral("thirteen-char");
         r.UserPassword = QString(40, QChar(0x0416));  // Ж
         // Five characters repeated twenty times give a password of 100 characters.
         r.Password = QStringLiteral("p@ss-").repeated(20);
       },
       [](const R& r) {
         EXPECT_EQ(r.UserName.str(), QStringLiteral("thirteen-char"));
         EXPECT_EQ(r.UserPassword.str(), QString(40, QChar(0x0416)));
         EXPECT_EQ(r.Password.str(), QStringLiteral("p@ss-").repeated(20));
       }},
      {"Cyrillic texts",
       [](R& r) {
         r.Description = QStringLiteral("Ежедневная копия «Документы»");
         r.FileSourceMask = QStringLiteral("/дом/документы/*.odt;/дом/фото");
       },
       [](const R& r) {
         EXPECT_EQ(r.Description.str(), QStringLiteral("Ежедневная копия «Документы»"));
         EXPECT_EQ(r.FileSourceMask, QStringLiteral("/дом/документы/*.odt;/дом/фото"));
       }},
      {"blanks and quotes at the ends",
       [](R& r) {
         // Blanks at both ends and quotation marks around a whole value belong to the value; a
         // reader that trims or unquotes would lose them.
         r.Description = QStringLiteral("  padded  ");
         r.BeforeRunParam = QStringLiteral("\"%s\"");
         r.AfterRunParam = QStringLiteral("'x'");
       },
       [](const R& r) {
         EXPECT_EQ(r.Description.str(), QStringLiteral("  padded  "));
         EXPECT_EQ(r.BeforeRunParam.str(), QStringLiteral("\"%s\""));
         EXPECT_EQ(r.AfterRunParam.str(), QStringLiteral("'x'"));
       }},
      {"line breaks cannot add keys or sections",
       [](R& r) { r.NB_ShowWindow_Str = QStringLiteral("one\r\n[1002]\nIsActive=1"); },
       [](const R& r) { EXPECT_EQ(r.NB_ShowWindow_Str, QStringLiteral("one [1002] IsActive=1")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SaveTask keeps what else the file holds, so the former case's file has to go first.
    std::remove(TaskFile().c_str());
    TArhList list(Home());
    TArhRecord r = NewTaskRecord(options_);
    r.Number = 1001;
    c.set(r);
    list.Add(r);
    ASSERT_TRUE(list.SaveTask(*list.Item(0)).ok());
    auto loaded = Load();
    // Also guards the line break case: a break written as it stands would open a section [1002]
    // and give a second task.
    ASSERT_EQ(loaded->Count(), 1);
    c.check(*loaded->Item(0));
  }
  EXPECT_TRUE(boxes_.empty());
}

// SaveTask and EraseTask each touch one section of the file on disk. Here a task is changed, a new
// one appended and one removed, with a reload after the saves and after the first erase to see
// what the file really holds.
TEST_F(TaskFileTest, SaveTaskKeepsTheOtherSectionsAndEraseTaskRemovesOne) {
  WriteTaskFile("; kept as it is\n[1001]\nDescription=one\nUnknownKey=kept\n[1002]\nDescription=two\n");
  auto list = Load();
  ASSERT_EQ(list->Count(), 2);
  list->Item(0)->Description = QStringLiteral("one, changed");
  ASSERT_TRUE(list->SaveTask(*list->Item(0)).ok());
  TArhRecord third = NewTaskRecord(options_);
  third.Number = list->NextTaskNumber();
  third.Description = QStringLiteral("three");
  // Add returns the record as stored in the list, and SaveTask appends a section for it because
  // the file has none with its number yet.
  ASSERT_TRUE(list->SaveTask(*list->Add(third)).ok());

  std::string file = ReadTaskFile();
  // A key the program does not know survives even in the section that was rewritten, and so does
  // the comment above the first section.
  EXPECT_NE(file.find("UnknownKey=kept"), std::string::npos);
  EXPECT_NE(file.find("; kept as it is"), std::string::npos);
  auto reloaded = Load();
  ASSERT_EQ(reloaded->Count(), 3);
  EXPECT_EQ(reloaded->Item(0)->Description.str(), QStringLiteral("one, changed"));
  EXPECT_EQ(reloaded->Item(1)->Description.str(), QStringLiteral("two"));
  EXPECT_EQ(reloaded->Item(2)->Number, 1003);

  // Works on the file and leaves the list alone, so Item(1) is still task 1002 and can be erased a
  // second time below.
  ASSERT_TRUE(list->EraseTask(*list->Item(1)).ok());
  reloaded = Load();
  ASSERT_EQ(reloaded->Count(), 2);
  EXPECT_EQ(reloaded->Item(0)->Number, 1001);
  EXPECT_EQ(reloaded->Item(1)->Number, 1003);
  // Erasing what is not there is no failure and changes nothing.
  file = ReadTaskFile();
  ASSERT_TRUE(list->EraseTask(*list->Item(1)).ok());
  EXPECT_EQ(ReadTaskFile(), file);
}

// Unlike SaveTask, SaveTasks replaces the file by the list: the section [1009] that no task in the
// list stands for is gone, and the order is that of the list, not of the numbers.
TEST_F(TaskFileTest, SaveTasksWritesTheWholeListInOrder) {
  WriteTaskFile("[1009]\nDescription=stale\n");
  TArhList list(Home());
  for (int n : {1003, 1001, 1002}) {
    TArhRecord r = NewTaskRecord(options_);
    r.Number = n;
    list.Add(r);
  }
  ASSERT_TRUE(list.SaveTasks());
  auto loaded = Load();
  ASSERT_EQ(loaded->Count(), 3);
  EXPECT_EQ(loaded->Item(0)->Number, 1003);
  EXPECT_EQ(loaded->Item(1)->Number, 1001);
  EXPECT_EQ(loaded->Item(2)->Number, 1002);
}

// The five bytes of the value are not valid UTF-8, since 0xCA announces a continuation byte and
// 0xEE is none, and the file has no byte order mark. The reader therefore has to fall back to the
// Windows code page.
TEST_F(TaskFileTest, WindowsFileInCp1251Reads) {
  // "[1001]\nDescription=Копия\n" as the Windows program wrote it.
  WriteTaskFile(std::string("[1001]\r\nDescription=\xCA\xEE\xEF\xE8\xFF\r\n"));
  auto list = Load();
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Item(0)->Description.str(), QStringLiteral("Копия"));
}

TEST_F(TaskFileTest, OldFormPasswordsAreClearedWithOneNotice) {
  struct Case {
    const char* name;
    const char* lines;
    bool old_form;
  } cases[] = {
      {"digit", "UserName=ABCD\nUserPassword=AB1C\nPassword=ABAB\n", true},
      {"lower-case letter", "UserPassword=ABcd\n", true},
      {"letters beyond P still pass the check", "UserName=ZZ\n", false},
      {"all empty", "UserName=\nUserPassword=\nPassword=\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    // The second task has a well-formed user name, which shows that the clearing stops at the
    // section with the old form.
    WriteTaskFile(std::string("[1004]\n") + c.lines + "[1005]\nUserName=ECEF\n");
    TLoadResult result;
    auto list = Load(&result);
    ASSERT_EQ(result, TLoadResult::kLoaded);
    ASSERT_EQ(list->Count(), 2);
    const R& r = *list->Item(0);
    if (c.old_form) {
      // One bad field clears all three. In the first case only UserPassword holds a digit, yet the
      // well-formed UserName and Password go as well.
      EXPECT_TRUE(r.UserName.isEmpty());
      EXPECT_TRUE(r.UserPassword.isEmpty());
      EXPECT_TRUE(r.Password.isEmpty());
      // One box per task, however many of its fields are in the old form.
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(
          boxes_[0].text,
          QStringLiteral("Внимание: задание [1004] имеет пароль пользователя или пароль на архив сохраненные "
                         "в старом формате, пароли будут очищены, введите их снова !!!"));
    } else {
      EXPECT_TRUE(boxes_.empty());
    }
    // The next task is not touched by its neighbour's old form.
    EXPECT_FALSE(list->Item(1)->UserName.isEmpty());
  }
}

// A file saved with carriage returns alone (an old Mac editor) holds all its
// tasks, and a save keeps them all.
TEST_F(TaskFileTest, CarriageReturnsAloneEndLines) {
  // The doubled return in the middle is an empty line. A reader that splits at newlines alone
  // would see the whole file as one line.
  WriteTaskFile("[1001]\rDescription=a\rTarget=/x/\r\r[1002]\rDescription=b\r");
  TLoadResult result;
  auto list = Load(&result);
  ASSERT_EQ(result, TLoadResult::kLoaded);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Item(0)->Target.str(), QStringLiteral("/x/"));
  EXPECT_EQ(list->Item(1)->Description.str(), QStringLiteral("b"));
  // The second task is changed and the first left alone, so the save has to find section borders
  // in a file without a single newline and carry the first task over.
  list->Item(1)->Description = QStringLiteral("changed");
  ASSERT_TRUE(list->SaveTask(*list->Item(1)).ok());
  auto again = Load(&result);
  ASSERT_EQ(again->Count(), 2);
  EXPECT_EQ(again->Item(0)->Description.str(), QStringLiteral("a"));
  EXPECT_EQ(again->Item(0)->Target.str(), QStringLiteral("/x/"));
  EXPECT_EQ(again->Item(1)->Description.str(), QStringLiteral("changed"));
}

// A value longer than its key takes is cut with a warning naming the key.
TEST_F(TaskFileTest, AValueCutAtItsLimitIsSaid) {
  // Target has 1 + 300 = 301 characters and loses 46 of them; the mask is kMaxTaskValueLength + 6
  // long and loses six.
  WriteTaskFile("[1001]\nTarget=/" + std::string(300, 'a') + "\nFileSourceMask=/" +
                std::string(kMaxTaskValueLength + 5, 'm') + "\nDescription=short\n");
  TLoadResult result;
  auto list = Load(&result);
  ASSERT_EQ(result, TLoadResult::kLoaded);
  EXPECT_EQ(list->Item(0)->Target.length(), 255);
  EXPECT_EQ(list->Item(0)->FileSourceMask.length(), kMaxTaskValueLength);
  EXPECT_TRUE(Contains(warnings_, "[1001][W] Ключ Target (строка 2): значение длиннее 255 знаков, конец отброшен"));
  EXPECT_TRUE(Contains(warnings_, "[1001][W] Ключ FileSourceMask (строка 3): значение длиннее 20470 знаков, "
                                  "конец отброшен"));
  // A value that fits is not mentioned, so the warning stays a sign of lost text.
  EXPECT_FALSE(Contains(warnings_, "Description"));
}

// An archive password written into the file by hand: in the clear it is
// taken and saved in the stored form; in the protected form it is
// decrypted; one that does not decrypt is kept as it stands, never
// replaced by "no password".
TEST_F(TaskFileTest, HandWrittenArchivePasswords) {
  // Made at run time because the result depends on the key file of this test and on a fresh nonce;
  // a fixed text could not be decrypted.
  QString protected_form;
  ASSERT_TRUE(ProtectText(QStringLiteral("из ключа"), &protected_form).ok());
  // Password differs from the user fields here: "abcd" is taken as a password in the clear,
  // whereas lower-case letters in UserPassword count as the old form and clear the passwords.
  struct TCase {
    const char* name;
    QString stored;
    QString password;  // what the task packs with
    bool kept;         // could not be read
    const char* line;  // logged
  } cases[] = {
      {"in the clear", QStringLiteral("s3cret word"), QStringLiteral("s3cret word"), false,
       "[1001][W] Пароль на архив записан в файле заданий открытым текстом"},
      {"in the clear, lower-case letters", QStringLiteral("abcd"), QStringLiteral("abcd"), false,
       "открытым текстом"},
      {"protected", protected_form, QStringLiteral("из ключа"), false, nullptr},
      {"protected under another key", QStringLiteral("ZEMPW1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), QString(),
       true, "[1001][E] Пароль на архив не удалось расшифровать"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    boxes_.clear();
    WriteTaskFile("[1001]\nUserName=ECEF\nPassword=" + c.stored.toStdString() + "\n");
    TLoadResult result;
    auto list = Load(&result);
    ASSERT_EQ(result, TLoadResult::kLoaded);
    TArhRecord& task = *list->Item(0);
    EXPECT_EQ(task.Password.str(), c.password);
    // PasswordKept is filled exactly when the value could not be decrypted. It separates "no
    // password" from "password unknown", which an empty Password alone cannot do.
    EXPECT_EQ(task.PasswordKept.isEmpty(), !c.kept);
    // An unreadable or plain archive password must not clear the user name beside it, and no box
    // may open.
    EXPECT_FALSE(task.UserName.isEmpty());
    EXPECT_TRUE(boxes_.empty());
    // The protected case has no line to look for, since a value that decrypts gives no cause for a
    // message.
    if (c.line) {
      EXPECT_TRUE(Contains(log_, QString::fromUtf8(c.line)));
    }
    ASSERT_TRUE(list->SaveTask(task).ok());
    const std::string saved = ReadTaskFile();
    // A kept value is written back character for character. The others go through single-byte
    // text, scrambling and letters, so even one that was in the protected form is saved in the
    // letter form.
    const std::string expected =
        c.kept ? c.stored.toStdString()
               : LetterHex(MaskScramble(ToSingleByte(c.password))).toStdString();
    // The leading newline ties the match to the key Password; without it "UserPassword=" would
    // match too, as it ends in the same word.
    EXPECT_NE(saved.find("\nPassword=" + expected + "\n"), std::string::npos) << saved;
    auto again = Load(&result);
    // Loading the saved file gives the same outcome again, for the kept value still an empty
    // password.
    EXPECT_EQ(again->Item(0)->Password.str(), c.password);
  }
}

// Needs no fixture, because the record is built from the options alone without file or log. The
// four options are set to chosen values, and the remaining checks pin the values a new task has of
// its own.
TEST(NewTaskRecordTest, TakesTheOptionsAndTheNewTaskValues) {
  TOptions options;
  options.CompressionMethod = 9;
  options.ZipPriority = 1;
  options.PromtShare = false;
  options.PSDefaultAction = 3;
  const TArhRecord r = NewTaskRecord(options);
  EXPECT_FALSE(r.IsActive);
  EXPECT_EQ(r.CompressMetod, 9);
  EXPECT_EQ(r.ZipPriority, 1);
  EXPECT_FALSE(r.PromtShare);
  EXPECT_EQ(r.PSDefaultAction, 3);
  // From here on the values are fixed for a new task and mostly unlike those of a stored task with
  // missing keys, where this one reads as 0 and ShowIfAuto as true.
  EXPECT_EQ(r.StopCPUPercent, 100);
  EXPECT_FALSE(r.ShowIfAuto);
  EXPECT_FALSE(r.fnAttributes);
  EXPECT_TRUE(r.fnCreation);
  EXPECT_TRUE(r.DialOk);
  // No number is assigned here; the caller sets one, usually from NextTaskNumber, before the task
  // is added and saved under it.
  EXPECT_EQ(r.Number, 0);
}

}  // namespace
}  // namespace zem::test
