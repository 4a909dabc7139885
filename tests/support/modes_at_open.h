// The permission bits every file in a folder has at the moment it is
// opened, created ones included: what another user could have read while a
// writer was still filling a temporary file, before any later chmod. A
// fanotify permission event holds each open until its mode is taken. Needs
// CAP_SYS_ADMIN (root); ok() is false elsewhere.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "support/open_watch.h"

namespace zem::test {

class TModesAtOpen {
 public:
  explicit TModesAtOpen(const std::string& folder);
  bool ok() const { return watch_.ok(); }
  const std::string& why() const { return watch_.why(); }
  // Name in the folder (as it was at the open) -> the widest mode it was
  // ever opened with.
  std::map<std::string, unsigned> Seen() const;

 private:
  void Take(int fd);
  mutable std::mutex mutex_;
  std::map<std::string, unsigned> seen_;
  TOpenWatch watch_;  // last: its thread ends before the map goes
};

}  // namespace zem::test
