/*
 * Creates files, folders and links below one opened folder and tells what already lies there. Open
 * must succeed first, because OpenFolder walks every path from the descriptor it sets, and the
 * other operations on the root go through OpenFolder. CreateFile hands a TNewFile the folder's
 * descriptor and a private file; Write fills it, and Commit sets the attributes and gives it the
 * final name. LinkStaysInside judges a link target by its text alone, while OpenFolder judges a
 * link by the place it really reaches.
 */
#include "platform/restore_root.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace zem::platform {
namespace {

// Set-user and set-group bits are never restored from an archive: a
// hostile one could plant a program that runs with the restorer's rights.
constexpr unsigned kRestorableModeBits = 01777;

// umask() can only tell the mask by changing it for the whole process, which would disturb other
// threads; /proc shows it unchanged. The octal value is read once and kept, with 022 used when no
// such line is found.
unsigned ProcessUmask() {
  static const unsigned mask = [] {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("Umask:", 0) == 0) return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    return 022u;
  }();
  return mask;
}

// The kernel shows an open folder here as an absolute path with its links resolved. A failure
// gives an empty text, which Inside rejects for every root but "/".
std::string RealPathOfFd(int fd) {
  char buf[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

bool Inside(const std::string& real, const std::string& root) {
  if (root == "/") return true;
  // The character after the prefix must be a slash: with the root /data, /data/a is inside and
  // /database is not.
  return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                          real[root.size()] == '/');
}

std::string Joined(const TPathParts& parts) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : "/") + p;
  return s;
}

// Shared by all files the process writes, so parallel writers get different names.
std::atomic<unsigned> temp_counter{0};

}  // namespace

TRestoreRoot::~TRestoreRoot() {
  if (fd_ >= 0) close(fd_);
}

Status TRestoreRoot::Open(const std::string& folder, bool create) {
  folder_ = folder;
  if (create) {
    const Status st = CreateFolders(folder);
    if (!st.ok()) return st;
  }
  fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return Status::FromErrno(folder, errno);
  // Taken from the descriptor rather than from the given text, so it has the same form as the
  // paths OpenFolder compares with it.
  real_ = RealPathOfFd(fd_);
  if (real_.empty()) return Status::FromErrno(folder, errno ? errno : EINVAL);
  return Status();
}

TRestoreRoot::TKind TRestoreRoot::Describe(const TPathParts& path) const {
  if (path.empty()) return TKind::kFolder;
  TPathParts folder(path.begin(), path.end() - 1);
  int dir = -1;
  // The parent may be reached through inner links; only the last component is looked at as it
  // stands. Any failure to open the parent, kLeadsOut included, answers kNone.
  if (!OpenFolder(folder, false, &dir).ok()) return TKind::kNone;
  struct stat st {};
  const int r = fstatat(dir, path.back().c_str(), &st, AT_SYMLINK_NOFOLLOW);
  close(dir);
  if (r != 0) return TKind::kNone;
  if (S_ISREG(st.st_mode)) return TKind::kFile;
  if (S_ISDIR(st.st_mode)) return TKind::kFolder;
  if (S_ISLNK(st.st_mode)) return TKind::kLink;
  return TKind::kOther;
}

Status TRestoreRoot::OpenFolder(const TPathParts& path, bool create, int* fd) const {
  // The walk closes each folder it leaves, so it starts from a copy and fd_ stays open. An empty
  // path hands out that copy.
  int cur = dup(fd_);
  if (cur < 0) return Status::FromErrno(folder_, errno);
  std::string shown = folder_;
  for (const std::string& part : path) {
    shown += "/" + part;
    // With O_NOFOLLOW a link makes the open fail, which leads to the check further down.
    int next = openat(cur, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && create) {
      // EEXIST is accepted because another writer may have made the folder since the first try;
      // the second open settles what is there.
      if (mkdirat(cur, part.c_str(), 0777) != 0 && errno != EEXIST) {
        const int err = errno;
        close(cur);
        return Status::FromErrno(shown, err);
      }
      next = openat(cur, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    struct stat link_st {};
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR) &&
        fstatat(cur, part.c_str(), &link_st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link_st.st_mode)) {
      // A link: followed only when where it leads is inside the folder.
      next = openat(cur, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      // Judged by the descriptor that is already open and that the walk continues from, so
      // changing the link afterwards makes no difference.
      if (next >= 0 && !Inside(RealPathOfFd(next), real_)) {
        close(next);
        close(cur);
        return Status::Error(kLeadsOut, shown + ": a link that leads out of " + folder_);
      }
    }
    if (next < 0) {
      const int err = errno;
      close(cur);
      return Status::FromErrno(shown, err);
    }
    close(cur);
    cur = next;
  }
  *fd = cur;
  return Status();
}

namespace {

// "." + name + ".~zr" + process id + "-" + serial: hidden and marked, so a
// leftover is never taken for a restored file.
std::string TempNameFor(const std::string& name) {
  // The cut at 200 keeps the result under the usual 255 bytes for a name: 1 + 200 + 4, a process
  // id of 7 digits, the dash and a serial of 10 digits make 223.
  return "." + name.substr(0, 200) + ".~zr" + std::to_string(getpid()) + "-" +
         std::to_string(temp_counter.fetch_add(1));
}

}  // namespace

bool IsRestoreTempName(const std::string& name) {
  // In .a.txt.~zr12-3 the mark is at 6, the process id starts at 10 and the dash is at 12.
  // Searching from the end copes with a name that contains the marker itself.
  const size_t mark = name.rfind(".~zr");
  if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 1) return false;
  const size_t dash = name.find('-', mark + 4);
  if (dash == std::string::npos || dash == mark + 4 || dash + 1 == name.size()) return false;
  auto digits = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
      if (name[i] < '0' || name[i] > '9') return false;
    return true;
  };
  return digits(mark + 4, dash) && digits(dash + 1, name.size());
}

Status TRestoreRoot::CreateFile(const TPathParts& folder, const std::string& name, TNewFile* file) const {
  file->Abandon();
  int dir = -1;
  Status st = OpenFolder(folder, true, &dir);
  if (!st.ok()) return st;
  // From here on file owns the descriptor, and Abandon closes it on the failure paths.
  file->dir_ = dir;
  file->name_ = name;
  file->size_ = 0;
  file->hole_at_end_ = false;
  file->temp_.clear();
  // An unnamed file gets a name only once complete: a restore killed
  // midway, even by SIGKILL, leaves nothing behind. Linking it in needs
  // /proc; without either, a hidden named temporary does the same short of
  // a kill.
  static const bool proc_fds = access("/proc/self/fd", X_OK) == 0;
  if (proc_fds) {
    // A failure, as on a file system without O_TMPFILE, is not reported but leads to the named
    // form below. temp_ stays empty, which is how Commit and Abandon recognise an unnamed file.
    // Mode 0600 holds until Commit.
    const int fd = openat(dir, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0) {
      file->fd_ = fd;
      return Status();
    }
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = TempNameFor(name);
    const int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      file->fd_ = fd;
      file->temp_ = temp;
      return Status();
    }
    // Only a taken name is worth another try, as the next serial gives a different one.
    if (errno != EEXIST) {
      const int err = errno;
      file->Abandon();
      return Status::FromErrno(folder_ + "/" + Joined(folder) + "/" + name, err);
    }
  }
  file->Abandon();
  return Status::Error(EEXIST, folder_ + "/" + Joined(folder) + "/" + name + ": no free temporary name");
}

TRestoreRoot::TNewFile::~TNewFile() { Abandon(); }

// Commit sets fd_ to -1 when it closes the file, so nothing it has finished is unlinked here. An
// unnamed file vanishes with its last descriptor.
void TRestoreRoot::TNewFile::Abandon() {
  if (fd_ >= 0) {
    close(fd_);
    if (!temp_.empty()) unlinkat(dir_, temp_.c_str(), 0);
  }
  if (dir_ >= 0) close(dir_);
  fd_ = dir_ = -1;
  temp_.clear();
}

Status TRestoreRoot::TNewFile::Write(const uint8_t* data, size_t n) {
  while (n > 0) {
    const size_t chunk = std::min<size_t>(n, 64 * 1024);
    // If the first byte is 0 and every byte equals its neighbour, all are 0. Only full chunks
    // qualify: 150000 zero bytes in one call become two skipped chunks of 65536 and 18928 written
    // bytes.
    const bool zeros = chunk == 64 * 1024 && data[0] == 0 && std::memcmp(data, data + 1, chunk - 1) == 0;
    if (zeros) {
      if (lseek(fd_, static_cast<off_t>(chunk), SEEK_CUR) < 0) return Status::FromErrno(name_, errno);
      hole_at_end_ = true;
    } else {
      size_t done = 0;
      while (done < chunk) {
        const ssize_t w = write(fd_, data + done, chunk - done);
        if (w < 0) {
          if (errno == EINTR) continue;
          return Status::FromErrno(name_, errno);
        }
        done += static_cast<size_t>(w);
      }
      hole_at_end_ = false;
    }
    size_ += static_cast<int64_t>(chunk);
    data += chunk;
    n -= chunk;
  }
  return Status();
}

Status TRestoreRoot::TNewFile::Commit(bool has_mode, unsigned mode, int64_t mtime_s, bool replace) {
  // Seeking past the end does not lengthen a file, so a hole at the end needs this. It changes the
  // modification time, as writes do, and so has to come before futimens.
  if (hole_at_end_ && ftruncate(fd_, static_cast<off_t>(size_)) != 0) return Status::FromErrno(name_, errno);
  // A stored 04755 becomes 0755; without a stored mode, a mask of 022 gives 0644.
  const unsigned m = has_mode ? (mode & kRestorableModeBits) : (0666u & ~ProcessUmask());
  if (fchmod(fd_, static_cast<mode_t>(m)) != 0) return Status::FromErrno(name_, errno);
  const struct timespec times[2] = {{static_cast<time_t>(mtime_s), 0}, {static_cast<time_t>(mtime_s), 0}};
  if (futimens(fd_, times) != 0) return Status::FromErrno(name_, errno);
  int r = 0;
  if (temp_.empty()) {
    // The unnamed file: linked straight to its final name, which fails on a
    // taken name; a replacement goes in under a temporary name first and is
    // renamed over the old file.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (replace) {
      for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = TempNameFor(name_);
        // AT_SYMLINK_FOLLOW makes the link go to the open file behind the /proc entry instead of
        // to the entry itself.
        r = linkat(AT_FDCWD, self.c_str(), dir_, temp_.c_str(), AT_SYMLINK_FOLLOW);
        if (r == 0 || errno != EEXIST) break;
      }
      if (r != 0) {
        const int err = errno;
        // No file has this name from us, so Abandon must not find it and unlink it.
        temp_.clear();
        return Status::FromErrno(name_, err);
      }
    } else {
      r = linkat(AT_FDCWD, self.c_str(), dir_, name_.c_str(), AT_SYMLINK_FOLLOW);
      const int err = errno;
      if (r != 0) return Status::FromErrno(name_, err);
      // Some file systems report a failed write only at close; the name just linked is then taken
      // away again.
      if (close(fd_) != 0) {
        fd_ = -1;
        const int close_err = errno;
        unlinkat(dir_, name_.c_str(), 0);
        return Status::FromErrno(name_, close_err);
      }
      fd_ = -1;
      close(dir_);
      dir_ = -1;
      return Status();
    }
  }
  if (close(fd_) != 0) {
    fd_ = -1;
    const int err = errno;
    unlinkat(dir_, temp_.c_str(), 0);
    return Status::FromErrno(name_, err);
  }
  fd_ = -1;
  // With replace the new file takes the old one's place in a single step, so the name is never
  // missing in between.
  r = renameat2(dir_, temp_.c_str(), dir_, name_.c_str(), replace ? 0 : RENAME_NOREPLACE);
  if (r != 0 && !replace && errno == EINVAL) {
    // A file system without no-replace renames: a hard link fails on a
    // taken name just as atomically.
    r = linkat(dir_, temp_.c_str(), dir_, name_.c_str(), 0);
    if (r == 0) unlinkat(dir_, temp_.c_str(), 0);
  }
  // Saved before unlinkat and close can overwrite it.
  const int err = errno;
  if (r != 0) unlinkat(dir_, temp_.c_str(), 0);
  close(dir_);
  dir_ = -1;
  temp_.clear();
  return r == 0 ? Status() : Status::FromErrno(name_, err);
}

Status TRestoreRoot::MakeLink(const TPathParts& folder, const std::string& name, const std::string& target) const {
  int dir = -1;
  Status st = OpenFolder(folder, true, &dir);
  if (!st.ok()) return st;
  // The target is stored as given; LinkStaysInside is the test to make beforehand.
  const int r = symlinkat(target.c_str(), dir, name.c_str());
  const int err = errno;
  close(dir);
  return r == 0 ? Status() : Status::FromErrno(folder_ + "/" + Joined(folder) + "/" + name, err);
}

Status TRestoreRoot::SetFolderAttributes(const TPathParts& path, bool has_mode, unsigned mode,
                                         int64_t mtime_s) const {
  int dir = -1;
  Status st = OpenFolder(path, false, &dir);
  if (!st.ok()) return st;
  int r = 0;
  if (has_mode) r = fchmod(dir, static_cast<mode_t>(mode & kRestorableModeBits));
  const struct timespec times[2] = {{static_cast<time_t>(mtime_s), 0}, {static_cast<time_t>(mtime_s), 0}};
  // Adding or removing an entry renews a folder's time, so this belongs after its contents are
  // complete.
  if (r == 0) r = futimens(dir, times);
  const int err = errno;
  close(dir);
  return r == 0 ? Status() : Status::FromErrno(folder_ + "/" + Joined(path), err);
}

bool TRestoreRoot::LinkStaysInside(const TPathParts& folder, const std::string& target) {
  if (target.empty() || target[0] == '/') return false;
  // Counts levels below the restore folder, which may not drop under 0 even for a moment. From {a,
  // b}, ../../x goes 2, 1, 0, 1 and stays inside; ../../../x reaches -1 and is refused, whatever
  // follows.
  int depth = static_cast<int>(folder.size());
  size_t pos = 0;
  while (pos <= target.size()) {
    size_t slash = target.find('/', pos);
    if (slash == std::string::npos) slash = target.size();
    const std::string part = target.substr(pos, slash - pos);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    pos = slash + 1;
  }
  return true;
}

}  // namespace zem::platform
