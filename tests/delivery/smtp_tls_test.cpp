// Mail over TLS against a real Exim on 127.0.0.1: STARTTLS on a submission
// port that takes a login only after it, TLS from the start, and a plain
// port that asks for a login; a self-signed certificate trusted by CA file
// or by its pinned fingerprint, refused otherwise.
#include <gtest/gtest.h>

#include "core/options.h"
#include "delivery/mail_message.h"
#include "delivery/mail_report.h"
#include "delivery/smtp_send.h"
#include "delivery_test_util.h"
#include "support/secure_servers.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

// One Exim serves the whole suite, while each test has its own home directory and log capture. The
// server's messages are shared, so tests tell their mails apart by subject and every message needs
// one of its own.
class SmtpTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new test::TEximServer;
    std::string error;
    // The reason is kept instead of asserted here, so that SetUp can fail each test with it. A
    // null start_error_ means that the server started.
    if (!server_->Start(&error)) start_error_ = new std::string(error);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    delete start_error_;
    start_error_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(start_error_, nullptr) << *start_error_;
    setenv("ZEMBREL_HOME", tmp_.File("home").c_str(), 1);
    tmp_.Write("home/.keep", "");
  }
  void TearDown() override {
    unsetenv("ZEMBREL_HOME");
    // Checked after every test, so no path through the sending code, successful or refused, may
    // log the password.
    EXPECT_FALSE(log_.All().contains(QLatin1String("zpass"))) << "the password in the log:\n"
                                                              << log_.All().toStdString();
  }

  // Trust settings are left empty: a test that expects TLS to succeed must add a CA file or a
  // fingerprint itself.
  static TSmtpServerAddress Server(int port, int security) {
    TSmtpServerAddress s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.user = QStringLiteral("zuser");
    s.password = QStringLiteral("zpass");
    s.security = security;
    return s;
  }
  static TMailMessage Message(const QString& subject) {
    TMailMessage m;
    m.from_address = QStringLiteral("backup@example.org");
    m.recipients << QStringLiteral("admin@example.org");
    m.subject = subject;
    m.body = QStringLiteral("body\r\n");
    return m;
  }
  // Looks for the start of a subject, not the whole of it: "tls-from-start" would also be found in
  // a mail called "tls-from-start-pinned". The shorter name therefore has to be sent and checked
  // first.
  static bool Received(const std::string& subject) {
    for (const std::string& m : server_->Messages())
      if (m.find("Subject: " + subject) != std::string::npos) return true;
    return false;
  }
  // The certificate is self-signed, so the certificate file itself serves as the CA file.
  static QString Ca() { return QString::fromStdString(server_->certificate().cert_path); }
  // The fingerprint is in the form with colons, the same form in which error messages show it.
  static QString Pin() { return QString::fromStdString(server_->certificate().sha256); }

  static test::TEximServer* server_;
  static std::string* start_error_;
  test::TTempDir tmp_;
  test::TLogCapture log_;
};
test::TEximServer* SmtpTlsTest::server_ = nullptr;
std::string* SmtpTlsTest::start_error_ = nullptr;

// The report itself, with the options as the file holds them.
TEST_F(SmtpTlsTest, ReportArrivesOverEachProtectedMode) {
  // The mode has to fit the port: 0 and 1 begin in plain text and switch with STARTTLS on the
  // submission port, while 2 expects TLS from the first byte and needs the TLS port.
  const struct {
    const char* name;
    int security;
    bool tls_port;
    bool pinned;  // else the CA file
  } cases[] = {
      {"starttls-when-offered", 0, false, false},
      {"starttls-required", 1, false, false},
      {"tls-from-start", 2, true, false},
      {"starttls-pinned", 1, false, true},
      {"tls-from-start-pinned", 2, true, true},
  };
  for (const auto& c : cases) {
    // New options for each case, so that only one of the two trust settings is ever filled. This
    // shows that a fingerprint is enough without a CA file, and the other way round.
    TOptions options;
    options.SMTPHost = QStringLiteral("127.0.0.1");
    options.SMTPPort = QString::number(c.tls_port ? server_->tls_port() : server_->submission_port());
    options.SMTPUser = QStringLiteral("zuser");
    options.SMTPPassword = QStringLiteral("zpass");
    options.SMTPUserAddress = QStringLiteral("backup@example.org");
    options.SMTPSecurity = c.security;
    (c.pinned ? options.SMTPCertSHA256 : options.SMTPCAFile) = c.pinned ? Pin() : Ca();
    TArhRecord task;
    task.Number = 1001;
    task.SendAddress = QStringLiteral("admin@example.org");
    task.SendSubj = QString::fromLatin1(c.name);
    QString error;
    EXPECT_TRUE(SendReport(QString(), task, false, options, QStringLiteral("ZEMBREL NOTIFICATION:x"), &error))
        << c.name << ": " << error.toStdString();
    EXPECT_TRUE(Received(c.name)) << c.name;
  }
  // Every one logged in over TLS.
  EXPECT_EQ(server_->Log().find("P=esmtpa "), std::string::npos) << server_->Log();
}

TEST_F(SmtpTlsTest, UntrustedCertificateIsRefusedWithItsFingerprint) {
  // The first three cases set neither a fingerprint nor a CA file, which leaves the system store,
  // where this certificate is unknown. The third shows that mode 0 does not fall back to a plain
  // connection when the certificate is refused.
  const struct {
    const char* name;
    int security;
    bool tls_port;
    QString pin;
  } cases[] = {
      {"starttls-system-store", 1, false, QString()},
      {"tls-system-store", 2, true, QString()},
      {"starttls-when-offered-system-store", 0, false, QString()},
      {"other-pin", 1, false, QStringLiteral("00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:"
                                             "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF")},
  };
  for (const auto& c : cases) {
    TSmtpServerAddress s = Server(c.tls_port ? server_->tls_port() : server_->submission_port(), c.security);
    s.tls.pinned_sha256 = c.pin;
    QString error, fingerprint;
    EXPECT_FALSE(SendSmtpMail(s, Message(QString::fromLatin1(c.name)), &error, &fingerprint)) << c.name;
    // The fingerprint named is the one the server presented, not the one configured; in the
    // "other-pin" case the two differ.
    EXPECT_TRUE(error.contains(Pin())) << c.name << ": " << error.toStdString();
    EXPECT_EQ(fingerprint, Pin()) << c.name;
    EXPECT_FALSE(Received(c.name)) << c.name;
  }
  // The fingerprint as users copy it: lower case, without colons.
  TSmtpServerAddress s = Server(server_->submission_port(), 1);
  s.tls.pinned_sha256 = Pin().remove(QLatin1Char(':')).toLower();
  QString error;
  EXPECT_TRUE(SendSmtpMail(s, Message(QStringLiteral("pin-plain-hex")), &error)) << error.toStdString();
}

TEST_F(SmtpTlsTest, RefusedLoginNamesTheServersReply) {
  TSmtpServerAddress s = Server(server_->submission_port(), 1);
  s.tls.ca_file = Ca();
  // Only the password is wrong; the CA file is right, so the connection gets past TLS and as far
  // as the login.
  s.password = QStringLiteral("wrong");
  QString error;
  EXPECT_FALSE(SendSmtpMail(s, Message(QStringLiteral("wrong-password")), &error));
  EXPECT_TRUE(error.contains(QLatin1String("535 Incorrect authentication data"))) << error.toStdString();
  // Both replies are expected in the one error: the refusal of the login, and the refusal of the
  // mail that was then tried without one.
  EXPECT_TRUE(error.contains(QLatin1String("authentication required"))) << error.toStdString();
  // The subject contains the same word, so the error must not quote the subject either.
  EXPECT_FALSE(error.contains(QLatin1String("wrong"))) << "the password is never named";
}

// A server without STARTTLS that asks for a login: the password stays home
// unless the options allow a plain login.
TEST_F(SmtpTlsTest, NoPasswordOverPlainConnectionUnlessAllowed) {
  // Both modes must fail and name STARTTLS: 1 insists on it, and 0 will not give the password
  // without it.
  for (const int security : {0, 1}) {
    QString error;
    const QString subject = QStringLiteral("plain-%1").arg(security);
    EXPECT_FALSE(SendSmtpMail(Server(server_->plain_port(), security), Message(subject), &error)) << security;
    EXPECT_TRUE(error.contains(QLatin1String("STARTTLS"))) << security << ": " << error.toStdString();
    EXPECT_FALSE(Received(subject.toStdString())) << security;
  }
  const std::string log = server_->Log();
  const std::string auth_on_plain = "AUTH command on port " + std::to_string(server_->plain_port());
  EXPECT_EQ(log.find(auth_on_plain), std::string::npos) << log;
  EXPECT_EQ(log.find("authenticator failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("A=login"), std::string::npos) << log;
  // The client did get as far as naming a recipient without logging in, and it was the server that
  // turned it away.
  EXPECT_NE(log.find("rejected RCPT <admin@example.org>: authentication required"), std::string::npos) << log;
  // 3 sends it in the clear, as old internal servers need.
  QString error;
  EXPECT_TRUE(SendSmtpMail(Server(server_->plain_port(), 3), Message(QStringLiteral("plain-3")), &error))
      << error.toStdString();
  EXPECT_TRUE(Received("plain-3"));
  // The same text that had to be absent above is now present, which shows that the earlier search
  // was for something the server really writes.
  EXPECT_NE(server_->Log().find(auth_on_plain), std::string::npos) << server_->Log();
  EXPECT_NE(server_->Log().find("P=esmtpa "), std::string::npos) << server_->Log();
}

}  // namespace
}  // namespace zem
