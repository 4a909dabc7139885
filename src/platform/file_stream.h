// File handles for streaming I/O: sequential and positioned reads, writes
// that either complete or report why not, seek, truncate, fsync, and
// temporary files that a later run can recognise as abandoned.
//
// Every failure is a Status naming the path. No Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace zem::platform {

// What OpenDescribed tells of a file.
struct TOpenFacts {
  int64_t size = 0;
  int64_t mtime_ns = 0;  // ns since 1970 (UTC)
  unsigned mode = 0;     // permission bits
  bool read_only = false;
  bool archive = true;  // the emulated archive attribute (dir_list.h)
  bool busy = false;    // only when probed
};

enum class TBusyProbe {
  kNone,
  kRelease,  // probe and let go of the read lease at once
  kHold,     // probe and keep the lease until Close (IsOpenForWritingFd)
};

class TWriteFile;

// A file opened for reading. Move-only; closes itself.
class TReadFile {
 public:
  TReadFile() = default;
  ~TReadFile();
  TReadFile(TReadFile&& other) noexcept;
  TReadFile& operator=(TReadFile&& other) noexcept;
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;

  // Opens a regular file (a link to one is followed). Refuses folders and
  // special files, which must never be read.
  Status Open(const std::string& path);
  // Opens as Open does and describes the open file from one fstat: what a
  // source file needs at its open without a second lookup by name. With a
  // probe, facts->busy says whether another process has it open for
  // writing (IsOpenForWriting, on this descriptor).
  Status OpenDescribed(const std::string& path, TBusyProbe probe, TOpenFacts* facts);
  // Reads up to n bytes at the current position. *got < n only at the end
  // of the file; a read error is an error, never a short count.
  Status Read(void* buf, size_t n, size_t* got);
  // Reads up to n bytes at offset without moving the position.
  Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) const;
  Status Seek(int64_t offset);
  Status Size(int64_t* size) const;
  // Modification time (ns since 1970, UTC) of the open file.
  Status ModTime(int64_t* mtime_ns) const;
  // Lets the system drop what it holds of the file in its cache, for a
  // file read for the last time: only a hint, the file reads the same.
  void DropCache() const;
  void Close();
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  friend class TWriteFile;
  friend Status CopyAccessRights(const TReadFile& source, const TWriteFile& destination);
  int fd_ = -1;
  std::string path_;
};

// A file opened for writing. Move-only; closes itself without syncing.
class TWriteFile {
 public:
  TWriteFile() = default;
  ~TWriteFile();
  TWriteFile(TWriteFile&& other) noexcept;
  TWriteFile& operator=(TWriteFile&& other) noexcept;
  TWriteFile(const TWriteFile&) = delete;
  TWriteFile& operator=(const TWriteFile&) = delete;

  // Creates or truncates path. With exclusive set an existing file is an
  // error (EEXIST).
  Status Create(const std::string& path, bool exclusive = false, unsigned mode = 0644);
  // Writes all n bytes at the current position, or returns the error that
  // stopped it (ENOSPC on a full disk).
  Status Write(const void* buf, size_t n);
  // Writes all n bytes at offset without moving the position.
  Status WriteAt(int64_t offset, const void* buf, size_t n);
  Status Seek(int64_t offset);
  Status Truncate(int64_t size);
  // fsync: the data is on the disk when this returns ok.
  Status Sync();
  // fdatasync. May run on another thread while this one writes.
  Status SyncData() const;
  // Starts writing n bytes from offset to the disk without waiting for
  // them (a later Sync then finds less to do). Only a hint: nothing is
  // reported, Sync reports what goes wrong.
  void StartWriteback(int64_t offset, int64_t n) const;
  // Gives the file these permission bits and, where allowed, this owner
  // (a replacement keeps the look of the file it replaces).
  Status SetModeAndOwner(unsigned mode, unsigned uid, unsigned gid);
  // Only the permission bits; the owner stays.
  Status SetMode(unsigned mode);
  // Sets the modification (and access) time, ns since 1970; after the last
  // write, which would move it again.
  Status SetModTime(int64_t mtime_ns);
  // Copies n bytes of from, starting at from_offset, to offset of this
  // file without moving either position: inside the kernel
  // (copy_file_range) where the file systems allow, else by reading and
  // writing. Fewer than n bytes in from is an error (EIO).
  Status CopyRangeFrom(const TReadFile& from, int64_t from_offset, int64_t offset, uint64_t n);
  // Closes; the error of a delayed write shows here.
  Status Close();
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  friend Status CreateTempFile(const std::string&, const std::string&, const std::string&, TWriteFile*);
  friend Status CopyAccessRights(const TReadFile& source, const TWriteFile& destination);
  int fd_ = -1;
  std::string path_;
};

// The system's folder for temporary files: $TMPDIR when it is a folder,
// else /tmp.
std::string SystemTempFolder();

// Creates a new file in folder named prefix + process id + "-" + six random
// characters + suffix, and holds an exclusive lock on it while it is open.
// A process that dies leaves the file behind unlocked, which is what
// TempFileIsAbandoned recognises.
Status CreateTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                      TWriteFile* file);

// True for a file made by CreateTempFile with this prefix whose process no
// longer runs and which nobody holds locked: it can be removed safely. A
// recycled process id only keeps the file for longer.
bool TempFileIsAbandoned(const std::string& path, const std::string& prefix);

// fsyncs a folder, so a rename or a new name in it survives a crash.
Status SyncFolder(const std::string& folder);

}  // namespace zem::platform
