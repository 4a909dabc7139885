// The folder a restore writes into. Every path below it is reached one
// component at a time from the folder's own descriptor: a name can never
// climb out, and a link on the way is followed only when it stays inside.
// New files are written unnamed (or, where the file system cannot, under a
// hidden temporary name) and get their final name once complete, so no
// half-written file ever carries a final name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zem::platform {

// The status code of a path that leads out of the restore folder.
inline constexpr int kLeadsOut = 0x5A01;

// Whether a name is of the temporary form new files are written under
// (hidden, ".~zr" + process id + "-" + serial at the end).
bool IsRestoreTempName(const std::string& name);

// Components of a relative path, none empty, none "." or "..".
using TPathParts = std::vector<std::string>;

class TRestoreRoot {
 public:
  TRestoreRoot() = default;
  ~TRestoreRoot();
  TRestoreRoot(const TRestoreRoot&) = delete;
  TRestoreRoot& operator=(const TRestoreRoot&) = delete;

  // Opens the folder, creating it (and its parents) when create is set.
  Status Open(const std::string& folder, bool create);
  const std::string& folder() const { return folder_; }

  enum class TKind { kNone, kFile, kFolder, kLink, kOther };
  // What lies at the path (a link is not followed); kNone when nothing, or
  // when a folder on the way is missing.
  TKind Describe(const TPathParts& path) const;

  // Opens the folder at path (creating what is missing when create is
  // set); the descriptor is the caller's. A link on the way is followed
  // only when it leads to a folder inside the restore folder (else
  // kLeadsOut); a file on the way is ENOTDIR.
  Status OpenFolder(const TPathParts& path, bool create, int* fd) const;

  // A file being written: a temporary name in its folder until Commit.
  class TNewFile {
   public:
    TNewFile() = default;
    ~TNewFile();  // abandons an uncommitted file
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;
    // Runs of zeros become holes, so sparse files stay sparse.
    Status Write(const uint8_t* data, size_t n);
    // Sets mode (when has_mode) and modification time, then renames the file
    // to its final name: over an existing file when replace is set, else
    // EEXIST when the name was taken meanwhile.
    Status Commit(bool has_mode, unsigned mode, int64_t mtime_s, bool replace);
    void Abandon();

   private:
    friend class TRestoreRoot;
    int dir_ = -1, fd_ = -1;
    std::string temp_, name_;
    int64_t size_ = 0;
    bool hole_at_end_ = false;
  };
  // Creates the temporary file for name in the folder at path.
  Status CreateFile(const TPathParts& folder, const std::string& name, TNewFile* file) const;

  // A symbolic link; EEXIST when the name is taken.
  Status MakeLink(const TPathParts& folder, const std::string& name, const std::string& target) const;
  // Mode (when has_mode) and modification time of the folder at path.
  Status SetFolderAttributes(const TPathParts& path, bool has_mode, unsigned mode, int64_t mtime_s) const;

  // Whether a link target written in the folder at path stays inside.
  static bool LinkStaysInside(const TPathParts& folder, const std::string& target);

 private:
  std::string folder_;
  std::string real_;  // the folder with every link resolved
  int fd_ = -1;
};

}  // namespace zem::platform
