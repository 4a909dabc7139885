// The instance lock: one scheduler per home folder, whatever the runtime
// folder of the session that starts it; the channel of a second start: a
// private path, never another user's socket.
#include "appcore/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include "support/event_loop.h"
#include "support/temp_dir.h"

namespace zem {
namespace {

class TRuntimeFolder {
 public:
  // An empty path unsets the variable.
  explicit TRuntimeFolder(const std::string& path)
      : had_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")), old_(qgetenv("XDG_RUNTIME_DIR")) {
    if (path.empty())
      qunsetenv("XDG_RUNTIME_DIR");
    else
      qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(path));
  }
  ~TRuntimeFolder() {
    if (had_)
      qputenv("XDG_RUNTIME_DIR", old_);
    else
      qunsetenv("XDG_RUNTIME_DIR");
  }

 private:
  bool had_;
  QByteArray old_;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A listening socket someone else put at path; counts who connects.
struct TPlanted {
  explicit TPlanted(const QString& path) {
    QLocalServer::removeServer(path);
    ok = server.listen(path);
    QObject::connect(&server, &QLocalServer::newConnection, [this] {
      while (server.nextPendingConnection()) ++connections;
    });
  }
  QLocalServer server;
  bool ok = false;
  int connections = 0;
};

TEST(SingleInstance, TheLockIsInTheHomeFolderWhateverTheRuntimeFolder) {
  test::TTempDir home, desktop_runtime, service_runtime;
  auto first = [&] {
    TRuntimeFolder runtime(desktop_runtime.path());
    return std::make_unique<TSingleInstance>(QString::fromStdString(home.path()));
  }();
  ASSERT_TRUE(first->TryLock());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(home.File("Zembrel.lock"))));

  TRuntimeFolder runtime(service_runtime.path());
  TSingleInstance second(QString::fromStdString(home.path()));
  EXPECT_TRUE(second.OtherInstanceRunning());
  EXPECT_FALSE(second.TryLock()) << "a service on the same home folder must not run the tasks too";

  test::TTempDir other_home;
  TSingleInstance elsewhere(QString::fromStdString(other_home.path()));
  EXPECT_TRUE(elsewhere.TryLock()) << "another home folder is another instance";

  first.reset();
  EXPECT_FALSE(second.OtherInstanceRunning());
  EXPECT_TRUE(second.TryLock()) << "the lock goes with the process that held it";
}

TEST(SingleInstance, AReadOnlyHomeFolderStillAllowsOnlyOneInstance) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  test::TTempDir home, runtime_dir;
  TRuntimeFolder runtime(runtime_dir.path());
  ASSERT_EQ(chmod(home.path().c_str(), 0555), 0);
  TSingleInstance first(QString::fromStdString(home.path()));
  TSingleInstance second(QString::fromStdString(home.path()));
  EXPECT_TRUE(first.TryLock());
  EXPECT_FALSE(second.TryLock());
  chmod(home.path().c_str(), 0755);
}

// The socket has a full path in the user's own runtime folder, else beside
// the lock; a runtime folder others may enter is not used.
TEST(SingleInstance, TheChannelLivesInAPrivateFolder) {
  test::TTempDir home, runtime_dir;
  const std::string open_runtime = runtime_dir.File("open");
  const std::string private_runtime = runtime_dir.File("private");
  std::filesystem::create_directories(open_runtime);
  std::filesystem::create_directories(private_runtime);
  ASSERT_EQ(chmod(open_runtime.c_str(), 0755), 0);
  ASSERT_EQ(chmod(private_runtime.c_str(), 0700), 0);
  struct TCase {
    const char* name;
    std::string runtime;
    std::string folder;  // where the socket must be
  };
  const TCase cases[] = {
      {"private runtime folder", private_runtime, private_runtime},
      {"runtime folder open to others", open_runtime, home.path()},
      {"no runtime folder", "", home.path()},
      {"missing runtime folder", runtime_dir.File("gone"), home.path()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRuntimeFolder runtime(c.runtime);
    TSingleInstance first(Q(home.path()));
    ASSERT_TRUE(first.TryLock());
    const TOutcome listening = first.Listen();
    ASSERT_TRUE(listening.ok()) << listening.text().toStdString();
    EXPECT_EQ(QFileInfo(first.ServerName()).absolutePath(), Q(c.folder));
    EXPECT_TRUE(QFileInfo(first.ServerName()).exists());
    if (c.folder == home.path()) EXPECT_EQ(QFileInfo(first.ServerName()).fileName(), "Zembrel.socket");
  }
}

// Another user's socket, under the name older versions used in /tmp or at
// the new path before the first instance listens, is never talked to.
TEST(SingleInstance, ASocketPlantedByAnotherUserIsNeverUsed) {
  test::App();
  test::TTempDir home, runtime_dir;
  const QString home_path = QDir(Q(home.path())).absolutePath();
  const QByteArray hash = QCryptographicHash::hash(home_path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  TPlanted old_name(QDir::tempPath() + QStringLiteral("/Zembrel_CHECKEXIST_%1_%2").arg(getuid()).arg(hash));
  ASSERT_TRUE(old_name.ok);
  TRuntimeFolder no_runtime("");
  TSingleInstance first(home_path);
  ASSERT_TRUE(first.TryLock());
  TSingleInstance second(home_path);
  std::unique_ptr<TPlanted> new_path;
  if (geteuid() == 0) {
    // Root can hand the planted socket to another user.
    new_path = std::make_unique<TPlanted>(first.ServerName());
    ASSERT_TRUE(new_path->ok);
    ASSERT_EQ(chown(QFile::encodeName(first.ServerName()).constData(), 65534, 65534), 0);
  }
  QString reply;
  EXPECT_FALSE(second.WakeFirstInstance());
  EXPECT_FALSE(second.AskFirstInstanceToReload(&reply, 1000));
  QCoreApplication::processEvents();
  EXPECT_EQ(old_name.connections, 0);
  if (new_path) EXPECT_EQ(new_path->connections, 0);

  // The first instance takes its path over and is the one woken.
  ASSERT_TRUE(first.Listen().ok());
  int shows = 0;
  QObject::connect(&first, &TSingleInstance::ShowMainWindowRequested, [&] { ++shows; });
  EXPECT_TRUE(second.WakeFirstInstance());
  EXPECT_TRUE(test::Until([&] { return shows == 1; }));
  EXPECT_EQ(old_name.connections, 0);
}

TEST(SingleInstance, ASecondStartWakesTheFirst) {
  test::App();
  test::TTempDir home, runtime_dir;
  TRuntimeFolder runtime(runtime_dir.path());
  TSingleInstance first(QString::fromStdString(home.path()));
  ASSERT_TRUE(first.TryLock());
  TSingleInstance second(QString::fromStdString(home.path()));
  EXPECT_FALSE(second.WakeFirstInstance()) << "nobody listens while the first one is still starting";
  ASSERT_TRUE(first.Listen().ok());
  int shows = 0;
  QObject::connect(&first, &TSingleInstance::ShowMainWindowRequested, [&] { ++shows; });
  EXPECT_TRUE(second.WakeFirstInstance());
  EXPECT_TRUE(test::Until([&] { return shows == 1; }));
}

}  // namespace
}  // namespace zem
