#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/dir_list.h"
#include "platform/network_share.h"
#include "platform/process.h"
#include "platform/trash.h"

namespace zem::platform {
namespace {

std::mutex g_settings_mutex;
TShareSettings g_settings;  // guarded by g_settings_mutex

// Server and share names compare without regard to case (ASCII, as SMB
// names are in practice).
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return s;
}

// One line of a program's complaint, for an error text.
std::string OneLine(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool StartsWithText(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(oct, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

struct TMount {
  std::string point;
  std::string fstype;
  std::string source;
};

std::vector<TMount> ReadMounts(const std::string& mountinfo) {
  std::vector<TMount> mounts;
  std::ifstream in(mountinfo);
  std::string line;
  while (std::getline(in, line)) {
    const auto sep = line.find(" - ");
    if (sep == std::string::npos) continue;
    std::istringstream head(line.substr(0, sep)), tail(line.substr(sep + 3));
    std::string id, parent, dev, root, point;
    if (!(head >> id >> parent >> dev >> root >> point)) continue;
    TMount m;
    m.point = Unescape(point);
    if (!(tail >> m.fstype >> m.source)) continue;
    m.source = Unescape(m.source);
    for (char& c : m.source)
      if (c == '\\') c = '/';
    mounts.push_back(std::move(m));
  }
  return mounts;
}

// gvfs keeps its mounts below the session's runtime folder; without one
// there is no gvfs to look at.
std::string GvfsRoot(const TShareSettings& s) {
  if (!s.gvfs_root.empty()) return s.gvfs_root;
  const char* r = std::getenv("XDG_RUNTIME_DIR");
  return r && *r ? std::string(r) + "/gvfs" : std::string();
}

bool SmbnetfsRoot(const TShareSettings& s, std::string* root, std::string* why) {
  if (!s.smbnetfs_root.empty()) {
    *root = s.smbnetfs_root;
    return true;
  }
  std::string folder;
  if (const Status made = PrivateFolder(&folder); !made.ok()) {
    *why = made.message();
    return false;
  }
  *root = folder + "/zembrel-smb";
  return true;
}

void SplitShare(const std::string& share, std::string* server, std::string* name) {
  const std::string body = share.substr(2);
  const auto slash = body.find('/');
  *server = body.substr(0, slash);
  *name = slash == std::string::npos ? std::string() : body.substr(slash + 1);
}

bool OnPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

std::string PercentEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '$') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// smbnetfs reads quoted words with backslash escapes.
std::string ConfQuote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string MountName(const std::string& server, const std::string& name) {
  return Lower(server) + "@" + Lower(name);
}

bool IsMountedSmbnetfs(const std::string& mountinfo, const std::string& point) {
  for (const TMount& m : ReadMounts(mountinfo))
    if (m.fstype == "fuse.smbnetfs" && m.point == point) return true;
  return false;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() < 10 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Unmounts every smbnetfs mount below folder and removes the emptied mount
// points. Only empty folders are removed: a folder that is still a mount
// shows the share, whose files must never be touched.
void UnmountBelow(const TShareSettings& s, const std::string& folder) {
  const std::string prefix = folder + "/";
  for (const TMount& m : ReadMounts(s.mountinfo)) {
    if (m.fstype != "fuse.smbnetfs" || m.point.compare(0, prefix.size(), prefix) != 0) continue;
    RunToEnd({s.fusermount, "-u", "-z", m.point}, {}, 10000);
  }
  std::vector<TDirEntry> entries;
  if (ListFolder(folder, &entries).ok())
    for (const TDirEntry& e : entries)
      if (e.is_dir && !e.is_link) rmdir((prefix + e.name).c_str());
}

// The smbnetfs mounts of this process: <root>/<pid>/<server>@<share>, the
// folder held by an exclusive lock on <root>/<pid>.lock for the life of the
// process. Never destroyed, so it is still there when the process exits.
struct TOwnMounts {
  std::mutex mutex;
  std::string root;    // guarded by mutex
  std::string folder;  // guarded by mutex; empty until the first mount
  int lock_fd = -1;    // guarded by mutex
  bool exit_hook = false;
};

TOwnMounts& Own() {
  static TOwnMounts* own = new TOwnMounts;
  return *own;
}

// Removes the mount folders of processes that ended without removing them
// (killed). Such a process is gone and nobody holds its lock.
void SweepAbandoned(const TShareSettings& s, const std::string& root) {
  std::vector<TDirEntry> entries;
  if (!ListFolder(root, &entries).ok()) return;
  for (const TDirEntry& e : entries) {
    if (!e.is_dir || e.is_link || !AllDigits(e.name)) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(e.name));
    if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string lock = root + "/" + e.name + ".lock";
    const int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      continue;
    }
    const std::string folder = root + "/" + e.name;
    UnmountBelow(s, folder);
    rmdir(folder.c_str());
    if (fd >= 0) {
      unlink(lock.c_str());
      close(fd);
    }
  }
}

void ReleaseLocked(TOwnMounts& own, const TShareSettings& s) {
  if (own.folder.empty()) return;
  UnmountBelow(s, own.folder);
  rmdir(own.folder.c_str());
  unlink((own.folder + ".lock").c_str());
  if (own.lock_fd >= 0) close(own.lock_fd);
  own.lock_fd = -1;
  own.folder.clear();
  own.root.clear();
}

void ReleaseAtExit() { ReleaseShares(); }

// This process's mount folder below root, made (and the leftovers of
// killed processes removed) on first use.
bool OwnFolder(const TShareSettings& s, const std::string& root, std::string* folder, std::string* why) {
  TOwnMounts& own = Own();
  std::lock_guard<std::mutex> lock(own.mutex);
  if (!own.folder.empty() && own.root == root) {
    *folder = own.folder;
    return true;
  }
  ReleaseLocked(own, s);
  if (!CreateFolders(root).ok()) {
    *why = root + ": cannot make the folder for share mounts";
    return false;
  }
  SweepAbandoned(s, root);
  const std::string mine = root + "/" + std::to_string(getpid());
  const int fd = open((mine + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) close(fd);
    *why = mine + ".lock: cannot lock the folder for share mounts";
    return false;
  }
  // Whatever is below it was left by an earlier process of the same id.
  UnmountBelow(s, mine);
  if (mkdir(mine.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = mine + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  own.root = root;
  own.folder = mine;
  own.lock_fd = fd;
  if (!own.exit_hook) own.exit_hook = std::atexit(ReleaseAtExit) == 0;
  *folder = mine;
  return true;
}

// The mount point of a share in this process's folder, "" before the first
// mount.
std::string OwnMountPoint(const std::string& server, const std::string& name) {
  TOwnMounts& own = Own();
  std::lock_guard<std::mutex> lock(own.mutex);
  return own.folder.empty() ? std::string() : own.folder + "/" + MountName(server, name);
}

// A share counts as reachable when its top folder can be listed: a FUSE
// mount may answer a stat of the folder without having logged in.
bool Listable(const std::string& folder) {
  std::vector<TDirEntry> entries;
  return !folder.empty() && ListFolder(folder, &entries).ok();
}

bool WaitReachable(const std::string& share, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int refused = 0;
  while (true) {
    const std::string folder = ResolveNetworkPath(share);
    std::vector<TDirEntry> entries;
    const Status listed = folder.empty() ? Status::Error(ENOENT, share) : ListFolder(folder, &entries);
    if (listed.ok()) return true;
    // The server's own answer (wrong password, no such share) does not
    // change by waiting; a few in a row are enough.
    const int code = listed.code();
    refused = (code == EACCES || code == EPERM || code == ENOENT) && !folder.empty() ? refused + 1 : 0;
    if (refused >= 3 || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

std::string ShareOfPath(const std::string& path) {
  if (path.size() < 3 || path[0] != '/' || path[1] != '/' || path[2] == '/') return {};
  const auto server_end = path.find('/', 2);
  if (server_end == std::string::npos) return path;
  const auto share_end = path.find('/', server_end + 1);
  return path.substr(0, share_end);
}

std::string DrivePart(const std::string& path) {
  const std::string share = ShareOfPath(path);
  return share.empty() ? std::string("/") : share;
}

TShareSettings ShareSettings() {
  std::lock_guard<std::mutex> lock(g_settings_mutex);
  return g_settings;
}

void SetShareSettings(const TShareSettings& settings) {
  std::lock_guard<std::mutex> lock(g_settings_mutex);
  g_settings = settings;
}

std::string ResolveNetworkPath(const std::string& path) {
  const std::string share = ShareOfPath(path);
  if (share.empty()) return path;
  std::string server, name;
  SplitShare(share, &server, &name);
  if (server.empty() || name.empty()) return {};
  const std::string rest = path.substr(share.size());
  const TShareSettings s = ShareSettings();
  const std::vector<TMount> mounts = ReadMounts(s.mountinfo);

  // A kernel mount of the share or of a folder in it.
  for (const TMount& m : mounts) {
    if (m.fstype != "cifs" && m.fstype != "smb3" && m.fstype != "smbfs") continue;
    std::string source = m.source;
    while (source.size() > 2 && source.back() == '/') source.pop_back();
    if (SameText(source, share)) return m.point + rest;
    if (StartsWithText(source, share + "/")) {
      const std::string sub = source.substr(share.size());
      if (SameText(rest, sub) || StartsWithText(rest, sub + "/")) return m.point + rest.substr(sub.size());
    }
  }
  // gvfs names its mounts after the share, in small letters.
  const std::string gvfs_root = GvfsRoot(s);
  const std::string gvfs = gvfs_root + "/smb-share:server=" + Lower(server) + ",share=" + Lower(name);
  if (!gvfs_root.empty() && IsDirectory(gvfs)) return gvfs + rest;
  // smbnetfs shows the whole network below its mount point; ours has one
  // per share.
  const std::string point = OwnMountPoint(server, name);
  for (const TMount& m : mounts)
    if (!point.empty() && m.fstype == "fuse.smbnetfs" && m.point == point)
      return point + "/" + server + "/" + name + rest;
  return {};
}

namespace {
bool TryConnectShare(const std::string& remote, const std::string& user, const std::string& password,
                     std::string& why, TShareFailure& kind) {
  const std::string share = ShareOfPath(remote);
  if (share.empty()) return true;
  std::string server, name;
  SplitShare(share, &server, &name);
  if (server.empty() || name.empty()) {
    why = remote + ": no server and share named";
    kind = TShareFailure::kNoShareNamed;
    return false;
  }
  const TShareSettings s = ShareSettings();
  if (Listable(ResolveNetworkPath(share))) return true;
  // Two runs connecting the same share at once would mount it twice.
  static std::mutex connect_mutex;
  std::lock_guard<std::mutex> connecting(connect_mutex);
  if (Listable(ResolveNetworkPath(share))) return true;
  std::string user_name = user, domain;
  if (const auto sep = user.find_first_of("\\/"); sep != std::string::npos) {
    domain = user.substr(0, sep);
    user_name = user.substr(sep + 1);
  }

  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus && *bus && OnPath(s.gio)) {
    // gio asks for user, domain and password on its standard input.
    TProcessOptions o;
    o.output = TChildOutput::kCapture;
    o.input = user_name + "\n" + domain + "\n" + password + "\n";
    const std::string url = "smb://" + PercentEncode(server) + "/" + PercentEncode(name);
    TRunOutcome r = RunToEnd({s.gio, "mount", url}, o, s.mount_timeout_ms);
    if (WaitReachable(share, 1000)) return true;
    why = share + ": gio mount failed";
    kind = TShareFailure::kNotReached;
    if (!r.err.empty()) why += ": " + OneLine(r.err);
    return false;
  }

  if (OnPath(s.smbnetfs)) {
    // One smbnetfs per share, so each share keeps its own credentials.
    std::string root, folder, home_base;
    const auto private_folder = [&home_base, &why] {
      const Status p = PrivateFolder(&home_base);
      if (!p.ok()) why = p.message();
      return p.ok();
    };
    if (!SmbnetfsRoot(s, &root, &why) || !private_folder() || !OwnFolder(s, root, &folder, &why)) {
      kind = why.find("refused as the private folder") != std::string::npos ? TShareFailure::kUnsafeFolder
                                                                            : TShareFailure::kSetUp;
      why = share + ": " + why;
      return false;
    }
    const std::string point = folder + "/" + MountName(server, name);
    // Mounted but not reachable: its smbnetfs died or lost the server.
    if (IsMountedSmbnetfs(s.mountinfo, point)) RunToEnd({s.fusermount, "-u", "-z", point}, {}, 10000);
    mkdir(point.c_str(), 0700);
    // smbnetfs reads its settings from $HOME/.smb: a private home whose
    // files only the user can read, removed with all smbnetfs adds to it
    // (a cache folder) once the share is mounted.
    std::string home = home_base + "/zembrel-smbhome-XXXXXX";
    if (!mkdtemp(home.data())) {
      why = share + ": cannot make a private folder for smbnetfs";
      kind = TShareFailure::kSetUp;
      return false;
    }
    const std::string conf_dir = home + "/.smb";
    const std::string conf = conf_dir + "/smbnetfs.conf";
    const std::string smb_conf = conf_dir + "/smb.conf";
    mkdir(conf_dir.c_str(), 0700);
    {
      const mode_t old_mask = umask(077);
      std::ofstream out(conf);
      out << "auth " << ConfQuote(server + "/" + name) << " "
          << ConfQuote(domain.empty() ? user_name : domain + "/" + user_name) << " " << ConfQuote(password)
          << "\n";
      out.close();
      std::string client_conf = "[global]\n";
      if (const char* h = std::getenv("HOME"); h && *h)
        (void)ReadWholeFile(std::string(h) + "/.smb/smb.conf", &client_conf);  // most users have none
      std::ofstream(smb_conf) << client_conf;
      umask(old_mask);
    }
    TProcessOptions o;
    o.output = TChildOutput::kCapture;
    o.environment = {"HOME=" + home};
    TRunOutcome r = RunToEnd({s.smbnetfs, point, "-o", "config=" + conf + ",smb_query_browsers=false"}, o,
                             s.mount_timeout_ms);
    const bool ok = r.started && r.exit_code == 0 && WaitReachable(share, s.mount_timeout_ms);
    // Left over only if it cannot be removed now; the next connection tries again.
    (void)RemoveTree(home, /*refuse_read_only_file=*/false);
    if (ok) return true;
    // A mount that does not reach the share is of no use; do not leave it.
    if (IsMountedSmbnetfs(s.mountinfo, point)) RunToEnd({s.fusermount, "-u", "-z", point}, {}, 10000);
    rmdir(point.c_str());
    why = share + ": smbnetfs could not reach the share (wrong user name or password, or no such share)";
    kind = TShareFailure::kNotReached;
    if (!r.err.empty()) why += ": " + OneLine(r.err);
    return false;
  }
  why = share + ": not mounted, and neither gio (with a session bus) nor smbnetfs is available to mount it";
  kind = TShareFailure::kNoClient;
  return false;
}

int ShareErrorCode(TShareFailure kind) {
  switch (kind) {
    case TShareFailure::kNone:
      return 0;
    case TShareFailure::kNoShareNamed:
      return EINVAL;
    case TShareFailure::kNotReached:
      return EHOSTUNREACH;
    case TShareFailure::kNoClient:
      return ENOTSUP;
    case TShareFailure::kUnsafeFolder:
      return EPERM;
    case TShareFailure::kSetUp:
      return EIO;
  }
  return EIO;
}
}  // namespace

Status ConnectShare(const std::string& remote, const std::string& user, const std::string& password,
                    TShareFailure* failure) {
  std::string why;
  TShareFailure kind = TShareFailure::kNone;
  const bool ok = TryConnectShare(remote, user, password, why, kind);
  if (failure) *failure = kind;
  return ok ? Status::Ok() : Status::Error(ShareErrorCode(kind), why);
}

Status OpenablePath(const std::string& path, std::string* local) {
  const std::string share = ShareOfPath(path);
  if (share.empty()) {
    *local = path;
    return Status::Ok();
  }
  *local = ResolveNetworkPath(path);
  if (local->empty()) return Status::Error(EHOSTUNREACH, share + ": the network share is not reachable");
  return Status::Ok();
}

std::string FallbackPrivateFolder() {
  const std::string base = ShareSettings().private_base;
  return (base.empty() ? std::string("/tmp") : base) + "/zembrel-" + std::to_string(getuid());
}

Status PrivateFolder(std::string* folder) {
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r && IsDirectory(r)) {
    *folder = r;
    return Status::Ok();
  }
  const std::string dir = FallbackPrivateFolder();
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Status::FromErrno(dir, errno);
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return Status::FromErrno(dir, errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
    return Status::Error(EPERM, dir +
                                    ": refused as the private folder for shares: it is not a folder of this "
                                    "user's own that only this user may enter");
  *folder = dir;
  return Status::Ok();
}

void ReleaseShares() {
  TOwnMounts& own = Own();
  const TShareSettings s = ShareSettings();
  std::lock_guard<std::mutex> lock(own.mutex);
  ReleaseLocked(own, s);
}

}  // namespace zem::platform
