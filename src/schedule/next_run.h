// Next-run planning: decides from a task's schedule, the present moment and
// its last done run when the scheduler starts it next (NextArh, 0 = none),
// deactivates expired schedules and makes up missed runs.
//
// All planned moments are local wall-clock moments (days since 30.12.1899),
// so a daily task keeps its time of day across daylight-saving changes and
// never skips or doubles a day. Two rules mend the plain arithmetic there:
//  - a planned moment that falls into the hour skipped when clocks go
//    forward is stored as the first valid moment after it (the end of the
//    gap), so it runs once, as soon as the day reaches it;
//  - when the wall clock has gone back (the repeated hour), a moment at or
//    before the last done run is never planned again, so no planned moment
//    runs twice.
// Delays (kinds 4 to 7) are added to the real instant of "now", so they last
// as long as they say across a change.
//
// Everything here runs on the main thread. "Now" is read once per call from
// the platform clock (platform::Now(), the clock NowMoment() reads).
#pragma once

#include <QString>
#include <functional>

#include "core/moment.h"
#include "tasks/arh_record.h"
#include "tasks/plan_reason.h"

namespace zem {

// Plans the task's next automatic start in place: writes NextArh; clears
// IsStarted, IsEdited, NB_AlreadyShow and WasError; may deactivate an
// expired task (IsActive := false); clears AutoStart of an active task of
// kinds 0 to 3 and SourceChanged of a kind 7 task once it is planned; starts
// the folder watch of a kind 7 task through the watch handler. Kinds 4 and 5
// plan a run only for TPlanReason::kLoading, kind 6 only for kChainStart;
// for any other reason they plan none. Logs its lines with the task's number.
//
// A task whose settings cannot be scheduled (see ScheduleSettingsProblem)
// plans no run (NextArh := 0) and, when active, logs one warning per call;
// its settings and its IsActive flag are left as they are. A repeat interval
// below one minute switches only the repeat off (one warning per call).
void ComputeNextRun(TArhRecord& task, TPlanReason reason = TPlanReason::kNormal);

// The two steps of ComputeNextRun, exposed for the record's own tests and
// diagnostics. BaseNextRun writes the next regular moment into NextArh (not
// yet moved out of a skipped hour) and applies the end date. PrevRunTime
// replaces the regular moment held in NextArh by the regular moment before
// it (0 when that lies before the start date) and clears IsStarted, IsEdited
// and AutoStart. Both expect settings for which ScheduleSettingsProblem is
// empty.
void BaseNextRun(TArhRecord& task);
void PrevRunTime(TArhRecord& task);

// True when the scheduler tick should start the task now: it is active,
// neither started nor open in the editor, has a planned moment (NextArh != 0,
// for every kind: a task that plans nothing is never due) and now has reached
// it. now is the local moment of the tick (NowMoment()).
bool IsDue(const TArhRecord& task, TMoment now);

// Empty when the schedule settings are ones the editor can produce;
// otherwise a short Russian reason (unknown kind, fewer than 1 day or week,
// no weekday, no month, day of the month outside 1..31). A repeat interval
// below one minute is reported by RepeatSettingsProblem instead.
QString ScheduleSettingsProblem(const TArhRecord& task);
QString RepeatSettingsProblem(const TArhRecord& task);

// The local moment m itself when it exists in the process's time zone;
// when it falls into a skipped hour, the first valid moment after it.
TMoment FirstValidLocalMoment(TMoment m);

// Starts the folder watch of a kind 7 task (the box of folder watches; it
// does nothing for a task already watched). ComputeNextRun calls it; the
// program sets it once at start-up, an empty function removes it.
void SetWatchTaskHandler(std::function<void(TArhRecord&)> handler);

}  // namespace zem
