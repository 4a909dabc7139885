/*
 * Implements the read and write handles, temporary files and folder syncing on POSIX descriptors.
 * Each handle owns one descriptor, with -1 meaning closed, and moves pass that ownership on. Both
 * ways of opening for reading go through OpenRegularFile, and the transfer loops go on after short
 * counts and interrupted calls. CreateTempFile puts the process id in the name and locks the file;
 * TempFileIsAbandoned later checks both before it calls a file abandoned.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/dir_list.h"
#include "platform/file_stream.h"

namespace zem::platform {

namespace {

// Ignores the result of close and resets the descriptor, so a second call does nothing.
void CloseFd(int* fd) {
  if (*fd >= 0) {
    ::close(*fd);
    *fd = -1;
  }
}

}  // namespace

// ---- TReadFile ---------------------------------------------------------------

TReadFile::~TReadFile() { Close(); }

TReadFile::TReadFile(TReadFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  // Without this both objects would close the same number, and the second close could hit a file
  // opened in between.
  other.fd_ = -1;
}

TReadFile& TReadFile::operator=(TReadFile&& other) noexcept {
  // Self-assignment would otherwise close the descriptor and then take over -1.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

namespace {
// Opens path for reading without blocking on a FIFO and refuses anything
// but a regular file; *st_out is the open file's own status.
Status OpenRegularFile(const std::string& path, int* fd_out, struct stat* st_out) {
  int fd = OpenPathFd(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return Status::FromErrno("open " + path, errno);
  if (::fstat(fd, st_out) != 0) {
    // Keep errno before close can overwrite it.
    int err = errno;
    ::close(fd);
    return Status::FromErrno("stat " + path, err);
  }
  if (!S_ISREG(st_out->st_mode)) {
    ::close(fd);
    return Status::Error(S_ISDIR(st_out->st_mode) ? EISDIR : EINVAL, path + ": not a regular file");
  }
  *fd_out = fd;
  return Status::Ok();
}
}  // namespace

Status TReadFile::Open(const std::string& path) {
  Close();
  // Set before the open, so path() names the file even when opening fails; fd_ is set only on
  // success, so is_open() is then false.
  path_ = path;
  // O_NONBLOCK keeps a FIFO that slipped through from blocking the open; it
  // is refused just below and has no effect on regular files.
  int fd = -1;
  struct stat st;
  if (Status s = OpenRegularFile(path, &fd, &st); !s.ok()) return s;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  return Status::Ok();
}

Status TReadFile::OpenDescribed(const std::string& path, TBusyProbe probe, TOpenFacts* facts) {
  Close();
  path_ = path;
  // O_NONBLOCK keeps a FIFO from blocking the open and is left set: it
  // means nothing to the reads of a regular file, and clearing it would
  // cost two more calls per file.
  int fd = -1;
  struct stat st;
  if (Status s = OpenRegularFile(path, &fd, &st); !s.ok()) return s;
  facts->size = st.st_size;
  facts->mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  facts->mode = st.st_mode & 07777;
  facts->read_only = (st.st_mode & S_IWUSR) == 0;
  // With kNone no lease is asked for and busy is false. A lease held by kHold belongs to this
  // descriptor and goes when it is closed.
  facts->busy = probe != TBusyProbe::kNone && IsOpenForWritingFd(fd, probe == TBusyProbe::kHold);
  // Must follow the lines that set time and size: the stored archive record is compared with
  // exactly these values.
  facts->archive = HasArchiveAttributeFd(fd, facts->mtime_ns, facts->size);
  fd_ = fd;
  return Status::Ok();
}

// Repeats short reads until n bytes are there or read returns 0, the end of the file. On an error
// *got still tells how many bytes arrived before it.
Status TReadFile::Read(void* buf, size_t n, size_t* got) {
  *got = 0;
  auto* p = static_cast<char*>(buf);
  while (*got < n) {
    ssize_t r = ::read(fd_, p + *got, n - *got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("read " + path_, errno);
    }
    if (r == 0) break;
    *got += static_cast<size_t>(r);
  }
  return Status::Ok();
}

Status TReadFile::ReadAt(int64_t offset, void* buf, size_t n, size_t* got) const {
  *got = 0;
  auto* p = static_cast<char*>(buf);
  while (*got < n) {
    // pread takes its own offset and leaves the position alone. With offset 100 and 30 bytes
    // already read, the next call starts at 130.
    ssize_t r = ::pread(fd_, p + *got, n - *got, static_cast<off_t>(offset + *got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("read " + path_, errno);
    }
    if (r == 0) break;
    *got += static_cast<size_t>(r);
  }
  return Status::Ok();
}

Status TReadFile::Seek(int64_t offset) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    return Status::FromErrno("seek " + path_, errno);
  return Status::Ok();
}

void TReadFile::DropCache() const {
  // A length of 0 means up to the end, so this covers the whole file.
  if (fd_ >= 0) (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
}

Status TReadFile::Size(int64_t* size) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return Status::FromErrno("stat " + path_, errno);
  *size = st.st_size;
  return Status::Ok();
}

Status TReadFile::ModTime(int64_t* mtime_ns) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return Status::FromErrno("stat " + path_, errno);
  *mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return Status::Ok();
}

void TReadFile::Close() { CloseFd(&fd_); }

// ---- TWriteFile --------------------------------------------------------------

TWriteFile::~TWriteFile() { CloseFd(&fd_); }

TWriteFile::TWriteFile(TWriteFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

TWriteFile& TWriteFile::operator=(TWriteFile&& other) noexcept {
  if (this != &other) {
    // An error from closing the old file is lost here, as in the destructor; call Close first when
    // it matters.
    CloseFd(&fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

Status TWriteFile::Create(const std::string& path, bool exclusive, unsigned mode) {
  CloseFd(&fd_);
  path_ = path;
  // Opened for reading too, not just writing. Exclusive replaces O_TRUNC with O_EXCL, so an
  // existing file is refused before anything in it changes. The process's umask still reduces
  // mode.
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  int fd = ::open(path.c_str(), flags, mode);
  if (fd < 0) return Status::FromErrno("create " + path, errno);
  fd_ = fd;
  return Status::Ok();
}

// Goes on after short writes, so ok means all n bytes were taken. After an error some of them may
// already be in the file, and the position has moved past those.
Status TWriteFile::Write(const void* buf, size_t n) {
  const auto* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(fd_, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("write " + path_, errno);
    }
    // A write that makes no progress becomes an error; otherwise the loop could run forever.
    if (r == 0) return Status::Error(ENOSPC, "write " + path_ + ": no room left");
    done += static_cast<size_t>(r);
  }
  return Status::Ok();
}

Status TWriteFile::WriteAt(int64_t offset, const void* buf, size_t n) {
  const auto* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("write " + path_, errno);
    }
    if (r == 0) return Status::Error(ENOSPC, "write " + path_ + ": no room left");
    done += static_cast<size_t>(r);
  }
  return Status::Ok();
}

Status TWriteFile::Seek(int64_t offset) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    return Status::FromErrno("seek " + path_, errno);
  return Status::Ok();
}

Status TWriteFile::Truncate(int64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Status::FromErrno("truncate " + path_, errno);
  return Status::Ok();
}

Status TWriteFile::Sync() {
  if (::fsync(fd_) != 0) return Status::FromErrno("fsync " + path_, errno);
  return Status::Ok();
}

Status TWriteFile::SyncData() const {
  if (::fdatasync(fd_) != 0) return Status::FromErrno("fdatasync " + path_, errno);
  return Status::Ok();
}

void TWriteFile::StartWriteback(int64_t offset, int64_t n) const {
  // To sync_file_range a count of 0 means everything up to the end of the file, so an empty range
  // has to be skipped here.
  if (fd_ >= 0 && n > 0) (void)::sync_file_range(fd_, offset, n, SYNC_FILE_RANGE_WRITE);
}

Status TWriteFile::SetModeAndOwner(unsigned mode, unsigned uid, unsigned gid) {
  // The owner first: chown may clear set-id bits that chmod then restores.
  if (::fchown(fd_, uid, gid) != 0 && errno != EPERM) return Status::FromErrno("chown " + path_, errno);
  if (::fchmod(fd_, mode & 07777) != 0) return Status::FromErrno("chmod " + path_, errno);
  return Status::Ok();
}

Status TWriteFile::SetMode(unsigned mode) {
  if (::fchmod(fd_, mode & 07777) != 0) return Status::FromErrno("chmod " + path_, errno);
  return Status::Ok();
}

Status TWriteFile::SetModTime(int64_t mtime_ns) {
  struct timespec ts[2];
  int64_t sec = mtime_ns / 1000000000LL, nsec = mtime_ns % 1000000000LL;
  // Division rounds toward zero, but futimens wants nanoseconds from 0 to 999999999. For -1 this
  // turns 0 s and -1 ns into -1 s and 999999999 ns.
  if (nsec < 0) {  // before 1970
    nsec += 1000000000LL;
    --sec;
  }
  ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(sec);
  ts[0].tv_nsec = ts[1].tv_nsec = static_cast<long>(nsec);
  if (::futimens(fd_, ts) != 0) return Status::FromErrno("set the time of " + path_, errno);
  return Status::Ok();
}

Status TWriteFile::Close() {
  if (fd_ < 0) return Status::Ok();
  int fd = fd_;
  // Cleared before close is called: Linux releases the descriptor even when close reports an
  // error, so it must not be closed again. A second Close returns ok.
  fd_ = -1;
  if (::close(fd) != 0) return Status::FromErrno("close " + path_, errno);
  return Status::Ok();
}

// ---- Temporary files -----------------------------------------------------------

std::string SystemTempFolder() {
  const char* t = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like an unset one.
  if (t && *t && IsDirectory(t)) return t;
  return "/tmp";
}

Status CreateTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                      TWriteFile* file) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  std::mt19937 gen(rd());
  // Both ends are included, matching the 36 characters of kChars.
  std::uniform_int_distribution<int> pick(0, 35);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + std::to_string(::getpid()) + "-";
    for (int i = 0; i < 6; ++i) name += kChars[pick(gen)];
    name += suffix;
    std::string path = JoinPath(folder, name);
    // O_EXCL makes the name check and the creation one step, so two processes can never get the
    // same file. EEXIST leads to another random name, up to 100 tries; any other error ends the
    // search.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Status::FromErrno("create " + path, errno);
    }
    // Held until the descriptor is closed or the process dies.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The handle's former file is closed only now, so a failed call leaves the handle as it was.
    CloseFd(&file->fd_);
    file->fd_ = fd;
    file->path_ = path;
    return Status::Ok();
  }
  return Status::Error(EEXIST, "create temporary file in " + folder + ": no free name");
}

// Any doubt returns false, which keeps the file. With prefix "tmp-", the name
// "tmp-4321-K3ZQ0A.part" has its next dash at index 8, so the digits are "4321".
bool TempFileIsAbandoned(const std::string& path, const std::string& prefix) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size()) return false;
  std::string digits = name.substr(prefix.size(), dash - prefix.size());
  // Nine digits at most keep the number within range of stol and pid_t.
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return false;
  pid_t pid = static_cast<pid_t>(std::stol(digits));
  if (pid <= 0 || pid == ::getpid()) return false;
  // Signal 0 only tests whether the process exists. Only ESRCH proves that it is gone; EPERM means
  // it runs under another user.
  if (::kill(pid, 0) == 0 || errno != ESRCH) return false;
  // O_NOFOLLOW refuses a link put under this name, and O_NONBLOCK keeps a FIFO from blocking the
  // open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // The lock can outlive the process that took it, since a forked child shares it, so the dead
  // process id alone is not enough. The lock gained here goes with the close below.
  bool unlocked = regular && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return unlocked;
}

Status SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::FromErrno("open " + folder, errno);
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot sync a folder and answer EINVAL; that counts as success.
  if (rc != 0 && err != EINVAL) return Status::FromErrno("fsync " + folder, err);
  return Status::Ok();
}

}  // namespace zem::platform
