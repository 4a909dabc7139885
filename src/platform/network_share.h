// Network shares: a path "//server/share/rest" names a file on an SMB share.
// Such a path is used through the place where the share is mounted here: a
// kernel CIFS mount (from fstab or an administrator), a gvfs mount of the
// desktop, or the mount of smbnetfs. ConnectShare mounts a share that is not
// reachable yet, passing the credentials through a pipe or a private file,
// never on a command line and never to the log.
#pragma once

#include <string>

namespace zem::platform {

// "//server/share" of a network path; empty for a local path.
std::string ShareOfPath(const std::string& path);
// The drive part of a path: "//server/share" for a network path, "/" else.
std::string DrivePart(const std::string& path);

// Where a path can be opened now. A local path is returned as it is; a
// network path below a mounted share becomes the local path; a network path
// whose share is not mounted gives "".
std::string ResolveNetworkPath(const std::string& path);

// Places and programs the resolution and the mounting use; tests point them
// at their own folders and stand-ins.
struct TShareSettings {
  std::string mountinfo = "/proc/self/mountinfo";
  std::string gvfs_root;      // empty: $XDG_RUNTIME_DIR/gvfs
  std::string smbnetfs_root;  // empty: $XDG_RUNTIME_DIR (or /tmp/zembrel-<uid>)/zembrel-smb
  std::string gio = "gio";
  std::string smbnetfs = "smbnetfs";
  int mount_timeout_ms = 20000;
};
TShareSettings ShareSettings();
void SetShareSettings(const TShareSettings& settings);

// True when the share of remote (a path or a bare "//server/share") is
// reachable afterwards: already mounted, or mounted now with gio (when a
// desktop session bus is there) or smbnetfs. A local name needs nothing and
// is true. An empty user means the current user's credentials. *error, when
// given, says why not (without the password).
bool ConnectShare(const std::string& remote, const std::string& user, const std::string& password,
                  std::string* error = nullptr);

}  // namespace zem::platform
