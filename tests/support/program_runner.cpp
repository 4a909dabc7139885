#include "support/program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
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

namespace {

// The tests check the program's own texts, which are Russian; options that
// choose no language would switch to the English module beside the program.
// A home's options file without Language gets the built-in one (a test of
// the English interface writes Language itself); with create, a home
// without options gets a file with only that, and the return value says so.
// A file that cannot be read is left as it is.
constexpr char kBuiltInLanguage[] = "[Options]\nLanguage=1049\n";

bool KeepBuiltInLanguage(const std::string& ini, bool create) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ini, ec)) {
    if (!create || std::filesystem::exists(ini, ec)) return false;
    std::ofstream(ini) << kBuiltInLanguage;
    return true;
  }
  std::ifstream in(ini, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  size_t at = 0;
  for (std::string_view line; at < lower.size(); at += line.size() + 1) {
    const size_t end = lower.find('\n', at);
    line = std::string_view(lower).substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t key = line.find_first_not_of(" \t");
    if (key != std::string_view::npos && line.substr(key).rfind("language", 0) == 0 &&
        line.find('=') != std::string_view::npos)
      return false;
    if (end == std::string::npos) break;
  }
  const size_t section = lower.find("[options]");
  if (section == std::string::npos) {
    text += (text.empty() || text.back() == '\n' ? "" : "\n") + std::string("[Options]\nLanguage=1049\n");
  } else {
    const size_t eol = text.find('\n', section);
    text.insert(eol == std::string::npos ? text.size() : eol + 1,
                std::string(eol == std::string::npos ? "\n" : "") + "Language=1049\n");
  }
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
  return false;
}

// Removes the file KeepBuiltInLanguage made when the program left it as it
// was, so a test still sees every file the program wrote, and only those.
void DropMadeLanguageFile(const std::string& ini) {
  std::ifstream in(ini, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  if (text == kBuiltInLanguage) std::filesystem::remove(ini);
}

}  // namespace

bool TProgramHome::KeepBuiltInLanguage() const {
  zem::test::KeepBuiltInLanguage(dir_.File("xdg-config") + "/zembrel/Zembrel.ini", false);
  return zem::test::KeepBuiltInLanguage(home_ + "/Zembrel.ini", zembrel_home_);
}

std::vector<std::string> TProgramHome::Command(const std::vector<std::string>& args) const {
  KeepBuiltInLanguage();
  // No display of any kind: these runs test the headless program.
  std::vector<std::string> argv = {
      "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "-u", "ZEMBREL_HOME"};
  for (const auto& e : Environment()) argv.push_back(e);
  argv.push_back(executable_);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

platform::TRunOutcome TProgramHome::Run(const std::vector<std::string>& args, int timeout_ms) const {
  platform::TProcessOptions options;
  options.output = platform::TChildOutput::kCapture;
  const bool made = KeepBuiltInLanguage();
  auto outcome = platform::RunToEnd(Command(args), options, timeout_ms);
  if (made) DropMadeLanguageFile(home_ + "/Zembrel.ini");
  return outcome;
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
