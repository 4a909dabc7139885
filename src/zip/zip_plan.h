// The plan: what the new archive holds, in its order. On an update each
// old entry is kept as it is or replaced by its source file, then the new
// files follow; a new archive is the new files alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zip/zip_reads.h"
#include "zip/zip_run.h"
#include "zip/zip_search.h"
#include "zip/zip_stored_paths.h"

namespace zem::zip {

// 16 bytes: a plan holds one per entry of the archive.
struct TPlanItem {
  enum class TKind : uint8_t { kNew, kKeep, kReplace };
  const TOldEntry* old = nullptr;  // kKeep, kReplace: the old entry
  uint32_t file = 0;               // kNew, kReplace: index in the files list
  TKind kind = TKind::kNew;
};

// The same source file reached twice (overlapping masks) goes in once:
// the source paths written so far, of those the files list holds more
// than once (no other path can be reached twice).
class TWrittenFiles {
 public:
  explicit TWrittenFiles(const std::vector<std::string>& files) : files_(files) {}
  // list_items: entries of the list before the search; with one, no path
  // can come twice.
  void FindRepeats(size_t list_items, std::vector<bool>* later_copy);
  bool Written(size_t file) const { return repeated_[file] && written_.count(files_[file]) != 0; }
  void Mark(size_t file) {
    if (repeated_[file]) written_.insert(files_[file]);
  }

 private:
  const std::vector<std::string>& files_;
  std::vector<bool> repeated_;
  std::unordered_set<std::string_view> written_;
};

using TPlan = std::vector<TPlanItem, platform::TLargeAllocator<TPlanItem>>;

// files and facts: the search's. On an update matches every old entry
// with its file (on threads, when there are any), asking for the facts of
// a folder entry the search did not describe; a kept file the caller
// disposes of goes to *dispose.

TPlan BuildPlan(TZipRun& run, TReadAhead* threads, TStoredKeys& keys, const std::vector<std::string>& files,
                TFactsList& facts, size_t list_items, const TOldDirectory& old_directory,
                TWrittenFiles* written, std::vector<std::string>* dispose);

}  // namespace zem::zip
