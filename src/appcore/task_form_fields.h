// The task editor's and the wizard's plain settings, each named once: the
// objectName of its control, its member of the form values, its key in the
// task record and, where the control shows something else than the key, the
// pair of conversions. LoadTaskForm and StoreTaskForm walk this table and
// write by hand only the real rules (the ordered checks and the stores that
// depend on another control); the window layer walks it to fill and read its
// controls by name.
//
// Adding a setting: a member in TTaskFormValues, a row here, a control with
// that objectName; a rule only when the setting has one.
#pragma once

#include <QString>

#include "appcore/task_form.h"
#include "tasks/arh_record.h"

namespace zem {

// Where OK stores a setting: after which of the ordered checks. A check that
// fails leaves the settings of the later steps as they were.
enum class TStoreStep {
  kAfterSourceChecks,      // the sources, the prefixes and NET SEND passed
  kAfterTargetCheck,       // the main folder is set
  kAfterNetPasswordCheck,  // the network passwords agree
  kAfterArhPasswordCheck,  // the archive passwords agree
  kAfterGroupChecks,       // a weekly or monthly kind has its days or months
  kByRule,                 // stored by a rule of StoreTaskForm (or not at all)
};

// Conversions: Load(key, now) gives what the control shows, Store(shown) the
// key.
struct TAsIs {
  template <typename T>
  static T Load(const T& stored, TMoment) {
    return stored;
  }
  template <typename T>
  static const T& Store(const T& shown) {
    return shown;
  }
};
struct TNegated {
  static bool Load(bool stored, TMoment) { return !stored; }
  static bool Store(bool shown) { return !shown; }
};
// A list's item for a stored index; values the list does not hold show the
// fallback, so a damaged key never leaves a list without selection.
template <int kCount, int kFallback = 0>
struct TItemOf {
  static int Load(int stored, TMoment) { return stored >= 0 && stored < kCount ? stored : kFallback; }
  static int Store(int shown) { return Load(shown, 0); }
};
struct TCompressItem {
  static int Load(int level, TMoment) { return CompressItemFor(level); }
  static int Store(int item) { return CompressLevelFor(item); }
};
struct TBusyActionItem {
  static int Load(int action, TMoment) { return BusyActionItemFor(action); }
  static int Store(int item) { return BusyActionFor(item); }
};
struct TPriorityItem {
  static int Load(int priority, TMoment) { return PriorityItemFor(priority); }
  static int Store(int item) { return PriorityItemFor(item); }
};
// A date never set shows today, as a new dialog does, instead of 1899.
struct TDateOrToday {
  static TMoment Load(TMoment stored, TMoment now) { return DatePart(stored > 0 ? stored : now); }
  static TMoment Store(TMoment shown) { return DatePart(shown); }
};
struct TTimeOfDay {
  static TMoment Load(TMoment stored, TMoment) { return TimePart(stored); }
  static TMoment Store(TMoment shown) { return TimePart(shown); }
};
// "ifNotArhImmidiately" is the first of the two radio buttons.
struct TFirstItemIsSet {
  static int Load(bool stored, TMoment) { return stored ? 0 : 1; }
  static bool Store(int shown) { return shown == 0; }
};
// Waiting times in seconds, shown as a count and a unit.
struct TSecondsAsWait {
  static TWaitValue Load(int seconds, TMoment) { return SplitSeconds(seconds); }
  static int Store(const TWaitValue& shown) { return JoinSeconds(shown); }
};

// The member of the form values a row is about.
#define ZEM_FORM_MEMBER(path) \
  [](auto& form) -> auto& { return form.path; }

// v gets one call per control:
//   Field(name, member, &TArhRecord::key, step, conversion)
//   Wait(count name, unit name, member, &TArhRecord::key, step)
//   Control(name, member)           loaded and stored by rules only
//   WaitControl(count name, unit name, member)
template <typename V>
void ForEachTaskFormField(V& v) {
  using R = TArhRecord;
  using S = TStoreStep;
  // Header.
  v.Field("IsActive", ZEM_FORM_MEMBER(IsActive), &R::IsActive, S::kAfterArhPasswordCheck, TAsIs{});
  v.Field("ExecuteZip", ZEM_FORM_MEMBER(ExecuteZip), &R::ExecuteZip, S::kAfterArhPasswordCheck, TNegated{});
  v.Field("Desk", ZEM_FORM_MEMBER(Desk), &R::Description, S::kAfterArhPasswordCheck, TAsIs{});
  // Source.
  v.Field("SourceMask", ZEM_FORM_MEMBER(SourceMask), &R::FileSourceMask, S::kAfterSourceChecks, TAsIs{});
  v.Field("SourceExcludeMask", ZEM_FORM_MEMBER(SourceExcludeMask), &R::FileSourceExcludeMask,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("ComboCompress", ZEM_FORM_MEMBER(ComboCompress), &R::CompressMetod, S::kAfterTargetCheck,
          TCompressItem{});
  v.Field("SkipIfArchiveBitNotSet", ZEM_FORM_MEMBER(SkipIfArchiveBitNotSet), &R::SkipIfArchiveBitNotSet,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("ResetArchiveBitOnZip", ZEM_FORM_MEMBER(ResetArchiveBitOnZip), &R::ResetArchiveBitOnZip,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("IncludeSubFolders", ZEM_FORM_MEMBER(IncludeSubFolders), &R::ProcessSubfolders,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("DeleteFileAfterZip", ZEM_FORM_MEMBER(DeleteFileAfterZip), &R::DeleteFileAfterZip,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("SavePath", ZEM_FORM_MEMBER(SavePath), &R::SavePath, S::kAfterArhPasswordCheck, TAsIs{});
  v.Field("StoreEmptyFolders", ZEM_FORM_MEMBER(StoreEmptyFolders), &R::StoreEmptyFolders,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("CopyAccessRights", ZEM_FORM_MEMBER(CopyAccessRights), &R::CopyAccessRights, S::kAfterSourceChecks,
          TAsIs{});
  v.Field("StoreFullPathOnCopy", ZEM_FORM_MEMBER(StoreFullPathOnCopy), &R::StoreFullPathOnCopy,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("ContinueAfterLongFile", ZEM_FORM_MEMBER(ContinueAfterLongFile), &R::ContinueAfterLongFile,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("OEMConvert", ZEM_FORM_MEMBER(OEMConvert), &R::OemConvert, S::kAfterSourceChecks, TAsIs{});
  v.Field("VerifyAfterZip", ZEM_FORM_MEMBER(VerifyAfterZip), &R::VerifyAfterZip, S::kAfterSourceChecks,
          TAsIs{});
  v.Field("UserName", ZEM_FORM_MEMBER(UserName), &R::UserName, S::kAfterTargetCheck, TAsIs{});
  v.Field("Password", ZEM_FORM_MEMBER(Password), &R::UserPassword, S::kAfterTargetCheck, TAsIs{});
  v.Field("Password2", ZEM_FORM_MEMBER(Password2), &R::UserPassword, S::kByRule, TAsIs{});
  v.Field("ArchiveOrCopy", ZEM_FORM_MEMBER(ArchiveOrCopy), &R::ArchiveOrCopy, S::kAfterArhPasswordCheck,
          TItemOf<2>{});
  v.Field("PromtShare", ZEM_FORM_MEMBER(PromtShare), &R::PromtShare, S::kAfterSourceChecks, TAsIs{});
  v.Field("PSDefaultAction", ZEM_FORM_MEMBER(PSDefaultAction), &R::PSDefaultAction, S::kByRule,
          TBusyActionItem{});
  // Schedule (the groups of the kinds are TScheduleGroupValues).
  v.Field("ComboBox1", ZEM_FORM_MEMBER(ComboBox1), &R::ArhPeriod_PeriodID, S::kAfterArhPasswordCheck,
          TItemOf<8>{});
  v.Field("BeginTime", ZEM_FORM_MEMBER(BeginTime), &R::ArhPeriod_BeginTime, S::kAfterArhPasswordCheck,
          TTimeOfDay{});
  v.Field("IsEnd", ZEM_FORM_MEMBER(IsEnd), &R::isEnd, S::kAfterArhPasswordCheck, TAsIs{});
  v.Field("EndDate", ZEM_FORM_MEMBER(EndDate), &R::ArhEndDate, S::kAfterArhPasswordCheck, TDateOrToday{});
  v.Field("StartDate", ZEM_FORM_MEMBER(StartDate), &R::ArhStartDate, S::kAfterArhPasswordCheck,
          TDateOrToday{});
  v.Field("CheckRepeat", ZEM_FORM_MEMBER(CheckRepeat), &R::ArhPeriod_IsRepeat, S::kAfterGroupChecks, TAsIs{});
  v.WaitControl("EveryCount", "ComboTime", ZEM_FORM_MEMBER(repeat));
  v.Control("HourLong", ZEM_FORM_MEMBER(HourLong));
  v.Control("MinLong", ZEM_FORM_MEMBER(MinLong));
  v.Field("IfError", ZEM_FORM_MEMBER(IfError), &R::Action, S::kAfterSourceChecks, TItemOf<3>{});
  v.Control("RepeatMin", ZEM_FORM_MEMBER(RepeatMin));
  v.Field("IfNotArh", ZEM_FORM_MEMBER(IfNotArh), &R::ifNotArhImmidiately, S::kAfterGroupChecks,
          TFirstItemIsSet{});
  v.Field("AlarmAfterDays", ZEM_FORM_MEMBER(AlarmAfterDays), &R::AlarmAfterDays, S::kAfterGroupChecks, TAsIs{});
  // Targets.
  v.Field("targetDir", ZEM_FORM_MEMBER(targets[0].folder), &R::Target, S::kAfterTargetCheck, TAsIs{});
  v.Field("Target2", ZEM_FORM_MEMBER(targets[1].folder), &R::Target2, S::kAfterTargetCheck, TAsIs{});
  v.Field("Target3", ZEM_FORM_MEMBER(targets[2].folder), &R::Target3, S::kAfterTargetCheck, TAsIs{});
  v.Field("Target4", ZEM_FORM_MEMBER(targets[3].folder), &R::Target4, S::kAfterTargetCheck, TAsIs{});
  v.Field("ArhivDeep", ZEM_FORM_MEMBER(targets[0].deep), &R::DeleteWhenArhivMoreThan, S::kAfterTargetCheck,
          TAsIs{});
  v.Field("Deep2", ZEM_FORM_MEMBER(targets[1].deep), &R::Deep2, S::kAfterTargetCheck, TAsIs{});
  v.Field("Deep3", ZEM_FORM_MEMBER(targets[2].deep), &R::Deep3, S::kAfterTargetCheck, TAsIs{});
  v.Field("Deep4", ZEM_FORM_MEMBER(targets[3].deep), &R::Deep4, S::kAfterTargetCheck, TAsIs{});
  v.Field("WhatDeep1", ZEM_FORM_MEMBER(targets[0].what_deep), &R::WhatDeep1, S::kAfterSourceChecks,
          TItemOf<3>{});
  v.Field("WhatDeep2", ZEM_FORM_MEMBER(targets[1].what_deep), &R::WhatDeep2, S::kAfterSourceChecks,
          TItemOf<3>{});
  v.Field("WhatDeep3", ZEM_FORM_MEMBER(targets[2].what_deep), &R::WhatDeep3, S::kAfterSourceChecks,
          TItemOf<3>{});
  v.Field("WhatDeep4", ZEM_FORM_MEMBER(targets[3].what_deep), &R::WhatDeep4, S::kAfterSourceChecks,
          TItemOf<3>{});
  v.Field("TargetPrefix", ZEM_FORM_MEMBER(targets[0].prefix), &R::FileMsk_Prefix, S::kAfterSourceChecks,
          TAsIs{});
  v.Field("TargetPrefix2", ZEM_FORM_MEMBER(targets[1].prefix), &R::FileMsk2_Prefix, S::kAfterSourceChecks,
          TAsIs{});
  v.Field("TargetPrefix3", ZEM_FORM_MEMBER(targets[2].prefix), &R::FileMsk3_Prefix, S::kAfterSourceChecks,
          TAsIs{});
  v.Field("TargetPrefix4", ZEM_FORM_MEMBER(targets[3].prefix), &R::FileMsk4_Prefix, S::kAfterSourceChecks,
          TAsIs{});
  v.Field("FileMsk", ZEM_FORM_MEMBER(targets[0].date_format), &R::FileMsk_ArhDateFormat,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("FileMsk2", ZEM_FORM_MEMBER(targets[1].date_format), &R::FileMsk2_ArhDateFormat,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("FileMsk3", ZEM_FORM_MEMBER(targets[2].date_format), &R::FileMsk3_ArhDateFormat,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("FileMsk4", ZEM_FORM_MEMBER(targets[3].date_format), &R::FileMsk4_ArhDateFormat,
          S::kAfterSourceChecks, TAsIs{});
  v.Field("ArhPassword1", ZEM_FORM_MEMBER(ArhPassword1), &R::Password, S::kAfterNetPasswordCheck, TAsIs{});
  v.Field("ArhPassword2", ZEM_FORM_MEMBER(ArhPassword2), &R::Password, S::kByRule, TAsIs{});
  v.Field("ArhEncryption", ZEM_FORM_MEMBER(ArhEncryption), &R::ArhEncryption, S::kAfterArhPasswordCheck,
          TItemOf<2, kArhEncryptionAes256>{});
  v.Control("ComboIFError", ZEM_FORM_MEMBER(ComboIFError));
  // FTP: the server's settings are stored only while copying to it is on.
  v.Field("CopyToFtp", ZEM_FORM_MEMBER(CopyToFtp), &R::CopyToFtp, S::kAfterSourceChecks, TAsIs{});
  v.Field("HostTxt", ZEM_FORM_MEMBER(HostTxt), &R::HostTxt, S::kByRule, TAsIs{});
  v.Field("PortTxt", ZEM_FORM_MEMBER(PortTxt), &R::PortTxt, S::kByRule, TAsIs{});
  v.Field("DirTxt", ZEM_FORM_MEMBER(DirTxt), &R::DirTxt, S::kByRule, TAsIs{});
  v.Field("TargetPrefix5", ZEM_FORM_MEMBER(TargetPrefix5), &R::FileMsk5_Prefix, S::kAfterSourceChecks,
          TAsIs{});
  v.Field("FileMsk5", ZEM_FORM_MEMBER(FileMsk5), &R::FileMsk5_ArhDateFormat, S::kAfterSourceChecks, TAsIs{});
  v.Field("UserTxt", ZEM_FORM_MEMBER(UserTxt), &R::UserTxt, S::kByRule, TAsIs{});
  v.Field("PassTxt", ZEM_FORM_MEMBER(PassTxt), &R::PassTxt, S::kByRule, TAsIs{});
  v.Field("UseProxy", ZEM_FORM_MEMBER(UseProxy), &R::UseProxy, S::kByRule, TAsIs{});
  v.Field("ProxyServer", ZEM_FORM_MEMBER(ProxyServer), &R::ProxyServer, S::kByRule, TAsIs{});
  v.Field("ProxyPort", ZEM_FORM_MEMBER(ProxyPort), &R::ProxyPort, S::kByRule, TAsIs{});
  v.Field("DeepFTP", ZEM_FORM_MEMBER(DeepFTP), &R::DeepFTP, S::kAfterTargetCheck, TAsIs{});
  v.Field("WhatDeepFTP", ZEM_FORM_MEMBER(WhatDeepFTP), &R::WhatDeepFTP, S::kAfterSourceChecks, TItemOf<3>{});
  v.Field("FTPPassive", ZEM_FORM_MEMBER(FTPPassive), &R::FTPPassive, S::kAfterSourceChecks, TAsIs{});
  v.Field("FTPProtocol", ZEM_FORM_MEMBER(FTPProtocol), &R::FTPProtocol, S::kByRule, TItemOf<2>{});
  v.Field("FTPSecurity", ZEM_FORM_MEMBER(FTPSecurity), &R::FTPSecurity, S::kByRule, TItemOf<3>{});
  v.Field("FTPCertSHA256", ZEM_FORM_MEMBER(FTPCertSHA256), &R::FTPCertSHA256, S::kByRule, TAsIs{});
  v.Field("FTPCAFile", ZEM_FORM_MEMBER(FTPCAFile), &R::FTPCAFile, S::kByRule, TAsIs{});
  v.Field("FTPKeyFile", ZEM_FORM_MEMBER(FTPKeyFile), &R::FTPKeyFile, S::kByRule, TAsIs{});
  v.Field("FTPKeyPassphrase", ZEM_FORM_MEMBER(FTPKeyPassphrase), &R::FTPKeyPassphrase, S::kByRule, TAsIs{});
  v.Field("FTPHostKeySHA256", ZEM_FORM_MEMBER(FTPHostKeySHA256), &R::FTPHostKeySHA256, S::kByRule, TAsIs{});
  // Programs before and after.
  v.Field("BeforeRun", ZEM_FORM_MEMBER(before.run), &R::BeforeRun, S::kAfterArhPasswordCheck, TAsIs{});
  v.Field("BeforeRunParam", ZEM_FORM_MEMBER(before.param), &R::BeforeRunParam, S::kAfterArhPasswordCheck,
          TAsIs{});
  v.Field("BeforeRunDir", ZEM_FORM_MEMBER(before.dir), &R::BeforeRunDir, S::kAfterArhPasswordCheck, TAsIs{});
  v.Field("BeforeRunWindow", ZEM_FORM_MEMBER(before.window), &R::BeforeRunWindow, S::kAfterArhPasswordCheck,
          TItemOf<13, 1>{});
  v.Wait("BeforeRunWait", "WhatBeforeRunWait", ZEM_FORM_MEMBER(before.wait), &R::BeforeRunWait,
         S::kAfterArhPasswordCheck);
  v.Wait("RunBeforWaiting", "WhatRBW", ZEM_FORM_MEMBER(before.waiting), &R::RunBeforWaiting,
         S::kAfterArhPasswordCheck);
  v.Field("AfterRun", ZEM_FORM_MEMBER(after.run), &R::AfterRun, S::kAfterArhPasswordCheck, TAsIs{});
  v.Field("AfterRunParam", ZEM_FORM_MEMBER(after.param), &R::AfterRunParam, S::kAfterArhPasswordCheck,
          TAsIs{});
  v.Field("AfterRunDir", ZEM_FORM_MEMBER(after.dir), &R::AfterRunDir, S::kAfterArhPasswordCheck, TAsIs{});
  v.Field("AfterRunWindow", ZEM_FORM_MEMBER(after.window), &R::AfterRunWindow, S::kAfterArhPasswordCheck,
          TItemOf<14, 1>{});
  v.Wait("AfterRunWait", "WhatAfterRunWait", ZEM_FORM_MEMBER(after.wait), &R::AfterRunWait,
         S::kAfterArhPasswordCheck);
  v.Wait("RunAfterWaiting", "WhatRAW", ZEM_FORM_MEMBER(after.waiting), &R::RunAfterWaiting,
         S::kAfterArhPasswordCheck);
  v.Field("CheckDial", ZEM_FORM_MEMBER(CheckDial), &R::CheckDial, S::kAfterSourceChecks, TAsIs{});
  v.Field("RasHangUp", ZEM_FORM_MEMBER(RasHangUp), &R::RasHangUp, S::kByRule, TAsIs{});
  // External archivers, conditions, performance.
  v.Field("UseExtArh", ZEM_FORM_MEMBER(UseExtArh), &R::UseInnerZip, S::kAfterSourceChecks, TNegated{});
  v.Field("RunIfExists", ZEM_FORM_MEMBER(RunIfExists), &R::RunIfExists, S::kAfterArhPasswordCheck, TAsIs{});
  v.Field("RunIfNotExists", ZEM_FORM_MEMBER(RunIfNotExists), &R::RunIfNotExists, S::kAfterArhPasswordCheck,
          TAsIs{});
  v.Field("ComboPriority", ZEM_FORM_MEMBER(ComboPriority), &R::ZipPriority, S::kAfterTargetCheck,
          TPriorityItem{});
  v.Field("StopOnPercent", ZEM_FORM_MEMBER(StopOnPercent), &R::StopOnPercent, S::kAfterSourceChecks, TAsIs{});
  v.Field("StopOnAfterFile", ZEM_FORM_MEMBER(StopOnAfterFile), &R::StopOnAfterFile, S::kAfterSourceChecks,
          TAsIs{});
  v.Field("StopOnlyCPULoad", ZEM_FORM_MEMBER(StopOnlyCPULoad), &R::StopOnlyCPULoad, S::kAfterSourceChecks,
          TAsIs{});
  v.Field("StopCPUPercent", ZEM_FORM_MEMBER(StopCPUPercent), &R::StopCPUPercent, S::kByRule, TAsIs{});
  // Reports: stored only while their box is on.
  v.Field("SendEMail", ZEM_FORM_MEMBER(SendEMail), &R::SendEMail, S::kAfterSourceChecks, TAsIs{});
  v.Field("SE_When", ZEM_FORM_MEMBER(SE_When), &R::SE_When, S::kByRule, TItemOf<3>{});
  v.Field("SendAddress", ZEM_FORM_MEMBER(SendAddress), &R::SendAddress, S::kByRule, TAsIs{});
  v.Field("SendSubj", ZEM_FORM_MEMBER(SendSubj), &R::SendSubj, S::kByRule, TAsIs{});
  v.Control("SendBody", ZEM_FORM_MEMBER(SendBody));
  v.Field("SendLog", ZEM_FORM_MEMBER(SendLog), &R::SendLog, S::kByRule, TAsIs{});
  v.Field("SendZip", ZEM_FORM_MEMBER(SendZip), &R::SendZip, S::kByRule, TAsIs{});
  v.Field("SendNet", ZEM_FORM_MEMBER(SendNet), &R::SendNet, S::kAfterSourceChecks, TAsIs{});
  v.Field("NS_When", ZEM_FORM_MEMBER(NS_When), &R::NS_When, S::kByRule, TItemOf<3>{});
  v.Field("NetSend_User", ZEM_FORM_MEMBER(NetSend_User), &R::NetSend_user, S::kByRule, TAsIs{});
  // Notices before a run: their texts are cleared while their box is off.
  v.Wait("NoticeBeforPeriod", "WhatNBP", ZEM_FORM_MEMBER(notice), &R::NoticeBeforPeriod,
         S::kAfterArhPasswordCheck);
  v.Field("NB_ShowWindow", ZEM_FORM_MEMBER(NB_ShowWindow), &R::NB_ShowWindow, S::kAfterArhPasswordCheck,
          TAsIs{});
  v.Field("NB_ShowWindow_Str", ZEM_FORM_MEMBER(NB_ShowWindow_Str), &R::NB_ShowWindow_Str, S::kByRule,
          TAsIs{});
  v.Field("NB_NETSEND", ZEM_FORM_MEMBER(NB_NETSEND), &R::NB_NETSEND, S::kAfterArhPasswordCheck, TAsIs{});
  v.Field("NB_NetSend_Str", ZEM_FORM_MEMBER(NB_NetSend_Str), &R::NB_NetSend_Str, S::kByRule, TAsIs{});
  v.Field("NB_NetSend_User", ZEM_FORM_MEMBER(NB_NetSend_User), &R::NB_NetSend_User, S::kByRule, TAsIs{});
}

// The wizard's controls; StoreWizardForm holds its rules.
template <typename V>
void ForEachWizardField(V& v) {
  v.Control("Desk", ZEM_FORM_MEMBER(Desk));
  v.Control("ArchiveOrCopy", ZEM_FORM_MEMBER(ArchiveOrCopy));
  v.Control("SourceMask", ZEM_FORM_MEMBER(SourceMask));
  v.Control("SourceExcludeMask", ZEM_FORM_MEMBER(SourceExcludeMask));
  v.Control("IncludeSubFolders", ZEM_FORM_MEMBER(IncludeSubFolders));
  v.Control("targetDir", ZEM_FORM_MEMBER(targetDir));
  v.Control("TargetPrefix", ZEM_FORM_MEMBER(TargetPrefix));
  v.Control("FileMsk", ZEM_FORM_MEMBER(FileMsk));
  v.Control("ArhivDeep", ZEM_FORM_MEMBER(ArhivDeep));
  v.Control("ComboBox1", ZEM_FORM_MEMBER(ComboBox1));
  v.Control("BeginTime", ZEM_FORM_MEMBER(BeginTime));
  v.Control("StartDate", ZEM_FORM_MEMBER(StartDate));
}

#undef ZEM_FORM_MEMBER

}  // namespace zem
