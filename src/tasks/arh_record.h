// One backup task: every setting, named by its task-file key, plus the
// runtime fields a run shares with the main thread (never stored).
//
// Threads: the main thread writes the settings, StopTask, PauseTask and
// IsEdited; a running task's worker writes PercentDone, WasError, DialOk and
// the runtime texts; the grid reads everything. Flags and counters that cross
// threads are TShared (atomic); runtime texts are TSharedText (locked copy).
#pragma once

#include <QString>
#include <array>

#include "core/moment.h"
#include "core/text.h"

namespace zem {

struct TOptions;

inline constexpr int kLastResultNone = 0;
inline constexpr int kLastResultSuccess = 1;
inline constexpr int kLastResultFailed = 2;
// Failed, and the failure switched the task off (error action 0): it stays
// loud while it is inactive, until it runs again.
inline constexpr int kLastResultDeactivated = 3;

// Values of ArhEncryption.
inline constexpr int kArhEncryptionPkware = 0;
inline constexpr int kArhEncryptionAes256 = 1;

struct TArhRecord {
  int Number{0};  // task number; the name of the task's section in the task file; never stored as a key
  TText<255> SourceOld{};  // single source folder of the 1.7 format; carried along, nothing acts on it
  QString FileSourceMask{};  // ;-separated list of source files, folders and masks
  QString FileSourceExcludeMask{};  // ;-separated list of exclusion masks
  bool ProcessSubfolders{true};  // include subfolders; also the watch-subtree setting of kind 7
  TText<255> Target{};  // main target folder
  TText<255> FileMsk_Prefix{};  // archive-name prefix of the main target
  TText<255> FileMsk_ArhDateFormat{};  // archive-name date template of the main target
  TMoment ArhPeriod_BeginTime{0};  // time of day at which scheduled kinds 0 to 3 run
  int ArhPeriod_PeriodID{0};  // schedule kind 0 to 7, see below
  int ArhPeriod_EveryDay{1};  // kind 0: every N days; kind 5: at most once in N days
  int ArhPeriod_EveryWeek{1};  // kind 1: every N weeks
  std::array<bool, 7> DayOfWeek{};  // kind 1: flag 0 Sunday, flags 1 to 6 Monday to Saturday
  int ArhPeriod_EveryMonth{1};  // kind 2: day of the month, 1 to 31
  std::array<bool, 31> DayOfMonth{};  // carried along and stored; nothing acts on it
  std::array<bool, 12> MonthOfYear{};  // kind 2: flag 0 January to flag 11 December
  TMoment ArhPeriod_OneDate{0};  // kind 3: the one day
  bool ArhPeriod_IsRepeat{false};  // repeat within the day (kinds 0 to 3)
  int ArhPeriod_EveryMin{0};  // repeat interval in minutes
  int ArhPeriod_PeriodLong{0};  // length of the repeat window in minutes, counted from the regular start
  TMoment LastArh{0};  // start time of the last run that counted as done (the run; read by planning)
  TMoment NextArh{0};  // next planned start; 0 = none planned
  int DeleteWhenArhivMoreThan{0};  // rotation depth of the main target, 0 = keep all
  bool IsActive{true};  // task takes part in scheduling
  TMoment ArhStartDate{0};  // first day of the schedule
  bool isEnd{false};  // the schedule ends at ArhEndDate
  TMoment ArhEndDate{0};  // last day of the schedule
  TText<100> Description{};  // free description shown in the grid
  TText<250> BeforeRun{};  // program run before the task
  TText<250> AfterRun{};  // program run after the task
  bool ifNotArhImmidiately{false};  // a missed run is made up at once
  TShared<bool> IsStarted{false};  // a run is in progress (the tick sets, the run clears; planning clears)
  TShared<bool> IsEdited{false};  // the task is open in the editor; the scheduler leaves it alone (the window; planning clears)
  TShared<bool> StopTask{false};  // stop of the running task requested (the window sets, the tick clears at start, the run obeys)
  TShared<bool> PauseTask{false};  // pause of the running task requested
  TShared<int> PercentDone{0};  // progress in percent, or elapsed seconds while an external archiver runs
  TText<255> Target2{};  // first additional target folder
  TText<255> Target3{};  // second additional target folder
  TText<255> Target4{};  // third additional target folder
  int Deep2{0};  // rotation depth of Target2
  int Deep3{0};  // rotation depth of Target3
  int Deep4{0};  // rotation depth of Target4
  TText<40> UserName{};  // user name for a network share; stored scrambled
  TText<40> UserPassword{};  // password for a network share; stored scrambled
  int WhatDeep1{0};  // unit of DeleteWhenArhivMoreThan: 0 files, 1 days, 2 months
  int WhatDeep2{0};  // unit of Deep2
  int WhatDeep3{0};  // unit of Deep3
  int WhatDeep4{0};  // unit of Deep4
  TText<255> FileMsk2_Prefix{};  // archive-name prefix for Target2
  TText<255> FileMsk2_ArhDateFormat{};  // date template for Target2
  TText<255> FileMsk3_Prefix{};  // prefix for Target3
  TText<255> FileMsk3_ArhDateFormat{};  // date template for Target3
  TText<255> FileMsk4_Prefix{};  // prefix for Target4
  TText<255> FileMsk4_ArhDateFormat{};  // date template for Target4
  TText<250> BeforeRunDir{};  // working folder of the before-program
  TText<250> AfterRunDir{};  // working folder of the after-program
  TText<250> BeforeRunParam{};  // parameters of the before-program
  TText<250> AfterRunParam{};  // parameters of the after-program
  int BeforeRunWait{0};  // longest wait for the before-program, seconds, 0 = without limit
  int AfterRunWait{0};  // longest wait for the after-program, seconds
  int BeforeRunWindow{1};  // window state index of the before-program
  int AfterRunWindow{1};  // window state index of the after-program
  bool ResetArchiveBitOnZip{false};  // clear the archive attribute of packed files
  bool SkipIfArchiveBitNotSet{false};  // take only files with the archive attribute
  bool IsError{false};  // carried along and stored; nothing acts on it
  TShared<bool> WasError{false};  // the last run failed (the run sets; planning clears; the window shows)
  int Action{0};  // what a failed automatic run does: 0 deactivate, 1 postpone, 2 repeat (stored tasks without the key: 0; a new task: 1)
  int RepeatMin{1};  // minutes before a failed run is repeated
  bool IfArhiveExistDeleteOld{true};  // an existing archive of the same name is deleted and made anew
  int IfArhiveExistAction{0};  // otherwise: 0 add and update, 1 add and replace all, 2 update only
  TShared<bool> AutoStart{false};  // the current run was started by the scheduler or the chain action, not by hand (the tick sets; the run reads and clears; planning clears)
  int CompressMetod{6};  // compression level 0 to 9 of the internal zip writer
  bool ExecuteZip{true};  // false = run only the before- and after-programs
  bool UseInnerZip{true};  // true = internal zip writer, false = external archiver UseExtArh
  TText<100> UseExtArh{};  // name of the external archiver definition
  TText<255> RunIfExists{};  // run only if this path exists
  TText<255> RunIfNotExists{};  // run only if this path does not exist
  TText<100> Password{};  // archive password; stored scrambled
  QString PasswordKept{};  // the stored Password that could not be read, written back unchanged while Password stays empty; a run then fails rather than pack unencrypted; never stored itself (loading sets; saving and the run read)
  int ArhEncryption{kArhEncryptionPkware};  // how Password encrypts: 0 PKWARE's traditional cipher, 1 AES-256 (new tasks)
  TText<255> BeforePromt{};  // carried along and stored; nothing acts on it
  TText<255> RunIfExistsErrorPromt{};  // carried along and stored; nothing acts on it
  TText<255> RunIfNotExistsErrorPromt{};  // carried along and stored; nothing acts on it
  bool ShowIfAuto{true};  // carried along and stored; nothing acts on it
  int ExecuteAfter{0};  // kind 6: number of the task after which this one runs
  TMoment ExecuteAfterTimeout{0};  // kinds 4 to 7: delay between the trigger and the start
  int ExecuteAfterKind{0};  // kind 6: 0 after any outcome, 1 after success, 2 after failure
  int ZipPriority{3};  // priority of the run's worker thread
  int StopOnPercent{0};  // pause in milliseconds after each percent of progress
  int StopOnAfterFile{0};  // pause in milliseconds after each packed file
  bool StopOnlyCPULoad{false};  // pause only while the processor load is at or above StopCPUPercent
  int StopCPUPercent{0};  // processor load threshold in percent
  bool DeleteFileAfterZip{false};  // delete the source files after packing
  TSharedText FtpStatusText{};  // status text of the FTP step, shown in the grid; never stored
  TText<255> FileMsk5_Prefix{};  // archive-name prefix on the FTP server
  TText<255> FileMsk5_ArhDateFormat{};  // date template on the FTP server
  TText<255> PortTxt{QStringLiteral("21")};  // FTP port
  TText<255> HostTxt{QStringLiteral("ftp.example.com")};  // FTP server
  TText<255> UserTxt{QStringLiteral("anonymous")};  // FTP user
  TText<255> PassTxt{QStringLiteral("anonymous@example.com")};  // FTP password; stored protected
  QString PassTxtKept{};  // the stored PassTxt that did not decrypt with this user's key, written back unchanged while PassTxt stays empty; never stored itself (loading sets; saving and the upload read)
  bool UseProxy{false};  // use an FTP proxy
  TText<255> ProxyServer{};  // proxy host
  TText<255> ProxyPort{};  // proxy port
  TText<255> DirTxt{};  // folder on the FTP server
  bool CopyToFtp{false};  // upload the finished archive
  TShared<bool> SourceChanged{false};  // kind 7: the change-seen flag, a change in the source folders was seen; never stored (the watch sets, planning reads and clears)
  TShared<bool> WatchActive{false};  // kind 7: the watched flag, a folder watch runs for the task; never stored (the watch sets and clears, the window shows)
  bool fnFileName{true};  // kind 7 watch filter: file names
  bool fnDirName{true};  // folder names
  bool fnAttributes{true};  // attributes
  bool fnSize{true};  // sizes
  bool fnLastWrite{true};  // last write time
  bool fnLastAccess{false};  // last access time
  bool fnCreation{false};  // creation time
  bool fnSecurity{true};  // security attributes
  bool CheckDial{false};  // dial a connection before the run
  bool RasHangUp{false};  // hang up after the run
  TText<255> RASDial{};  // name of the dial-up connection
  TShared<bool> DialOk{true};  // false while the dial-up of the current run failed; never stored
  bool SendEMail{false};  // send an e-mail report after the run
  TText<255> SendAddress{};  // report recipient
  TText<255> SendSubj{};  // report subject
  bool SendLog{false};  // attach the log
  bool SendZip{false};  // attach the archive
  TSharedText MailStatusText{};  // status text of the e-mail step, shown in the grid; never stored
  int SE_When{1};  // when to send the e-mail: 0 on success, 1 on failure, 2 always
  bool SendNet{false};  // send a NET SEND message after the run
  int NS_When{1};  // when to send it, as SE_When
  QString NetSend_user{};  // NET SEND recipient
  int RunBeforWaiting{0};  // pause in seconds after the before-program
  int RunAfterWaiting{0};  // pause in seconds before the after-program
  TSharedText WaitStatusText{};  // countdown text while a before- or after-program is awaited; never stored
  int ArchiveOrCopy{0};  // 0 pack into an archive, 1 copy the files
  bool SavePath{true};  // keep the folder structure
  int DeepFTP{0};  // rotation depth on the FTP server
  int WhatDeepFTP{0};  // unit of DeepFTP, as WhatDeep1
  int NoticeBeforPeriod{0};  // seconds before NextArh at which the notice is given
  bool NB_NETSEND{false};  // the notice goes out as a NET SEND message
  bool NB_ShowWindow{false};  // the notice is a pop-up window
  QString NB_NetSend_User{};  // recipient of the notice message
  QString NB_NetSend_Str{};  // text of the notice message
  QString NB_ShowWindow_Str{};  // text of the pop-up notice
  bool NB_AlreadyShow{false};  // the notice for the current NextArh has been given (the tick sets, planning clears)
  bool StoreEmptyFolders{false};  // store empty folders
  bool CopyAccessRights{true};  // copy access rights in copy mode
  bool StoreFullPathOnCopy{true};  // keep the full source path
  bool PromtShare{true};  // show the busy-file prompt
  int PSDefaultAction{10};  // answer used without the prompt or after its time-out: 10, 9 or 3
  TSharedText NextFileToProcess{};  // source file the writer starts on; never stored
  TSharedText LastProcessedFile{};  // last source file finished; never stored
  bool FTPPassive{false};  // passive FTP
  int FTPProtocol{0};  // 0 FTP, 1 SFTP (port 22 unless PortTxt says otherwise; DirTxt below the account's home unless it starts with "/")
  int FTPSecurity{0};  // FTP only: 0 none, 1 explicit TLS (AUTH TLS, protected data), 2 implicit TLS (usually port 990)
  TText<255> FTPCertSHA256{};  // pinned SHA-256 fingerprint of the FTP server's certificate (hex); empty: the system's CA store
  TText<255> FTPCAFile{};  // FTP over TLS: private CA certificates (PEM) used instead of the system's store; empty: the store
  TText<255> FTPKeyFile{};  // SFTP: private key file; empty: the password
  TText<255> FTPKeyPassphrase{};  // SFTP: the key file's passphrase; stored protected like PassTxt
  QString FTPKeyPassphraseKept{};  // as PassTxtKept, for FTPKeyPassphrase; never stored itself
  TText<255> FTPHostKeySHA256{};  // SFTP: pinned host key fingerprint ("SHA256:..." as ssh-keygen -l prints); empty: ~/.ssh/known_hosts
  bool ContinueAfterLongFile{false};  // skip files with too long a name instead of failing
  bool OemConvert{true};  // store names in the DOS code page
  bool VerifyAfterZip{false};  // read the new archive back before rotation
  // The outcome of the last booked run, kept so that a failure stays visible
  // (grid, tray, status command, metrics) after a restart. A run stopped by
  // the user books nothing here. (The booking writes; everyone reads.)
  TMoment LastAttempt{0};  // start time of the last booked run; 0 = never ran
  int LastResult{0};  // its result: kLastResultNone, kLastResultSuccess, kLastResultFailed, kLastResultDeactivated
  QString LastError{};  // the reason of the last failed run in one line; empty after a success
  int LastDuration{0};  // seconds the last booked run took
  qint64 LastArchiveBytes{0};  // size of the archive of the last successful run (0 for a folder copy)
  // Overdue alarm: the task warns when its last success (or, while it never
  // succeeded, its first planned run) lies more than this many days back.
  int AlarmAfterDays{0};  // 0 = no alarm
  TMoment FirstPlanned{0};  // the first planned run of a task that never succeeded (the overdue check sets)
  TMoment AlarmGiven{0};  // the day the last overdue notice and e-mail went out (once a day)

  // The runtime fields to the values of a new task; used after a copy.
  void ResetRuntime();
};

// A new task: inactive, postponed after a failure (Action 1), with the compression level, priority and busy-file
// settings of the program options, StopCPUPercent 100 and the watch filters
// of a new task. ArhPeriod_EveryMonth and ArhPeriod_OneDate are the caller's.
TArhRecord NewTaskRecord(const TOptions& options);

}  // namespace zem
