// Whether each task's backups work, for everyone who must know: the tray and
// the grid, the status command of monitoring plugins and the metrics file
// of a node exporter. A task is in trouble when its last run failed (and it
// is active, or was switched off by that failure) or when it is overdue: its
// last success (while it never succeeded, its first planned run) lies more
// than AlarmAfterDays back.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "core/moment.h"
#include "platform/platform.h"
#include "tasks/arh_list.h"

namespace zem {

enum class TTaskState { kOk, kWarning, kFailed };

// Whole days the task is overdue at now, 0 when it is not (inactive, no
// alarm set, within its days, or never planned yet).
int OverdueDays(const TArhRecord& task, TMoment now);
// The last booked run failed and that still matters: the task is active,
// or that failure switched it off. A task switched off by hand after a
// failure is quiet.
bool LastRunFailed(const TArhRecord& task);
TTaskState TaskState(const TArhRecord& task, TMoment now);

// The moment of the first planned run of a task with an overdue alarm is
// kept while it never succeeded, as the start of its overdue count; true
// when it was set now (the caller saves the task).
bool NoteFirstPlanned(TArhRecord& task);

// The status command. tasks: the numbers asked for, empty for all (in list
// order). Text: a header and one tab-separated line per task; JSON: an
// array of one object per task.
QString StatusText(const std::vector<const TArhRecord*>& tasks, TMoment now);
QString StatusJson(const std::vector<const TArhRecord*>& tasks, TMoment now);
// 0 all fine, 1 a task is overdue, 2 a task's last run failed.
int StatusExitCode(const std::vector<const TArhRecord*>& tasks, TMoment now);

// The Prometheus text exposition of every task, HELP and TYPE lines
// included.
QString MetricsText(const TArhList& list, TMoment now);
// Writes the metrics whole and renames them into place, so a reader (the
// node exporter's textfile collector) never sees half a file.
[[nodiscard]] platform::Status WriteMetricsFile(const QString& path, const TArhList& list, TMoment now);

// Unix time of a local moment, 0 for none.
qint64 UnixSeconds(TMoment m);

}  // namespace zem
