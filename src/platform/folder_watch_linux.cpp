// inotify implementation of TFolderWatch: one inotify instance for the
// process (THub), one kernel watch per folder whatever the number of
// watchers interested in it, and no reader thread of its own: a watcher that
// waits reads the instance for everyone while no other one does.
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/folder_watch.h"

namespace zem::platform {
namespace {

constexpr unsigned kNameKinds = kWatchFileName | kWatchDirName;
// Without these a subtree watch cannot follow folders made or moved into it,
// whatever kinds the caller asked for.
constexpr uint32_t kTrackMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM;
// The event bits of a mask (not the flags of inotify_add_watch).
constexpr uint32_t kEventBits = IN_ALL_EVENTS;

uint32_t MaskFor(unsigned flags) {
  uint32_t m = 0;
  if (flags & kNameKinds)
    m |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
  if (flags & (kWatchAttributes | kWatchSecurity)) m |= IN_ATTRIB;
  if (flags & (kWatchSize | kWatchLastWrite)) m |= IN_MODIFY | IN_CLOSE_WRITE;
  if (flags & kWatchLastAccess) m |= IN_ACCESS;
  if (flags & kWatchCreation) m |= IN_CREATE;
  return m;
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Child(const std::string& folder, const char* name) {
  return folder == "/" ? "/" + std::string(name) : folder + "/" + name;
}

// Kind of one directory entry without following links.
enum class TEntryKind { kFolder, kFile, kOther };

TEntryKind KindOf(const std::string& folder, const dirent* e, off_t* size) {
  *size = 0;
  struct stat st {};
  if (lstat(Child(folder, e->d_name).c_str(), &st) != 0) return TEntryKind::kOther;
  if (S_ISDIR(st.st_mode)) return TEntryKind::kFolder;
  *size = st.st_size;
  return TEntryKind::kFile;  // links and special files count as names too
}

bool OutOfWatches(int err) { return err == ENOSPC || err == ENOMEM; }

}  // namespace

// What one watcher wants of one folder.
struct TInterest {
  uint32_t mask = 0;
  bool subtree = false;
  bool root = false;
};

struct TKernelWatch {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  uint32_t mask = 0;  // what the kernel was asked for: the union of the interests
  std::unordered_map<TFolderWatch::TImpl*, TInterest> interests;
};

// The process's inotify instance. Everything here and the digest state of
// every watcher is guarded by m.
class THub {
 public:
  // The hub of the process, made by the first watcher and gone with the
  // last one.
  static std::shared_ptr<THub> Get() {
    static std::mutex g_mutex;
    static std::weak_ptr<THub> g_hub;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::shared_ptr<THub> hub = g_hub.lock();
    if (!hub) {
      hub = std::make_shared<THub>();
      g_hub = hub;
    }
    return hub;
  }

  THub() {
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) status = Status::FromErrno("inotify_init1", errno);
  }
  ~THub() {
    if (fd >= 0) close(fd);
  }
  THub(const THub&) = delete;
  THub& operator=(const THub&) = delete;

  // Watches path for w. *wd is the kernel watch; *added tells whether w had
  // no interest in it before. False with errno.
  bool Add(TFolderWatch::TImpl* w, const std::string& path, const TInterest& want, int* wd, bool* added);
  // Drops w's interest in wd; the kernel watch goes with its last watcher.
  void Release(TFolderWatch::TImpl* w, int wd);
  // Reads what the instance holds and hands it out. Caller holds m.
  void ReadEvents();
  void Digest(const inotify_event* ev);

  std::mutex m;
  std::condition_variable cv;  // any watcher's state changed, or reading is free
  int fd = -1;
  Status status;         // of the instance; a failed read sets it too
  bool reading = false;  // a waiting watcher polls the instance
  std::unordered_map<int, TKernelWatch> watches;
  std::unordered_set<TFolderWatch::TImpl*> watchers;
};

struct TFolderWatch::TImpl {
  std::shared_ptr<THub> hub;
  unsigned flags = 0;
  uint32_t mask = 0;
  int stop_fd = -1;
  Status status;
  std::atomic<bool> stopped{false};
  // Guarded by hub->m:
  std::unordered_set<int> wds;  // the kernel watches this watcher holds
  // Set when scanning a newly made folder found entries made before its
  // watch existed, or when events were lost; the next Wait reports it.
  bool pending_change = false;
  std::vector<std::string> unwatched;  // left unwatched for lack of watches, not yet taken
  std::vector<std::string> later;      // roots whose subfolders are still to add

  TInterest Want(bool subtree, bool root) const { return {mask | (subtree ? kTrackMask : 0), subtree, root}; }

  // Adds one watch, taking the hub's lock unless the caller holds it.
  bool AddOne(const std::string& path, bool subtree, bool root, bool locked, int* wd, bool* added) {
    std::unique_lock<std::mutex> lock(hub->m, std::defer_lock);
    if (!locked) lock.lock();
    return hub->Add(this, path, Want(subtree, root), wd, added);
  }

  // Watches every folder below folder. With report set, entries found count
  // as a change of their kind (the folder is new, so they are new too). A
  // folder that cannot be watched for lack of watches is noted in unwatched,
  // and so are all folders below it; the others stay watched. Returns false
  // on such a shortage.
  bool AddSubtree(const std::string& folder, bool report, bool locked, std::vector<int>* added_wds) {
    bool complete = true;
    std::vector<std::pair<std::string, bool>> stack{{folder, true}};  // path, its parent is watched
    std::vector<std::string> missed;
    while (!stack.empty()) {
      if (stopped.load()) break;
      const auto [dir, watched] = std::move(stack.back());
      stack.pop_back();
      DIR* d = opendir(dir.c_str());
      if (!d) continue;  // vanished or unreadable: nothing to watch there
      while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        off_t size = 0;
        const TEntryKind kind = KindOf(dir, e, &size);
        if (kind == TEntryKind::kOther) continue;
        if (kind == TEntryKind::kFile) {
          if (report && (flags & (kWatchFileName | kWatchCreation))) pending_change = true;
          if (report && size > 0 && (flags & (kWatchSize | kWatchLastWrite))) pending_change = true;
          continue;
        }
        if (report && (flags & (kWatchDirName | kWatchCreation))) pending_change = true;
        const std::string sub = Child(dir, e->d_name);
        if (!watched) {
          missed.push_back(sub);
          stack.emplace_back(sub, false);
          continue;
        }
        int wd = -1;
        bool added = false;
        if (!AddOne(sub, true, false, locked, &wd, &added)) {
          if (!OutOfWatches(errno)) continue;  // gone meanwhile, a link, or no permission: skip it
          complete = false;
          missed.push_back(sub);
          stack.emplace_back(sub, false);
          continue;
        }
        if (added && added_wds) added_wds->push_back(wd);
        stack.emplace_back(sub, true);
      }
      closedir(d);
    }
    if (!missed.empty()) {
      std::unique_lock<std::mutex> lock(hub->m, std::defer_lock);
      if (!locked) lock.lock();
      unwatched.insert(unwatched.end(), missed.begin(), missed.end());
    }
    return complete;
  }

  // A folder left the watched tree: this watcher's watches below it (not
  // named roots) go. Caller holds the hub's lock.
  void ForgetBelow(const std::string& path) {
    const std::string prefix = path + "/";
    std::vector<int> gone;
    for (int wd : wds) {
      const auto it = hub->watches.find(wd);
      if (it == hub->watches.end()) continue;
      const std::string& p = it->second.path;
      const auto interest = it->second.interests.find(this);
      const bool root = interest != it->second.interests.end() && interest->second.root;
      if (!root && (p == path || p.compare(0, prefix.size(), prefix) == 0)) gone.push_back(wd);
    }
    for (int wd : gone) hub->Release(this, wd);
  }

  // One event of a folder this watcher is interested in; true when it is a
  // change of a selected kind. Caller holds the hub's lock.
  bool Digest(const inotify_event* ev, const std::string& folder, const TInterest& interest) {
    const bool is_dir = (ev->mask & IN_ISDIR) != 0;
    const unsigned name_kind = is_dir ? kWatchDirName : kWatchFileName;
    bool change = false;
    if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
      // A named folder vanished: its contents are gone for the backup.
      return interest.root && (flags & kNameKinds);
    }
    if (ev->len > 0 && is_dir && interest.subtree) {
      const std::string sub = Child(folder, ev->name);
      if (ev->mask & (IN_CREATE | IN_MOVED_TO)) {
        int wd = -1;
        bool added = false;
        if (AddOne(sub, true, false, true, &wd, &added))
          AddSubtree(sub, true, true, nullptr);
        else if (OutOfWatches(errno))
          unwatched.push_back(sub);
      } else if (ev->mask & IN_MOVED_FROM) {
        ForgetBelow(sub);
      }
    }
    if ((ev->mask & IN_CREATE) && (flags & (name_kind | kWatchCreation))) change = true;
    if ((ev->mask & (IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) && (flags & name_kind)) change = true;
    if ((ev->mask & IN_ATTRIB) && (flags & (kWatchAttributes | kWatchSecurity))) change = true;
    if ((ev->mask & (IN_MODIFY | IN_CLOSE_WRITE)) && (flags & (kWatchSize | kWatchLastWrite))) change = true;
    // Listing a folder raises IN_ACCESS on it, our own scans included.
    if ((ev->mask & IN_ACCESS) && !is_dir && (flags & kWatchLastAccess)) change = true;
    return change;
  }
};

bool THub::Add(TFolderWatch::TImpl* w, const std::string& path, const TInterest& want, int* wd, bool* added) {
  uint32_t flags = IN_ONLYDIR | IN_MASK_ADD;
  if (!want.root) flags |= IN_DONT_FOLLOW;
  *wd = inotify_add_watch(fd, path.c_str(), want.mask | flags);
  if (*wd < 0) return false;
  auto it = watches.find(*wd);
  if (it == watches.end()) {
    TKernelWatch k;
    k.path = path;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
      k.dev = st.st_dev;
      k.ino = st.st_ino;
    }
    it = watches.emplace(*wd, std::move(k)).first;
  }
  it->second.mask |= want.mask;
  auto [interest, fresh] = it->second.interests.emplace(w, want);
  *added = fresh;
  if (!fresh) {
    interest->second.mask |= want.mask;
    interest->second.subtree = interest->second.subtree || want.subtree;
    interest->second.root = interest->second.root || want.root;
  }
  w->wds.insert(*wd);
  return true;
}

void THub::Release(TFolderWatch::TImpl* w, int wd) {
  w->wds.erase(wd);
  auto it = watches.find(wd);
  if (it == watches.end()) return;
  it->second.interests.erase(w);
  if (it->second.interests.empty()) {
    inotify_rm_watch(fd, wd);
    watches.erase(it);
    return;
  }
  // Narrow the watch to what the others still want (a watcher of reads
  // gone must not leave a busy folder's every read queued), but only while
  // the path still leads to the same folder.
  uint32_t rest = 0;
  for (const auto& [other, interest] : it->second.interests) rest |= interest.mask;
  if (rest == it->second.mask) return;
  struct stat st {};
  if (stat(it->second.path.c_str(), &st) != 0 || st.st_dev != it->second.dev || st.st_ino != it->second.ino)
    return;
  if (inotify_add_watch(fd, it->second.path.c_str(), rest | IN_ONLYDIR) == wd) it->second.mask = rest;
}

void THub::Digest(const inotify_event* ev) {
  if (ev->mask & IN_Q_OVERFLOW) {
    // Events were lost: every watcher must assume a change.
    for (TFolderWatch::TImpl* w : watchers) w->pending_change = true;
    return;
  }
  auto it = watches.find(ev->wd);
  if (it == watches.end()) return;
  if (ev->mask & IN_IGNORED) {
    for (const auto& [w, interest] : it->second.interests) w->wds.erase(ev->wd);
    watches.erase(it);
    return;
  }
  // Copies: a digest may add and drop watches, this one's entry included.
  const std::string folder = it->second.path;
  const auto interests = it->second.interests;
  for (const auto& [w, interest] : interests) {
    if (w->stopped.load() || (ev->mask & interest.mask & kEventBits) == 0) continue;
    if (w->Digest(ev, folder, interest)) w->pending_change = true;
  }
}

void THub::ReadEvents() {
  alignas(inotify_event) char buf[16 * 1024];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) status = Status::FromErrno("inotify read", errno);
      return;
    }
    // Every event is digested, so the watch lists stay right.
    for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      Digest(ev);
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
  }
}

int MaxUserWatches() {
  std::string text;
  if (!ReadWholeFile("/proc/sys/fs/inotify/max_user_watches", &text).ok()) return -1;
  try {
    return std::stoi(text);
  } catch (...) {
    return -1;
  }
}

TFolderWatch::TFolderWatch(unsigned flags) : impl_(std::make_unique<TImpl>()) {
  impl_->hub = THub::Get();
  impl_->flags = flags;
  impl_->mask = MaskFor(flags);
  impl_->status = impl_->hub->status;
  if (!impl_->status.ok()) return;
  impl_->stop_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl_->stop_fd < 0) impl_->status = Status::FromErrno("eventfd", errno);
  std::lock_guard<std::mutex> lock(impl_->hub->m);
  impl_->hub->watchers.insert(impl_.get());
}

TFolderWatch::~TFolderWatch() {
  {
    std::lock_guard<std::mutex> lock(impl_->hub->m);
    const std::vector<int> held(impl_->wds.begin(), impl_->wds.end());
    for (int wd : held) impl_->hub->Release(impl_.get(), wd);
    impl_->hub->watchers.erase(impl_.get());
  }
  if (impl_->stop_fd >= 0) close(impl_->stop_fd);
}

const Status& TFolderWatch::status() const { return impl_->status; }

Status TFolderWatch::AddFolder(const std::string& folder, bool subtree) {
  if (!impl_->status.ok()) return impl_->status;
  const std::string path = StripTrailingSlashes(folder);
  if (path.empty()) return Status::Error(ENOENT, "empty folder name");
  int wd = -1;
  bool added = false;
  if (!impl_->AddOne(path, subtree, true, false, &wd, &added)) return Status::FromErrno(path, errno);
  if (!subtree) return Status::Ok();
  std::vector<int> added_wds;
  if (!impl_->AddSubtree(path, false, false, &added_wds)) {
    std::lock_guard<std::mutex> lock(impl_->hub->m);
    for (int w : added_wds) impl_->hub->Release(impl_.get(), w);
    if (added) impl_->hub->Release(impl_.get(), wd);
    impl_->unwatched.clear();  // the caller hears of it from the error
    return Status::FromErrno(path, ENOSPC);
  }
  return Status::Ok();
}

Status TFolderWatch::AddFolderLater(const std::string& folder, bool subtree) {
  if (!impl_->status.ok()) return impl_->status;
  const std::string path = StripTrailingSlashes(folder);
  if (path.empty()) return Status::Error(ENOENT, "empty folder name");
  int wd = -1;
  bool added = false;
  if (!impl_->AddOne(path, subtree, true, false, &wd, &added)) return Status::FromErrno(path, errno);
  if (subtree) impl_->later.push_back(path);
  return Status::Ok();
}

void TFolderWatch::CompleteSubtrees() {
  for (const std::string& root : impl_->later) impl_->AddSubtree(root, false, false, nullptr);
  impl_->later.clear();
}

std::vector<std::string> TFolderWatch::TakeUnwatched() {
  std::lock_guard<std::mutex> lock(impl_->hub->m);
  std::vector<std::string> out;
  out.swap(impl_->unwatched);
  return out;
}

int TFolderWatch::WatchCount() const {
  std::lock_guard<std::mutex> lock(impl_->hub->m);
  return static_cast<int>(impl_->wds.size());
}

TWatchResult TFolderWatch::Wait(Status* error, int timeout_ms) {
  TImpl& s = *impl_;
  if (!s.status.ok()) {
    if (error) *error = s.status;
    return TWatchResult::kFailed;
  }
  THub& hub = *s.hub;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  std::unique_lock<std::mutex> lock(hub.m);
  for (;;) {
    if (s.stopped.load()) return TWatchResult::kStopped;
    if (s.pending_change) {
      s.pending_change = false;
      return TWatchResult::kChanged;
    }
    if (!s.unwatched.empty()) return TWatchResult::kShortOfWatches;
    if (!hub.status.ok()) {
      if (error) *error = hub.status;
      return TWatchResult::kFailed;
    }
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return TWatchResult::kTimedOut;
      wait_ms = static_cast<int>(left.count());
    }
    if (hub.reading) {
      // Another watcher reads for everyone and wakes us when it is done.
      if (timeout_ms >= 0)
        hub.cv.wait_until(lock, deadline);
      else
        hub.cv.wait(lock);
      continue;
    }
    hub.reading = true;
    lock.unlock();
    pollfd fds[2] = {{s.stop_fd, POLLIN, 0}, {hub.fd, POLLIN, 0}};
    const int ready = poll(fds, 2, wait_ms);
    const int poll_errno = errno;
    lock.lock();
    hub.reading = false;
    if (ready < 0 && poll_errno != EINTR) {
      hub.status = Status::FromErrno("poll", poll_errno);
    } else if (ready > 0) {
      if (fds[1].revents & POLLIN)
        hub.ReadEvents();
      else if (fds[1].revents & (POLLERR | POLLNVAL))
        hub.status = Status::Error(EIO, "inotify: wait failed");
    }
    // What was read may concern the others; and the reading is free again.
    hub.cv.notify_all();
  }
}

void TFolderWatch::Stop() {
  impl_->stopped.store(true);
  if (impl_->stop_fd >= 0) {
    const uint64_t one = 1;
    // The counter cannot overflow from a handful of stops; a failed write
    // still leaves the flag set for the next loop turn.
    [[maybe_unused]] ssize_t r = write(impl_->stop_fd, &one, sizeof one);
  }
  std::lock_guard<std::mutex> lock(impl_->hub->m);
  impl_->hub->cv.notify_all();
}

}  // namespace zem::platform
