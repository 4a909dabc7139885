// FTP upload against a real pyftpdlib server on 127.0.0.1.
#include "delivery/ftp_upload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/moment.h"
#include "delivery_test_util.h"
#include "platform/platform.h"
#include "support/loopback_servers.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

namespace fs = std::filesystem;
using test::TFtpServer;
using test::TFtpServerOptions;
using test::TTempDir;

// The file clock and the system clock may count from different epochs, so the moment is turned
// into an offset from the system clock's now and applied to the file clock's now: a moment one day
// back becomes minus 24 hours. The file must already exist, because this overload of
// last_write_time throws otherwise.
void SetMTime(const std::string& path, TMoment when) {
  fs::last_write_time(path, fs::file_time_type::clock::now() +
                                std::chrono::duration_cast<fs::file_time_type::duration>(
                                    TimePointFromMoment(when) - std::chrono::system_clock::now()));
}

// Sorted because directory_iterator gives no fixed order and the tests compare whole vectors. It
// does not descend, so a subfolder appears as one name. A missing folder gives the same empty list
// as an empty one.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture for each test, so no test sees the files or log lines of
// another. Members are destroyed in reverse order, which puts server_ ahead of the tmp_ folder it
// serves.
class FtpUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.File("server");
    fs::create_directories(root_);
  }
  // Runs even when a failed ASSERT leaves the test body early, so a clock pinned to a day in 2005
  // does not carry over into the next test.
  void TearDown() override { platform::SetClockForTests({}); }

  // The ASSERT returns from this helper only; the calling test is marked as failed but carries on
  // with its next line.
  void StartServer(const TFtpServerOptions& options = {}) {
    std::string error;
    ASSERT_TRUE(server_.Start(root_, options, &error)) << error;
  }

  // Call it after StartServer, since it reads the server's port. The remote name is the prefix,
  // the name given to UploadFile and the extension joined: "Docs_", "d" and ".zip" make
  // Docs_d.zip. The number 1001 comes back in log lines as "[1001]". No folder or rotation depth
  // is set here; tests that need them add them.
  TArhRecord Task() {
    TArhRecord task;
    task.Number = 1001;
    task.HostTxt = QStringLiteral("127.0.0.1");
    task.PortTxt = QString::number(server_.port());
    task.UserTxt = QStringLiteral("zuser");
    task.PassTxt = QStringLiteral("zpass");
    task.FTPPassive = true;
    task.CopyToFtp = true;
    task.FileMsk5_Prefix = QStringLiteral("Docs_");
    return task;
  }

  // Local sources live under local/, beside the served folder and not inside it, so they cannot
  // turn up in the listings that the tests compare.
  std::string Archive(const std::string& name, const std::string& contents) {
    tmp_.Write("local/" + name, contents);
    return tmp_.File("local/" + name);
  }

  TTempDir tmp_;
  // The folder the server shows as its login folder. A path "server/x" given to tmp_ and root_ +
  // "/x" are the same file, and the tests use both forms.
  std::string root_;
  TFtpServer server_;
  test::TLogCapture log_;
};

// Four daily runs, depth 3 in files: the oldest copy goes, the new one stays.
// Both listing paths (MLSD, LIST+MDTM) and both data connection modes.
struct TRotationCase {
  // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  bool mlsd;
  bool passive;
};

class FtpRotationTest : public FtpUploadTest, public ::testing::WithParamInterface<TRotationCase> {};

// Each pass uploads one day's archive and then dates it. After days 15, 16 and 17 the folder holds
// three copies; the upload of day 18 makes four, and the copy of day 15 has to go.
TEST_P(FtpRotationTest, FourDailyUploadsKeepThree) {
  TFtpServerOptions options;
  options.mlsd = GetParam().mlsd;
  StartServer(options);
  TArhRecord task = Task();
  task.FTPPassive = GetParam().passive;
  task.DirTxt = QStringLiteral("backups");
  task.DeepFTP = 3;
  // Unit 0 makes the depth a number of copies; the next test uses 1 for days and 2 for months.
  task.WhatDeepFTP = 0;
  for (int day = 15; day <= 18; ++day) {
    const TMoment now = EncodeDateTime(2005, 3, day, 22, 0, 0);
    // The moment is captured by value because the clock function stays installed after this pass
    // of the loop has ended, when a reference to it would dangle.
    platform::SetClockForTests([now] { return TimePointFromMoment(now); });
    const std::string date = "2005_03_" + std::to_string(day);
    const std::string local = Archive("a" + date + ".zip", "archive of day " + std::to_string(day));
    QString error;
    ASSERT_TRUE(UploadFile(QString::fromStdString(local), task, QStringLiteral(".zip"),
                           QString::fromStdString(date), &error))
        << GetParam().name << " day " << day << ": " << error.toStdString() << "\n"
        << log_.All().toStdString();
    EXPECT_TRUE(error.isEmpty());
    // The server's clock is real; give the copy the run's day, as if it ran then.
    SetMTime(root_ + "/backups/Docs_" + date + ".zip", now);
    // The task records the full local path of the source, not the name on the server.
    EXPECT_EQ(task.LastProcessedFile.get().toStdString(), local);
  }
  EXPECT_EQ(Names(root_ + "/backups"),
            (std::vector<std::string>{"Docs_2005_03_16.zip", "Docs_2005_03_17.zip", "Docs_2005_03_18.zip"}))
      << GetParam().name;
  EXPECT_EQ(tmp_.Read("server/backups/Docs_2005_03_18.zip"), "archive of day 18");
  // The time in brackets is the one SetMTime gave the file, so this line also shows that the
  // modification time was read correctly through either listing path. Exactly one match means that
  // no later run reported the deletion again.
  EXPECT_EQ(log_.Matching(QStringLiteral("[W] Файл удален Docs_2005_03_15.zip(15.03.2005 22:00:00)")).size(),
            1)
      << log_.All().toStdString();
  EXPECT_TRUE(log_.Has(QStringLiteral("[I] Успешное подключение")));
  EXPECT_TRUE(log_.Has(QStringLiteral("[I] Успешная смена директории: backups")));
  EXPECT_EQ(task.FtpStatusText.get(), QStringLiteral("Upload: 100%"));
}

// The two cases pair the settings instead of crossing them: MLSD runs with passive mode, LIST with
// MDTM runs with active mode.
INSTANTIATE_TEST_SUITE_P(Listings, FtpRotationTest,
                         ::testing::Values(TRotationCase{"mlsd_passive", true, true},
                                           TRotationCase{"list_mdtm_active", false, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Days and months are limits in time; the new copy does not shorten them.
TEST_F(FtpUploadTest, RotationByDaysAndMonths) {
  StartServer();
  struct TCase {
    const char* name;
    // Goes to WhatDeepFTP: 0 counts copies, 1 counts days, 2 counts months.
    int unit;
    int depth;
    std::vector<int> ages_in_days;
    std::vector<std::string> expected;  // besides the new copy
  };
  // With a limit of 3 days, ages 1 and 2 stay while 4 and 10 go. For one month, 25 days is less
  // than the shortest month and 40 more than the longest, so the result does not depend on the
  // date of the run. With a count of one, the new copy takes the only place and both old ones go.
  const TCase cases[] = {
      {"days", 1, 3, {1, 2, 4, 10}, {"Docs_a1.zip", "Docs_a2.zip"}},
      {"months", 2, 1, {10, 25, 40, 70}, {"Docs_a10.zip", "Docs_a25.zip"}},
      {"count_depth_one_keeps_only_new", 0, 1, {1, 2}, {}},
  };
  for (const TCase& c : cases) {
    // One folder for each case, so that the copies left by one case are not counted in the
    // rotation of the next.
    const std::string folder = root_ + "/" + c.name;
    fs::create_directories(folder);
    for (int age : c.ages_in_days) {
      const std::string path = folder + "/Docs_a" + std::to_string(age) + ".zip";
      tmp_.Write(std::string("server/") + c.name + "/Docs_a" + std::to_string(age) + ".zip", "old");
      // Moments count in days, so subtracting the age gives a time that many days back.
      SetMTime(path, NowMoment() - age);
    }
    // At 400 days this file is past each of the time limits, but it lacks the "Docs_" prefix. It
    // must survive, which shows that rotation picks by name before it looks at age.
    tmp_.Write(std::string("server/") + c.name + "/Other_old.zip", "not in the series");
    SetMTime(folder + "/Other_old.zip", NowMoment() - 400);
    TArhRecord task = Task();
    task.DirTxt = QString::fromLatin1(c.name);
    task.DeepFTP = c.depth;
    task.WhatDeepFTP = c.unit;
    QString error;
    ASSERT_TRUE(UploadFile(QString::fromStdString(Archive("new.zip", "new")), task, QStringLiteral(".zip"),
                           QStringLiteral("new"), &error))
        << c.name << ": " << error.toStdString();
    // The table lists only the old copies that survive. The new copy and the foreign file are
    // added here, then sorted to match the order that Names returns.
    std::vector<std::string> expected = c.expected;
    expected.push_back("Docs_new.zip");
    expected.push_back("Other_old.zip");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected) << c.name;
  }
}

// A template with folder levels makes one server folder per level; rotation
// then looks only at the deepest one, with the mask "*" + extension.
TEST_F(FtpUploadTest, DateTemplateFoldersAreCreatedAndRotatedInPlace) {
  // The name uses backslashes as level separators: "Docs_" and 2005\03\15 with ".zip" become the
  // folders Docs_2005 and 03 and the file 15.zip. The prefix therefore ends up on the top folder,
  // not on the file.
  StartServer();
  tmp_.Write("server/up/Docs_2005/03/14.zip", "yesterday");
  tmp_.Write("server/up/Docs_2005/03/notes.txt", "other extension");
  tmp_.Write("server/up/Docs_2005/02/28.zip", "last month");
  // Makes 14.zip clearly older than the upload, so with a depth of one it is the copy that goes.
  SetMTime(root_ + "/up/Docs_2005/03/14.zip", NowMoment() - 1);
  TArhRecord task = Task();
  task.DirTxt = QStringLiteral("up");
  task.DeepFTP = 1;
  QString error;
  ASSERT_TRUE(UploadFile(QString::fromStdString(Archive("x.zip", "today")), task, QStringLiteral(".zip"),
                         QStringLiteral("2005\\03\\15"), &error))
      << error.toStdString() << log_.All().toStdString();
  EXPECT_EQ(tmp_.Read("server/up/Docs_2005/03/15.zip"), "today");
  // notes.txt stays because its extension does not fit the mask, and 28.zip below stays because it
  // lies in a sibling folder that rotation does not visit.
  EXPECT_EQ(Names(root_ + "/up/Docs_2005/03"), (std::vector<std::string>{"15.zip", "notes.txt"}));
  EXPECT_EQ(Names(root_ + "/up/Docs_2005/02"), (std::vector<std::string>{"28.zip"}));
}

TEST_F(FtpUploadTest, EmptyFolderSettingUploadsIntoLoginFolder) {
  StartServer();
  TArhRecord task = Task();
  QString error;
  ASSERT_TRUE(UploadFile(QString::fromStdString(Archive("x.zip", "data")), task, QStringLiteral(".zip"),
                         QStringLiteral("d"), &error))
      << error.toStdString();
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"Docs_d.zip"}));
  // With no folder set there must be no change of directory, so the log must not hold its success
  // line for any folder name.
  EXPECT_FALSE(log_.Has(QStringLiteral("Успешная смена директории: ")));
}

// Copy mode sends a folder tree, and its rotation removes whole old folders.
TEST_F(FtpUploadTest, CopyModeSendsTreeAndRotatesFolders) {
  StartServer();
  tmp_.Write("server/Docs_old/sub/deep.txt", "old");
  tmp_.Write("server/Docs_old/top.txt", "old");
  // Set after both files are written, because creating entries in a folder renews its modification
  // time. The folder's own time is what makes it the old one here.
  SetMTime(root_ + "/Docs_old", NowMoment() - 5);
  tmp_.Write("copy/a.txt", "alpha");
  // The length is given because the data begins with a zero byte, where a plain C string would
  // end. The CR LF pair and the 0xff byte would come out changed if the transfer converted line
  // ends or characters.
  tmp_.Write("copy/sub/b.bin", std::string("\0\1\2\r\n\xff", 6));
  tmp_.Write("copy/sub/deeper/c.txt", "gamma");
  TArhRecord task = Task();
  // Value 1 selects copy mode: the source is a folder and the extension is empty, so the remote
  // name is just Docs_new.
  task.ArchiveOrCopy = 1;
  task.DeepFTP = 1;
  QString error;
  ASSERT_TRUE(
      UploadFile(QString::fromStdString(tmp_.File("copy")), task, QString(), QStringLiteral("new"), &error))
      << error.toStdString() << log_.All().toStdString();
  EXPECT_EQ(tmp_.Read("server/Docs_new/a.txt"), "alpha");
  EXPECT_EQ(tmp_.Read("server/Docs_new/sub/b.bin"), std::string("\0\1\2\r\n\xff", 6));
  EXPECT_EQ(tmp_.Read("server/Docs_new/sub/deeper/c.txt"), "gamma");
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"Docs_new"}));
  // The folder is reported under its own name in one line, although two files and a subfolder went
  // with it.
  EXPECT_EQ(log_.Matching(QStringLiteral("[W] Файл удален Docs_old(")).size(), 1) << log_.All().toStdString();
}

// Connection failures end in bounded time with the reason as error text and
// the step's error line.
TEST_F(FtpUploadTest, ConnectionFailuresReportTheReason) {
  test::TFastTimeouts fast(2);
  StartServer();
  TFtpServer silent;
  std::string start_error;
  TFtpServerOptions silent_options;
  silent_options.silent = true;
  ASSERT_TRUE(silent.Start(tmp_.File("unused"), silent_options, &start_error)) << start_error;
  struct TCase {
    const char* name;
    QString port;
    QString password;
    // A fragment of the expected reason. "onnect" leaves out the first letter so that both
    // "Connect" and "connect" fit.
    const char* error_part;
  };
  // The cases fail at different stages: at login, at the TCP connection, while waiting for a
  // server that never answers, and at the conversion of the port text, before there is a port to
  // connect to.
  const TCase cases[] = {
      {"wrong_password", QString::number(server_.port()), QStringLiteral("wrong"), "Authentication failed"},
      {"closed_port", QString::number(test::ClosedPort()), QStringLiteral("zpass"), "onnect"},
      {"silent_server", QString::number(silent.port()), QStringLiteral("zpass"), "timeout"},
      {"port_not_a_number", QStringLiteral("21a"), QStringLiteral("zpass"),
       "'21a' is not a valid integer value"},
  };
  const std::string local = Archive("x.zip", "data");
  for (const TCase& c : cases) {
    TArhRecord task = Task();
    task.PortTxt = c.port;
    task.PassTxt = c.password;
    QString run_error;
    const auto start = std::chrono::steady_clock::now();
    // UploadToFtpStep is checked here instead of UploadFile because it wraps the bare reason: its
    // text names the host and puts the reason in square brackets.
    EXPECT_FALSE(UploadToFtpStep(QString::fromStdString(local), task, QStringLiteral(".zip"),
                                 QStringLiteral("d"), &run_error))
        << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << c.name;
    EXPECT_TRUE(
        run_error.startsWith(QStringLiteral("Ошибка копирования файла на FTP сервер:  \"127.0.0.1\" [")))
        << c.name << ": " << run_error.toStdString();
    EXPECT_TRUE(run_error.contains(QLatin1String(c.error_part))) << c.name << ": " << run_error.toStdString();
    EXPECT_FALSE(run_error.contains(QLatin1String("zpass"))) << c.name;
    // The text handed back to the caller is also logged, once and unchanged, as an error line.
    EXPECT_EQ(log_.Matching(QStringLiteral("[E] ") + run_error).size(), 1) << c.name;
  }
  // One start line for each of the four cases, so even the unusable port is reported after the
  // step has announced itself.
  EXPECT_TRUE(
      log_.Matching(QStringLiteral("Начало копирования файла на FTP сервер:  \"127.0.0.1\"")).size() == 4);
  EXPECT_TRUE(Names(root_).empty());
  EXPECT_FALSE(log_.All().contains(QLatin1String("zpass")));
}

TEST_F(FtpUploadTest, FolderThatCannotBeEnteredFails) {
  StartServer();
  // A plain file occupies the name "blocker", so the server can neither enter blocker/inner nor
  // create it.
  tmp_.Write("server/blocker", "a file where the folder should be");
  TArhRecord task = Task();
  task.DirTxt = QStringLiteral("blocker/inner");
  QString error;
  EXPECT_FALSE(UploadFile(QString::fromStdString(Archive("x.zip", "data")), task, QStringLiteral(".zip"),
                          QStringLiteral("d"), &error));
  EXPECT_FALSE(error.isEmpty());
}

// A stop during a slow transfer aborts it: no final name and no temporary
// copy are left on the server.
TEST_F(FtpUploadTest, StopAbortsSlowUpload) {
  StartServer();
  TDeliverySettings saved = DeliverySettings();
  TDeliverySettings slow = saved;
  // At 100 KiB per second the 4 MiB archive would need about 40 seconds. The 20 second bound below
  // can therefore be met only if the transfer is cut short.
  slow.max_send_speed = 100 * 1024;
  SetDeliverySettings(slow);
  TArhRecord task = Task();
  const std::string local = Archive("big.zip", std::string(4 * 1024 * 1024, 'x'));
  // The stop comes once the transfer is under way on the server.
  const std::string partial = root_ + "/Docs_d.zip.~tm";
  std::thread stopper([&task, &partial] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ec;
    // While the file is missing, file_size sets ec and returns the largest value, not zero, so
    // both conditions are needed to wait for the first bytes. The time limit ends the thread even
    // if the upload never starts.
    while ((fs::file_size(partial, ec) == 0 || ec) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    task.StopTask = true;
  });
  QString error;
  const auto start = std::chrono::steady_clock::now();
  const bool ok =
      UploadFile(QString::fromStdString(local), task, QStringLiteral(".zip"), QStringLiteral("d"), &error);
  const auto took = std::chrono::steady_clock::now() - start;
  // The result is kept in a variable and checked only after the join and the restoring of the
  // settings. Leaving the test with the thread still joinable would end the whole process.
  stopper.join();
  SetDeliverySettings(saved);
  EXPECT_FALSE(ok);
  // A stop is told apart from a failure by the empty error text: both return false, but a failure
  // gives a reason.
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_TRUE(Names(root_).empty());
  EXPECT_TRUE(task.FtpStatusText.get().startsWith(QStringLiteral("Upload: ")));
}

// A pause holds the transfer; it finishes once the pause is lifted. The
// bytes the server has received show it: they stop growing during the pause.
TEST_F(FtpUploadTest, PauseHoldsUploadUntilResumed) {
  StartServer();
  TDeliverySettings saved = DeliverySettings();
  TDeliverySettings s = saved;
  s.stall_timeout_s = 2;  // shorter than the pause: the pause must not count as a stall
  // At this rate the 2 MiB take about four seconds. The pause is asked for at 256 KiB, roughly
  // half a second in, which leaves most of the file still to send.
  s.max_send_speed = 512 * 1024;
  SetDeliverySettings(s);
  TArhRecord task = Task();
  const std::string contents(2 * 1024 * 1024, 'p');
  const std::string local = Archive("p.zip", contents);
  const std::string partial = root_ + "/Docs_d.zip.~tm";
  // A file that does not exist yet counts as zero bytes, so the waiting loop can begin before the
  // upload has created it.
  auto received = [&] {
    std::error_code ec;
    const auto n = fs::file_size(partial, ec);
    return ec ? std::uintmax_t{0} : n;
  };
  // Stands for the time it takes to send 512 KiB at full speed: long enough
  // for an unpaused transfer to move on visibly.
  auto unchanged_for = [&](int ms) {
    // Returns false at the first change it sees, and true only if the size stayed the same for the
    // whole period.
    const auto before = received();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (received() != before) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  };
  // Both are written by the pausing thread and read only after its join, so they need no lock.
  std::uintmax_t held_at = 0;
  bool held = false;
  std::thread pauser([&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received() < 256 * 1024 && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    task.PauseTask = true;
    // What was in flight still arrives; then nothing may.
    while (!unchanged_for(300) && std::chrono::steady_clock::now() < limit) {
    }
    held_at = received();
    held = unchanged_for(1000);
    // UploadFile blocks the main thread during the pause, so only this thread can lift it. It does
    // so whatever the checks found, or the upload would not come to an end.
    task.PauseTask = false;
  });
  QString error;
  const bool ok =
      UploadFile(QString::fromStdString(local), task, QStringLiteral(".zip"), QStringLiteral("d"), &error);
  pauser.join();
  SetDeliverySettings(saved);
  EXPECT_TRUE(ok) << error.toStdString();
  EXPECT_TRUE(held) << "the transfer went on during the pause";
  EXPECT_GT(held_at, 0u);
  EXPECT_LT(held_at, contents.size()) << "the pause came too late to show anything";
  EXPECT_EQ(tmp_.Read("server/Docs_d.zip"), contents);
}

// A store the server refuses: the step's line carries the server's reply.
TEST_F(FtpUploadTest, RefusedStoreGivesTheServersReply) {
  TFtpServerOptions no_store;
  // In pyftpdlib's permission letters "w" allows storing; it is left out here, while logging in
  // and listing still work.
  no_store.perm = "elradfmMT";
  StartServer(no_store);
  TArhRecord task = Task();
  QString run_error;
  EXPECT_FALSE(UploadToFtpStep(QString::fromStdString(Archive("x.zip", "data")), task, QStringLiteral(".zip"),
                               QStringLiteral("d"), &run_error));
  // The reason in brackets is the server's text without its numeric reply code.
  EXPECT_TRUE(run_error.endsWith(QStringLiteral("[Not enough privileges.]"))) << run_error.toStdString();
  EXPECT_TRUE(Names(root_).empty());
}

// An account that may store but not rename: every file of a tree and a
// file replacing an older copy end under their final names, no temporary
// copy is left, and the refusal is one warning of the session.
TEST_F(FtpUploadTest, RenameRefusedStoresUnderTheFinalName) {
  TFtpServerOptions no_rename;
  // Holds "w" for storing but not "f" for renaming, so a temporary copy can be sent but not moved
  // to its final name.
  no_rename.perm = "elradmwMT";
  StartServer(no_rename);
  tmp_.Write("copy/a.txt", "alpha");
  tmp_.Write("copy/sub/b.txt", "beta");
  TArhRecord task = Task();
  task.ArchiveOrCopy = 1;
  QString error;
  ASSERT_TRUE(
      UploadFile(QString::fromStdString(tmp_.File("copy")), task, QString(), QStringLiteral("t"), &error))
      << error.toStdString() << log_.All().toStdString();
  EXPECT_EQ(tmp_.Read("server/Docs_t/a.txt"), "alpha");
  EXPECT_EQ(tmp_.Read("server/Docs_t/sub/b.txt"), "beta");
  EXPECT_EQ(Names(root_ + "/Docs_t"), (std::vector<std::string>{"a.txt", "sub"}));
  EXPECT_EQ(Names(root_ + "/Docs_t/sub"), (std::vector<std::string>{"b.txt"}));
  // Two files were sent but only one warning came, so the refusal is reported once and not for
  // each file. This count must stand before the second upload, which is a session of its own and
  // may warn again.
  EXPECT_EQ(log_.Matching(QStringLiteral("[W] ")).size(), 1) << log_.All().toStdString();
  EXPECT_EQ(log_.Matching(QStringLiteral("[1001][W] Сервер FTP не разрешает переименование (")).size(), 1);

  // The same refusal with the final name already taken: the older copy must be overwritten, not
  // kept beside the new one.
  tmp_.Write("server/Docs_f.zip", "older copy");
  TArhRecord file_task = Task();
  ASSERT_TRUE(UploadFile(QString::fromStdString(Archive("f.zip", "newer copy")), file_task,
                         QStringLiteral(".zip"), QStringLiteral("f"), &error))
      << error.toStdString();
  EXPECT_EQ(tmp_.Read("server/Docs_f.zip"), "newer copy");
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"Docs_f.zip", "Docs_t"}));
}

// An account that may not rename, whose send under the final name fails:
// the complete new copy stays on the server under its temporary name, and
// the error says where.
TEST_F(FtpUploadTest, RenameRefusedAndFinalSendFailedKeepsACompleteCopy) {
  TFtpServerOptions options;
  options.perm = "elradmwMT";
  // Takes away the second way out as well: the rename is refused by the permissions, and then the
  // direct send to Docs_f.zip is refused too.
  options.refuse_final_stor = true;
  StartServer(options);
  tmp_.Write("server/Docs_f.zip", "older copy");
  TArhRecord task = Task();
  QString error;
  EXPECT_FALSE(UploadFile(QString::fromStdString(Archive("f.zip", "newer copy")), task, QStringLiteral(".zip"),
                          QStringLiteral("f"), &error));
  EXPECT_TRUE(error.contains(QLatin1String("Docs_f.zip.~tm"))) << error.toStdString();
  EXPECT_EQ(tmp_.Read("server/Docs_f.zip.~tm"), "newer copy");
}

// Listings the account may not make: MLSD refused with 550 falls back to
// LIST for the rotation; with no rotation no listing is needed at all.
TEST_F(FtpUploadTest, RefusedListingsAfterACompleteUpload) {
  TFtpServerOptions no_mlsd;
  no_mlsd.refuse_mlsd = true;
  StartServer(no_mlsd);
  TArhRecord task = Task();
  task.DeepFTP = 1;
  // The second upload must remove Docs_1.zip, which it can find only through the LIST fallback.
  for (const char* day : {"1", "2"}) {
    QString error;
    EXPECT_TRUE(UploadFile(QString::fromStdString(Archive("a.zip", day)), task, QStringLiteral(".zip"),
                           QString::fromLatin1(day), &error))
        << day << ": " << error.toStdString();
  }
  EXPECT_EQ(Names(root_), std::vector<std::string>{"Docs_2.zip"});

  server_.Stop();
  TFtpServerOptions no_list;
  no_list.refuse_list = true;
  StartServer(no_list);
  const struct {
    int depth;
    bool ok;
  } cases[] = {{0, true}, {2, false}};
  // Depth 0 asks for no rotation and succeeds without a listing. Depth 2 needs one, so UploadFile
  // returns false, yet Docs_b.zip is complete in both cases because rotation comes after the
  // transfer.
  for (const auto& c : cases) {
    TArhRecord t = Task();
    t.DeepFTP = c.depth;
    QString error;
    EXPECT_EQ(UploadFile(QString::fromStdString(Archive("b.zip", "b")), t, QStringLiteral(".zip"),
                         QStringLiteral("b"), &error),
              c.ok)
        << c.depth << ": " << error.toStdString();
    EXPECT_EQ(tmp_.Read("server/Docs_b.zip"), "b") << c.depth;
  }
}

// A password whose key is missing is not sent as an empty one: the upload
// fails before any connection, naming the key file.
TEST_F(FtpUploadTest, PasswordThatDidNotDecryptFailsNamingTheKeyFile) {
  StartServer();
  // Points the search for the key at a folder inside tmp_ where no key has been written. The
  // variable belongs to the whole process, so it is removed again right after the call, before the
  // checks.
  setenv("XDG_DATA_HOME", tmp_.File("data").c_str(), 1);
  TArhRecord task = Task();
  // An empty password next to a kept stored text is the state that stands for a failed decryption;
  // an empty PassTxt alone would not show it.
  task.PassTxt = QString();
  task.PassTxtKept = QStringLiteral("ZEMPW1:c2VhbGVkIHdpdGggYW5vdGhlciBrZXkgb2YgYW5vdGhlciB1c2Vy");
  QString run_error;
  EXPECT_FALSE(UploadToFtpStep(QString::fromStdString(Archive("x.zip", "data")), task, QStringLiteral(".zip"),
                               QStringLiteral("d"), &run_error));
  unsetenv("XDG_DATA_HOME");
  EXPECT_TRUE(run_error.contains(QString::fromStdString(tmp_.File("data/zembrel/key"))))
      << run_error.toStdString();
  EXPECT_FALSE(log_.All().contains(QStringLiteral("Успешное подключение")));
  EXPECT_TRUE(Names(root_).empty());
}

TEST(FtpMaskMatchTest, Table) {
  struct TCase {
    const char* mask;
    const char* name;
    bool match;
  };
  // Case is ignored, in ranges too, and "*" also matches nothing at all. The mask must cover the
  // whole name: Docs_2005.zip.~tm does not fit "Docs_*.zip", so a temporary copy is not taken for
  // a finished one.
  const TCase cases[] = {
      {"Docs_*.zip", "docs_2005.ZIP", true},
      {"Docs_*.zip", "Docs_2005.zip.~tm", false},
      {"*.zip", ".zip", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"[a-c]x", "Bx", true},
      {"[!a-c]x", "bx", false},
      {"[!a-c]x", "dx", true},
      {"*", "", true},
      {"Docs_*", "Doc", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FtpMaskMatch(QString::fromLatin1(c.mask), QString::fromLatin1(c.name)), c.match)
        << c.mask << " vs " << c.name;
}

}  // namespace
}  // namespace zem
