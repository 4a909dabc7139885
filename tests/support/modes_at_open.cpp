/*
 * Notes the permission bits of regular files on the watch's thread while their open is still held;
 * Seen copies the map under the same mutex, so a test may call it while opens go on.
 */
#include "support/modes_at_open.h"

#include <limits.h>
#include <stdio.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zem::test {

TModesAtOpen::TModesAtOpen(const std::string& folder)
    : watch_(folder, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, [this](int fd) { Take(fd); }) {}

std::map<std::string, unsigned> TModesAtOpen::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void TModesAtOpen::Take(int fd) {
  struct stat st {};
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t len = readlink(link, target, sizeof target - 1);
  if (len <= 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::string name(target, static_cast<size_t>(len));
  name = name.substr(name.rfind('/') + 1);
  std::lock_guard<std::mutex> lock(mutex_);
  // A new name starts at 0 and bits add up: 0600 then 0644 leaves 0644.
  seen_[name] |= st.st_mode & 07777;
}

}  // namespace zem::test
