// The stored keys of a task, in the order a section of the task file holds
// them, each with its encoding. The writer, the reader and anything else that
// walks every stored setting visit this one list, so they cannot disagree.
#pragma once

#include "tasks/arh_record.h"
#include "tasks/password_scramble.h"

namespace zem {

// v gets one call per key, with the key and a pointer to the field:
//   Text, Flag, Int, Date, DateTime, Time, FlagString (key, &TArhRecord::X)
//   TextOr (key, &X, &Y)   text whose missing value is the value read for Y
//   Scrambled (key, TScrambledField), Protected (key, &X), Priority (key, &X)
template <typename V>
void ForEachTaskKey(V& v) {
  using R = TArhRecord;
  // V is bound at compile time, so a visitor must offer each call named above, even those it does
  // nothing in; without one the template does not compile for it. The key strings are what the
  // file holds. A corrected spelling here, say of "ifNotArhImmidiately", would no longer match the
  // key in files already written, while the C++ field may be renamed freely.
  v.Text("SourceOld", &R::SourceOld);
  v.Text("FileSourceMask", &R::FileSourceMask);
  v.Text("FileSourceExcludeMask", &R::FileSourceExcludeMask);
  v.Flag("ProcessSubfolders", &R::ProcessSubfolders);
  v.Text("Target", &R::Target);
  // LastArh is not among the reloader's runtime keys, so a difference in it counts as an edit of
  // the file; NextArh is one of them and does not. When a change waited for a run to end, LastArh
  // is taken from the task in memory instead.
  v.DateTime("LastArh", &R::LastArh);
  v.DateTime("NextArh", &R::NextArh);
  v.Int("DeleteWhenArhivMoreThan", &R::DeleteWhenArhivMoreThan);
  v.Flag("IsActive", &R::IsActive);
  v.Date("ArhStartDate", &R::ArhStartDate);
  v.Date("ArhEndDate", &R::ArhEndDate);
  v.Flag("isEnd", &R::isEnd);
  v.Text("Description", &R::Description);
  v.Text("BeforeRun", &R::BeforeRun);
  v.Text("AfterRun", &R::AfterRun);
  v.Flag("ifNotArhImmidiately", &R::ifNotArhImmidiately);
  // Like NextArh, the keys from IsStarted to PercentDone are left out when the reloader looks for
  // edits. Whether a task is running or open in the editor is decided there by the flags of the
  // task in memory, not by the values stored here.
  v.Flag("IsStarted", &R::IsStarted);
  v.Flag("IsEdited", &R::IsEdited);
  v.Flag("StopTask", &R::StopTask);
  v.Flag("PauseTask", &R::PauseTask);
  v.Int("PercentDone", &R::PercentDone);
  // Targets 2 to 4 have Deep keys with the same numbers, and there is no Deep1. The WhatDeep keys
  // further down do start at 1. Code that builds key names from a number has to keep the two
  // ranges apart.
  v.Text("Target2", &R::Target2);
  v.Text("Target3", &R::Target3);
  v.Text("Target4", &R::Target4);
  v.Int("Deep2", &R::Deep2);
  v.Int("Deep3", &R::Deep3);
  v.Int("Deep4", &R::Deep4);
  v.Int("DeepFTP", &R::DeepFTP);
  // A scrambled key passes an enum value, not a member pointer, so the visitor itself must find
  // the record field that belongs to it. A new scrambled setting therefore needs a TScrambledField
  // value besides its line here.
  v.Scrambled("UserName", TScrambledField::kUserName);
  v.Scrambled("UserPassword", TScrambledField::kUserPassword);
  v.Int("WhatDeep1", &R::WhatDeep1);
  v.Int("WhatDeep2", &R::WhatDeep2);
  v.Int("WhatDeep3", &R::WhatDeep3);
  v.Int("WhatDeep4", &R::WhatDeep4);
  v.Int("WhatDeepFTP", &R::WhatDeepFTP);
  v.Text("BeforeRunDir", &R::BeforeRunDir);
  v.Text("AfterRunDir", &R::AfterRunDir);
  v.Text("BeforeRunParam", &R::BeforeRunParam);
  v.Text("AfterRunParam", &R::AfterRunParam);
  v.Int("BeforeRunWait", &R::BeforeRunWait);
  v.Int("AfterRunWait", &R::AfterRunWait);
  v.Int("BeforeRunWindow", &R::BeforeRunWindow);
  v.Int("AfterRunWindow", &R::AfterRunWindow);
  v.Flag("ResetArchiveBitOnZip", &R::ResetArchiveBitOnZip);
  v.Flag("DeleteFileAfterZip", &R::DeleteFileAfterZip);
  v.Flag("SkipIfArchiveBitNotSet", &R::SkipIfArchiveBitNotSet);
  v.Flag("IsError", &R::IsError);
  v.Flag("WasError", &R::WasError);
  v.Int("Action", &R::Action);
  v.Int("RepeatMin", &R::RepeatMin);
  // This flag and the number after it are stored independently: the list derives neither from the
  // other, so code that changes one has to see to the other itself.
  v.Flag("IfArhiveExistDeleteOld", &R::IfArhiveExistDeleteOld);
  v.Int("IfArhiveExistAction", &R::IfArhiveExistAction);
  // Also a runtime key for the reloader: a section that differs in AutoStart alone changes
  // nothing. If Target differs too, the section is read as a whole and replaces the task's record.
  v.Flag("AutoStart", &R::AutoStart);
  v.Flag("ExecuteZip", &R::ExecuteZip);
  v.Flag("UseInnerZip", &R::UseInnerZip);
  v.Flag("ShowIfAuto", &R::ShowIfAuto);
  v.Text("UseExtArh", &R::UseExtArh);
  // The editor's conditions page names its two edits after these keys and limits them to 255
  // characters. The list sets no limit of its own, so a visitor must cope with longer text from
  // the file.
  v.Text("RunIfExists", &R::RunIfExists);
  v.Text("RunIfNotExists", &R::RunIfNotExists);
  v.Scrambled("Password", TScrambledField::kPassword);
  v.Int("ArhEncryption", &R::ArhEncryption);
  v.Text("BeforePromt", &R::BeforePromt);
  v.Text("RunIfExistsErrorPromt", &R::RunIfExistsErrorPromt);
  v.Text("RunIfNotExistsErrorPromt", &R::RunIfNotExistsErrorPromt);
  v.Int("CompressMetod", &R::CompressMetod);
  // This pair has to come before the TextOr lines, because a reader that goes through the list
  // once needs both values in the record before it can fall back on them.
  v.Text("FileMsk_Prefix", &R::FileMsk_Prefix);
  v.Text("FileMsk_ArhDateFormat", &R::FileMsk_ArhDateFormat);
  // The fallback for masks 2 to 5 is the first mask, not the one before. With FileMsk_Prefix=A,
  // FileMsk2_Prefix=B and no FileMsk3_Prefix, the third prefix reads as A.
  v.TextOr("FileMsk2_Prefix", &R::FileMsk2_Prefix, &R::FileMsk_Prefix);
  v.TextOr("FileMsk2_ArhDateFormat", &R::FileMsk2_ArhDateFormat, &R::FileMsk_ArhDateFormat);
  v.TextOr("FileMsk3_Prefix", &R::FileMsk3_Prefix, &R::FileMsk_Prefix);
  v.TextOr("FileMsk3_ArhDateFormat", &R::FileMsk3_ArhDateFormat, &R::FileMsk_ArhDateFormat);
  v.TextOr("FileMsk4_Prefix", &R::FileMsk4_Prefix, &R::FileMsk_Prefix);
  v.TextOr("FileMsk4_ArhDateFormat", &R::FileMsk4_ArhDateFormat, &R::FileMsk_ArhDateFormat);
  v.TextOr("FileMsk5_Prefix", &R::FileMsk5_Prefix, &R::FileMsk_Prefix);
  v.TextOr("FileMsk5_ArhDateFormat", &R::FileMsk5_ArhDateFormat, &R::FileMsk_ArhDateFormat);
  v.Text("PortTxt", &R::PortTxt);
  v.Text("HostTxt", &R::HostTxt);
  v.Text("UserTxt", &R::UserTxt);
  // Protected is a different encoding from Scrambled. Swapping the call for either of them, or for
  // Text, would make the reader decode values already stored in the wrong way.
  v.Protected("PassTxt", &R::PassTxt);
  v.Flag("UseProxy", &R::UseProxy);
  v.Text("ProxyServer", &R::ProxyServer);
  v.Text("ProxyPort", &R::ProxyPort);
  v.Text("DirTxt", &R::DirTxt);
  v.Flag("CopyToFtp", &R::CopyToFtp);
  // Eight flags with a key each, not one combined number, so a further one needs its own field and
  // its own line.
  v.Flag("fnFileName", &R::fnFileName);
  v.Flag("fnDirName", &R::fnDirName);
  v.Flag("fnAttributes", &R::fnAttributes);
  v.Flag("fnSize", &R::fnSize);
  v.Flag("fnLastWrite", &R::fnLastWrite);
  v.Flag("fnLastAccess", &R::fnLastAccess);
  v.Flag("fnCreation", &R::fnCreation);
  v.Flag("fnSecurity", &R::fnSecurity);
  v.Time("ArhPeriod_BeginTime", &R::ArhPeriod_BeginTime);
  v.Int("ArhPeriod_PeriodID", &R::ArhPeriod_PeriodID);
  v.Int("ArhPeriod_EveryDay", &R::ArhPeriod_EveryDay);
  v.Int("ArhPeriod_EveryWeek", &R::ArhPeriod_EveryWeek);
  v.Int("ArhPeriod_EveryMonth", &R::ArhPeriod_EveryMonth);
  v.Flag("ArhPeriod_IsRepeat", &R::ArhPeriod_IsRepeat);
  v.Int("ArhPeriod_EveryMin", &R::ArhPeriod_EveryMin);
  v.Int("ArhPeriod_PeriodLong", &R::ArhPeriod_PeriodLong);
  v.Date("ArhPeriod_OneDate", &R::ArhPeriod_OneDate);
  // These three go through FlagString, not Text, so a visitor that treats all strings alike still
  // has to handle them apart.
  v.FlagString("DayOfWeek", &R::DayOfWeek);
  v.FlagString("DayOfMonth", &R::DayOfMonth);
  v.FlagString("MonthOfYear", &R::MonthOfYear);
  v.Int("ExecuteAfter", &R::ExecuteAfter);
  v.Int("ExecuteAfterKind", &R::ExecuteAfterKind);
  v.Int("RunBeforWaiting", &R::RunBeforWaiting);
  v.Int("RunAfterWaiting", &R::RunAfterWaiting);
  v.Int("NoticeBeforPeriod", &R::NoticeBeforPeriod);
  v.Flag("NB_NETSEND", &R::NB_NETSEND);
  v.Flag("NB_ShowWindow", &R::NB_ShowWindow);
  v.Text("NB_NetSend_User", &R::NB_NetSend_User);
  v.Text("NB_NetSend_Str", &R::NB_NetSend_Str);
  v.Text("NB_ShowWindow_Str", &R::NB_ShowWindow_Str);
  // Another runtime key: a difference in this one alone does not count as an edit.
  v.Flag("NB_AlreadyShow", &R::NB_AlreadyShow);
  v.Flag("StoreEmptyFolders", &R::StoreEmptyFolders);
  v.Flag("CopyAccessRights", &R::CopyAccessRights);
  v.Flag("StoreFullPathOnCopy", &R::StoreFullPathOnCopy);
  v.Flag("ContinueAfterLongFile", &R::ContinueAfterLongFile);
  v.Flag("OemConvert", &R::OemConvert);
  v.Flag("FTPPassive", &R::FTPPassive);
  v.Int("FTPProtocol", &R::FTPProtocol);
  v.Int("FTPSecurity", &R::FTPSecurity);
  v.Text("FTPCertSHA256", &R::FTPCertSHA256);
  v.Text("FTPCAFile", &R::FTPCAFile);
  v.Text("FTPKeyFile", &R::FTPKeyFile);
  // Stands among plain Text keys but is encoded like PassTxt; keep that when lines here are copied
  // or regrouped.
  v.Protected("FTPKeyPassphrase", &R::FTPKeyPassphrase);
  v.Text("FTPHostKeySHA256", &R::FTPHostKeySHA256);
  v.Flag("PromtShare", &R::PromtShare);
  v.Int("PSDefaultAction", &R::PSDefaultAction);
  v.Int("StopOnPercent", &R::StopOnPercent);
  v.Int("StopOnAfterFile", &R::StopOnAfterFile);
  v.Flag("StopOnlyCPULoad", &R::StopOnlyCPULoad);
  v.Int("StopCPUPercent", &R::StopCPUPercent);
  // The one key with an encoding to itself. A visitor needs a Priority method just for this line.
  v.Priority("ZipPriority", &R::ZipPriority);
  v.Time("ExecuteAfterTimeout", &R::ExecuteAfterTimeout);
  v.Flag("CheckDial", &R::CheckDial);
  v.Flag("RasHangUp", &R::RasHangUp);
  v.Text("RASDial", &R::RASDial);
  v.Flag("SendEMail", &R::SendEMail);
  v.Flag("SendLog", &R::SendLog);
  v.Flag("SavePath", &R::SavePath);
  v.Int("ArchiveOrCopy", &R::ArchiveOrCopy);
  v.Flag("SendZip", &R::SendZip);
  v.Text("SendAddress", &R::SendAddress);
  v.Text("SendSubj", &R::SendSubj);
  v.Flag("SendNet", &R::SendNet);
  v.Int("SE_When", &R::SE_When);
  v.Int("NS_When", &R::NS_When);
  v.Text("NetSend_user", &R::NetSend_user);
  v.Int("AlarmAfterDays", &R::AlarmAfterDays);
  v.DateTime("LastAttempt", &R::LastAttempt);
  v.Int("LastResult", &R::LastResult);
  v.Text("LastError", &R::LastError);
  v.Int("LastDuration", &R::LastDuration);
  v.Int("LastArchiveBytes", &R::LastArchiveBytes);
  v.DateTime("FirstPlanned", &R::FirstPlanned);
  v.Date("AlarmGiven", &R::AlarmGiven);
  // A new key needs a line in this list to be stored, read and compared. Its place decides where
  // it stands in a section; moving a line changes the section's text but not its settings, so the
  // reloader finds no edit in that.
  v.Flag("VerifyAfterZip", &R::VerifyAfterZip);
}

}  // namespace zem
