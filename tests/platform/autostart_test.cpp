/*
 * Switches the autostart entry on and off inside a temporary configuration folder and checks the
 * desktop file's text.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace zem::platform {
namespace {

TEST(Autostart, EntryExistsExactlyWhileOnAndQuotesTheProgram) {
  test::TTempDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv below may invalidate the pointer; afterwards old just tells whether the
  // variable was set.
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  const std::string entry = dir.File("autostart/Zembrel.desktop");
  ASSERT_EQ(AutostartFilePath(), entry);

  ASSERT_TRUE(SetAutostartEntry(true, "/opt/my \"apps\"/100%/a\\b/zembrel").ok());
  const std::string text = dir.Read("autostart/Zembrel.desktop");
  // Without the C++ escapes, a quote becomes two backslashes and a quote, one backslash becomes
  // four, and % is doubled.
  EXPECT_NE(text.find("Exec=\"/opt/my \\\\\"apps\\\\\"/100%%/a\\\\\\\\b/zembrel\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Type=Application\n"), std::string::npos);

  ASSERT_TRUE(SetAutostartEntry(false, "").ok());
  EXPECT_FALSE(PathExists(entry));
  EXPECT_TRUE(SetAutostartEntry(false, "").ok()) << "removing a missing entry is no failure";

  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace zem::platform
