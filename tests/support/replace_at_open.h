// A file swapped for another between its open and whatever the opener does
// next, made certain rather than likely: a fanotify permission event holds
// the first open of the file after it has found its file, the name is then
// renamed to lead to the replacement, and only then the open goes on. Needs
// CAP_SYS_ADMIN (root); ok() is false elsewhere.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace zem::test {

class TReplaceAtOpen {
 public:
  // Renames replacement over path at the first open of path's file.
  TReplaceAtOpen(const std::string& path, const std::string& replacement);
  ~TReplaceAtOpen();
  TReplaceAtOpen(const TReplaceAtOpen&) = delete;
  TReplaceAtOpen& operator=(const TReplaceAtOpen&) = delete;
  bool ok() const { return fan_ >= 0; }
  // Why ok() is false.
  const std::string& why() const { return why_; }
  bool replaced() const { return replaced_; }

 private:
  void Serve(const std::string& path, const std::string& replacement);
  int fan_ = -1;
  std::string why_;
  std::atomic<bool> replaced_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace zem::test
