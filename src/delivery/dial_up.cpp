/*
 * Opens and closes a named network connection by running nmcli and reading its exit code and
 * output. DialUp and HangUpDial each build a fresh TmsRas, which lists the known connections, then
 * choose the entry, ask whether it is active and only then act. Failures travel as EmsRASError up
 * to these two functions, which turn them into log lines or a plain return. Nothing is carried
 * from the dial to the later hang-up except the task's RASDial name; nmcli is asked for the state
 * anew.
 */
#include "delivery/dial_up.h"

#include <mutex>

#include "core/log.h"
#include "core/translate.h"
#include "delivery/delivery_settings.h"
#include "platform/process.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

// One dial at a time: parallel activations of modem-like links only fight
// over the line.
std::mutex g_dial_mutex;

constexpr int kListTimeoutMs = 30000;

std::vector<std::string> NmcliArgs(std::initializer_list<std::string> rest) {
  std::vector<std::string> argv = {DeliverySettings().nmcli_program.toStdString()};
  argv.insert(argv.end(), rest);
  return argv;
}

// nmcli's own words for a failure, on one line.
QString ChildError(const platform::TRunOutcome& r) {
  QString text = QString::fromUtf8(r.err).trimmed();
  // Standard error comes first, then standard output, and the exit code only when both are blank,
  // so the message is never empty.
  if (text.isEmpty()) text = QString::fromUtf8(r.out).trimmed();
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (text.isEmpty()) text = QStringLiteral("nmcli exit code %1").arg(r.exit_code);
  return text;
}

// One field of nmcli's terse output: "\:" and "\\" are escapes.
QString UnescapeTerse(const QString& line) {
  QString out;
  for (int i = 0; i < line.size(); ++i) {
    // Skips the backslash and keeps the character after it: "a\:b" becomes "a:b". A lone backslash
    // at the end stays.
    if (line[i] == QLatin1Char('\\') && i + 1 < line.size()) ++i;
    out += line[i];
  }
  return out;
}

platform::TRunOutcome RunNmcli(const std::vector<std::string>& argv, int timeout_ms,
                               const std::function<bool()>& cancel = {}) {
  platform::TProcessOptions options;
  options.output = platform::TChildOutput::kCapture;
  return platform::RunToEnd(argv, options, timeout_ms, cancel);
}

}  // namespace

TmsRas::TmsRas() {
  bool ok = false;
  entries_ = ReadNames(false, &ok, &last_error_);
  // A failed listing does not throw here; the empty list makes SetEntryName refuse every non-empty
  // name.
  if (!ok) entries_.clear();
}

QStringList TmsRas::ReadNames(bool active_only, bool* ok, QString* error) const {
  // Terse output limited to NAME gives one connection per line, so splitting at line breaks is
  // enough.
  std::vector<std::string> argv = NmcliArgs({"-t", "-f", "NAME", "connection", "show"});
  if (active_only) argv.push_back("--active");
  const platform::TRunOutcome r = RunNmcli(argv, kListTimeoutMs);
  QStringList names;
  *ok = r.started && !r.timed_out && r.exit_code == 0;
  if (!*ok) {
    *error = r.started ? ChildError(r) : QString::fromStdString(r.err);
    return names;
  }
  for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    names << UnescapeTerse(line);
  return names;
}

void TmsRas::SetEntryName(const QString& name) {
  // An empty name only clears the choice and is accepted even with no known entries or while
  // connected.
  if (name.isEmpty()) {
    entry_.clear();
    return;
  }
  if (entries_.isEmpty())
    throw EmsRASError(QStringLiteral("Program was unable to detect RAS on your system"));
  if (connected_) throw EmsRASError(QStringLiteral("Already connected"));
  for (const QString& e : entries_) {
    if (e.compare(name, Qt::CaseInsensitive) == 0) {
      // Stores nmcli's spelling, not the caller's: the name is matched without regard to case
      // here, but IsConnected compares it exactly.
      entry_ = e;
      return;
    }
  }
  entry_.clear();
  throw EmsRASError(QStringLiteral("Invalid service name"));
}

bool TmsRas::IsConnected() {
  bool ok = false;
  QString error;
  const QStringList active = ReadNames(true, &ok, &error);
  // A failed query throws, so that "unknown" is not taken for "not connected".
  if (!ok) throw EmsRASError(error);
  return !entry_.isEmpty() && active.contains(entry_);
}

void TmsRas::Dial(TArhRecord* task) {
  // An entry that is already active counts as dialled, and no "up" command is sent.
  if (IsConnected()) {
    connected_ = true;
    return;
  }
  connected_ = false;
  const TDeliverySettings settings = DeliverySettings();
  platform::TRunOutcome r;
  {
    // The lock covers only the "up" command; it is released before any hang-up below.
    std::lock_guard<std::mutex> lock(g_dial_mutex);
    // nmcli's own wait is the same time-out; ours, a little longer, also
    // covers an nmcli that hangs before it starts counting.
    const int timeout_s = settings.dial_timeout_s > 0 ? settings.dial_timeout_s : 120;
    // With dial_timeout_s 120, nmcli is told to wait 120 s and is itself stopped after 122000 ms,
    // so its own time-out report normally arrives first. A zero or negative setting also gives
    // 120.
    r = RunNmcli(
        NmcliArgs({"--wait", std::to_string(timeout_s), "connection", "up", "id", entry_.toStdString()}),
        timeout_s * 1000 + 2000, [task] { return task && task->StopTask; });
  }
  // StopTask is read again because it may be set just as nmcli finishes; a link that has come up
  // by then is taken down too.
  if (r.cancelled || (task && task->StopTask)) {
    HangUpQuietly();
    throw EmsRASError(QStringLiteral("Operation has been canceled"));
  }
  // Stopping nmcli need not stop the activation it requested, so the connection is taken down
  // explicitly.
  if (r.timed_out) {
    HangUpQuietly();
    throw EmsRASError(QStringLiteral("Operation timed out"));
  }
  if (!r.started) throw EmsRASError(QString::fromStdString(r.err));
  // "imeout" matches both "Timeout" and "timeout". The hang-up comes first and has its own result,
  // so r still holds the dial's error.
  if (r.exit_code != 0) {
    HangUpQuietly();
    // nmcli reports its own time-out with exit code 3.
    if (r.exit_code == 3 && r.err.find("imeout") != std::string::npos)
      throw EmsRASError(QStringLiteral("Operation timed out"));
    throw EmsRASError(ChildError(r));
  }
  connected_ = true;
}

void TmsRas::HangUp() {
  // Cleared before the command runs, so even after a failed hang-up another entry can be chosen.
  connected_ = false;
  if (entry_.isEmpty()) return;
  const platform::TRunOutcome r =
      RunNmcli(NmcliArgs({"connection", "down", "id", entry_.toStdString()}), kListTimeoutMs);
  if (!r.started) throw EmsRASError(QString::fromStdString(r.err));
  if (r.timed_out || r.exit_code != 0) throw EmsRASError(ChildError(r));
}

void TmsRas::HangUpQuietly() {
  try {
    HangUp();
  } catch (const EmsRASError&) {
    // The dial already failed; that error is the one to report.
  }
}

bool DialUp(TArhRecord& task) {
  const int n = task.Number;
  const QString name = task.RASDial;
  AddToLog(kLogInfo, n, TTr::tr("Начало набора номера... Соединение:") + name);
  try {
    TmsRas ras;
    if (name.isEmpty()) {
      AddToLog(kLogError, n, TTr::tr("Сервис неизвестен"));
      return false;
    }
    try {
      ras.SetEntryName(name);
    } catch (const EmsRASError&) {
      return false;  // the run logs its own abandon line
    }
    try {
      if (ras.IsConnected()) {
        // Logged as an error, yet the result is true: the connection the run needs is there.
        AddToLog(kLogError, n, TTr::tr("Интерфейс уже подключен"));
        return true;
      }
      ras.Dial(&task);
      // The exit code alone is not trusted; the active list must show the entry. A normal
      // successful dial therefore runs nmcli five times: the full list, two active lists, "up",
      // and this last active list.
      if (ras.IsConnected()) {
        AddToLog(kLogInfo, n, TTr::tr("Успешное подключение ") + name);
        return true;
      }
      AddToLog(kLogError, n, TTr::tr("Ошибка RAS: ") + QStringLiteral("-1"));
      return false;
    } catch (const EmsRASError& e) {
      AddToLog(kLogError, n, TTr::tr("Ошибка RAS: ") + e.Message());
      return false;
    }
  } catch (const std::exception&) {
    AddToLog(kLogError, n, TTr::tr("Ошибка инициализации RAS"));
    return false;
  }
}

void HangUpDial(TArhRecord& task) {
  const int n = task.Number;
  const QString name = task.RASDial;
  try {
    TmsRas ras;
    if (name.isEmpty()) {
      AddToLog(kLogError, n, TTr::tr("Сервис неизвестен"));
      return;
    }
    try {
      ras.SetEntryName(name);
    } catch (const EmsRASError&) {
      return;
    }
    try {
      // Only the name is compared, so a connection that was already up before DialUp is closed as
      // well.
      if (ras.IsConnected()) {
        ras.HangUp();
        AddToLog(kLogInfo, n, TTr::tr("Успешное отключение ") + name);
      } else {
        AddToLog(kLogInfo, n, TTr::tr("Интерфейс уже отключен"));
      }
    } catch (const EmsRASError& e) {
      AddToLog(kLogError, n, TTr::tr("Ошибка RAS: ") + e.Message());
    }
  } catch (const std::exception&) {
    AddToLog(kLogError, n, TTr::tr("Ошибка инициализации RAS"));
  }
}

}  // namespace zem
