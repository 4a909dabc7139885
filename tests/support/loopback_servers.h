// Real servers on 127.0.0.1 for tests: the Python scripts of
// tests/support/servers run by /usr/bin/python3 on a port the OS picks,
// started and stopped by this fixture (by their own process, nothing else).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zem::platform {
class TProcess;
}

namespace zem::test {

// Path of a script in tests/support/servers.
std::string ServerScript(const std::string& name);

// A port on 127.0.0.1 that nothing listens on (bound, then released).
int ClosedPort();

class TLoopbackServer {
 public:
  TLoopbackServer();
  ~TLoopbackServer();  // stops the server
  TLoopbackServer(const TLoopbackServer&) = delete;
  TLoopbackServer& operator=(const TLoopbackServer&) = delete;

  // Runs the script with args and waits (up to 20 s) for its "PORT <n>"
  // line. False with the reason (and the script's error output) otherwise.
  bool Start(const std::string& script, const std::vector<std::string>& args, std::string* error);
  void Stop();
  int port() const { return port_; }
  int pid() const;

 private:
  std::unique_ptr<platform::TProcess> process_;
  int port_ = 0;
};

struct TFtpServerOptions {
  std::string user = "zuser";
  std::string password = "zpass";
  bool mlsd = true;     // false: the server knows only LIST and MDTM
  bool silent = false;  // accepts connections and never answers
};

// An FTP server (pyftpdlib) serving root to one user.
class TFtpServer : public TLoopbackServer {
 public:
  bool Start(const std::string& root, const TFtpServerOptions& options, std::string* error);
};

// An SMTP server (aiosmtpd) that stores each message as N.eml in maildir.
struct TReceivedMail {
  std::string data;                     // the message as received
  std::vector<std::string> recipients;  // envelope recipients
  std::string from;                     // envelope sender
};

class TSmtpServer : public TLoopbackServer {
 public:
  // auth "user:password" offers AUTH LOGIN; empty offers no AUTH.
  bool Start(const std::string& maildir, const std::string& auth, bool auth_required, std::string* error);
  // The messages received so far, in order.
  std::vector<TReceivedMail> Messages() const;

 private:
  std::string maildir_;
};

}  // namespace zem::test
