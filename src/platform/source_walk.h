// Walking source trees without a limit on depth: every folder is opened
// relative to its parent (openat), so a tree whose paths are longer than
// the system's path limit is walked like any other, and a folder link that
// appears while walking is never followed.
#pragma once

#include <functional>
#include <string>

#include "platform/dir_list.h"

namespace zem::platform {

struct TWalkItem {
  std::string path;  // the entry's full path, built on the root as the caller named it
  // A path that reaches the entry now, also when path is longer than the
  // path limit (then it goes through the open parent folder); valid only
  // during the visit.
  std::string access_path;
  TDirEntry entry;  // as ListFolder describes it
};

enum class TWalkStep {
  kContinue,  // go on; a folder is entered when recursing
  kSkip,      // go on, but do not enter this folder
  kStop,      // end the walk
};

// Visits the entries of root in the order the system gives them; with
// recurse, a folder (not a link to one) is entered right after its visit.
// shown_root replaces root in the paths handed out (a network path walked
// through its mount point keeps its own name); empty: root. A folder that
// cannot be listed is reported to on_error (with the reason) and skipped;
// the walk goes on. Returns false when the walk was stopped by the visitor.
bool WalkTree(const std::string& root, const std::string& shown_root, bool recurse,
              const std::function<TWalkStep(const TWalkItem&)>& visit,
              const std::function<void(const Status&)>& on_error);

}  // namespace zem::platform
