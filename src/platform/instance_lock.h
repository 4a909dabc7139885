// What the single-instance guard needs from the system: an exclusive lock
// on a file that ends with its holder (also a killed one), and the ownership
// checks on the folder and the socket the first instance is reached by.
#pragma once

#include <string>

namespace zem::platform {

// An advisory lock (flock) on one file, held until the object ends.
class InstanceLock {
 public:
  enum class Attempt {
    kTaken,   // the lock is ours
    kHeld,    // another process holds it
    kNoFile,  // the file could not be opened: no lock is possible there
  };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock on path without waiting; nothing when one is held
  // already. The file is made private (0600) when missing and opened for
  // reading when it may not be written (the lock needs no write access);
  // a link in its place is never followed. read_only_fallback false: only
  // a file that can be written will do.
  [[nodiscard]] Attempt TryLock(const std::string& path, bool read_only_fallback = true);
  bool held() const { return fd_ >= 0; }

  // Whether another process holds the lock on path (the lock is not
  // taken); false when the file cannot be opened.
  static bool HeldElsewhere(const std::string& path);

 private:
  int fd_ = -1;
};

// A folder of this user's own that nobody else may enter; false when it is
// missing, is no folder, belongs to someone else or is open to others.
bool IsPrivateFolder(const std::string& path);
// A socket file of this user's own; a link to one is not.
bool IsOwnSocket(const std::string& path);

}  // namespace zem::platform
