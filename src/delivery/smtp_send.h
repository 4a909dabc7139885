// One message through the program's SMTP client (libcurl).
#pragma once

#include <QString>
#include <memory>

#include "delivery/tls_check.h"

namespace zem {

struct TMailMessage;

// SMTPSecurity: how the connection to the mail server is protected.
enum : int {
  // STARTTLS whenever the server offers it; a login (the password) only
  // over a protected connection, so a server without STARTTLS gets the
  // message without one.
  kSmtpStartTlsWhenOffered = 0,
  kSmtpStartTlsRequired = 1,  // no STARTTLS, no message
  kSmtpTlsFromStart = 2,      // TLS from the first byte (usually port 465)
  kSmtpNoTls = 3,             // plain, the password too: old internal servers
};

struct TSmtpServerAddress {
  QString host;
  int port = 25;
  QString user;  // empty: no login
  QString password;
  int security = kSmtpStartTlsWhenOffered;
  TTlsPeerCheck tls;
};

// Connects with the delivery time-outs, protects the connection as security
// asks (the certificate checked by tls), logs in by AUTH LOGIN when a user is
// set (a refused login falls back to sending without one; its reply is
// named when that fails too), sends and disconnects. Any thread; logs
// nothing. True when the server took the message; else false with the
// reason in *error_text and, when the server's certificate was refused, its
// fingerprint in *refused_fingerprint.
[[nodiscard]] bool SendSmtpMail(const TSmtpServerAddress& server, const TMailMessage& message, QString* error_text,
                  QString* refused_fingerprint = nullptr);

}  // namespace zem
