// Servers that speak TLS or SSH for the transport-security tests, each a
// real Debian program run as a plain process on 127.0.0.1 with its own
// configuration in a temporary folder, on ports chosen at run time, and
// stopped with its whole process group: Exim (mail), vsftpd (FTP over TLS),
// OpenSSH's sshd (SFTP). Every one needs root here.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zem::platform {
class TProcess;
}

namespace zem::test {

class TTempDir;

// A self-signed certificate for 127.0.0.1 and localhost, made by openssl
// in folder: cert.pem (also usable as its own CA file) and key.pem.
struct TTestCertificate {
  std::string cert_path;
  std::string key_path;
  std::string sha256;  // "AB:CD:..." as openssl prints it
  bool Make(const std::string& folder, const std::string& name, std::string* error);
};

// Exim with three ports: submission (STARTTLS, AUTH LOGIN only after it,
// no mail without a login), TLS from the start (AUTH LOGIN, login
// required) and plain (no STARTTLS, AUTH LOGIN offered, login required).
// The one user is zuser with the password zpass. Messages stay in the
// spool (nothing is delivered).
class TEximServer {
 public:
  TEximServer();
  ~TEximServer();
  TEximServer(const TEximServer&) = delete;
  TEximServer& operator=(const TEximServer&) = delete;

  bool Start(std::string* error);
  void Stop();
  int submission_port() const { return ports_[0]; }
  int tls_port() const { return ports_[1]; }
  int plain_port() const { return ports_[2]; }
  const TTestCertificate& certificate() const { return cert_; }
  // Bodies (headers and text) of the messages received so far.
  std::vector<std::string> Messages() const;
  // Exim's main log.
  std::string Log() const;

 private:
  std::unique_ptr<TTempDir> dir_;
  std::unique_ptr<platform::TProcess> process_;
  TTestCertificate cert_;
  int ports_[3] = {0, 0, 0};
};

}  // namespace zem::test
