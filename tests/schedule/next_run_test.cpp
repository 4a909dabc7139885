/*
 * Checks how the next run of a task is planned, on a fixed clock in the Berlin time zone. A table
 * of cases sets up one record each, calls ComputeNextRun and compares the planned moment, the
 * active flag, the log line and the number of watch requests. Further tests cover the due check,
 * local times that do not exist, and a simulated scheduler loop that runs through clock changes.
 * The last test feeds in extreme settings and asks only for a sane result. The tests share a
 * fixture that must set the zone, the clock and the log and watch hooks before a date is parsed or
 * a plan is made.
 */
#include "schedule/next_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/program_flags.h"
#include "platform/platform.h"

namespace zem {
namespace {

using Clock = std::chrono::system_clock;

// EXPECT does not stop the test on text that fails to parse: the failure is recorded with the text
// and the helper still returns a value.
TMoment D(const char* text) {
  TMoment m = 0;
  EXPECT_TRUE(TryStrToDateTime(QString::fromUtf8(text), &m)) << text;
  return m;
}
TMoment T(const char* text) {
  TMoment m = 0;
  EXPECT_TRUE(TryStrToTime(QString::fromUtf8(text), &m)) << text;
  return m;
}

// "dd.MM.yyyy H:mm:ss" is local time; "Z yyyy-mm-dd hh:mm:ss" is UTC, for the
// instants of a repeated hour that local text cannot name.
Clock::time_point Instant(const std::string& text) {
  // rfind with position 0 can match only at the start of the text, so this is a prefix test that
  // does not search the rest.
  if (text.rfind("Z ", 0) == 0) {
    std::tm tm{};
    EXPECT_EQ(std::sscanf(text.c_str() + 2, "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                          &tm.tm_hour, &tm.tm_min, &tm.tm_sec),
              6)
        << text;
    // struct tm counts years from 1900 and months from 0, so 2025-10 as read must become 125 and
    // 9.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm reads the fields as UTC whatever TZ says. "Z 2025-10-26 01:10:00" is therefore 2:10
    // in Berlin after the clocks went back, the second pass of that hour, while 00:10 UTC would be
    // 2:10 in the first pass.
    return Clock::from_time_t(timegm(&tm));
  }
  // Local text is turned into an instant by way of the current time zone, so TZ must be set before
  // this is called.
  return TimePointFromMoment(D(text.c_str()));
}

struct TLine {
  int severity;
  QString line;
};

// Holds the process-wide state the tests depend on: the time zone, the clock, the log echo and the
// watch handler. SetUp replaces it and TearDown puts it back, so one test cannot influence the
// next. The hooks capture this fixture, so they must be removed before it is destroyed.
class NextRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable. An absent TZ is kept as nullopt, apart from one that is set but empty,
    // so TearDown can tell whether to set or unset it.
    saved_tz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    // tzset makes the C library take over the new TZ; each change of the variable here is followed
    // by it, as some conversion functions need not look at the variable again by themselves.
    tzset();
    SetLogEcho([this](const QString& line, int severity) { lines_.push_back({severity, line}); });
    SetWatchTaskHandler([this](TArhRecord&) { ++watch_calls_; });
  }
  void TearDown() override {
    SetLogEcho({});
    SetWatchTaskHandler({});
    platform::SetClockForTests({});
    if (saved_tz_)
      setenv("TZ", saved_tz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // The installed clock reads now_ at each call instead of holding a copy. Code that later changes
  // now_ directly, as Simulate and the hand-edited settings test do, moves the clock without
  // calling this again.
  void SetNow(Clock::time_point tp) {
    now_ = tp;
    platform::SetClockForTests([this] { return now_; });
  }
  // The starting point for the tests: kind 0, 10:00, from 01.01.2024. Fields not set here keep the
  // defaults of TArhRecord, and a case changes only what it is about. The number 1001 returns in
  // the expected log lines.
  static TArhRecord Daily() {
    TArhRecord r;
    r.Number = 1001;
    r.ArhPeriod_PeriodID = 0;
    r.ArhPeriod_BeginTime = T("10:00:00");
    r.ArhStartDate = D("01.01.2024");
    return r;
  }

  std::optional<std::string> saved_tz_;
  Clock::time_point now_;
  std::vector<TLine> lines_;
  int watch_calls_ = 0;
};

// A NextArh of 0 means that nothing is planned. It becomes an empty string so that it can be
// compared directly with the empty next of a table case.
std::string NextText(const TArhRecord& r) {
  return r.NextArh == 0 ? "" : DateTimeToStr(r.NextArh).toStdString();
}

const char* kExpired = "Срок действия задания истек, задание заблокировано";
const char* kMissed =
    "Обнаружено невыполнение задания в соответствии с настройкой задание будет выполнено немедленно";

// Must differ from the real severities, which ScheduleTable uses as indexes from 0 into its tag
// list.
enum { kNone = -1 };

// One row of the table. setup changes a fresh Daily() record, and now is read by Instant, so it
// may be local or UTC text. The rows are filled by position: to give chain a value, a row must
// also give loading, and to give watches a value it must give both.
struct TCase {
  const char* name;
  std::function<void(TArhRecord&)> setup;
  const char* now;
  const char* next;  // "" = none planned, "=now" = the present moment
  bool active;
  int severity;  // kNone: no log line
  const char* log;
  bool loading = false;  // planned as the task file is read
  bool chain = false;    // planned as the task before it has ended
  int watches = 0;
};

// Clears all days first, so the list is the full selection and not an addition. Days run from 1 to
// 7 because d - 1 is the index: 2 and 5 set entries 1 and 4, Monday and Thursday. A 0 or an 8
// would fall outside the array.
void Weekdays(TArhRecord& r, std::initializer_list<int> days) {  // 1 = Sunday
  r.DayOfWeek.fill(false);
  for (int d : days) r.DayOfWeek[d - 1] = true;
}
// Works like Weekdays with months 1 to 12, where 1 is January and sets entry 0.
void Months(TArhRecord& r, std::initializer_list<int> months) {
  r.MonthOfYear.fill(false);
  for (int m : months) r.MonthOfYear[m - 1] = true;
}
// Both values are minutes, and the window counts from the begin time with its end included. With
// 10:00, every 30 and window 120, the slots are 10:00, 10:30, 11:00, 11:30 and 12:00.
void Repeat(TArhRecord& r, int every, int window) {
  r.ArhPeriod_IsRepeat = true;
  r.ArhPeriod_EveryMin = every;
  r.ArhPeriod_PeriodLong = window;
}

// Europe/Berlin: clocks went forward 30.03.2025 2:00 -> 3:00 and back
// 26.10.2025 3:00 -> 2:00 (1:00 UTC).
const std::vector<TCase>& Cases() {
  // The table holds only text and functions. The dates inside the setup functions are parsed when
  // a row is run, so they use the zone set by the fixture, and a parse failure is reported under
  // the name of that row.
  static const std::vector<TCase> cases = {
      // Kind 0: every N days.
      {"daily before begin time", [](TArhRecord&) {}, "15.05.2025 9:00:00", "15.05.2025 10:00:00", true, kNone, ""},
      {"daily after begin time", [](TArhRecord&) {}, "15.05.2025 10:30:00", "16.05.2025 10:00:00", true, kNone, ""},
      {"daily missed run made up",
       [](TArhRecord& r) {
         // The make-up needs both the flag and a passed slot newer than the last run. Here the
         // slot of 15.05 at 10:00 has passed and the last run was on 14.05, so the task is planned
         // for now, 10:30.
         r.ifNotArhImmidiately = true;
         r.LastArh = D("14.05.2025 10:00:00");
       },
       "15.05.2025 10:30:00", "=now", true, kLogError, kMissed},
      {"daily run already done today",
       [](TArhRecord& r) {
         r.ifNotArhImmidiately = true;
         r.LastArh = D("15.05.2025 10:00:00");
       },
       "15.05.2025 10:30:00", "16.05.2025 10:00:00", true, kNone, ""},
      {"every third day",
       [](TArhRecord& r) {
         // Days are counted from the start date: 01.03, 04.03, 07.03. On 05.03 the next one is
         // 07.03, not three days after now.
         r.ArhPeriod_EveryDay = 3;
         r.ArhStartDate = D("01.03.2025");
         r.ArhPeriod_BeginTime = T("8:00:00");
       },
       "05.03.2025 12:00:00", "07.03.2025 8:00:00", true, kNone, ""},
      {"start tomorrow is no missed run",
       [](TArhRecord& r) {
         r.ArhStartDate = D("16.05.2025");
         r.ifNotArhImmidiately = true;
       },
       "15.05.2025 12:00:00", "16.05.2025 10:00:00", true, kNone, ""},
      {"end date yesterday expires", [](TArhRecord& r) { r.isEnd = true, r.ArhEndDate = D("14.05.2025"); },
       "15.05.2025 9:00:00", "", false, kLogWarning, kExpired},
      {"end date today, run still ahead", [](TArhRecord& r) { r.isEnd = true, r.ArhEndDate = D("15.05.2025"); },
       "15.05.2025 9:00:00", "15.05.2025 10:00:00", true, kNone, ""},
      {"end date today, run passed", [](TArhRecord& r) { r.isEnd = true, r.ArhEndDate = D("15.05.2025"); },
       "15.05.2025 11:00:00", "", false, kLogWarning, kExpired},
      {"inactive plans nothing", [](TArhRecord& r) { r.IsActive = false; }, "15.05.2025 9:00:00", "", false, kNone,
       ""},
      {"year end", [](TArhRecord& r) { r.ArhPeriod_BeginTime = T("23:30:00"); }, "31.12.2024 23:45:00",
       "01.01.2025 23:30:00", true, kNone, ""},
      {"leap day", [](TArhRecord&) {}, "28.02.2024 12:00:00", "29.02.2024 10:00:00", true, kNone, ""},
      {"every 2 days over a leap day", [](TArhRecord& r) { r.ArhPeriod_EveryDay = 2, r.ArhStartDate = D("27.02.2024"); },
       "27.02.2024 11:00:00", "29.02.2024 10:00:00", true, kNone, ""},
      {"daily into the day clocks go forward", [](TArhRecord&) {}, "29.03.2025 10:30:00", "30.03.2025 10:00:00", true,
       kNone, ""},
      {"daily into the day clocks go back", [](TArhRecord&) {}, "25.10.2025 10:30:00", "26.10.2025 10:00:00", true,
       kNone, ""},
      {"planned in the skipped hour runs at its end", [](TArhRecord& r) { r.ArhPeriod_BeginTime = T("2:30:00"); },
       "30.03.2025 1:00:00", "30.03.2025 3:00:00", true, kNone, ""},
      {"skipped-hour run done, next day as usual",
       [](TArhRecord& r) {
         // 2:30 does not exist on this day and is moved to 3:00. The run at 3:00 must count as the
         // run of the 2:30 slot, or the make-up flag would start the task a second time one second
         // later.
         r.ArhPeriod_BeginTime = T("2:30:00");
         r.ifNotArhImmidiately = true;
         r.LastArh = D("30.03.2025 3:00:00");
       },
       "30.03.2025 3:00:01", "31.03.2025 2:30:00", true, kNone, ""},
      {"repeated hour: a run of the first pass is not planned again",
       [](TArhRecord& r) {
         // 01:10 UTC is 2:10 in the second pass, so by the wall clock 2:30 is still ahead. Only
         // LastArh shows that the slot of this day was used in the first pass; without that check
         // the task would run twice.
         r.ArhPeriod_BeginTime = T("2:30:00");
         r.LastArh = D("26.10.2025 2:30:00");
       },
       "Z 2025-10-26 01:10:00", "27.10.2025 2:30:00", true, kNone, ""},
      {"repeated hour: a task that did not run yet runs once",
       [](TArhRecord& r) {
         // The same instant as in the row above, but the last run was the day before. The 2:30 of
         // the second pass is therefore still free and is planned.
         r.ArhPeriod_BeginTime = T("2:30:00");
         r.LastArh = D("25.10.2025 2:30:00");
       },
       "Z 2025-10-26 01:10:00", "26.10.2025 2:30:00", true, kNone, ""},
      {"a clock set back by a day follows the clock",
       [](TArhRecord& r) { r.LastArh = D("16.05.2025 10:00:00"); }, "15.05.2025 9:00:00", "15.05.2025 10:00:00", true,
       kNone, ""},

      // Kind 1: every N weeks on the allowed weekdays (06.01.2025 is a Monday).
      {"biweekly on its first Monday",
       [](TArhRecord& r) {
         // With a step of two weeks from Monday 06.01, the active weeks begin on 06.01 and 20.01,
         // and the week of 13.01 is idle. Days 2 and 5 are Monday and Thursday, so the runs fall
         // on 06.01, 09.01, 20.01 and so on.
         r.ArhPeriod_PeriodID = 1, r.ArhPeriod_EveryWeek = 2, r.ArhStartDate = D("06.01.2025");
         r.ArhPeriod_BeginTime = T("9:00:00");
         Weekdays(r, {2, 5});
       },
       "06.01.2025 8:00:00", "06.01.2025 9:00:00", true, kNone, ""},
      {"biweekly, Monday passed: Thursday",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 1, r.ArhPeriod_EveryWeek = 2, r.ArhStartDate = D("06.01.2025");
         r.ArhPeriod_BeginTime = T("9:00:00");
         Weekdays(r, {2, 5});
       },
       "06.01.2025 10:00:00", "09.01.2025 9:00:00", true, kNone, ""},
      {"biweekly, Thursday passed: the next active week",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 1, r.ArhPeriod_EveryWeek = 2, r.ArhStartDate = D("06.01.2025");
         r.ArhPeriod_BeginTime = T("9:00:00");
         Weekdays(r, {2, 5});
       },
       "09.01.2025 10:00:00", "20.01.2025 9:00:00", true, kNone, ""},
      {"biweekly, in the idle week",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 1, r.ArhPeriod_EveryWeek = 2, r.ArhStartDate = D("06.01.2025");
         r.ArhPeriod_BeginTime = T("9:00:00");
         Weekdays(r, {2, 5});
       },
       "14.01.2025 12:00:00", "20.01.2025 9:00:00", true, kNone, ""},
      {"biweekly, Sunday evening of the active week skips the idle Monday",
       [](TArhRecord& r) {
         // Weeks run from Monday to Sunday here, although day 1 is Sunday. Sunday 12.01 still
         // belongs to the week of 06.01, its 9:00 has passed, and Monday 13.01 opens the idle
         // week, so 20.01 is next.
         r.ArhPeriod_PeriodID = 1, r.ArhPeriod_EveryWeek = 2, r.ArhStartDate = D("06.01.2025");
         r.ArhPeriod_BeginTime = T("9:00:00");
         Weekdays(r, {1, 2});
       },
       "12.01.2025 12:00:00", "20.01.2025 9:00:00", true, kNone, ""},
      {"biweekly, missed Thursday of the last active week made up",
       [](TArhRecord& r) {
         // The search for a missed run must look back past the idle week: on 14.01 the latest slot
         // is Thursday 09.01 at 9:00, and the last run on 06.01 is older.
         r.ArhPeriod_PeriodID = 1, r.ArhPeriod_EveryWeek = 2, r.ArhStartDate = D("06.01.2025");
         r.ArhPeriod_BeginTime = T("9:00:00"), r.ifNotArhImmidiately = true, r.LastArh = D("06.01.2025 9:00:00");
         Weekdays(r, {2, 5});
       },
       "14.01.2025 12:00:00", "=now", true, kLogError, kMissed},
      {"biweekly, Thursday done: nothing to make up in the idle week",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 1, r.ArhPeriod_EveryWeek = 2, r.ArhStartDate = D("06.01.2025");
         r.ArhPeriod_BeginTime = T("9:00:00"), r.ifNotArhImmidiately = true, r.LastArh = D("09.01.2025 9:00:00");
         Weekdays(r, {2, 5});
       },
       "14.01.2025 12:00:00", "20.01.2025 9:00:00", true, kNone, ""},
      {"weekly on Sundays over the year end",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 1, r.ArhStartDate = D("01.12.2024");
         Weekdays(r, {1});
       },
       "29.12.2024 10:00:01", "05.01.2025 10:00:00", true, kNone, ""},
      {"weekly, start mid-week before the only weekday",
       [](TArhRecord& r) {
         // The start is a Wednesday and only Mondays are allowed. The expected 13.01 shows that
         // the three-week step is not counted from Monday 06.01, which lies before the start and
         // would give 27.01.
         r.ArhPeriod_PeriodID = 1, r.ArhPeriod_EveryWeek = 3, r.ArhStartDate = D("08.01.2025");
         Weekdays(r, {2});
       },
       "08.01.2025 12:00:00", "13.01.2025 10:00:00", true, kNone, ""},
      {"weekly missed Monday made up",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 1, r.ArhStartDate = D("06.01.2025"), r.ifNotArhImmidiately = true;
         r.LastArh = D("06.01.2025 10:00:00");
         Weekdays(r, {2});
       },
       "15.01.2025 12:00:00", "=now", true, kLogError, kMissed},
      {"weekly Monday done: no make-up on Wednesday",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 1, r.ArhStartDate = D("06.01.2025"), r.ifNotArhImmidiately = true;
         r.LastArh = D("13.01.2025 10:00:00");
         Weekdays(r, {2});
       },
       "15.01.2025 12:00:00", "20.01.2025 10:00:00", true, kNone, ""},

      // Kind 2: day D of the allowed months.
      {"monthly on the 15th of January and July",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 15, r.ArhStartDate = D("01.01.2025");
         Months(r, {1, 7});
       },
       "20.01.2025 12:00:00", "15.07.2025 10:00:00", true, kNone, ""},
      {"day 31 of March is not clamped by February",
       [](TArhRecord& r) {
         // The day is fitted to each month separately. February is shorter but not allowed, so it
         // must not shorten the 31 that is then used for March.
         r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 31, r.ArhStartDate = D("01.01.2025");
         Months(r, {1, 3});
       },
       "01.02.2025 12:00:00", "31.03.2025 10:00:00", true, kNone, ""},
      {"day 31 in a 30-day month is its last day",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 31;
         r.MonthOfYear.fill(true);
       },
       "01.04.2025 12:00:00", "30.04.2025 10:00:00", true, kNone, ""},
      {"after the clamped April day, the 31st of May",
       [](TArhRecord& r) {
         // One second after the run on 30.04, the next is 31.05. The shortened day of April must
         // not be carried over, which would give 30.05.
         r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 31;
         r.MonthOfYear.fill(true);
       },
       "30.04.2025 10:00:01", "31.05.2025 10:00:00", true, kNone, ""},
      {"day 29 of February in a common year",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 29;
         Months(r, {2});
       },
       "01.01.2025 12:00:00", "28.02.2025 10:00:00", true, kNone, ""},
      {"day 29 of February in a leap year",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 29;
         Months(r, {2});
       },
       "01.01.2024 12:00:00", "29.02.2024 10:00:00", true, kNone, ""},
      {"December only, passed: next year",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 15;
         Months(r, {12});
       },
       "20.12.2024 12:00:00", "15.12.2025 10:00:00", true, kNone, ""},
      {"start after day D begins next month",
       [](TArhRecord& r) {
         // 10.06 is after now but before the start date of 20.06, so the first run is 10.07.
         r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 10, r.ArhStartDate = D("20.06.2025");
         r.MonthOfYear.fill(true);
       },
       "01.06.2025 12:00:00", "10.07.2025 10:00:00", true, kNone, ""},
      {"monthly missed run made up",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 5, r.ifNotArhImmidiately = true;
         r.LastArh = D("05.03.2025 10:00:00");
         r.MonthOfYear.fill(true);
       },
       "20.04.2025 12:00:00", "=now", true, kLogError, kMissed},
      {"monthly end date",
       [](TArhRecord& r) {
         // The next run would be 05.05, after the end date of 30.04. The task expires at once on
         // 20.04, without waiting for the end date to pass.
         r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 5, r.isEnd = true, r.ArhEndDate = D("30.04.2025");
         r.MonthOfYear.fill(true);
       },
       "20.04.2025 12:00:00", "", false, kLogWarning, kExpired},

      // Kind 3: once.
      {"once, ahead",
       [](TArhRecord& r) { r.ArhPeriod_PeriodID = 3, r.ArhPeriod_OneDate = D("20.05.2025"); },
       "15.05.2025 12:00:00", "20.05.2025 10:00:00", true, kNone, ""},
      {"once, passed, never ran",
       [](TArhRecord& r) { r.ArhPeriod_PeriodID = 3, r.ArhPeriod_OneDate = D("10.05.2025"); },
       "15.05.2025 12:00:00", "", false, kLogWarning, kExpired},
      {"once, passed, never ran, made up",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 3, r.ArhPeriod_OneDate = D("10.05.2025"), r.ifNotArhImmidiately = true;
       },
       "15.05.2025 12:00:00", "=now", true, kLogError, kMissed},
      {"once, ran: done for good",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 3, r.ArhPeriod_OneDate = D("15.05.2025"), r.ifNotArhImmidiately = true;
         r.LastArh = D("15.05.2025 10:00:00");
       },
       "15.05.2025 10:00:05", "", false, kLogWarning, kExpired},
      {"once with repeats",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 3, r.ArhPeriod_OneDate = D("15.05.2025");
         Repeat(r, 30, 120);
       },
       "15.05.2025 10:40:00", "15.05.2025 11:00:00", true, kNone, ""},
      {"once in the repeated hour, already ran",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 3, r.ArhPeriod_OneDate = D("26.10.2025"), r.ArhPeriod_BeginTime = T("2:30:00");
         r.LastArh = D("26.10.2025 2:30:00");
       },
       "Z 2025-10-26 01:10:00", "", false, kLogWarning, kExpired},

      // Repeats within the day.
      {"repeat, next slot", [](TArhRecord& r) { Repeat(r, 30, 120); }, "15.05.2025 10:40:00", "15.05.2025 11:00:00",
       true, kNone, ""},
      {"repeat, window over", [](TArhRecord& r) { Repeat(r, 30, 120); }, "15.05.2025 12:10:00", "16.05.2025 10:00:00",
       true, kNone, ""},
      {"repeat, last slot is the window's end", [](TArhRecord& r) { Repeat(r, 30, 120); }, "15.05.2025 11:45:00",
       "15.05.2025 12:00:00", true, kNone, ""},
      {"repeat, just after a slot ran",
       [](TArhRecord& r) {
         // A slot equal to both now and the last run is used up, so the next must be strictly
         // later: 11:00 and not 10:30 again.
         Repeat(r, 30, 120);
         r.LastArh = D("15.05.2025 10:30:00");
       },
       "15.05.2025 10:30:00", "15.05.2025 11:00:00", true, kNone, ""},
      {"repeat, missed slot made up",
       [](TArhRecord& r) {
         Repeat(r, 30, 120);
         r.ifNotArhImmidiately = true;
         r.LastArh = D("15.05.2025 10:00:00");
       },
       "15.05.2025 11:10:00", "=now", true, kLogError, kMissed},
      {"repeat, no slot before the schedule starts",
       [](TArhRecord& r) {
         // A window of 1440 minutes spans a whole day, so a window opened on 15.05 at 10:00 would
         // still offer slots at 20:00. The start date of 16.05 rules that window out.
         Repeat(r, 30, 1440);
         r.ArhStartDate = D("16.05.2025");
       },
       "15.05.2025 20:00:00", "16.05.2025 10:00:00", true, kNone, ""},
      {"repeat into the skipped hour",
       [](TArhRecord& r) {
         // The slots are 1:30, 2:00, 2:30, 3:00 and 3:30. The two in the skipped hour both move to
         // 3:00, where a regular slot already lies, so one run at 3:00 stands for all three.
         r.ArhPeriod_BeginTime = T("1:30:00");
         Repeat(r, 30, 120);
       },
       "30.03.2025 1:31:00", "30.03.2025 3:00:00", true, kNone, ""},
      {"repeat in the repeated hour: a slot that ran is not planned again",
       [](TArhRecord& r) {
         // 01:05 UTC is 2:05 in the second pass. The slots are 2:00, 2:30, 3:00 and 3:30; those up
         // to the last run at 2:30 are used, although 2:30 is ahead on the wall clock.
         r.ArhPeriod_BeginTime = T("2:00:00");
         Repeat(r, 30, 90);
         r.LastArh = D("26.10.2025 2:30:00");
       },
       "Z 2025-10-26 01:05:00", "26.10.2025 3:00:00", true, kNone, ""},

      // Kinds 4 and 5: at program start.
      {"at start, after an edit",
       [](TArhRecord& r) { r.ArhPeriod_PeriodID = 4, r.ExecuteAfterTimeout = T("0:05:00"); }, "15.05.2025 12:00:00",
       "", true, kNone, ""},
      {"at start, while loading",
       [](TArhRecord& r) { r.ArhPeriod_PeriodID = 4, r.ExecuteAfterTimeout = T("0:05:00"); }, "15.05.2025 12:00:00",
       "15.05.2025 12:05:00", true, kLogInfo,
       "Обнаружено задание выполняемое при загрузке в соответствии с настройкой задание будет выполнено c "
       "задержкой: 0:05:00",
       true},
      {"at start, before the start date",
       [](TArhRecord& r) { r.ArhPeriod_PeriodID = 4, r.ArhStartDate = D("16.05.2025"); }, "15.05.2025 12:00:00", "",
       true, kNone, "", true},
      {"at start, inactive", [](TArhRecord& r) { r.ArhPeriod_PeriodID = 4, r.IsActive = false; },
       "15.05.2025 12:00:00", "", false, kNone, "", true},
      {"at start, delay over the skipped hour is real time",
       [](TArhRecord& r) { r.ArhPeriod_PeriodID = 4, r.ExecuteAfterTimeout = T("0:10:00"); }, "30.03.2025 1:55:00",
       "30.03.2025 3:05:00", true, kLogInfo,
       "Обнаружено задание выполняемое при загрузке в соответствии с настройкой задание будет выполнено c "
       "задержкой: 0:10:00",
       true},
      {"at start expired", [](TArhRecord& r) { r.ArhPeriod_PeriodID = 4, r.isEnd = true, r.ArhEndDate = D("14.05.2025"); },
       "15.05.2025 12:00:00", "", false, kLogWarning, kExpired, true},
      {"once in 7 days, ran 3 days ago",
       [](TArhRecord& r) {
         // Seven days after 12.05 is 19.05, which is not reached on 15.05. The task stays active
         // but nothing is planned at this start, and the log says so.
         r.ArhPeriod_PeriodID = 5, r.ArhPeriod_EveryDay = 7, r.LastArh = D("12.05.2025 10:00:00");
       },
       "15.05.2025 12:00:00", "", true, kLogWarning,
       "Обнаружено задание выполняемое при загрузке (один раз в 7 дн.), последняя архивация была 12.05.2025 "
       "10:00:00 задание уже выполнялось в указанный период",
       true},
      {"once in 7 days, ran 7 days ago",
       [](TArhRecord& r) {
         // Seven days after 08.05 is 15.05, so the limit itself already allows a run. The delay
         // counts from now: 12:00:00 plus 0:01:30.
         r.ArhPeriod_PeriodID = 5, r.ArhPeriod_EveryDay = 7, r.LastArh = D("08.05.2025 10:00:00");
         r.ExecuteAfterTimeout = T("0:01:30");
       },
       "15.05.2025 12:00:00", "15.05.2025 12:01:30", true, kLogInfo,
       "Обнаружено задание выполняемое при загрузке (один раз в 7 дн.), последняя архивация была 08.05.2025 "
       "10:00:00 задание будет выполнено c задержкой: 0:01:30",
       true},
      {"once in 7 days, never ran",
       [](TArhRecord& r) { r.ArhPeriod_PeriodID = 5, r.ArhPeriod_EveryDay = 7; }, "15.05.2025 12:00:00",
       "15.05.2025 12:00:00", true, kLogInfo,
       "Обнаружено задание выполняемое при загрузке (один раз в 7 дн.), последняя архивация была 30.12.1899 "
       "задание будет выполнено c задержкой: 0:00:00",
       true},

      // Kind 6: after another task.
      {"chained, not from a chain start",
       [](TArhRecord& r) { r.ArhPeriod_PeriodID = 6, r.ExecuteAfter = 1002; }, "15.05.2025 12:00:00", "", true,
       kNone, ""},
      {"chained",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 6, r.ExecuteAfter = 1002, r.ExecuteAfterTimeout = T("0:01:00");
       },
       "15.05.2025 12:00:00", "15.05.2025 12:01:00", true, kLogInfo,
       "Обнаружено задание выполняемое после выполнения задания 1002 задание будет выполнено через 0:01:00", false,
       true},
      {"chained, before the start date",
       [](TArhRecord& r) { r.ArhPeriod_PeriodID = 6, r.ArhStartDate = D("16.05.2025"); }, "15.05.2025 12:00:00", "",
       true, kNone, "", false, true},

      // Kind 7: source folders changed.
      {"on change, waiting: watched", [](TArhRecord& r) { r.ArhPeriod_PeriodID = 7; }, "15.05.2025 12:00:00", "",
       true, kNone, "", false, false, 1},
      {"on change, inactive: not watched", [](TArhRecord& r) { r.ArhPeriod_PeriodID = 7, r.IsActive = false; },
       "15.05.2025 12:00:00", "", false, kNone, ""},
      {"on change, change seen",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 7, r.SourceChanged = true, r.ExecuteAfterTimeout = T("0:00:30");
       },
       "15.05.2025 12:00:00", "15.05.2025 12:00:30", true, kLogInfo,
       "Обнаружено изменение в директориях источника, задание будет выполнено через 0:00:30"},
      {"on change, change seen before the start date",
       [](TArhRecord& r) { r.ArhPeriod_PeriodID = 7, r.SourceChanged = true, r.ArhStartDate = D("16.05.2025"); },
       "15.05.2025 12:00:00", "", true, kNone, "", false, false, 1},
      {"on change, expired", [](TArhRecord& r) { r.ArhPeriod_PeriodID = 7, r.isEnd = true, r.ArhEndDate = D("14.05.2025"); },
       "15.05.2025 12:00:00", "", false, kLogWarning, kExpired},

      // Settings the editor never writes.
      {"unknown kind", [](TArhRecord& r) { r.ArhPeriod_PeriodID = 9; }, "15.05.2025 12:00:00", "", true, kLogWarning,
       "Ошибка в расписании задания (неизвестный вид расписания 9), задание не будет выполняться по расписанию"},
      {"every 0 days", [](TArhRecord& r) { r.ArhPeriod_EveryDay = 0; }, "15.05.2025 12:00:00", "", true, kLogWarning,
       "Ошибка в расписании задания (число дней меньше 1), задание не будет выполняться по расписанию"},
      {"every -5 days", [](TArhRecord& r) { r.ArhPeriod_EveryDay = -5; }, "15.05.2025 12:00:00", "", true,
       kLogWarning, "Ошибка в расписании задания (число дней меньше 1), задание не будет выполняться по расписанию"},
      {"once in 0 days at start", [](TArhRecord& r) { r.ArhPeriod_PeriodID = 5, r.ArhPeriod_EveryDay = 0; },
       "15.05.2025 12:00:00", "", true, kLogWarning,
       "Ошибка в расписании задания (число дней меньше 1), задание не будет выполняться по расписанию", true},
      {"every 0 weeks",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 1, r.ArhPeriod_EveryWeek = 0;
         Weekdays(r, {2});
       },
       "15.05.2025 12:00:00", "", true, kLogWarning,
       "Ошибка в расписании задания (число недель меньше 1), задание не будет выполняться по расписанию"},
      {"no weekday", [](TArhRecord& r) { r.ArhPeriod_PeriodID = 1; }, "15.05.2025 12:00:00", "", true, kLogWarning,
       "Ошибка в расписании задания (не выбран ни один день недели), задание не будет выполняться по расписанию"},
      {"no month", [](TArhRecord& r) { r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 5; },
       "15.05.2025 12:00:00", "", true, kLogWarning,
       "Ошибка в расписании задания (не выбран ни один месяц), задание не будет выполняться по расписанию"},
      {"day 40 of the month",
       [](TArhRecord& r) {
         r.ArhPeriod_PeriodID = 2, r.ArhPeriod_EveryMonth = 40;
         Months(r, {5});
       },
       "15.05.2025 12:00:00", "", true, kLogWarning,
       "Ошибка в расписании задания (день месяца вне пределов 1..31), задание не будет выполняться по расписанию"},
      {"inactive broken task is quiet", [](TArhRecord& r) { r.ArhPeriod_PeriodID = 9, r.IsActive = false; },
       "15.05.2025 12:00:00", "", false, kNone, ""},
      {"repeat every 0 minutes: regular runs only", [](TArhRecord& r) { Repeat(r, 0, 120); }, "15.05.2025 10:40:00",
       "16.05.2025 10:00:00", true, kLogWarning,
       "Ошибка в расписании задания (интервал повтора меньше 1 мин.), повтор в течение дня не выполняется"},
      {"every 2^31-1 weeks runs past 9999", [](TArhRecord& r) {
         // The first Monday on or after the start has passed, and the next step is 7 * 2147483647
         // days. That does not fit in a 32-bit int and lies far beyond year 9999, so the plan must
         // end with a warning and not with a wrapped date.
         r.ArhPeriod_PeriodID = 1, r.ArhPeriod_EveryWeek = INT_MAX, r.ArhStartDate = D("01.01.2024");
         Weekdays(r, {2});
       },
       "15.05.2025 12:00:00", "", true, kLogWarning,
       "Ошибка в расписании задания (следующий запуск позже 31.12.9999), задание не будет выполняться по "
       "расписанию"},
  };
  return cases;
}

// Runs each row on a fresh record. The clock stands still during a row, so the present moment read
// after the call is the same one that the plan was made with.
TEST_F(NextRunTest, ScheduleTable) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    SetNow(Instant(c.now));
    TArhRecord r = Daily();
    c.setup(r);
    // These flags start as true so that the check below proves that ComputeNextRun clears them, in
    // rows that plan nothing as well.
    r.IsStarted = true, r.IsEdited = true, r.NB_AlreadyShow = true, r.WasError = true;
    lines_.clear();
    watch_calls_ = 0;

    ComputeNextRun(r, c.loading ? TPlanReason::kLoading : c.chain ? TPlanReason::kChainStart : TPlanReason::kNormal);

    const std::string want =
        std::string(c.next) == "=now" ? DateTimeToStr(NowMoment()).toStdString() : c.next;
    EXPECT_EQ(NextText(r), want);
    EXPECT_EQ(r.IsActive, c.active);
    EXPECT_FALSE(r.IsStarted || r.IsEdited || r.NB_AlreadyShow || r.WasError);
    EXPECT_EQ(watch_calls_, c.watches);
    if (c.severity == kNone) {
      EXPECT_TRUE(lines_.empty()) << (lines_.empty() ? "" : lines_[0].line.toStdString());
    } else {
      // ASSERT is needed because lines_[0] is read next. It leaves the whole test, so the rows
      // after a failing one are not run.
      ASSERT_EQ(lines_.size(), 1u);
      EXPECT_EQ(lines_[0].severity, c.severity);
      // The severity is the index, so the order must match the values of the log constants: error
      // 0, warning 1, info 2.
      static const char* kTags[] = {"[E] ", "[W] ", "[I] "};
      const QString tail =
          QStringLiteral(":[1001]") + QString::fromLatin1(kTags[c.severity]) + QString::fromUtf8(c.log);
      // Only the end of the line is compared, from the task number on, so whatever stands before
      // it does not matter.
      EXPECT_TRUE(lines_[0].line.endsWith(tail)) << lines_[0].line.toStdString();
    }
    // A planned run uses up the seen change. If the flag stayed set, the same change could be
    // planned again after the run.
    if (r.ArhPeriod_PeriodID == 7 && r.NextArh != 0) {
      EXPECT_FALSE(r.SourceChanged);
    }
  }
}

TEST_F(NextRunTest, AutoStartClearedOnlyForPlannedRegularKinds) {
  SetNow(Instant("15.05.2025 9:00:00"));
  TArhRecord r = Daily();
  r.AutoStart = true;
  ComputeNextRun(r);
  EXPECT_FALSE(r.AutoStart);
  r.ArhPeriod_PeriodID = 6;
  r.AutoStart = true;
  ComputeNextRun(r);
  EXPECT_TRUE(r.AutoStart);  // the run's own handler clears it for a chained task
  TArhRecord seen = Daily();
  seen.ArhPeriod_PeriodID = 7, seen.SourceChanged = true, seen.IsActive = false;
  ComputeNextRun(seen);
  EXPECT_TRUE(seen.SourceChanged);  // kept for when the task is activated again
}

TEST_F(NextRunTest, IsDue) {
  const TMoment at = D("15.05.2025 10:00:00");
  TArhRecord r = Daily();
  r.NextArh = at;
  // TMoment counts days, so 1.0 / 86400 is one second. The task is due from the exact moment on,
  // and being a full day late does not end that.
  EXPECT_FALSE(IsDue(r, at - 1.0 / 86400));
  EXPECT_TRUE(IsDue(r, at));
  EXPECT_TRUE(IsDue(r, at + 1));
  struct Case {
    const char* name;
    std::function<void(TArhRecord&)> change;
  } not_due[] = {
      {"nothing planned", [](TArhRecord& t) { t.NextArh = 0; }},
      {"inactive", [](TArhRecord& t) { t.IsActive = false; }},
      {"started", [](TArhRecord& t) { t.IsStarted = true; }},
      {"in the editor", [](TArhRecord& t) { t.IsEdited = true; }},
  };
  for (const auto& c : not_due) {
    // Each case changes its own copy of a record that is due at this moment, so the one change
    // alone must explain the refusal.
    TArhRecord t = r;
    c.change(t);
    EXPECT_FALSE(IsDue(t, at + 1)) << c.name;
  }
}

TEST_F(NextRunTest, FirstValidLocalMoment) {
  struct Case {
    const char* zone;
    const char* in;
    const char* out;
  } cases[] = {
      {"Europe/Berlin", "30.03.2025 2:00:00", "30.03.2025 3:00:00"},
      {"Europe/Berlin", "30.03.2025 2:59:59", "30.03.2025 3:00:00"},
      {"Europe/Berlin", "30.03.2025 1:59:59", "30.03.2025 1:59:59"},
      {"Europe/Berlin", "30.03.2025 3:00:00", "30.03.2025 3:00:00"},
      {"Europe/Berlin", "26.10.2025 2:30:00", "26.10.2025 2:30:00"},
      // Clocks went forward at midnight here: the day itself starts at 1:00.
      {"America/Sao_Paulo", "04.11.2018 0:30:00", "04.11.2018 1:00:00"},
      {"America/Sao_Paulo", "03.11.2018 23:59:00", "03.11.2018 23:59:00"},
  };
  for (const auto& c : cases) {
    // Replaces the zone set by the fixture. It must come before D and the conversion in the next
    // check, and TearDown restores the zone of the process. Any time inside a gap gives the end of
    // the gap: 2:00:00 and 2:59:59 both become 3:00:00, with no shift by an hour.
    setenv("TZ", c.zone, 1);
    tzset();
    EXPECT_EQ(DateTimeToStr(FirstValidLocalMoment(D(c.in))).toStdString(), c.out) << c.zone << " " << c.in;
  }
}

// Runs the scheduler loop against a clock that advances in real minutes:
// a due task starts, LastArh takes the start, and the next plan is made when
// the run ends after run_minutes. Returns the local start times.
std::vector<std::string> Simulate(TArhRecord& task, Clock::time_point* now, Clock::time_point until,
                                  int run_minutes) {
  // now must point to the value that the installed clock reads, as NowMoment would otherwise stand
  // still while the loop advances.
  std::vector<std::string> runs;
  ComputeNextRun(task);
  Clock::time_point run_end{};
  bool running = false;
  for (; *now < until; *now += std::chrono::minutes(1)) {
    // The end of a run is handled before the due check, so a task can end and start again within
    // the same minute. Planning here also clears IsStarted, without which IsDue would refuse each
    // later run.
    if (running && *now >= run_end) {
      running = false;
      ComputeNextRun(task);
    }
    const TMoment wall = NowMoment();
    if (!running && IsDue(task, wall)) {
      runs.push_back(DateTimeToStr(wall).toStdString());
      // The start time must be stored before the next plan is made, since it is what marks the
      // slot as used.
      task.LastArh = wall;
      task.IsStarted = true;
      running = true;
      run_end = *now + std::chrono::minutes(run_minutes);
    }
  }
  return runs;
}

TEST_F(NextRunTest, DailyRunsOnceEveryDayThroughAYearOfClockChanges) {
  // The 50-minute run is the hard case on 26.10.2025: it starts at 2:30 in the first pass and ends
  // at 2:20 in the second. The next plan is then made before 2:30 on the wall clock, and the task
  // must still not start again that day.
  for (int run_minutes : {1, 50}) {
    SCOPED_TRACE(run_minutes);
    SetNow(Instant("01.01.2025 0:00:00"));
    TArhRecord r = Daily();
    r.ArhPeriod_BeginTime = T("2:30:00");
    r.ifNotArhImmidiately = true;
    // Marks the slot of the day before as done. With the make-up flag set, the simulation would
    // otherwise begin with an extra run at midnight.
    r.LastArh = D("31.12.2024 2:30:00");
    const auto runs = Simulate(r, &now_, Instant("01.01.2026 0:00:00"), run_minutes);
    ASSERT_EQ(runs.size(), 365u);
    std::map<std::string, int> per_day;
    for (const auto& run : runs) {
      ++per_day[run.substr(0, 10)];
      const std::string time = run.substr(11);
      if (run.substr(0, 10) == "30.03.2025")
        EXPECT_EQ(time, "3:00:00");
      else
        EXPECT_EQ(time, "2:30:00") << run;
    }
    // Together with the 365 runs counted above, 365 different days mean exactly one run on each
    // day.
    EXPECT_EQ(per_day.size(), 365u);
  }
}

// In March the slots 2:00 and 2:30 fall together with 3:00 into one run. In October the 75-minute
// run starts at 1:00 and ends at 2:15 in the first pass, starts again at 2:30 and ends at 2:45 in
// the second, so 3:00 follows. That run ends at 4:15, after the last slot.
TEST_F(NextRunTest, RepeatSlotsRunOnceAcrossClockChanges) {
  struct Case {
    const char* from;
    const char* until;
    int run_minutes;
    std::vector<std::string> runs;
  } cases[] = {
      {"30.03.2025 0:00:00",
       "30.03.2025 6:00:00",
       1,
       {"1:00:00", "1:30:00", "3:00:00", "3:30:00", "4:00:00"}},
      {"26.10.2025 0:00:00",
       "26.10.2025 6:00:00",
       1,
       {"1:00:00", "1:30:00", "2:00:00", "2:30:00", "3:00:00", "3:30:00", "4:00:00"}},
      {"26.10.2025 0:00:00", "26.10.2025 6:00:00", 40, {"1:00:00", "2:00:00", "3:00:00", "4:00:00"}},
      {"26.10.2025 0:00:00", "26.10.2025 6:00:00", 75, {"1:00:00", "2:30:00", "3:00:00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " run " + std::to_string(c.run_minutes));
    SetNow(Instant(c.from));
    TArhRecord r = Daily();
    r.ArhPeriod_BeginTime = T("1:00:00");
    // Gives slots each half hour from 1:00 to 4:00, so the window covers the changed hour in both
    // cases. Slots that pass while a run is still going are dropped.
    Repeat(r, 30, 180);
    auto runs = Simulate(r, &now_, Instant(c.until), c.run_minutes);
    for (auto& run : runs) run = run.substr(11);
    EXPECT_EQ(runs, c.runs);
  }
}

// Values a hand-edited task file may hold: the calculation ends, never plans
// a moment behind now other than a make-up, and a task that has just run is
// not due again.
TEST_F(NextRunTest, HandEditedSettingsNeverLoopOrRepeat) {
  // The lists mix ordinary values with ones just outside the valid range and with extremes of the
  // type. Combined with the three masks they give 10 * 6 * 5 * 6 * 5 * 3 = 27000 cases.
  const int kinds[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 9};
  const int counts[] = {INT_MIN, -1, 0, 1, 3, INT_MAX};
  const int month_days[] = {0, 1, 29, 31, 32};
  const double dates[] = {0, D("29.02.2024"), D("31.12.9999"), -1e300, 1e300, std::nan("")};
  const struct {
    bool on;
    int every, window;
  } repeats[] = {{false, 0, 0}, {true, 0, 120}, {true, 30, 120}, {true, 1, INT_MAX}, {true, INT_MAX, -5}};
  const auto start = Instant("15.05.2025 12:00:00");
  SetLogEcho({});  // thousands of warnings are expected here
  int cases = 0;
  for (int kind : kinds)
    for (int n : counts)
      for (int day : month_days)
        for (double date : dates)
          for (const auto& rep : repeats)
            for (int mask = 0; mask < 3; ++mask) {
              // The clock is set back for each case because the previous one moved it on by a
              // second.
              SetNow(start);
              TArhRecord r = Daily();
              r.ArhPeriod_PeriodID = kind;
              r.ArhPeriod_EveryDay = n, r.ArhPeriod_EveryWeek = n, r.ArhPeriod_EveryMonth = day;
              r.ArhStartDate = date, r.ArhPeriod_OneDate = date, r.ArhPeriod_BeginTime = date;
              r.ArhPeriod_IsRepeat = rep.on, r.ArhPeriod_EveryMin = rep.every,
              r.ArhPeriod_PeriodLong = rep.window;
              // Mask 0 selects no day or month, mask 1 only Monday and February, and mask 2 all of
              // them. The make-up is off for mask 1 alone.
              r.ifNotArhImmidiately = mask != 1;
              r.DayOfWeek.fill(mask == 2), r.MonthOfYear.fill(mask == 2);
              if (mask == 1) r.DayOfWeek[1] = true, r.MonthOfYear[1] = true;
              const std::string name = "kind " + std::to_string(kind) + " n " + std::to_string(n) + " day " +
                                       std::to_string(day) + " date " + std::to_string(date) + " every " +
                                       std::to_string(rep.every) + " mask " + std::to_string(mask);
              ComputeNextRun(r);
              const TMoment now = NowMoment();
              // NaN fails this check, and it must come first, because a NaN would make comparisons
              // such as those in IsDue false and so look like a task that is not due.
              ASSERT_TRUE(std::isfinite(r.NextArh)) << name;
              // The tolerance of 1e-9 days is less than a tenth of a millisecond and only absorbs
              // rounding. A make-up is planned for now itself, so it passes too.
              ASSERT_TRUE(r.NextArh == 0 || r.NextArh >= now - 1e-9) << name;
              // Run it now, plan again a second later.
              r.LastArh = now;
              now_ += std::chrono::seconds(1);
              ComputeNextRun(r);
              ASSERT_FALSE(IsDue(r, NowMoment()))
                  << name << " next " << DateTimeToStr(r.NextArh).toStdString();
              ++cases;
            }
  // Guards against a list that has become empty, with which the loops would check nothing and the
  // test would still pass.
  EXPECT_GT(cases, 0);
}

}  // namespace
}  // namespace zem
