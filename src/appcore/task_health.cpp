/*
 * Judges backup tasks by their last result, last success and first planned run, and renders the
 * verdicts as a tab-separated table, JSON, an exit code and Prometheus gauges. LastRunFailed and
 * OverdueDays are the two basic tests, TaskState ranks them, and the outputs share them, so they
 * agree on which task is in trouble. The caller passes now in, so one report measures its tasks
 * against the same instant. A zero moment stands for "none" throughout. NoteFirstPlanned is the
 * one function here that changes a record: it sets the start that OverdueSince falls back on
 * before a first success.
 */
#include "appcore/task_health.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cmath>

namespace zem {
namespace {

// The day the overdue count starts from, 0 when there is none.
TMoment OverdueSince(const TArhRecord& t) { return t.LastArh != 0 ? t.LastArh : t.FirstPlanned; }

// Texts of a table cell stay on their line and in their column.
QString Cell(QString s) {
  for (QChar& c : s)
    if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
  return s;
}

// An unset moment gives an empty cell; the tab around it still stands, so later columns keep their
// place.
QString MomentText(TMoment m) { return m == 0 ? QString() : DateTimeToStr(m); }

// A failure that switched the task off also reads "failed"; the JSON tells the two apart through
// deactivated_by_failure.
const char* ResultName(int result) {
  switch (result) {
    case kLastResultSuccess:
      return "success";
    case kLastResultFailed:
    case kLastResultDeactivated:
      return "failed";
    default:
      return "none";
  }
}

const char* StateName(TTaskState s) {
  switch (s) {
    case TTaskState::kFailed:
      return "failed";
    case TTaskState::kWarning:
      return "warning";
    default:
      return "ok";
  }
}

// ISO 8601 with the local offset the program's clock had at that moment.
QJsonValue IsoMoment(TMoment m) {
  if (m == 0) return QJsonValue::Null;
  const qint64 secs = UnixSeconds(m);
  // The moment counts days in local time. Reading it as if it were UTC and subtracting the true
  // Unix seconds leaves the offset: 19:00 local that is 17:00 UTC gives 7200. Rounding matters
  // because a fraction of a day is rarely exact in a double, and cutting it off could make the
  // offset a second short.
  const double local_secs = std::round((m - 25569.0) * 86400.0);
  const int offset = static_cast<int>(static_cast<qint64>(local_secs) - secs);
  return QDateTime::fromSecsSinceEpoch(secs, Qt::OffsetFromUTC, offset).toString(Qt::ISODate);
}

QJsonValue UnixOrNull(TMoment m) {
  if (m == 0) return QJsonValue::Null;
  return static_cast<double>(UnixSeconds(m));
}

// A label value as the text format wants it: backslash, double quote and
// line feed escaped.
QString LabelValue(const QString& v) {
  QString out;
  out.reserve(v.size());
  for (const QChar c : v) {
    if (c == QLatin1Char('\\'))
      out += QStringLiteral("\\\\");
    else if (c == QLatin1Char('"'))
      out += QStringLiteral("\\\"");
    else if (c == QLatin1Char('\n'))
      out += QStringLiteral("\\n");
    else if (c == QLatin1Char('\r'))
      continue;
    else
      out += c;
  }
  return out;
}

// One gauge: its texts and a captureless function that reads the value from a record. The
// functions share one signature, so now is passed even where the value does not depend on it.
struct TMetric {
  const char* name;
  const char* help;
  qint64 (*value)(const TArhRecord&, TMoment now);
};

// MetricsText writes the gauges in this order. Gauges have no null, so a missing moment is
// exported as 0.
const TMetric kMetrics[] = {
    {"zembrel_task_last_success_timestamp_seconds",
     "Start of the task's last successful run as Unix time; 0 if it never succeeded.",
     [](const TArhRecord& t, TMoment) { return UnixSeconds(t.LastArh); }},
    {"zembrel_task_last_run_timestamp_seconds", "Start of the task's last run as Unix time; 0 if it never ran.",
     [](const TArhRecord& t, TMoment) { return UnixSeconds(t.LastAttempt); }},
    {"zembrel_task_last_run_success", "1 if the task's last run succeeded, 0 if it failed or never ran.",
     [](const TArhRecord& t, TMoment) { return static_cast<qint64>(t.LastResult == kLastResultSuccess); }},
    {"zembrel_task_last_run_failed",
     "1 if the task's last run failed and it is active, or that failure switched it off.",
     [](const TArhRecord& t, TMoment) { return static_cast<qint64>(LastRunFailed(t)); }},
    {"zembrel_task_last_run_duration_seconds", "How long the task's last run took, in seconds.",
     [](const TArhRecord& t, TMoment) { return static_cast<qint64>(t.LastDuration); }},
    {"zembrel_task_last_archive_bytes", "Size of the archive of the task's last successful run, in bytes.",
     [](const TArhRecord& t, TMoment) { return t.LastArchiveBytes; }},
    {"zembrel_task_next_run_timestamp_seconds", "The task's next planned run as Unix time; 0 if none is planned.",
     [](const TArhRecord& t, TMoment) { return t.IsActive ? UnixSeconds(t.NextArh) : 0; }},
    {"zembrel_task_overdue", "1 if the task has had no successful run for more than its AlarmAfterDays.",
     [](const TArhRecord& t, TMoment now) { return static_cast<qint64>(OverdueDays(t, now) > 0); }},
    {"zembrel_task_active", "1 if the task takes part in the schedule.",
     [](const TArhRecord& t, TMoment) { return static_cast<qint64>(t.IsActive); }},
};

}  // namespace

qint64 UnixSeconds(TMoment m) {
  // Without this test an unset moment would be converted as a real date long before 1970 and give
  // a large negative number.
  if (m == 0) return 0;
  using namespace std::chrono;
  return duration_cast<seconds>(TimePointFromMoment(m).time_since_epoch()).count();
}

int OverdueDays(const TArhRecord& t, TMoment now) {
  if (!t.IsActive || t.AlarmAfterDays <= 0) return 0;
  const TMoment since = OverdueSince(t);
  if (since == 0) return 0;
  const double days = now - since;
  // With an alarm of 3 days, a gap of exactly 3.0 days gives 0, 3.5 gives 3 and 4.2 gives 4. A
  // first planned run still ahead makes the gap negative, which also ends here as 0.
  if (days <= t.AlarmAfterDays) return 0;
  return static_cast<int>(std::floor(days));
}

bool LastRunFailed(const TArhRecord& t) {
  // The active flag counts only for a plain failure. CommitEdit turns a deactivated result into a
  // plain one, and from then on the flag decides for that task too.
  return (t.LastResult == kLastResultFailed && t.IsActive) || t.LastResult == kLastResultDeactivated;
}

TTaskState TaskState(const TArhRecord& t, TMoment now) {
  // Failure is tested first, so a task that is both failed and overdue counts as failed.
  if (LastRunFailed(t)) return TTaskState::kFailed;
  if (OverdueDays(t, now) > 0) return TTaskState::kWarning;
  return TTaskState::kOk;
}

bool NoteFirstPlanned(TArhRecord& t) {
  // A start already noted is kept. NextArh moves on with each new plan, and copying it again would
  // restart the overdue count, so a task that never succeeds might never raise its alarm.
  if (t.AlarmAfterDays <= 0 || t.LastArh != 0 || t.FirstPlanned != 0 || t.NextArh == 0 || !t.IsActive)
    return false;
  t.FirstPlanned = t.NextArh;
  return true;
}

QString StatusText(const std::vector<const TArhRecord*>& tasks, TMoment now) {
  QString out = QStringLiteral(
      "task\tdescription\tactive\tlast_success\tlast_attempt\tlast_result\tlast_error\tnext_run\toverdue_days\n");
  for (const TArhRecord* t : tasks) {
    // The cells must stay in the order of the header above; only the two free texts need Cell.
    const QStringList cells = {
        QString::number(t->Number),
        Cell(t->Description),
        t->IsActive ? QStringLiteral("1") : QStringLiteral("0"),
        MomentText(t->LastArh),
        MomentText(t->LastAttempt),
        QLatin1String(ResultName(t->LastResult)),
        Cell(t->LastError),
        t->IsActive ? MomentText(t->NextArh) : QString(),
        QString::number(OverdueDays(*t, now)),
    };
    out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return out;
}

QString StatusJson(const std::vector<const TArhRecord*>& tasks, TMoment now) {
  QJsonArray array;
  for (const TArhRecord* t : tasks) {
    QJsonObject o;
    o[QStringLiteral("task")] = t->Number;
    o[QStringLiteral("description")] = t->Description.str();
    o[QStringLiteral("active")] = static_cast<bool>(t->IsActive);
    o[QStringLiteral("state")] = QLatin1String(StateName(TaskState(*t, now)));
    o[QStringLiteral("last_success")] = IsoMoment(t->LastArh);
    o[QStringLiteral("last_success_timestamp")] = UnixOrNull(t->LastArh);
    o[QStringLiteral("last_attempt")] = IsoMoment(t->LastAttempt);
    o[QStringLiteral("last_attempt_timestamp")] = UnixOrNull(t->LastAttempt);
    o[QStringLiteral("last_result")] = QLatin1String(ResultName(t->LastResult));
    o[QStringLiteral("last_error")] = t->LastError;
    o[QStringLiteral("deactivated_by_failure")] = t->LastResult == kLastResultDeactivated;
    o[QStringLiteral("last_duration_seconds")] = t->LastDuration;
    // The number is stored as a double, which is exact for whole numbers up to 2^53.
    o[QStringLiteral("last_archive_bytes")] = static_cast<double>(t->LastArchiveBytes);
    // An inactive task reports null here, even if its record still holds a planned moment.
    const TMoment next = t->IsActive ? t->NextArh : 0;
    o[QStringLiteral("next_run")] = IsoMoment(next);
    o[QStringLiteral("next_run_timestamp")] = UnixOrNull(next);
    o[QStringLiteral("alarm_after_days")] = t->AlarmAfterDays;
    o[QStringLiteral("overdue_days")] = OverdueDays(*t, now);
    array.append(o);
  }
  return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

int StatusExitCode(const std::vector<const TArhRecord*>& tasks, TMoment now) {
  int code = 0;
  for (const TArhRecord* t : tasks) {
    const TTaskState s = TaskState(*t, now);
    // Nothing outranks a failure, so the search can stop; a warning has to go on looking. Warning,
    // ok, failed gives 2, and an empty list gives 0.
    if (s == TTaskState::kFailed) return 2;
    if (s == TTaskState::kWarning) code = 1;
  }
  return code;
}

QString MetricsText(const TArhList& list, TMoment now) {
  QString out;
  // Metrics form the outer loop because the text format wants the samples of one metric together,
  // below its HELP and TYPE lines. With no tasks those lines are still written.
  for (const TMetric& m : kMetrics) {
    const QString name = QLatin1String(m.name);
    out += QStringLiteral("# HELP ") + name + QLatin1Char(' ') + QLatin1String(m.help) + QLatin1Char('\n');
    out += QStringLiteral("# TYPE ") + name + QStringLiteral(" gauge\n");
    for (int i = 0; i < list.Count(); ++i) {
      const TArhRecord& t = *list.Item(i);
      out += name + QStringLiteral("{task=\"") + QString::number(t.Number) + QStringLiteral("\",description=\"") +
             LabelValue(t.Description) + QStringLiteral("\"} ") + QString::number(m.value(t, now)) +
             QLatin1Char('\n');
    }
  }
  return out;
}

platform::Status WriteMetricsFile(const QString& path, const TArhList& list, TMoment now) {
  // Mode 0644 lets a collector running under another account read the file, while only the owner
  // may write it.
  return platform::WriteFileDurably(path.toStdString(), MetricsText(list, now).toStdString(), 0644);
}

}  // namespace zem
