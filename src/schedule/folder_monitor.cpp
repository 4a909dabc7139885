/*
 * Waits on a separate thread for the first change in a set of folders and brings the news back to
 * the monitor's own thread through queued calls. Each start builds a new watch object that serves
 * one change; afterwards the monitor still counts as active but hears nothing more until it is
 * restarted. A generation number, raised at each start and stop, travels with the queued reports
 * so that late ones are dropped. A delay timer may sit between an accepted report and OnChange.
 */
#include "schedule/folder_monitor.h"

#include <cerrno>
#include <cstring>

namespace zem {
namespace {

// Indexed by the ordinal of TFileChangeFilter, so the order here must follow that enum.
constexpr unsigned kFlagOf[8] = {
    platform::kWatchFileName, platform::kWatchDirName,   platform::kWatchAttributes,
    platform::kWatchSize,     platform::kWatchLastWrite, platform::kWatchLastAccess,
    platform::kWatchCreation, platform::kWatchSecurity,
};

std::string SystemErrorText(int code) {
  return "System Error.  Code: " + std::to_string(code) + ".\n" + std::strerror(code);
}

}  // namespace

// Bit n of the set picks entry n of the table: the default set 27 is 1 + 2 + 8 + 16, so bits 0, 1,
// 3 and 4 give the file name, directory name, size and last write flags.
unsigned NotificationFlags(TFileChangeFilters filters) {
  unsigned flags = 0;
  for (int i = 0; i < 8; ++i)
    if (filters & (1u << i)) flags |= kFlagOf[i];
  return flags;
}

std::vector<std::string> SourceFoldersOf(const QString& list) {
  std::vector<std::string> folders;
  if (list.isEmpty()) return folders;
  QStringList items = list.split(QLatin1Char(';'));
  if (list.endsWith(QLatin1Char(';'))) items.removeLast();  // a closing ";" makes no item
  for (const QString& item : items) {
    const qsizetype slash = item.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) continue;
    folders.push_back(slash == 0 ? std::string("/") : item.left(slash).toStdString());
  }
  return folders;
}

// ---- TNotifyThread ---------------------------------------------------------

TNotifyThread::TNotifyThread(const std::vector<std::string>& folders, bool subtree, unsigned flags,
                             TCallback callback, TShortageCallback shortage)
    : watch_(flags) {
  int last_error = watch_.status().ok() ? 0 : watch_.status().code();
  if (last_error == 0) {
    for (const std::string& folder : folders) {
      if (handle_count_ >= kMaxHandles) break;
      // Only the named folder here, on the main thread; its subtree is
      // walked by the watch thread, so a large tree does not stall the
      // program.
      const platform::Status st = watch_.AddFolderLater(folder, subtree);
      if (st.ok()) {
        ++handle_count_;
      } else {
        last_error = st.code();
        if (last_error == ENOSPC || last_error == ENOMEM) unwatched_roots_.push_back(folder);
      }
    }
  }
  if (handle_count_ == 0) {
    // Also when no item named a folder at all: there is nothing to watch.
    const int code = last_error > 0 ? last_error : ENOENT;
    throw EFolderWatchError(code, SystemErrorText(code), unwatched_roots_);
  }
  callback_ = std::move(callback);
  shortage_ = std::move(shortage);
  // Started last: Run uses the callbacks and unwatched_roots_, which must be complete before the
  // thread exists.
  thread_ = std::thread(&TNotifyThread::Run, this);
}

// The callbacks go first so that nothing is reported during shutdown, and the join must come
// before the members Run uses are destroyed.
TNotifyThread::~TNotifyThread() {
  ClearCallback();
  Stop();
  Join();
}

void TNotifyThread::Run() {
  watch_.CompleteSubtrees();
  ready_.store(true);
  std::vector<std::string> unwatched = std::move(unwatched_roots_);
  platform::Status error;
  platform::TWatchResult r;
  // Each pass hands over the folders that got no watch, then waits; running short again starts
  // another pass, any other result ends the loop.
  for (;;) {
    const std::vector<std::string> more = watch_.TakeUnwatched();
    unwatched.insert(unwatched.end(), more.begin(), more.end());
    if (!unwatched.empty() && !terminated_.load()) {
      std::lock_guard<std::mutex> lock(callback_mutex_);
      if (shortage_) shortage_(std::move(unwatched));
    }
    unwatched.clear();
    r = watch_.Wait(&error);
    if (r != platform::TWatchResult::kShortOfWatches) break;
  }
  if (r == platform::TWatchResult::kFailed) {
    last_error_.store(error.code() > 0 ? error.code() : EIO);
  } else if (r == platform::TWatchResult::kChanged && !terminated_.load()) {
    // The callback runs with the mutex held, which is what lets ClearCallback wait for it; a
    // callback that called ClearCallback itself would deadlock.
    std::lock_guard<std::mutex> lock(callback_mutex_);
    if (callback_) callback_();
  }
  finished_.store(true);
}

void TNotifyThread::ClearCallback() {
  std::lock_guard<std::mutex> lock(callback_mutex_);
  callback_ = nullptr;
  shortage_ = nullptr;
}

void TNotifyThread::Stop() {
  // Set before the wake-up, so that a thread woken by it finds the flag already set.
  terminated_.store(true);
  watch_.Stop();
}

void TNotifyThread::Join() {
  if (thread_.joinable()) thread_.join();
}

// ---- TZemFolderSMonitor ----------------------------------------------------

TZemFolderSMonitor::TZemFolderSMonitor(QObject* parent) : QObject(parent) {
  delay_timer_.setSingleShot(true);
  QObject::connect(&delay_timer_, &QTimer::timeout, this, [this] { FireChange(); });
}

TZemFolderSMonitor::~TZemFolderSMonitor() { StopThread(); }

void TZemFolderSMonitor::StartThread() {
  const uint64_t generation = ++generation_;
  // Runs on the watch thread: only posts, so the thread never waits for us.
  auto report = [this, generation] {
    QMetaObject::invokeMethod(
        this, [this, generation] { Changed(generation); }, Qt::QueuedConnection);
  };
  auto shortage = [this, generation](std::vector<std::string> folders) {
    QMetaObject::invokeMethod(
        this, [this, generation, folders = std::move(folders)] { ShortOfWatches(generation, folders); },
        Qt::QueuedConnection);
  };
  // thread_ is assigned only once construction has succeeded; if it throws, the monitor stays
  // inactive.
  thread_ =
      std::make_unique<TNotifyThread>(SourceFoldersOf(folder_name_), monitor_subtree_,
                                      NotificationFlags(filter_), std::move(report), std::move(shortage));
}

void TZemFolderSMonitor::StopThread() {
  if (!thread_) return;
  // The callback goes first, so a thread that is just reporting calls nobody.
  thread_->ClearCallback();
  thread_.reset();  // wakes the thread and joins it
  ++generation_;    // a report already queued is stale now
}

void TZemFolderSMonitor::SetActive(bool active) {
  if (active == Active()) return;
  if (active) {
    StartThread();
  } else {
    StopThread();
    // A stop also cancels a pending delay, whereas Restart leaves the timer running, so a change
    // already accepted is still reported.
    delay_timer_.stop();
  }
}

void TZemFolderSMonitor::Restart() {
  if (!Active()) return;
  StopThread();
  StartThread();
}

void TZemFolderSMonitor::SetDelayTime(unsigned ms) {
  delay_time_ = ms;
  if (!delay_timer_.isActive()) return;
  if (ms == 0)
    delay_timer_.stop();
  else
    delay_timer_.setInterval(static_cast<int>(ms));
}

void TZemFolderSMonitor::SetFilter(TFileChangeFilters filter) {
  if (filter == filter_) return;
  const TFileChangeFilters old = filter_;
  // Read before Restart, which has already dropped the old thread by the time a new start fails.
  const bool was_active = Active();
  filter_ = filter;
  try {
    Restart();
  } catch (...) {
    filter_ = old;
    if (was_active) {
      try {
        StartThread();
      } catch (...) {
        // The first error is the one worth reporting.
      }
    }
    throw;
  }
}

void TZemFolderSMonitor::SetFolderName(const QString& folders) {
  if (folders == folder_name_) return;
  // Unlike SetFilter there is no way back: if the restart throws, the new list stays and the
  // monitor is inactive.
  folder_name_ = folders;
  Restart();
}

void TZemFolderSMonitor::SetMonitorSubtree(bool subtree) {
  if (subtree == monitor_subtree_) return;
  monitor_subtree_ = subtree;
  Restart();
}

void TZemFolderSMonitor::Changed(uint64_t generation) {
  // For example a first start is generation 1, and a restart makes it 2 on the stop and 3 on the
  // start, so a queued report carrying 1 is dropped.
  if (generation != generation_ || !thread_) return;
  if (delay_time_ == 0) {
    FireChange();
  } else if (!delay_timer_.isActive()) {
    delay_timer_.start(static_cast<int>(delay_time_));
  }
}

void TZemFolderSMonitor::ShortOfWatches(uint64_t generation, const std::vector<std::string>& folders) {
  if (generation != generation_ || !thread_) return;
  // A copy: the handler may replace the hook or retire this monitor.
  auto handler = OnShortOfWatches;
  if (handler) handler(this, folders);
}

void TZemFolderSMonitor::FireChange() {
  // A copy: the handler may replace OnChange or retire this monitor.
  auto handler = OnChange;
  if (handler) handler(this);
}

}  // namespace zem
