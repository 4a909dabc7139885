// The task file ArhTasks.bpd: an INI text file with one section per task,
// named by the task number, holding the 150 stored keys of task_keys.h.
#pragma once

#include <QString>

#include "core/ini_file.h"
#include "core/options.h"
#include "platform/platform.h"
#include "tasks/arh_list.h"

namespace zem {

inline constexpr char kTaskFileName[] = "ArhTasks.bpd";
// The longest value the reader takes; a longer one is cut.
inline constexpr int kMaxTaskValueLength = 20470;

// Writes the record's section into ini (in memory), every stored key in file
// order: an existing key is replaced in place, a new one appended. The three
// passwords go in scrambled and PassTxt encrypted; the record keeps its plain
// values. Fails only when PassTxt cannot be encrypted (key file), before any
// key is written.
platform::Status WriteTaskSection(const TArhRecord& record, TIniFile& ini);

// Reads one section into a record made by NewTaskRecord, each absent or
// unreadable key taking its value for a missing key (PromtShare and
// PSDefaultAction from the options). A value that is there but cannot be
// read, or an integer outside its key's range (kept as it is), is logged as
// a warning with the task number, the key and its line. Passwords in an old
// form are emptied with a message box; a PassTxt that does not decrypt reads
// empty with a warning in the log, its stored form kept in PassTxtKept for
// the next save.
TArhRecord ReadTaskSection(const TIniFile& ini, const QString& section, int number, const TOptions& options);

// The stored keys whose value in ini's section of the record's number is not
// the record's, in file order, compared in their stored forms (moments to
// the second, the FTP password in plain); "[N]" first when the section is
// missing. Logs nothing and asks nothing.
QStringList KeysThatDiffer(const TIniFile& ini, const TArhRecord& record, const TOptions& options);

// Logs, as warnings with the task number, what the reader of ini passed
// over: keys given twice, sections opened twice, lines that are no
// key=value, each with its lines; only those of one section when
// only_section is not null.
void LogTaskFileIssues(const TIniFile& ini, const QString& only_section = QString());

// Why ini cannot be read as tasks at all, naming the line and the section
// (a "[" without "]", a section that is no task number); empty when it can.
QString TaskFileDamage(const TIniFile& ini);

enum class TLoadResult {
  kLoaded,
  // The file is unreadable or a section name is not a number: the caller
  // must end the program (the tasks read so far stay in the list).
  kDestroyed,
};

// Reads every task of the list's home folder into the list, in file order,
// plans each one's next run and sets the task-number counter (1000, raised
// to every number read). A missing or empty file loads nothing. Sets the
// loading program flag while it runs. A key given twice, a section opened
// twice and a line that is no key=value are logged as warnings naming the
// task, the key and the lines. A file that cannot be read, holds binary
// data, a section that is no number or a "[" without "]" is destroyed: the
// error line and the message box name the line and the section.
TLoadResult LoadTasks(TArhList& list, const TOptions& options);

}  // namespace zem
