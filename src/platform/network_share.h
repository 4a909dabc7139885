// Network shares: a path "//server/share/rest" names a file on an SMB share.
// Such a path is used through the place where the share is mounted here: a
// kernel CIFS mount (from fstab or an administrator), a gvfs mount of the
// desktop, or the mount of smbnetfs. ConnectShare mounts a share that is not
// reachable yet, passing the credentials through a pipe or a private file,
// never on a command line and never to the log.
#pragma once

#include <string>

#include "platform/platform.h"

namespace zem::platform {

// "//server/share" of a network path; empty for a local path.
std::string ShareOfPath(const std::string& path);
// The drive part of a path: "//server/share" for a network path, "/" else.
std::string DrivePart(const std::string& path);

// Where a path can be opened now. A local path is returned as it is; a
// network path below a mounted share becomes the local path; a network path
// whose share is not mounted gives "".
std::string ResolveNetworkPath(const std::string& path);

// The same for a path about to be opened or created: a share that cannot be
// reached is an error naming it (EHOSTUNREACH). The plain name would reach
// "/server/share/..." on the local disk, which must never be touched.
Status OpenablePath(const std::string& path, std::string* local);

// Places and programs the resolution and the mounting use; tests point them
// at their own folders and stand-ins.
struct TShareSettings {
  std::string mountinfo = "/proc/self/mountinfo";
  std::string gvfs_root;      // empty: $XDG_RUNTIME_DIR/gvfs
  std::string smbnetfs_root;  // empty: <private folder>/zembrel-smb
  // Without $XDG_RUNTIME_DIR the private folder is <private_base>/zembrel-<uid>.
  std::string private_base = "/tmp";
  std::string gio = "gio";
  std::string smbnetfs = "smbnetfs";
  std::string fusermount = "fusermount";
  int mount_timeout_ms = 20000;
};
TShareSettings ShareSettings();
void SetShareSettings(const TShareSettings& settings);

// The folder only this user may enter, for mount points and for the
// credentials handed to smbnetfs: $XDG_RUNTIME_DIR where it exists, else
// <private_base>/zembrel-<uid>, made with mode 0700. One found there that is
// a link, belongs to someone else or that others may enter is refused
// (EPERM, the message says so): its owner could read the credentials or
// swap the mounts.
Status PrivateFolder(std::string* folder);
// The folder PrivateFolder uses without a runtime folder:
// <private_base>/zembrel-<uid>.
std::string FallbackPrivateFolder();

// Ok when the share of remote (a path or a bare "//server/share") is
// reachable afterwards: already mounted, or mounted now with gio (when a
// desktop session bus is there) or smbnetfs. A local name needs nothing and
// is ok. An empty user means the current user's credentials. A failure's
// message says why (without the password), *failure what kind it was.
//
// smbnetfs mounts belong to the process that made them: they lie in a
// folder of its own below the smbnetfs root, held by a lock, and go when the
// process ends (exit or return from main). Mounts left by a process that was
// killed are removed by the next process that connects a share; a mount
// whose smbnetfs died is removed and made again. The private folder holding
// the credentials for smbnetfs is gone once the share is mounted.
enum class TShareFailure {
  kNone,
  kNoShareNamed,  // the name holds no server and share
  kNotReached,    // login refused, no such share, or no answer
  kNoClient,      // neither gio with a session bus nor smbnetfs is there
  kUnsafeFolder,  // the private folder was refused (PrivateFolder)
  kSetUp,         // the mount folder or the credentials could not be prepared
};
Status ConnectShare(const std::string& remote, const std::string& user, const std::string& password,
                    TShareFailure* failure = nullptr);

// Unmounts the smbnetfs mounts this process made (also done at exit).
void ReleaseShares();

}  // namespace zem::platform
