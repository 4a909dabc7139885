#include "support/loopback_servers.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace zem::test {

std::string ServerScript(const std::string& name) {
  return std::string(ZEMBREL_SOURCE_DIR) + "/tests/support/servers/" + name;
}

// Binds to port 0 so that the kernel picks a free port, reads the choice back with getsockname and
// closes the socket. Nothing reserves the port afterwards. Returns 0 if bind or getsockname fails.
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

bool PortAccepts(int port) {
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

TSilentListener::TSilentListener() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0 &&
      getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port_ = ntohs(a.sin_port);
}

TSilentListener::~TSilentListener() {
  if (fd_ >= 0) close(fd_);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TServerLaunch LaunchServer(std::unique_ptr<platform::TProcess>* process, const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment, int timeout_ms,
                           const std::function<bool()>& ready, const std::function<std::string()>& log,
                           std::string* error) {
  *process = std::make_unique<platform::TProcess>();
  platform::TProcessOptions options;
  options.output = platform::TChildOutput::kCapture;
  options.environment = environment;
  const platform::Status s = (*process)->Start(argv, options);
  if (!s.ok()) {
    *error = s.message();
    process->reset();
    return TServerLaunch::kNotRun;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return TServerLaunch::kReady;
    if ((*process)->Finished()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const bool ended = (*process)->Finished();
  const std::size_t slash = argv[0].rfind('/');
  *error = argv[0].substr(slash == std::string::npos ? 0 : slash + 1) + " did not start: " +
           (*process)->error_output() + (*process)->output() + (log ? log() : std::string());
  EndServer(process);
  return ended ? TServerLaunch::kEnded : TServerLaunch::kHung;
}

void EndServer(std::unique_ptr<platform::TProcess>* process) {
  if (!*process) return;
  if (!(*process)->Finished()) (*process)->Stop(2000);
  process->reset();
}

TLoopbackServer::TLoopbackServer() = default;

TLoopbackServer::~TLoopbackServer() { Stop(); }

int TLoopbackServer::pid() const { return process_ ? process_->pid() : -1; }

bool TLoopbackServer::Start(const std::string& script, const std::vector<std::string>& args,
                            std::string* error) {
  Stop();
  std::vector<std::string> argv = {"/usr/bin/python3", "-u", ServerScript(script)};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto listening = [this] {
    const std::string out = process_->output();
    const size_t at = out.find("PORT ");
    if (at == std::string::npos || out.find('\n', at) == std::string::npos) return false;
    port_ = std::stoi(out.substr(at + 5));
    return true;
  };
  if (LaunchServer(&process_, argv, {}, 20000, listening, {}, error) == TServerLaunch::kReady) return true;
  *error = script + ": " + *error;
  return false;
}

void TLoopbackServer::Stop() {
  EndServer(&process_);
  port_ = 0;
}

bool TFtpServer::Start(const std::string& root, const TFtpServerOptions& o, std::string* error) {
  std::vector<std::string> args = {"--root", root, "--user", o.user, "--password", o.password};
  if (!o.mlsd) args.push_back("--no-mlsd");
  if (o.refuse_mlsd) args.push_back("--refuse-mlsd");
  if (o.refuse_list) args.push_back("--refuse-list");
  if (o.refuse_final_stor) args.push_back("--refuse-final-stor");
  if (o.silent) args.push_back("--silent");
  if (!o.perm.empty()) {
    args.push_back("--perm");
    args.push_back(o.perm);
  }
  return TLoopbackServer::Start("ftp_server.py", args, error);
}

// Keeps maildir for Messages, which reads the files the script leaves there. auth_required has an
// effect only together with a non-empty auth.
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

// Expects files numbered from 1 without gaps and stops at the first missing .eml: with 1, 2 and 4
// present, two mails are returned. A missing .rcpt or .from leaves that part of the mail empty.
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

namespace {

// Process group of pid from /proc/<pid>/stat (the fifth field; the command
// name before it is in parentheses and may hold blanks), or 0.
int ProcessGroupOf(const std::string& pid, char* state = nullptr) {
  const std::string stat = ReadText("/proc/" + pid + "/stat");
  // Searches from the end because the name may itself contain a parenthesis: "42 (a) b) S 1 42"
  // still leaves "S 1 42", so state S, parent 1 and group 42.
  const size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close_paren + 1));
  std::string st;
  int ppid = 0, group = 0;
  rest >> st >> ppid >> group;
  if (state) *state = st.empty() ? '?' : st[0];
  return group;
}

}  // namespace

TSambaServer::TSambaServer() = default;

TSambaServer::~TSambaServer() { Stop(); }

std::string TSambaServer::Program() {
  const platform::TRunOutcome found = platform::RunToEnd({"sh", "-c", "command -v smbd"}, {}, 10000);
  // Cuts at the first newline, which would otherwise become part of the program path.
  if (found.exit_code == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
  // root's PATH may lack the sbin folders.
  return platform::PathExists("/usr/sbin/smbd") ? "/usr/sbin/smbd" : "";
}

int TSambaServer::pid() const { return process_ ? process_->pid() : -1; }

bool TSambaServer::Start(std::string* error) {
  Stop();
  const std::string smbd = Program();
  if (smbd.empty()) {
    *error = "smbd is not installed";
    return false;
  }
  dir_ = std::make_unique<TTempDir>();
  const std::string d = dir_->path();
  // smbd creates and hands on each message as the guest user (nobody): it
  // must reach the folder, write its scratch file and move it to the inbox.
  chmod(d.c_str(), 0711);
  for (const char* sub : {"private", "lock", "state", "cache", "pid", "ncalrpc", "binddns", "tmp", "inbox"})
    (void)platform::CreateFolders(d + "/" + sub);  // a missing one stops smbd, which is reported
  chmod((d + "/tmp").c_str(), 01777);
  chmod((d + "/inbox").c_str(), 0777);
  const std::string conf = d + "/smb.conf";
  // A port picked by the OS may be taken again before smbd binds it: retry.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int port = ClosedPort();
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"server role", "standalone server"},
        {"netbios name", "ZEMBRELTEST"},
        {"interfaces", "127.0.0.1"},
        {"bind interfaces only", "yes"},
        {"smb ports", std::to_string(port)},
        {"disable netbios", "no"},
        {"server min protocol", "NT1"},
        {"dos charset", "CP1251"},
        {"unix charset", "UTF-8"},
        {"load printers", "no"},
        {"printcap name", "/dev/null"},
        {"disable spoolss", "yes"},
        {"private dir", d + "/private"},
        {"lock directory", d + "/lock"},
        {"state directory", d + "/state"},
        {"cache directory", d + "/cache"},
        {"pid directory", d + "/pid"},
        {"ncalrpc dir", d + "/ncalrpc"},
        {"binddns dir", d + "/binddns"},
        {"passdb backend", "tdbsam:" + d + "/private/passdb.tdb"},
        {"log file", d + "/smbd.log"},
        {"log level", "3"},  // logs each message's sender and addressee
        {"max log size", "0"},
        // Run by smbd through /bin/sh; %s is the scratch file it wrote in
        // $TMPDIR. A rename keeps a message from being read half-written.
        {"message command", "mv -- %s \"" + d + "/inbox/\""},
    };
    std::string text = "[global]\n";
    for (const auto& [key, value] : settings) text += key + " = " + value + "\n";
    if (!platform::WriteFileDurably(conf, text).ok()) {
      *error = "cannot write " + conf;
      return false;
    }
    bool started = false;
    const auto accepting = [this, port, &started] {
      // Taken at once: the leak check needs it also when the start fails.
      if (!started) group_ = ProcessGroupOf(std::to_string(process_->pid()));
      started = true;
      return PortAccepts(port);
    };
    switch (LaunchServer(&process_, {smbd, "--foreground", "--no-process-group", "-s", conf},
                         {"TMPDIR=" + d + "/tmp"}, 10000, accepting, [this] { return Log(); }, error)) {
      case TServerLaunch::kReady:
        port_ = port;
        return true;
      case TServerLaunch::kEnded:
        continue;  // may have lost the port race
      case TServerLaunch::kNotRun:
      case TServerLaunch::kHung:
        return false;
    }
  }
  return false;
}

void TSambaServer::Stop() {
  if (process_) {
    EndServer(&process_);
    // The main smbd is reaped; its helpers got the same signal and may
    // still be on their way out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!RunningProcesses().empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  port_ = 0;
}

std::vector<std::string> TSambaServer::Messages() const {
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> files;
  if (!dir_) return {};
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir_->path() + "/inbox", ec))
    files.emplace_back(e.last_write_time(ec), e.path().string());
  // Orders by modification time, then by path when times are equal. The rename into the inbox
  // keeps the time at which the message was written.
  std::sort(files.begin(), files.end());
  std::vector<std::string> texts;
  for (const auto& f : files) texts.push_back(ReadText(f.second));
  return texts;
}

// Takes the addressees from the log, in log order and with repeats. "SMBsendstrt (from alice to
// BOB PC)" is cut to "alice to BOB PC", which gives "BOB PC".
std::vector<std::string> TSambaServer::Recipients() const {
  std::vector<std::string> names;
  std::istringstream log(Log());
  const std::string start = "SMBsendstrt (from ";
  for (std::string line; std::getline(log, line);) {
    const size_t at = line.find(start);
    if (at == std::string::npos || line.empty() || line.back() != ')') continue;
    const std::string both = line.substr(at + start.size(), line.size() - 1 - at - start.size());
    const size_t to = both.find(" to ");  // the sender, a user name, has no blanks
    if (to != std::string::npos) names.push_back(both.substr(to + 4));
  }
  return names;
}

// Finds processes by the recorded group or by the path of this server's smb.conf on their command
// line, so one that has left the group is still found if it was started with that file.
std::vector<int> TSambaServer::RunningProcesses() const {
  std::vector<int> left;
  const std::string conf = dir_ ? dir_->path() + "/smb.conf" : std::string();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    char state = '?';
    const int group = ProcessGroupOf(name, &state);
    // A zombie has ended; only its reaping by init is left.
    if (state == 'Z' || state == 'X') continue;
    const std::string cmdline = ReadText("/proc/" + name + "/cmdline");
    // Both guards matter: a process that vanished meanwhile reports group 0, which would equal an
    // unset group_, and an empty conf would be found in every command line.
    if ((group_ > 0 && group == group_) || (!conf.empty() && cmdline.find(conf) != std::string::npos))
      left.push_back(std::stoi(name));
  }
  return left;
}

std::string TSambaServer::Log() const { return dir_ ? ReadText(dir_->path() + "/smbd.log") : std::string(); }

}  // namespace zem::test
