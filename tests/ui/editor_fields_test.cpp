// The field table against the editor's controls: every key of a record with
// a value of its own lands in the control named for it, shown as the user
// sees it, and every control the table names exists. A row that points at
// the wrong key or the wrong control fails here even when loading and
// storing would swap it back.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QSpinBox>
#include <QTimeEdit>

#include "appcore/task_form_fields.h"
#include "editor_test_util.h"
#include "ui/editor/form_task.h"
#include "ui/editor/new_task_wizard.h"
#include "ui/editor/page_list.h"
#include "ui/editor/schedule_groups.h"

namespace zem {
namespace {

using test::Find;

// What a control shows, in its own terms: an edit's or an editable list's
// text, a list's item, a radio group's checked button, a check box's state,
// a spin's value, a date or a time.
QVariant Shown(QWidget* w) {
  // The first matching type decides. A null or unsupported widget falls through the casts, since
  // qobject_cast of null is null, and ends in an invalid QVariant; the wizard test below uses that
  // to notice a missing control.
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked();
  if (auto* s = qobject_cast<QSpinBox*>(w)) return s->value();
  // An editable list can hold text that is no item of it, so its text counts. A fixed list answers
  // with the item's index, which is why expected values for lists are positions and need not equal
  // the stored key.
  if (auto* c = qobject_cast<QComboBox*>(w))
    return c->isEditable() ? QVariant(c->currentText()) : c->currentIndex();
  if (auto* t = qobject_cast<QTimeEdit*>(w)) return t->time();
  if (auto* d = qobject_cast<QDateEdit*>(w)) return d->date();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
  // The radio buttons are read through the QButtonGroup directly under the box; checkedId is the
  // button's id, or -1 with none checked. A box without such a group gives the invalid value.
  if (auto* g = qobject_cast<QGroupBox*>(w))
    if (auto* b = g->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly)) return b->checkedId();
  return {};
}

// A visitor for the field tables: it is handed to ForEachTaskFormField or ForEachWizardField and
// keeps the control names, ignoring the member and conversion arguments. Its methods mirror the
// kinds of rows, so a new kind of row needs a method here before the tests compile.
struct TNames {
  QStringList names;
  template <typename M, typename K, typename C>
  void Field(const char* n, M, K, TStoreStep, C) {
    names << QString::fromLatin1(n);
  }
  // A waiting time sits in two controls, the count and its unit, so one row adds two names.
  template <typename M, typename K>
  void Wait(const char* count, const char* unit, M, K, TStoreStep) {
    names << QString::fromLatin1(count) << QString::fromLatin1(unit);
  }
  template <typename M>
  void Control(const char* n, M) {
    names << QString::fromLatin1(n);
  }
  template <typename M>
  void WaitControl(const char* count, const char* unit, M) {
    names << QString::fromLatin1(count) << QString::fromLatin1(unit);
  }
};

class EditorFieldsTest : public test::TEditorFixture {};

// Loads one record and compares what the controls show. OK is not pressed, so combinations that
// storing would clean up, such as TLS settings together with SFTP, can stand here.
TEST_F(EditorFieldsTest, EveryKeyLandsInItsOwnControl) {
  // Every value differs from its neighbours of the same type, so a row
  // pointing at another key shows the other value.
  TArhRecord r = BaseTask();
  r.IsActive = false;
  // The box reads the other way round: false in the record shows as a checked ExecuteZip, because
  // the checked box means a task that runs programs without packing.
  r.ExecuteZip = false;
  r.Description = QStringLiteral("описание");
  r.FileSourceMask = QStringLiteral("/src/*.*");
  r.FileSourceExcludeMask = QStringLiteral("*.tmp");
  // The list holds positions, not levels: level 8 is item 6, because levels 2 and 5 are not
  // offered (the round-trip cases of the form test store them as 0).
  r.CompressMetod = 8;
  r.SkipIfArchiveBitNotSet = true;
  r.ResetArchiveBitOnZip = true;
  r.ProcessSubfolders = false;
  r.DeleteFileAfterZip = true;
  r.SavePath = false;
  r.StoreEmptyFolders = true;
  r.CopyAccessRights = false;
  r.StoreFullPathOnCopy = false;
  r.ContinueAfterLongFile = true;
  r.OemConvert = false;
  r.VerifyAfterZip = true;
  r.UserName = QStringLiteral("user-net");
  // Shown in the controls Password and Password2. The record's own Password further down is the
  // archive's and goes to ArhPassword1 and ArhPassword2, so matching rows by name alone would mix
  // the two up.
  r.UserPassword = QStringLiteral("pass-net");
  r.ArchiveOrCopy = 1;
  r.PromtShare = false;
  // Stored as an answer code but shown as a position: 3 is item 2.
  r.PSDefaultAction = 3;
  r.ArhPeriod_PeriodID = 1;
  r.ArhPeriod_BeginTime = EncodeTime(21, 7, 9);
  r.isEnd = true;
  r.ArhEndDate = EncodeDate(2026, 7, 8);
  r.ArhStartDate = EncodeDate(2023, 4, 5);
  r.ArhPeriod_IsRepeat = true;
  // 45 does not divide by 60, so it shows as 45 with unit item 0. The duration below is 3 * 60 +
  // 17 = 197 minutes and splits into 3 hours and 17 minutes.
  r.ArhPeriod_EveryMin = 45;
  r.ArhPeriod_PeriodLong = 3 * 60 + 17;
  r.Action = 2;
  r.RepeatMin = 33;
  // True is the button with id 0, so this pair too runs against the usual 0 for false.
  r.ifNotArhImmidiately = true;
  r.Target = QStringLiteral("/t1");
  r.Target2 = QStringLiteral("/t2");
  r.Target3 = QStringLiteral("/t3");
  r.Target4 = QStringLiteral("/t4");
  r.DeleteWhenArhivMoreThan = 11;
  r.Deep2 = 12;
  r.Deep3 = 13;
  r.Deep4 = 14;
  // The values run 1, 2, 0, 1: the repeat is kept to the first and last row, so neighbouring rows
  // still differ.
  r.WhatDeep1 = 1;
  r.WhatDeep2 = 2;
  r.WhatDeep3 = 0;
  r.WhatDeep4 = 1;
  r.FileMsk_Prefix = QStringLiteral("p1_");
  r.FileMsk2_Prefix = QStringLiteral("p2_");
  r.FileMsk3_Prefix = QStringLiteral("p3_");
  r.FileMsk4_Prefix = QStringLiteral("p4_");
  r.FileMsk_ArhDateFormat = QStringLiteral("YY1");
  r.FileMsk2_ArhDateFormat = QStringLiteral("YY2");
  r.FileMsk3_ArhDateFormat = QStringLiteral("YY3");
  r.FileMsk4_ArhDateFormat = QStringLiteral("YY4");
  r.Password = QStringLiteral("pass-zip");
  r.ArhEncryption = kArhEncryptionPkware;
  // Off, so that the radio button for keeping the archive is chosen and the action below shows as
  // item 2 of ComboIFError.
  r.IfArhiveExistDeleteOld = false;
  r.IfArhiveExistAction = 2;
  r.CopyToFtp = true;
  r.HostTxt = QStringLiteral("host.example");
  r.PortTxt = QStringLiteral("2121");
  r.DirTxt = QStringLiteral("up/dir");
  r.FileMsk5_Prefix = QStringLiteral("p5_");
  r.FileMsk5_ArhDateFormat = QStringLiteral("YY5");
  r.UserTxt = QStringLiteral("user-ftp");
  r.PassTxt = QStringLiteral("pass-ftp");
  r.UseProxy = true;
  r.ProxyServer = QStringLiteral("proxy.example");
  r.ProxyPort = QStringLiteral("3128");
  r.DeepFTP = 15;
  r.WhatDeepFTP = 2;
  r.FTPPassive = true;
  r.FTPProtocol = 1;
  r.FTPSecurity = 2;
  r.FTPCertSHA256 = QStringLiteral("AA:BB");
  r.FTPCAFile = QStringLiteral("/ca/ftp.pem");
  r.FTPKeyFile = QStringLiteral("/keys/id");
  r.FTPKeyPassphrase = QStringLiteral("phrase");
  r.FTPHostKeySHA256 = QStringLiteral("SHA256:xyz");
  r.BeforeRun = QStringLiteral("/bin/b-run");
  r.BeforeRunParam = QStringLiteral("b-param");
  r.BeforeRunDir = QStringLiteral("/b-dir");
  r.BeforeRunWindow = 4;
  // Seconds in the record. 120 divides by 60 and shows as 2 with unit item 1, while 7 below stays
  // 7 with unit item 0. The after-program pair swaps the two: 9 stays in seconds and 180 shows as
  // 3 minutes.
  r.BeforeRunWait = 120;
  r.RunBeforWaiting = 7;
  r.AfterRun = QStringLiteral("/bin/a-run");
  r.AfterRunParam = QStringLiteral("a-param");
  r.AfterRunDir = QStringLiteral("/a-dir");
  r.AfterRunWindow = 13;
  r.AfterRunWait = 9;
  r.RunAfterWaiting = 180;
  r.CheckDial = true;
  r.RasHangUp = true;
  // Another inverted box: no inner zip shows as a checked UseExtArh.
  r.UseInnerZip = false;
  r.RunIfExists = QStringLiteral("/if-yes");
  r.RunIfNotExists = QStringLiteral("/if-no");
  r.ZipPriority = 1;
  r.StopOnPercent = 16;
  r.StopOnAfterFile = 17;
  r.StopOnlyCPULoad = true;
  r.StopCPUPercent = 18;
  r.SendEMail = true;
  r.SE_When = 2;
  r.SendAddress = QStringLiteral("to@example.com");
  r.SendSubj = QStringLiteral("тема");
  r.SendLog = true;
  r.SendZip = true;
  r.SendNet = true;
  r.NS_When = 0;
  r.NetSend_user = QStringLiteral("net-user");
  // 300 seconds show as 5 in NoticeBeforPeriod and item 1 in WhatNBP.
  r.NoticeBeforPeriod = 300;
  r.NB_ShowWindow = true;
  r.NB_ShowWindow_Str = QStringLiteral("окно");
  r.NB_NETSEND = true;
  r.NB_NetSend_Str = QStringLiteral("сообщение");
  r.NB_NetSend_User = QStringLiteral("notice-user");
  r.AlarmAfterDays = 4;
  {
    // The letter's text is no key of the record but a file found by home folder and task number.
    // It must exist before SetRecord, and the end of the block closes it, so that the text has
    // reached the file by then.
    QFile body(MailBodyPath(context_.home_folder, r.Number));
    ASSERT_TRUE(body.open(QIODevice::WriteOnly));
    body.write("тело письма");
  }

  // The values are written in the types Shown returns: bool for check boxes, int for spins, list
  // positions and radio ids, QString for texts, QDate and QTime for dates and times.
  const QList<std::pair<const char*, QVariant>> expected = {
      {"IsActive", false},
      {"ExecuteZip", true},
      {"Desk", QStringLiteral("описание")},
      {"SourceMask", QStringLiteral("/src/*.*")},
      {"SourceExcludeMask", QStringLiteral("*.tmp")},
      {"ComboCompress", 6},
      {"SkipIfArchiveBitNotSet", true},
      {"ResetArchiveBitOnZip", true},
      {"IncludeSubFolders", false},
      {"DeleteFileAfterZip", true},
      {"SavePath", false},
      {"StoreEmptyFolders", true},
      {"CopyAccessRights", false},
      {"StoreFullPathOnCopy", false},
      {"ContinueAfterLongFile", true},
      {"OEMConvert", false},
      {"VerifyAfterZip", true},
      {"UserName", QStringLiteral("user-net")},
      {"Password", QStringLiteral("pass-net")},
      {"Password2", QStringLiteral("pass-net")},
      {"ArchiveOrCopy", 1},
      {"PromtShare", false},
      {"PSDefaultAction", 2},
      {"ComboBox1", 1},
      {"BeginTime", QTime(21, 7, 9)},
      {"IsEnd", true},
      {"EndDate", QDate(2026, 7, 8)},
      {"StartDate", QDate(2023, 4, 5)},
      {"CheckRepeat", true},
      {"EveryCount", 45},
      {"ComboTime", 0},
      {"HourLong", 3},
      {"MinLong", 17},
      {"IfError", 2},
      {"RepeatMin", 33},
      {"IfNotArh", 0},
      {"AlarmAfterDays", 4},
      {"targetDir", QStringLiteral("/t1")},
      {"Target2", QStringLiteral("/t2")},
      {"Target3", QStringLiteral("/t3")},
      {"Target4", QStringLiteral("/t4")},
      {"ArhivDeep", 11},
      {"Deep2", 12},
      {"Deep3", 13},
      {"Deep4", 14},
      {"WhatDeep1", 1},
      {"WhatDeep2", 2},
      {"WhatDeep3", 0},
      {"WhatDeep4", 1},
      {"TargetPrefix", QStringLiteral("p1_")},
      {"TargetPrefix2", QStringLiteral("p2_")},
      {"TargetPrefix3", QStringLiteral("p3_")},
      {"TargetPrefix4", QStringLiteral("p4_")},
      {"FileMsk", QStringLiteral("YY1")},
      {"FileMsk2", QStringLiteral("YY2")},
      {"FileMsk3", QStringLiteral("YY3")},
      {"FileMsk4", QStringLiteral("YY4")},
      {"ArhPassword1", QStringLiteral("pass-zip")},
      {"ArhPassword2", QStringLiteral("pass-zip")},
      {"ArhEncryption", 0},
      {"ComboIFError", 2},
      {"CopyToFtp", true},
      {"HostTxt", QStringLiteral("host.example")},
      {"PortTxt", QStringLiteral("2121")},
      {"DirTxt", QStringLiteral("up/dir")},
      {"TargetPrefix5", QStringLiteral("p5_")},
      {"FileMsk5", QStringLiteral("YY5")},
      {"UserTxt", QStringLiteral("user-ftp")},
      {"PassTxt", QStringLiteral("pass-ftp")},
      {"UseProxy", true},
      {"ProxyServer", QStringLiteral("proxy.example")},
      {"ProxyPort", QStringLiteral("3128")},
      {"DeepFTP", 15},
      {"WhatDeepFTP", 2},
      {"FTPPassive", true},
      {"FTPProtocol", 1},
      {"FTPSecurity", 2},
      {"FTPCertSHA256", QStringLiteral("AA:BB")},
      {"FTPCAFile", QStringLiteral("/ca/ftp.pem")},
      {"FTPKeyFile", QStringLiteral("/keys/id")},
      {"FTPKeyPassphrase", QStringLiteral("phrase")},
      {"FTPHostKeySHA256", QStringLiteral("SHA256:xyz")},
      {"BeforeRun", QStringLiteral("/bin/b-run")},
      {"BeforeRunParam", QStringLiteral("b-param")},
      {"BeforeRunDir", QStringLiteral("/b-dir")},
      {"BeforeRunWindow", 4},
      {"BeforeRunWait", 2},
      {"WhatBeforeRunWait", 1},
      {"RunBeforWaiting", 7},
      {"WhatRBW", 0},
      {"AfterRun", QStringLiteral("/bin/a-run")},
      {"AfterRunParam", QStringLiteral("a-param")},
      {"AfterRunDir", QStringLiteral("/a-dir")},
      {"AfterRunWindow", 13},
      {"AfterRunWait", 9},
      {"WhatAfterRunWait", 0},
      {"RunAfterWaiting", 3},
      {"WhatRAW", 1},
      {"CheckDial", true},
      {"RasHangUp", true},
      {"UseExtArh", true},
      {"RunIfExists", QStringLiteral("/if-yes")},
      {"RunIfNotExists", QStringLiteral("/if-no")},
      {"ComboPriority", 1},
      {"StopOnPercent", 16},
      {"StopOnAfterFile", 17},
      {"StopOnlyCPULoad", true},
      {"StopCPUPercent", 18},
      {"SendEMail", true},
      {"SE_When", 2},
      {"SendAddress", QStringLiteral("to@example.com")},
      {"SendSubj", QStringLiteral("тема")},
      {"SendBody", QStringLiteral("тело письма")},
      {"SendLog", true},
      {"SendZip", true},
      {"SendNet", true},
      {"NS_When", 0},
      {"NetSend_User", QStringLiteral("net-user")},
      {"NoticeBeforPeriod", 5},
      {"WhatNBP", 1},
      {"NB_ShowWindow", true},
      {"NB_ShowWindow_Str", QStringLiteral("окно")},
      {"NB_NETSEND", true},
      {"NB_NetSend_Str", QStringLiteral("сообщение")},
      {"NB_NetSend_User", QStringLiteral("notice-user")},
  };

  TFormTask dlg(context_);
  dlg.SetRecord(r);
  QSet<QString> checked;
  for (const auto& [name, value] : expected) {
    const QString n = QString::fromLatin1(name);
    // Noted before the lookup, so a control that does not exist is not reported a second time as
    // unchecked.
    checked << n;
    auto* w = Find<QWidget>(&dlg, n);
    if (!w) continue;
    EXPECT_EQ(Shown(w), value) << name << " shows " << Shown(w).toString().toStdString() << " instead of "
                               << value.toString().toStdString();
  }
  // The list above covers the whole table, so a new row comes with its
  // check.
  TNames table;
  ForEachTaskFormField(table);
  // Goes one way: a table name without an expectation fails, while an expectation for a control
  // filled outside the table is allowed.
  for (const QString& n : table.names)
    EXPECT_TRUE(checked.contains(n)) << n.toStdString() << " is not checked";
  // A set drops repeats, so the sizes differ as soon as two rows name one control.
  EXPECT_EQ(table.names.size(), QSet<QString>(table.names.begin(), table.names.end()).size())
      << "a control named twice";
}

// Every control that holds a setting is in the table, or written by one of
// the rules by hand: a control added to a page without its row would show
// nothing and store nothing. The schedule's groups bind their own controls
// (their values depend on the kind), and the dial-up list is read while the
// dialog is open.
TEST_F(EditorFieldsTest, EveryInputControlIsInTheTable) {
  TNames table;
  ForEachTaskFormField(table);
  QSet<QString> known(table.names.begin(), table.names.end());
  known << QStringLiteral("RASDial");
  TFormTask dlg(context_);
  dlg.SetRecord(BaseTask());
  auto* groups = dlg.findChild<TScheduleGroups*>();
  ASSERT_NE(groups, nullptr);
  QStringList missing;
  for (QWidget* w : dlg.findChildren<QWidget*>()) {
    // isAncestorOf covers the whole subtree, so controls nested in the boxes of the schedule
    // groups are left out too.
    if (groups->isAncestorOf(w)) continue;
    // QDateTimeEdit also catches its subclasses QDateEdit and QTimeEdit. Radio buttons are not
    // among the types, so radio groups are outside this check.
    const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QSpinBox*>(w) ||
                       qobject_cast<QComboBox*>(w) || qobject_cast<QDateTimeEdit*>(w) ||
                       qobject_cast<QPlainTextEdit*>(w);
    // The prefix qt_ marks children Qt makes for itself, such as the line edit of a spin box.
    if (!input || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    // The line edit inside a combo box or a spin box is the box's own.
    if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QComboBox*>(w->parentWidget()) ||
                                        qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
      continue;
    if (!known.contains(w->objectName())) missing << w->objectName();
  }
  // Sorting makes the message independent of the order of the widget tree, and comparing the
  // joined names prints exactly what is missing.
  missing.sort();
  EXPECT_EQ(missing.join(QLatin1Char(' ')).toStdString(), "");
}

TEST_F(EditorFieldsTest, EveryWizardControlOfTheTableExists) {
  TNames table;
  ForEachWizardField(table);
  TArhRecord r = BaseTask();
  TNewTaskWizard wizard(context_);
  wizard.SetRecord(r);
  // QVariant() is what Shown returns for a null pointer or an unsupported type, so this covers the
  // existence and the kind of the control, not the value it shows.
  for (const QString& n : table.names)
    EXPECT_NE(Shown(Find<QWidget>(&wizard, n)), QVariant()) << n.toStdString();
}

}  // namespace
}  // namespace zem
