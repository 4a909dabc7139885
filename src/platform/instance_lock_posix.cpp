/*
 * Takes and probes flock locks on a file, where closing the descriptor gives the lock up, and
 * checks type, owner and mode of folders and sockets.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zem::platform {
namespace {
int OpenLockFile(const std::string& path, int flags) {
  // O_NOFOLLOW: a link planted in place of the lock must not be followed.
  return open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}
}  // namespace

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

InstanceLock::Attempt InstanceLock::TryLock(const std::string& path, bool read_only_fallback) {
  // A repeated call succeeds without looking at path, so the first lock stays in force.
  if (fd_ >= 0) return Attempt::kTaken;
  int fd = OpenLockFile(path, O_RDWR | O_CREAT);
  if (fd < 0 && read_only_fallback) fd = OpenLockFile(path, O_RDONLY);
  if (fd < 0) return Attempt::kNoFile;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return Attempt::kHeld;
  }
  fd_ = fd;
  return Attempt::kTaken;
}

bool InstanceLock::HeldElsewhere(const std::string& path) {
  const int fd = OpenLockFile(path, O_RDONLY);
  if (fd < 0) return false;
  // Shared, so that two probes at once do not take each other for a holder; only an exclusive lock
  // makes it fail.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
  close(fd);
  return held;
}

bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  // Mode 0700 passes; 0750 leaves 050 under the mask and fails.
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool IsOwnSocket(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace zem::platform
