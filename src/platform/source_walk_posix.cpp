#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/source_walk.h"

namespace zem::platform {
namespace {

int64_t Ns(const struct timespec& ts) { return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec; }

// The same description ListFolder gives.
void Fill(const std::string& name, const struct stat& st, TDirEntry* e) {
  e->name = name;
  e->is_dir = S_ISDIR(st.st_mode);
  e->is_special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
  e->size = S_ISREG(st.st_mode) ? st.st_size : 0;
  e->mtime_ns = Ns(st.st_mtim);
  e->atime_ns = Ns(st.st_atim);
  e->ctime_ns = Ns(st.st_ctim);
  e->mode = st.st_mode & 07777;
  e->uid = st.st_uid;
  e->gid = st.st_gid;
  e->read_only = (st.st_mode & S_IWUSR) == 0;
  e->hidden = !name.empty() && name[0] == '.';
}

bool DescribeAt(int dirfd, const char* name, TDirEntry* e) {
  *e = TDirEntry();
  struct stat lst;
  if (fstatat(dirfd, name, &lst, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISLNK(lst.st_mode)) {
    Fill(name, lst, e);
    return true;
  }
  struct stat st;
  if (fstatat(dirfd, name, &st, 0) != 0) {
    Fill(name, lst, e);
    e->is_link = true;
    e->dangling = true;
    e->is_special = false;
    return true;
  }
  Fill(name, st, e);
  e->is_link = true;
  return true;
}

struct TWalker {
  bool recurse;
  const std::function<TWalkStep(const TWalkItem&)>& visit;
  const std::function<void(const Status&)>& on_error;

  // fd is the open folder (owned here); open_path and shown_path name it.
  // Returns false when stopped.
  bool Walk(int fd, const std::string& open_path, const std::string& shown_path) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
      const int err = errno;
      close(fd);
      if (on_error) on_error(Status::FromErrno(shown_path, err));
      return true;
    }
    bool go_on = true;
    errno = 0;
    while (struct dirent* d = readdir(dir)) {
      const char* n = d->d_name;
      if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
      TWalkItem item;
      if (!DescribeAt(dirfd(dir), n, &item.entry)) {
        errno = 0;
        continue;  // gone since the listing
      }
      item.path = JoinPath(shown_path, n);
      const std::string open_child = JoinPath(open_path, n);
      item.access_path = open_child.size() < PATH_MAX - 1
                             ? open_child
                             : "/proc/self/fd/" + std::to_string(dirfd(dir)) + "/" + n;
      const TWalkStep step = visit(item);
      if (step == TWalkStep::kStop) {
        go_on = false;
        break;
      }
      if (step == TWalkStep::kContinue && recurse && item.entry.is_dir && !item.entry.is_link) {
        // O_NOFOLLOW: a folder swapped for a link since the listing is not entered.
        const int child = openat(dirfd(dir), n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
          if (on_error) on_error(Status::FromErrno(item.path, errno));
        } else if (!Walk(child, open_child, item.path)) {
          go_on = false;
          break;
        }
      }
      errno = 0;
    }
    const int err = errno;
    closedir(dir);
    if (go_on && err != 0 && on_error) on_error(Status::FromErrno(shown_path, err));
    return go_on;
  }
};

}  // namespace

bool WalkTree(const std::string& root, const std::string& shown_root, bool recurse,
              const std::function<TWalkStep(const TWalkItem&)>& visit,
              const std::function<void(const Status&)>& on_error) {
  const std::string shown = shown_root.empty() ? root : shown_root;
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (on_error) on_error(Status::FromErrno(shown, errno));
    return true;
  }
  TWalker w{recurse, visit, on_error};
  return w.Walk(fd, root, shown);
}

}  // namespace zem::platform
