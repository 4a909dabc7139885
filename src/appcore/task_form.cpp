/*
 * Converts an archive task between its stored record and the values of an editing form, and fills
 * a record from a shorter wizard form. LoadTaskForm walks the shared field table, then sets by
 * hand what a plain field copy cannot express. StoreTaskForm goes the other way, with the table
 * split into steps that run between the checks. A failed check ends the store at once and names a
 * control, while values written by earlier steps remain in the record. The editor and the wizard
 * share the schedule and chain helpers.
 */
#include "appcore/task_form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>

#include "appcore/task_form_fields.h"
#include "appcore/zembrel_app.h"
#include "core/ini_file.h"
#include "engine/archive_naming.h"
#include "platform/platform.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

// The position is the list item and the value is the stored level, so the order must match the
// list on the form. CompressLevelFor passes the size 8 as a literal, which has to change with this
// table.
constexpr std::array<int, 8> kCompressLevels = {0, 1, 3, 4, 6, 7, 8, 9};
// Works like the table above: item 0 stands for action 10 and is also the fallback. BusyActionFor
// repeats the size 3.
constexpr std::array<int, 3> kBusyActions = {10, 9, 3};

// The messages are marked where they are written (QT_TRANSLATE_NOOP) and
// translated here.
QString Tr(const char* text) { return QCoreApplication::translate("TFormTask", text); }

// A list's item for a stored index; values the list does not hold show the
// fallback, so a damaged key never leaves a list without selection.
int Item(int value, int count, int fallback = 0) { return value >= 0 && value < count ? value : fallback; }

TMoment Today(TMoment now) { return DatePart(now); }
// A moment of zero or less counts as "no date" and becomes today.
TMoment DateOr(TMoment m, TMoment now) { return m > 0 ? DatePart(m) : Today(now); }

bool Blank(const QString& s) { return s.trimmed().isEmpty(); }

// The control is passed by name, so the names given in this code must match those the form uses to
// find its fields.
TFormCheck Fail(const char* message, const QString& control) {
  return TFormCheck{false, Tr(message), control};
}

// The depth rule once more at the end, so no stored depth depends on the
// order in which the rows were edited.
void ForceDepthRule(TTaskFormValues& v, bool disable_deep_when_no_prefix) {
  // The rows in targets are handled one by one; the FTP copy keeps its prefix and depth in
  // separate fields and needs the same rule after the loop.
  for (TTargetRow& row : v.targets) {
    if (DepthEnabled(row.prefix, disable_deep_when_no_prefix)) continue;
    row.deep = 0;
    row.what_deep = 0;
  }
  if (!DepthEnabled(v.TargetPrefix5, disable_deep_when_no_prefix)) {
    v.DeepFTP = 0;
    v.WhatDeepFTP = 0;
  }
}

}  // namespace

// Copies what the form needs out of the application, so loading and storing work from this
// snapshot and take no TZembrelApp.
TTaskFormContext TaskFormContextFor(TZembrelApp& app) {
  TTaskFormContext c;
  c.home_folder = app.HomeFolder();
  for (int i = 0; i < app.Tasks().Count(); ++i) c.task_numbers << app.Tasks().Item(i)->Number;
  c.ext_archivers = app.ExternalArchivers();
  const TOptions& o = app.Options();
  c.DisableDeepWhenNoPrefix = o.DisableDeepWhenNoPrefix;
  c.CompressionMethod = o.CompressionMethod;
  c.ColorInfo = o.ColorInfo;
  c.ColorError = o.ColorError;
  c.ColorWarnings = o.ColorWarnings;
  // Both sides must be positive before a remembered size is used; otherwise editor_size keeps its
  // default.
  if (o.WindowState.EditorWidth > 0 && o.WindowState.EditorHeight > 0)
    c.editor_size = QSize(o.WindowState.EditorWidth, o.WindowState.EditorHeight);
  return c;
}

// Extends the FTP list with the one format that contains backslashes. NewWizardValues takes the
// first entry as its default, so reordering the FTP list changes what new tasks start with.
QStringList ArchiveDateFormats() {
  QStringList l = FtpArchiveDateFormats();
  l << QStringLiteral("YYYY\\MMMM\\DD\\hh-nn");
  return l;
}

QStringList FtpArchiveDateFormats() {
  return {QStringLiteral("YYYYMMDD_hh-nn"),
          QStringLiteral("YYYYMMMDD_hh-nn"),
          QStringLiteral("YYYY-MMM-DD_hh-nn"),
          QStringLiteral("YYYY-MM-DD_hh-nn"),
          QStringLiteral("YYMMDD"),
          QStringLiteral("MMDD-hhnn"),
          QStringLiteral("MMDDhhnn"),
          QStringLiteral("YYYYMMDD"),
          QStringLiteral("MMDD")};
}

// Level 4 gives item 3. A level outside the table, such as 2 or 5, gives item 0, and
// CompressLevelFor then turns that item into level 0.
int CompressItemFor(int level) {
  for (size_t i = 0; i < kCompressLevels.size(); ++i)
    if (kCompressLevels[i] == level) return static_cast<int>(i);
  return 0;
}

// Item limits the index before the array access, so -1 (no selection) yields the first level
// instead of reading out of bounds.
int CompressLevelFor(int item) { return kCompressLevels[static_cast<size_t>(Item(item, 8))]; }

int BusyActionItemFor(int action) {
  for (size_t i = 0; i < kBusyActions.size(); ++i)
    if (kBusyActions[i] == action) return static_cast<int>(i);
  return 0;
}

int BusyActionFor(int item) { return kBusyActions[static_cast<size_t>(Item(item, 3))]; }

// Valid priorities are 0 to 5 and equal their list item; anything else shows item 3.
int PriorityItemFor(int priority) { return Item(priority, 6, 3); }

// Unit 1 means minutes and is used just for whole ones: 120 becomes {2, 1} and 90 stays {90, 0}.
// Zero stays in seconds because of the first condition.
TWaitValue SplitSeconds(int seconds) {
  if (seconds > 0 && seconds % 60 == 0) return {seconds / 60, 1};
  return {seconds, 0};
}

int JoinSeconds(const TWaitValue& value) { return value.unit == 1 ? value.count * 60 : value.count; }

// Here unit 1 means hours: 120 becomes {2, 1} and 90 stays {90, 0}. Unlike SplitSeconds, zero
// passes the test and becomes {0, 1}, zero hours.
TWaitValue SplitRepeatMinutes(int minutes) {
  if (minutes % 60 != 0) return {minutes, 0};
  return {minutes / 60, 1};
}

int JoinRepeatMinutes(const TWaitValue& value) { return value.unit == 1 ? value.count * 60 : value.count; }

// Removes a single leading separator after trimming: " /data" becomes "data", but "//data" becomes
// "/data".
QString CleanFtpFolder(const QString& folder) {
  QString s = folder.trimmed();
  if (s.startsWith(QLatin1Char('/')) || s.startsWith(QLatin1Char('\\'))) s.remove(0, 1);
  return s;
}

// On failure *number is left as it was. A null pointer is accepted when the caller wants just the
// validity.
bool ParseTaskNumber(const QString& text, int* number) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok, 10);
  if (ok && number) *number = n;
  return ok;
}

// Text that is not a number is no self-reference; StoreChain reports that case separately.
bool IsSelfReference(const QString& text, int number) {
  int n = 0;
  return ParseTaskNumber(text, &n) && n == number;
}

bool IsEditableScript(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  // The dot has to come after the last separator of either style, so "/opt/v1.sh/run" has no
  // extension even though its folder name contains one.
  if (dot < 0 || dot < slash) return false;
  const QString ext = path.mid(dot).toUpper();
  return ext == QLatin1String(".BAT") || ext == QLatin1String(".CMD") || ext == QLatin1String(".SH");
}

QString ArchiveNamePreview(const QString& prefix, const QString& date_format, TMoment now) {
  return prefix + FormatArchiveDate(date_format, now) + QStringLiteral(".zip");
}

// Depth is refused just when the prefix is empty and the option is on. The prefix is not trimmed,
// so one made of blanks counts as a prefix.
bool DepthEnabled(const QString& prefix, bool disable_deep_when_no_prefix) {
  return !prefix.isEmpty() || !disable_deep_when_no_prefix;
}

// The result runs from 0 to 200: 50 gives 100, and 150 is first limited to 100 and gives 200.
int StopCpuRed(int percent) { return std::clamp(percent, 0, 100) * 2; }

namespace {
int IndexWithoutCase(const QStringList& names, const QString& name) {
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}
}  // namespace

// Both lists compare names as the run finds them: the dial-up wrapper and
// the definition files ignore letter case.
int DialEntryToSelect(const QStringList& entries, bool check_dial, const QString& name) {
  // With dialing on, a name missing from the list gives -1 instead of another entry, so a
  // different connection is not chosen silently. With dialing off, the first entry is just a
  // preselection.
  if (check_dial) return IndexWithoutCase(entries, name);
  return entries.isEmpty() ? -1 : 0;
}

int ExtArchiverToSelect(const QStringList& names, bool use_ext, const QString& name) {
  if (use_ext) return IndexWithoutCase(names, name);
  return names.isEmpty() ? -1 : 0;
}

// Turns a schedule kind into the set of groups it uses. LoadTaskForm applies the same result to
// the loaded values, so a new kind needs an entry here as well as in that switch.
TKindLayout KindLayoutFor(int kind) {
  TKindLayout l;
  switch (kind) {
    case 0:
      l.day = true;
      break;
    case 1:
      l.week = true;
      break;
    case 2:
      l.month = true;
      break;
    case 3:
      l.once = true;
      break;
    case 4:
      l.delay = true;
      break;
    case 5:
      l.day = l.delay = true;
      break;
    case 6:
      l.after = l.delay = true;
      break;
    case 7:
      l.delay = l.change = true;
      break;
    default:
      break;
  }
  // These rules go by range, so they also cover kinds the switch does not know: such a kind gets a
  // start date but no group, no begin time and no cleared repeat.
  l.start_date = kind != 3;
  l.begin_time = kind >= 0 && kind <= 3;
  l.clears_repeat = kind >= 4 && kind <= 7;
  return l;
}

// The boxes start one day later than the stored array: box 0 goes to index 1, box 5 to index 6,
// and the last box wraps round to index 0. BoxesFromDayOfWeek is the exact inverse, and the two
// must change together.
std::array<bool, 7> DayOfWeekFromBoxes(const std::array<bool, 7>& w) {
  std::array<bool, 7> d{};
  d[0] = w[6];
  for (int i = 1; i < 7; ++i) d[static_cast<size_t>(i)] = w[static_cast<size_t>(i - 1)];
  return d;
}

std::array<bool, 7> BoxesFromDayOfWeek(const std::array<bool, 7>& day_of_week) {
  std::array<bool, 7> w{};
  w[6] = day_of_week[0];
  for (int i = 1; i < 7; ++i) w[static_cast<size_t>(i - 1)] = day_of_week[static_cast<size_t>(i)];
  return w;
}

// Named by task number alone, so task 12 uses "12.bdy" in the home folder. Loading and storing
// both take the path from here.
QString MailBodyPath(const QString& home_folder, int task) {
  return QDir(home_folder).filePath(QString::number(task) + QStringLiteral(".bdy"));
}

namespace {

// The table's rows into the form values.
struct TLoadFields {
  // Holds references, so a loader must not outlive the record and the values it was built with.
  const TArhRecord& record;
  TTaskFormValues& values;
  TMoment now;
  // member picks the form value, key the record field, and the type of the last argument the
  // conversion between them. Loading ignores the step, since the checks matter just for storing.
  template <typename M, typename K, typename C>
  void Field(const char*, M member, K TArhRecord::*key, TStoreStep, C) {
    member(values) = C::Load(record.*key, now);
  }
  template <typename M, typename K>
  void Wait(const char*, const char*, M member, K TArhRecord::*key, TStoreStep) {
    member(values) = TSecondsAsWait::Load(record.*key, now);
  }
  // Control rows come without a record key, so there is nothing to copy; the empty overload lets
  // the same table serve this visitor.
  template <typename M>
  void Control(const char*, M) {}
  template <typename M>
  void WaitControl(const char*, const char*, M) {}
};

// The table's rows of one step into the record.
struct TStoreFields {
  const TTaskFormValues& values;
  TArhRecord& record;
  TStoreStep step;
  template <typename M, typename K, typename C>
  void Field(const char*, M member, K TArhRecord::*key, TStoreStep at, C) {
    // Rows tagged with another step are skipped. Each walk passes through the table but writes one
    // step's share, which is how StoreTaskForm places its checks between groups of fields.
    if (at == step) record.*key = C::Store(member(values));
  }
  template <typename M, typename K>
  void Wait(const char*, const char*, M member, K TArhRecord::*key, TStoreStep at) {
    if (at == step) record.*key = TSecondsAsWait::Store(member(values));
  }
  template <typename M>
  void Control(const char*, M) {}
  template <typename M>
  void WaitControl(const char*, const char*, M) {}
};

void StoreStep(const TTaskFormValues& v, TStoreStep step, TArhRecord& r) {
  TStoreFields store{v, r, step};
  ForEachTaskFormField(store);
}

}  // namespace

// The table goes first because the code below reads values such as ComboBox1 and IfError from v
// and overrides others. Moving the walk further down would undo those corrections.
TTaskFormValues LoadTaskForm(const TArhRecord& r, const TTaskFormContext& context, TMoment now) {
  TTaskFormValues v;
  TLoadFields load{r, v, now};
  ForEachTaskFormField(load);
  v.LabelNum = r.Number;
  // The cipher matters only once there is a password: a task that gets its
  // first one here gets AES-256, as a new task does.
  if (r.Password.isEmpty()) v.ArhEncryption = kArhEncryptionAes256;
  // The record stores "delete the old one" and the form shows the opposite choice. The action list
  // has a meaning just for that choice, so it shows item 0 otherwise; StoreTaskForm mirrors both
  // lines.
  v.RadioButton2 = !r.IfArhiveExistDeleteOld;
  v.ComboIFError = v.RadioButton2 ? Item(r.IfArhiveExistAction, 3) : 0;
  // The position in this list is the only link between flag and box. StoreScheduleGroups reads
  // fn[0] to fn[7] in the same order.
  v.groups.fn = {r.fnFileName,  r.fnDirName,    r.fnAttributes, r.fnSize,
                 r.fnLastWrite, r.fnLastAccess, r.fnCreation,   r.fnSecurity};
  {
    QFile body(MailBodyPath(context.home_folder, r.Number));
    // A missing or unreadable file is no error; SendBody then keeps the value it already had.
    if (body.exists() && body.open(QIODevice::ReadOnly)) v.SendBody = DecodeFileText(body.readAll());
  }
  v.RASDial = r.CheckDial ? r.RASDial.str() : QString();
  {
    // The name is taken from the list and not from the record, so it appears in the list's
    // spelling. With no match it stays empty, which StoreTaskForm reads as "nothing chosen".
    const int i = ExtArchiverToSelect(context.ext_archivers, v.UseExtArh, r.UseExtArh);
    v.ExtArhList = i >= 0 ? context.ext_archivers[i] : QString();
  }

  // Only the kind's own group comes from the record; the others keep the
  // defaults a new dialog has.
  TScheduleGroupValues& g = v.groups;
  // Set for each kind, so the date field has a usable day even when the task is not a single run;
  // kind 3 replaces it below.
  g.OneMoment = Today(now);
  switch (v.ComboBox1) {
    case 0:
      g.WhatDay = r.ArhPeriod_EveryDay;
      break;
    case 1:
      g.WhatWeek = r.ArhPeriod_EveryWeek;
      g.W = BoxesFromDayOfWeek(r.DayOfWeek);
      break;
    case 2:
      g.WhatMonth = r.ArhPeriod_EveryMonth;
      g.M = r.MonthOfYear;
      break;
    case 3:
      g.OneMoment = DateOr(r.ArhPeriod_OneDate, now);
      break;
    case 4:
      g.ExecuteAfterTimeout = TimePart(r.ExecuteAfterTimeout);
      break;
    case 5:
      g.WhatDay = r.ArhPeriod_EveryDay;
      g.ExecuteAfterTimeout = TimePart(r.ExecuteAfterTimeout);
      break;
    case 6:
      // Kept as text because the field is free input; StoreChain parses it again when saving.
      g.ExecuteAfter = QString::number(r.ExecuteAfter);
      g.ExecuteAfterTimeout = TimePart(r.ExecuteAfterTimeout);
      g.ExecuteAfterKind = Item(r.ExecuteAfterKind, 3);
      break;
    case 7:
      g.ExecuteAfterTimeout = TimePart(r.ExecuteAfterTimeout);
      break;
  }
  // A stored length of 150 minutes shows as 2 hours and 30 minutes. Without repetition the
  // defaults stay and the stored numbers are not shown.
  if (r.ArhPeriod_IsRepeat) {
    v.repeat = SplitRepeatMinutes(r.ArhPeriod_EveryMin);
    v.HourLong = r.ArhPeriod_PeriodLong / 60;
    v.MinLong = r.ArhPeriod_PeriodLong % 60;
  }
  if (v.IfError == 2) v.RepeatMin = r.RepeatMin;

  // What the kind rule does to the shown controls: no repeat outside the
  // timed kinds, no end date for a single run.
  const TKindLayout layout = KindLayoutFor(v.ComboBox1);
  // This comes after the repeat fields were filled, so the box is cleared but the numbers beside
  // it remain.
  if (layout.clears_repeat) v.CheckRepeat = false;
  if (!layout.start_date) v.IsEnd = false;
  return v;
}

namespace {

// The schedule groups the editor and the wizard share: their fields and
// the checks of the weekly and monthly kinds.
TFormCheck StoreScheduleGroups(int kind, const TScheduleGroupValues& g, TArhRecord& r) {
  // The interval and date fields are written for every kind, but the change flags just for kind 7,
  // so other kinds leave the record's flags alone.
  r.ArhPeriod_EveryDay = g.WhatDay;
  r.ArhPeriod_EveryWeek = g.WhatWeek;
  r.ArhPeriod_EveryMonth = g.WhatMonth;
  r.ArhPeriod_OneDate = DatePart(g.OneMoment);
  if (kind == 7) {
    r.fnFileName = g.fn[0];
    r.fnDirName = g.fn[1];
    r.fnAttributes = g.fn[2];
    r.fnSize = g.fn[3];
    r.fnLastWrite = g.fn[4];
    r.fnLastAccess = g.fn[5];
    r.fnCreation = g.fn[6];
    r.fnSecurity = g.fn[7];
  }

  // A weekly task with no day would have no day to run on. The return comes before DayOfWeek is
  // assigned, so the record keeps its former days.
  if (kind == 1 && std::none_of(g.W.begin(), g.W.end(), [](bool b) { return b; }))
    return Fail(QT_TRANSLATE_NOOP("TFormTask", "Необходимо выбрать хотябы один день недели."),
                QStringLiteral("W1"));
  if (kind == 2 && std::none_of(g.M.begin(), g.M.end(), [](bool b) { return b; }))
    return Fail(QT_TRANSLATE_NOOP("TFormTask", "Необходимо выбрать хотябы один месяц."),
                QStringLiteral("M1"));
  // Outside kind 1 an empty selection passes the check and is stored as it is.
  r.DayOfWeek = DayOfWeekFromBoxes(g.W);
  r.MonthOfYear = g.M;
  return {};
}

// The task a kind-6 task follows; cleared for every other kind.
TFormCheck StoreChain(int kind, const TScheduleGroupValues& g, TArhRecord& r) {
  // The number has to parse, but whether such a task exists, or is this very task, is not checked
  // here.
  if (kind == 6) {
    int n = 0;
    if (!ParseTaskNumber(g.ExecuteAfter, &n))
      return Fail(
          QT_TRANSLATE_NOOP("TFormTask", "Выполнить после:Номер задания может быть только целым числом"),
          QStringLiteral("ExecuteAfter"));
    r.ExecuteAfter = n;
    r.ExecuteAfterKind = g.ExecuteAfterKind;
  } else {
    r.ExecuteAfter = 0;
    r.ExecuteAfterKind = 0;
  }
  return {};
}

}  // namespace

// v is not const: the depth rule and the FTP folder clean-up change it, so after the call the form
// values show what was stored. r.Number must already be set, because it names the mail body file.
TFormCheck StoreTaskForm(TTaskFormValues& v, const TTaskFormContext& context, TArhRecord& r) {
  ForceDepthRule(v, context.DisableDeepWhenNoPrefix);
  if (Blank(v.SourceMask))
    return Fail(QT_TRANSLATE_NOOP("TFormTask", "Введите хотя бы одну директорию источника"),
                QStringLiteral("SourceMask"));
  // Together the prefix and the date format make up the archive's name, so one of them has to be
  // present. Blanks count as content here, unlike in the source check.
  if (v.targets[0].prefix.isEmpty() && v.targets[0].date_format.isEmpty())
    return Fail(QT_TRANSLATE_NOOP("TFormTask", "Введите префикс или формат даты архива"),
                QStringLiteral("TargetPrefix"));
  // The further targets are optional, so a row is checked just when it has a folder. Index 1
  // reports "TargetPrefix2", as the control names count from one.
  for (int i = 1; i < 4; ++i) {
    const TTargetRow& row = v.targets[static_cast<size_t>(i)];
    if (!row.folder.isEmpty() && row.prefix.isEmpty() && row.date_format.isEmpty())
      return Fail(QT_TRANSLATE_NOOP("TFormTask", "Введите префикс или формат даты архива"),
                  QStringLiteral("TargetPrefix%1").arg(i + 1));
  }
  if (v.SendNet && Blank(v.NetSend_User))
    return Fail(QT_TRANSLATE_NOOP("TFormTask", "Не задано имя пользователя для NET SEND"),
                QStringLiteral("NetSend_User"));

  StoreStep(v, TStoreStep::kAfterSourceChecks, r);
  // Reads r.Action from the record, not from the form, so it must follow the step above. An action
  // other than 2 stores 0.
  r.RepeatMin = r.Action == 2 ? v.RepeatMin : 0;
  // A negative item means that nothing is selected, and the stored action stays.
  if (v.PSDefaultAction >= 0) r.PSDefaultAction = BusyActionFor(v.PSDefaultAction);
  r.IfArhiveExistDeleteOld = !v.RadioButton2;
  r.IfArhiveExistAction = v.RadioButton2 ? v.ComboIFError : 0;
  // A name the list no longer offers is not chosen: the stored one stays.
  if (v.UseExtArh && !v.ExtArhList.isEmpty()) r.UseExtArh = v.ExtArhList;
  // Zero stands for "no limit set", so the number typed in the form is dropped when the box is
  // off.
  r.StopCPUPercent = v.StopOnlyCPULoad ? v.StopCPUPercent : 0;
  r.ExecuteAfterTimeout = TimePart(v.groups.ExecuteAfterTimeout);
  if (v.CheckDial) {
    r.RasHangUp = v.RasHangUp;
    // Connections are read in the background; until the list is there (or
    // when the stored one is missing from it) nothing is chosen and the
    // stored name stays.
    if (!v.RASDial.isEmpty()) r.RASDial = v.RASDial;
  }
  if (v.SendEMail) {
    // With mail switched off, these fields and the body file stay as they are; the FTP branch
    // below resets its fields instead.
    r.SE_When = v.SE_When;
    r.SendSubj = v.SendSubj;
    r.SendAddress = v.SendAddress;
    r.SendLog = v.SendLog;
    r.SendZip = v.SendZip;
    // Serves just to build the path; the writing goes through WriteFileDurably, and the QFile is
    // not opened.
    QFile body(MailBodyPath(context.home_folder, r.Number));
    // The body is the report's own text; a failure to write it must not
    // keep the task from being saved.
    platform::Status written =
        platform::WriteFileDurably(body.fileName().toStdString(), v.SendBody.toStdString());
    (void)written;
  }
  if (v.SendNet) {
    r.NS_When = v.NS_When;
    r.NetSend_user = v.NetSend_User;
  }
  if (v.CopyToFtp) {
    r.PortTxt = v.PortTxt;
    r.HostTxt = v.HostTxt;
    r.UserTxt = v.UserTxt;
    r.PassTxt = v.PassTxt;
    // Over SFTP a leading "/" means the server's root, not the home folder.
    v.DirTxt = v.FTPProtocol == 1 ? v.DirTxt.trimmed() : CleanFtpFolder(v.DirTxt);
    r.DirTxt = v.DirTxt;
    r.UseProxy = v.UseProxy;
    r.ProxyServer = v.UseProxy ? v.ProxyServer : QString();
    r.ProxyPort = v.UseProxy ? v.ProxyPort : QString();
    // Each value other than 1 is stored as 0, and the lines below test the stored protocol. They
    // keep just what fits it: security and certificate fields for 0, key and host key fields for
    // 1.
    r.FTPProtocol = v.FTPProtocol == 1 ? 1 : 0;
    r.FTPSecurity = r.FTPProtocol == 0 ? std::clamp(v.FTPSecurity, 0, 2) : 0;
    r.FTPCertSHA256 = r.FTPProtocol == 0 && r.FTPSecurity != 0 ? v.FTPCertSHA256.trimmed() : QString();
    r.FTPCAFile = r.FTPProtocol == 0 && r.FTPSecurity != 0 ? v.FTPCAFile.trimmed() : QString();
    r.FTPKeyFile = r.FTPProtocol == 1 ? v.FTPKeyFile.trimmed() : QString();
    // A passphrase has no use without its key file. A path of blanks is empty after trimming, so
    // it drops the passphrase and the kept one too.
    r.FTPKeyPassphrase = r.FTPKeyFile.isEmpty() ? QString() : v.FTPKeyPassphrase;
    if (r.FTPKeyFile.isEmpty()) r.FTPKeyPassphraseKept.clear();
    r.FTPHostKeySHA256 = r.FTPProtocol == 1 ? v.FTPHostKeySHA256.trimmed() : QString();
  } else {
    // Switching the FTP copy off wipes the server, the login and the keys from the record and puts
    // the port back to "21".
    r.PortTxt = QStringLiteral("21");
    r.HostTxt = QString();
    r.UserTxt = QString();
    r.PassTxt = QString();
    r.DirTxt = QString();
    r.ProxyServer = QString();
    r.ProxyPort = QString();
    r.UseProxy = false;
    r.FTPProtocol = 0;
    r.FTPSecurity = 0;
    r.FTPCertSHA256 = QString();
    r.FTPCAFile = QString();
    r.FTPKeyFile = QString();
    r.FTPKeyPassphrase = QString();
    r.FTPKeyPassphraseKept.clear();
    r.FTPHostKeySHA256 = QString();
  }

  // The folder of the first target is required even when the task also copies to FTP. By now the
  // source, mail and FTP values are in the record.
  if (Blank(v.targets[0].folder))
    return Fail(QT_TRANSLATE_NOOP("TFormTask", "Введите директорию архива"), QStringLiteral("targetDir"));
  StoreStep(v, TStoreStep::kAfterTargetCheck, r);

  // The repeated entry must match exactly, without trimming. Both may be empty, which means no
  // password.
  if (v.Password != v.Password2)
    return Fail(
        QT_TRANSLATE_NOOP("TFormTask", "Вы ошиблись при повторном вводе пароля для подключения к сети !!!"),
        QStringLiteral("Password2"));
  StoreStep(v, TStoreStep::kAfterNetPasswordCheck, r);
  if (v.ArhPassword1 != v.ArhPassword2)
    return Fail(
        QT_TRANSLATE_NOOP("TFormTask", "Вы ошиблись при повторном вводе пароля для создания архива!!!"),
        QStringLiteral("ArhPassword2"));

  StoreStep(v, TStoreStep::kAfterArhPasswordCheck, r);
  // Each text follows its own box: an unticked box stores an empty string, so old text does not
  // come back on the next load.
  r.NB_ShowWindow_Str = v.NB_ShowWindow ? v.NB_ShowWindow_Str : QString();
  r.NB_NetSend_Str = v.NB_NETSEND ? v.NB_NetSend_Str : QString();
  r.NB_NetSend_User = v.NB_NETSEND ? v.NB_NetSend_User : QString();
  if (TFormCheck c = StoreScheduleGroups(v.ComboBox1, v.groups, r); !c.ok) return c;
  StoreStep(v, TStoreStep::kAfterGroupChecks, r);

  if (v.CheckRepeat) {
    const int period = JoinRepeatMinutes(v.repeat);
    // With a period of 2 hours and a length of 1 hour 30 minutes, 90 is less than 120 and the last
    // check fails. Equal values pass. A zero length is reported before a zero period.
    const int duration = v.HourLong * 60 + v.MinLong;
    r.ArhPeriod_EveryMin = period;
    r.ArhPeriod_PeriodLong = duration;
    if (duration == 0)
      return Fail(QT_TRANSLATE_NOOP("TFormTask", "Задано повторять но длительность не задана!"),
                  QStringLiteral("HourLong"));
    if (period == 0)
      return Fail(QT_TRANSLATE_NOOP("TFormTask", "Задано повторять но период нулевой!"),
                  QStringLiteral("EveryCount"));
    if (duration < period)
      return Fail(QT_TRANSLATE_NOOP("TFormTask", "Задано повторять но период больше длительности!"),
                  QStringLiteral("EveryCount"));
  }

  // Comes last, so its result is the result of the whole store.
  return StoreChain(v.ComboBox1, v.groups, r);
}

TWizardValues NewWizardValues(const TArhRecord& record, TMoment now) {
  TWizardValues v;
  v.Desk = record.Description.isEmpty() ? QCoreApplication::translate("TNewTaskWizard", "Задание №") +
                                              QLatin1Char(' ') + QString::number(record.Number)
                                        : record.Description.str();
  v.FileMsk = ArchiveDateFormats().first();
  // A start in the past second would run at once; the next full hour is
  // what a user picks most.
  const TMoment start = NextFullHour(now);
  // Time and date come from the same moment, so a start that crosses midnight also moves the date:
  // at 23:40 the wizard offers 0:00 of the next day.
  v.BeginTime = TimePart(start);
  v.StartDate = DatePart(start);
  v.groups.OneMoment = DatePart(start);
  return v;
}

TMoment NextFullHour(TMoment now) {
  int hour = 0, minute = 0, second = 0, msec = 0;
  DecodeTime(now, &hour, &minute, &second, &msec);
  // 14:05 and 14:00 both give 15:00. Hour 23 has no next hour in the same day, so one whole day is
  // added to the date instead of encoding hour 24.
  return hour < 23 ? DatePart(now) + EncodeTime(hour + 1, 0, 0) : DatePart(now) + 1;
}

// Writes straight into the record without the field table, so a record field the wizard should set
// needs its own line here.
TFormCheck StoreWizardForm(const TWizardValues& v, const TTaskFormContext& context, TMoment now,
                           TArhRecord& r) {
  if (Blank(v.SourceMask))
    return Fail(QT_TRANSLATE_NOOP("TFormTask", "Введите хотя бы одну директорию источника"),
                QStringLiteral("SourceMask"));
  r.FileSourceMask = v.SourceMask;
  r.FileSourceExcludeMask = v.SourceExcludeMask;
  r.UserName = QString();
  r.UserPassword = QString();
  r.ProcessSubfolders = v.IncludeSubFolders;
  // The four rows get the same naming, although just the first has a folder; the other three
  // targets are emptied below.
  r.FileMsk_Prefix = r.FileMsk2_Prefix = r.FileMsk3_Prefix = r.FileMsk4_Prefix = v.TargetPrefix;
  r.FileMsk_ArhDateFormat = r.FileMsk2_ArhDateFormat = r.FileMsk3_ArhDateFormat = r.FileMsk4_ArhDateFormat =
      v.FileMsk;
  r.ExecuteZip = true;

  if (Blank(v.targetDir))
    return Fail(QT_TRANSLATE_NOOP("TFormTask", "Введите директорию архива"), QStringLiteral("targetDir"));
  r.Target = v.targetDir;
  r.Target2 = r.Target3 = r.Target4 = QString();
  // Same rule as in the editor: without a prefix, and with the option on, the depth is stored as 0
  // whatever was typed.
  r.DeleteWhenArhivMoreThan = DepthEnabled(v.TargetPrefix, context.DisableDeepWhenNoPrefix) ? v.ArhivDeep : 0;
  r.Deep2 = r.Deep3 = r.Deep4 = 0;
  r.ArhStartDate = DatePart(v.StartDate);
  // The end date is just a filler, since isEnd is switched off in the next line.
  r.ArhEndDate = now;
  r.isEnd = false;
  r.IsActive = true;
  r.Description = v.Desk;
  r.BeforeRun = QString();
  r.AfterRun = QString();
  r.ArchiveOrCopy = v.ArchiveOrCopy;
  r.ArhPeriod_PeriodID = v.ComboBox1;
  r.ArhPeriod_BeginTime = TimePart(v.BeginTime);
  // The wizard takes the compression from the program options held in the context, not from its
  // own values.
  r.CompressMetod = context.CompressionMethod;
  const TScheduleGroupValues& g = v.groups;
  if (TFormCheck c = StoreScheduleGroups(v.ComboBox1, g, r); !c.ok) return c;
  r.ExecuteAfterTimeout = TimePart(g.ExecuteAfterTimeout);
  r.ifNotArhImmidiately = false;
  // The wizard's store sets no repeat period, so repetition is switched off even if the given
  // record had it on.
  r.ArhPeriod_IsRepeat = false;

  return StoreChain(v.ComboBox1, v.groups, r);
}

}  // namespace zem
