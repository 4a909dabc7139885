// inotify implementation of TFolderWatch.
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/folder_watch.h"

namespace zem::platform {
namespace {

constexpr unsigned kNameKinds = kWatchFileName | kWatchDirName;
// Without these a subtree watch cannot follow folders made or moved into it,
// whatever kinds the caller asked for.
constexpr uint32_t kTrackMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM;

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

}  // namespace

struct TFolderWatch::TImpl {
  struct TWatched {
    std::string path;
    bool subtree = false;
    bool root = false;
  };

  unsigned flags = 0;
  uint32_t mask = 0;
  int inotify_fd = -1;
  int stop_fd = -1;
  Status status;
  std::atomic<bool> stopped{false};
  std::unordered_map<int, TWatched> watches;
  // Set when scanning a newly made folder found entries made before its
  // watch existed; the next Wait reports it.
  bool pending_change = false;
  std::vector<std::string> later;  // roots whose subfolders are still to add

  // Adds one watch; *added tells whether the folder was not watched before.
  int AddOne(const std::string& path, bool subtree, bool root, bool* added) {
    uint32_t m = mask | IN_ONLYDIR | IN_MASK_ADD | (subtree ? kTrackMask : 0);
    if (!root) m |= IN_DONT_FOLLOW;
    const int wd = inotify_add_watch(inotify_fd, path.c_str(), m);
    if (wd < 0) return -1;
    auto it = watches.find(wd);
    *added = it == watches.end();
    if (*added) {
      watches.emplace(wd, TWatched{path, subtree, root});
    } else {
      it->second.subtree = it->second.subtree || subtree;
      it->second.root = it->second.root || root;
    }
    return wd;
  }

  // Watches every folder below folder. With report set, entries found count
  // as a change of their kind (the folder is new, so they are new too).
  // Returns false with errno on a shortage of watches.
  bool AddSubtree(const std::string& folder, bool report, std::vector<int>* added_wds) {
    std::vector<std::string> stack{folder};
    while (!stack.empty()) {
      if (stopped.load()) return true;
      const std::string dir = std::move(stack.back());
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
        bool added = false;
        const int wd = AddOne(sub, true, false, &added);
        if (wd < 0) {
          if (errno == ENOSPC || errno == ENOMEM) {
            const int err = errno;
            closedir(d);
            errno = err;
            return false;
          }
          continue;  // gone meanwhile, a link, or no permission: skip it
        }
        if (added && added_wds) added_wds->push_back(wd);
        stack.push_back(sub);
      }
      closedir(d);
    }
    return true;
  }

  void Forget(int wd) {
    inotify_rm_watch(inotify_fd, wd);
    watches.erase(wd);
  }

  // A folder left the watched tree: its watches (not named roots) go.
  void ForgetBelow(const std::string& path) {
    const std::string prefix = path + "/";
    for (auto it = watches.begin(); it != watches.end();) {
      const bool below = it->second.path == path || it->second.path.compare(0, prefix.size(), prefix) == 0;
      if (below && !it->second.root) {
        inotify_rm_watch(inotify_fd, it->first);
        it = watches.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Digests one event; true when it is a change of a selected kind.
  bool Digest(const inotify_event* ev) {
    if (ev->mask & IN_Q_OVERFLOW) return true;  // events were lost: assume a change
    auto it = watches.find(ev->wd);
    if (it == watches.end()) return false;
    if (ev->mask & IN_IGNORED) {
      watches.erase(it);
      return false;
    }
    const TWatched w = it->second;
    const bool is_dir = (ev->mask & IN_ISDIR) != 0;
    const unsigned name_kind = is_dir ? kWatchDirName : kWatchFileName;
    bool change = false;

    if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
      // A named folder vanished: its contents are gone for the backup.
      if (w.root && (flags & kNameKinds)) change = true;
      return change;
    }
    if (ev->len > 0 && is_dir && w.subtree) {
      const std::string sub = Child(w.path, ev->name);
      if (ev->mask & (IN_CREATE | IN_MOVED_TO)) {
        bool added = false;
        if (AddOne(sub, true, false, &added) >= 0) AddSubtree(sub, true, nullptr);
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

TFolderWatch::TFolderWatch(unsigned flags) : impl_(std::make_unique<TImpl>()) {
  impl_->flags = flags;
  impl_->mask = MaskFor(flags);
  impl_->inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl_->inotify_fd < 0) {
    impl_->status = Status::FromErrno("inotify_init1", errno);
    return;
  }
  impl_->stop_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl_->stop_fd < 0) impl_->status = Status::FromErrno("eventfd", errno);
}

TFolderWatch::~TFolderWatch() {
  if (impl_->inotify_fd >= 0) close(impl_->inotify_fd);
  if (impl_->stop_fd >= 0) close(impl_->stop_fd);
}

const Status& TFolderWatch::status() const { return impl_->status; }

Status TFolderWatch::AddFolder(const std::string& folder, bool subtree) {
  if (!impl_->status.ok()) return impl_->status;
  const std::string path = StripTrailingSlashes(folder);
  if (path.empty()) return Status::Error(ENOENT, "empty folder name");
  bool added = false;
  const int wd = impl_->AddOne(path, subtree, true, &added);
  if (wd < 0) return Status::FromErrno(path, errno);
  if (!subtree) return Status::Ok();
  std::vector<int> added_wds;
  if (!impl_->AddSubtree(path, false, &added_wds)) {
    const int err = errno;
    for (int w : added_wds) impl_->Forget(w);
    if (added) impl_->Forget(wd);
    return Status::FromErrno(path, err);
  }
  return Status::Ok();
}

Status TFolderWatch::AddFolderLater(const std::string& folder, bool subtree) {
  if (!impl_->status.ok()) return impl_->status;
  const std::string path = StripTrailingSlashes(folder);
  if (path.empty()) return Status::Error(ENOENT, "empty folder name");
  bool added = false;
  if (impl_->AddOne(path, subtree, true, &added) < 0) return Status::FromErrno(path, errno);
  if (subtree) impl_->later.push_back(path);
  return Status::Ok();
}

void TFolderWatch::CompleteSubtrees() {
  for (const std::string& root : impl_->later)
    if (!impl_->AddSubtree(root, false, nullptr)) break;  // out of watches: keep what we have
  impl_->later.clear();
}

int TFolderWatch::WatchCount() const { return static_cast<int>(impl_->watches.size()); }

TWatchResult TFolderWatch::Wait(Status* error, int timeout_ms) {
  TImpl& s = *impl_;
  if (!s.status.ok()) {
    if (error) *error = s.status;
    return TWatchResult::kFailed;
  }
  alignas(inotify_event) char buf[16 * 1024];
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (s.stopped.load()) return TWatchResult::kStopped;
    if (s.pending_change) {
      s.pending_change = false;
      return TWatchResult::kChanged;
    }
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    pollfd fds[2] = {{s.stop_fd, POLLIN, 0}, {s.inotify_fd, POLLIN, 0}};
    const int ready = poll(fds, 2, wait_ms);
    if (ready == 0) return TWatchResult::kTimedOut;
    if (ready < 0) {
      if (errno == EINTR) continue;
      if (error) *error = Status::FromErrno("poll", errno);
      return TWatchResult::kFailed;
    }
    if (fds[0].revents != 0 || s.stopped.load()) return TWatchResult::kStopped;
    if ((fds[1].revents & POLLIN) == 0) {
      if (fds[1].revents & (POLLERR | POLLNVAL)) {
        if (error) *error = Status::Error(EIO, "inotify: wait failed");
        return TWatchResult::kFailed;
      }
      continue;
    }
    const ssize_t n = read(s.inotify_fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      if (error) *error = Status::FromErrno("inotify read", errno);
      return TWatchResult::kFailed;
    }
    bool change = false;
    // Every event is digested, so the watch list stays right even after a
    // change was found.
    for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      if (s.Digest(ev)) change = true;
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
    if (change) {
      s.pending_change = false;
      return TWatchResult::kChanged;
    }
    if (timeout_ms >= 0 && !s.pending_change && std::chrono::steady_clock::now() >= deadline)
      return TWatchResult::kTimedOut;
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
}

}  // namespace zem::platform
