/*
 * Describes files and folders as TDirEntry records and keeps an emulated archive attribute in an
 * extended attribute. Listing a folder and looking up one path both end in DescribeAt, which stats
 * a name relative to a folder descriptor and follows links while noting that they are links. The
 * archive functions share one text record of modification time and size: a file counts as archived
 * only while its stored record equals the one built from its present state. The lease functions
 * find out whether a file is open for writing.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/dir_list.h"

namespace zem::platform {
namespace {

constexpr const char* kArchivedAttr = "user.zembrel.archived";

TSpecialKind KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return TSpecialKind::kFifo;
  if (S_ISSOCK(mode)) return TSpecialKind::kSocket;
  if (S_ISCHR(mode)) return TSpecialKind::kCharDevice;
  if (S_ISBLK(mode)) return TSpecialKind::kBlockDevice;
  return TSpecialKind::kNone;
}

int64_t Ns(const struct timespec& ts) { return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec; }

void Fill(const std::string& name, const struct stat& st, TDirEntry* e) {
  e->name = name;
  e->is_dir = S_ISDIR(st.st_mode);
  e->is_special = !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
  e->special = KindOf(st.st_mode);
  // Only regular files report a size; folders, devices and unresolved links get 0 whatever st_size
  // holds.
  e->size = S_ISREG(st.st_mode) ? st.st_size : 0;
  e->mtime_ns = Ns(st.st_mtim);
  e->atime_ns = Ns(st.st_atim);
  e->ctime_ns = Ns(st.st_ctim);
  // 07777 keeps the permission, set-id and sticky bits and drops the file type.
  e->mode = st.st_mode & 07777;
  e->uid = st.st_uid;
  e->gid = st.st_gid;
  e->read_only = (st.st_mode & S_IWUSR) == 0;
  e->hidden = !name.empty() && name[0] == '.';
}

// The text stored as archive record, so 5 s + 7 ns and 12 bytes give "5000000007:12".
// HasArchiveAttributeFd builds the same text by itself; a change of format must be made in both
// places.
std::string Record(const struct stat& st) {
  return std::to_string(Ns(st.st_mtim)) + ":" + std::to_string(st.st_size);
}

}  // namespace

// Returns false, with errno from fstatat, only when the name itself cannot be looked up. A link
// whose target cannot be reached is still an entry, marked dangling.
bool DescribeAt(int dirfd, const char* name, TDirEntry* e) {
  *e = TDirEntry();
  const char* slash = std::strrchr(name, '/');
  // The name shown is the part after the last slash: "a/b" gives "b". When nothing follows the
  // slash, as in "/", the name stays whole, so it never becomes empty.
  const std::string shown = slash && slash[1] ? slash + 1 : name;
  struct stat lst;
  if (fstatat(dirfd, name, &lst, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISLNK(lst.st_mode)) {
    Fill(shown, lst, e);
    return true;
  }
  struct stat st;
  if (fstatat(dirfd, name, &st, 0) != 0) {
    // Read errno before Fill, whose string work might change it.
    const bool loop = errno == ELOOP;
    Fill(shown, lst, e);
    e->is_link = true;
    e->dangling = true;
    // Fill saw the link's own mode, which is neither folder nor regular file, and so marked it
    // special; a dangling link must not count as one.
    e->is_special = false;
    e->special = loop ? TSpecialKind::kLinkLoop : TSpecialKind::kNone;
    return true;
  }
  // The target supplies type, size and times, while the name stays that of the link.
  Fill(shown, st, e);
  e->is_link = true;
  return true;
}

Status ListFolder(const std::string& folder, std::vector<TDirEntry>* entries) {
  entries->clear();
  const int fd = OpenPathFd(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return Status::FromErrno(folder, errno);
  DIR* dir = fdopendir(fd);
  if (!dir) {
    const int err = errno;
    // fdopendir takes over the descriptor only on success, so it is closed here by hand; on the
    // normal path closedir closes it.
    close(fd);
    return Status::FromErrno(folder, err);
  }
  // readdir returns null both at the end and on an error; only errno tells them apart, so it must
  // be 0 before each call.
  errno = 0;
  while (struct dirent* d = readdir(dir)) {
    const char* n = d->d_name;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
    TDirEntry e;
    // An entry that can no longer be looked up, such as one deleted since readdir returned it, is
    // left out without failing the listing.
    if (DescribeAt(dirfd(dir), n, &e)) entries->push_back(std::move(e));
    // DescribeAt may leave errno set even when it succeeds (a dangling link), which would look
    // like a readdir error at the end.
    errno = 0;
  }
  const int err = errno;
  closedir(dir);
  if (err != 0) return Status::FromErrno(folder, err);
  return Status::Ok();
}

Status StatPath(const std::string& path, TDirEntry* entry) {
  if (IsOverlongPath(path)) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return Status::Error(ENAMETOOLONG, path + ": name too long");
    // The path is split so that the last name is looked up relative to its folder: "/a/b/c" opens
    // "/a/b" and describes "c". The last name is not opened, so a link there is still seen as a
    // link.
    const int parent = OpenPathFd(path.substr(0, slash), O_PATH | O_DIRECTORY);
    if (parent < 0) return Status::FromErrno(path, errno);
    const bool ok = DescribeAt(parent, path.c_str() + slash + 1, entry);
    const int err = errno;
    close(parent);
    if (!ok) return Status::FromErrno(path, err);
    return Status::Ok();
  }
  if (!DescribeAt(AT_FDCWD, path.c_str(), entry)) return Status::FromErrno(path, errno);
  return Status::Ok();
}

// True means the file needs archiving. Doubt counts as true as well: a file that cannot be
// examined, or has no readable record, is reported as changed.
bool HasArchiveAttribute(const std::string& path) {
  struct stat st;
  // Two 64-bit numbers and the colon take at most 41 characters, so a record always fits.
  char buf[64];
  ssize_t n = -1;
  if (IsOverlongPath(path)) {
    const int fd = OpenPathFd(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return true;
    if (fstat(fd, &st) == 0) n = fgetxattr(fd, kArchivedAttr, buf, sizeof buf);
    close(fd);
  } else {
    if (stat(path.c_str(), &st) != 0) return true;
    n = getxattr(path.c_str(), kArchivedAttr, buf, sizeof buf);
  }
  if (n <= 0) return true;
  return std::string(buf, static_cast<size_t>(n)) != Record(st);
}

// Stores the present time and size as the record. Writing an extended attribute leaves the
// modification time alone, so the record still matches afterwards; any later write that alters
// time or size makes it stale.
Status ClearArchiveAttribute(const std::string& path) {
  struct stat st;
  if (IsOverlongPath(path)) {
    const int fd = OpenPathFd(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return Status::FromErrno(path, errno);
    Status s;
    if (fstat(fd, &st) != 0) s = Status::FromErrno(path, errno);
    const std::string rec = s.ok() ? Record(st) : std::string();
    if (s.ok() && fsetxattr(fd, kArchivedAttr, rec.data(), rec.size(), 0) != 0) s = Status::FromErrno(path, errno);
    close(fd);
    return s;
  }
  if (stat(path.c_str(), &st) != 0) return Status::FromErrno(path, errno);
  const std::string rec = Record(st);
  if (setxattr(path.c_str(), kArchivedAttr, rec.data(), rec.size(), 0) != 0) return Status::FromErrno(path, errno);
  return Status::Ok();
}

Status SetArchiveAttribute(const std::string& path) {
  // Without a record HasArchiveAttribute returns true, so having none to remove (ENODATA) or no
  // support for such attributes (ENOTSUP) is already the wanted state.
  if (removexattr(path.c_str(), kArchivedAttr) != 0 && errno != ENODATA && errno != ENOTSUP)
    return Status::FromErrno(path, errno);
  return Status::Ok();
}

namespace {

// The kernel tells a lease holder that someone wants the file with SIGIO,
// whose default action ends the process; the lease is gone again before
// anyone could ask, but a late signal must still be harmless.
void IgnoreLeaseBreaks() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    sigaction(SIGIO, nullptr, &old);
    // Only the default action is replaced; a handler the program has already installed stays.
    if (old.sa_handler == SIG_DFL) signal(SIGIO, SIG_IGN);
  });
}

}  // namespace

// The kernel refuses a read lease with EAGAIN while the file is open for writing. Any other
// refusal, such as a file system without leases, says nothing about writers and counts as not
// busy. A kept lease lasts until the descriptor is closed.
bool IsOpenForWritingFd(int fd, bool keep_lease) {
  IgnoreLeaseBreaks();
  const bool busy = fcntl(fd, F_SETLEASE, F_RDLCK) != 0 && errno == EAGAIN;
  if (!busy && !keep_lease) fcntl(fd, F_SETLEASE, F_UNLCK);
  return busy;
}

bool IsOpenForWriting(const std::string& path) {
  // A link is probed at its target.
  const int fd = OpenPathFd(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool busy = IsOpenForWritingFd(fd, /*keep_lease=*/false);
  close(fd);
  return busy;
}

bool HasArchiveAttributeFd(int fd, int64_t mtime_ns, int64_t size) {
  char buf[64];
  const ssize_t n = fgetxattr(fd, kArchivedAttr, buf, sizeof buf);
  if (n <= 0) return true;
  return std::string(buf, static_cast<size_t>(n)) != std::to_string(mtime_ns) + ":" + std::to_string(size);
}

Status SetReadOnly(const std::string& path, bool read_only) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Status::FromErrno(path, errno);
  mode_t mode = st.st_mode & 07777;
  // Read-only takes the write bit from everyone, but the way back gives it to the owner alone:
  // 0664 becomes 0444, then 0644.
  mode = read_only ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (chmod(path.c_str(), mode) != 0) return Status::FromErrno(path, errno);
  return Status::Ok();
}

Status SetFileTime(const std::string& path, int64_t mtime_ns) {
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(mtime_ns / 1000000000LL);
  ts[0].tv_nsec = ts[1].tv_nsec = static_cast<long>(mtime_ns % 1000000000LL);
  if (utimensat(AT_FDCWD, path.c_str(), ts, 0) != 0) return Status::FromErrno(path, errno);
  return Status::Ok();
}

}  // namespace zem::platform
