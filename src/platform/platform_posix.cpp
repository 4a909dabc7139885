/*
 * Implements the platform functions on POSIX and Linux calls, turning failures into a Status, a
 * plain false, or a fallback value. Data passes through small shared helpers: WriteAll finishes
 * partial writes for both the replacing and the appending writer, and FolderOf and JoinPath take
 * paths apart and build them. Durable writes put the process id into their temporary names, and
 * the stale-file cleanup parses that same name to see whether the writer still runs. Choosing the
 * home folder is kept apart from reading the environment, and the lookup of shipped files starts
 * from that home. State kept between calls is the replaceable clock under its mutex, the fake-time
 * offset, the machine tag and a random generator for each thread.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>

#include "platform/platform.h"

namespace zem::platform {

Status Status::FromErrno(const std::string& context, int err) {
  return Error(err, context + ": " + std::strerror(err));
}

// ---- Clock -----------------------------------------------------------------
namespace {
std::mutex g_clock_mutex;
std::function<std::chrono::system_clock::time_point()> g_clock;  // guarded by g_clock_mutex

// Offset between the fake and the real clock, fixed once per process.
std::chrono::system_clock::duration FakeOffset() {
  // Computed once, on first use, so later changes to the variable have no effect. An unset, empty
  // or unparsable value gives zero, the real clock. With a fake 10:00:00 read at a real 12:00:00
  // the offset is minus two hours, and five seconds later Now() gives 10:00:05.
  static const std::chrono::system_clock::duration offset = [] {
    const char* fake = std::getenv("ZEMBREL_FAKE_NOW");
    if (!fake || !*fake) return std::chrono::system_clock::duration::zero();
    std::tm tm{};
    if (!strptime(fake, "%Y-%m-%d %H:%M:%S", &tm)) return std::chrono::system_clock::duration::zero();
    // -1 lets mktime work out whether daylight saving time applies on that date; the zero from
    // tm{} would claim that it does not.
    tm.tm_isdst = -1;
    const time_t t = mktime(&tm);
    return std::chrono::system_clock::from_time_t(t) - std::chrono::system_clock::now();
  }();
  return offset;
}
}  // namespace

std::chrono::system_clock::time_point Now() {
  {
    std::lock_guard<std::mutex> lock(g_clock_mutex);
    // The replacement runs while the mutex is held, so it must not call Now() or
    // SetClockForTests() itself: the mutex is not recursive.
    if (g_clock) return g_clock();
  }
  return std::chrono::system_clock::now() + FakeOffset();
}

void SetClockForTests(std::function<std::chrono::system_clock::time_point()> clock) {
  std::lock_guard<std::mutex> lock(g_clock_mutex);
  g_clock = std::move(clock);
}

// ---- Files -----------------------------------------------------------------
bool IsOverlongPath(const std::string& path) { return path.size() >= PATH_MAX; }

// Walks a long path with one folder descriptor at a time. For "/a//b" it opens "/", then "a"
// relative to it, skips the doubled slash and opens "b" with the caller's flags; only this last
// step uses flags and mode. Every open gets O_CLOEXEC, so child programs do not inherit the
// descriptor.
int OpenPathFd(const std::string& path, int flags, unsigned mode) {
  if (!IsOverlongPath(path)) return open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  // Folder by folder from the root (or the current folder for a relative
  // path); every component is short even when the whole path is not.
  int dir = path[0] == '/' ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD;
  if (path[0] == '/' && dir < 0) return -1;
  size_t pos = path.find_first_not_of('/');
  for (;;) {
    const size_t next = path.find('/', pos);
    const std::string part = path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    const size_t after = next == std::string::npos ? std::string::npos : path.find_first_not_of('/', next);
    if (after == std::string::npos) {
      const int fd = openat(dir, part.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
      // close() may change errno, so the result of openat is saved and put back for the caller.
      // AT_FDCWD is a marker and not an open descriptor, hence never closed.
      const int err = errno;
      if (dir != AT_FDCWD) close(dir);
      errno = err;
      return fd;
    }
    // O_PATH needs only search permission on the folder, so a folder that may be entered but not
    // listed can still be crossed.
    const int child = openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int err = errno;
    if (dir != AT_FDCWD) close(dir);
    if (child < 0) {
      errno = err;
      return -1;
    }
    dir = child;
    pos = after;
  }
}

// lstat does not follow a final symbolic link, so a dangling link counts as existing here, while
// IsDirectory and FileSize look at the link's target.
bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

TFileStamp FileStamp(const std::string& path) {
  TFileStamp stamp;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.size = static_cast<int64_t>(st.st_size);
  stamp.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

// contents must not be null. It is emptied first, so a failed open leaves it empty, but a read
// error midway leaves the part read so far: check the Status before using it.
Status ReadWholeFile(const std::string& path, std::string* contents) {
  contents->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Status::FromErrno(path, errno);
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      return Status::FromErrno(path, err);
    }
    if (n == 0) break;
    contents->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return Status::Ok();
}

namespace {
// write() may take fewer bytes than asked, so the loop moves on by what was accepted: if 4096 of
// 10000 bytes go out, the next call offers the remaining 5904. After an error the bytes already
// written stay in the file.
Status WriteAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno(path, errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return Status::Ok();
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", so the result can be opened as a
// folder in each case.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
}  // namespace

Status RandomBytes(void* buf, size_t n) {
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    const ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno("getrandom", errno);
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
  return Status::Ok();
}

Status WriteFileDurably(const std::string& path, const std::string& contents, unsigned mode) {
  struct stat st;
  // 0600 & 077 is 0, so the mode is secret; 0644 & 077 is 044, so it is not, and an existing
  // file's permission bits replace the requested ones.
  const bool secret = (mode & 077) == 0;
  if (!secret && stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  // RemoveStaleDurableTemps parses this layout, ".tmp", process id, "_", number; change both
  // together. The file must sit in the target's folder because rename cannot cross file systems.
  const std::string temp = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(rng() % 1000000);
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return Status::FromErrno(path, errno);
  // The umask may have narrowed the mode; a password file must stay 0600 and
  // a replaced file keeps what it had.
  fchmod(fd, mode);
  Status s = WriteAll(fd, contents.data(), contents.size(), path);
  // The data must reach the disk before the rename; otherwise a crash could leave the new name
  // pointing at incomplete contents.
  if (s.ok() && fsync(fd) != 0) s = Status::FromErrno(path, errno);
  // close() comes first in the condition so the descriptor is released even after an earlier
  // failure, whose error is the one kept.
  if (close(fd) != 0 && s.ok()) s = Status::FromErrno(path, errno);
  if (s.ok() && rename(temp.c_str(), path.c_str()) != 0) s = Status::FromErrno(path, errno);
  if (!s.ok()) {
    unlink(temp.c_str());
    return s;
  }
  // Make the rename itself durable.
  const int dfd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place here, so a folder that cannot be opened or synced does not
  // turn the result into an error.
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return Status::Ok();
}

void RemoveStaleDurableTemps(const std::string& path) {
  const std::string folder = FolderOf(path);
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // file name.
  const std::string base = path.substr(path.rfind('/') + 1) + ".tmp";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (struct dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name.compare(0, base.size(), base) != 0) continue;
    const std::string rest = name.substr(base.size());
    // For "notes.tmp412_77" the rest is "412_77" and the process id "412". Names without digits
    // before the underscore are left alone, as they do not follow the writer's pattern.
    const auto underscore = rest.find('_');
    if (underscore == std::string::npos || underscore == 0) continue;
    const std::string pid_text = rest.substr(0, underscore);
    if (pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(pid_text));
    // Signal 0 only tests whether the process exists. EPERM means it does but belongs to someone
    // else, so its file may still be in use and stays.
    if (pid == getpid() || kill(pid, 0) == 0 || errno == EPERM) continue;
    unlink(JoinPath(folder, name).c_str());
  }
  closedir(dir);
}

Status AppendToFile(const std::string& path, const std::string& data, unsigned mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode);
  if (fd < 0) return Status::FromErrno(path, errno);
  struct stat st;
  // The rights are narrowed before the data is appended. The mask 07700 keeps the owner's bits:
  // 0644 becomes 0600 and 0755 becomes 0700.
  if ((mode & 077) == 0 && fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
    fchmod(fd, st.st_mode & 07700);
  Status s = WriteAll(fd, data.data(), data.size(), path);
  if (close(fd) != 0 && s.ok()) s = Status::FromErrno(path, errno);
  return s;
}

Status MakePrivate(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Status::FromErrno(path, errno);
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), st.st_mode & 07700) != 0)
    return Status::FromErrno(path, errno);
  return Status::Ok();
}

Status RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) return Status::FromErrno(path, errno);
  return Status::Ok();
}

Status RenamePath(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return Status::FromErrno(from, errno);
  return Status::Ok();
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Status::Ok();
  // These three codes mean that the kernel or file system lacks the flag; anything else, EEXIST
  // included, is the real answer and is returned.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Status::FromErrno(to, errno);
  // A file system without the flag: a hard link cannot replace either.
  struct stat st;
  // Folders cannot be hard-linked, so they go straight to the check before a plain rename.
  if (lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (link(from.c_str(), to.c_str()) == 0) {
      (void)unlink(from.c_str());
      return Status::Ok();
    }
    // Other link errors, such as a file system without hard links, fall through to that check.
    if (errno == EEXIST) return Status::FromErrno(to, errno);
  }
  if (lstat(to.c_str(), &st) == 0) return Status::FromErrno(to, EEXIST);
  return RenamePath(from, to);
}

std::string MachineTag() {
  // Built once per process: up to 24 characters of the host name before its first dot, then up to
  // 8 hex digits of the id. Host "desk-1.lan" with an id starting 0a1b2c3d4e gives
  // "desk-1-0a1b2c3d"; when neither can be had the tag is "host".
  static const std::string tag = [] {
    std::string out;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
      for (const char* c = host; *c && *c != '.' && out.size() < 24; ++c)
        if (isalnum(static_cast<unsigned char>(*c)) || *c == '-') out += *c;
    std::string id;
    if (ReadWholeFile("/etc/machine-id", &id).ok()) {
      std::string hex;
      for (char c : id)
        if (isxdigit(static_cast<unsigned char>(c)) && hex.size() < 8) hex += c;
      if (!hex.empty()) out += (out.empty() ? "" : "-") + hex;
    }
    return out.empty() ? std::string("host") : out;
  }();
  return tag;
}

long CurrentProcessId() { return static_cast<long>(getpid()); }

bool ProcessIsRunning(long pid) {
  // kill() treats zero and negative ids as process groups, and a value above INT_MAX would change
  // in the cast to pid_t, so both are refused first.
  if (pid <= 0 || pid > INT_MAX) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

Status CreateFolders(const std::string& path) {
  if (path.empty()) return Status::Ok();
  std::string cur;
  size_t pos = 0;
  // Creates each prefix in turn: "/a/b" yields an empty string, which is skipped, then "/a", then
  // "/a/b".
  while (pos <= path.size()) {
    const size_t next = path.find('/', pos);
    cur = path.substr(0, next == std::string::npos ? path.size() : next);
    if (!cur.empty() && mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST)
      return Status::FromErrno(cur, errno);
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  // mkdir also reports EEXIST when an ordinary file has the name, so the end result is checked
  // separately.
  if (!IsDirectory(path)) return Status::Error(ENOTDIR, path + ": not a folder");
  return Status::Ok();
}

std::string ExecutableFolder() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  // readlink adds no terminating zero, so the string is built from the returned length.
  return FolderOf(std::string(buf, static_cast<size_t>(n)));
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

namespace {
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return JoinPath(cwd, path);
}
}  // namespace

std::string ChooseHomeFolder(const THomeFolderInputs& in) {
  if (!in.zembrel_home.empty()) return Absolute(in.zembrel_home);
  const std::string& exe = in.exe_folder;
  const bool portable =
      PathExists(JoinPath(exe, kPortableMarker)) || PathExists(JoinPath(exe, "ArhTasks.bpd"));
  // A portable folder that cannot be written falls through to the configuration folder.
  if (portable && access(exe.c_str(), W_OK) == 0) return exe;
  std::string config = in.xdg_config_home;
  if (config.empty() || config[0] != '/') {
    // The base directory rules ignore a relative value.
    config = !in.user_home.empty() ? JoinPath(in.user_home, ".config") : std::string("/tmp");
  }
  return JoinPath(config, "zembrel");
}

// Reads the environment anew on each call. A failure to create the folder is not reported here, so
// the returned path may not exist.
std::string HomeFolder() {
  THomeFolderInputs in;
  in.zembrel_home = Env("ZEMBREL_HOME");
  in.xdg_config_home = Env("XDG_CONFIG_HOME");
  in.user_home = Env("HOME");
  in.exe_folder = ExecutableFolder();
  const std::string folder = ChooseHomeFolder(in);
  (void)CreateFolders(folder);
  return folder;
}

std::vector<std::string> ShippedFileFolders(const std::string& home) {
  const std::string exe = ExecutableFolder();
  // The order is the precedence: a file in the home folder hides a shipped one of the same name.
  // For a program in /usr/bin the last entry is /usr/share/zembrel.
  std::vector<std::string> folders = {home, exe, JoinPath(FolderOf(exe), "share/zembrel")};
  // A portable install is its own home: look there once.
  if (folders[1] == folders[0]) folders.erase(folders.begin() + 1);
  return folders;
}

std::string FindShippedFile(const std::string& home, const std::string& name) {
  for (const std::string& folder : ShippedFileFolders(home)) {
    const std::string path = JoinPath(folder, name);
    struct stat st;
    // Only a regular file, or a link to one, counts; a folder of that name is passed over and the
    // search goes on.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return std::string();
}

}  // namespace zem::platform
