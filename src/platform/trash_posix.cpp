/*
 * Moves paths to the trash, deletes trees and swaps a new path in for an old one. TrashAs resolves
 * the entry, lets ChooseTrash pick a folder on the same file system, reserves a name by creating
 * the record and then renames the entry in. RemoveTree works through RemoveFolderAt, which
 * recurses on folder descriptors instead of paths. ReplacePath puts the new copy in place first
 * and only then hands the old one to Discard, which uses one of those two routes. Errors are read
 * from errno, so it is saved wherever cleanup could overwrite it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/trash.h"

namespace zem::platform {
namespace {

// Gives "a" for "a/b", "/" for "/x" and "." for a bare name. A trailing slash would count as the
// separator, so callers strip it first.
std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An absolute path for the entry itself: the folder is resolved, the last
// component is kept, so a link is trashed as the link.
Status AbsoluteEntryPath(const std::string& path, std::string* out) {
  // With the slash left on, NameOf would return an empty name.
  const std::string p = StripTrailingSlashes(path);
  char* parent = realpath(ParentOf(p).c_str(), nullptr);
  if (!parent) return Status::FromErrno(path, errno);
  std::string folder = parent;
  free(parent);
  *out = folder == "/" ? "/" + NameOf(p) : folder + "/" + NameOf(p);
  return Status::Ok();
}

Status MakeFolder(const std::string& path, mode_t mode) {
  // An existing path passes only when lstat finds a real folder there; a link in its place is
  // refused with ENOTDIR.
  if (mkdir(path.c_str(), mode) == 0 || errno == EEXIST) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return Status::FromErrno(path, errno);
    if (!S_ISDIR(st.st_mode)) return Status::Error(ENOTDIR, path + ": not a folder");
    return Status::Ok();
  }
  return Status::FromErrno(path, errno);
}

Status MakeFolders(const std::string& path, mode_t mode) {
  std::string partial;
  size_t pos = 0;
  // The search begins at index 1, so a leading slash yields no empty part. For "/a/b" the passes
  // create "/a" and then "/a/b", where npos takes the whole string and ends the loop.
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    Status s = MakeFolder(partial, mode);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, and HOME decides instead.
  if (xdg && xdg[0] == '/') return StripTrailingSlashes(xdg);
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::string();
  return StripTrailingSlashes(home) + "/.local/share";
}

// The mount point of the file system holding the entry, or the top folder
// the caller named for it.
std::string TopDirOf(const std::string& abs_path, dev_t dev, const std::string& top) {
  // The added slash makes the match end at a whole component: the top "/mnt/s" does not claim
  // "/mnt/share/x".
  if (!top.empty() && abs_path.compare(0, top.size() + 1, top + "/") == 0) return top;
  std::string dir = ParentOf(abs_path);
  while (dir != "/") {
    const std::string up = ParentOf(dir);
    struct stat st;
    // Climbs until the parent is on another device. With a mount at /mnt/usb, the entry
    // /mnt/usb/a/b starts at /mnt/usb/a, moves up to /mnt/usb and stops there because /mnt
    // differs.
    if (stat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
    dir = up;
  }
  return dir;
}

std::string PercentEncode(const std::string& s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned so that c >> 4 stays within 0 to 15 for UTF-8 text. "a b" becomes
  // "a%20b", and é, two bytes long, becomes "%C3%A9".
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::strchr("-_.~/!*'()", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Chooses the trash folder for an entry on device dev; fills the folder and
// whether the Path= record is relative to topdir.
Status ChooseTrash(const std::string& abs_path, dev_t dev, const std::string& top_hint, std::string* trash,
                   std::string* topdir) {
  const std::string data = DataHome();
  if (data.empty()) return Status::Error(ENOENT, abs_path + ": no home folder for the trash");
  // Without the data folder Qt-style trashing misplaces the trash; create it.
  Status s = MakeFolders(data, 0700);
  if (!s.ok()) return s;
  struct stat st;
  // The entry is moved with rename, which cannot cross file systems, so the home trash serves only
  // its own device. An empty topdir tells TrashAs to record the absolute path.
  if (stat(data.c_str(), &st) == 0 && st.st_dev == dev) {
    *trash = data + "/Trash";
    topdir->clear();
    return MakeFolder(*trash, 0700);
  }
  const std::string top = TopDirOf(abs_path, dev, top_hint);
  // For the root, an empty base gives "/.Trash" rather than "//.Trash".
  const std::string base = top == "/" ? std::string() : top;
  const std::string uid = std::to_string(getuid());
  const std::string shared = base + "/.Trash";
  // The shared folder counts only when it is a real folder, not a link, and has the sticky bit,
  // which keeps users from removing each other's entries. If the user's own folder cannot be made
  // in it, the code below uses .Trash-uid.
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    if (MakeFolder(shared + "/" + uid, 0700).ok()) {
      *trash = shared + "/" + uid;
      *topdir = top;
      return Status::Ok();
    }
  }
  *trash = base + "/.Trash-" + uid;
  *topdir = top;
  return MakeFolder(*trash, 0700);
}

// Moves path into the trash recorded as `recorded` (its own name, or the
// name it had before a swap put it beside its replacement).
Status TrashAs(const std::string& path, const std::string& recorded, const std::string& top) {
  std::string abs, shown_abs;
  Status s = AbsoluteEntryPath(path, &abs);
  if (!s.ok()) return s;
  if (!(s = AbsoluteEntryPath(recorded, &shown_abs)).ok()) return s;
  struct stat st;
  if (lstat(abs.c_str(), &st) != 0) return Status::FromErrno(path, errno);
  std::string trash, topdir;
  // The device comes from the entry that is moved, while the top folder is searched from the
  // recorded name.
  s = ChooseTrash(shown_abs, st.st_dev, top, &trash, &topdir);
  if (!s.ok()) return s;
  const std::string files = trash + "/files", info = trash + "/info";
  if (!(s = MakeFolder(files, 0700)).ok() || !(s = MakeFolder(info, 0700)).ok()) return s;

  std::string record_path = shown_abs;
  // Outside the home trash the record is relative to the top folder. With topdir "/mnt/usb" (8
  // characters), "/mnt/usb/a/b" is cut at 9 and gives "a/b"; for the root only the leading slash
  // goes.
  if (!topdir.empty() && topdir != "/")
    record_path = shown_abs.substr(topdir.size() + 1);
  else if (topdir == "/")
    record_path = shown_abs.substr(1);
  char stamp[32];
  const time_t now = std::chrono::system_clock::to_time_t(Now());
  struct tm tm;
  localtime_r(&now, &tm);
  strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  const std::string record =
      "[Trash Info]\nPath=" + PercentEncode(record_path) + "\nDeletionDate=" + stamp + "\n";

  const std::string name = NameOf(shown_abs);
  std::string stem = name, ext;
  // The number goes before the last extension: a second "a.tar.gz" becomes "a.tar.2.gz". A dot at
  // the start is no extension, so a second ".bashrc" becomes ".bashrc.2".
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  for (int n = 1; n < 100000; ++n) {
    const std::string candidate = n == 1 ? name : stem + "." + std::to_string(n) + ext;
    const std::string info_file = info + "/" + candidate + ".trashinfo";
    // O_EXCL on the record reserves the name against other trashing programs.
    const int fd = open(info_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Status::FromErrno(info_file, errno);
    }
    const bool written = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    const int err = errno;
    close(fd);
    const std::string target = files + "/" + candidate;
    struct stat tst;
    // A file can lie here without a record. rename could replace it, so the new record is
    // withdrawn and the next number tried.
    if (written && lstat(target.c_str(), &tst) == 0) {
      unlink(info_file.c_str());
      continue;
    }
    if (!written) {
      unlink(info_file.c_str());
      return Status::FromErrno(info_file, err);
    }
    // When the move fails, the record goes too, so none is left describing an entry that never
    // arrived.
    if (rename(abs.c_str(), target.c_str()) != 0) {
      const int rerr = errno;
      unlink(info_file.c_str());
      return Status::FromErrno(path, rerr);
    }
    return Status::Ok();
  }
  return Status::Error(EEXIST, path + ": no free name in the trash");
}

}  // namespace

Status MoveToTrash(const std::string& path) { return TrashAs(path, path, std::string()); }

Status MoveToTrash(const std::string& path, const std::string& top) { return TrashAs(path, path, top); }

namespace {

// Opens a folder entry of parent without following a link; the folder's
// owner permissions are opened up so its entries can be listed and removed.
int OpenFolderAt(int parent, const char* name) {
  // Returns an open descriptor that the caller must close, or -1 with errno set, which
  // RemoveFolderAt uses to tell a swapped entry from other failures.
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    // O_PATH needs no read permission on the folder itself. fchmod does not accept such a
    // descriptor, so the mode is changed through its /proc/self/fd name, which leads to the very
    // folder that was opened.
    const int pfd = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (pfd < 0) return -1;
    struct stat st;
    if (fstat(pfd, &st) == 0) {
      const std::string proc = "/proc/self/fd/" + std::to_string(pfd);
      chmod(proc.c_str(), (st.st_mode & 07777) | S_IRWXU);
    }
    close(pfd);
    fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) errno = EACCES;
  }
  if (fd >= 0) {
    struct stat st;
    // A readable folder may still lack the write or search permission that removing its entries
    // needs. For example, 0555 becomes 0755.
    if (fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
  }
  return fd;
}

Status RemoveFolderAt(int parent, const std::string& name, const std::string& shown) {
  const int fd = OpenFolderAt(parent, name.c_str());
  if (fd < 0) {
    // Swapped for a link or a file since it was looked at: remove the entry.
    if (errno == ENOTDIR || errno == ELOOP) {
      // If this fails as well, errno now holds its reason, and that is what gets returned.
      if (unlinkat(parent, name.c_str(), 0) == 0) return Status::Ok();
    }
    return Status::FromErrno(shown, errno);
  }
  std::vector<std::string> names;
  {
    // closedir closes the duplicate, so fd stays usable for the calls below. Collecting the names
    // first keeps removals from disturbing the listing, and no stream stays open during the
    // recursion.
    DIR* dir = fdopendir(dup(fd));
    if (!dir) {
      const int err = errno;
      close(fd);
      return Status::FromErrno(shown, err);
    }
    while (struct dirent* d = readdir(dir)) {
      if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names.push_back(d->d_name);
    }
    closedir(dir);
  }
  Status result;
  for (const std::string& n : names) {
    struct stat st;
    if (fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that has already gone counts as removed, here and at the unlinkat below.
      if (errno == ENOENT) continue;
      result = Status::FromErrno(shown + "/" + n, errno);
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      result = RemoveFolderAt(fd, n, shown + "/" + n);
      if (!result.ok()) break;
    } else if (unlinkat(fd, n.c_str(), 0) != 0 && errno != ENOENT) {
      result = Status::FromErrno(shown + "/" + n, errno);
      break;
    }
  }
  close(fd);
  if (!result.ok()) return result;
  // The folder goes last, once it is empty. An entry added since the listing makes this fail with
  // ENOTEMPTY.
  if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return Status::FromErrno(shown, errno);
  return Status::Ok();
}

}  // namespace

Status RemoveTree(const std::string& path, bool refuse_read_only_file) {
  const std::string p = StripTrailingSlashes(path);
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return Status::FromErrno(path, errno);
  if (!S_ISDIR(st.st_mode)) {
    // Deleting depends on the permissions of the parent folder, not on those of the file, so
    // unlink alone would remove a read-only file. Links and other special files are not refused.
    if (refuse_read_only_file && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
      return Status::Error(EACCES, path + ": the file is read-only");
    if (unlink(p.c_str()) != 0) return Status::FromErrno(path, errno);
    return Status::Ok();
  }
  const int parent = open(ParentOf(p).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return Status::FromErrno(ParentOf(p), errno);
  Status s = RemoveFolderAt(parent, NameOf(p), path);
  close(parent);
  return s;
}

namespace {

// A free name beside path for the old copy while the new one moves in.
std::string AsideName(const std::string& path) {
  // The first choice for "x" is "x.~old", followed by "x.~old2" and "x.~old3". Staying in the same
  // folder lets a plain rename move the old copy there and back.
  const std::string base = StripTrailingSlashes(path) + ".~old";
  std::string name = base;
  struct stat st;
  for (int n = 2; lstat(name.c_str(), &st) == 0 && n < 1000; ++n) name = base + std::to_string(n);
  return name;
}

Status Discard(const std::string& path, const std::string& recorded, bool to_trash, const std::string& top) {
  // Passing false lets a read-only old file be deleted too.
  return to_trash ? TrashAs(path, recorded, top) : RemoveTree(path, /*refuse_read_only_file=*/false);
}

}  // namespace

Status ReplacePath(const std::string& from, const std::string& to, bool to_trash, const std::string& top,
                   Status* discarded) {
  *discarded = Status::Ok();
  const std::string src = StripTrailingSlashes(from), dst = StripTrailingSlashes(to);
  struct stat old_st, new_st;
  if (lstat(src.c_str(), &new_st) != 0) return Status::FromErrno(from, errno);
  if (lstat(dst.c_str(), &old_st) != 0) {
    // Only ENOENT means the place is free; any other error leaves it unknown, so nothing is moved.
    if (errno != ENOENT) return Status::FromErrno(to, errno);
    if (rename(src.c_str(), dst.c_str()) != 0) return Status::FromErrno(to, errno);
    return Status::Ok();
  }
  // A file over a file that is simply deleted: rename replaces it in one step.
  if (!to_trash && !S_ISDIR(old_st.st_mode) && !S_ISDIR(new_st.st_mode)) {
    if (rename(src.c_str(), dst.c_str()) != 0) return Status::FromErrno(to, errno);
    return Status::Ok();
  }
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_EXCHANGE) == 0) {
    // The old one now has the new one's temporary name.
    *discarded = Discard(src, dst, to_trash, top);
    return Status::Ok();
  }
  // These codes mean the swap is not supported here. Any other failure is returned, with both
  // paths still where they were.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Status::FromErrno(to, errno);
  // No swap here (FUSE, network file systems): old aside, new in, old gone.
  const std::string aside = AsideName(dst);
  if (rename(dst.c_str(), aside.c_str()) != 0) return Status::FromErrno(to, errno);
  if (rename(src.c_str(), dst.c_str()) != 0) {
    // Saved first, because renaming the old copy back may change errno.
    const int err = errno;
    rename(aside.c_str(), dst.c_str());
    return Status::FromErrno(to, err);
  }
  *discarded = Discard(aside, dst, to_trash, top);
  // The new copy is in place by now, so trouble with the old one shows only in *discarded.
  return Status::Ok();
}

}  // namespace zem::platform
