// The options dialog's SMTP test: the settings as the dialog's fields hold
// them sent as one test message through the program's SMTP client, on a
// helper thread so the window, the scheduler tick and the runs' bookings go
// on meanwhile.
#pragma once

#include <QObject>
#include <QString>

#include "delivery/smtp_send.h"

namespace zem {

// The SMTP settings as the dialog's fields hold them (not the saved ones).
struct TSmtpTestSettings {
  QString host;
  QString port;
  QString user;
  QString password;
  QString user_name;     // the sender's name
  QString user_address;  // the sender's address, also the recipient
  int security = kSmtpStartTlsWhenOffered;
  QString ca_file;
  QString cert_sha256;
};

// The port field as a number: a decimal integer from 1 to 65535, blanks at
// the ends allowed.
[[nodiscard]] bool ParseSmtpPort(const QString& text, int* port);

// The test message: from and to the sender's address, subject "Zembrel SMTP
// Test Message", two body lines.
TMailMessage SmtpTestMessage(const TSmtpTestSettings& settings);

// Sends the test message, blocking; any thread. "SMTP Test OK", or "SMTP
// Test Fail: " with the reason (its first line break removed; a refused
// certificate's fingerprint also in *refused_fingerprint). The port must
// have been checked by ParseSmtpPort.
QString RunSmtpTest(const TSmtpTestSettings& settings, bool* ok, QString* refused_fingerprint = nullptr);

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
  // fingerprint: of a certificate that was not trusted, else empty.
  void Finished(bool ok, const QString& text, const QString& fingerprint);

 private:
  bool running_ = false;
};

}  // namespace zem
