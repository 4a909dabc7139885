#include "support/temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zem::test {

std::string TestTempBase() {
  const char* base = std::getenv("TMPDIR");
  if (!base || !*base) return "/tmp";
  // The servers the tests start drop their rights, and some children run as
  // nobody: a $TMPDIR closed to others (a private one below a home folder)
  // would make them fail for a reason that has nothing to do with the test.
  for (std::filesystem::path dir = base; !dir.empty(); dir = dir.parent_path()) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return "/tmp";
    if (dir == dir.root_path()) break;
  }
  return base;
}

TTempDir::TTempDir() : TTempDir(TestTempBase()) {}

TTempDir::TTempDir(const std::string& base) {
  std::string tmpl = base + "/zembrel-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TTempDir::~TTempDir() {
  // With an error code a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TTempDir::Write(const std::string& name, const std::string& contents) const {
  const std::filesystem::path p = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << contents;
}

// A missing file reads as empty text.
std::string TTempDir::Read(const std::string& name) const {
  std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace zem::test
