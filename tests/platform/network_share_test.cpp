// The private folder of share mounts and the life of smbnetfs mounts,
// against a real smbd in namespaces of the test's own.
#include "platform/network_share.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/dir_list.h"
#include "platform/process.h"
#include "support/private_share.h"
#include "support/temp_dir.h"

namespace zem::platform {
namespace {

using test::SmbnetfsMounts;
using test::TPrivateShare;

// A folder that cannot be listed gives an empty list just like an empty one, so the checks for
// emptiness below also hold when the folder is gone. Sorting makes the result independent of the
// order on disk.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<TDirEntry> entries;
  (void)ListFolder(folder, &entries);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Restores the share settings and $XDG_RUNTIME_DIR of the process.
class ShareEnvironment {
 public:
  ShareEnvironment() : saved_(ShareSettings()) {
    if (const char* r = std::getenv("XDG_RUNTIME_DIR")) runtime_ = r, had_runtime_ = true;
    if (const char* b = std::getenv("DBUS_SESSION_BUS_ADDRESS")) bus_ = b, had_bus_ = true;
    // No desktop here: shares are mounted with smbnetfs.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  // Shares are released first, while the settings and the runtime folder they were mounted under
  // are still in force. The bus address needs no branch to unset it, as the constructor has
  // already done that.
  ~ShareEnvironment() {
    ReleaseShares();
    SetShareSettings(saved_);
    if (had_runtime_)
      setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    if (had_bus_) setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
  }

 private:
  TShareSettings saved_;
  std::string runtime_, bus_;
  bool had_runtime_ = false, had_bus_ = false;
};

TEST(SharePrivateFolder, OnlyAFolderOfTheUsersOwnThatOthersCannotEnter) {
  ShareEnvironment env;
  const std::string uid = std::to_string(getuid());
  // prepare gets the base folder and the path PrivateFolder will want, and puts the case's
  // obstacle there; the first case leaves the path free.
  struct Case {
    const char* name;
    std::function<void(const std::string& base, const std::string& dir)> prepare;
    bool accepted;
  } cases[] = {
      {"missing: made for the user alone", [](const std::string&, const std::string&) {}, true},
      {"open to others",
       [](const std::string&, const std::string& dir) { mkdir(dir.c_str(), 0777), chmod(dir.c_str(), 0777); },
       false},
      {"open to the group", [](const std::string&, const std::string& dir) { mkdir(dir.c_str(), 0750); },
       false},
      {"another user's",
       [](const std::string&, const std::string& dir) {
         // Mode 0700 is what an accepted folder has, so the owner is the one thing wrong here.
         mkdir(dir.c_str(), 0700);
         if (chown(dir.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
       },
       false},
      {"a link to a private folder",
       [](const std::string& base, const std::string& dir) {
         // The link leads to a folder that would pass by itself, so a check that followed links
         // would accept it.
         mkdir((base + "/elsewhere").c_str(), 0700);
         if (symlink((base + "/elsewhere").c_str(), dir.c_str()) != 0) ADD_FAILURE() << "symlink";
       },
       false},
  };
  for (const auto& c : cases) {
    if (std::string(c.name) == "another user's" && geteuid() != 0) continue;  // needs chown
    test::TTempDir base;
    // Without a runtime folder the choice falls to private_base, where the name is zembrel- and
    // the user id.
    unsetenv("XDG_RUNTIME_DIR");
    TShareSettings s;
    s.private_base = base.path();
    s.mount_timeout_ms = 500;
    SetShareSettings(s);
    const std::string dir = base.File("zembrel-" + uid);
    c.prepare(base.path(), dir);
    std::string folder;
    const Status taken = PrivateFolder(&folder);
    EXPECT_EQ(taken.ok(), c.accepted) << c.name << ": " << taken.message();
    if (c.accepted) {
      EXPECT_EQ(folder, dir) << c.name;
      struct stat st;
      ASSERT_EQ(lstat(dir.c_str(), &st), 0) << c.name;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
      continue;
    }
    EXPECT_NE(taken.message().find(dir), std::string::npos) << c.name << ": " << taken.message();
    // Nothing is handed to smbnetfs there, the password least of all.
    const Status connected = ConnectShare("//127.0.0.1/Backup", "root", "SECRET-PW");
    EXPECT_FALSE(connected.ok()) << c.name;
    EXPECT_NE(connected.message().find(dir), std::string::npos) << c.name << ": " << connected.message();
    EXPECT_EQ(connected.message().find("SECRET-PW"), std::string::npos) << c.name;
    struct stat st;
    // lstat does not follow links, so the link case is passed over here and just a real folder is
    // checked for being empty.
    if (lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      EXPECT_TRUE(Names(dir).empty()) << c.name;
    }
  }

  // A session's runtime folder is the place when there is one.
  test::TTempDir runtime;
  // private_base still holds the last case's path, so this also shows that XDG_RUNTIME_DIR wins
  // and is returned as it is, with no zembrel- folder added.
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  std::string folder;
  const Status taken = PrivateFolder(&folder);
  EXPECT_TRUE(taken.ok()) << taken.message();
  EXPECT_EQ(folder, runtime.path());
}

// ---- Mounts of a real share, in namespaces of their own ------------------------

constexpr char kModeEnv[] = "ZEMBREL_SHARE_MODE";

// A run that mounts the share and then exits, or is killed.
TEST(ShareMounts, Grandchild) {
  const char* mode = std::getenv(kModeEnv);
  if (test::PrivateNamespaceDir().empty() || !mode)
    GTEST_SKIP() << "started by ShareMounts.ProcessesKeepNothingBehind";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const Status connected = ConnectShare(TPrivateShare::kShare, TPrivateShare::User(), TPrivateShare::Password());
  ASSERT_TRUE(connected.ok()) << connected.message();
  ASSERT_EQ(Names(ResolveNetworkPath(TPrivateShare::kShare)), std::vector<std::string>{"report.txt"});
  // SIGKILL cannot be caught, so no cleanup at exit runs and the mount stays behind for the next
  // process to find.
  if (std::string(mode) == "kill") raise(SIGKILL);
}

// Middle of three processes: the outer test starts this one in private namespaces, and this one
// starts Grandchild twice, once to exit and once to be killed. The steps build on each other,
// since a mount left by one would spoil the counts of the next.
TEST(ShareMounts, Child) {
  const std::string d = test::PrivateNamespaceDir();
  if (d.empty()) GTEST_SKIP() << "started by ShareMounts.ProcessesKeepNothingBehind";
  ShareEnvironment env;
  TPrivateShare share;
  std::string why;
  ASSERT_TRUE(share.Start(d, &why)) << why;
  // Written straight into the folder the server shares, so that a listing through the mount must
  // show exactly this name.
  ASSERT_TRUE(WriteFileDurably(share.Folder() + "/report.txt", "r").ok());
  const std::string run = d + "/run";
  ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  const std::string root = run + "/zembrel-smb";
  // The new process inherits XDG_RUNTIME_DIR and the namespaces, so it mounts below the same
  // zembrel-smb root; the mode reaches it through its environment.
  auto grandchild = [&](const std::string& mode) {
    TProcessOptions o;
    o.output = TChildOutput::kCapture;
    o.environment = {std::string(kModeEnv) + "=" + mode};
    return RunToEnd({test::SelfExecutable(), "--gtest_filter=ShareMounts.Grandchild"}, o, 60000);
  };

  // A share that is not there: nothing is left of the attempt.
  TShareSettings quick;
  // The attempt is bound to fail, so a short limit saves time; the empty settings set afterwards
  // bring the defaults back for the real connections.
  quick.mount_timeout_ms = 1500;
  SetShareSettings(quick);
  EXPECT_FALSE(ConnectShare("//127.0.0.1/NoSuchShare", TPrivateShare::User(), TPrivateShare::Password()).ok());
  EXPECT_TRUE(SmbnetfsMounts().empty());
  EXPECT_EQ(Names(run), std::vector<std::string>{"zembrel-smb"}) << "the credentials' folder must go";
  SetShareSettings({});
  ReleaseShares();

  // A run that ends takes its mount and its folder with it.
  const TRunOutcome ended = grandchild("exit");
  ASSERT_TRUE(test::PassedAlone(ended)) << ended.out << ended.err;
  EXPECT_TRUE(SmbnetfsMounts().empty());
  EXPECT_EQ(Names(run), std::vector<std::string>{"zembrel-smb"});
  EXPECT_TRUE(Names(root).empty());

  // A killed run leaves its mount; the next one to connect removes it.
  const TRunOutcome killed = grandchild("kill");
  ASSERT_EQ(killed.exit_code, -1) << killed.out << killed.err;
  ASSERT_EQ(SmbnetfsMounts().size(), 1u);
  const std::string left = SmbnetfsMounts()[0];
  const Status connected = ConnectShare(TPrivateShare::kShare, TPrivateShare::User(), TPrivateShare::Password());
  ASSERT_TRUE(connected.ok()) << connected.message();
  const std::vector<std::string> mounts = SmbnetfsMounts();
  ASSERT_EQ(mounts.size(), 1u);
  EXPECT_NE(mounts[0], left);
  // rfind with position 0 can match at the start alone, so the new mount must lie below root in a
  // folder named after this process's id.
  EXPECT_EQ(mounts[0].rfind(root + "/" + std::to_string(getpid()) + "/", 0), 0u) << mounts[0];
  // The killed run's folder and lock must be gone too, leaving one pair named after this process.
  EXPECT_EQ(Names(root),
            (std::vector<std::string>{std::to_string(getpid()), std::to_string(getpid()) + ".lock"}));
  EXPECT_EQ(Names(ResolveNetworkPath(TPrivateShare::kShare)), std::vector<std::string>{"report.txt"});
  EXPECT_EQ(Names(run), std::vector<std::string>{"zembrel-smb"});

  ReleaseShares();
  EXPECT_TRUE(SmbnetfsMounts().empty());
  EXPECT_TRUE(Names(root).empty());
}

TEST(ShareMounts, ProcessesKeepNothingBehind) {
  const std::string why = test::PrivateShareUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  test::TTempDir dir;
  const TRunOutcome out = test::RunInPrivateNamespaces("ShareMounts.Child", dir.path());
  EXPECT_TRUE(test::PassedAlone(out)) << out.out << out.err;
}

}  // namespace
}  // namespace zem::platform
