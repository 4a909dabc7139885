// The home folder rule and the search for shipped files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace zem::platform {
namespace {

namespace fs = std::filesystem;

// Each row builds a fresh folder tree, fills a THomeFolderInputs by hand and compares the choice
// with a path below the test folder, so the real environment plays no part. Read together, the
// rows give the order: ZEMBREL_HOME, then a writable program folder holding a marker or task file,
// then an absolute XDG_CONFIG_HOME plus /zembrel, then .config/zembrel below the user's home.
TEST(HomeFolder, RuleByEnvironmentAndProgramFolder) {
  struct Case {
    const char* name;
    const char* zembrel_home;  // relative to the test folder, or nullptr
    const char* exe_file;      // a file put into the program's folder, or nullptr
    bool exe_read_only;
    const char* xdg;       // $XDG_CONFIG_HOME relative to the test folder; "" unset; "rel" a relative value
    const char* expected;  // relative to the test folder
  } cases[] = {
      {"ZEMBREL_HOME wins over a portable folder", "mine", "portable", false, "xdg", "mine"},
      {"portable marker", nullptr, "portable", false, "xdg", "app"},
      {"a task file of a portable install", nullptr, "ArhTasks.bpd", false, "xdg", "app"},
      {"a build folder with only the program", nullptr, nullptr, false, "xdg", "xdg/zembrel"},
      {"other files do not make it portable", nullptr, "Zembrel.log", false, "xdg", "xdg/zembrel"},
      {"an unwritable portable folder", nullptr, "portable", true, "xdg", "xdg/zembrel"},
      {"no XDG_CONFIG_HOME", nullptr, nullptr, false, "", "user/.config/zembrel"},
      {"a relative XDG_CONFIG_HOME is ignored", nullptr, nullptr, false, "rel", "user/.config/zembrel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exe_read_only && geteuid() == 0) continue;  // root writes everywhere
    test::TTempDir dir;
    fs::create_directories(dir.File("app"));
    // The file has to be written before the next step takes the write permission away from the
    // folder.
    if (c.exe_file) dir.Write(std::string("app/") + c.exe_file, "");
    // Read and search rights stay, so the marker can still be seen; it is the missing write right
    // alone that sends the choice on to xdg/zembrel.
    if (c.exe_read_only) fs::permissions(dir.File("app"), fs::perms::owner_read | fs::perms::owner_exec);
    THomeFolderInputs in;
    if (c.zembrel_home) in.zembrel_home = dir.File(c.zembrel_home);
    // "rel" becomes a path with no leading slash, a non-empty value becomes a path in the test
    // folder, and "" stands for an unset variable.
    in.xdg_config_home = std::string(c.xdg) == "rel" ? std::string("relative/config")
                         : *c.xdg                    ? dir.File(c.xdg)
                                                     : std::string();
    in.user_home = dir.File("user");
    in.exe_folder = dir.File("app");
    EXPECT_EQ(ChooseHomeFolder(in), dir.File(c.expected));
    EXPECT_FALSE(fs::exists(dir.File("xdg/zembrel"))) << "choosing creates nothing";
    // Files in a folder can be deleted only with write permission on it, so the right comes back
    // before the temporary folder goes.
    fs::permissions(dir.File("app"), fs::perms::owner_all);
  }
}

TEST(HomeFolder, RelativeZembrelHomeIsMadeAbsolute) {
  THomeFolderInputs in;
  in.zembrel_home = "some/where";
  EXPECT_EQ(ChooseHomeFolder(in), fs::current_path().string() + "/some/where");
}

TEST(ShippedFiles, HomeFirstThenBesideTheProgram) {
  test::TTempDir dir;
  const std::string home = dir.File("home");
  fs::create_directories(home);
  const std::string exe = ExecutableFolder();
  const std::vector<std::string> folders = ShippedFileFolders(home);
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], home);
  EXPECT_EQ(folders[1], exe);
  // The third folder is a sibling of the program's folder: a program in /usr/bin would look in
  // /usr/share/zembrel.
  EXPECT_EQ(folders[2], fs::path(exe).parent_path().string() + "/share/zembrel");

  EXPECT_EQ(FindShippedFile(home, "nothing-of-that-name.EMC"), "");
  dir.Write("home/mine.EMC", "[Options]\n");
  EXPECT_EQ(FindShippedFile(home, "mine.EMC"), home + "/mine.EMC");
  fs::create_directories(home + "/folder.EMC");
  EXPECT_EQ(FindShippedFile(home, "folder.EMC"), "") << "a folder is not a file";
  // The test binary's own folder is the program's folder here.
  const std::string self = fs::path(fs::read_symlink("/proc/self/exe")).filename();
  EXPECT_EQ(FindShippedFile(home, self), exe + "/" + self);
  // With the home equal to the program's folder, the first two entries coincide and the list
  // shrinks from three to two.
  EXPECT_EQ(ShippedFileFolders(exe).size(), 2u) << "a portable home is searched once";
}

}  // namespace
}  // namespace zem::platform
