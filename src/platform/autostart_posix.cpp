#include <cerrno>
#include <cstdlib>

#include "platform/autostart.h"

namespace zem::platform {

std::string AutostartFilePath() {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    config = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    config = JoinPath(home, ".config");
  else
    return std::string();
  return JoinPath(JoinPath(config, "autostart"), "Zembrel.desktop");
}

namespace {
// Desktop-entry Exec quoting: the path in double quotes with the double
// quote, backquote, dollar and backslash escaped by a backslash; the value
// is itself a string whose backslashes are escaped once more, and a percent
// sign would start a field code, so it is doubled.
std::string QuoteExec(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}
}  // namespace

Status SetAutostartEntry(bool on, const std::string& executable) {
  const std::string path = AutostartFilePath();
  if (path.empty()) return Status::Error(ENOENT, "no home folder for the autostart entry");
  if (!on) {
    if (!PathExists(path)) return Status::Ok();
    return RemoveFile(path);
  }
  Status s = CreateFolders(path.substr(0, path.rfind('/')));
  if (!s.ok()) return s;
  const std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Zembrel\n"
      "Comment=Backup scheduler\n"
      "Exec=" + QuoteExec(executable) + "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  return WriteFileDurably(path, text);
}

}  // namespace zem::platform
