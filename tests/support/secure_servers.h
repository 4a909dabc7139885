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

// A certificate for 127.0.0.1 and localhost, made by openssl in folder:
// <name>-cert.pem and <name>-key.pem. Self-signed (the cert file is then
// also its own CA file) unless ca is given, which then signs it.
struct TTestCertificate {
  std::string cert_path;
  std::string key_path;
  std::string sha256;  // "AB:CD:..." as openssl prints it
  bool Make(const std::string& folder, const std::string& name, std::string* error,
            const TTestCertificate* ca = nullptr);
  // A CA of its own name ("Zembrel test CA") that can sign others.
  bool MakeCa(const std::string& folder, const std::string& name, std::string* error);
};

// Exim with three ports: submission (STARTTLS, AUTH LOGIN only after it,
// no mail without a login), TLS from the start (AUTH LOGIN, login
// required) and plain (no STARTTLS, AUTH LOGIN offered, login required).
// The one user is zuser with the password zpass. Messages stay in the
// spool (nothing is delivered). Each AUTH command a client sends puts
// "AUTH command on port N" in the log.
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

// A local account for the FTP and SSH servers, which log in real users
// only: made with useradd (home folder home, shell /bin/sh, password
// "zpass") and removed with userdel at the end.
class TTestUser {
 public:
  TTestUser() = default;
  ~TTestUser();
  TTestUser(const TTestUser&) = delete;
  TTestUser& operator=(const TTestUser&) = delete;
  bool Make(const std::string& home, std::string* error);
  const std::string& name() const { return name_; }
  const std::string& home() const { return home_; }
  static const char* password() { return "zpass"; }

 private:
  std::string name_;
  std::string home_;
};

// vsftpd with TLS required for logins and data (explicit, AUTH TLS), or
// TLS from the start (implicit), serving the test user's home folder. Its
// certificate is signed by a private test CA, which no system store holds.
class TVsftpdServer {
 public:
  TVsftpdServer();
  ~TVsftpdServer();
  TVsftpdServer(const TVsftpdServer&) = delete;
  TVsftpdServer& operator=(const TVsftpdServer&) = delete;

  bool Start(bool implicit_tls, std::string* error);
  void Stop();
  int port() const { return port_; }
  const TTestUser& user() const { return user_; }
  const TTestCertificate& certificate() const { return cert_; }
  const TTestCertificate& ca() const { return ca_; }
  std::string Log() const;

 private:
  std::unique_ptr<TTempDir> dir_;
  std::unique_ptr<platform::TProcess> process_;
  TTestUser user_;
  TTestCertificate ca_;
  TTestCertificate cert_;
  int port_ = 0;
};

// OpenSSH's sshd (sshd -f CONFIG -D) with its own ed25519 host key and the
// internal SFTP server; the test user logs in with the password or with
// key_path(), an ed25519 key protected by key_passphrase(). Without
// may_rename the SFTP server refuses every rename, as some hosting
// accounts do.
class TSshServer {
 public:
  TSshServer();
  ~TSshServer();
  TSshServer(const TSshServer&) = delete;
  TSshServer& operator=(const TSshServer&) = delete;

  bool Start(std::string* error, bool may_rename = true);
  void Stop();
  int port() const { return port_; }
  const TTestUser& user() const { return user_; }
  const std::string& key_path() const { return key_path_; }
  static const char* key_passphrase() { return "kpass"; }
  // "SHA256:..." as ssh-keygen -l prints it.
  const std::string& host_fingerprint() const { return host_fingerprint_; }
  // The known_hosts line for this server ("[127.0.0.1]:port type key").
  std::string KnownHostsLine() const;
  // The same for another key of the same type: what a changed host key
  // looks like to a client that knew the old one.
  std::string OtherKnownHostsLine(std::string* error) const;
  std::string Log() const;

 private:
  std::unique_ptr<TTempDir> dir_;
  std::unique_ptr<platform::TProcess> process_;
  TTestUser user_;
  std::string key_path_;
  std::string host_public_;  // "type base64"
  std::string host_fingerprint_;
  int port_ = 0;
};

}  // namespace zem::test
