// The task editor on the real dialog: every key through the controls and
// back, the OK checks, the enabling rules, the schedule kinds, the preview,
// the statistics page and the dial-up list read in the background.
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>

#include "editor_test_util.h"
#include "support/secure_servers.h"
#include "ui/editor/editor_desktop.h"
#include "ui/editor/form_task.h"
#include "ui/editor/page_list.h"
#include "ui/main/openers.h"

namespace zem {
namespace {

using test::Find;
using test::KeyDifferences;
using test::TBoxAnswerer;
using test::WaitFor;

// Adds the load, change and store cycle that the round-trip tests share. Each call builds a dialog
// of its own, so nothing typed for one case can leak into the next.
class EditorFormTest : public test::TEditorFixture {
 protected:
  // Opens the editor on the record, lets change() work on it, presses OK
  // and gives back what it stored (the record itself when OK was refused).
  TArhRecord RoundTrip(const TArhRecord& in, const std::function<void(TFormTask&)>& change = {}) {
    TFormTask dlg(context_);
    dlg.SetRecord(in);
    dlg.show();
    // The dial-up list is filled in the background; waiting for it lets the RASDial cases store
    // against a complete list. EXPECT is used here because an ASSERT cannot leave a function that
    // returns a value.
    EXPECT_TRUE(WaitFor([&] { return dlg.DialEntriesRead(); }));
    if (change) change(dlg);
    // Created after change() and before the click, so the texts it gathers are those that OK
    // brings up. A message here means a check refused the record, which the next line reports with
    // its wording.
    TBoxAnswerer boxes;
    Find<QPushButton>(&dlg, QStringLiteral("BitBtn1"))->click();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    return dlg.Record();
  }
};

// The fixed point the other round trips rest on: as the base task survives loading and storing
// untouched, a difference in a later case comes from that case's own change.
TEST_F(EditorFormTest, BaseTaskComesBackUnchanged) {
  const TArhRecord base = BaseTask();
  EXPECT_EQ(KeyDifferences(base, RoundTrip(base)), QStringList());
}

// Each row changes the base task and says what OK must store: the same
// value, or its stated conversion.
struct TKeyCase {
  // Goes into the trace and the failure message, since the cases share one loop and a line number
  // would not tell them apart.
  const char* name;
  // Works on a fresh copy of the base task before the dialog loads it, so it plays the part of a
  // stored record and not of the user's typing.
  std::function<void(TArhRecord&)> set;
  std::function<void(TArhRecord&)> expect;  // empty: as set
};

TEST_F(EditorFormTest, EveryKeyRoundTripsWithItsConversion) {
  using R = TArhRecord;
  // The second function changes the record that goes in, the third what must come out. Where the
  // third is {}, the record has to return as it went in. Expectations build on the changed input,
  // so a conversion names just the keys it touches.
  const std::vector<TKeyCase> cases = {
      // Header.
      {"inactive", [](R& r) { r.IsActive = false; }, {}},
      {"only programs", [](R& r) { r.ExecuteZip = false; }, {}},
      {"description", [](R& r) { r.Description = QStringLiteral("Почта и документы"); }, {}},
      // Source page.
      {"sources", [](R& r) { r.FileSourceMask = QStringLiteral("/a/*.*;/b/c/*.txt;/d/file"); }, {}},
      {"exclusions", [](R& r) { r.FileSourceExcludeMask = QStringLiteral("/a/tmp/*.*;*.bak"); }, {}},
      {"level 9", [](R& r) { r.CompressMetod = 9; }, {}},
      {"level 1", [](R& r) { r.CompressMetod = 1; }, {}},
      {"level 0", [](R& r) { r.CompressMetod = 0; }, {}},
      {"level 2 is not offered", [](R& r) { r.CompressMetod = 2; }, [](R& r) { r.CompressMetod = 0; }},
      {"level 5 is not offered", [](R& r) { r.CompressMetod = 5; }, [](R& r) { r.CompressMetod = 0; }},
      {"archive bit only", [](R& r) { r.SkipIfArchiveBitNotSet = true; }, {}},
      {"reset archive bit", [](R& r) { r.ResetArchiveBitOnZip = true; }, {}},
      {"no subfolders", [](R& r) { r.ProcessSubfolders = false; }, {}},
      {"delete sources", [](R& r) { r.DeleteFileAfterZip = true; }, {}},
      {"flat", [](R& r) { r.SavePath = false; }, {}},
      {"empty folders", [](R& r) { r.StoreEmptyFolders = true; }, {}},
      {"no access rights", [](R& r) { r.CopyAccessRights = false; }, {}},
      {"short paths", [](R& r) { r.StoreFullPathOnCopy = false; }, {}},
      {"skip long names", [](R& r) { r.ContinueAfterLongFile = true; }, {}},
      {"no DOS names", [](R& r) { r.OemConvert = false; }, {}},
      {"network user",
       [](R& r) {
         // The stored password fills both the field and its repetition, so OK finds them equal and
         // raises no message about a mistyped password.
         r.UserName = QStringLiteral("DOMAIN\\ivan");
         r.UserPassword = QStringLiteral("пароль 1");
       },
       {}},
      {"copy mode", [](R& r) { r.ArchiveOrCopy = 1; }, {}},
      {"no busy prompt", [](R& r) { r.PromtShare = false; }, {}},
      {"busy: skip", [](R& r) { r.PSDefaultAction = 9; }, {}},
      {"busy: stop", [](R& r) { r.PSDefaultAction = 3; }, {}},
      {"busy: unknown answer", [](R& r) { r.PSDefaultAction = 0; }, [](R& r) { r.PSDefaultAction = 10; }},
      // Schedule page.
      {"every 7 days", [](R& r) { r.ArhPeriod_EveryDay = 7; }, {}},
      {"daily stores Monday and all months",
       [](R& r) {
         // Both sets are emptied on purpose: a daily task has no use for them, yet OK writes fixed
         // values, so what was stored before does not come back.
         r.DayOfWeek.fill(false);
         r.MonthOfYear.fill(false);
       },
       [](R& r) {
         // Index 0 is Sunday, so the single true at index 1 is Monday.
         r.DayOfWeek = {false, true, false, false, false, false, false};
         r.MonthOfYear.fill(true);
       }},
      {"begin time", [](R& r) { r.ArhPeriod_BeginTime = EncodeTime(23, 15, 30); }, {}},
      {"start date", [](R& r) { r.ArhStartDate = EncodeDate(2023, 2, 28); }, {}},
      {"end date",
       [](R& r) {
         // The flag and the date go together: EndDate is enabled by the IsEnd box, and kinds other
         // than 3 keep both.
         r.isEnd = true;
         r.ArhEndDate = EncodeDate(2025, 6, 1);
       },
       {}},
      {"weekly on Sunday and Wednesday",
       [](R& r) {
         // Kind 1 is the weekly one. With Sunday at index 0 the two true values at 0 and 3 are
         // Sunday and Wednesday, which catches a week that is shifted by a day.
         r.ArhPeriod_PeriodID = 1;
         r.ArhPeriod_EveryWeek = 3;
         r.DayOfWeek = {true, false, false, true, false, false, false};
       },
       {}},
      {"monthly",
       [](R& r) {
         // Kind 2 is the monthly one. The set is emptied first and then two entries far apart are
         // switched on, so a shift or a reversal in the month boxes would show.
         r.ArhPeriod_PeriodID = 2;
         r.ArhPeriod_EveryMonth = 15;
         r.MonthOfYear.fill(false);
         r.MonthOfYear[1] = r.MonthOfYear[11] = true;
       },
       {}},
      {"once",
       [](R& r) {
         // Kind 3 runs on one date, which has its own key; it is not taken from the start date.
         r.ArhPeriod_PeriodID = 3;
         r.ArhPeriod_OneDate = EncodeDate(2024, 7, 4);
       },
       {}},
      {"once has no end date",
       [](R& r) {
         // Choosing kind 3 unchecks and disables IsEnd, so the flag is gone by the time OK stores
         // the record.
         r.ArhPeriod_PeriodID = 3;
         r.isEnd = true;
       },
       [](R& r) { r.isEnd = false; }},
      {"at start with delay",
       [](R& r) {
         // Kind 4 has no time of day. Its delay is kept as a time value, here 0:05:00 for five
         // minutes.
         r.ArhPeriod_PeriodID = 4;
         r.ExecuteAfterTimeout = EncodeTime(0, 5, 0);
       },
       {}},
      {"at start repeats not",
       [](R& r) {
         // Repeating belongs to kinds 0 to 3. For kind 4 the box is unchecked and disabled, so the
         // flag comes back false while the period of 30 and the duration of 60 minutes stay as
         // they were.
         r.ArhPeriod_PeriodID = 4;
         r.ArhPeriod_IsRepeat = true;
         r.ArhPeriod_EveryMin = 30;
         r.ArhPeriod_PeriodLong = 60;
       },
       [](R& r) { r.ArhPeriod_IsRepeat = false; }},
      {"at start every 3 days",
       [](R& r) {
         // Kind 5 uses two groups at once, the day interval and the delay, so both values have to
         // survive.
         r.ArhPeriod_PeriodID = 5;
         r.ArhPeriod_EveryDay = 3;
         r.ExecuteAfterTimeout = EncodeTime(1, 0, 0);
       },
       {}},
      {"after task 1001 on failure",
       [](R& r) {
         // Kind 6 follows another task. The number, the outcome to wait for and the delay of 30
         // seconds are three separate keys.
         r.ArhPeriod_PeriodID = 6;
         r.ExecuteAfter = 1001;
         r.ExecuteAfterKind = 2;
         r.ExecuteAfterTimeout = EncodeTime(0, 0, 30);
       },
       {}},
      {"after itself is accepted",
       [](R& r) {
         // 1005 is the base task's own number. OK lets it pass; the warning about a task that
         // refers to itself comes when the focus leaves the field, as a later test shows.
         r.ArhPeriod_PeriodID = 6;
         r.ExecuteAfter = 1005;
       },
       {}},
      {"other kinds store no task to follow",
       [](R& r) {
         // The kind is left as the base task has it, so these two values belong to a group that is
         // not in use, and OK resets them to 0.
         r.ExecuteAfter = 1001;
         r.ExecuteAfterKind = 1;
       },
       [](R& r) {
         r.ExecuteAfter = 0;
         r.ExecuteAfterKind = 0;
       }},
      {"on change",
       [](R& r) {
         // Kind 7 watches for changes. One flag is set among three that are not, so a box bound to
         // a neighbour's key would show.
         r.ArhPeriod_PeriodID = 7;
         r.fnFileName = false;
         r.fnAttributes = false;
         r.fnLastAccess = true;
         r.fnSecurity = false;
         r.ExecuteAfterTimeout = EncodeTime(0, 2, 0);
       },
       {}},
      {"repeat every 90 minutes for 2 hours",
       [](R& r) {
         // 90 minutes do not divide by 60 and stay in minutes; the duration of 120 is longer than
         // the period, as the check in OK demands.
         r.ArhPeriod_IsRepeat = true;
         r.ArhPeriod_EveryMin = 90;
         r.ArhPeriod_PeriodLong = 120;
       },
       {}},
      {"repeat every 2 hours for 5 hours 15",
       [](R& r) {
         // Here both conversions apply: 120 shows as 2 hours and returns as 120, and 315 splits
         // into 5 hours and 15 minutes, 5 * 60 + 15.
         r.ArhPeriod_IsRepeat = true;
         r.ArhPeriod_EveryMin = 120;
         r.ArhPeriod_PeriodLong = 315;
       },
       {}},
      {"postpone on error", [](R& r) { r.Action = 1; }, {}},
      {"repeat on error",
       [](R& r) {
         // Action 2 is what enables RepeatMin, so the pair is set together.
         r.Action = 2;
         r.RepeatMin = 15;
       },
       {}},
      {"make up at once", [](R& r) { r.ifNotArhImmidiately = true; }, {}},
      // Targets page.
      {"prefix follows into rows without folder", [](R& r) { r.FileMsk_Prefix = QStringLiteral("day_"); },
       [](R& r) { r.FileMsk2_Prefix = r.FileMsk3_Prefix = r.FileMsk4_Prefix = QStringLiteral("day_"); }},
      {"date template", [](R& r) { r.FileMsk_ArhDateFormat = QStringLiteral("YYYY\\MMMM\\DD\\hh-nn"); }, {}},
      {"only a template",
       [](R& r) { r.FileMsk_Prefix = r.FileMsk2_Prefix = r.FileMsk3_Prefix = r.FileMsk4_Prefix = QString(); },
       {}},
      {"archive password", [](R& r) { r.Password = QStringLiteral("zip-пароль"); }, {}},
      {"traditional encryption is kept",
       [](R& r) {
         // A new password alone would not show this: the older method has to be kept for a task
         // that already uses it, not replaced by the editor's default.
         r.Password = QStringLiteral("old");
         r.ArhEncryption = kArhEncryptionPkware;
       },
       {}},
      {"read back after packing", [](R& r) { r.VerifyAfterZip = true; }, {}},
      {"overdue after 3 days", [](R& r) { r.AlarmAfterDays = 3; }, {}},
      {"main target", [](R& r) { r.Target = QStringLiteral("/mnt/архив"); }, {}},
      {"main depth",
       [](R& r) {
         // The depth needs a prefix in its row. The base task has one, so 5 and its unit come
         // back; a case further down removes the prefix.
         r.DeleteWhenArhivMoreThan = 5;
         r.WhatDeep1 = 2;
       },
       {}},
      {"further targets",
       [](R& r) {
         // Rows 2 to 4 have a folder of their own here, so the first row's prefix and template do
         // not overwrite theirs, and their depths are kept.
         r.Target2 = QStringLiteral("/t2");
         r.Deep2 = 3;
         r.WhatDeep2 = 1;
         r.FileMsk2_Prefix = QStringLiteral("p2_");
         r.FileMsk2_ArhDateFormat = QStringLiteral("MMDD");
         r.Target3 = QStringLiteral("/t3");
         r.Deep3 = 7;
         r.WhatDeep3 = 2;
         r.FileMsk3_Prefix = QStringLiteral("p3_");
         r.Target4 = QStringLiteral("/t4");
         r.Deep4 = 11;
         r.WhatDeep4 = 1;
         r.FileMsk4_Prefix = QStringLiteral("p4_");
         r.FileMsk4_ArhDateFormat = QStringLiteral("YYMMDD");
       },
       {}},
      {"no prefix, no depth",
       [](R& r) {
         // With no prefix in the first two rows their depth controls are disabled, although row 2
         // has a folder and the templates are still there.
         r.FileMsk_Prefix = r.FileMsk2_Prefix = r.FileMsk3_Prefix = r.FileMsk4_Prefix = QString();
         r.DeleteWhenArhivMoreThan = 5;
         r.WhatDeep1 = 2;
         r.Target2 = QStringLiteral("/t2");
         r.Deep2 = 4;
         r.WhatDeep2 = 1;
       },
       [](R& r) {
         // Both the count and its unit return to 0: 5 and 2 in the main row, 4 and 1 in row 2.
         r.DeleteWhenArhivMoreThan = r.WhatDeep1 = 0;
         r.Deep2 = r.WhatDeep2 = 0;
       }},
      {"existing archive: update only",
       [](R& r) {
         // The action counts when the old archive is not deleted. The next case leaves the
         // deleting on and sees the same key reset to 0.
         r.IfArhiveExistDeleteOld = false;
         r.IfArhiveExistAction = 2;
       },
       {}},
      {"existing archive: delete forgets the action", [](R& r) { r.IfArhiveExistAction = 1; },
       [](R& r) { r.IfArhiveExistAction = 0; }},
      // FTP page.
      {"ftp",
       [](R& r) {
         // With CopyToFtp on, the whole group is stored. The prefix ftp_ matters for the depth of
         // 4, whose control is enabled by text in TargetPrefix5.
         r.CopyToFtp = true;
         r.HostTxt = QStringLiteral("ftp.local");
         r.PortTxt = QStringLiteral("2121");
         r.UserTxt = QStringLiteral("backup");
         r.PassTxt = QStringLiteral("секрет");
         r.DirTxt = QStringLiteral("backup/daily");
         r.FileMsk5_Prefix = QStringLiteral("ftp_");
         r.FileMsk5_ArhDateFormat = QStringLiteral("MMDD");
         r.DeepFTP = 4;
         r.WhatDeepFTP = 1;
         r.FTPPassive = true;
       },
       {}},
      {"ftp folder loses its leading slash",
       [](R& r) {
         // For FTP one leading slash is cut off, so /backup/daily becomes backup/daily. The SFTP
         // case further down keeps its slash.
         r.CopyToFtp = true;
         r.DirTxt = QStringLiteral("/backup/daily");
       },
       [](R& r) { r.DirTxt = QStringLiteral("backup/daily"); }},
      {"ftp folder loses one of two slashes",
       [](R& r) {
         // One slash goes and not the whole run: //x becomes /x, which leaves a way to store a
         // folder that starts with a slash.
         r.CopyToFtp = true;
         r.DirTxt = QStringLiteral("//x");
       },
       [](R& r) { r.DirTxt = QStringLiteral("/x"); }},
      {"ftp folder trimmed, backslash dropped",
       [](R& r) {
         // The blanks go first, otherwise the backslash would not be the leading character: the
         // text is trimmed to \win and then cut to win.
         r.CopyToFtp = true;
         r.DirTxt = QStringLiteral("  \\win ");
       },
       [](R& r) { r.DirTxt = QStringLiteral("win"); }},
      {"proxy",
       [](R& r) {
         // The proxy sits inside the FTP group, so both switches have to be on for its server and
         // port to be kept.
         r.CopyToFtp = true;
         r.UseProxy = true;
         r.ProxyServer = QStringLiteral("proxy.local");
         r.ProxyPort = QStringLiteral("3128");
       },
       {}},
      {"proxy off empties it",
       [](R& r) {
         // UseProxy stays off here, so the two texts are dropped although the FTP group itself is
         // on.
         r.CopyToFtp = true;
         r.ProxyServer = QStringLiteral("proxy.local");
         r.ProxyPort = QStringLiteral("3128");
       },
       [](R& r) { r.ProxyServer = r.ProxyPort = QString(); }},
      {"ftp over implicit tls with a pinned certificate",
       [](R& r) {
         // The settings for TLS are kept because the protocol is left at FTP; the SFTP case below
         // loses the same keys.
         r.CopyToFtp = true;
         r.FTPSecurity = 2;
         r.PortTxt = QStringLiteral("990");
         r.FTPCertSHA256 = QStringLiteral("AB:CD:EF");
         r.FTPCAFile = QStringLiteral("/etc/zembrel/ca.pem");
       },
       {}},
      {"sftp with a key, its passphrase, a pinned host key and a folder from the root",
       [](R& r) {
         // Protocol 1 is SFTP. The folder keeps its leading slash here, so it can name a place
         // from the root, and the passphrase is kept because a key file is given.
         r.CopyToFtp = true;
         r.FTPProtocol = 1;
         r.PortTxt = QStringLiteral("2222");
         r.DirTxt = QStringLiteral("/srv/backup");
         r.FTPKeyFile = QStringLiteral("/home/u/.ssh/id_ed25519");
         r.FTPKeyPassphrase = QStringLiteral("фраза");
         r.FTPHostKeySHA256 = QStringLiteral("SHA256:abc");
       },
       {}},
      {"sftp keeps no tls settings, ftp no ssh settings",
       [](R& r) {
         // A record that mixes both protocols, as the dialog would not store it. The protocol
         // decides which half survives.
         r.CopyToFtp = true;
         r.FTPProtocol = 1;
         r.FTPSecurity = 1;
         r.FTPCertSHA256 = QStringLiteral("AB");
         r.FTPCAFile = QStringLiteral("/ca.pem");
         // There is no key file, so the passphrase has nothing to unlock and is dropped although
         // the protocol is SFTP.
         r.FTPKeyPassphrase = QStringLiteral("no key file, no passphrase");
       },
       [](R& r) {
         r.FTPSecurity = 0;
         r.FTPCertSHA256 = r.FTPCAFile = r.FTPKeyPassphrase = QString();
       }},
      {"ftp off stores port 21 and nothing else",
       [](R& r) {
         // CopyToFtp is left off while the rest of the group is filled, so the case shows what OK
         // does with settings of a group that is switched off.
         r.HostTxt = QStringLiteral("ftp.local");
         r.PortTxt = QStringLiteral("2121");
         r.UserTxt = QStringLiteral("u");
         r.PassTxt = QStringLiteral("p");
         r.DirTxt = QStringLiteral("d");
         r.UseProxy = true;
         r.ProxyServer = QStringLiteral("proxy");
         r.FTPProtocol = 1;
         r.FTPKeyFile = QStringLiteral("/k");
         r.FTPKeyPassphrase = QStringLiteral("p");
       },
       [](R& r) {
         // The port goes back to its default of 21 instead of becoming empty. The protocol returns
         // to 0 as well, so port and protocol agree.
         r.PortTxt = QStringLiteral("21");
         r.HostTxt = r.UserTxt = r.PassTxt = r.DirTxt = r.ProxyServer = QString();
         r.UseProxy = false;
         r.FTPProtocol = 0;
         r.FTPKeyFile = r.FTPKeyPassphrase = QString();
       }},
      // Before and after programs.
      {"before program",
       [](R& r) {
         // Both waiting times are in seconds: 120 passes through the dialog as 2 minutes and 90 as
         // 90 seconds, and both must come back to the same number.
         r.BeforeRun = QStringLiteral("/usr/local/bin/pre.sh");
         r.BeforeRunParam = QStringLiteral("--task %N");
         r.BeforeRunDir = QStringLiteral("/tmp");
         r.BeforeRunWindow = 5;
         r.BeforeRunWait = 120;
         r.RunBeforWaiting = 90;
       },
       {}},
      {"after program",
       [](R& r) {
         // 3600 is shown as 60 minutes. 59 lies just below the first full minute and stays in
         // seconds.
         r.AfterRun = QStringLiteral("/usr/local/bin/post");
         r.AfterRunParam = QStringLiteral("-q");
         r.AfterRunDir = QStringLiteral("/var/tmp");
         r.AfterRunWindow = 13;
         r.AfterRunWait = 3600;
         r.RunAfterWaiting = 59;
       },
       {}},
      {"dial-up",
       [](R& r) {
         // Needs the finished listing, which RoundTrip waits for before it presses OK.
         r.CheckDial = true;
         r.RASDial = QStringLiteral("Modem");
         r.RasHangUp = true;
       },
       {}},
      {"dial-up connection no longer defined stays",
       [](R& r) {
         // The name is not in the listing. It has to stay all the same, or opening and confirming
         // the task would lose the connection's name.
         r.CheckDial = true;
         r.RASDial = QStringLiteral("Gone");
       },
       {}},
      // External archiver, conditions, performance.
      {"external archiver",
       [](R& r) {
         // The archiver's name is stored only together with the switch that turns the inner zip
         // off, so the case sets both.
         r.UseInnerZip = false;
         r.UseExtArh = QStringLiteral("7z");
       },
       {}},
      {"conditions",
       [](R& r) {
         // Two independent paths, one for each condition, with different texts so that swapped
         // fields would show.
         r.RunIfExists = QStringLiteral("/mnt/usb/.mounted");
         r.RunIfNotExists = QStringLiteral("/tmp/stop");
       },
       {}},
      {"idle priority", [](R& r) { r.ZipPriority = 0; }, {}},
      {"highest priority", [](R& r) { r.ZipPriority = 5; }, {}},
      {"unknown priority", [](R& r) { r.ZipPriority = 9; }, [](R& r) { r.ZipPriority = 3; }},
      {"pauses",
       [](R& r) {
         // The two values have ranges of their own; 2000 shows that StopOnPercent is not a share
         // limited to 100, whatever its name says.
         r.StopOnPercent = 2000;
         r.StopOnAfterFile = 15;
       },
       {}},
      {"pause on load",
       [](R& r) {
         // The limit belongs to the switch above it, which also enables the spin box.
         r.StopOnlyCPULoad = true;
         r.StopCPUPercent = 55;
       },
       {}},
      // Reports and notices.
      {"e-mail",
       [](R& r) {
         // The base task makes archives, so the attachment switch is enabled and can be kept along
         // with the log.
         r.SendEMail = true;
         r.SE_When = 2;
         r.SendAddress = QStringLiteral("admin@example.com");
         r.SendSubj = QStringLiteral("Отчёт %N");
         r.SendLog = true;
         r.SendZip = true;
       },
       {}},
      {"e-mail off keeps its settings",
       [](R& r) {
         // Mail is left off, and yet the address and the moment survive. The FTP group and the
         // notices behave differently: they empty their texts when switched off.
         r.SE_When = 0;
         r.SendAddress = QStringLiteral("kept@example.com");
       },
       {}},
      {"net send",
       [](R& r) {
         // The user name is required as soon as SendNet is on; without it OK refuses, as the table
         // of checks shows.
         r.SendNet = true;
         r.NS_When = 0;
         r.NetSend_user = QStringLiteral("admin");
       },
       {}},
      {"notice ten minutes before", [](R& r) { r.NoticeBeforPeriod = 600; }, {}},
      {"pop-up notice",
       [](R& r) {
         // The text is kept because its switch is on; the next case sets the text alone and gets
         // it back empty.
         r.NB_ShowWindow = true;
         r.NB_ShowWindow_Str = QStringLiteral("Скоро копия");
       },
       {}},
      {"pop-up notice off empties its text", [](R& r) { r.NB_ShowWindow_Str = QStringLiteral("x"); },
       [](R& r) { r.NB_ShowWindow_Str = QString(); }},
      {"net send notice",
       [](R& r) {
         // The switch guards both the text and the user, so the case fills the two.
         r.NB_NETSEND = true;
         r.NB_NetSend_Str = QStringLiteral("Скоро");
         r.NB_NetSend_User = QStringLiteral("ivan");
       },
       {}},
      {"net send notice off empties it",
       [](R& r) {
         // NB_NETSEND stays off, so both texts come back empty.
         r.NB_NetSend_Str = QStringLiteral("x");
         r.NB_NetSend_User = QStringLiteral("y");
       },
       [](R& r) { r.NB_NetSend_Str = r.NB_NetSend_User = QString(); }},
  };
  // The cases do not stop at the first failure: the differences are compared with EXPECT, so one
  // run lists the keys of each case that went wrong.
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TArhRecord in = BaseTask();
    c.set(in);
    // Copied after set() has run, so a case without an expect function demands the changed record
    // itself back. An empty std::function tests as false.
    TArhRecord expected = in;
    if (c.expect) c.expect(expected);
    EXPECT_EQ(KeyDifferences(expected, RoundTrip(in)), QStringList()) << c.name;
  }
}

// The values cover a multiple of 60, a number between two multiples, zero, a full hour and one
// second past a minute.
TEST_F(EditorFormTest, WaitingTimesShowInMinutesWhenTheyDivideBySixty) {
  TArhRecord r = BaseTask();
  r.BeforeRunWait = 120;
  r.RunBeforWaiting = 90;
  // Zero divides by 60 as well but shows as 0 with unit item 0, so it is the exception to the
  // rule.
  r.AfterRunWait = 0;
  r.RunAfterWaiting = 3600;
  r.NoticeBeforPeriod = 61;
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  // Unit item 0 is seconds and item 1 is minutes. For example 3600 gives 60 and item 1, while 61
  // leaves a remainder and gives 61 and item 0.
  struct {
    const char* spin;
    const char* unit;
    int count;
    int unit_item;
  } const shown[] = {{"BeforeRunWait", "WhatBeforeRunWait", 2, 1},
                     {"RunBeforWaiting", "WhatRBW", 90, 0},
                     {"AfterRunWait", "WhatAfterRunWait", 0, 0},
                     {"RunAfterWaiting", "WhatRAW", 60, 1},
                     {"NoticeBeforPeriod", "WhatNBP", 61, 0}};
  for (const auto& s : shown) {
    SCOPED_TRACE(s.spin);
    EXPECT_EQ(Find<QSpinBox>(&dlg, QString::fromLatin1(s.spin))->value(), s.count);
    EXPECT_EQ(Find<QComboBox>(&dlg, QString::fromLatin1(s.unit))->currentIndex(), s.unit_item);
  }
  // A unit chosen by the user multiplies.
  Find<QSpinBox>(&dlg, QStringLiteral("RunBeforWaiting"))->setValue(3);
  // The count is now 3 and the unit minutes, so OK must store 3 * 60 = 180 seconds.
  Find<QComboBox>(&dlg, QStringLiteral("WhatRBW"))->setCurrentIndex(1);
  dlg.show();
  ASSERT_TRUE(WaitFor([&] { return dlg.DialEntriesRead(); }));
  Find<QPushButton>(&dlg, QStringLiteral("BitBtn1"))->click();
  EXPECT_EQ(dlg.Record().RunBeforWaiting, 180);
  // An untouched pair goes through the same multiplication: it was shown as 2 minutes and has to
  // come back as 120.
  EXPECT_EQ(dlg.Record().BeforeRunWait, 120);
}

TEST_F(EditorFormTest, RepeatPeriodReopensInHoursWhenItDividesBySixty) {
  // The first element is spelled out as a tuple to fix the list's type; the braces after it
  // convert to that type. The period 90 stays in minutes, and 120 and 60 become hours.
  for (const auto& [minutes, count, unit] : {std::tuple{120, 2, 1}, {90, 90, 0}, {60, 1, 1}}) {
    TArhRecord r = BaseTask();
    r.ArhPeriod_IsRepeat = true;
    r.ArhPeriod_EveryMin = minutes;
    // 200 minutes split into 3 hours and 20 minutes. The split does not depend on the unit of the
    // period, so the last two lines expect the same in each round.
    r.ArhPeriod_PeriodLong = 200;
    TFormTask dlg(context_);
    dlg.SetRecord(r);
    EXPECT_EQ(Find<QSpinBox>(&dlg, QStringLiteral("EveryCount"))->value(), count) << minutes;
    EXPECT_EQ(Find<QComboBox>(&dlg, QStringLiteral("ComboTime"))->currentIndex(), unit) << minutes;
    EXPECT_EQ(Find<QSpinBox>(&dlg, QStringLiteral("HourLong"))->value(), 3);
    EXPECT_EQ(Find<QSpinBox>(&dlg, QStringLiteral("MinLong"))->value(), 20);
  }
}

// Each check of OK in its order, with the message, the page shown and the
// control given the focus; the dialog stays open.
struct TCheckCase {
  const char* name;
  // Prepares the stored record; may be empty when the base task will do.
  std::function<void(TArhRecord&)> set;
  // Plays the user's typing after the dialog is shown, for states that a record cannot bring in,
  // such as two passwords that differ.
  std::function<void(TFormTask&)> change;
  const char* message;
  // The page's index, written as a number; the test compares it with the current page after OK.
  int page;
  // The objectName of the widget that must have the focus.
  const char* control;
};

TEST_F(EditorFormTest, EveryCheckKeepsTheDialogOpenOnItsPage) {
  using R = TArhRecord;
  // Builds a change function that types value into the named line edit. The pointers are captured
  // by value because the closure runs long after this call; the literals they point to live on.
  auto text = [](const char* name, const char* value) {
    return [=](TFormTask& d) {
      Find<QLineEdit>(&d, QString::fromLatin1(name))->setText(QString::fromUtf8(value));
    };
  };
  const std::vector<TCheckCase> cases = {
      {"no source",
       [](R& r) { r.FileSourceMask = QString(); },
       {},
       "Введите хотя бы одну директорию источника",
       0,
       "SourceMask"},
      {"blank source",
       [](R& r) { r.FileSourceMask = QStringLiteral("  "); },
       {},
       "Введите хотя бы одну директорию источника",
       0,
       "SourceMask"},
      {"no prefix nor template",
       [](R& r) { r.FileMsk_Prefix = r.FileMsk2_Prefix = r.FileMsk3_Prefix = r.FileMsk4_Prefix = QString(); },
       [](TFormTask& d) { Find<QComboBox>(&d, QStringLiteral("FileMsk"))->setEditText(QString()); },
       "Введите префикс или формат даты архива", 2, "TargetPrefix"},
      {"further target without name",
       [](R& r) {
         // Row 3 has a folder, so it must have a prefix or a template of its own. Rows without a
         // folder are not asked for one.
         r.Target3 = QStringLiteral("/t3");
         r.FileMsk3_Prefix = r.FileMsk3_ArhDateFormat = QString();
       },
       {},
       "Введите префикс или формат даты архива",
       2,
       "TargetPrefix3"},
      {"net send without user",
       [](R& r) { r.SendNet = true; },
       {},
       "Не задано имя пользователя для NET SEND",
       10,
       "NetSend_User"},
      {"no target", [](R& r) { r.Target = QString(); }, {}, "Введите директорию архива", 2, "targetDir"},
      {"network passwords differ",
       {},
       text("Password2", "другой"),
       "Вы ошиблись при повторном вводе пароля для подключения к сети !!!",
       0,
       "Password2"},
      {"archive passwords differ",
       {},
       text("ArhPassword2", "другой"),
       "Вы ошиблись при повторном вводе пароля для создания архива!!!",
       2,
       "ArhPassword2"},
      {"weekly without weekday",
       [](R& r) {
         // Kind 1 needs at least one weekday. The focus goes to W1, the first of the boxes, as no
         // single one is at fault.
         r.ArhPeriod_PeriodID = 1;
         r.DayOfWeek.fill(false);
       },
       {},
       "Необходимо выбрать хотябы один день недели.",
       1,
       "W1"},
      {"monthly without month",
       [](R& r) {
         // The monthly counterpart: without a month the task would have no day to run on, and M1
         // gets the focus.
         r.ArhPeriod_PeriodID = 2;
         r.MonthOfYear.fill(false);
       },
       {},
       "Необходимо выбрать хотябы один месяц.",
       1,
       "M1"},
      {"repeat without duration",
       [](R& r) {
         // The period is valid, so the duration of 0 is the one thing wrong and HourLong gets the
         // focus.
         r.ArhPeriod_IsRepeat = true;
         r.ArhPeriod_EveryMin = 30;
         r.ArhPeriod_PeriodLong = 0;
       },
       {},
       "Задано повторять но длительность не задана!",
       1,
       "HourLong"},
      {"repeat without period",
       [](R& r) {
         // The other way round: the duration of one hour is valid and the period of 0 is refused
         // at EveryCount.
         r.ArhPeriod_IsRepeat = true;
         r.ArhPeriod_EveryMin = 0;
         r.ArhPeriod_PeriodLong = 60;
       },
       {},
       "Задано повторять но период нулевой!",
       1,
       "EveryCount"},
      {"every 2 hours for 1 hour 30",
       [](R& r) {
         // The comparison has to be made in minutes: the dialog shows 2 hours against 1 hour 30,
         // and 120 is more than 90.
         r.ArhPeriod_IsRepeat = true;
         r.ArhPeriod_EveryMin = 120;
         r.ArhPeriod_PeriodLong = 90;
       },
       {},
       "Задано повторять но период больше длительности!",
       1,
       "EveryCount"},
      {"task to follow not a number", [](R& r) { r.ArhPeriod_PeriodID = 6; },
       [](TFormTask& d) {
         // Starts with digits on purpose, so a conversion that stops at the first letter and takes
         // 12 would be noticed.
         Find<QComboBox>(&d, QStringLiteral("ExecuteAfter"))->setEditText(QStringLiteral("12a"));
       },
       "Выполнить после:Номер задания может быть только целым числом", 1, "ExecuteAfter"},
      {"task to follow empty", [](R& r) { r.ArhPeriod_PeriodID = 6; },
       [](TFormTask& d) { Find<QComboBox>(&d, QStringLiteral("ExecuteAfter"))->setEditText(QString()); },
       "Выполнить после:Номер задания может быть только целым числом", 1, "ExecuteAfter"},
      {"the first failing check speaks",
       [](R& r) {
         // Two faults at once, a missing target on page 2 and a week without days on page 1. The
         // target is checked first although its page comes later, so the order of the checks is
         // not the order of the pages.
         r.Target = QString();
         r.ArhPeriod_PeriodID = 1;
         r.DayOfWeek.fill(false);
       },
       {},
       "Введите директорию архива",
       2,
       "targetDir"},
  };
  for (const TCheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    TArhRecord in = BaseTask();
    // An empty std::function would throw if it were called, and some cases leave set or change
    // empty.
    if (c.set) c.set(in);
    TFormTask dlg(context_);
    dlg.SetRecord(in);
    dlg.show();
    if (c.change) c.change(dlg);
    // The dialog opens on the source page, so without this step the cases that expect page 0 would
    // pass even if OK did not turn the page.
    dlg.Pages()->SetCurrent(kPageNotice);
    TBoxAnswerer boxes;
    Find<QPushButton>(&dlg, QStringLiteral("BitBtn1"))->click();
    // The comparison is with a list of one text, so a second message from a later check fails as
    // well.
    EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Pages()->Current(), c.page);
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(dlg.focusWidget(), nullptr);
    EXPECT_EQ(dlg.focusWidget()->objectName().toStdString(), c.control);
    // The message came from the dialog, not from a record it changed.
    EXPECT_EQ(KeyDifferences(in, dlg.Record()), QStringList());
  }
}

// The letter's text is saved before the checks of the target are made, so it reaches the file even
// though the record is refused.
TEST_F(EditorFormTest, MailBodyIsReadAndWrittenEvenWhenALaterCheckFails) {
  TArhRecord r = BaseTask();
  r.SendEMail = true;
  // The file is named after the task's number, 1005, and has to be there before SetRecord reads
  // it.
  home_.Write("1005.bdy", "Старый текст\n");
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  auto* body = Find<QPlainTextEdit>(&dlg, QStringLiteral("SendBody"));
  EXPECT_EQ(body->toPlainText(), QStringLiteral("Старый текст\n"));
  body->setPlainText(QStringLiteral("Новый текст"));
  // Makes OK fail at the target, which is a check that comes after the text has been written.
  Find<QLineEdit>(&dlg, QStringLiteral("targetDir"))->clear();
  dlg.show();
  TBoxAnswerer boxes;
  Find<QPushButton>(&dlg, QStringLiteral("BitBtn1"))->click();
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Введите директорию архива")});
  EXPECT_EQ(home_.Read("1005.bdy"), "Новый текст");
}

TEST_F(EditorFormTest, CancelStoresNothing) {
  TArhRecord r = BaseTask();
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  dlg.show();
  // The change stays in the control: Record() still gives the description that was loaded.
  Find<QLineEdit>(&dlg, QStringLiteral("Desk"))->setText(QStringLiteral("другое"));
  Find<QPushButton>(&dlg, QStringLiteral("BitBtn2"))->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(dlg.Record().Description, r.Description);
}

TEST_F(EditorFormTest, CaptionNumberAndStatistics) {
  TArhRecord r = BaseTask();
  // No next run is known; the label must then show a word instead of the date that 0 would turn
  // into.
  r.NextArh = 0;
  TFormTask dlg(context_);
  // Before SetRecord the caption has no number yet, so this has to be read first.
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Задание"));
  dlg.SetRecord(r);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Редактирование задания № 1005"));
  EXPECT_EQ(Find<QLabel>(&dlg, QStringLiteral("LabelNum"))->text(), QStringLiteral("1005"));
  EXPECT_EQ(Find<QLabel>(&dlg, QStringLiteral("LastArhLabel"))->text(),
            QStringLiteral("14.03.2024 10:30:00"));
  EXPECT_EQ(Find<QLabel>(&dlg, QStringLiteral("NextArhLabel"))->text(), QStringLiteral("неизвестно"));
  EXPECT_EQ(dlg.Pages()->Current(), kPageSource);
}

TEST_F(EditorFormTest, EachKindShowsExactlyItsGroups) {
  const QStringList groups = {QStringLiteral("GroupDay"),   QStringLiteral("GroupWeek"),
                              QStringLiteral("GroupMonth"), QStringLiteral("GroupOnce"),
                              QStringLiteral("GroupDelay"), QStringLiteral("GroupAfter"),
                              QStringLiteral("GroupChange")};
  // Indexed by the kind, 0 to 7. Kinds 5, 6 and 7 combine two groups, and GroupDelay is shared by
  // kinds 4 to 7.
  const std::vector<QStringList> shown = {
      {QStringLiteral("GroupDay")},
      {QStringLiteral("GroupWeek")},
      {QStringLiteral("GroupMonth")},
      {QStringLiteral("GroupOnce")},
      {QStringLiteral("GroupDelay")},
      {QStringLiteral("GroupDay"), QStringLiteral("GroupDelay")},
      {QStringLiteral("GroupAfter"), QStringLiteral("GroupDelay")},
      {QStringLiteral("GroupDelay"), QStringLiteral("GroupChange")},
  };
  TFormTask dlg(context_);
  dlg.SetRecord(BaseTask());
  dlg.show();
  // isVisible is false for a widget on a page that is not showing, so the schedule page must be
  // current for the checks below to mean anything.
  dlg.Pages()->SetCurrent(kPageSchedule);
  auto* kind = Find<QComboBox>(&dlg, QStringLiteral("ComboBox1"));
  // Lets the pending layout finish, so that the size taken next is the settled one.
  QApplication::processEvents();
  const QSize size = dlg.size();
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    // Set again in each round, because a kind above 3 clears it. Checked before the kind changes,
    // it shows whether the change unchecks it.
    Find<QCheckBox>(&dlg, QStringLiteral("CheckRepeat"))->setChecked(true);
    kind->setCurrentIndex(k);
    for (const QString& g : groups)
      EXPECT_EQ(Find<QGroupBox>(&dlg, g)->isVisible(), shown[k].contains(g)) << g.toStdString();
    // Kinds 0 to 3 have a time of day and may repeat; kinds 4 to 7 are set off by a start, another
    // task or a change.
    const bool timed = k <= 3;
    EXPECT_EQ(Find<QTimeEdit>(&dlg, QStringLiteral("BeginTime"))->isEnabled(), timed);
    EXPECT_EQ(Find<QCheckBox>(&dlg, QStringLiteral("CheckRepeat"))->isEnabled(), timed);
    EXPECT_EQ(Find<QCheckBox>(&dlg, QStringLiteral("CheckRepeat"))->isChecked(), timed);
    EXPECT_EQ(Find<QGroupBox>(&dlg, QStringLiteral("IfNotArh"))->isVisible(), timed);
    // Kind 3 has its one date, so the range of start and end does not apply to it.
    EXPECT_EQ(Find<QCheckBox>(&dlg, QStringLiteral("IsEnd"))->isEnabled(), k != 3);
    EXPECT_EQ(Find<QDateEdit>(&dlg, QStringLiteral("StartDate"))->isEnabled(), k != 3);
    // The groups keep their room, so the dialog does not jump.
    QApplication::processEvents();
    EXPECT_EQ(dlg.size(), size);
  }
}

// One trigger and what it switches: the control's enabled state (or its
// visibility) before and after.
TEST_F(EditorFormTest, EnablingRules) {
  // One row of the table: act is done once on a fresh dialog, and the target's enabled state is
  // read on both sides of it.
  struct TRule {
    const char* trigger;
    std::function<void(TFormTask&)> act;
    const char* target;
    bool before;
    bool after;
    const char* group_on = nullptr;  // the box of the group the target sits in
  };
  // Works through QAbstractButton, the base class of check boxes and radio buttons, and returns a
  // closure with copies of its arguments, since it runs later.
  auto check = [](const char* name, bool on) {
    return [=](TFormTask& d) { Find<QAbstractButton>(&d, QString::fromLatin1(name))->setChecked(on); };
  };
  // Uses click() instead of setChecked(), so the button also sends clicked as it does for a user.
  auto radio = [](const char* name) {
    return [=](TFormTask& d) { Find<QRadioButton>(&d, QString::fromLatin1(name))->click(); };
  };
  // The before column matters as much as the after column: a control that is enabled from the
  // start would pass a test of the end state alone.
  const std::vector<TRule> rules = {
      {"CheckRepeat", check("CheckRepeat", true), "GroupRepeat", false, true},
      {"IsEnd", check("IsEnd", true), "EndDate", false, true},
      {"IfError item 2", radio("IfError2"), "RepeatMin", false, true},
      {"RadioButton2", radio("RadioButton2"), "ComboIFError", false, true},
      {"copy mode: compression", radio("ArchiveOrCopy1"), "ComboCompress", true, false},
      {"copy mode: archive password", radio("ArchiveOrCopy1"), "GroupArhPassword", true, false},
      {"copy mode: attached archive", radio("ArchiveOrCopy1"), "SendZip", true, false, "SendEMail"},
      {"UseExtArh", check("UseExtArh", true), "ExtArhList", false, true},
      {"StopOnlyCPULoad", check("StopOnlyCPULoad", true), "StopCPUPercent", false, true},
      {"CopyToFtp", check("CopyToFtp", true), "HostTxt", false, true},
      {"UseProxy", check("UseProxy", true), "ProxyServer", false, true, "CopyToFtp"},
      {"UseProxy port", check("UseProxy", true), "ProxyPort", false, true, "CopyToFtp"},
      {"CheckDial", check("CheckDial", true), "RASDial", false, true},
      {"CheckDial hang-up", check("CheckDial", true), "RasHangUp", false, true},
      {"SendEMail", check("SendEMail", true), "SendAddress", false, true},
      {"SendNet", check("SendNet", true), "NetSend_User", false, true},
      {"NB_ShowWindow", check("NB_ShowWindow", true), "NB_ShowWindow_Str", false, true},
      {"NB_NETSEND", check("NB_NETSEND", true), "NB_NetSend_User", false, true},
      {"BeforeRun .bat",
       [](TFormTask& d) { Find<QLineEdit>(&d, QStringLiteral("BeforeRun"))->setText("c.bat"); }, "BPrev",
       false, true},
      {"BeforeRun .CMD",
       [](TFormTask& d) { Find<QLineEdit>(&d, QStringLiteral("BeforeRun"))->setText("C.CMD"); }, "BPrev",
       false, true},
      {"AfterRun .sh",
       [](TFormTask& d) { Find<QLineEdit>(&d, QStringLiteral("AfterRun"))->setText("/a/b.sh"); }, "APrev",
       false, true},
      {"prefix emptied: depth",
       [](TFormTask& d) { Find<QLineEdit>(&d, QStringLiteral("TargetPrefix"))->clear(); }, "ArhivDeep", true,
       false},
      {"row prefix emptied: depth",
       [](TFormTask& d) { Find<QLineEdit>(&d, QStringLiteral("TargetPrefix4"))->clear(); }, "Deep4", true,
       false},
      {"ftp prefix typed: depth",
       [](TFormTask& d) { Find<QLineEdit>(&d, QStringLiteral("TargetPrefix5"))->setText("f_"); }, "DeepFTP",
       false, true, "CopyToFtp"},
  };
  for (const TRule& rule : rules) {
    SCOPED_TRACE(rule.trigger);
    TArhRecord r = BaseTask();
    // An .exe is no script, so the button BPrev starts out disabled and the .bat and .CMD rows can
    // show it being enabled.
    r.BeforeRun = QStringLiteral("/bin/prog.exe");
    // A stored server name does not enable the proxy fields; UseProxy has to be checked for that.
    r.ProxyServer = QStringLiteral("p");
    TFormTask dlg(context_);
    dlg.SetRecord(r);
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.DialEntriesRead(); }));
    // In Qt a widget counts as disabled while one of its parents is. The surrounding group is
    // switched on first, so what is measured is the rule itself and not the state of the group.
    if (rule.group_on) Find<QCheckBox>(&dlg, QString::fromLatin1(rule.group_on))->setChecked(true);
    auto* target = Find<QWidget>(&dlg, QString::fromLatin1(rule.target));
    EXPECT_EQ(target->isEnabled(), rule.before);
    rule.act(dlg);
    EXPECT_EQ(target->isEnabled(), rule.after);
  }
}

TEST_F(EditorFormTest, PagesHiddenDisabledAndStatusPicture) {
  TFormTask dlg(context_);
  dlg.SetRecord(BaseTask());
  dlg.show();
  TPageList* pages = dlg.Pages();
  auto* only_programs = Find<QCheckBox>(&dlg, QStringLiteral("ExecuteZip"));
  only_programs->setChecked(true);
  // A task that just runs programs needs no sources, targets, FTP, archivers or the other packing
  // pages, so pages 0, 2, 3, 7 and 9 are hidden. The index stays that of the full list, whatever
  // is hidden.
  for (int p = 0; p < kTaskPageCount; ++p)
    EXPECT_EQ(pages->IsPageVisible(p), !(p == 0 || p == 2 || p == 3 || p == 7 || p == 9)) << p;
  only_programs->setChecked(false);
  for (int p = 0; p < kTaskPageCount; ++p) EXPECT_TRUE(pages->IsPageVisible(p)) << p;

  EXPECT_TRUE(pages->IsPageEnabled(kPageExtArchivers));
  // Copying instead of packing disables the archivers' page but leaves it in the list, unlike the
  // hiding above.
  Find<QRadioButton>(&dlg, QStringLiteral("ArchiveOrCopy1"))->click();
  EXPECT_FALSE(pages->IsPageEnabled(kPageExtArchivers));
  Find<QRadioButton>(&dlg, QStringLiteral("ArchiveOrCopy0"))->click();
  EXPECT_TRUE(pages->IsPageEnabled(kPageExtArchivers));

  auto* picture = Find<QLabel>(&dlg, QStringLiteral("ImageEnable"));
  // The number of the picture is kept as a property, so the test can compare it without looking at
  // pixels: 0 for an active task and 1 for an inactive one.
  EXPECT_EQ(picture->property("picture").toInt(), 0);
  Find<QCheckBox>(&dlg, QStringLiteral("IsActive"))->setChecked(false);
  EXPECT_EQ(picture->property("picture").toInt(), 1);

  auto* cpu = Find<QSpinBox>(&dlg, QStringLiteral("StopCPUPercent"));
  cpu->setValue(40);
  // The colour of the number follows its value; at 40 the text is a dark red with 80 in the red
  // channel.
  EXPECT_EQ(cpu->palette().color(QPalette::Text), QColor(80, 0, 0));
}

TEST_F(EditorFormTest, KindThreeClearsEndDate) {
  TArhRecord r = BaseTask();
  r.isEnd = true;
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  dlg.show();
  auto* is_end = Find<QCheckBox>(&dlg, QStringLiteral("IsEnd"));
  EXPECT_TRUE(is_end->isChecked());
  EXPECT_TRUE(Find<QDateEdit>(&dlg, QStringLiteral("EndDate"))->isEnabled());
  // The end date is on and enabled up to here. Changing the kind has to uncheck the box, not
  // merely disable it, or OK would still store the flag.
  Find<QComboBox>(&dlg, QStringLiteral("ComboBox1"))->setCurrentIndex(3);
  EXPECT_FALSE(is_end->isChecked());
  EXPECT_FALSE(Find<QDateEdit>(&dlg, QStringLiteral("EndDate"))->isEnabled());
}

TEST_F(EditorFormTest, PrefixAndTemplateFillOnlyRowsWithoutFolder) {
  TArhRecord r = BaseTask();
  // Row 3 gets a folder, a prefix and a template of its own; rows 2 and 4 have no folder and
  // follow the first row.
  r.Target3 = QStringLiteral("/t3");
  r.FileMsk3_Prefix = QStringLiteral("own_");
  r.FileMsk3_ArhDateFormat = QStringLiteral("MMDD");
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  dlg.show();
  Find<QLineEdit>(&dlg, QStringLiteral("TargetPrefix"))->setText(QStringLiteral("new_"));
  // setEditText sends the text change just as typing does, so the template spreads in the same way
  // as the prefix above.
  Find<QComboBox>(&dlg, QStringLiteral("FileMsk"))->setEditText(QStringLiteral("YYMMDD"));
  for (const char* row : {"2", "4"}) {
    EXPECT_EQ(Find<QLineEdit>(&dlg, QStringLiteral("TargetPrefix") + row)->text(), QStringLiteral("new_"));
    EXPECT_EQ(Find<QComboBox>(&dlg, QStringLiteral("FileMsk") + row)->currentText(),
              QStringLiteral("YYMMDD"));
  }
  EXPECT_EQ(Find<QLineEdit>(&dlg, QStringLiteral("TargetPrefix3"))->text(), QStringLiteral("own_"));
  EXPECT_EQ(Find<QComboBox>(&dlg, QStringLiteral("FileMsk3"))->currentText(), QStringLiteral("MMDD"));
}

TEST_F(EditorFormTest, PreviewShowsTheArchiveNameOfNow) {
  TFormTask dlg(context_);
  dlg.SetRecord(BaseTask());
  auto* preview = Find<QLabel>(&dlg, QStringLiteral("Lexample"));
  // The name is made of prefix, formatted date and extension: docs_ + 20240315 + .zip. The date
  // comes from the test's clock and not from the real day, or the text could not be fixed here.
  EXPECT_EQ(preview->text(), QStringLiteral("docs_20240315.zip"));
  // The first template of the list also has the time, which adds _14-05 to the name.
  Find<QComboBox>(&dlg, QStringLiteral("FileMsk"))->setCurrentIndex(0);
  EXPECT_EQ(preview->text(), QStringLiteral("docs_20240315_14-05.zip"));
  Find<QLineEdit>(&dlg, QStringLiteral("TargetPrefix"))->setText(QStringLiteral("x-"));
  EXPECT_EQ(preview->text(), QStringLiteral("x-20240315_14-05.zip"));
  // The button empties the template, and the preview follows at once: the prefix x- and the
  // extension are what is left.
  Find<QPushButton>(&dlg, QStringLiteral("Button4"))->click();
  EXPECT_EQ(Find<QComboBox>(&dlg, QStringLiteral("FileMsk"))->currentText(), QString());
  EXPECT_EQ(preview->text(), QStringLiteral("x-.zip"));
}

TEST_F(EditorFormTest, ListsOfArchiversAndTasks) {
  TArhRecord r = BaseTask();
  r.UseInnerZip = false;
  // Written in capitals while the list has 7z, so finding the current item has to ignore the case.
  r.UseExtArh = QStringLiteral("7Z");
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  auto* list = Find<QListWidget>(&dlg, QStringLiteral("ExtArhList"));
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("zip"));
  // An ASSERT, since there is no current item when the name was not found and the next line reads
  // its text.
  ASSERT_NE(list->currentItem(), nullptr);
  EXPECT_EQ(list->currentItem()->text(), QStringLiteral("7z"));
  auto* after = Find<QComboBox>(&dlg, QStringLiteral("ExecuteAfter"));
  // The third entry is 1010, a number above the base task's own 1005, so the list does not stop at
  // the edited task.
  ASSERT_EQ(after->count(), 3);
  EXPECT_EQ(after->itemText(2), QStringLiteral("1010"));
}

TEST_F(EditorFormTest, LeavingTaskToFollowWithOwnNumberWarns) {
  TArhRecord r = BaseTask();
  r.ArhPeriod_PeriodID = 6;
  r.ExecuteAfter = 1001;
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  dlg.show();
  // Focus events reach the widgets of the active window, and the offscreen platform does not
  // activate it by itself.
  QApplication::setActiveWindow(&dlg);
  // A widget on a hidden page cannot take the focus, so the page is turned before setFocus.
  dlg.Pages()->SetCurrent(kPageSchedule);
  auto* after = Find<QComboBox>(&dlg, QStringLiteral("ExecuteAfter"));
  after->setFocus();
  ASSERT_TRUE(WaitFor([&] { return after->hasFocus(); }));
  TBoxAnswerer boxes;
  after->setEditText(QStringLiteral("1001"));
  // Leaving with a number of another task, 1001, must stay silent. This first pass shows that the
  // warning is tied to the number and not to leaving the field.
  Find<QComboBox>(&dlg, QStringLiteral("ExecuteAfterKind"))->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_TRUE(boxes.Texts().isEmpty());
  after->setFocus();
  after->setEditText(QStringLiteral("1005"));
  Find<QComboBox>(&dlg, QStringLiteral("ExecuteAfterKind"))->setFocus(Qt::TabFocusReason);
  // Waits instead of checking at once, because the box may come up only when the event loop runs
  // again.
  ASSERT_TRUE(WaitFor([&] { return !boxes.Texts().isEmpty(); }));
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Выполнить после:Задание не может ссылаться на себя")});
  // The focus goes back to the field.
  EXPECT_TRUE(WaitFor([&] { return dlg.focusWidget() == after || dlg.focusWidget() == after->lineEdit(); }));
}

TEST_F(EditorFormTest, StatisticsPageShowsOnlyTheTasksOwnLinesOnce) {
  // The colours have red in the low byte: 0x0000FF turns into QColor(0xFF, 0, 0) and 0xFF0000 into
  // pure blue. The green of 0x00AA00 reads the same both ways.
  context_.ColorInfo = 0x00AA00;
  context_.ColorError = 0x0000FF;
  context_.ColorWarnings = 0xFF0000;
  // Task 123 starts with the same digits as 12, so a search without the closing bracket would pick
  // up its lines. The other lines cover the three marks, a line without a task and one without a
  // mark.
  home_.Write("Zembrel.log",
              "15.03.2024 9:00:00:[12][I] Начало выполнения задания \r\n"
              "15.03.2024 9:00:01:[123][I] Начало выполнения задания \r\n"
              "15.03.2024 9:00:02:[12][E] Ошибка\r\n"
              "15.03.2024 9:00:03: Загрузка...\r\n"
              "15.03.2024 9:00:04:[12][W] Внимание\r\n"
              "15.03.2024 9:00:05:[123][E] чужая ошибка\r\n"
              "15.03.2024 9:00:06:[12] без метки\r\n");
  TArhRecord r = BaseTask();
  r.Number = 12;
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  dlg.show();
  auto* log = Find<QTextEdit>(&dlg, QStringLiteral("RichLog"));
  // The log is not read while the dialog opens; that waits until the page is first shown.
  EXPECT_TRUE(log->document()->isEmpty());
  dlg.Pages()->SetCurrent(kPageStatistics);
  // The property turns true when the scan is finished. Reading the text before that could find a
  // part of it.
  ASSERT_TRUE(WaitFor([&] { return log->property("scanned").toBool(); }));
  EXPECT_TRUE(log->isVisible());
  EXPECT_EQ(log->toPlainText(), QStringLiteral("15.03.2024 9:00:00:[12][I] Начало выполнения задания \n"
                                               "15.03.2024 9:00:02:[12][E] Ошибка\n"
                                               "15.03.2024 9:00:04:[12][W] Внимание\n"
                                               "15.03.2024 9:00:06:[12] без метки"));
  // In the order of the four lines kept: information, error, warning, and the line without a mark,
  // which has the normal text colour.
  const QColor expected[] = {QColor(0, 0xAA, 0), QColor(0xFF, 0, 0), QColor(0, 0, 0xFF),
                             log->palette().color(QPalette::Text)};
  // Each log line is a block of the document. The colour is read from its first fragment, so the
  // block has to be valid before it is used.
  QTextBlock block = log->document()->begin();
  for (const QColor& c : expected) {
    ASSERT_TRUE(block.isValid());
    EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), c) << block.text().toStdString();
    block = block.next();
  }
  // The scan leaves a copy of the log beside it under this name.
  EXPECT_TRUE(QFile::exists(QDir(context_.home_folder).filePath(QStringLiteral("Zembrel~.log"))));

  // Scanned once: a later line does not appear when the page comes again.
  home_.Write("Zembrel.log", "15.03.2024 9:10:00:[12][I] позже\r\n");
  // Leaves the page and comes back, which would start a second scan if the first were not
  // remembered.
  dlg.Pages()->SetCurrent(kPageSource);
  dlg.Pages()->SetCurrent(kPageStatistics);
  QApplication::processEvents();
  EXPECT_FALSE(log->toPlainText().contains(QStringLiteral("позже")));
}

TEST_F(EditorFormTest, StatisticsPageWithoutLines) {
  TFormTask dlg(context_);
  dlg.SetRecord(BaseTask());
  dlg.show();
  dlg.Pages()->SetCurrent(kPageStatistics);
  auto* log = Find<QTextEdit>(&dlg, QStringLiteral("RichLog"));
  // The property is set even when nothing was found, so the wait also ends for a task without
  // lines.
  ASSERT_TRUE(WaitFor([&] { return log->property("scanned").toBool(); }));
  EXPECT_EQ(log->toPlainText(), QStringLiteral("По данному заданияю записи не найдены"));
}

TEST_F(EditorFormTest, FolderButtonsOpenTheFoldersInTheControls) {
  QStringList opened;
  // Openers() gives access to one shared object, so its content is copied here and put back below
  // for the tests that follow.
  const TOpeners saved = Openers();
  // Holds a reference to the local list opened, so it must not stay installed after this test
  // ends.
  Openers().explore = [&](const QString& path) {
    opened << path;
    return true;
  };
  TFormTask dlg(context_);
  dlg.SetRecord(BaseTask());
  dlg.show();
  // Typed and not stored: the button has to use what the control shows now, not what the record
  // had when it was loaded.
  Find<QLineEdit>(&dlg, QStringLiteral("Target2"))->setText(QStringLiteral("/typed"));
  Find<QPushButton>(&dlg, QStringLiteral("BitBtn3"))->click();
  Find<QPushButton>(&dlg, QStringLiteral("Button1"))->click();
  TBoxAnswerer boxes;
  // This row has no folder, so nothing is opened and the message comes instead; the list of opened
  // paths stays at two.
  Find<QPushButton>(&dlg, QStringLiteral("Button2"))->click();
  Openers() = saved;
  EXPECT_EQ(opened, (QStringList{QStringLiteral("/backup"), QStringLiteral("/typed")}));
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Введите директорию архива")});
}

TEST_F(EditorFormTest, BrowseButtonsStartInTheCurrentFolderAndAskForAll) {
  std::vector<TFileDialogRequest> asked;
  // Answers the file dialogs without showing them and keeps what was asked. It refers to the local
  // vector, so it is removed again as soon as the three buttons have been pressed.
  SetFileDialogAnswer([&](QWidget*, const TFileDialogRequest& request) {
    asked.push_back(request);
    return request.kind == TFileDialogRequest::TKind::kFolder ? QStringLiteral("/chosen")
                                                              : QStringLiteral("/chosen/run.sh");
  });
  TArhRecord r = BaseTask();
  // The field holds a file, and the dialog has to start in the folder around it, /opt/tools.
  r.BeforeRun = QStringLiteral("/opt/tools/pre.exe");
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  dlg.show();
  Find<QToolButton>(&dlg, QStringLiteral("targetDirButton"))->click();
  Find<QToolButton>(&dlg, QStringLiteral("BeforeRunButton"))->click();
  Find<QToolButton>(&dlg, QStringLiteral("AfterRunDirButton"))->click();
  SetFileDialogAnswer({});
  // An ASSERT, because the lines below index the vector.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].start, QStringLiteral("/backup"));
  EXPECT_EQ(asked[1].start, QStringLiteral("/opt/tools"));
  EXPECT_EQ(asked[1].filter, QStringLiteral("Все файлы (*);;*.exe;*.bat (*.exe *.bat)"));
  EXPECT_EQ(asked[2].caption, QStringLiteral("Рабочая директория"));
  EXPECT_EQ(Find<QLineEdit>(&dlg, QStringLiteral("targetDir"))->text(), QStringLiteral("/chosen"));
  EXPECT_EQ(Find<QLineEdit>(&dlg, QStringLiteral("BeforeRun"))->text(), QStringLiteral("/chosen/run.sh"));
  // The chosen script is put into the field like typed text, so the rule for scripts applies: the
  // field held an .exe before, and .sh enables the button.
  EXPECT_TRUE(Find<QPushButton>(&dlg, QStringLiteral("BPrev"))->isEnabled());
}

TEST_F(EditorFormTest, DialUpListIsReadWithoutHoldingUpTheDialog) {
  // The listing is held back for as long as this file exists, which makes the moment before it
  // ends testable without depending on speed.
  home_.Write("hold", "");
  TArhRecord r = BaseTask();
  r.CheckDial = true;
  r.RASDial = QStringLiteral("Office VPN");
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  dlg.show();
  auto* list = Find<QComboBox>(&dlg, QStringLiteral("RASDial"));
  // The dialog answers while the listing is still held back.
  auto* desk = Find<QLineEdit>(&dlg, QStringLiteral("Desk"));
  desk->setText(QStringLiteral("typed while listing"));
  QApplication::processEvents();
  EXPECT_FALSE(dlg.DialEntriesRead());
  EXPECT_EQ(list->count(), 0);
  // The stored connection appears as the placeholder until the list has items, so the user can see
  // it before the listing is finished.
  EXPECT_EQ(list->placeholderText(), QStringLiteral("Office VPN"));
  // Removing the file lets the listing go on.
  QFile::remove(QString::fromStdString(home_.File("hold")));
  ASSERT_TRUE(WaitFor([&] { return dlg.DialEntriesRead(); }));
  ASSERT_EQ(list->count(), 2);
  // The stored name is chosen once the items are there, so the wait does not cost the task its
  // setting.
  EXPECT_EQ(list->currentText(), QStringLiteral("Office VPN"));
}

TEST_F(EditorFormTest, MaskButtonEditsTheFieldAsAList) {
  TArhRecord r = BaseTask();
  r.FileSourceMask = QStringLiteral("/a/*.*;/b/*.txt");
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  dlg.show();
  QStringList seen;
  QString caption;
  {
    // Armed before the button is clicked, because the list editor is modal and the click does not
    // return until it is closed. The handler therefore does the user's part: reads, adds a line
    // and confirms.
    test::TWhenShown editor(QStringLiteral("MaskEditDialog"), [&](QWidget* w) {
      caption = w->windowTitle();
      auto* list = Find<QListWidget>(w, QStringLiteral("ListBox1"));
      for (int i = 0; i < list->count(); ++i) seen << list->item(i)->text();
      list->addItem(QStringLiteral("/c/*.log"));
      Find<QPushButton>(w, QStringLiteral("BitBtn4"))->click();
    });
    Find<QToolButton>(&dlg, QStringLiteral("SourceMaskButton"))->click();
    EXPECT_TRUE(editor.Done());
  }
  EXPECT_EQ(caption, QStringLiteral("Включать в архив"));
  EXPECT_EQ(seen, (QStringList{QStringLiteral("/a/*.*"), QStringLiteral("/b/*.txt")}));
  // The edited lines are joined with semicolons again, the added one at the end.
  EXPECT_EQ(Find<QLineEdit>(&dlg, QStringLiteral("SourceMask"))->text(),
            QStringLiteral("/a/*.*;/b/*.txt;/c/*.log"));
  {
    // The second visit is about the caption: the same list editor serves the exclusions under
    // another title.
    test::TWhenShown editor(QStringLiteral("MaskEditDialog"), [&](QWidget* w) {
      caption = w->windowTitle();
      Find<QListWidget>(w, QStringLiteral("ListBox1"))->clear();
      Find<QPushButton>(w, QStringLiteral("BitBtn5"))->click();
    });
    Find<QToolButton>(&dlg, QStringLiteral("SourceExcludeMaskButton"))->click();
  }
  EXPECT_EQ(caption, QStringLiteral("Исключать из архива"));
}

}  // namespace
}  // namespace zem

namespace zem {
namespace {

TEST_F(EditorFormTest, EnterIsOkAndEscapeIsCancel) {
  {
    TFormTask dlg(context_);
    dlg.SetRecord(BaseTask());
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.DialEntriesRead(); }));
    auto* desk = Find<QLineEdit>(&dlg, QStringLiteral("Desk"));
    desk->setText(QStringLiteral("по клавише"));
    // Return in a line edit reaches the dialog's default button, which has to be OK; the stored
    // description proves that it was more than a mere close.
    QTest::keyClick(desk, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Record().Description, QStringLiteral("по клавише"));
  }
  {
    TFormTask dlg(context_);
    dlg.SetRecord(BaseTask());
    dlg.show();
    // Escape is sent without waiting for the dial-up list, so the dialog also has to close while
    // the listing may still be running.
    QTest::keyClick(Find<QLineEdit>(&dlg, QStringLiteral("Desk")), Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
  }
}

// Tab walks each page in reading order: down a column, then on to the next
// column to the right; nothing jumps back up and to the left.
TEST_F(EditorFormTest, TabWalksEachPageInReadingOrder) {
  TArhRecord r = BaseTask();
  // Switches on the groups that are off by default. Disabled controls are left out of the walk, so
  // without this their place in the order would go unchecked.
  r.CopyToFtp = r.UseProxy = r.CheckDial = r.SendEMail = r.SendNet = true;
  r.NB_ShowWindow = r.NB_NETSEND = r.StopOnlyCPULoad = r.ArhPeriod_IsRepeat = r.isEnd = true;
  r.UseInnerZip = false;
  r.IfArhiveExistDeleteOld = false;
  r.Action = 2;
  TFormTask dlg(context_);
  dlg.SetRecord(r);
  dlg.show();
  ASSERT_TRUE(WaitFor([&] { return dlg.DialEntriesRead(); }));
  for (int page = 0; page < kTaskPageCount; ++page) {
    dlg.Pages()->SetCurrent(page);
    QApplication::processEvents();
    QWidget* sheet = dlg.Pages()->Page(page);
    QList<QWidget*> chain;
    // The focus chain is a ring through the whole window, so the loop ends when it is back at the
    // sheet, and widgets outside the sheet are passed over.
    for (QWidget* w = sheet->nextInFocusChain(); w != sheet; w = w->nextInFocusChain()) {
      if (!sheet->isAncestorOf(w)) continue;
      // Keeps the stops a user would make: visible, enabled, reachable with Tab and not handing
      // the focus to another widget.
      if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
        chain << w;
    }
    ASSERT_FALSE(chain.isEmpty()) << page;
    for (int i = 1; i < chain.size(); ++i) {
      // Both rectangles are mapped to the sheet, because the controls sit in different group boxes
      // and their own positions are relative to those.
      const QRect a(chain[i - 1]->mapTo(sheet, QPoint()), chain[i - 1]->size());
      const QRect b(chain[i]->mapTo(sheet, QPoint()), chain[i]->size());
      // Four pixels of slack let controls on one line differ a little in height or alignment
      // without counting as a step back up.
      const bool down = b.top() >= a.top() - 4;
      // A step upwards is allowed when it goes well to the right: after a control at left 10 with
      // width 100 the next one has to start beyond 60.
      const bool next_column = b.left() > a.left() + a.width() / 2;
      EXPECT_TRUE(down || next_column) << "page " << page << ": " << chain[i - 1]->objectName().toStdString()
                                       << " -> " << chain[i]->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace zem

namespace zem {
namespace {

// Presses "Проверить соединение" and answers the box it brings (found by its
// name) with button; its text, or nothing when no such box came.
std::optional<QString> CheckConnection(QWidget* dlg, const QString& box_name, QMessageBox::StandardButton button) {
  QString text;
  // Armed before the click, so the box is caught whether it comes during the click or later. The
  // text is copied before the button is pressed, as the box may be gone afterwards.
  test::TWhenShown answer(box_name, [&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    text = box->text();
    box->button(button)->click();
  });
  Find<QPushButton>(dlg, QStringLiteral("FtpCheckButton"))->click();
  // The answer comes from a real server and can take a while. A timeout gives nullopt, which the
  // callers tell apart from a box with an empty text.
  if (!WaitFor([&] { return answer.Done(); })) return std::nullopt;
  return text;
}

// The task r, uploading to 127.0.0.1 as the test user named user.
TArhRecord UploadingTask(TArhRecord r, const std::string& user) {
  // Takes the record by value, so the caller's task is left alone and the changed copy is
  // returned.
  r.CopyToFtp = true;
  r.HostTxt = QStringLiteral("127.0.0.1");
  r.UserTxt = QString::fromStdString(user);
  r.PassTxt = QString::fromLatin1(test::TTestUser::password());
  return r;
}

// "Проверить соединение" against a real sshd whose host key nobody knows:
// the refusal shows the fingerprint and offers to pin it; pinned, the check
// logs in and shows whom it reached. Choosing SFTP moved the port to 22.
TEST_F(EditorFormTest, ConnectionCheckShowsTheHostKeyAndPinsIt) {
  test::TSshServer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  // An empty file of the test's own makes the host key unknown on any machine, whatever the user's
  // real list of hosts holds.
  home_.Write("known_hosts", "");
  // The current settings are read first and one field is changed, so the rest of them stay as the
  // fixture made them.
  TDeliverySettings s = DeliverySettings();
  s.known_hosts_file = QString::fromStdString(home_.File("known_hosts"));
  SetDeliverySettings(s);
  const QString fingerprint = QString::fromStdString(server.host_fingerprint());

  TFormTask dlg(context_);
  dlg.SetRecord(UploadingTask(BaseTask(), server.user().name()));
  dlg.show();
  ASSERT_TRUE(WaitFor([&] { return dlg.DialEntriesRead(); }));
  auto* port = Find<QLineEdit>(&dlg, QStringLiteral("PortTxt"));
  EXPECT_EQ(port->text(), QStringLiteral("21"));
  EXPECT_FALSE(Find<QLineEdit>(&dlg, QStringLiteral("FTPKeyFile"))->isEnabled());
  // Choosing the protocol replaces the default port 21 with 22, enables the key file and disables
  // the TLS choice.
  Find<QComboBox>(&dlg, QStringLiteral("FTPProtocol"))->setCurrentIndex(1);
  EXPECT_EQ(port->text(), QStringLiteral("22"));
  EXPECT_TRUE(Find<QLineEdit>(&dlg, QStringLiteral("FTPKeyFile"))->isEnabled());
  EXPECT_FALSE(Find<QComboBox>(&dlg, QStringLiteral("FTPSecurity"))->isEnabled());
  // The test server listens on a port of its own, so the default just checked has to be replaced,
  // and after the protocol is chosen, since that sets the port.
  port->setText(QString::number(server.port()));

  const auto question = CheckConnection(&dlg, QStringLiteral("FtpPinQuestion"), QMessageBox::Yes);
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->contains(fingerprint)) << question->toStdString();
  auto* pinned = Find<QLineEdit>(&dlg, QStringLiteral("FTPHostKeySHA256"));
  // The answer Yes writes the fingerprint into the field, possibly after the box has closed, so
  // the test waits for it.
  ASSERT_TRUE(WaitFor([&] { return !pinned->text().isEmpty(); }));
  EXPECT_EQ(pinned->text(), fingerprint);

  // The second check finds the pinned key and brings a message instead of the question; the box's
  // name tells the two outcomes apart.
  const auto answer = CheckConnection(&dlg, QStringLiteral("FtpCheckMessage"), QMessageBox::Ok);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->startsWith(QStringLiteral("Соединение установлено"))) << answer->toStdString();
  EXPECT_TRUE(answer->contains(fingerprint)) << answer->toStdString();
  EXPECT_FALSE(answer->contains(QLatin1String("zpass")));
}

// The same for FTP over TLS against a real vsftpd: its certificate (signed
// by a CA no store holds) is refused with its fingerprint and pinned from
// the question; the CA file instead of the pin vouches for it as well. The
// certificate fields apply only with TLS.
TEST_F(EditorFormTest, ConnectionCheckShowsTheCertificateAndPinsIt) {
  test::TVsftpdServer server;
  std::string error;
  ASSERT_TRUE(server.Start(false, &error)) << error;
  const QString fingerprint = QString::fromStdString(server.certificate().sha256);
  TFormTask dlg(context_);
  dlg.SetRecord(UploadingTask(BaseTask(), server.user().name()));
  dlg.show();
  ASSERT_TRUE(WaitFor([&] { return dlg.DialEntriesRead(); }));
  auto* pinned = Find<QLineEdit>(&dlg, QStringLiteral("FTPCertSHA256"));
  auto* ca_file = Find<QLineEdit>(&dlg, QStringLiteral("FTPCAFile"));
  // Without TLS there is no certificate to compare, so both fields start out disabled and are
  // enabled by the choice below.
  EXPECT_FALSE(pinned->isEnabled());
  EXPECT_FALSE(ca_file->isEnabled());
  Find<QComboBox>(&dlg, QStringLiteral("FTPSecurity"))->setCurrentIndex(1);
  EXPECT_TRUE(pinned->isEnabled());
  EXPECT_TRUE(ca_file->isEnabled());
  Find<QLineEdit>(&dlg, QStringLiteral("PortTxt"))->setText(QString::number(server.port()));

  const auto question = CheckConnection(&dlg, QStringLiteral("FtpPinQuestion"), QMessageBox::Yes);
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->contains(fingerprint)) << question->toStdString();
  ASSERT_TRUE(WaitFor([&] { return !pinned->text().isEmpty(); }));
  EXPECT_EQ(pinned->text(), fingerprint);

  // The two ways to trust the server end in the same message, so they share this check. The ASSERT
  // leaves just the lambda; how names the round in the failure text.
  const auto check_passes = [&](const char* how) {
    const auto answer = CheckConnection(&dlg, QStringLiteral("FtpCheckMessage"), QMessageBox::Ok);
    ASSERT_TRUE(answer) << how;
    EXPECT_TRUE(answer->startsWith(QStringLiteral("Соединение установлено"))) << how << ": " << answer->toStdString();
    EXPECT_TRUE(answer->contains(fingerprint)) << how << ": " << answer->toStdString();
  };
  check_passes("pinned");
  // The pin is removed before the CA file is entered, so the second success can rest on the CA
  // alone.
  pinned->clear();
  ca_file->setText(QString::fromStdString(server.ca().cert_path));
  check_passes("by its CA");
}

}  // namespace
}  // namespace zem
