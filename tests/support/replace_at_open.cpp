#include "support/replace_at_open.h"

#include <stdio.h>
#include <sys/fanotify.h>

namespace zem::test {

// The mark is on the file, not the name: it stays with the file that was
// found when the name leads elsewhere.
TReplaceAtOpen::TReplaceAtOpen(const std::string& path, const std::string& replacement)
    : path_(path), replacement_(replacement), watch_(path, FAN_OPEN_PERM, [this](int) {
        if (!replaced_) replaced_ = rename(replacement_.c_str(), path_.c_str()) == 0;
      }) {}

}  // namespace zem::test
