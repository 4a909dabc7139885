// Process-wide settings of the delivery layer: network time-outs and the
// outside programs it starts. The defaults suit real use; tests shorten the
// waits and point the programs at stand-ins.
#pragma once

#include <QString>
#include <QStringList>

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
  // Network messages: arguments put before smbclient's -M, one argument
  // each, e.g. {"-I", "192.168.0.5", "-p", "1139"} to reach a host that name
  // resolution does not find.
  QStringList smbclient_arguments;
  // Code page the message text is converted to on the wire (Samba's "dos
  // charset"; receivers of Cyrillic text expect CP1251). Empty: whatever
  // smbclient's own smb.conf says, whose default CP850 has no Cyrillic.
  QString smbclient_dos_charset = QStringLiteral("CP1251");
  // SFTP host keys: the known_hosts file; empty: ~/.ssh/known_hosts.
  QString known_hosts_file;
  // Test hook: upload speed limit in bytes per second, 0 = none.
  long long max_send_speed = 0;
};

// A copy of the current settings; safe from any thread.
TDeliverySettings DeliverySettings();
// Replaces them; set before workers start (tests, start-up).
void SetDeliverySettings(const TDeliverySettings& settings);

}  // namespace zem
