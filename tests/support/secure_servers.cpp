/*
 * Runs real mail, FTP and SSH daemons as child processes for tests, with throwaway certificates,
 * keys and accounts made by command-line tools. Each Start stops the previous process, takes a
 * fresh temporary folder, creates the credentials there once, and then passes a configure callback
 * to StartOnFreshPorts, which may call it again with new ports. The callbacks capture locals by
 * reference, which holds because they run before Start returns. Stopping a server leaves its
 * folder in place, so logs and spooled messages stay readable until the next Start or the end of
 * the object.
 */
#include "support/secure_servers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/platform.h"
#include "platform/process.h"
#include "support/loopback_servers.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

constexpr int kStartMs = 15000;

// Starts a server whose configuration names ports picked just before:
// another process may take one of them first, so a server that does not
// get ready is tried again (at most three times) with a new configuration
// from configure, which picks the ports and returns the command.
bool StartOnFreshPorts(std::unique_ptr<platform::TProcess>* process,
                       const std::function<std::vector<std::string>()>& configure,
                       const std::function<bool()>& ready, const std::function<std::string()>& log,
                       std::string* error) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    // configure() is evaluated on each pass, so every attempt writes its configuration file again
    // with newly picked ports before the launch.
    switch (LaunchServer(process, configure(), {}, kStartMs, ready, log, error)) {
      case TServerLaunch::kReady:
        return true;
      // Only a server that ran and then ended or hung is worth another try; new ports do not help
      // a command that did not run.
      case TServerLaunch::kNotRun:
        return false;
      case TServerLaunch::kEnded:
      case TServerLaunch::kHung:
        break;
    }
  }
  return false;
}

// Runs a tool to its end with its output captured. argv must not be empty, since argv[0] names the
// tool in the error text. out may be null, and it is written only on success.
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

namespace {

// Sets both paths before openssl runs, so they are filled in even when this returns false. -nodes
// leaves the key without a passphrase, because a server started by a test has nobody to type one.
bool MakeCertificate(TTestCertificate* c, const std::string& folder, const std::string& name,
                     const std::vector<std::string>& extra, std::string* error) {
  c->cert_path = folder + "/" + name + "-cert.pem";
  c->key_path = folder + "/" + name + "-key.pem";
  std::vector<std::string> argv = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                   "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", c->key_path,
                                   "-out", c->cert_path, "-days", "2"};
  // The caller's arguments decide the subject, the extensions and the signer; without -CA among
  // them the certificate signs itself.
  argv.insert(argv.end(), extra.begin(), extra.end());
  return Run(argv, nullptr, error);
}

}  // namespace

// Leaves sha256 as it was; only Make reads a fingerprint.
bool TTestCertificate::MakeCa(const std::string& folder, const std::string& name, std::string* error) {
  return MakeCertificate(this, folder, name, {"-subj", "/CN=Zembrel test CA"}, error);
}

// When ca is given, its MakeCa must have succeeded before, because openssl reads both its
// certificate and its key file here.
bool TTestCertificate::Make(const std::string& folder, const std::string& name, std::string* error,
                            const TTestCertificate* ca) {
  // Clients compare the host they connect to with subjectAltName, so both the address and the name
  // are listed.
  std::vector<std::string> extra = {"-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"};
  if (ca) {
    for (const std::string& a :
         {std::string("-addext"), std::string("basicConstraints=critical,CA:FALSE"), std::string("-CA"), ca->cert_path,
          std::string("-CAkey"), ca->key_path})
      extra.push_back(a);
  }
  if (!MakeCertificate(this, folder, name, extra, error)) return false;
  std::string out;
  if (!Run({"openssl", "x509", "-in", cert_path, "-noout", "-fingerprint", "-sha256"}, &out, error)) return false;
  // openssl prints a line such as "sha256 Fingerprint=AB:CD:..."; what follows the first '=' is
  // kept, and the line end is cut off below so that the value compares equal to a bare
  // fingerprint.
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
// Stops the server before the members are destroyed, so the folder is not removed under a running
// process.
TEximServer::~TEximServer() { Stop(); }

// The certificate is made outside configure, so a retry on other ports keeps the same fingerprint.
bool TEximServer::Start(std::string* error) {
  Stop();
  dir_ = std::make_unique<TTempDir>();
  const std::string d = dir_->path();
  if (!cert_.Make(d, "exim", error)) return false;
  for (const char* sub : {"spool", "log"}) (void)platform::CreateFolders(d + "/" + sub);
  const auto configure = [&]() -> std::vector<std::string> {
    for (int& p : ports_) p = ClosedPort();
    const std::string p1 = std::to_string(ports_[0]), p2 = std::to_string(ports_[1]),
                      p3 = std::to_string(ports_[2]);
    const std::string conf = d + "/exim.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Exim reads it. "<;" makes the semicolon the list separator, and the port follows the
    // address after a dot. The conditions work by $received_port: on p3 tls_advertise_hosts is
    // empty and AUTH is offered at once; on p1 AUTH appears only when $tls_in_cipher is set, thus
    // after STARTTLS; p2 speaks TLS from the first byte. queue_only keeps accepted mail in the
    // spool, where Messages finds it.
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
                           // Every AUTH command is logged, taken or not: the proof
                           // that a client sent no login.
                           "acl_smtp_auth = auth\n"
                           "begin acl\n"
                           "rcpt:\n  deny !authenticated = *\n       message = authentication required\n  accept\n"
                           "auth:\n  accept logwrite = AUTH command on port $received_port\n"
                           "begin authenticators\n"
                           "login:\n  driver = plaintext\n  public_name = LOGIN\n"
                           "  server_prompts = Username:: : Password::\n"
                           "  server_condition = ${if and{{eq{$auth1}{zuser}}{eq{$auth2}{zpass}}}}\n"
                           "  server_set_id = $auth1\n";
    // -bdf keeps the daemon in the foreground, so the process held in process_ is Exim itself.
    return {"/usr/sbin/exim4", "-C", conf, "-bdf"};
  };
  // An accepting port may belong to another process that took it first, so the log text is
  // required as well as all three ports.
  const auto ready = [&] {
    return Log().find("daemon started") != std::string::npos && PortAccepts(ports_[0]) && PortAccepts(ports_[1]) &&
           PortAccepts(ports_[2]);
  };
  return StartOnFreshPorts(&process_, configure, ready, [this] { return Log(); }, error);
}

void TEximServer::Stop() { EndServer(&process_); }

// Exim keeps a message as two spool files, <id>-H with the headers and <id>-D with the body. The
// result is ordered by file name, and is empty before the first Start.
std::vector<std::string> TEximServer::Messages() const {
  std::vector<std::string> out;
  if (!dir_) return out;
  std::vector<std::filesystem::path> data;
  std::error_code ec;
  // With ec given, a missing input folder yields an empty loop instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(dir_->path() + "/spool/input", ec)) {
    const std::string n = e.path().filename().string();
    // The size test keeps n.size() - 2 from wrapping around on very short names.
    if (n.size() > 2 && n.compare(n.size() - 2, 2, "-D") == 0) data.push_back(e.path());
  }
  std::sort(data.begin(), data.end());
  for (const auto& p : data) {
    std::string h = p.string();
    // Only the last letter differs between the pair: "<id>-D" becomes "<id>-H".
    h.back() = 'H';
    out.push_back(ReadText(h) + "\n" + ReadText(p.string()));
  }
  return out;
}

// userdel without -r leaves the home folder alone; it belongs to whoever passed it to Make. The
// servers stop their process first, as userdel refuses an account that still has processes.
TTestUser::~TTestUser() {
  if (!name_.empty()) (void)platform::RunToEnd({"userdel", name_}, {}, 60000);
}

bool TTestUser::Make(const std::string& home, std::string* error) {
  // A second Make drops the earlier account first, so one object owns at most one account.
  if (!name_.empty()) (void)platform::RunToEnd({"userdel", name_}, {}, 60000);
  name_.clear();
  static int counter = 0;
  // The process id keeps parallel test runs apart and the counter keeps accounts within one run
  // apart: process 4321 makes zemt4321x1, then zemt4321x2.
  const std::string name = "zemt" + std::to_string(getpid()) + "x" + std::to_string(++counter);
  home_ = home;
  (void)platform::CreateFolders(home);
  if (!Run({"useradd", "-M", "-d", home, "-s", "/bin/sh", name}, nullptr, error)) return false;
  // Set as soon as the account exists, before the steps that can still fail, so that the
  // destructor removes it even if chpasswd or chown fails.
  name_ = name;
  platform::TProcessOptions o;
  o.output = platform::TChildOutput::kCapture;
  // chpasswd reads "name:password" lines from its standard input.
  o.input = name + ":" + password() + "\n";
  const platform::TRunOutcome r = platform::RunToEnd({"chpasswd"}, o, 60000);
  if (r.exit_code != 0) {
    *error = "chpasswd failed: " + r.err;
    return false;
  }
  // The folder was created by the calling user; "name:" with nothing after the colon also sets the
  // account's login group.
  return Run({"chown", name + ":", home}, nullptr, error);
}

TVsftpdServer::TVsftpdServer() = default;
TVsftpdServer::~TVsftpdServer() { Stop(); }

bool TVsftpdServer::Start(bool implicit_tls, std::string* error) {
  Stop();
  dir_ = std::make_unique<TTempDir>();
  const std::string d = dir_->path();
  chmod(d.c_str(), 0755);  // the account reaches its home below it
  // The order matters: the CA must exist before it signs the server certificate. The first failure
  // stops the chain and leaves its text in error.
  if (!ca_.MakeCa(d, "ftp-ca", error) || !cert_.Make(d, "ftp", error, &ca_) || !user_.Make(d + "/home", error))
    return false;
  const auto configure = [&]() -> std::vector<std::string> {
    port_ = ClosedPort();
    const std::string conf = d + "/vsftpd.conf";
    // background=NO keeps vsftpd attached as the child process. With implicit_ssl the port expects
    // TLS from the first byte; without it the client has to send AUTH TLS before it logs in.
    std::ofstream(conf) << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port_
                        << "\nbackground=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\n"
                           "local_umask=022\npam_service_name=vsftpd\n"
                           "ssl_enable=YES\nforce_local_logins_ssl=YES\nforce_local_data_ssl=YES\n"
                        << (implicit_tls ? "implicit_ssl=YES\n" : "")
                        << "rsa_cert_file=" << cert_.cert_path << "\nrsa_private_key_file=" << cert_.key_path
                        << "\nseccomp_sandbox=NO\nisolate_network=NO\nisolate=NO\n"
                           "pasv_enable=YES\npasv_address=127.0.0.1\n"
                           // The log is written only with xferlog on.
                           "xferlog_enable=YES\nvsftpd_log_file=" << d << "/vsftpd.log\nlog_ftp_protocol=YES\n";
    return {"/usr/sbin/vsftpd", conf};
  };
  return StartOnFreshPorts(&process_, configure, [this] { return PortAccepts(port_); }, {}, error);
}

void TVsftpdServer::Stop() { EndServer(&process_); }

std::string TVsftpdServer::Log() const { return dir_ ? ReadText(dir_->path() + "/vsftpd.log") : std::string(); }

TSshServer::TSshServer() = default;
TSshServer::~TSshServer() { Stop(); }

bool TSshServer::Start(std::string* error, bool may_rename) {
  Stop();
  dir_ = std::make_unique<TTempDir>();
  const std::string d = dir_->path();
  // mkdtemp creates the folder with mode 0700, which would keep the test user from its home below
  // it.
  chmod(d.c_str(), 0755);
  if (!user_.Make(d + "/home", error)) return false;
  // sshd's privilege separation folder, which its service unit makes.
  (void)platform::CreateFolders("/run/sshd");
  chmod("/run/sshd", 0755);
  key_path_ = d + "/userkey";
  // The host key has an empty passphrase because sshd must load it unattended; only the user's key
  // is protected. The folder is new, so ssh-keygen finds no file to ask about overwriting.
  if (!Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", d + "/hostkey"}, nullptr, error) ||
      !Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", key_passphrase(), "-C", "zembrel-test", "-f", key_path_},
           nullptr, error))
    return false;
  std::string out;
  if (!Run({"ssh-keygen", "-l", "-E", "sha256", "-f", d + "/hostkey.pub"}, &out, error)) return false;
  std::istringstream fields(out);
  std::string bits;
  // The line reads like "256 SHA256:... comment (ED25519)", so the second field is the
  // fingerprint.
  fields >> bits >> host_fingerprint_;
  std::istringstream pub(ReadText(d + "/hostkey.pub"));
  std::string type, key;
  pub >> type >> key;
  // Drops the comment at the end of the .pub line, which a known_hosts entry does not need.
  host_public_ = type + " " + key;
  const auto configure = [&]() -> std::vector<std::string> {
    port_ = ClosedPort();
    const std::string conf = d + "/sshd.conf";
    // AuthorizedKeysFile names the user's public key directly, so no .ssh folder is needed in the
    // home. Refusing renames takes both names, since SFTP has the plain request and OpenSSH's
    // posix-rename extension.
    std::ofstream(conf) << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << d << "/hostkey\n"
                        << "PidFile " << d << "/sshd.pid\nAuthorizedKeysFile " << key_path_ << ".pub\n"
                        << "StrictModes no\nUsePAM no\nPasswordAuthentication yes\n"
                           "KbdInteractiveAuthentication no\nPermitRootLogin no\n"
                           "Subsystem sftp internal-sftp"
                        << (may_rename ? "" : " -P rename,posix-rename") << "\nLogLevel VERBOSE\n";
    // -D keeps sshd in the foreground. The path is absolute because sshd runs itself again for
    // connections and insists on a full path.
    return {"/usr/sbin/sshd", "-f", conf, "-D", "-E", d + "/sshd.log"};
  };
  return StartOnFreshPorts(&process_, configure, [this] { return PortAccepts(port_); }, [this] { return Log(); },
                           error);
}

void TSshServer::Stop() { EndServer(&process_); }

std::string TSshServer::KnownHostsLine() const {
  return "[127.0.0.1]:" + std::to_string(port_) + " " + host_public_ + "\n";
}

// Needs an earlier Start, as it writes into that folder. The key is made on the first call and
// reused later, so repeated calls give the same line; on failure the result is empty.
std::string TSshServer::OtherKnownHostsLine(std::string* error) const {
  const std::string other = dir_->path() + "/otherkey";
  if (!platform::PathExists(other) &&
      !Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", other}, nullptr, error))
    return std::string();
  std::istringstream pub(ReadText(other + ".pub"));
  std::string type, key;
  pub >> type >> key;
  return "[127.0.0.1]:" + std::to_string(port_) + " " + type + " " + key + "\n";
}

std::string TSshServer::Log() const { return dir_ ? ReadText(dir_->path() + "/sshd.log") : std::string(); }

std::string TEximServer::Log() const { return dir_ ? ReadText(dir_->path() + "/log/mainlog") : std::string(); }

}  // namespace zem::test
