// The instance lock: one scheduler per home folder, whatever the runtime
// folder of the session that starts it; the channel of a second start: a
// private path, never another user's socket.
#include "appcore/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include "support/as_nobody.h"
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
  // The lambda limits the first runtime folder to the constructor call. The instance lives on the
  // heap so that reset() can end it in the middle of the test.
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
  // Without write permission no lock file can be created in the home folder, so the second refusal
  // has to come from somewhere else. Both instances share one runtime folder.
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

// A socket another user listens on, run as nobody: it prints a line for
// every connection it takes.
struct TPlantedByNobody {
  explicit TPlantedByNobody(const QString& path) : path_(path) {
    QFile::remove(path);
    const std::vector<std::string> argv = test::AsNobody(
        {"/usr/bin/python3", "-c",
         "import socket,sys\ns=socket.socket(socket.AF_UNIX)\ns.bind(sys.argv[1])\ns.listen(8)\n"
         "print('listening',flush=True)\nwhile True:\n  c,_=s.accept()\n  print('connection',flush=True)\n",
         path.toStdString()});
    QStringList args;
    for (size_t i = 1; i < argv.size(); ++i) args << Q(argv[i]);
    process_.start(Q(argv[0]), args);
    ok = process_.waitForStarted(10000) && process_.waitForReadyRead(10000) &&
         output_.append(process_.readAll()).contains("listening");
  }
  ~TPlantedByNobody() {
    process_.kill();
    process_.waitForFinished(10000);
    QFile::remove(path_);
  }
  int Connections() {
    process_.waitForReadyRead(100);  // what is written by now is read, nothing is waited for
    output_.append(process_.readAll());
    return static_cast<int>(output_.count("connection"));
  }
  bool OwnedByNobody() const {
    struct stat st {};
    return stat(QFile::encodeName(path_).constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == 65534;
  }
  bool ok = false;

 private:
  QString path_;
  QProcess process_;
  QByteArray output_;
};

// Another user's socket, under the name older versions used in /tmp or at
// the new path before the first instance listens, is never talked to.
TEST(SingleInstance, ASocketPlantedByAnotherUserIsNeverUsed) {
  test::App();
  test::TTempDir home, runtime_dir, shared_tmp;
  // A temporary folder as /tmp is on most systems, where anyone may create
  // a name (this machine's own /tmp may be closed).
  ASSERT_EQ(chmod(shared_tmp.path().c_str(), 01777), 0);
  const QByteArray old_tmpdir = qgetenv("TMPDIR");
  const bool had_tmpdir = qEnvironmentVariableIsSet("TMPDIR");
  qputenv("TMPDIR", QByteArray::fromStdString(shared_tmp.path()));
  struct TRestore {
    std::function<void()> f;
    ~TRestore() { f(); }
  } restore{[&] { had_tmpdir ? (void)qputenv("TMPDIR", old_tmpdir) : (void)qunsetenv("TMPDIR"); }};
  ASSERT_EQ(QDir::tempPath(), Q(shared_tmp.path()));
  const QString home_path = QDir(Q(home.path())).absolutePath();
  const QByteArray hash = QCryptographicHash::hash(home_path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  const QString old_path = QDir::tempPath() + QStringLiteral("/Zembrel_CHECKEXIST_%1_%2").arg(getuid()).arg(hash);
  std::unique_ptr<TPlanted> own_old_name;
  std::unique_ptr<TPlantedByNobody> nobody_old_name;
  if (geteuid() == 0) {
    nobody_old_name = std::make_unique<TPlantedByNobody>(old_path);
    ASSERT_TRUE(nobody_old_name->ok);
    ASSERT_TRUE(nobody_old_name->OwnedByNobody());
  } else {
    // Without root no other user can be borrowed: the name is planted by us.
    own_old_name = std::make_unique<TPlanted>(old_path);
    ASSERT_TRUE(own_old_name->ok);
  }
  auto old_name_connections = [&] {
    QCoreApplication::processEvents();
    return nobody_old_name ? nobody_old_name->Connections() : own_old_name->connections;
  };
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
  EXPECT_EQ(old_name_connections(), 0);
  QCoreApplication::processEvents();
  if (new_path) EXPECT_EQ(new_path->connections, 0);

  // The first instance takes its path over and is the one woken.
  ASSERT_TRUE(first.Listen().ok());
  int shows = 0;
  QObject::connect(&first, &TSingleInstance::ShowMainWindowRequested, [&] { ++shows; });
  EXPECT_TRUE(second.WakeFirstInstance());
  EXPECT_TRUE(test::Until([&] { return shows == 1; }));
  EXPECT_EQ(old_name_connections(), 0);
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
