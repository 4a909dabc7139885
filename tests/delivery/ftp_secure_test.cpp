// The upload over FTP with TLS (vsftpd, explicit and implicit) and over
// SFTP (OpenSSH's sshd), each a real server on 127.0.0.1 with an account of
// its own: the archive arrives, old copies are thinned out, and a server
// that cannot be shown to be the right one gets no password.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/moment.h"
#include "delivery/delivery_settings.h"
#include "delivery/ftp_client.h"
#include "delivery/ftp_upload.h"
#include "delivery_test_util.h"
#include "support/secure_servers.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void SetMTime(const std::string& path, TMoment when) {
  fs::last_write_time(path, fs::file_time_type::clock::now() +
                                std::chrono::duration_cast<fs::file_time_type::duration>(
                                    TimePointFromMoment(when) - std::chrono::system_clock::now()));
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SecureUploadTest : public ::testing::Test {
 protected:
  // Whatever a test did, neither the password nor the key's passphrase
  // reached the log.
  void TearDown() override {
    for (const char* secret : {test::TTestUser::password(), test::TSshServer::key_passphrase()})
      EXPECT_FALSE(log_.All().contains(QLatin1String(secret))) << secret << " in the log:\n"
                                                               << log_.All().toStdString();
  }
  TArhRecord Task(int port, const test::TTestUser& user) {
    TArhRecord task;
    task.Number = 1001;
    task.HostTxt = QStringLiteral("127.0.0.1");
    task.PortTxt = QString::number(port);
    task.UserTxt = QString::fromStdString(user.name());
    task.PassTxt = QString::fromLatin1(test::TTestUser::password());
    task.FTPPassive = true;
    task.CopyToFtp = true;
    task.FileMsk5_Prefix = QStringLiteral("Docs_");
    return task;
  }
  QString Archive(const std::string& name, const std::string& contents) {
    tmp_.Write("local/" + name, contents);
    return QString::fromStdString(tmp_.File("local/" + name));
  }
  // Three uploads with depth 2 in files: the first copy goes.
  void UploadThreeKeepTwo(TArhRecord task, const std::string& folder) {
    task.DeepFTP = 2;
    task.WhatDeepFTP = 0;
    for (const char* day : {"1", "2", "3"}) {
      QString error;
      ASSERT_TRUE(UploadFile(Archive(std::string("a") + day + ".zip", std::string("archive ") + day), task,
                             QStringLiteral(".zip"), QString::fromLatin1(day), &error))
          << day << ": " << error.toStdString() << "\n"
          << log_.All().toStdString();
    }
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"Docs_2.zip", "Docs_3.zip"}));
    EXPECT_EQ(ReadAll(folder + "/Docs_3.zip"), "archive 3");
  }

  test::TTempDir tmp_;
  test::TLogCapture log_;
};

TEST_F(SecureUploadTest, FtpOverTlsExplicitAndImplicit) {
  for (const bool implicit : {false, true}) {
    SCOPED_TRACE(implicit ? "implicit" : "explicit");
    test::TVsftpdServer server;
    std::string start_error;
    ASSERT_TRUE(server.Start(implicit, &start_error)) << start_error;
    const QString fingerprint = QString::fromStdString(server.certificate().sha256);
    TArhRecord task = Task(server.port(), server.user());
    task.FTPSecurity = implicit ? 2 : 1;

    // The test's certificate is in no store: refused before the login,
    // with the fingerprint to compare.
    QString error;
    EXPECT_FALSE(UploadFile(Archive("x.zip", "x"), task, QStringLiteral(".zip"), QStringLiteral("x"), &error));
    EXPECT_TRUE(error.contains(fingerprint)) << error.toStdString();
    EXPECT_EQ(server.Log().find("USER "), std::string::npos) << server.Log();

    task.FTPCertSHA256 = fingerprint;
    UploadThreeKeepTwo(task, server.user().home());
  }
}

// A private CA file vouches for a server the system's store does not
// know; another CA's file does not.
TEST_F(SecureUploadTest, FtpOverTlsTrustsTheGivenCaFile) {
  test::TVsftpdServer server;
  std::string start_error;
  ASSERT_TRUE(server.Start(false, &start_error)) << start_error;
  test::TTestCertificate other_ca;
  ASSERT_TRUE(other_ca.MakeCa(tmp_.path(), "other-ca", &start_error)) << start_error;
  const QString fingerprint = QString::fromStdString(server.certificate().sha256);
  const struct {
    const char* name;
    std::string ca_file;
    bool passes;
  } cases[] = {
      {"system store", "", false},
      {"another CA", other_ca.cert_path, false},
      {"its CA", server.ca().cert_path, true},
  };
  for (const auto& c : cases) {
    TArhRecord task = Task(server.port(), server.user());
    task.FTPSecurity = 1;
    task.FTPCAFile = QString::fromStdString(c.ca_file);
    const std::string archive = std::string("ca-") + (c.passes ? "yes" : "no");
    QString error;
    EXPECT_EQ(UploadFile(Archive(archive + ".zip", archive), task, QStringLiteral(".zip"),
                         QString::fromStdString(archive), &error),
              c.passes)
        << c.name << ": " << error.toStdString();
    if (c.passes) continue;
    EXPECT_TRUE(error.contains(fingerprint)) << c.name << ": " << error.toStdString();
    EXPECT_EQ(server.Log().find("USER "), std::string::npos) << c.name << ": no login before the trust\n"
                                                             << server.Log();
  }
  EXPECT_EQ(Names(server.user().home()), std::vector<std::string>{"Docs_ca-yes.zip"});
  EXPECT_NE(server.Log().find("USER "), std::string::npos) << server.Log();
}

// Without TLS this server refuses the login; the reply says why.
TEST_F(SecureUploadTest, PlainFtpToAServerThatWantsTlsNamesItsReply) {
  test::TVsftpdServer server;
  std::string start_error;
  ASSERT_TRUE(server.Start(false, &start_error)) << start_error;
  TArhRecord task = Task(server.port(), server.user());
  QString error;
  EXPECT_FALSE(UploadFile(Archive("x.zip", "x"), task, QStringLiteral(".zip"), QStringLiteral("x"), &error));
  EXPECT_TRUE(error.contains(QLatin1String("encryption"))) << error.toStdString();
}

// An empty port is the protocol's own: 22 for SFTP, 990 for implicit TLS;
// a given one is kept; SFTP has no TLS of FTP's.
TEST(FtpClientSetUp, PortsAndProtectionFollowTheProtocol) {
  const struct {
    const char* name;
    int protocol, security;
    const char* port_text;
    int port, used_security;
  } cases[] = {
      {"sftp, no port", 1, 0, "", 22, 0},
      {"sftp ignores tls", 1, 2, " ", 22, 0},
      {"sftp, own port", 1, 0, "2222", 2222, 0},
      {"implicit tls, no port", 0, 2, "", 990, 2},
      {"implicit tls, own port", 0, 2, "2990", 2990, 2},
      {"explicit tls", 0, 1, "21", 21, 1},
  };
  for (const auto& c : cases) {
    TArhRecord task;
    task.HostTxt = QStringLiteral("host");
    task.FTPProtocol = c.protocol;
    task.FTPSecurity = c.security;
    task.PortTxt = QString::fromLatin1(c.port_text);
    TZembrelNMFTP ftp;
    SetUpFtpClient(ftp, task);
    EXPECT_EQ(ftp.Port, c.port) << c.name;
    EXPECT_EQ(ftp.Protocol, c.protocol) << c.name;
    EXPECT_EQ(ftp.Security, c.used_security) << c.name;
  }
}

class SftpUploadTest : public SecureUploadTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    saved_ = DeliverySettings();
    TDeliverySettings s = saved_;
    s.known_hosts_file = QString::fromStdString(tmp_.File("known_hosts"));
    SetDeliverySettings(s);
    tmp_.Write("known_hosts", "# hosts of this test\n");
  }
  void TearDown() override {
    SetDeliverySettings(saved_);
    SecureUploadTest::TearDown();
  }
  TArhRecord SftpTask() {
    TArhRecord task = Task(server_.port(), server_.user());
    task.FTPProtocol = 1;
    return task;
  }
  void KnowHost() { tmp_.Write("known_hosts", server_.KnownHostsLine()); }

  test::TSshServer server_;
  TDeliverySettings saved_;
};

TEST_F(SftpUploadTest, PasswordKnownHostIntoHomeFolderWithRotation) {
  KnowHost();
  TArhRecord task = SftpTask();
  task.DirTxt = QStringLiteral("backups/docs");
  UploadThreeKeepTwo(task, server_.user().home() + "/backups/docs");
}

TEST_F(SftpUploadTest, KeyFileWithPassphraseAndAbsoluteFolder) {
  KnowHost();
  TArhRecord task = SftpTask();
  task.PassTxt = QStringLiteral("not the password");
  task.FTPKeyFile = QString::fromStdString(server_.key_path());
  task.FTPKeyPassphrase = QString::fromLatin1(test::TSshServer::key_passphrase());
  task.DirTxt = QString::fromStdString(server_.user().home() + "/abs");
  QString error;
  ASSERT_TRUE(UploadFile(Archive("k.zip", "by key"), task, QStringLiteral(".zip"), QStringLiteral("k"), &error))
      << error.toStdString() << log_.All().toStdString();
  EXPECT_EQ(ReadAll(server_.user().home() + "/abs/Docs_k.zip"),
            "by key");

  task.FTPKeyPassphrase = QStringLiteral("wrong");
  EXPECT_FALSE(UploadFile(Archive("k.zip", "by key"), task, QStringLiteral(".zip"), QStringLiteral("w"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(log_.All().contains(QLatin1String("wrong"))) << "the passphrase is never logged";
}

// An unknown host, a changed host key and a pin of another key all fail
// before the login, naming the key the server showed; its own pin passes.
TEST_F(SftpUploadTest, HostKeyMustBeKnownOrPinned) {
  const QString fingerprint = QString::fromStdString(server_.host_fingerprint());
  std::string error_text;
  const std::string other = server_.OtherKnownHostsLine(&error_text);
  ASSERT_FALSE(other.empty()) << error_text;
  const struct {
    const char* name;
    std::string known_hosts;
    QString pin;
    const char* says;
  } cases[] = {
      {"unknown", "", QString(), "unknown"},
      {"changed", other, QString(), "changed"},
      {"other pin", server_.KnownHostsLine(), QStringLiteral("SHA256:AAAAC3NzaC1lZDI1NTE5AAAAIHBhc3N3b3Jk"),
       "pinned"},
  };
  for (const auto& c : cases) {
    tmp_.Write("known_hosts", c.known_hosts);
    TArhRecord task = SftpTask();
    task.FTPHostKeySHA256 = c.pin;
    QString error;
    EXPECT_FALSE(UploadFile(Archive("h.zip", "h"), task, QStringLiteral(".zip"), QStringLiteral("h"), &error))
        << c.name;
    EXPECT_TRUE(error.contains(fingerprint)) << c.name << ": " << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.name << ": " << error.toStdString();
  }
  EXPECT_EQ(server_.Log().find("Accepted password"), std::string::npos) << server_.Log();
  EXPECT_TRUE(Names(server_.user().home()).empty());

  tmp_.Write("known_hosts", "");
  TArhRecord task = SftpTask();
  task.FTPHostKeySHA256 = fingerprint.mid(7);  // as pasted without its label
  QString error;
  EXPECT_TRUE(UploadFile(Archive("h.zip", "h"), task, QStringLiteral(".zip"), QStringLiteral("h"), &error))
      << error.toStdString();
}

// Without a file of its own the check reads the user's ~/.ssh/known_hosts,
// where ssh itself records the servers it met.
TEST_F(SftpUploadTest, TheUsersKnownHostsIsReadByDefault) {
  TDeliverySettings s = DeliverySettings();
  s.known_hosts_file.clear();
  SetDeliverySettings(s);
  const QByteArray old_home = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(tmp_.File("user")));
  struct TRestore {
    QByteArray home;
    ~TRestore() { qputenv("HOME", home); }
  } restore{old_home};
  const QString fingerprint = QString::fromStdString(server_.host_fingerprint());
  TArhRecord task = SftpTask();
  QString error;
  EXPECT_FALSE(UploadFile(Archive("u.zip", "u"), task, QStringLiteral(".zip"), QStringLiteral("u"), &error));
  EXPECT_TRUE(error.contains(fingerprint)) << error.toStdString();
  tmp_.Write("user/.ssh/known_hosts", server_.KnownHostsLine());
  EXPECT_TRUE(UploadFile(Archive("u.zip", "u"), task, QStringLiteral(".zip"), QStringLiteral("u"), &error))
      << error.toStdString();
  EXPECT_EQ(ReadAll(server_.user().home() + "/Docs_u.zip"), "u");
}

// SFTP cannot rename over a file: a second upload under the same name
// replaces the first through the fallback, and no temporary copy remains.
TEST_F(SftpUploadTest, SameNameAgainReplacesTheOldCopy) {
  KnowHost();
  TArhRecord task = SftpTask();
  for (const char* contents : {"first", "second"}) {
    QString error;
    ASSERT_TRUE(UploadFile(Archive("s.zip", contents), task, QStringLiteral(".zip"), QStringLiteral("s"), &error))
        << error.toStdString();
  }
  EXPECT_EQ(Names(server_.user().home()), std::vector<std::string>{"Docs_s.zip"});
  EXPECT_EQ(ReadAll(server_.user().home() + "/Docs_s.zip"),
            "second");
}

// Days and months are limits in time read from the SFTP listing: the
// server's files get their ages here on the local disk, owned by the
// account so that it may delete them.
TEST_F(SftpUploadTest, RotationByDaysAndMonths) {
  KnowHost();
  const passwd* pw = getpwnam(server_.user().name().c_str());
  ASSERT_NE(pw, nullptr);
  const struct {
    const char* name;
    int unit;
    int depth;
    std::vector<int> ages_in_days;
    std::vector<std::string> kept;  // besides the new copy and the other series
  } cases[] = {
      {"days", 1, 3, {1, 2, 4, 10}, {"Docs_a1.zip", "Docs_a2.zip"}},
      {"months", 2, 1, {10, 25, 40, 70}, {"Docs_a10.zip", "Docs_a25.zip"}},
  };
  for (const auto& c : cases) {
    const std::string folder = server_.user().home() + "/" + c.name;
    fs::create_directories(folder);
    std::vector<std::pair<std::string, int>> files = {{"Other_old.zip", 400}};
    for (int age : c.ages_in_days) files.push_back({"Docs_a" + std::to_string(age) + ".zip", age});
    for (const auto& [file, age] : files) {
      std::ofstream(folder + "/" + file) << "old";
      SetMTime(folder + "/" + file, NowMoment() - age);
      ASSERT_EQ(chown((folder + "/" + file).c_str(), pw->pw_uid, pw->pw_gid), 0);
    }
    ASSERT_EQ(chown(folder.c_str(), pw->pw_uid, pw->pw_gid), 0);
    TArhRecord task = SftpTask();
    task.DirTxt = QString::fromLatin1(c.name);
    task.DeepFTP = c.depth;
    task.WhatDeepFTP = c.unit;
    QString error;
    ASSERT_TRUE(UploadFile(Archive("new.zip", "new"), task, QStringLiteral(".zip"), QStringLiteral("new"), &error))
        << c.name << ": " << error.toStdString();
    std::vector<std::string> expected = c.kept;
    expected.push_back("Docs_new.zip");
    expected.push_back("Other_old.zip");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected) << c.name << "\n" << log_.All().toStdString();
  }
}

// An account whose SFTP server refuses every rename still gets complete
// copies, under their final names, and no temporary copy stays behind.
TEST_F(SftpUploadTest, AnAccountThatMayNotRenameStoresUnderTheFinalName) {
  std::string start_error;
  ASSERT_TRUE(server_.Start(&start_error, /*may_rename=*/false)) << start_error;
  KnowHost();
  TArhRecord task = SftpTask();
  for (const char* contents : {"first", "second"}) {
    QString error;
    ASSERT_TRUE(UploadFile(Archive("r.zip", contents), task, QStringLiteral(".zip"), QStringLiteral("r"), &error))
        << contents << ": " << error.toStdString() << "\n"
        << log_.All().toStdString();
    EXPECT_EQ(Names(server_.user().home()), std::vector<std::string>{"Docs_r.zip"}) << contents;
    EXPECT_EQ(ReadAll(server_.user().home() + "/Docs_r.zip"), contents);
  }
  EXPECT_FALSE(log_.Matching(QStringLiteral("не разрешает переименование")).isEmpty()) << log_.All().toStdString();
}

}  // namespace
}  // namespace zem
