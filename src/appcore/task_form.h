// The task editor's and the new-task wizard's rules without widgets: the
// values their controls hold, how a task record fills them and how they are
// stored back (the checks of OK and Готово with their texts, in their order),
// the conversions between stored keys and what the controls show, and the
// enabling rules as pure functions. The window layer only moves these values
// in and out of its controls.
#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>

#include "core/moment.h"
#include "tasks/arh_record.h"

namespace zem {

struct TArhRecord;
class TZembrelApp;

// What the dialogs read besides the record.
struct TTaskFormContext {
  QString home_folder;        // the task's mail-body file and the log live here
  QList<int> task_numbers;    // every task of the list, in list order
  QStringList ext_archivers;  // names of the external archiver definitions
  bool DisableDeepWhenNoPrefix{true};
  int CompressionMethod{6};  // the level a wizard-made task packs with
  int ColorInfo{0};          // log colours, 24-bit, red in the low byte
  int ColorError{255};
  int ColorWarnings{16711680};
  QSize editor_size;  // the editor's size when it was last closed; invalid: none saved
};

TTaskFormContext TaskFormContextFor(TZembrelApp& app);

// Pages of the editor, in tab order.
enum TTaskPage {
  kPageSource = 0,
  kPageSchedule,
  kPageTargets,
  kPageFtp,
  kPageBefore,
  kPageAfter,
  kPageStatistics,
  kPageExtArchivers,
  kPageConditions,
  kPagePerformance,
  kPageReports,
  kPageNotice,
  kTaskPageCount
};

// The ten date templates offered beside every prefix (the FTP row offers
// the first nine: no folders on the server).
QStringList ArchiveDateFormats();
QStringList FtpArchiveDateFormats();

// Compression list: items 0 to 7 are the levels 0, 1, 3, 4, 6, 7, 8, 9; any
// other level shows item 0.
int CompressItemFor(int level);
int CompressLevelFor(int item);
// Busy-file default action: items 0, 1, 2 are the answers 10, 9, 3; any
// other answer shows item 0.
int BusyActionItemFor(int action);
int BusyActionFor(int item);
// Thread priority list: 0 to 5, anything else shows "Normal" (3).
int PriorityItemFor(int priority);

// A waiting time shown as a count and a unit (0 seconds, 1 minutes): whole
// minutes show in minutes, anything else in seconds.
struct TWaitValue {
  int count{0};
  int unit{0};
};
TWaitValue SplitSeconds(int seconds);
int JoinSeconds(const TWaitValue& value);
// The repeat period (minutes) as a count and a unit (0 minutes, 1 hours):
// hours when the minutes divide by 60.
TWaitValue SplitRepeatMinutes(int minutes);
int JoinRepeatMinutes(const TWaitValue& value);

// The FTP folder as stored: blanks trimmed, one leading "/" or "\" dropped.
QString CleanFtpFolder(const QString& folder);
// A task number typed into "Задания №": a decimal integer, blanks around it
// allowed.
[[nodiscard]] bool ParseTaskNumber(const QString& text, int* number);
// The self-reference a left "Задания №" field is checked for.
bool IsSelfReference(const QString& text, int number);
// The programs "Изменить" opens in a text editor: batch files of the Windows
// program and shell scripts.
bool IsEditableScript(const QString& path);
// The name an archive of this prefix and template would get now.
QString ArchiveNamePreview(const QString& prefix, const QString& date_format, TMoment now);
// A target row's depth is editable unless it has no prefix and the option
// forbids depths without one.
bool DepthEnabled(const QString& prefix, bool disable_deep_when_no_prefix);
// Red of the processor-load threshold: twice its value (0 to 200).
int StopCpuRed(int percent);
// The item to select in the dial-up list: the stored name (letter case
// ignored) when dialling is on, else the first entry; -1 for none.
int DialEntryToSelect(const QStringList& entries, bool check_dial, const QString& name);
// The item to select in the external archiver list: the stored name when the
// box is checked, else the first; -1 for none.
int ExtArchiverToSelect(const QStringList& names, bool use_ext, const QString& name);

// Which parts of the schedule page a kind shows and enables.
struct TKindLayout {
  bool day{false};        // "Расписание по дням"
  bool week{false};       // "Расписание по неделям"
  bool month{false};      // "Расписание по месяцам"
  bool once{false};       // "Однократно"
  bool delay{false};      // "Начать с задержкой"
  bool after{false};      // "Выполнить после"
  bool change{false};     // "При изменении в:"
  bool start_date{true};  // StartDate and IsEnd enabled
  bool begin_time{true};  // BeginTime and CheckRepeat enabled, IfNotArh shown
  bool clears_repeat{false};
};
TKindLayout KindLayoutFor(int kind);

// The schedule groups the editor and the wizard share.
struct TScheduleGroupValues {
  int WhatDay{1};
  int WhatWeek{1};
  std::array<bool, 7> W{true, false, false, false, false, false, false};  // W1 Monday .. W7 Sunday
  int WhatMonth{1};
  std::array<bool, 12> M{true, true, true, true, true, true, true, true, true, true, true, true};
  TMoment OneMoment{0};            // a date
  TMoment ExecuteAfterTimeout{0};  // a time of day
  QString ExecuteAfter;            // the text of the editable list
  int ExecuteAfterKind{0};
  // fnFileName, fnDirName, fnAttributes, fnSize, fnLastWrite, fnLastAccess,
  // fnCreation, fnSecurity.
  std::array<bool, 8> fn{true, true, true, true, true, false, true, false};
};

// DayOfWeek (flag 0 Sunday) from the boxes W1 (Monday) .. W7 (Sunday), and
// back.
std::array<bool, 7> DayOfWeekFromBoxes(const std::array<bool, 7>& w);
std::array<bool, 7> BoxesFromDayOfWeek(const std::array<bool, 7>& day_of_week);

// One row of "Куда сохранять архивы": the main target and Доп. 1 to 3.
struct TTargetRow {
  QString folder;
  int deep{0};
  int what_deep{0};
  QString prefix;
  QString date_format;
};

// Pages 4 and 5.
struct TProgramValues {
  QString run;
  QString param;
  QString dir;
  int window{1};
  TWaitValue wait;
  TWaitValue waiting;
};

// Every control of the editor that edits a key, named after the control.
struct TTaskFormValues {
  int LabelNum{0};
  // Header.
  bool IsActive{true};
  bool ExecuteZip{false};  // checked: only the before and after programs run
  QString Desk;
  // Page 0.
  QString SourceMask;
  QString SourceExcludeMask;
  int ComboCompress{0};
  bool SkipIfArchiveBitNotSet{false};
  bool ResetArchiveBitOnZip{false};
  bool IncludeSubFolders{true};
  bool DeleteFileAfterZip{false};
  bool SavePath{true};
  bool StoreEmptyFolders{false};
  bool CopyAccessRights{true};
  bool StoreFullPathOnCopy{true};
  bool ContinueAfterLongFile{false};
  bool OEMConvert{true};
  bool VerifyAfterZip{false};
  QString UserName;
  QString Password;
  QString Password2;
  int ArchiveOrCopy{0};
  bool PromtShare{true};
  int PSDefaultAction{0};  // -1: nothing selected, the key stays as it was
  // Page 1.
  int ComboBox1{0};
  TMoment BeginTime{0};  // a time of day
  bool IsEnd{false};
  TMoment EndDate{0};
  TMoment StartDate{0};
  TScheduleGroupValues groups;
  bool CheckRepeat{false};
  TWaitValue repeat;  // EveryCount and ComboTime
  int HourLong{0};
  int MinLong{0};
  int IfError{0};
  int RepeatMin{1};
  int IfNotArh{1};
  int AlarmAfterDays{0};  // warn when no success for more days than this; 0 = never
  // Page 2.
  std::array<TTargetRow, 4> targets;
  QString ArhPassword1;
  QString ArhPassword2;
  int ArhEncryption{kArhEncryptionAes256};  // the list's item is the key's value
  bool RadioButton2{false};  // "Произвести следующее действие"
  int ComboIFError{0};
  // Page 3.
  bool CopyToFtp{false};
  QString HostTxt;
  QString PortTxt;
  QString DirTxt;
  QString TargetPrefix5;
  QString FileMsk5;
  QString UserTxt;
  QString PassTxt;
  bool UseProxy{false};
  QString ProxyServer;
  QString ProxyPort;
  int DeepFTP{0};
  int WhatDeepFTP{0};
  bool FTPPassive{false};
  int FTPProtocol{0};
  int FTPSecurity{0};
  QString FTPCertSHA256;
  QString FTPCAFile;
  QString FTPKeyFile;
  QString FTPKeyPassphrase;
  QString FTPHostKeySHA256;
  // Pages 4 and 5.
  TProgramValues before;
  TProgramValues after;
  bool CheckDial{false};
  QString RASDial;  // the chosen connection; empty: none chosen
  bool RasHangUp{false};
  // Page 7.
  bool UseExtArh{false};
  QString ExtArhList;  // the chosen name; empty: none chosen
  // Page 8.
  QString RunIfExists;
  QString RunIfNotExists;
  // Page 9.
  int ComboPriority{3};
  int StopOnPercent{0};
  int StopOnAfterFile{0};
  bool StopOnlyCPULoad{false};
  int StopCPUPercent{0};
  // Page 10.
  bool SendEMail{false};
  int SE_When{1};
  QString SendAddress;
  QString SendSubj;
  QString SendBody;
  bool SendLog{false};
  bool SendZip{false};
  bool SendNet{false};
  int NS_When{1};
  QString NetSend_User;
  // Page 11.
  TWaitValue notice;  // NoticeBeforPeriod and WhatNBP
  bool NB_ShowWindow{false};
  QString NB_ShowWindow_Str;
  bool NB_NETSEND{false};
  QString NB_NetSend_Str;
  QString NB_NetSend_User;
};

// The mail-body file of a task: number + ".bdy" in the home folder.
QString MailBodyPath(const QString& home_folder, int task);

// The editor's controls as the dialog is opened on the record: the stored
// keys converted for display, the groups of other kinds on their defaults
// (today for dates). The mail body is read from its file when there is one.
TTaskFormValues LoadTaskForm(const TArhRecord& record, const TTaskFormContext& context, TMoment now);

// The outcome of OK or Готово: on a failed check, the message shown and the
// objectName of the control it is about.
struct TFormCheck {
  bool ok{true};
  QString message;
  QString control;
};

// The editor's OK: checks and stores into record in their order; a failed
// check returns with what was stored before it. DirTxt in values takes its
// cleaned form. With e-mail on the mail body is written to its file.
TFormCheck StoreTaskForm(TTaskFormValues& values, const TTaskFormContext& context, TArhRecord& record);

// The wizard's controls.
struct TWizardValues {
  QString Desk;
  int ArchiveOrCopy{0};
  QString SourceMask;
  QString SourceExcludeMask;
  bool IncludeSubFolders{true};
  QString targetDir;
  QString TargetPrefix;
  QString FileMsk;
  int ArhivDeep{0};
  int ComboBox1{0};
  TMoment BeginTime{0};
  TMoment StartDate{0};
  TScheduleGroupValues groups;
};

// The wizard's start: the record's description (or "Задание № N"), the next
// full hour and its day, the first date template, the watch filters of a new
// task.
TWizardValues NewWizardValues(const TArhRecord& record, TMoment now);
// The first whole hour after now (23:10 gives 0:00 of the next day).
TMoment NextFullHour(TMoment now);

// The wizard's Готово: checks and stores into record in their order; keys it
// does not name keep the new record's values.
TFormCheck StoreWizardForm(const TWizardValues& values, const TTaskFormContext& context, TMoment now,
                           TArhRecord& record);

}  // namespace zem
