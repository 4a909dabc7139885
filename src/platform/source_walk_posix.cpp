/*
 * Walks a folder tree depth first: WalkTree opens the root, and TWalker::Walk reads one folder,
 * calls the visitor and recurses through descriptors opened relative to the parent. Two paths grow
 * side by side, one to reach entries and one to report them. A stop travels up as false through
 * the open levels, while errors go to on_error and the walk continues.
 */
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

struct TWalker {
  bool recurse;
  const std::function<TWalkStep(const TWalkItem&)>& visit;
  const std::function<void(const Status&)>& on_error;

  // fd is the open folder (owned here); open_path and shown_path name it.
  // Returns false when stopped.
  bool Walk(int fd, const std::string& open_path, const std::string& shown_path) {
    // On success dir takes over fd and closedir releases it; on failure fd must be closed by hand.
    DIR* dir = fdopendir(fd);
    if (!dir) {
      const int err = errno;
      close(fd);
      if (on_error) on_error(Status::FromErrno(shown_path, err));
      return true;
    }
    bool go_on = true;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared again after each visit because the callbacks may change it.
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
      // PATH_MAX counts the closing zero byte. With 4096, a path of up to 4094 characters is used
      // directly; a longer one goes through the parent's descriptor, which stays open during the
      // visit.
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
    // Saved before closedir, which may change it.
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
