#include "schedule/next_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "core/log.h"
#include "core/translate.h"
#include "platform/platform.h"

namespace zem {
namespace {

// The calculation works on whole milliseconds of local wall-clock time since
// 30.12.1899: integer arithmetic keeps slot boundaries and "now > next"
// comparisons exact, where day fractions would round either way.
using Ms = int64_t;
constexpr Ms kSecond = 1000;
constexpr Ms kMinute = 60 * kSecond;
constexpr Ms kHour = 60 * kMinute;
constexpr Ms kDay = 24 * kHour;

// Moments outside the years 1 to 9999 cannot be shown or stored; a
// hand-edited value out there is clamped before any arithmetic so nothing
// overflows.
const Ms kFirstMs = static_cast<Ms>(EncodeDate(1, 1, 1)) * kDay;
const Ms kLastMs = (static_cast<Ms>(EncodeDate(9999, 12, 31)) + 1) * kDay - 1;

// The largest step back of the wall clock that is taken for a
// daylight-saving change (one hour in use today, two with double summer
// time). A last run further ahead of the clock means the clock was corrected,
// and planning follows the clock.
constexpr Ms kClockStepBack = 2 * kHour;

std::function<void(TArhRecord&)>& WatchHandler() {
  static std::function<void(TArhRecord&)> handler;
  return handler;
}

Ms ToMs(TMoment m) {
  if (!std::isfinite(m)) return 0;
  const double ms = std::round(m * kMSecsPerDay);
  if (ms <= static_cast<double>(kFirstMs)) return kFirstMs;
  if (ms >= static_cast<double>(kLastMs)) return kLastMs;
  return static_cast<Ms>(ms);
}

TMoment FromMs(Ms ms) { return static_cast<double>(ms) / kMSecsPerDay; }

Ms FloorDiv(Ms a, Ms b) {
  Ms q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Whole day number and the time of day of a moment.
Ms DayOf(Ms ms) { return FloorDiv(ms, kDay); }
Ms TimeOf(Ms ms) { return ms - DayOf(ms) * kDay; }

// 1 = Sunday ... 7 = Saturday; day 0 (30.12.1899) was a Saturday.
int Weekday(Ms day) { return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1; }
constexpr int kSunday = 1;
constexpr int kMonday = 2;

// Weeks run from Monday to Sunday.
Ms MondayOf(Ms day) { return day - (Weekday(day) + 5) % 7; }

Ms MsFromTimePoint(std::chrono::system_clock::time_point tp) { return ToMs(MomentFromTimePoint(tp)); }

// "Now" of one calculation. real is the wall clock; plan is what the
// calculation compares with: the wall clock, or just after the last done run
// while the clock stands back in a repeated hour, so that a moment that
// already ran is not planned again.
struct TNow {
  std::chrono::system_clock::time_point instant;
  Ms real = 0;
  Ms plan = 0;
};

TNow ReadNow(const TArhRecord& task) {
  TNow now;
  now.instant = platform::Now();
  now.real = MsFromTimePoint(now.instant);
  now.plan = now.real;
  const Ms last = ToMs(task.LastArh);
  if (task.LastArh != 0 && last >= now.real && last - now.real <= kClockStepBack) now.plan = last + 1;
  return now;
}

Ms BeginOf(const TArhRecord& task) { return TimeOf(ToMs(task.ArhPeriod_BeginTime)); }
Ms StartDay(const TArhRecord& task) { return DayOf(ToMs(task.ArhStartDate)); }
Ms DelayOf(const TArhRecord& task) { return TimeOf(ToMs(task.ExecuteAfterTimeout)); }

bool WeekdayAllowed(const TArhRecord& task, Ms day) { return task.DayOfWeek[Weekday(day) - 1]; }
bool MonthAllowed(const TArhRecord& task, Ms month_index) {
  return task.MonthOfYear[static_cast<size_t>(((month_index % 12) + 12) % 12)];
}

// Months counted as year * 12 + (month - 1).
Ms MonthIndexOf(Ms day) {
  int y, m, d;
  DecodeDate(static_cast<double>(day), &y, &m, &d);
  return static_cast<Ms>(y) * 12 + (m - 1);
}

// Day D of a month; a month without that day gives its last day. Each month
// is clamped on its own, so a task on the 31st still runs on the 31st after a
// shorter month.
Ms DayOfMonthDay(Ms month_index, int day_of_month) {
  const int y = static_cast<int>(FloorDiv(month_index, 12));
  const int m = static_cast<int>(month_index - static_cast<Ms>(y) * 12) + 1;
  if (y < 1) return DayOf(kFirstMs);
  if (y > 9999) return DayOf(kLastMs);
  const int d = std::min(day_of_month, DaysInMonth(y, m));
  return static_cast<Ms>(EncodeDate(y, m, d));
}

QString TimeText(Ms ms) { return TimeToStr(FromMs(ms)); }

QString ExpiredText() { return TTr::tr("Срок действия задания истек, задание заблокировано"); }
QString MissedText() {
  return TTr::tr(
      "Обнаружено невыполнение задания в соответствии с настройкой задание будет выполнено немедленно");
}

void LogBadSchedule(const TArhRecord& task, const QString& problem) {
  if (task.IsActive)
    AddToLog(
        kLogWarning, task.Number,
        TTr::tr("Ошибка в расписании задания (%1), задание не будет выполняться по расписанию").arg(problem));
}

// End date of kinds 0 to 2: a next moment after the last day deactivates.
Ms ApplyEndDate(TArhRecord& task, Ms next) {
  if (task.isEnd && DayOf(ToMs(task.ArhEndDate)) < DayOf(next)) {
    task.IsActive = false;
    return 0;
  }
  return next;
}

Ms BaseDaily(TArhRecord& task, Ms now) {
  const Ms n = task.ArhPeriod_EveryDay;
  Ms next = StartDay(task) * kDay + BeginOf(task);
  const Ms today = DayOf(now);
  if (today >= DayOf(next)) next += ((today - DayOf(next)) / n) * n * kDay;
  if (now > next) next += n * kDay;
  return ApplyEndDate(task, next);
}

// The first allowed weekday from day on (at most a week ahead).
Ms NextAllowedWeekday(const TArhRecord& task, Ms day) {
  for (int i = 0; i < 7 && !WeekdayAllowed(task, day); ++i) ++day;
  return day;
}

Ms BaseWeekly(TArhRecord& task, Ms now) {
  const Ms period = 7 * static_cast<Ms>(task.ArhPeriod_EveryWeek);
  const Ms begin = BeginOf(task);
  const Ms first = NextAllowedWeekday(task, StartDay(task));
  const Ms today = DayOf(now);
  Ms day = first;
  if (today >= first) {
    // Active weeks are the week of the first allowed day and every N-th
    // week after it; the weeks between are idle.
    const Ms m0 = MondayOf(first);
    const Ms m = m0 + ((today - m0) / period) * period;
    if (today - m > 6) {
      day = NextAllowedWeekday(task, m + period);
    } else {
      const Ms next_period = MondayOf(today) + period;
      Ms cand = now >= today * kDay + begin ? today + 1 : today;
      if (cand == m + 7) {
        // Past the end of the active week: the Monday after it opens an idle
        // week unless every week is active, so the next active week's first
        // allowed day is next.
        day = NextAllowedWeekday(task, next_period);
      } else if (Weekday(cand) == kMonday && WeekdayAllowed(task, cand)) {
        day = cand;
      } else {
        if (Weekday(cand) == kMonday) ++cand;
        for (int i = 0; i < 7 && Weekday(cand) != kMonday && !WeekdayAllowed(task, cand); ++i) ++cand;
        day = Weekday(cand) == kMonday ? NextAllowedWeekday(task, next_period) : cand;
      }
    }
  }
  Ms next = day * kDay + begin;
  if (now > next) next = NextAllowedWeekday(task, day + 1) * kDay + begin;
  return ApplyEndDate(task, next);
}

Ms BaseMonthly(TArhRecord& task, Ms now) {
  const int d = task.ArhPeriod_EveryMonth;
  const Ms begin = BeginOf(task);
  const Ms start = StartDay(task);
  int sy, sm, sd;
  DecodeDate(static_cast<double>(start), &sy, &sm, &sd);
  Ms k = MonthIndexOf(start);
  if (sd > d) ++k;
  // Every month before the present one has its day D behind now, so the
  // search starts at the present month at the latest; with one allowed month
  // it ends within thirteen months.
  k = std::max(k, MonthIndexOf(DayOf(now)));
  for (int i = 0; i < 26; ++i, ++k) {
    const Ms next = DayOfMonthDay(k, d) * kDay + begin;
    if (MonthAllowed(task, k) && now <= next) return ApplyEndDate(task, next);
  }
  return kLastMs;  // only past the year 9999
}

Ms BaseOnce(const TArhRecord& task, Ms now) {
  const Ms next = DayOf(ToMs(task.ArhPeriod_OneDate)) * kDay + BeginOf(task);
  return now > next ? 0 : next;
}

// Kinds 4 to 7 have no regular moment; their end date counts from today.
void EndDateOfTriggered(TArhRecord& task, Ms now) {
  if (task.isEnd && DayOf(ToMs(task.ArhEndDate)) < DayOf(now)) {
    task.IsActive = false;
    AddToLog(kLogWarning, task.Number, ExpiredText());
  }
}

Ms Base(TArhRecord& task, const TNow& now) {
  switch (task.ArhPeriod_PeriodID) {
    case 0:
      return BaseDaily(task, now.plan);
    case 1:
      return BaseWeekly(task, now.plan);
    case 2:
      return BaseMonthly(task, now.plan);
    case 3:
      return BaseOnce(task, now.plan);
    default:
      EndDateOfTriggered(task, now.real);
      return 0;
  }
}

Ms Prev(TArhRecord& task, Ms n0, const TNow& now) {
  task.IsStarted = false;
  task.IsEdited = false;
  task.AutoStart = false;
  const Ms begin = BeginOf(task);
  const Ms start = StartDay(task);
  Ms prev = n0;
  switch (task.ArhPeriod_PeriodID) {
    case 0: {
      Ms day = DayOf(n0) - task.ArhPeriod_EveryDay;
      if (start > day) day = start;
      prev = day * kDay + begin;
      break;
    }
    case 1: {
      const Ms period = 7 * static_cast<Ms>(task.ArhPeriod_EveryWeek);
      const Ms d0 = DayOf(n0);
      Ms p = d0 - period;
      Ms best = p;
      // The rest of the previous active week, then the days of the next
      // active week before n0: two weeks at most.
      for (int i = 0; i < 32 && p < d0; ++i) {
        p = Weekday(p) == kSunday ? p - 6 + period : p + 1;
        if (WeekdayAllowed(task, p) && p < d0) best = p;
      }
      prev = best * kDay + begin;
      break;
    }
    case 2: {
      Ms k = MonthIndexOf(DayOf(n0)) - 1;
      for (int i = 0; i < 12 && !MonthAllowed(task, k); ++i) --k;
      prev = DayOfMonthDay(k, task.ArhPeriod_EveryMonth) * kDay + begin;
      break;
    }
    case 3:
      prev = DayOf(ToMs(task.ArhPeriod_OneDate)) * kDay + begin;
      if (now.plan < prev) prev = 0;
      return prev;
    default:
      break;
  }
  if (prev != 0 && DayOf(prev) < start) prev = 0;
  return prev;
}

// The stored form of a planned moment: out of a skipped hour, and 0 when it
// lies past the last moment that can be stored.
Ms Planned(const TArhRecord& task, Ms ms) {
  if (ms == 0) return 0;
  if (ms >= kLastMs) {
    LogBadSchedule(task, TTr::tr("следующий запуск позже 31.12.9999"));
    return 0;
  }
  return ToMs(FirstValidLocalMoment(FromMs(ms)));
}

// A delay of kinds 4 to 7 is real time: added to the instant, then read as a
// local moment.
Ms AfterDelay(const TArhRecord& task, const TNow& now) {
  return MsFromTimePoint(now.instant + std::chrono::milliseconds(DelayOf(task)));
}

void PlanAtStart(TArhRecord& task, const TNow& now, TPlanReason reason) {
  Base(task, now);
  task.NextArh = 0;
  if (reason != TPlanReason::kLoading || !task.IsActive) return;
  if (StartDay(task) > DayOf(now.real)) return;
  const QString delay = TimeText(DelayOf(task));
  if (task.ArhPeriod_PeriodID == 4) {
    AddToLog(kLogInfo, task.Number,
             TTr::tr("Обнаружено задание выполняемое при загрузке в соответствии с настройкой задание будет "
                     "выполнено c задержкой: %1")
                 .arg(delay));
    task.NextArh = FromMs(AfterDelay(task, now));
    return;
  }
  const QString days = QString::number(task.ArhPeriod_EveryDay);
  const QString last = DateTimeToStr(task.LastArh);
  if (DayOf(ToMs(task.LastArh)) + task.ArhPeriod_EveryDay > DayOf(now.real)) {
    AddToLog(kLogWarning, task.Number,
             TTr::tr("Обнаружено задание выполняемое при загрузке (один раз в %1 дн.), последняя архивация "
                     "была %2 задание уже выполнялось в указанный период")
                 .arg(days, last));
    return;
  }
  AddToLog(
      kLogInfo, task.Number,
      TTr::tr("Обнаружено задание выполняемое при загрузке (один раз в %1 дн.), последняя архивация была "
              "%2 задание будет выполнено c задержкой: %3")
          .arg(days, last, delay));
  task.NextArh = FromMs(AfterDelay(task, now));
}

void PlanChained(TArhRecord& task, const TNow& now, TPlanReason reason) {
  Base(task, now);
  task.NextArh = 0;
  if (reason != TPlanReason::kChainStart || !task.IsActive) return;
  if (StartDay(task) > DayOf(now.real)) return;
  AddToLog(
      kLogInfo, task.Number,
      TTr::tr("Обнаружено задание выполняемое после выполнения задания %1 задание будет выполнено через %2")
          .arg(QString::number(task.ExecuteAfter), TimeText(DelayOf(task))));
  task.NextArh = FromMs(AfterDelay(task, now));
}

void Watch(TArhRecord& task) {
  if (WatchHandler()) WatchHandler()(task);
}

void PlanOnChange(TArhRecord& task, const TNow& now) {
  Base(task, now);
  task.NextArh = 0;
  if (!task.SourceChanged) {
    if (task.IsActive) Watch(task);
    return;
  }
  // An inactive task keeps the change seen for when it is activated.
  if (!task.IsActive) return;
  task.SourceChanged = false;
  if (StartDay(task) > DayOf(now.real)) {
    Watch(task);
    return;
  }
  AddToLog(kLogInfo, task.Number,
           TTr::tr("Обнаружено изменение в директориях источника, задание будет выполнено через %1")
               .arg(TimeText(DelayOf(task))));
  task.NextArh = FromMs(AfterDelay(task, now));
}

void PlanRegular(TArhRecord& task, const TNow& now) {
  if (!task.IsActive) {
    task.NextArh = 0;
    return;
  }
  const Ms next = Base(task, now);
  if (!task.IsActive) {
    task.NextArh = 0;
    AddToLog(kLogWarning, task.Number, ExpiredText());
    return;
  }
  Ms prev = Prev(task, next, now);
  bool repeat = task.ArhPeriod_IsRepeat;
  if (repeat && !RepeatSettingsProblem(task).isEmpty()) {
    AddToLog(kLogWarning, task.Number,
             TTr::tr("Ошибка в расписании задания (%1), повтор в течение дня не выполняется")
                 .arg(RepeatSettingsProblem(task)));
    repeat = false;
  }
  const Ms delta = static_cast<Ms>(task.ArhPeriod_EveryMin) * kMinute;
  const Ms window = static_cast<Ms>(task.ArhPeriod_PeriodLong) * kMinute;
  const Ms plan = now.plan;
  Ms result = next;

  if (prev != 0 && task.ArhPeriod_PeriodID == 3) {
    if (next != 0) {
      result = next;
    } else {
      bool planned = false;
      if (repeat) {
        const Ms s = prev + (std::min(window, plan - prev) / delta + 1) * delta;
        if (plan <= s && s <= prev + window) {
          result = s;
          planned = true;
        }
      }
      if (!planned) {
        if (task.IsActive && task.LastArh == 0 && task.ifNotArhImmidiately) {
          AddToLog(kLogError, task.Number, MissedText());
          result = now.real;
        } else {
          result = 0;
          task.IsActive = false;
          AddToLog(kLogWarning, task.Number, ExpiredText());
        }
      }
    }
  } else if (prev != 0) {
    // Only a regular start already reached opens a repeat window; before the
    // first start of the schedule there is no slot to repeat.
    if (repeat && prev <= plan) {
      const Ms s = prev + (std::min({next - prev, plan - prev, window}) / delta + 1) * delta;
      if (s <= next && plan <= s && s <= prev + window) {
        result = s;
        prev = s - delta;
      }
    }
  }

  if (task.ArhPeriod_PeriodID != 3 && task.IsActive && task.ifNotArhImmidiately && prev != 0 &&
      prev > ToMs(task.LastArh) && prev <= plan) {
    AddToLog(kLogError, task.Number, MissedText());
    result = now.real;
  }
  task.NextArh = FromMs(Planned(task, result));
}

}  // namespace

QString ScheduleSettingsProblem(const TArhRecord& task) {
  const int kind = task.ArhPeriod_PeriodID;
  if (kind < 0 || kind > 7) return TTr::tr("неизвестный вид расписания %1").arg(kind);
  if ((kind == 0 || kind == 5) && task.ArhPeriod_EveryDay < 1) return TTr::tr("число дней меньше 1");
  if (kind == 1) {
    if (task.ArhPeriod_EveryWeek < 1) return TTr::tr("число недель меньше 1");
    if (std::none_of(task.DayOfWeek.begin(), task.DayOfWeek.end(), [](bool b) { return b; }))
      return TTr::tr("не выбран ни один день недели");
  }
  if (kind == 2) {
    if (task.ArhPeriod_EveryMonth < 1 || task.ArhPeriod_EveryMonth > 31)
      return TTr::tr("день месяца вне пределов 1..31");
    if (std::none_of(task.MonthOfYear.begin(), task.MonthOfYear.end(), [](bool b) { return b; }))
      return TTr::tr("не выбран ни один месяц");
  }
  return {};
}

QString RepeatSettingsProblem(const TArhRecord& task) {
  if (task.ArhPeriod_IsRepeat && task.ArhPeriod_PeriodID >= 0 && task.ArhPeriod_PeriodID <= 3 &&
      task.ArhPeriod_EveryMin < 1)
    return TTr::tr("интервал повтора меньше 1 мин.");
  return {};
}

TMoment FirstValidLocalMoment(TMoment m) {
  using std::chrono::hours;
  using std::chrono::milliseconds;
  const Ms wall = ToMs(m);
  if (wall <= kFirstMs || wall >= kLastMs) return m;
  // Beyond what the system clock can count no time zone rule is known.
  if (m >= EncodeDate(2200, 1, 1) || m < EncodeDate(1700, 1, 1)) return m;
  const auto tp = TimePointFromMoment(m);
  if (MsFromTimePoint(tp) == wall) return m;
  // m lies in a gap. Near a gap local time rises with real time, so the
  // first instant whose local time reaches m is the end of the gap; mktime
  // placed m within the gap's length of it.
  auto lo = tp - hours(3);
  auto hi = tp + hours(3);
  if (MsFromTimePoint(lo) >= wall || MsFromTimePoint(hi) < wall) return m;
  while (hi - lo > milliseconds(1)) {
    const auto mid = lo + (hi - lo) / 2;
    if (MsFromTimePoint(mid) >= wall)
      hi = mid;
    else
      lo = mid;
  }
  const Ms after = MsFromTimePoint(hi);
  return after > wall && after - wall <= 3 * kHour ? FromMs(after) : m;
}

void SetWatchTaskHandler(std::function<void(TArhRecord&)> handler) { WatchHandler() = std::move(handler); }

void BaseNextRun(TArhRecord& task) {
  const TNow now = ReadNow(task);
  task.NextArh = FromMs(Base(task, now));
}

void PrevRunTime(TArhRecord& task) {
  const TNow now = ReadNow(task);
  const bool none = task.NextArh == 0 && task.ArhPeriod_PeriodID != 3;
  const Ms prev = Prev(task, none ? 0 : ToMs(task.NextArh), now);
  task.NextArh = none ? 0 : FromMs(prev);
}

void ComputeNextRun(TArhRecord& task, TPlanReason reason) {
  task.IsStarted = false;
  task.IsEdited = false;
  task.NB_AlreadyShow = false;
  task.WasError = false;
  const QString problem = ScheduleSettingsProblem(task);
  if (!problem.isEmpty()) {
    task.NextArh = 0;
    LogBadSchedule(task, problem);
    return;
  }
  const TNow now = ReadNow(task);
  switch (task.ArhPeriod_PeriodID) {
    case 4:
    case 5:
      PlanAtStart(task, now, reason);
      break;
    case 6:
      PlanChained(task, now, reason);
      break;
    case 7:
      PlanOnChange(task, now);
      break;
    default:
      PlanRegular(task, now);
      break;
  }
}

bool IsDue(const TArhRecord& task, TMoment now) {
  return task.IsActive && !task.IsStarted && !task.IsEdited && task.NextArh != 0 &&
         ToMs(now) >= ToMs(task.NextArh);
}

}  // namespace zem
