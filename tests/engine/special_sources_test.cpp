// Sources that are no regular files: a FIFO, a socket, a device node and a
// link loop among the files a task selects are left out with one warning
// each that names the file and what it is, and are never opened (a FIFO
// would hold the run until a writer came). inotify sees every open of them.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/options.h"
#include "engine/copy_mode.h"
#include "engine/packaging.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"
#include "zip/zip_readers.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

QString Q(const std::string& s) { return QString::fromStdString(s); }

struct TSpecial {
  std::string name;
  const char* what;  // how the warning calls it
};

class SpecialSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", dir_.File("xdg").c_str(), 1);
    task_.Number = 1001;
    task_.ProcessSubfolders = true;
    task_.SavePath = true;
    task_.StoreFullPathOnCopy = false;
    task_.FileSourceExcludeMask = "*.skip";
    SetLogEcho([this](const QString& line, int) { log_ << line; });
    dir_.Write("src/plain.txt", "plain");
    fs::create_directories(dir_.File("src/sub"));
    ASSERT_EQ(mkfifo(dir_.File("src/sub/pipe").c_str(), 0644), 0);
    // An excluded one is not missed: no word of it.
    ASSERT_EQ(mkfifo(dir_.File("src/quiet.skip").c_str(), 0644), 0);
    specials_.push_back({"src/sub/pipe", "именованный канал (FIFO)"});
    MakeSocket(dir_.File("src/sock"));
    specials_.push_back({"src/sock", "сокет"});
    if (mknod(dir_.File("src/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
      specials_.push_back({"src/null", "файл символьного устройства"});
    else
      std::cerr << "no device node without root (" << std::strerror(errno) << "): that case is left out\n";
    fs::create_symlink("loop2", dir_.File("src/loop1"));
    fs::create_symlink("loop1", dir_.File("src/loop2"));
    specials_.push_back({"src/loop1", "символическая ссылка, замкнутая в петлю"});
    specials_.push_back({"src/loop2", "символическая ссылка, замкнутая в петлю"});
    // Watched from here on: the run must not open one of them.
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(inotify_, 0);
    for (const std::string& f : {dir_.File("src/sub/pipe"), dir_.File("src/quiet.skip"), dir_.File("src/sock")})
      ASSERT_GE(inotify_add_watch(inotify_, f.c_str(), IN_OPEN), 0) << f;
    if (fs::exists(fs::symlink_status(dir_.File("src/null"))))
      ASSERT_GE(inotify_add_watch(inotify_, dir_.File("src/null").c_str(), IN_OPEN), 0);
  }
  void TearDown() override {
    SetLogEcho({});
    if (inotify_ >= 0) close(inotify_);
    if (socket_ >= 0) close(socket_);
  }
  void MakeSocket(const std::string& path) {
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  }
  // Each special file named once in a warning with what it is; nothing of
  // the excluded one; none of them opened.
  void ExpectWarnedAndUnopened() {
    for (const TSpecial& s : specials_) {
      const QStringList lines = log_.filter(Q(dir_.File(s.name) + " "));
      ASSERT_EQ(lines.size(), 1) << s.name << "\n" << log_.join("\n").toStdString();
      EXPECT_TRUE(lines[0].contains("[W]")) << lines[0].toStdString();
      EXPECT_TRUE(lines[0].contains(QString::fromUtf8(s.what))) << lines[0].toStdString();
    }
    EXPECT_TRUE(log_.filter("quiet.skip").isEmpty()) << log_.join("\n").toStdString();
    char buf[4096];
    EXPECT_LT(read(inotify_, buf, sizeof buf), 0) << "a special file was opened";
  }

  test::TTempDir dir_;
  TArhRecord task_;
  TOptions options_;
  QStringList log_;
  std::vector<TSpecial> specials_;
  int inotify_ = -1;
  int socket_ = -1;
};

TEST_F(SpecialSourcesTest, PackingLeavesThemOutWithAWarningEach) {
  fs::create_directories(dir_.File("out"));
  TRunContext run;
  run.task = &task_;
  run.options = &options_;
  run.zip_name = Q(dir_.File("out/a.zip"));
  run.source_folders = {Q(dir_.File("src/"))};
  // The FIFO is also named on its own, as a list item without a mask.
  run.files_list = {Q(dir_.File("src/*.*")), Q(dir_.File("src/sub/pipe"))};
  run.exclude_list = {"*.skip"};
  EXPECT_EQ(PackWithWriter(run), 1);
  EXPECT_EQ(test::EntriesWithBytes(dir_.File("out/a.zip")), std::vector<std::string>{"plain.txt=plain"});
  // Reached twice (by the mask and by its name), said twice; the others once.
  const QStringList pipe = log_.filter(Q(dir_.File("src/sub/pipe") + " "));
  EXPECT_EQ(pipe.size(), 2) << log_.join("\n").toStdString();
  log_.removeOne(pipe.value(0));
  ExpectWarnedAndUnopened();
}

TEST_F(SpecialSourcesTest, CopyModeLeavesThemOutWithAWarningEach) {
  task_.FileSourceMask = Q(dir_.File("src/*"));
  TCopyContext ctx(task_, options_);
  EXPECT_EQ(CopySourceFiles(ctx, Q(dir_.File("copy"))), 1);
  EXPECT_EQ(dir_.Read("copy/plain.txt"), "plain");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.File("copy/sub/pipe"))));
  ExpectWarnedAndUnopened();
}

}  // namespace
}  // namespace zem
