// One message through the program's SMTP client (libcurl), and the options
// dialog's SMTP test built on it, which runs on a helper thread so the
// window, the scheduler tick and the runs' bookings go on meanwhile.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace zem {

struct TMailMessage;

struct TSmtpServerAddress {
  QString host;
  int port = 25;
  QString user;  // empty: no login
  QString password;
};

// Connects with the delivery time-outs, logs in by AUTH LOGIN when a user is
// set (a refused login falls back to sending without one), sends and
// disconnects. Any thread; logs nothing. True when the server took the
// message; else false with the reason in *error_text.
bool SendSmtpMail(const TSmtpServerAddress& server, const TMailMessage& message, QString* error_text);

// The SMTP settings as the dialog's fields hold them (not the saved ones).
struct TSmtpTestSettings {
  QString host;
  QString port;
  QString user;
  QString password;
  QString user_name;     // the sender's name
  QString user_address;  // the sender's address, also the recipient
};

// The port field as a number: a decimal integer from 1 to 65535, blanks at
// the ends allowed.
bool ParseSmtpPort(const QString& text, int* port);

// The test message: from and to the sender's address, subject "Zembrel SMTP
// Test Message", two body lines.
TMailMessage SmtpTestMessage(const TSmtpTestSettings& settings);

// Sends the test message, blocking; any thread. "SMTP Test OK", or "SMTP
// Test Fail: " with the reason (its first line break removed). The port must
// have been checked by ParseSmtpPort.
QString RunSmtpTest(const TSmtpTestSettings& settings, bool* ok);

// Runs RunSmtpTest on a helper thread of its own. Finished arrives on the
// thread that owns this object. Destroying the object while a test runs
// lets the test end on its own; nothing is reported then.
class TSmtpTestRun : public QObject {
  Q_OBJECT
 public:
  explicit TSmtpTestRun(QObject* parent = nullptr);
  ~TSmtpTestRun() override;

  // False (nothing started) when the port is not a number or a test runs.
  bool Start(const TSmtpTestSettings& settings);
  bool running() const { return running_; }

 signals:
  void Finished(bool ok, const QString& text);

 private:
  bool running_ = false;
};

}  // namespace zem
