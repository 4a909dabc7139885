// The SMTP test of the options against a real aiosmtpd server on 127.0.0.1,
// blocking and on its helper thread.
#include "appcore/smtp_test.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "delivery/mail_message.h"
#include "delivery/delivery_test_util.h"
#include "support/event_loop.h"
#include "support/loopback_servers.h"
#include "support/temp_dir.h"

namespace zem {
namespace {

using test::TSmtpServer;
using test::TTempDir;

// Runs the blocking RunSmtpTest and the threaded TSmtpTestRun against listeners on the loopback
// address and checks the result text, the mail the server received and the port parser. The server
// cases start from the complete settings built here and spoil at most one thing, so a failure can
// be put down to that one thing. Blocking cases look at the server's messages after the call has
// returned. The threaded case has to turn the event loop until Finished arrives, and keeps its
// listener alive until then.
TSmtpTestSettings Settings(int port) {
  TSmtpTestSettings s;
  s.host = QStringLiteral("127.0.0.1");
  s.port = QString::number(port);
  s.user = QStringLiteral("zuser");
  s.password = QStringLiteral("zsecret");
  s.user_name = QStringLiteral("Резервное копирование");
  s.user_address = QStringLiteral("backup@example.org");
  s.security = kSmtpNoTls;  // aiosmtpd here has no TLS
  return s;
}

TEST(SmtpPort, OnlyDecimalPortNumbers) {
  // Blanks around the number are dropped, as " 2525 " shows, but a blank inside it is refused. The
  // last text is 25 in Arabic-Indic digits, which a Unicode digit check would let through. 65535
  // and 65536 stand on both sides of the 16-bit limit.
  const struct {
    const char* text;
    int port;  // 0: refused
  } cases[] = {{"25", 25}, {" 2525 ", 2525}, {"65535", 65535}, {"", 0},      {"25x", 0}, {"0x19", 0},
               {"-25", 0}, {"+25", 0},       {"0", 0},         {"65536", 0}, {"2 5", 0}, {"٢٥", 0}};
  for (const auto& c : cases) {
    // Starts at a value no case expects, so a parser that reports success without writing the port
    // is caught.
    int port = -1;
    const bool ok = ParseSmtpPort(QString::fromUtf8(c.text), &port);
    EXPECT_EQ(ok, c.port != 0) << c.text;
    if (ok) {
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

TEST(SmtpTest, SendsTheTestMessageToTheSenderItself) {
  TTempDir mail;
  TSmtpServer server;
  std::string error;
  ASSERT_TRUE(server.Start(mail.path(), "zuser:zsecret", /*auth_required=*/true, &error)) << error;
  test::TLogCapture log;
  bool ok = false;
  EXPECT_EQ(RunSmtpTest(Settings(server.port()), &ok), QStringLiteral("SMTP Test OK"));
  EXPECT_TRUE(ok);
  const auto mails = server.Messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].from, "backup@example.org");
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"backup@example.org"});
  const std::string& data = mails[0].data;
  EXPECT_NE(data.find("Subject: Zembrel SMTP Test Message\r\n"), std::string::npos) << data;
  const size_t body = data.find("\r\n\r\n");
  // Must stop here when the blank line is missing: npos + 4 wraps round to 3, and the check below
  // would decode the headers as the body.
  ASSERT_NE(body, std::string::npos) << data;
  // The 4 skips the blank line itself. The body travels as base64, and fromBase64 passes over the
  // line breaks within it.
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(data.substr(body + 4))),
            QByteArray("---------Zembrel SMTP Test Message------------\r\nSMTP Test: Ok\r\n"))
      << data;
  EXPECT_NE(data.find("=?UTF-8?B?"), std::string::npos) << "the Cyrillic sender name is encoded\n" << data;
  EXPECT_TRUE(log.Lines().isEmpty()) << "the test logs nothing: " << log.All().toStdString();
}

TEST(SmtpTest, FailuresNameTheReason) {
  test::TFastTimeouts fast(3);
  TTempDir mail;
  TSmtpServer required, optional;
  // Gives each server a folder of its own, so that their messages can be counted apart at the end.
  mail.Write("r/.keep", "");
  mail.Write("o/.keep", "");
  std::string error;
  ASSERT_TRUE(required.Start(mail.File("r"), "zuser:zsecret", true, &error)) << error;
  ASSERT_TRUE(optional.Start(mail.File("o"), "zuser:zsecret", false, &error)) << error;
  struct TCase {
    const char* name;
    TSmtpTestSettings settings;
    // The parts leave out the first letter because the search is case-sensitive: "onnect" fits
    // both "Connect" and "connect".
    const char* result_part;  // nullptr: "SMTP Test OK"
  };
  TSmtpTestSettings wrong = Settings(required.port());
  wrong.password = QStringLiteral("wrong");
  TSmtpTestSettings wrong_but_optional = Settings(optional.port());
  wrong_but_optional.password = QStringLiteral("wrong");
  TSmtpTestSettings no_address = Settings(optional.port());
  no_address.user_address.clear();
  const TCase cases[] = {
      {"login_refused_and_required", wrong, "uthentication"},
      {"login_refused_then_sent_without", wrong_but_optional, nullptr},
      {"closed_port", Settings(test::ClosedPort()), "onnect"},
      {"no_sender_address", no_address, "recipient"},
  };
  for (const TCase& c : cases) {
    // Starts as true so that a failure which leaves the flag untouched shows up. For the case that
    // succeeds, the result text is the stronger check.
    bool ok = true;
    const QString text = RunSmtpTest(c.settings, &ok);
    if (!c.result_part) {
      EXPECT_TRUE(ok) << c.name << ": " << text.toStdString();
      EXPECT_EQ(text, QStringLiteral("SMTP Test OK")) << c.name;
      continue;
    }
    EXPECT_FALSE(ok) << c.name;
    EXPECT_TRUE(text.startsWith(QStringLiteral("SMTP Test Fail: "))) << c.name << ": " << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(c.result_part))) << c.name << ": " << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << c.name;
  }
  EXPECT_TRUE(required.Messages().empty());
  // Two cases use this server, the wrong password and the missing sender address. One message
  // means that the second was given up before anything was sent.
  EXPECT_EQ(optional.Messages().size(), 1u);
}

// A server that takes the connection and never greets: the test gives up
// after the connect time-out, and meanwhile the caller's event loop runs.
TEST(SmtpTest, HelperThreadLeavesTheEventLoopFree) {
  test::App();
  test::TFastTimeouts fast(1);
  auto listener = std::make_unique<test::TSilentListener>();
  ASSERT_NE(listener->port(), 0);

  TSmtpTestRun run;
  bool finished = false, ok = true;
  QString text;
  QObject::connect(&run, &TSmtpTestRun::Finished, [&](bool r, const QString& t) {
    finished = true;
    ok = r;
    text = t;
  });
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // Only ticks before the end count; later ones would prove nothing about the time the test was
    // running.
    if (!finished) ++ticks;
  });
  tick.start(20);
  ASSERT_TRUE(run.Start(Settings(listener->port())));
  EXPECT_TRUE(run.running());
  EXPECT_FALSE(finished) << "Start returns at once";
  EXPECT_FALSE(run.Start(Settings(listener->port()))) << "one test at a time";
  ASSERT_TRUE(test::Until([&] { return finished; }, 20000));
  // Released only now: closing the listener earlier could end the attempt with a broken connection
  // instead of a time-out.
  listener.reset();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(text.startsWith(QStringLiteral("SMTP Test Fail: "))) << text.toStdString();
  EXPECT_GE(ticks, 1) << "the event loop did not turn while the test ran";
  EXPECT_FALSE(run.running());

  // The run is idle again, as just checked, so this refusal comes from the port text and not from
  // the rule of one test at a time.
  TSmtpTestSettings bad = Settings(25);
  bad.port = QStringLiteral("25x");
  EXPECT_FALSE(run.Start(bad)) << "no connection for a port that is no number";
}

}  // namespace
}  // namespace zem
