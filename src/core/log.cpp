#include "core/log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "core/log_writer.h"
#include "core/moment.h"
#include "core/options.h"

namespace zem {
namespace {

using TEcho = std::function<void(const QString&, int)>;

// Lines kept before InitLog; a program that never initialises the log must
// not grow without bound.
constexpr size_t kMaxPendingLines = 10000;

struct TLogState {
  std::mutex mutex;
  TLogSettings settings;                         // guarded by mutex
  std::shared_ptr<const TEcho> echo;             // guarded by mutex
  std::vector<std::pair<QString, int>> pending;  // guarded by mutex
  // Lines for the writer's thread, delivered together by one posted call:
  // a burst of runs posts one call per batch, not per line, so the window
  // keeps painting between batches. Both guarded by mutex.
  std::deque<std::pair<QString, int>> queued;
  bool flush_posted = false;
  // Set and cleared by the main thread under both locks; read under either.
  TLogWriter* writer = nullptr;
  // Serialises direct writes when there is no event loop to hand off to.
  // Recursive: a slot of the writer's signals may log in turn.
  std::recursive_mutex write_mutex;
};

TLogState& State() {
  static TLogState* state = new TLogState;  // never destroyed: workers may log during exit
  return *state;
}

// The first kMaxLogLineLength characters, without splitting a surrogate pair.
QString CutLine(const QString& line) {
  if (line.size() <= kMaxLogLineLength) return line;
  qsizetype n = kMaxLogLineLength;
  if (line.at(n - 1).isHighSurrogate()) --n;
  return line.left(n);
}

// A log entry is one line: the breaks of a message meant for a box (its
// "\n\r" and the like) become blanks, so no line of the file or the pane is
// a fragment without date and task.
QString OneLine(const QString& text) {
  if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) {
      out += c;
      continue;
    }
    out += QLatin1Char(' ');
    // CR LF and LF CR are one break.
    if (i + 1 < text.size()) {
      const QChar next = text.at(i + 1);
      if ((next == QLatin1Char('\n') || next == QLatin1Char('\r')) && next != c) ++i;
    }
  }
  return out;
}

// Lines per posted call: a long backlog is written in pieces, and the event
// loop runs timers and paints between them.
constexpr size_t kLinesPerFlush = 500;

void PostFlush(TLogState& st);

// On the writer's thread: up to max of the queued lines, the rest posted
// again.
void FlushBatch(size_t max) {
  TLogState& st = State();
  std::vector<std::pair<QString, int>> batch;
  TLogWriter* w;
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    const size_t n = std::min(max, st.queued.size());
    batch.assign(std::make_move_iterator(st.queued.begin()),
                 std::make_move_iterator(st.queued.begin() + static_cast<std::ptrdiff_t>(n)));
    st.queued.erase(st.queued.begin(), st.queued.begin() + static_cast<std::ptrdiff_t>(n));
    st.flush_posted = false;
    w = st.writer;
    if (w && !st.queued.empty()) PostFlush(st);
  }
  if (w && !batch.empty()) w->WriteLogLines(batch);
}

// Called under the state lock with a writer set.
void PostFlush(TLogState& st) {
  if (st.flush_posted) return;
  st.flush_posted = true;
  QMetaObject::invokeMethod(st.writer, [] { FlushBatch(kLinesPerFlush); }, Qt::QueuedConnection);
}

// Called under the state lock with a writer set.
void Post(TLogState& st, const QString& line, int colour) {
  st.queued.emplace_back(line, colour);
  PostFlush(st);
}

void Dispatch(const QString& line, int colour) {
  TLogState& st = State();
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    if (!st.writer) {
      if (st.pending.size() < kMaxPendingLines) st.pending.emplace_back(line, colour);
      return;
    }
    if (QCoreApplication::instance()) {
      // Queued even from the main thread, so lines keep the order of their calls.
      Post(st, line, colour);
      return;
    }
  }
  std::lock_guard<std::recursive_mutex> write_lock(st.write_mutex);
  TLogWriter* w;
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    w = st.writer;
    if (!w) {
      if (st.pending.size() < kMaxPendingLines) st.pending.emplace_back(line, colour);
      return;
    }
  }
  w->WriteLogLine(line, colour);
}

}  // namespace

TLogSettings LogSettingsFromOptions(const TOptions& o) {
  TLogSettings s;
  s.OutError = o.OutError;
  s.OutWarnings = o.OutWarnings;
  s.OutInfo = o.OutInfo;
  s.ColorError = o.ColorError;
  s.ColorWarnings = o.ColorWarnings;
  s.ColorInfo = o.ColorInfo;
  s.MaxLog = o.MaxLog;
  s.MaxLogCount = o.MaxLogCount;
  return s;
}

void SetLogOptions(const TLogSettings& settings) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().settings = settings;
}

void SetLogOptions(const TOptions& options) { SetLogOptions(LogSettingsFromOptions(options)); }

TLogSettings LogOptions() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().settings;
}

void SetLogEcho(std::function<void(const QString& line, int severity)> echo) {
  std::shared_ptr<const TEcho> p;
  if (echo) p = std::make_shared<const TEcho>(std::move(echo));
  std::lock_guard<std::mutex> lock(State().mutex);
  State().echo = std::move(p);
}

QString AddToLog(int severity, int task, const QString& text) {
  QString line;
  try {
    TLogSettings s;
    std::shared_ptr<const TEcho> echo;
    {
      std::lock_guard<std::mutex> lock(State().mutex);
      s = State().settings;
      echo = State().echo;
    }
    const char* tag = "";
    bool enabled = true;
    int colour = 0;
    switch (severity) {
      case kLogError:
        tag = "[E]", enabled = s.OutError, colour = s.ColorError;
        break;
      case kLogWarning:
        tag = "[W]", enabled = s.OutWarnings, colour = s.ColorWarnings;
        break;
      case kLogInfo:
        tag = "[I]", enabled = s.OutInfo, colour = s.ColorInfo;
        break;
      default:
        break;
    }
    if (!enabled) return text;
    line = DateTimeToStr(NowMoment());
    if (task > 0)
      line += QStringLiteral(":[%1]").arg(task) + QLatin1String(tag) + QLatin1Char(' ') + OneLine(text);
    else
      line += QStringLiteral(": ") + OneLine(text);
    const QString cut = CutLine(line);
    if (echo) (*echo)(cut, severity);
    Dispatch(cut, colour);
    return line;
  } catch (...) {
    // Logging never disturbs the caller.
    return line.isEmpty() ? text : line;
  }
}

namespace {
// Delivers the lines already queued to w, on its own thread only.
void FlushQueued(TLogWriter* w) {
  if (w && QCoreApplication::instance() && QThread::currentThread() == w->thread()) {
    QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
    FlushBatch(std::numeric_limits<size_t>::max());
  }
}
}  // namespace

void InitLog(const QString& folder) {
  TLogState& st = State();
  std::vector<std::pair<QString, int>> pending;
  FlushQueued(LogWriter());
  // The kept lines go out before any line logged from now on: queued under the
  // state lock, or written under the write lock that later direct writes wait for.
  std::lock_guard<std::recursive_mutex> write_lock(st.write_mutex);
  TLogWriter* w;
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    TLogPaneModel* pane = nullptr;
    if (st.writer) {
      pane = st.writer->Pane();
      delete st.writer;
    }
    w = st.writer = new TLogWriter(folder);
    if (QCoreApplication* app = QCoreApplication::instance()) w->moveToThread(app->thread());
    w->SetPane(pane);
    // The old writer's posted call went with it; lines it left go first.
    st.flush_posted = false;
    pending.swap(st.pending);
    pending.insert(pending.begin(), st.queued.begin(), st.queued.end());
    st.queued.clear();
    if (QCoreApplication::instance()) {
      for (const auto& [line, colour] : pending) Post(st, line, colour);
      pending.clear();
    }
  }
  for (const auto& [line, colour] : pending) w->WriteLogLine(line, colour);
}

void ShutdownLog() {
  TLogState& st = State();
  TLogWriter* w;
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    w = st.writer;
  }
  if (!w) return;
  FlushQueued(w);
  std::lock_guard<std::recursive_mutex> write_lock(st.write_mutex);
  std::lock_guard<std::mutex> lock(st.mutex);
  delete st.writer;
  st.writer = nullptr;
  // Lines logged since the flush wait for the next writer, as before InitLog.
  for (auto& entry : st.queued)
    if (st.pending.size() < kMaxPendingLines) st.pending.push_back(std::move(entry));
  st.queued.clear();
  st.flush_posted = false;
}

TLogWriter* LogWriter() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().writer;
}

platform::Status ClearLog() {
  TLogWriter* w = LogWriter();
  return w ? w->Clear() : platform::Status::Ok();
}

}  // namespace zem
