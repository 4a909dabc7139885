// Folder change notifications: one watcher waits for changes of chosen kinds
// in a set of folders (each optionally with its whole subtree).
//
// The kinds are given as the flags of the Windows change notification
// (kWatch*), so callers keep one vocabulary on every system. On Linux this is
// inotify: one watch per folder of a watched subtree, and a folder created
// (or moved in) below a watched one gets its own watch at once and is scanned,
// so entries made in it before its watch existed still count as a change.
// All watchers of the process share one inotify instance and one watch per
// folder: the user's watches (fs.inotify.max_user_watches) are few, and many
// tasks often watch the same tree. Events are read by whichever watcher is
// waiting and handed to every watcher of their folder.
//
// Threads: AddFolder and AddFolderLater are called before Wait is first
// used; CompleteSubtrees, Wait and TakeUnwatched run on one thread; Stop may
// be called from any thread at any time. Different watchers may be used on
// different threads at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zem::platform {

// Kinds of change, with the values of the Windows notification flags.
enum : unsigned {
  kWatchFileName = 0x001,    // a file created, deleted or renamed
  kWatchDirName = 0x002,     // a folder created, deleted or renamed
  kWatchAttributes = 0x004,  // permissions, owner, times set by hand
  kWatchSize = 0x008,        // contents written
  kWatchLastWrite = 0x010,   // contents written
  kWatchLastAccess = 0x020,  // a file read (folder listings never count)
  kWatchCreation = 0x040,    // a file or folder created
  kWatchSecurity = 0x100,    // permissions, owner
};

enum class TWatchResult {
  kChanged,   // a change of a selected kind, or lost events (queue overflow)
  kStopped,   // Stop was called
  kFailed,    // the wait itself failed; see the status
  kTimedOut,  // nothing within the time given
  // Folders were left unwatched for lack of watches (TakeUnwatched tells
  // which); waiting may go on for the others.
  kShortOfWatches,
};

// The user's limit of inotify watches (fs.inotify.max_user_watches), or -1
// when it cannot be read.
int MaxUserWatches();

class TFolderWatch {
 public:
  // flags: a combination of kWatch*. Fails only when the system has no
  // watcher to give (status() tells).
  explicit TFolderWatch(unsigned flags);
  ~TFolderWatch();
  TFolderWatch(const TFolderWatch&) = delete;
  TFolderWatch& operator=(const TFolderWatch&) = delete;

  // The watcher could be created (inotify instance and stop signal).
  const Status& status() const;

  // Watches folder, and with subtree every folder below it (links to folders
  // are not followed). A folder that is missing or cannot be watched is an
  // error naming it; on error nothing of this folder stays watched.
  Status AddFolder(const std::string& folder, bool subtree);

  // Watches folder alone now and remembers it for CompleteSubtrees, so a
  // caller can learn at once whether the folder can be watched and leave the
  // walk of a large tree to the watching thread. The same error rules as
  // AddFolder apply to the folder itself.
  Status AddFolderLater(const std::string& folder, bool subtree);
  // Adds the subfolders of every folder given to AddFolderLater. Ends early
  // after Stop. On a shortage of watches the folders done so far stay
  // watched and the others are noted for TakeUnwatched. Call on the thread
  // that waits, before Wait.
  void CompleteSubtrees();

  // The folders that could not be watched because the watches ran out
  // (ENOSPC), noted since the last call by CompleteSubtrees or for folders
  // made below a watched one; their subfolders are among them.
  std::vector<std::string> TakeUnwatched();

  // Number of folders (roots and subfolders) under watch right now.
  int WatchCount() const;

  // Blocks until a change, Stop, a failure of the wait or folders left
  // unwatched (kShortOfWatches, until TakeUnwatched), or for at most
  // timeout_ms when that is not negative. Events of unselected kinds are
  // consumed and waiting goes on.
  TWatchResult Wait(Status* error, int timeout_ms = -1);

  // Makes the current or next Wait return kStopped at once.
  void Stop();

  struct TImpl;  // opaque; the process's inotify instance hands events to it

 private:
  std::unique_ptr<TImpl> impl_;
};

}  // namespace zem::platform
