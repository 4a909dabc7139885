#include "support/program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace zem::test {

std::string ZembrelExecutable() { return std::string(ZEMBREL_BINARY_DIR) + "/zembrel"; }

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

platform::TRunOutcome Tool(const std::vector<std::string>& argv, int timeout_ms) {
  platform::TProcessOptions o;
  o.output = platform::TChildOutput::kCapture;
  return platform::RunToEnd(argv, o, timeout_ms);
}

void Touch(const std::string& path, const std::string& when) {
  const auto r = Tool({"touch", "-d", when, path}, 10000);
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

std::vector<std::string> SortedNames(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

std::string TaskSection(int number, const TKeys& keys) {
  std::string out = "[" + std::to_string(number) + "]\n";
  for (const auto& [k, v] : keys) out += k + "=" + v + "\n";
  return out;
}

std::string TaskKey(const TProgramHome& home, int number, const std::string& key) {
  std::istringstream in(home.dir().Read("home/ArhTasks.bpd"));
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + std::to_string(number) + "]";
      continue;
    }
    if (inside && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "<missing>";
}

std::string ManualTaskSection(int number, const TKeys& keys) {
  TKeys all = {{"IsActive", "0"}, {"ArhPeriod_PeriodID", "0"}};
  all.insert(all.end(), keys.begin(), keys.end());
  return TaskSection(number, all);
}

TProgramHome::TProgramHome() {
  home_ = dir_.File("home");
  for (const char* d :
       {"home", "user", "xdg-config", "xdg-data", "xdg-cache", "xdg-state", "xdg-runtime", "tmp"})
    std::filesystem::create_directories(dir_.File(d));
  std::filesystem::permissions(dir_.File("xdg-runtime"), std::filesystem::perms::owner_all);
}

void TProgramHome::UseProgramFolder(const std::string& folder) {
  const std::string target = dir_.File(folder);
  std::filesystem::create_directories(target);
  executable_ = target + "/zembrel";
  std::error_code ec;
  // A hard link when the folders share a file system, else a copy: either
  // way the program's folder is the test's, as /proc/self/exe then says.
  std::filesystem::create_hard_link(ZembrelExecutable(), executable_, ec);
  if (ec) std::filesystem::copy_file(ZembrelExecutable(), executable_);
}

std::vector<std::string> TProgramHome::Environment() const {
  // The user's own home and XDG folders are never reached: every one of
  // them points below the test's folder.
  std::vector<std::string> env = {
      "HOME=" + dir_.File("user"),
      "XDG_CONFIG_HOME=" + dir_.File("xdg-config"),
      "XDG_DATA_HOME=" + dir_.File("xdg-data"),
      "XDG_CACHE_HOME=" + dir_.File("xdg-cache"),
      "XDG_STATE_HOME=" + dir_.File("xdg-state"),
      "XDG_RUNTIME_DIR=" + dir_.File("xdg-runtime"),
      "TMPDIR=" + dir_.File("tmp"),
  };
  if (zembrel_home_) env.push_back("ZEMBREL_HOME=" + home_);
  env.insert(env.end(), extra_.begin(), extra_.end());
  return env;
}

std::vector<std::string> TProgramHome::Command(const std::vector<std::string>& args) const {
  // No display of any kind: these runs test the headless program.
  std::vector<std::string> argv = {"env",         "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                   "-u",          "ZEMBREL_HOME"};
  for (const auto& e : Environment()) argv.push_back(e);
  argv.push_back(executable_);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

platform::TRunOutcome TProgramHome::Run(const std::vector<std::string>& args, int timeout_ms) const {
  platform::TProcessOptions options;
  options.output = platform::TChildOutput::kCapture;
  return platform::RunToEnd(Command(args), options, timeout_ms);
}

std::unique_ptr<platform::TProcess> TProgramHome::Start(const std::vector<std::string>& args) const {
  auto p = std::make_unique<platform::TProcess>();
  platform::TProcessOptions options;
  options.output = platform::TChildOutput::kCapture;
  if (!p->Start(Command(args), options).ok()) return nullptr;
  return p;
}

std::string TProgramHome::Log() const { return dir_.Read("home/Zembrel.log"); }

bool TProgramHome::WaitForLog(const std::string& text, int timeout_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Log().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Log().find(text) != std::string::npos;
}

}  // namespace zem::test
