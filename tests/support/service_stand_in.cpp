/*
 * Puts a shell script in systemctl's place while the object lives and talks with it through files
 * in the script's folder: the script appends its calls to one, and marker files written by the
 * test steer its answers. The constructor replaces the service settings and the destructor puts
 * the saved ones back, so two of these objects must be nested, not interleaved.
 */
#include "support/service_stand_in.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace zem::test {

namespace {
// The call is recorded before any answer, so failed calls are listed too. is-active is answered
// before the fail files are looked at, so Fail does not affect it.
const char kScript[] =
    "#!/bin/sh\n"
    "dir=$(dirname \"$0\")\n"
    "echo \"$*\" >> \"$dir/calls\"\n"
    "if [ \"$1\" = is-active ]; then\n"
    "  [ -e \"$dir/active\" ] && exit 0\n"
    "  exit 3\n"
    "fi\n"
    "if [ -e \"$dir/fail-$1\" ]; then\n"
    "  cat \"$dir/fail-$1\" >&2\n"
    "  exit 1\n"
    "fi\n"
    "exit 0\n";
}  // namespace

TServiceStandIn::TServiceStandIn() : saved_(platform::ServiceSettings()) {
  dir_.Write("bin/systemctl", kScript);
  chmod(dir_.File("bin/systemctl").c_str(), 0755);
  std::filesystem::create_directories(UnitFolder());
  platform::TServiceSettings s = saved_;
  s.unit_folder = UnitFolder();
  s.systemctl = {dir_.File("bin/systemctl")};
  s.timeout_ms = 20000;
  platform::SetServiceSettings(s);
}

TServiceStandIn::~TServiceStandIn() { platform::SetServiceSettings(saved_); }

std::vector<std::string> TServiceStandIn::Calls() const {
  std::vector<std::string> lines;
  const std::string text = dir_.Read("bin/calls");
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void TServiceStandIn::Fail(const std::string& verb, const std::string& message) const {
  dir_.Write("bin/fail-" + verb, message + "\n");
}

void TServiceStandIn::SetActive(bool active) const {
  if (active)
    dir_.Write("bin/active", "");
  else
    std::remove(dir_.File("bin/active").c_str());
}

}  // namespace zem::test
