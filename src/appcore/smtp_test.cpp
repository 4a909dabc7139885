/*
 * Tries out mail settings by sending one real message with them and turns the result into text.
 * Start refuses an unusable port, then gives a copy of the settings to a background call, where
 * RunSmtpTest builds the server address and the message and sends it. The result returns through
 * Finished, and running_ admits one test at a time per object.
 */
#include "appcore/smtp_test.h"

#include "appcore/background_call.h"
#include "delivery/mail_message.h"

namespace zem {

bool ParseSmtpPort(const QString& text, int* port) {
  const QString t = text.trimmed();
  // QChar::isDigit also accepts digits of other scripts, so the upper bound leaves just 0 to 9. A
  // sign fails here too; blank text passes the loop and fails in toInt.
  for (const QChar c : t)
    if (!c.isDigit() || c.unicode() > '9') return false;
  bool ok = false;
  const int value = t.toInt(&ok);
  if (!ok || value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

TMailMessage SmtpTestMessage(const TSmtpTestSettings& settings) {
  TMailMessage m;
  m.mailer = QStringLiteral("Zembrel");
  m.from_address = settings.user_address;
  m.from_name = settings.user_name;
  m.subject = QStringLiteral("Zembrel SMTP Test Message");
  if (!settings.user_address.trimmed().isEmpty()) m.recipients << settings.user_address.trimmed();
  m.body = QStringLiteral("---------Zembrel SMTP Test Message------------\r\nSMTP Test: Ok\r\n");
  return m;
}

QString RunSmtpTest(const TSmtpTestSettings& settings, bool* ok, QString* refused_fingerprint) {
  TSmtpServerAddress server;
  server.host = settings.host;
  (void)ParseSmtpPort(settings.port, &server.port);  // the caller checked it
  server.user = settings.user;
  server.password = settings.password;
  server.security = settings.security;
  server.tls = {settings.ca_file, settings.cert_sha256};
  QString error;
  *ok = SendSmtpMail(server, SmtpTestMessage(settings), &error, refused_fingerprint);
  if (*ok) return QStringLiteral("SMTP Test OK");
  const qsizetype br = error.indexOf(QLatin1Char('\n'));
  if (br >= 0) {
    // A carriage return before the break goes with it: "a\r\nb" becomes "ab".
    const bool cr = br > 0 && error[br - 1] == QLatin1Char('\r');
    error.remove(cr ? br - 1 : br, cr ? 2 : 1);
  }
  return QStringLiteral("SMTP Test Fail: ") + error;
}

TSmtpTestRun::TSmtpTestRun(QObject* parent) : QObject(parent) {}

// A running thread keeps its own copy of everything it needs and deletes
// itself at its end; its result no longer reaches this object.
TSmtpTestRun::~TSmtpTestRun() = default;

bool TSmtpTestRun::Start(const TSmtpTestSettings& settings) {
  int port = 0;
  if (running_ || !ParseSmtpPort(settings.port, &port)) return false;
  struct TOutcome {
    bool ok = false;
    QString text;
    QString fingerprint;
  };
  // Set before the call begins, so a second Start is refused at once. The completion handler
  // clears it before emitting, so a slot may start the next test.
  running_ = true;
  RunInBackground<TOutcome>(
      this,
      [settings] {
        TOutcome o;
        o.text = RunSmtpTest(settings, &o.ok, &o.fingerprint);
        return o;
      },
      [this](TOutcome o) {
        running_ = false;
        emit Finished(o.ok, o.text, o.fingerprint);
      });
  return true;
}

}  // namespace zem
