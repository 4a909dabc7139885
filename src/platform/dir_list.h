// Folder listings, file attributes and the emulated archive attribute.
//
// Links: a symbolic link to a regular file is listed as that file (size and
// times of the target, is_link set); a link to a folder is listed with
// is_dir and is_link set, and walkers must not enter it; a dangling link has
// dangling set. Special files (FIFOs, sockets, devices) have is_special set
// and must never be opened for reading. A link that leads round in a loop is
// dangling too; special says which of these an entry is, for the warning of
// whoever leaves it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zem::platform {

enum class TSpecialKind : unsigned char {
  kNone,
  kFifo,
  kSocket,
  kCharDevice,
  kBlockDevice,
  kLinkLoop,  // a link that never reaches a file (ELOOP)
};

struct TDirEntry {
  std::string name;  // the name in its folder (for StatPath: the last component)
  bool is_dir = false;
  bool is_link = false;
  bool is_special = false;
  bool dangling = false;
  bool read_only = false;  // the owner's write permission is clear
  bool hidden = false;     // the name starts with "."
  TSpecialKind special = TSpecialKind::kNone;
  int64_t size = 0;
  int64_t mtime_ns = 0;  // nanoseconds since 1970 (UTC)
  int64_t atime_ns = 0;
  int64_t ctime_ns = 0;
  unsigned mode = 0;  // permission bits
  unsigned uid = 0, gid = 0;
};

// Lists a folder without "." and "..", in the order the system gives.
// A missing or unreadable folder is an error naming the folder.
Status ListFolder(const std::string& folder, std::vector<TDirEntry>* entries);
// An entry of the open folder dirfd (or AT_FDCWD with a path), described as
// ListFolder describes it; false when it is gone (errno set).
bool DescribeAt(int dirfd, const char* name, TDirEntry* entry);
// One path, described as ListFolder would describe it.
Status StatPath(const std::string& path, TDirEntry* entry);

// The archive attribute is "set" unless the extended attribute
// user.zembrel.archived records exactly the file's current modification time
// (ns) and size. Clearing writes that record; it does not touch the file's
// times. On a file system without user extended attributes the attribute
// always reads as set and clearing fails with ENOTSUP.
bool HasArchiveAttribute(const std::string& path);
Status ClearArchiveAttribute(const std::string& path);
// Marks the file as changed again (removes the record).
Status SetArchiveAttribute(const std::string& path);

// True when another process has the file open for writing ("cannot be
// opened with deny-write sharing"). Probed with a read lease taken and
// released at once; where no lease can be taken for another reason the file
// counts as free. Never lets a lease-break signal end the program.
bool IsOpenForWriting(const std::string& path);

// The same two questions about a file already open for reading as fd, for
// callers that open each file once and ask nothing more by its name.
// The archive attribute of the open file, whose fstat gave mtime_ns and size.
bool HasArchiveAttributeFd(int fd, int64_t mtime_ns, int64_t size);
// The busy-file probe on fd (opened read-only). With keep_lease a free
// file keeps its read lease until fd is closed: a writer that opens it
// meanwhile waits for that close, so only a caller that reads the file at
// once and closes it may keep it.
bool IsOpenForWritingFd(int fd, bool keep_lease);

Status SetReadOnly(const std::string& path, bool read_only);
// Sets the modification (and access) time, nanoseconds since 1970.
Status SetFileTime(const std::string& path, int64_t mtime_ns);

}  // namespace zem::platform
