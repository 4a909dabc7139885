// Holds opens of a file (or of every file in a folder) with fanotify
// permission events: on_open gets each opened file's descriptor while the
// open waits, and the open goes on when it returns. Needs CAP_SYS_ADMIN
// (root); ok() is false elsewhere.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace zem::test {

class TOpenWatch {
 public:
  // mask: fanotify_mark's, FAN_OPEN_PERM with FAN_EVENT_ON_CHILD for a folder.
  TOpenWatch(const std::string& path, uint64_t mask, std::function<void(int fd)> on_open);
  ~TOpenWatch();
  TOpenWatch(const TOpenWatch&) = delete;
  TOpenWatch& operator=(const TOpenWatch&) = delete;
  bool ok() const { return fan_ >= 0; }
  // Why ok() is false.
  const std::string& why() const { return why_; }

 private:
  void Serve();
  int fan_ = -1;
  std::string why_;
  std::function<void(int fd)> on_open_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace zem::test
