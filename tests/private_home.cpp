// Linked into every test binary: before any test runs, HOME and the XDG
// base folders point into a fresh temporary folder of the process, so no
// test (nor the library code it calls) can touch the user's real home. A
// test that needs particular folders still sets its own.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "support/temp_dir.h"

namespace {

struct TPrivateHome {
  std::string root;

  TPrivateHome() {
    // A test's own child process (started again as another user, say) keeps
    // the folders of the test that started it.
    if (getenv("ZEMBREL_TEST_PRIVATE_HOME")) return;
    std::string pattern = zem::test::TestTempBase() + "/zembrel-test-home-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    root = pattern;
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},           {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},
    };
    for (const auto& [variable, folder] : folders) {
      const std::string path = root + "/" + folder;
      std::error_code ec;
      std::filesystem::create_directories(path, ec);
      setenv(variable, path.c_str(), 1);
    }
    // A home chosen by the developer's shell must not reach the tests either.
    unsetenv("ZEMBREL_HOME");
    setenv("ZEMBREL_TEST_PRIVATE_HOME", root.c_str(), 1);
  }
  ~TPrivateHome() {
    if (root.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

const TPrivateHome g_private_home;

}  // namespace
