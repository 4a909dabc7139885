#include "support/secure_servers.h"

#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "platform/process.h"
#include "support/loopback_servers.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Accepting(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// Polls ready until it answers true, the process ends, or 15 s pass.
bool WaitReady(platform::TProcess& process, const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    if (process.Finished()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool Run(const std::vector<std::string>& argv, std::string* out, std::string* error) {
  platform::TProcessOptions o;
  o.output = platform::TChildOutput::kCapture;
  const platform::TRunOutcome r = platform::RunToEnd(argv, o, 60000);
  if (r.exit_code != 0) {
    *error = argv[0] + " failed: " + r.err + r.out;
    return false;
  }
  if (out) *out = r.out;
  return true;
}

}  // namespace

bool TTestCertificate::Make(const std::string& folder, const std::string& name, std::string* error) {
  cert_path = folder + "/" + name + "-cert.pem";
  key_path = folder + "/" + name + "-key.pem";
  if (!Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key_path, "-out", cert_path, "-days", "2", "-subj", "/CN=localhost", "-addext",
            "subjectAltName=IP:127.0.0.1,DNS:localhost"},
           nullptr, error))
    return false;
  std::string out;
  if (!Run({"openssl", "x509", "-in", cert_path, "-noout", "-fingerprint", "-sha256"}, &out, error)) return false;
  const size_t eq = out.find('=');
  if (eq == std::string::npos) {
    *error = "no fingerprint in: " + out;
    return false;
  }
  sha256 = out.substr(eq + 1);
  while (!sha256.empty() && (sha256.back() == '\n' || sha256.back() == '\r')) sha256.pop_back();
  return true;
}

TEximServer::TEximServer() = default;
TEximServer::~TEximServer() { Stop(); }

bool TEximServer::Start(std::string* error) {
  Stop();
  dir_ = std::make_unique<TTempDir>();
  const std::string d = dir_->path();
  if (!cert_.Make(d, "exim", error)) return false;
  for (const char* sub : {"spool", "log"}) (void)platform::CreateFolders(d + "/" + sub);
  // Ports the OS picked may be taken again before Exim binds them: retry.
  for (int attempt = 0; attempt < 3; ++attempt) {
    for (int& p : ports_) p = ClosedPort();
    const std::string p1 = std::to_string(ports_[0]), p2 = std::to_string(ports_[1]),
                      p3 = std::to_string(ports_[2]);
    const std::string conf = d + "/exim.conf";
    std::ofstream(conf) << "primary_hostname = zembrel-test.local\n"
                           "exim_user = root\nexim_group = root\nnever_users =\n"
                           "keep_environment =\n"
                           "spool_directory = " << d << "/spool\n"
                           "log_file_path = " << d << "/log/%slog\n"
                           "pid_file_path = " << d << "/exim.pid\n"
                           "local_interfaces = <; 127.0.0.1." << p1 << " ; 127.0.0.1." << p2 << " ; 127.0.0.1." << p3 << "\n"
                           "daemon_smtp_ports = " << p1 << " : " << p2 << " : " << p3 << "\n"
                           "tls_on_connect_ports = " << p2 << "\n"
                           "tls_advertise_hosts = ${if ={$received_port}{" << p3 << "}{}{*}}\n"
                           "tls_certificate = " << cert_.cert_path << "\n"
                           "tls_privatekey = " << cert_.key_path << "\n"
                           // AUTH after TLS only, except on the plain port.
                           "auth_advertise_hosts = ${if or{{={$received_port}{" << p3 << "}}{!eq{$tls_in_cipher}{}}}{*}{}}\n"
                           "queue_only = true\nhost_lookup =\nrfc1413_hosts =\n"
                           "acl_smtp_rcpt = rcpt\n"
                           "begin acl\n"
                           "rcpt:\n  deny !authenticated = *\n       message = authentication required\n  accept\n"
                           "begin authenticators\n"
                           "login:\n  driver = plaintext\n  public_name = LOGIN\n"
                           "  server_prompts = Username:: : Password::\n"
                           "  server_condition = ${if and{{eq{$auth1}{zuser}}{eq{$auth2}{zpass}}}}\n"
                           "  server_set_id = $auth1\n";
    process_ = std::make_unique<platform::TProcess>();
    platform::TProcessOptions options;
    options.output = platform::TChildOutput::kCapture;
    const platform::Status s = process_->Start({"/usr/sbin/exim4", "-C", conf, "-bdf"}, options);
    if (!s.ok()) {
      *error = s.message();
      process_.reset();
      return false;
    }
    if (WaitReady(*process_, [&] {
          return Log().find("daemon started") != std::string::npos && Accepting(ports_[0]) &&
                 Accepting(ports_[1]) && Accepting(ports_[2]);
        }))
      return true;
    *error = "exim did not start: " + process_->error_output() + Log();
    process_->Stop(2000);
    process_.reset();
  }
  return false;
}

void TEximServer::Stop() {
  if (process_) {
    if (!process_->Finished()) process_->Stop(2000);
    process_.reset();
  }
}

std::vector<std::string> TEximServer::Messages() const {
  std::vector<std::string> out;
  if (!dir_) return out;
  std::vector<std::filesystem::path> data;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir_->path() + "/spool/input", ec)) {
    const std::string n = e.path().filename().string();
    if (n.size() > 2 && n.compare(n.size() - 2, 2, "-D") == 0) data.push_back(e.path());
  }
  std::sort(data.begin(), data.end());
  for (const auto& p : data) {
    std::string h = p.string();
    h.back() = 'H';
    out.push_back(ReadAll(h) + "\n" + ReadAll(p.string()));
  }
  return out;
}

TTestUser::~TTestUser() {
  if (!name_.empty()) (void)platform::RunToEnd({"userdel", name_}, {}, 60000);
}

bool TTestUser::Make(const std::string& home, std::string* error) {
  static int counter = 0;
  const std::string name = "zemt" + std::to_string(getpid()) + "x" + std::to_string(++counter);
  home_ = home;
  (void)platform::CreateFolders(home);
  if (!Run({"useradd", "-M", "-d", home, "-s", "/bin/sh", name}, nullptr, error)) return false;
  name_ = name;
  platform::TProcessOptions o;
  o.output = platform::TChildOutput::kCapture;
  o.input = name + ":" + password() + "\n";
  const platform::TRunOutcome r = platform::RunToEnd({"chpasswd"}, o, 60000);
  if (r.exit_code != 0) {
    *error = "chpasswd failed: " + r.err;
    return false;
  }
  return Run({"chown", name + ":", home}, nullptr, error);
}

TVsftpdServer::TVsftpdServer() = default;
TVsftpdServer::~TVsftpdServer() { Stop(); }

bool TVsftpdServer::Start(bool implicit_tls, std::string* error) {
  Stop();
  dir_ = std::make_unique<TTempDir>();
  const std::string d = dir_->path();
  chmod(d.c_str(), 0755);  // the account reaches its home below it
  if (!cert_.Make(d, "ftp", error) || !user_.Make(d + "/home", error)) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = ClosedPort();
    const std::string conf = d + "/vsftpd.conf";
    std::ofstream(conf) << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port_
                        << "\nbackground=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\n"
                           "local_umask=022\npam_service_name=vsftpd\n"
                           "ssl_enable=YES\nforce_local_logins_ssl=YES\nforce_local_data_ssl=YES\n"
                        << (implicit_tls ? "implicit_ssl=YES\n" : "")
                        << "rsa_cert_file=" << cert_.cert_path << "\nrsa_private_key_file=" << cert_.key_path
                        << "\nseccomp_sandbox=NO\nisolate_network=NO\nisolate=NO\n"
                           "pasv_enable=YES\npasv_address=127.0.0.1\n"
                           "vsftpd_log_file=" << d << "/vsftpd.log\nlog_ftp_protocol=YES\n";
    process_ = std::make_unique<platform::TProcess>();
    platform::TProcessOptions options;
    options.output = platform::TChildOutput::kCapture;
    const platform::Status s = process_->Start({"/usr/sbin/vsftpd", conf}, options);
    if (!s.ok()) {
      *error = s.message();
      process_.reset();
      return false;
    }
    if (WaitReady(*process_, [&] { return Accepting(port_); })) return true;
    *error = "vsftpd did not start: " + process_->error_output() + process_->output();
    process_->Stop(2000);
    process_.reset();
  }
  return false;
}

void TVsftpdServer::Stop() {
  if (process_) {
    if (!process_->Finished()) process_->Stop(2000);
    process_.reset();
  }
}

std::string TVsftpdServer::Log() const { return dir_ ? ReadAll(dir_->path() + "/vsftpd.log") : std::string(); }

TSshServer::TSshServer() = default;
TSshServer::~TSshServer() { Stop(); }

bool TSshServer::Start(std::string* error) {
  Stop();
  dir_ = std::make_unique<TTempDir>();
  const std::string d = dir_->path();
  chmod(d.c_str(), 0755);
  if (!user_.Make(d + "/home", error)) return false;
  // sshd's privilege separation folder, which its service unit makes.
  (void)platform::CreateFolders("/run/sshd");
  chmod("/run/sshd", 0755);
  key_path_ = d + "/userkey";
  if (!Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", d + "/hostkey"}, nullptr, error) ||
      !Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", key_passphrase(), "-C", "zembrel-test", "-f", key_path_},
           nullptr, error))
    return false;
  std::string out;
  if (!Run({"ssh-keygen", "-l", "-E", "sha256", "-f", d + "/hostkey.pub"}, &out, error)) return false;
  std::istringstream fields(out);
  std::string bits;
  fields >> bits >> host_fingerprint_;
  std::istringstream pub(ReadAll(d + "/hostkey.pub"));
  std::string type, key;
  pub >> type >> key;
  host_public_ = type + " " + key;
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = ClosedPort();
    const std::string conf = d + "/sshd.conf";
    std::ofstream(conf) << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << d << "/hostkey\n"
                        << "PidFile " << d << "/sshd.pid\nAuthorizedKeysFile " << key_path_ << ".pub\n"
                        << "StrictModes no\nUsePAM no\nPasswordAuthentication yes\n"
                           "KbdInteractiveAuthentication no\nPermitRootLogin no\n"
                           "Subsystem sftp internal-sftp\nLogLevel VERBOSE\n";
    process_ = std::make_unique<platform::TProcess>();
    platform::TProcessOptions options;
    options.output = platform::TChildOutput::kCapture;
    const platform::Status s =
        process_->Start({"/usr/sbin/sshd", "-f", conf, "-D", "-E", d + "/sshd.log"}, options);
    if (!s.ok()) {
      *error = s.message();
      process_.reset();
      return false;
    }
    if (WaitReady(*process_, [&] { return Accepting(port_); })) return true;
    *error = "sshd did not start: " + process_->error_output() + Log();
    process_->Stop(2000);
    process_.reset();
  }
  return false;
}

void TSshServer::Stop() {
  if (process_) {
    if (!process_->Finished()) process_->Stop(2000);
    process_.reset();
  }
}

std::string TSshServer::KnownHostsLine() const {
  return "[127.0.0.1]:" + std::to_string(port_) + " " + host_public_ + "\n";
}

std::string TSshServer::OtherKnownHostsLine(std::string* error) const {
  const std::string other = dir_->path() + "/otherkey";
  if (!platform::PathExists(other) &&
      !Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", other}, nullptr, error))
    return std::string();
  std::istringstream pub(ReadAll(other + ".pub"));
  std::string type, key;
  pub >> type >> key;
  return "[127.0.0.1]:" + std::to_string(port_) + " " + type + " " + key + "\n";
}

std::string TSshServer::Log() const { return dir_ ? ReadAll(dir_->path() + "/sshd.log") : std::string(); }

std::string TEximServer::Log() const { return dir_ ? ReadAll(dir_->path() + "/log/mainlog") : std::string(); }

}  // namespace zem::test
