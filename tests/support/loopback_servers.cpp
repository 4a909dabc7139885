#include "support/loopback_servers.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "platform/process.h"

namespace zem::test {

std::string ServerScript(const std::string& name) {
  return std::string(ZEMBREL_SOURCE_DIR) + "/tests/support/servers/" + name;
}

int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

TLoopbackServer::TLoopbackServer() = default;

TLoopbackServer::~TLoopbackServer() { Stop(); }

int TLoopbackServer::pid() const { return process_ ? process_->pid() : -1; }

bool TLoopbackServer::Start(const std::string& script, const std::vector<std::string>& args,
                            std::string* error) {
  Stop();
  std::vector<std::string> argv = {"/usr/bin/python3", "-u", ServerScript(script)};
  argv.insert(argv.end(), args.begin(), args.end());
  process_ = std::make_unique<platform::TProcess>();
  platform::TProcessOptions options;
  options.output = platform::TChildOutput::kCapture;
  const platform::Status s = process_->Start(argv, options);
  if (!s.ok()) {
    *error = s.message();
    process_.reset();
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string out = process_->output();
    const size_t at = out.find("PORT ");
    if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
      port_ = std::stoi(out.substr(at + 5));
      return true;
    }
    if (process_->Finished()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *error = script + " did not start: " + process_->error_output();
  Stop();
  return false;
}

void TLoopbackServer::Stop() {
  if (process_) {
    if (!process_->Finished()) process_->Stop(2000);
    process_.reset();
  }
  port_ = 0;
}

bool TFtpServer::Start(const std::string& root, const TFtpServerOptions& o, std::string* error) {
  std::vector<std::string> args = {"--root", root, "--user", o.user, "--password", o.password};
  if (!o.mlsd) args.push_back("--no-mlsd");
  if (o.silent) args.push_back("--silent");
  return TLoopbackServer::Start("ftp_server.py", args, error);
}

bool TSmtpServer::Start(const std::string& maildir, const std::string& auth, bool auth_required,
                        std::string* error) {
  maildir_ = maildir;
  std::vector<std::string> args = {"--maildir", maildir};
  if (!auth.empty()) {
    args.push_back("--auth");
    args.push_back(auth);
    if (auth_required) args.push_back("--auth-required");
  }
  return TLoopbackServer::Start("smtp_server.py", args, error);
}

namespace {
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

std::vector<TReceivedMail> TSmtpServer::Messages() const {
  std::vector<TReceivedMail> mails;
  for (int n = 1;; ++n) {
    const std::string base = maildir_ + "/" + std::to_string(n);
    if (!platform::PathExists(base + ".eml")) break;
    TReceivedMail m;
    m.data = ReadText(base + ".eml");
    std::istringstream rc(ReadText(base + ".rcpt"));
    for (std::string line; std::getline(rc, line);)
      if (!line.empty()) m.recipients.push_back(line);
    m.from = ReadText(base + ".from");
    while (!m.from.empty() && m.from.back() == '\n') m.from.pop_back();
    mails.push_back(std::move(m));
  }
  return mails;
}

}  // namespace zem::test
