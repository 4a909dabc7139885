#include "support/as_nobody.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace zem::test {
namespace {

namespace fs = std::filesystem;

bool OthersMayRun(const fs::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || (st.st_mode & S_IROTH) == 0 || (st.st_mode & S_IXOTH) == 0)
    return false;
  for (fs::path dir = file.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    if (dir == dir.root_path()) break;
  }
  return true;
}

struct TCopies {
  std::mutex lock;
  std::string folder;
  std::map<std::string, std::string> made;
  ~TCopies() {
    if (folder.empty()) return;
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

TCopies& Copies() {
  static TCopies copies;
  return copies;
}

}  // namespace

std::string ReachableByNobody(const std::string& executable) {
  std::error_code ec;
  const fs::path real = fs::canonical(executable, ec);
  if (ec || OthersMayRun(real)) return executable;
  TCopies& c = Copies();
  std::lock_guard<std::mutex> hold(c.lock);
  if (auto it = c.made.find(real.string()); it != c.made.end()) return it->second;
  if (c.folder.empty()) {
    std::string pattern = "/tmp/zembrel-test-bin-XXXXXX";
    if (!mkdtemp(pattern.data())) return executable;
    chmod(pattern.c_str(), 0755);
    c.folder = pattern;
  }
  const std::string copy = c.folder + "/" + std::to_string(c.made.size()) + "-" + real.filename().string();
  if (!fs::copy_file(real, copy, fs::copy_options::overwrite_existing, ec) || chmod(copy.c_str(), 0755) != 0)
    return executable;
  c.made[real.string()] = copy;
  return copy;
}

std::string SelfForNobody() {
  std::error_code ec;
  return ReachableByNobody(fs::read_symlink("/proc/self/exe", ec).string());
}

std::vector<std::string> AsNobody(const std::vector<std::string>& command) {
  std::vector<std::string> argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  for (const std::string& a : command) {
    struct stat st {};
    const bool executable = !a.empty() && a[0] == '/' && stat(a.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                            (st.st_mode & S_IXUSR) != 0;
    argv.push_back(executable ? ReachableByNobody(a) : a);
  }
  return argv;
}

std::string AsNobodyPrefix() { return "setpriv --reuid=nobody --regid=nogroup --clear-groups"; }

}  // namespace zem::test
