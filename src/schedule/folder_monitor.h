// Folder-change monitor: a reusable component that waits on a background
// thread for changes of chosen kinds in a list of folders and reports the
// first one on the main thread.
//
// Hand-off: the watch thread never calls into the main thread directly. It
// posts a queued call to the monitor (a QObject living on the thread that
// created it, the main thread) and ends; the main thread's event loop then
// runs the monitor's change handler and OnChange. Because the watch thread
// never waits for the main thread, stopping a watch can always join its
// thread at once.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_watch.h"

namespace zem {

enum TFileChangeFilter {
  fnFileName = 0,
  fnDirName = 1,
  fnAttributes = 2,
  fnSize = 3,
  fnLastWrite = 4,
  fnLastAccess = 5,
  fnCreation = 6,
  fnSecurity = 7,
};

// A set of TFileChangeFilter: bit n for ordinal n.
using TFileChangeFilters = uint8_t;
constexpr TFileChangeFilters FilterBit(TFileChangeFilter f) {
  return static_cast<TFileChangeFilters>(1u << f);
}
// {fnFileName, fnDirName, fnSize, fnLastWrite}
constexpr TFileChangeFilters kDefaultFileChangeFilters = 27;

// The notification flags (platform::kWatch*) of a filter set.
unsigned NotificationFlags(TFileChangeFilters filters);

// The folders named by a ";"-separated list of source items: the folder part
// (up to the last "/") of each item, in list order; items without a folder
// part are skipped. Items are taken exactly as they stand: nothing trimmed.
std::vector<std::string> SourceFoldersOf(const QString& list);

// Raised when a watch cannot be started; what() is the system's text.
class EFolderWatchError : public std::runtime_error {
 public:
  EFolderWatchError(int code, const std::string& text, std::vector<std::string> unwatched = {})
      : std::runtime_error(text), code_(code), unwatched_(std::move(unwatched)) {}
  int code() const { return code_; }
  // The folders that could not be watched because the user's watches ran
  // out (fs.inotify.max_user_watches).
  const std::vector<std::string>& unwatched() const { return unwatched_; }

 private:
  int code_;
  std::vector<std::string> unwatched_;
};

// One watch thread: watches up to kMaxHandles folders, reports at most one
// change through its callback and ends. Created and stopped on the main
// thread.
class TNotifyThread {
 public:
  // Called on the watch thread; must not wait for the main thread.
  using TCallback = std::function<void()>;
  // Called on the watch thread with folders left unwatched because the
  // user's watches ran out; may come more than once, before the change.
  using TShortageCallback = std::function<void(std::vector<std::string>)>;
  // At most this many folders are watched at once; later ones are ignored.
  static constexpr int kMaxHandles = 63;

  // Requests a watch for each folder in order; a folder that cannot be
  // watched is skipped. Throws EFolderWatchError when none can be watched.
  // The callbacks are in place before the thread begins to wait. Folders
  // left out for lack of watches, named ones and subfolders alike, go to
  // shortage (when given) from the thread once its subtrees are complete.
  TNotifyThread(const std::vector<std::string>& folders, bool subtree, unsigned flags, TCallback callback,
                TShortageCallback shortage = {});
  // Stops and joins.
  ~TNotifyThread();
  TNotifyThread(const TNotifyThread&) = delete;
  TNotifyThread& operator=(const TNotifyThread&) = delete;

  int HandleCount() const { return handle_count_; }
  // The system error that ended the wait, 0 if none.
  int LastError() const { return last_error_.load(); }
  bool Finished() const { return finished_.load(); }
  // Every folder of the watched subtrees has its watch; changes made before
  // that, in subfolders not yet reached, may go unseen.
  bool Ready() const { return ready_.load(); }

  // After it returns the callback is not running and will not run.
  void ClearCallback();
  // Wakes the thread for its end; returns at once.
  void Stop();
  void Join();

 private:
  void Run();

  platform::TFolderWatch watch_;
  int handle_count_ = 0;
  std::atomic<int> last_error_{0};       // written by the watch thread
  std::atomic<bool> finished_{false};    // written by the watch thread
  std::atomic<bool> ready_{false};       // written by the watch thread
  std::atomic<bool> terminated_{false};  // written by the main thread
  std::vector<std::string>
      unwatched_roots_;  // named folders out of watches; read by the watch thread after its start
  std::mutex callback_mutex_;
  TCallback callback_;          // guarded by callback_mutex_
  TShortageCallback shortage_;  // guarded by callback_mutex_
  std::thread thread_;
};

// The monitor component. Every member is used on the main thread.
class TZemFolderSMonitor : public QObject {
 public:
  explicit TZemFolderSMonitor(QObject* parent = nullptr);
  ~TZemFolderSMonitor() override;

  // True while a watch thread exists (also after it reported its change).
  bool Active() const { return thread_ != nullptr; }
  // true starts a watch thread with the current folders, subtree flag and
  // filter (throws EFolderWatchError when nothing can be watched); false
  // stops it.
  void SetActive(bool active);

  // Wait this long after a change before OnChange fires; 0 = at once.
  unsigned DelayTime() const { return delay_time_; }
  void SetDelayTime(unsigned ms);

  TFileChangeFilters Filter() const { return filter_; }
  // While active, restarts the watch; when that fails the old filter is put
  // back and restarted (errors of that ignored) and the first error thrown.
  void SetFilter(TFileChangeFilters filter);

  // ";"-separated source items; the folder part of each is watched.
  const QString& FolderName() const { return folder_name_; }
  void SetFolderName(const QString& folders);  // restarts while active

  bool MonitorSubtree() const { return monitor_subtree_; }
  void SetMonitorSubtree(bool subtree);  // restarts while active

  // Fired on the main thread after a change.
  std::function<void(TZemFolderSMonitor*)> OnChange;
  // Fired on the main thread when folders of the watch are left unwatched
  // because the user's inotify watches ran out (a start that fails for that
  // reason raises EFolderWatchError with the folders instead).
  std::function<void(TZemFolderSMonitor*, const std::vector<std::string>&)> OnShortOfWatches;

  // Folders the current watch thread holds (0 when inactive).
  int WatchedFolderCount() const { return thread_ ? thread_->HandleCount() : 0; }
  // The watch thread has watches on every subfolder (see TNotifyThread).
  bool WatchReady() const { return thread_ && thread_->Ready(); }

 private:
  void StartThread();
  void StopThread();
  void Restart();
  void Changed(uint64_t generation);
  void ShortOfWatches(uint64_t generation, const std::vector<std::string>& folders);
  void FireChange();

  unsigned delay_time_ = 0;
  TFileChangeFilters filter_ = kDefaultFileChangeFilters;
  QString folder_name_;
  bool monitor_subtree_ = true;
  std::unique_ptr<TNotifyThread> thread_;
  // Tells a report of a stopped thread, still queued, from a current one.
  uint64_t generation_ = 0;
  QTimer delay_timer_;
};

}  // namespace zem
