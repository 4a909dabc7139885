// Process-wide settings of the delivery layer: network time-outs and the
// outside programs it starts. The defaults suit real use; tests shorten the
// waits and point the programs at stand-ins.
#pragma once

#include <QString>

namespace zem {

struct TDeliverySettings {
  // FTP and SMTP: TCP connect plus the server's greeting.
  int connect_timeout_s = 30;
  // Longest wait for one reply on the control connection.
  int response_timeout_s = 60;
  // A transfer that moves no byte for this long is given up.
  int stall_timeout_s = 60;
  // Dial-up: longest wait for a connection to come up.
  int dial_timeout_s = 120;
  // Programs, found on PATH unless given with a folder.
  QString nmcli_program = QStringLiteral("nmcli");
  QString smbclient_program = QStringLiteral("smbclient");
  // Test hook: upload speed limit in bytes per second, 0 = none.
  long long max_send_speed = 0;
};

// A copy of the current settings; safe from any thread.
TDeliverySettings DeliverySettings();
// Replaces them; set before workers start (tests, start-up).
void SetDeliverySettings(const TDeliverySettings& settings);

}  // namespace zem
