// E-mail reports against a real aiosmtpd server on 127.0.0.1; what arrived
// is read back with Python's e-mail parser.
#include "delivery/mail_report.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "core/options.h"
#include "delivery/mail_message.h"
#include "delivery_test_util.h"
#include "platform/process.h"
#include "support/loopback_servers.h"
#include "support/temp_dir.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

using test::TSmtpServer;
using test::TTempDir;

// Writes the message to a file in tmp, runs the parsing script on it and returns the JSON object
// the script prints. A non-zero exit is recorded as a test failure but does not stop the caller.
// Output that is not JSON gives an empty object, so later lookups yield empty values instead of
// crashing.
QJsonObject ParseMail(const std::string& data, const TTempDir& tmp) {
  // The counter outlives the call, so a second mail in the same directory becomes parsed2.eml and
  // does not overwrite parsed1.eml.
  static int n = 0;
  const std::string name = "parsed" + std::to_string(++n) + ".eml";
  tmp.Write(name, data);
  platform::TProcessOptions o;
  o.output = platform::TChildOutput::kCapture;
  const platform::TRunOutcome r =
      platform::RunToEnd({"/usr/bin/python3", test::ServerScript("parse_mail.py"), tmp.File(name)}, o, 30000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

// The fixture prepares directories, options and a log capture, but leaves the server stopped:
// tests differ in whether a login is offered or required, so each one starts the server in the
// mode it needs.
class MailReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The report looks for its body template and the log file under this directory, so it has to
    // be set before a report is made. Tests plant those files by writing to home/ in tmp_.
    setenv("ZEMBREL_HOME", tmp_.File("home").c_str(), 1);
    tmp_.Write("home/.keep", "");
    tmp_.Write("mail/.keep", "");
  }
  void TearDown() override { unsetenv("ZEMBREL_HOME"); }

  // Starts the server with mail/ as its directory and points options_ at it. auth is
  // "user:password", or empty for a server that offers no login; required makes the server refuse
  // mail from a client that has not logged in. Call it before reading server_.port() or changing
  // single options, because it overwrites the SMTP fields.
  void StartServer(const std::string& auth = {}, bool required = false) {
    std::string error;
    ASSERT_TRUE(server_.Start(tmp_.File("mail"), auth, required, &error)) << error;
    options_.SMTPHost = QStringLiteral("127.0.0.1");
    options_.SMTPPort = QString::number(server_.port());
    options_.SMTPUser = QStringLiteral("zuser");
    options_.SMTPPassword = QStringLiteral("zsecret");
    options_.SMTPUserAddress = QStringLiteral("backup@example.org");
    options_.SMTPUserName = QStringLiteral("Backup robot");
    options_.SMTPSecurity = 3;  // this server has no TLS
  }

  // The base task that tests vary. SE_When 2 reports success and failure alike, so a test about
  // something else gets its mail whatever outcome it passes. Number 1005 is what [Num] expands to,
  // and it also names the body template, 1005.bdy.
  TArhRecord Task() {
    TArhRecord task;
    task.Number = 1005;
    task.SendEMail = true;
    task.SE_When = 2;
    task.SendAddress = QStringLiteral("admin@example.org");
    task.SendSubj = QStringLiteral("Report [Num]");
    task.Description = QStringLiteral("Documents");
    task.FileMsk_Prefix = QStringLiteral("Docs_");
    return task;
  }

  // Declared first and so destroyed last: the directory outlives the server that was given mail/
  // inside it.
  TTempDir tmp_;
  TSmtpServer server_;
  TOptions options_;
  test::TLogCapture log_;
};

// SE_When picks the outcomes that are reported.
TEST_F(MailReportTest, SendWhenSelectsOutcomes) {
  StartServer();
  struct TCase {
    int when;
    bool failed;
    bool sent;
  };
  // All six combinations: 0 reports successes, 1 reports failures, 2 reports both. The expected
  // total after each row is 1, 1, 1, 2, 3, 4.
  const TCase cases[] = {{0, false, true}, {0, true, false}, {1, false, false},
                         {1, true, true},  {2, false, true}, {2, true, true}};
  // A running total, because the server keeps earlier messages between the cases.
  size_t expected = 0;
  for (const TCase& c : cases) {
    TArhRecord task = Task();
    task.SE_When = c.when;
    NotifyRunEnd(c.failed, QStringLiteral("line"), QString(), task, options_);
    if (c.sent) ++expected;
    // There is no waiting here: the check relies on NotifyRunEnd returning only when the sending
    // is over.
    EXPECT_EQ(server_.Messages().size(), expected) << "SE_When " << c.when << " failed " << c.failed;
  }
  TArhRecord off = Task();
  // SE_When is still 2 and the run failed, so SendEMail alone holds this report back.
  off.SendEMail = false;
  NotifyRunEnd(true, QStringLiteral("line"), QString(), off, options_);
  EXPECT_EQ(server_.Messages().size(), expected);
}

// The default protection against a server without STARTTLS that offers a
// login but takes mail without one: the report goes, the password stays
// home; only SMTPSecurity=3 logs in over the plain connection.
TEST_F(MailReportTest, DefaultProtectionSendsNoPasswordOverAPlainConnection) {
  StartServer("zuser:zsecret", /*required=*/false);
  // The server writes this file when a client logs in, so its absence shows that no login was
  // tried.
  const std::string auth_log = tmp_.File("mail/auth.log");
  // The order matters: the missing auth.log can only be checked before the pass with 3 creates it.
  // The message counts, 1 and then 2, depend on the same order.
  for (const int security : {0, 3}) {
    options_.SMTPSecurity = security;
    TArhRecord task = Task();
    QString error;
    EXPECT_TRUE(SendReport(QString(), task, false, options_, QStringLiteral("ZEMBREL NOTIFICATION:x"), &error))
        << security << ": " << error.toStdString();
    EXPECT_EQ(server_.Messages().size(), security == 0 ? 1u : 2u);
    if (security == 0) EXPECT_FALSE(std::filesystem::exists(auth_log)) << tmp_.Read("mail/auth.log");
  }
  // Exactly one line: the pass with 3 logged in once, and the pass with 0 added nothing.
  EXPECT_EQ(tmp_.Read("mail/auth.log"), "AUTH LOGIN zuser\n");
}

// The whole report through AUTH LOGIN: two recipients, Cyrillic subject and
// sender, body file with tokens, log and archive attached byte for byte.
TEST_F(MailReportTest, FullReportArrivesIntact) {
  StartServer("zuser:zsecret", /*required=*/true);
  options_.SMTPUserName = QStringLiteral("Резервное копирование");
  options_.TempPath = QStringLiteral("/var/tmp/z");
  // The template mixes the case of its tokens on purpose. [Source] expands to the temporary path
  // and [TmpPath] to nothing; the closing | makes that empty value visible in the expected body.
  tmp_.Write("home/1005.bdy",
             "Задание [num]: [Description]\nАрхив [ZipName]\nTemp=[Source] tmp=[TmpPath]|\n");
  const std::string log_bytes = "05.02.2005 10:00:00:[1005][I] Начало\r\n";
  tmp_.Write("home/Zembrel.log", log_bytes);
  std::string archive_bytes;
  // 7919 is odd, so any 256 consecutive values of i give every byte value once, NUL, CR and LF
  // included; the sequence starts 0, 239, 222. The arithmetic has to be unsigned: 299999 * 7919 is
  // 2375692081, more than a 32-bit int holds.
  for (unsigned i = 0; i < 300000; ++i) archive_bytes += static_cast<char>((i * 7919u) % 256u);
  tmp_.Write("out/Архив_2005.zip", archive_bytes);
  const QString archive = QString::fromStdString(tmp_.File("out/Архив_2005.zip"));

  TArhRecord task = Task();
  task.SendAddress = QStringLiteral("admin@example.org, second@example.org");
  // Long and not ASCII, so the header has to be encoded and folded over several lines; the parser
  // must then join it without losing or adding a blank.
  task.SendSubj = QStringLiteral(
      "Отчёт о копировании задания [Num] — [Prefix] и ещё много слов, чтобы заголовок был длинным");
  task.SendLog = true;
  task.SendZip = true;
  NotifyRunEnd(false, QStringLiteral("05.02.2005 10:01:00:[1005][I] Задание выполнено"), archive, task,
               options_);

  const auto mails = server_.Messages();
  ASSERT_EQ(mails.size(), 1u) << log_.All().toStdString();
  // Recipients and sender here are what the client told the server in the SMTP dialogue; the
  // headers are checked separately through the parser.
  EXPECT_EQ(mails[0].recipients, (std::vector<std::string>{"admin@example.org", "second@example.org"}));
  EXPECT_EQ(mails[0].from, "backup@example.org");
  // The limit covers the whole message, so it tests the folding of headers and the line length of
  // the encoded attachments together.
  for (const QString& line : QString::fromStdString(mails[0].data).split(QStringLiteral("\r\n")))
    EXPECT_LE(line.size(), 78) << line.toStdString();
  const QJsonObject m = ParseMail(mails[0].data, tmp_);
  // Python's parser accepts malformed mail and notes what was wrong as defects, so a readable
  // result alone would not prove that the message is well formed.
  EXPECT_TRUE(m["defects"].toArray().isEmpty());
  EXPECT_EQ(m["subject"].toString(),
            QStringLiteral(
                "Отчёт о копировании задания 1005 — Docs_ и ещё много слов, чтобы заголовок был длинным"));
  EXPECT_EQ(m["from_name"].toString(), QStringLiteral("Резервное копирование"));
  EXPECT_EQ(m["mailer"].toString(), QStringLiteral("Zembrel"));
  // The notification line comes first, then the expanded template, whose \n line ends have become
  // \r\n.
  EXPECT_EQ(m["body"].toString(),
            QStringLiteral("ZEMBREL NOTIFICATION:05.02.2005 10:01:00:[1005][I] Задание выполнено\r\n"
                           "Задание 1005: Documents\r\nАрхив ") +
                archive + QStringLiteral("\r\nTemp=/var/tmp/z tmp=|\r\n"));
  // The log comes before the archive. The script passes contents as base64 because JSON strings
  // cannot carry arbitrary bytes.
  const QJsonArray att = m["attachments"].toArray();
  ASSERT_EQ(att.size(), 2);
  EXPECT_EQ(att[0].toObject()["filename"].toString(), QStringLiteral("Zembrel.log"));
  EXPECT_EQ(QByteArray::fromBase64(att[0].toObject()["data"].toString().toLatin1()).toStdString(), log_bytes);
  EXPECT_EQ(att[1].toObject()["filename"].toString(), QStringLiteral("Архив_2005.zip"));
  EXPECT_EQ(QByteArray::fromBase64(att[1].toObject()["data"].toString().toLatin1()).toStdString(),
            archive_bytes);

  // The leading blank belongs to the logged text: with the one after the colon, the log line has
  // two blanks before the opening quote.
  const QString address = QStringLiteral(" \"admin@example.org, second@example.org\"");
  EXPECT_TRUE(log_.Has(QStringLiteral("[I] Начало отсылки E-mail на адрес: ") + address));
  EXPECT_TRUE(log_.Has(QStringLiteral("[I] Успешное подключение SMTP")));
  EXPECT_TRUE(log_.Has(QStringLiteral("[I] Успешное завершение отсылки E-mail на: ") + address));
  // The sending's progress is the mail's text; the FTP text is not touched.
  EXPECT_TRUE(task.MailStatusText.get().startsWith(QStringLiteral("SMTP Send: ")))
      << task.MailStatusText.get().toStdString();
  EXPECT_TRUE(task.FtpStatusText.get().isEmpty()) << task.FtpStatusText.get().toStdString();
  EXPECT_FALSE(log_.All().contains(QLatin1String("zsecret")));
}

// Recipients with display names reach the server as their addresses alone
// and the reader's To: line with their names; a list that cannot be read
// sends nothing and says which item is wrong.
TEST_F(MailReportTest, RecipientsWithDisplayNames) {
  StartServer();
  TArhRecord task = Task();
  // Three recipients, not four: the comma in "Doe, John" is inside quotes and does not separate,
  // while ";" and "," outside them both do.
  task.SendAddress =
      QStringLiteral("\"Doe, John\" <john@example.org>; jane@example.org, Иван Петров <ivan@example.org>");
  NotifyRunEnd(false, QStringLiteral("line"), QString(), task, options_);
  const auto mails = server_.Messages();
  ASSERT_EQ(mails.size(), 1u) << log_.All().toStdString();
  EXPECT_EQ(mails[0].recipients,
            (std::vector<std::string>{"john@example.org", "jane@example.org", "ivan@example.org"}));
  const QJsonObject m = ParseMail(mails[0].data, tmp_);
  EXPECT_TRUE(m["defects"].toArray().isEmpty());
  EXPECT_EQ(m["to"].toArray(), (QJsonArray{"john@example.org", "jane@example.org", "ivan@example.org"}));
  // A recipient without a name gives an empty string, which keeps names and addresses matched by
  // index.
  EXPECT_EQ(m["to_names"].toArray(), (QJsonArray{"Doe, John", "", QStringLiteral("Иван Петров")}));

  // The quote before Doe is never closed, so that item cannot be read. Jane's address is good, yet
  // she gets nothing either: the count below stays at 1.
  task.SendAddress = QStringLiteral("jane@example.org, \"Doe, John <john@example.org>");
  NotifyRunEnd(false, QStringLiteral("line"), QString(), task, options_);
  EXPECT_EQ(server_.Messages().size(), 1u);
  // The doubled quote before Doe is right: one is the message's own, the other is the first
  // character of the faulty item.
  EXPECT_EQ(
      log_.Matching(QStringLiteral("[E] Ошибка отсылки E-mail на:  \"") + task.SendAddress.str() +
                    QStringLiteral("\" [Неверный адрес получателя \"\"Doe, John <john@example.org>\": "))
          .size(),
      1)
      << log_.All().toStdString();
}

// A failed run never carries the archive; the log goes with any outcome.
TEST_F(MailReportTest, FailedRunAttachesLogButNotArchive) {
  StartServer();
  tmp_.Write("home/Zembrel.log", "log");
  tmp_.Write("out/a.zip", "zip");
  TArhRecord task = Task();
  task.SendLog = true;
  task.SendZip = true;
  // The archive exists and SendZip is set, so only the failed outcome can be the reason for
  // leaving it out.
  NotifyRunEnd(true, QStringLiteral("err"), QString::fromStdString(tmp_.File("out/a.zip")), task, options_);
  const auto mails = server_.Messages();
  ASSERT_EQ(mails.size(), 1u);
  const QJsonArray att = ParseMail(mails[0].data, tmp_)["attachments"].toArray();
  ASSERT_EQ(att.size(), 1);
  EXPECT_EQ(att[0].toObject()["filename"].toString(), QStringLiteral("Zembrel.log"));
}

// A server without AUTH, or a refused login on a server that does not
// insist, still gets the report.
TEST_F(MailReportTest, LoginFallsBackToNoLogin) {
  struct TCase {
    const char* name;
    std::string auth;
    QString password;
  };
  const TCase cases[] = {{"no_auth_offered", "", QStringLiteral("zsecret")},
                         {"wrong_password", "zuser:zsecret", QStringLiteral("wrong")}};
  for (const TCase& c : cases) {
    // A server's login mode is fixed at its start, so each case needs a new one. On the first pass
    // nothing has been started yet, and Stop has to accept that.
    server_.Stop();
    // A fresh directory for each case keeps the expected count at 1.
    TTempDir maildir;
    std::string error;
    ASSERT_TRUE(server_.Start(maildir.path(), c.auth, false, &error)) << error;
    options_.SMTPHost = QStringLiteral("127.0.0.1");
    options_.SMTPPort = QString::number(server_.port());
    options_.SMTPUser = QStringLiteral("zuser");
    options_.SMTPPassword = c.password;
    options_.SMTPUserAddress = QStringLiteral("backup@example.org");
    // Without 3 the client would not try the login on this plain connection, and the wrong
    // password would never be refused.
    options_.SMTPSecurity = 3;
    TArhRecord task = Task();
    QString send_error;
    EXPECT_TRUE(
        SendReport(QString(), task, false, options_, QStringLiteral("ZEMBREL NOTIFICATION:x"), &send_error))
        << c.name << ": " << send_error.toStdString();
    EXPECT_EQ(server_.Messages().size(), 1u) << c.name;
  }
}

// Failures give the error line with the reason; the port case has none.
TEST_F(MailReportTest, FailuresAreLoggedWithReason) {
  test::TFastTimeouts fast(3);
  StartServer("zuser:zsecret", /*required=*/true);
  struct TCase {
    const char* name;
    QString port;
    QString password;
    bool with_missing_log;
    const char* reason_part;  // nullptr: empty brackets
  };
  // The reason parts lack their first letter so that they match with either capitalisation. The
  // missing_log_attachment case works because this test never writes home/Zembrel.log.
  const TCase cases[] = {
      {"login_required_and_refused", QString::number(server_.port()), QStringLiteral("wrong"), false,
       "uthentication"},
      {"closed_port", QString::number(test::ClosedPort()), QStringLiteral("zsecret"), false, "onnect"},
      {"missing_log_attachment", QString::number(server_.port()), QStringLiteral("zsecret"), true,
       "Zembrel.log"},
      {"port_not_a_number", QStringLiteral("25x"), QStringLiteral("zsecret"), false, nullptr},
  };
  for (const TCase& c : cases) {
    options_.SMTPPort = c.port;
    options_.SMTPPassword = c.password;
    TArhRecord task = Task();
    task.SendLog = c.with_missing_log;
    // The log keeps the lines of earlier cases; taking only those after this index lets each case
    // expect exactly one error.
    const qsizetype before = log_.Lines().size();
    NotifyRunEnd(false, QStringLiteral("ok"), QString(), task, options_);
    const QStringList lines = log_.Lines().mid(before);
    const QString head = QStringLiteral("[E] Ошибка отсылки E-mail на:  \"admin@example.org\" [");
    const QStringList errors = lines.filter(head);
    ASSERT_EQ(errors.size(), 1) << c.name << "\n" << lines.join(QLatin1Char('\n')).toStdString();
    if (c.reason_part)
      EXPECT_TRUE(errors[0].contains(QLatin1String(c.reason_part)))
          << c.name << ": " << errors[0].toStdString();
    else
      EXPECT_TRUE(errors[0].endsWith(head + QStringLiteral("]"))) << errors[0].toStdString();
  }
  // A missing attachment stops the whole mail; it is not sent without the file.
  EXPECT_TRUE(server_.Messages().empty());
  EXPECT_FALSE(log_.All().contains(QLatin1String("zsecret")));
}

// The description contains [Num], which must survive: inserted text is not searched for tokens
// again. Unknown tokens such as [Other] stay as written.
TEST(ReportTokensTest, ExpandsOnceIgnoringCase) {
  TArhRecord task;
  task.Number = 1001;
  task.Description = QStringLiteral("has [Num] inside");
  task.FileMsk_Prefix = QStringLiteral("P_");
  EXPECT_EQ(
      ExpandReportTokens(QStringLiteral("[zipname] [NUM] [Description] [prefix][TmpPath][Source] [Other]"),
                         task, QStringLiteral("/a/b.zip"), QStringLiteral("/tmp")),
      QStringLiteral("/a/b.zip 1001 has [Num] inside P_/tmp [Other]"));
}

TEST(MailMessageTest, HeaderValuesCannotAddHeaders) {
  // The CR LF pair becomes a single blank, so the text after it stays part of the same header.
  EXPECT_EQ(EncodeHeaderText(QStringLiteral("a\r\nBcc: x@y")), QByteArray("a Bcc: x@y"));
  TMailMessage m;
  m.from_address = QStringLiteral("a@b");
  m.recipients = SplitRecipients(QStringLiteral(" x@y ,, Name <z@w>"));
  EXPECT_EQ(m.recipients, (QStringList{QStringLiteral("x@y"), QStringLiteral("Name <z@w>")}));
  m.subject = QStringLiteral("s\nX-Evil: 1");
  m.attachments << QStringLiteral("/nonexistent/file.zip");
  // The missing file is reported when the source is constructed, before any data is read from it.
  EXPECT_THROW(TMimeSource source(m), EMailError);
  m.attachments.clear();
  TMimeSource source(m);
  const QByteArray data = source.ReadAll();
  EXPECT_FALSE(data.contains("\r\nX-Evil")) << data.toStdString();
  // Each recipient starts on its own line, and continuation lines begin with a blank so that they
  // still belong to To:.
  EXPECT_TRUE(data.contains("To: <x@y>,\r\n \"Name\"\r\n <z@w>\r\n")) << data.toStdString();
}

// Address lists as users write them: quoted names with commas, angle
// addresses, comments, ";" beside ","; each item reads back as it was.
TEST(MailMessageTest, AddressListsParseAsWritten) {
  struct TCase {
    const char* name;
    QString list;
    std::vector<std::pair<QString, QString>> want;  // name, address
  } cases[] = {
      {"quoted name with a comma",
       QStringLiteral("\"Doe, John\" <john@example.org>"),
       {{QStringLiteral("Doe, John"), QStringLiteral("john@example.org")}}},
      {"both separators and empty items",
       QStringLiteral(" a@x.org ;; b@x.org , ,Ivan  Petrov <ivan@x.org>;"),
       {{QString(), QStringLiteral("a@x.org")},
        {QString(), QStringLiteral("b@x.org")},
        {QStringLiteral("Ivan Petrov"), QStringLiteral("ivan@x.org")}}},
      {"escapes and brackets inside quotes",
       QStringLiteral("\"Say \\\"hi\\\" <now>; \\\\ ok\" <s@x.org>"),
       {{QStringLiteral("Say \"hi\" <now>; \\ ok"), QStringLiteral("s@x.org")}}},
      {"comment as the name",
       QStringLiteral("root@x.org (Сервер, главный)"),
       {{QStringLiteral("Сервер, главный"), QStringLiteral("root@x.org")}}},
      {"angle address alone", QStringLiteral("<only@x.org>"), {{QString(), QStringLiteral("only@x.org")}}},
  };
  for (const TCase& c : cases) {
    std::vector<TMailbox> boxes;
    QString error;
    ASSERT_TRUE(ParseMailboxList(c.list, &boxes, &error)) << c.name << ": " << error.toStdString();
    ASSERT_EQ(boxes.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].name, c.want[i].first) << c.name;
      EXPECT_EQ(boxes[i].address, c.want[i].second) << c.name;
      // The item form reads back to the same mailbox.
      std::vector<TMailbox> again;
      // RecipientText has to quote where needed: "Doe, John" written without quotes would be split
      // at its comma.
      ASSERT_TRUE(ParseMailboxList(RecipientText(boxes[i]), &again, &error)) << c.name;
      ASSERT_EQ(again.size(), 1u) << c.name;
      EXPECT_EQ(again[0].name, boxes[i].name) << c.name;
      EXPECT_EQ(MailAddressOf(RecipientText(boxes[i])), boxes[i].address) << c.name;
    }
  }
  // In order: an unclosed quote, an unclosed angle bracket, a name before an address without
  // brackets, text after the bracket, an empty address, and a comment with no address. One bad
  // item rejects the whole list, even after a good one.
  const QString bad[] = {
      QStringLiteral("ok@x.org, \"Doe, John <john@example.org>"),
      QStringLiteral("Name <a@x.org"),
      QStringLiteral("John Doe john@x.org"),
      QStringLiteral("<a@x.org> trailing"),
      QStringLiteral("Nobody <>"),
      QStringLiteral("(just a comment)"),
  };
  for (const QString& list : bad) {
    std::vector<TMailbox> boxes;
    QString error;
    EXPECT_FALSE(ParseMailboxList(list, &boxes, &error)) << list.toStdString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Неверный адрес получателя \""))) << error.toStdString();
    // SplitRecipients reports by exception what ParseMailboxList reports by returning false.
    EXPECT_THROW(SplitRecipients(list), EMailError) << list.toStdString();
  }
}

}  // namespace
}  // namespace zem
