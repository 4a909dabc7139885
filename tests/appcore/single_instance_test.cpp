// The instance lock: one scheduler per home folder, whatever the runtime
// folder of the session that starts it.
#include "appcore/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>

#include "support/event_loop.h"
#include "support/temp_dir.h"

namespace zem {
namespace {

// Builds several TSingleInstance objects in one process, each in the place of a separately started
// program, and checks which of them gets the lock. TRuntimeFolder changes XDG_RUNTIME_DIR for its
// own lifetime, so instances can be created as if from different sessions. The holder of the lock
// must also call Listen before another instance can wake it.
class TRuntimeFolder {
 public:
  explicit TRuntimeFolder(const std::string& path) : old_(qgetenv("XDG_RUNTIME_DIR")) {
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(path));
  }
  ~TRuntimeFolder() { qputenv("XDG_RUNTIME_DIR", old_); }

 private:
  QByteArray old_;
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

TEST(SingleInstance, ASecondStartWakesTheFirst) {
  test::App();
  test::TTempDir home, runtime_dir;
  TRuntimeFolder runtime(runtime_dir.path());
  TSingleInstance first(QString::fromStdString(home.path()));
  ASSERT_TRUE(first.TryLock());
  TSingleInstance second(QString::fromStdString(home.path()));
  EXPECT_FALSE(second.WakeFirstInstance()) << "nobody listens while the first one is still starting";
  ASSERT_TRUE(first.Listen());
  int shows = 0;
  QObject::connect(&first, &TSingleInstance::ShowMainWindowRequested, [&] { ++shows; });
  EXPECT_TRUE(second.WakeFirstInstance());
  // The request arrives through the event loop, so the test runs the loop until the signal has
  // been counted.
  EXPECT_TRUE(test::Until([&] { return shows == 1; }));
}

}  // namespace
}  // namespace zem
