// The one-time conversion of a version 1.7 task file: ArhTasks.dat, binary
// records of 6952 bytes, with the include and exclude mask lists kept one
// line per task in Zembrel.FM1 and Zembrel.FM2. The converted tasks are
// written to ArhTasks.bpd and the old file is kept as ArhTasks.bak.
#pragma once

#include <QString>

#include "core/options.h"
#include "tasks/arh_list.h"

namespace zem {

inline constexpr char kOldTaskFileName[] = "ArhTasks.dat";
inline constexpr char kOldTaskBackupName[] = "ArhTasks.bak";
inline constexpr char kOldIncludeListName[] = "Zembrel.FM1";
inline constexpr char kOldExcludeListName[] = "Zembrel.FM2";
inline constexpr int kOldTaskRecordSize = 6952;

// True when the start must convert: ArhTasks.dat exists and ArhTasks.bpd
// does not.
bool ShouldConvertOldTaskFile(const QString& home_folder);

enum class TConvertResult { kConverted, kFailed };

// Converts the 1.7 files of the list's home folder into the list and the
// task file, numbering the tasks from 1001, and tells the user the outcome
// with a message box. The program ends after it either way.
TConvertResult ConvertOldTaskFile(TArhList& list, const TOptions& options);

}  // namespace zem
