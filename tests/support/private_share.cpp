/*
 * Runs a test a second time under unshare and gives that child an smbd of its own. The parent
 * checks the tools, passes a folder through an environment variable and judges the child by its
 * exit code and gtest output. The child reads the folder back, and Start writes the configuration,
 * adds the user and launches smbd, in that order, since each step needs the one before.
 */
#include "support/private_share.h"
#include "support/temp_dir.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "support/loopback_servers.h"

namespace zem::test {
namespace {

constexpr char kDirEnv[] = "ZEMBREL_SHARE_DIR";

// command -v is built into the shell, hence sh; the name goes in unquoted, so it must be a plain
// word.
bool Available(const std::string& program) {
  return platform::RunToEnd({"sh", "-c", "command -v " + program}, {}, 10000).exit_code == 0;
}

}  // namespace

std::string PrivateShareUnavailable() {
  if (geteuid() != 0) return "needs root for private namespaces";
  // Names that begin with "smb" are also looked for in /usr/sbin, which PATH may not list.
  for (const char* p : {"smbd", "smbpasswd", "smbnetfs", "fusermount", "unshare", "ip"})
    if (!Available(p) &&
        !(std::string(p).rfind("smb", 0) == 0 && platform::PathExists(std::string("/usr/sbin/") + p)))
      return std::string(p) + " is not installed";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
  if (platform::RunToEnd({"unshare", "-m", "-n", "--propagation", "private", "true"}, {}, 10000).exit_code !=
      0)
    return "no private namespaces here";
  return {};
}

// The tmpfs is mounted only in the child's namespace and goes with it, so the probe folder has
// nothing to unmount here.
bool PrivateMountsWork() {
  const TTempDir probe;
  return platform::RunToEnd({"unshare", "-m", "--propagation", "private", "mount", "-t", "tmpfs", "-o",
                             "size=64k", "none", probe.path()},
                            {}, 10000)
             .exit_code == 0;
}

std::string SelfExecutable() {
  char exe[4096];
  // readlink adds no terminating zero; one byte is kept back for it.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  exe[n] = 0;
  return exe;
}

platform::TRunOutcome RunInPrivateNamespaces(const std::string& filter, const std::string& dir,
                                             const std::vector<std::string>& environment, int timeout_ms) {
  platform::TProcessOptions o;
  o.output = platform::TChildOutput::kCapture;
  o.environment = environment;
  o.environment.push_back(std::string(kDirEnv) + "=" + dir);
  // root's PATH may lack the sbin folders smbd and smbpasswd live in.
  const char* path = std::getenv("PATH");
  o.environment.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin");
  // unshare replaces itself with the test binary, so the exit code is the test's own.
  return platform::RunToEnd(
      {"unshare", "-m", "-n", "--propagation", "private", SelfExecutable(), "--gtest_filter=" + filter}, o,
      timeout_ms);
}

// Exit code 0 is not enough: gtest also returns it when the filter matches nothing or the test
// skips. A filter that matches two tests prints "2 tests" and fails here too.
bool PassedAlone(const platform::TRunOutcome& outcome) {
  return outcome.started && outcome.exit_code == 0 &&
         outcome.out.find("[  PASSED  ] 1 test") != std::string::npos &&
         outcome.out.find("[  SKIPPED ]") == std::string::npos;
}

std::string PrivateNamespaceDir() {
  const char* d = std::getenv(kDirEnv);
  return d ? d : "";
}

TPrivateShare::~TPrivateShare() {
  if (smbd_.started() && !smbd_.Finished()) smbd_.Stop(2000);
}

bool TPrivateShare::Start(const std::string& dir, std::string* error) {
  dir_ = dir + "/smbd";
  folder_ = dir + "/share";
  if (platform::RunToEnd({"ip", "link", "set", "lo", "up"}, {}, 10000).exit_code != 0) {
    *error = "cannot bring up the loopback interface";
    return false;
  }
  for (const char* sub : {"private", "lock", "state", "cache", "pid", "ncalrpc"})
    (void)platform::CreateFolders(dir_ + "/" + sub);
  (void)platform::CreateFolders(folder_);
  std::string text =
      "[global]\nserver role = standalone server\ninterfaces = 127.0.0.1\nbind interfaces only = yes\n"
      "disable netbios = yes\nsmb ports = 445\nlog file = " +
      dir_ + "/smbd.log\npassdb backend = tdbsam:" + dir_ + "/private/passdb.tdb\n";
  // Gives "private dir = ..." but "lock directory = ...", as smb.conf spells these names.
  for (const char* key : {"private", "lock", "state", "cache", "pid"})
    text += std::string(key) + (std::string(key) == "private" ? " dir" : " directory") + " = " + dir_ + "/" +
            key + "\n";
  text += "ncalrpc dir = " + dir_ + "/ncalrpc\n[Backup]\npath = " + folder_ +
          "\nread only = no\nvalid users = root\n";
  const std::string conf = dir_ + "/smb.conf";
  if (!platform::WriteFileDurably(conf, text).ok()) {
    *error = "cannot write " + conf;
    return false;
  }
  platform::TProcessOptions in;
  // With -s smbpasswd reads the new password from standard input, twice.
  in.input = Password() + "\n" + Password() + "\n";
  in.output = platform::TChildOutput::kCapture;
  const auto added = platform::RunToEnd({"smbpasswd", "-c", conf, "-a", "-s", User()}, in, 30000);
  if (added.exit_code != 0) {
    *error = "smbpasswd failed: " + added.err;
    return false;
  }
  // In the foreground smbd stays this object's child, so Finished() and Stop() act on the server
  // itself.
  const platform::Status s = smbd_.Start({"smbd", "--foreground", "--no-process-group", "-s", conf});
  if (!s.ok()) {
    *error = s.message();
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // An smbd that exits early, say over its configuration, ends the wait at once instead of after
  // 20 seconds.
  while (std::chrono::steady_clock::now() < deadline && !smbd_.Finished()) {
    if (PortAccepts(445)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *error = "smbd did not start: " + Log();
  return false;
}

std::string TPrivateShare::Log() const {
  std::string text;
  (void)platform::ReadWholeFile(dir_ + "/smbd.log", &text);
  return text;
}

std::vector<std::string> SmbnetfsMounts() {
  std::vector<std::string> points;
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.find(" - fuse.smbnetfs ") == std::string::npos) continue;
    std::istringstream words(line);
    std::string id, parent, dev, root, point;
    // The mount point is the fifth field: "36 35 0:50 / /mnt/a rw - fuse.smbnetfs ..." gives
    // "/mnt/a".
    words >> id >> parent >> dev >> root >> point;
    points.push_back(point);
  }
  return points;
}

}  // namespace zem::test
