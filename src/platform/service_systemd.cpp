#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/process.h"
#include "platform/service.h"

namespace zem::platform {
namespace {

std::mutex g_mutex;
TServiceSettings g_settings;  // guarded by g_mutex

const std::string kUnitFile = std::string(kServiceName) + ".service";

// Inside a double-quoted unit value systemd reads C escapes and expands
// specifiers, so a backslash, a quote and a percent sign are written escaped.
std::string QuoteUnitValue(const std::string& value) {
  // For example, the value a%b"c comes out as "a%%b\"c", with the outer quotes included.
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// A control character (a tab, a line break, NUL) that systemd would refuse
// or that would split the unit's line.
bool HasControl(const std::string& s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// "systemctl ARGS: reason" from a finished run, or "" when it succeeded.
std::string RunSystemctl(const std::vector<std::string>& args) {
  // Works on a copy, so the mutex is free while the child runs, which can take the whole timeout.
  const TServiceSettings settings = ServiceSettings();
  if (settings.systemctl.empty()) return "systemctl: no command set";
  std::vector<std::string> argv = settings.systemctl;
  argv.insert(argv.end(), args.begin(), args.end());
  TProcessOptions options;
  options.output = TChildOutput::kCapture;
  const TRunOutcome r = RunToEnd(argv, options, settings.timeout_ms);
  if (r.started && !r.timed_out && r.exit_code == 0) return std::string();
  std::string line;
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
  std::string reason = r.err;
  // Trailing line breaks are cut because the reason is joined with other text into one message.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
    reason.pop_back();
  // A timeout outranks whatever the command printed. With the default 60000 ms the text reads "no
  // answer within 60 s".
  if (r.timed_out)
    reason = "no answer within " + std::to_string(settings.timeout_ms / 1000) + " s";
  else if (reason.empty())
    reason = r.started ? "exit code " + std::to_string(r.exit_code) : "could not be started";
  return line + ": " + reason;
}

void AddWarning(std::string* warning, const std::string& text) {
  // A null warning means the caller does not want the text. Several reasons are joined, as in
  // "first; second".
  if (!warning || text.empty()) return;
  if (!warning->empty()) *warning += "; ";
  *warning += text;
}

}  // namespace

TServiceSettings ServiceSettings() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_settings;
}

void SetServiceSettings(const TServiceSettings& settings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings = settings;
}

std::string ServiceUnitPath() { return JoinPath(ServiceSettings().unit_folder, kUnitFile); }

bool ServiceManagerAvailable() {
  const std::vector<std::string> command = ServiceSettings().systemctl;
  if (command.empty() || command[0].empty()) return false;
  const std::string& program = command[0];
  // A name with a slash is a path and is tested as it stands, without a search of PATH.
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string folders = path && *path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    // The last folder has no colon after it, so npos is cut to the length. In "/usr/bin:/bin" (13
    // characters) the first pass takes 0 to 8, the second 9 to 13, and start becomes 14, which
    // ends the loop.
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty() && access(JoinPath(folder, program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

Status ServiceUnitText(const TServiceUnit& unit, std::string* text) {
  if (unit.executable.empty() || unit.executable[0] != '/')
    return Status::Error(EINVAL, "the program's path is not absolute: " + unit.executable);
  // systemd refuses these in an executable name whatever the quoting.
  if (HasControl(unit.executable) || unit.executable.find_first_of("\"'\\") != std::string::npos)
    return Status::Error(EINVAL,
                         "a systemd unit cannot start a program whose path holds a quote, a backslash or a "
                         "control character (a tab, a line break): " +
                             unit.executable);
  if (HasControl(unit.home))
    return Status::Error(EINVAL,
                         "the home folder's name holds a control character (a tab, a line break): " + unit.home);
  if (unit.user.empty() || unit.user.find_first_of(" \t\r\n\"'\\%") != std::string::npos)
    return Status::Error(EINVAL, "not a user name a unit can hold: " + unit.user);
  *text =
      "[Unit]\n"
      "Description=Zembrel\n"
      "\n"
      "[Service]\n"
      "Type=simple\n"
      "User=" +
      unit.user +
      "\n"
      "Environment=" +
      QuoteUnitValue("ZEMBREL_HOME=" + unit.home) +
      "\n"
      "ExecStart=" +
      QuoteUnitValue(unit.executable) +
      " service\n"
      "Restart=no\n"
      "\n"
      "[Install]\n"
      "WantedBy=multi-user.target\n";
  return Status::Ok();
}

std::string CurrentUserName() {
  const uid_t uid = getuid();
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry and then leaves found null. The name
  // points into buffer, so it is copied into the result before buffer goes away.
  if (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  // A user without a name (containers): systemd takes the number.
  return std::to_string(uid);
}

bool ServiceInstalled() { return PathExists(ServiceUnitPath()); }

Status InstallService(const TServiceUnit& unit, std::string* warning) {
  const std::string path = ServiceUnitPath();
  if (PathExists(path)) return Status::Error(EEXIST, "the service is already installed: " + path);
  std::string text;
  Status s = ServiceUnitText(unit, &text);
  if (!s.ok()) return s;
  // The file has to be on disk before the two systemctl calls, as both work from it.
  s = WriteFileDurably(path, text, 0644);
  if (!s.ok()) return s;
  AddWarning(warning, RunSystemctl({"daemon-reload"}));
  const std::string enable = RunSystemctl({"enable", kUnitFile});
  if (!enable.empty()) {
    // A unit that is not enabled would never start: take it back. The enable
    // error is what the caller reports.
    (void)RemoveFile(path);
    // Lets systemd forget the unit just removed. The result is dropped because the enable error is
    // already being returned.
    RunSystemctl({"daemon-reload"});
    return Status::Error(EIO, enable);
  }
  return Status::Ok();
}

Status RemoveService(std::string* warning) {
  const std::string path = ServiceUnitPath();
  if (!PathExists(path)) return Status::Error(ENOENT, "the service is not installed: " + path);
  // Runs while the unit file still exists, since systemctl looks the unit up by name. A failure
  // does not stop the removal; its reason is kept for the warning or for the removal error.
  const std::string disable = RunSystemctl({"disable", kUnitFile});
  Status s = RemoveFile(path);
  if (!s.ok()) {
    if (!disable.empty()) return Status::Error(s.code(), s.message() + "; " + disable);
    return s;
  }
  AddWarning(warning, disable);
  AddWarning(warning, RunSystemctl({"daemon-reload"}));
  return Status::Ok();
}

// With --quiet the exit code carries the answer. A systemctl that cannot be started or times out
// also counts as not active.
bool ServiceActive() { return RunSystemctl({"is-active", "--quiet", kUnitFile}).empty(); }

}  // namespace zem::platform
