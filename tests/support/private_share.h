// A real SMB share for tests that mount it: Samba's smbd serving one share on
// port 445 of 127.0.0.1, inside network and mount namespaces of the test's
// own, so the port and the smbnetfs mounts belong to nobody else. A test
// runs itself again inside the namespaces (RunInPrivateNamespaces) and there
// starts the server (TPrivateShare). Needs root, Debian's samba and
// smbnetfs, and /dev/fuse.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace zem::test {

// Why private shares cannot be used here, or "" when they can.
std::string PrivateShareUnavailable();

// Whether a private mount namespace can be made here and mounted in: some
// containers and chroots let unshare -m start but cannot make "/" private.
bool PrivateMountsWork();

// Runs the test `filter` of this test binary inside `unshare -m -n` with
// ZEMBREL_SHARE_DIR=dir (and the extra environment) and returns its
// outcome. PassedAlone tells whether it ran and passed.
platform::TRunOutcome RunInPrivateNamespaces(const std::string& filter, const std::string& dir,
                                             const std::vector<std::string>& environment = {},
                                             int timeout_ms = 180000);
bool PassedAlone(const platform::TRunOutcome& outcome);

// Inside the namespaces: the folder the parent handed over; "" when the
// test does not run as such a child (it then skips).
std::string PrivateNamespaceDir();

// The path of this test binary, to start it again.
std::string SelfExecutable();

// smbd serving the share "Backup" (kShare) from Folder(), for the user root
// with Password(). Stopped, with its helpers, when destroyed.
class TPrivateShare {
 public:
  static constexpr const char* kShare = "//127.0.0.1/Backup";
  TPrivateShare() = default;
  ~TPrivateShare();
  TPrivateShare(const TPrivateShare&) = delete;
  TPrivateShare& operator=(const TPrivateShare&) = delete;

  // Brings up the loopback interface and starts smbd with everything it
  // writes below dir; waits until it accepts connections.
  bool Start(const std::string& dir, std::string* error);
  static std::string User() { return "root"; }
  static std::string Password() { return "S3cret pass\"word"; }
  // The server's folder behind the share.
  const std::string& Folder() const { return folder_; }
  std::string Log() const;

 private:
  std::string dir_, folder_;
  platform::TProcess smbd_;
};

// The smbnetfs mounts the system lists now (mount points).
std::vector<std::string> SmbnetfsMounts();

}  // namespace zem::test
