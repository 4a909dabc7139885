// The permission bits every file in a folder has at the moment it is
// opened, created ones included: what another user could have read while a
// writer was still filling a temporary file, before any later chmod. A
// fanotify permission event holds each open until its mode is taken. Needs
// CAP_SYS_ADMIN (root); ok() is false elsewhere.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace zem::test {

class TModesAtOpen {
 public:
  explicit TModesAtOpen(const std::string& folder);
  ~TModesAtOpen();
  TModesAtOpen(const TModesAtOpen&) = delete;
  TModesAtOpen& operator=(const TModesAtOpen&) = delete;
  bool ok() const { return fan_ >= 0; }
  const std::string& why() const { return why_; }
  // Name in the folder (as it was at the open) -> the widest mode it was
  // ever opened with.
  std::map<std::string, unsigned> Seen() const;

 private:
  void Serve();
  int fan_ = -1;
  std::string why_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, unsigned> seen_;
  std::thread thread_;
};

}  // namespace zem::test
