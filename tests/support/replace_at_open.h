// A file swapped for another between its open and whatever the opener does
// next, made certain rather than likely: a fanotify permission event holds
// the first open of the file after it has found its file, the name is then
// renamed to lead to the replacement, and only then the open goes on. Needs
// CAP_SYS_ADMIN (root); ok() is false elsewhere.
#pragma once

#include <atomic>
#include <string>

#include "support/open_watch.h"

namespace zem::test {

class TReplaceAtOpen {
 public:
  // Renames replacement over path at the first open of path's file.
  TReplaceAtOpen(const std::string& path, const std::string& replacement);
  bool ok() const { return watch_.ok(); }
  // Why ok() is false.
  const std::string& why() const { return watch_.why(); }
  bool replaced() const { return replaced_; }

 private:
  const std::string path_, replacement_;
  std::atomic<bool> replaced_{false};
  TOpenWatch watch_;  // last: it starts watching once the rest is set
};

}  // namespace zem::test
