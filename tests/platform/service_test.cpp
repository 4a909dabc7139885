// The systemd service: the unit text, install and remove against a stand-in
// systemctl that records its calls (and, where systemctl is installed, the
// real one confined to a folder by --root), and systemd-analyze on the
// written unit. Nothing here touches the machine's /etc/systemd.
#include "platform/service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/process.h"
#include "support/missing_tool.h"
#include "support/service_stand_in.h"
#include "support/temp_dir.h"

namespace zem::platform {
namespace {

using test::TServiceStandIn;
using test::TTempDir;

// command -v is built into the shell, so one is started for it, and the name is pasted into its
// text: pass plain program names.
bool OnPath(const std::string& program) {
  TProcessOptions o;
  o.output = TChildOutput::kCapture;
  return RunToEnd({"sh", "-c", "command -v " + program}, o, 10000).exit_code == 0;
}

// EXPECT and not ASSERT, because gtest's ASSERT returns without a value and cannot be used in a
// function that returns a string.
std::string ReadText(const std::string& path) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(path, &text).ok()) << path;
  return text;
}

// The whole text is compared, so any change to the unit, even to the order of its lines, has to be
// made here as well.
TEST(ServiceUnit, TextRunsTheProgramAsTheUserOnItsHome) {
  std::string text;
  ASSERT_TRUE(ServiceUnitText({"/opt/zembrel/zembrel", "anna", "/home/anna/.config/zembrel"}, &text).ok());
  EXPECT_EQ(text,
            "[Unit]\n"
            "Description=Zembrel\n"
            "\n"
            "[Service]\n"
            "Type=simple\n"
            "User=anna\n"
            "Environment=\"ZEMBREL_HOME=/home/anna/.config/zembrel\"\n"
            "ExecStart=\"/opt/zembrel/zembrel\" service\n"
            "Restart=no\n"
            "\n"
            "[Install]\n"
            "WantedBy=multi-user.target\n");
}

TEST(ServiceUnit, ValuesAreEscapedOrRefused) {
  struct TCase {
    const char* name;
    TServiceUnit unit;
    const char* line;  // expected in the text; nullptr: refused
  };
  // systemd expands percent signs, so they are doubled in both values. A quote or backslash is
  // escaped in the home but refused in the program path, and a line break is refused since the
  // rest would become a directive of its own, as ExecStartPre would here.
  const TCase cases[] = {
      {"blank_and_percent_in_program",
       {"/opt/my apps/100%/zembrel", "anna", "/h"},
       "ExecStart=\"/opt/my apps/100%%/zembrel\" service\n"},
      {"dollar_in_program_is_literal",
       {"/opt/a$b/zembrel", "anna", "/h"},
       "ExecStart=\"/opt/a$b/zembrel\" service\n"},
      {"quote_backslash_percent_in_home",
       {"/z", "anna", "/h/a\"b\\c%d"},
       "Environment=\"ZEMBREL_HOME=/h/a\\\"b\\\\c%%d\"\n"},
      {"relative_program", {"zembrel", "anna", "/h"}, nullptr},
      {"quote_in_program", {"/opt/a\"b/zembrel", "anna", "/h"}, nullptr},
      {"backslash_in_program", {"/opt/a\\b/zembrel", "anna", "/h"}, nullptr},
      {"line_break_in_home", {"/z", "anna", "/h\nExecStartPre=/bin/evil"}, nullptr},
      {"tab_in_program", {"/opt/a\tb/zembrel", "anna", "/h"}, nullptr},
      {"escape_in_program", {"/opt/a\x1b[0m/zembrel", "anna", "/h"}, nullptr},
      {"tab_in_home", {"/z", "anna", "/h\tx"}, nullptr},
      {"blank_in_user", {"/z", "an na", "/h"}, nullptr},
  };
  for (const TCase& c : cases) {
    std::string text;
    const Status s = ServiceUnitText(c.unit, &text);
    if (!c.line) {
      EXPECT_FALSE(s.ok()) << c.name << "\n" << text;
      continue;
    }
    ASSERT_TRUE(s.ok()) << c.name << ": " << s.message();
    EXPECT_NE(text.find(c.line), std::string::npos) << c.name << "\n" << text;
  }
}

TEST(Service, InstallTwiceThenRemoveTwice) {
  // Takes systemctl's place for the service calls and records them; it has to be built before the
  // first of them.
  TServiceStandIn systemctl;
  const TServiceUnit unit{"/opt/zembrel/zembrel", "anna", "/home/anna/z"};
  EXPECT_FALSE(ServiceInstalled());
  EXPECT_TRUE(ServiceManagerAvailable());

  std::string warning;
  ASSERT_TRUE(InstallService(unit, &warning).ok());
  EXPECT_EQ(warning, "");
  EXPECT_TRUE(ServiceInstalled());
  std::string expected;
  ASSERT_TRUE(ServiceUnitText(unit, &expected).ok());
  EXPECT_EQ(ReadText(systemctl.UnitPath()), expected);
  // The reload comes first so that systemd knows the new unit when it is enabled; the removal
  // mirrors this and disables before it reloads.
  EXPECT_EQ(systemctl.Calls(), (std::vector<std::string>{"daemon-reload", "enable Zembrel_Starter.service"}));

  // The second unit differs in all three values, so overwriting the first would show in the text.
  // The count of calls staying at 2 shows that systemctl is not asked again.
  const Status again = InstallService({"/other", "bob", "/b"}, &warning);
  EXPECT_EQ(again.code(), EEXIST) << again.message();
  EXPECT_EQ(ReadText(systemctl.UnitPath()), expected) << "a second install changes nothing";
  EXPECT_EQ(systemctl.Calls().size(), 2u);

  ASSERT_TRUE(RemoveService(&warning).ok());
  EXPECT_EQ(warning, "");
  EXPECT_FALSE(ServiceInstalled());
  EXPECT_FALSE(PathExists(systemctl.UnitPath()));
  EXPECT_EQ(systemctl.Calls(),
            (std::vector<std::string>{"daemon-reload", "enable Zembrel_Starter.service",
                                      "disable Zembrel_Starter.service", "daemon-reload"}));
  EXPECT_EQ(RemoveService(&warning).code(), ENOENT);
  EXPECT_EQ(systemctl.Calls().size(), 4u);
}

TEST(Service, FailuresCarryTheSystemsReason) {
  {
    TServiceStandIn systemctl;
    // A failed enable makes the whole installation fail, and the message joins the call with the
    // text systemctl gave.
    systemctl.Fail("enable", "Failed to enable unit: Access denied");
    std::string warning;
    const Status s = InstallService({"/z", "anna", "/h"}, &warning);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("enable Zembrel_Starter.service: Failed to enable unit: Access denied"),
              std::string::npos)
        << s.message();
    EXPECT_FALSE(ServiceInstalled()) << "a unit that could not be enabled is taken back";
  }
  {
    // Where systemd does not run, daemon-reload fails but the unit is
    // enabled for the next start.
    TServiceStandIn systemctl;
    systemctl.Fail("daemon-reload", "System has not been booted with systemd");
    std::string warning;
    // The failed reload turns into a warning here, unlike a failed enable, and the unit file stays
    // in place.
    ASSERT_TRUE(InstallService({"/z", "anna", "/h"}, &warning).ok());
    EXPECT_NE(warning.find("daemon-reload: System has not been booted with systemd"), std::string::npos)
        << warning;
    EXPECT_TRUE(ServiceInstalled());
  }
  {
    // No rights on the unit folder. Root may write anywhere, so there the
    // folder's place is taken by a file, which fails for anyone.
    TServiceStandIn systemctl;
    TTempDir dir;
    dir.Write("not-a-folder", "a file");
    std::vector<std::string> folders{dir.File("not-a-folder")};
    if (getuid() != 0) {
      std::filesystem::create_directories(dir.File("read-only"));
      chmod(dir.File("read-only").c_str(), 0555);
      folders.push_back(dir.File("read-only"));
    }
    for (const std::string& folder : folders) {
      TServiceSettings s = ServiceSettings();
      s.unit_folder = folder;
      SetServiceSettings(s);
      std::string warning;
      const Status r = InstallService({"/z", "anna", "/h"}, &warning);
      EXPECT_FALSE(r.ok()) << folder;
      EXPECT_NE(r.message().find(folder), std::string::npos) << r.message();
      EXPECT_FALSE(ServiceInstalled()) << folder;
    }
    // The unit is written before any systemctl call, so a failed write must leave the record
    // empty.
    EXPECT_TRUE(systemctl.Calls().empty()) << "nothing is enabled when the unit cannot be written";
  }
}

TEST(Service, RemoveKeepsGoingWhenDisableFails) {
  TServiceStandIn systemctl;
  std::string warning;
  ASSERT_TRUE(InstallService({"/z", "anna", "/h"}, &warning).ok());
  // Set after the installation, which does not need disable. The removal still takes the unit away
  // and hands the reason over in warning.
  systemctl.Fail("disable", "Unit file is masked");
  ASSERT_TRUE(RemoveService(&warning).ok());
  EXPECT_NE(warning.find("Unit file is masked"), std::string::npos) << warning;
  EXPECT_FALSE(ServiceInstalled());
  systemctl.SetActive(true);
  EXPECT_TRUE(ServiceActive());
  systemctl.SetActive(false);
  EXPECT_FALSE(ServiceActive());
}

// systemd's own check of the written unit, for a program whose path holds
// a blank and a percent sign.
TEST(Service, WrittenUnitPassesSystemdAnalyzeVerify) {
  if (!OnPath("systemd-analyze"))
    ZEM_SKIP_FOR_MISSING("systemd-analyze is not installed; the unit is not verified");
  TServiceStandIn systemctl;
  TTempDir dir;
  const std::string program = dir.File("my apps 100%/zembrel");
  // verify looks for the program named in ExecStart and complains when it is missing or cannot be
  // executed, so a small script has to be there.
  dir.Write("my apps 100%/zembrel", "#!/bin/sh\n");
  chmod(program.c_str(), 0755);
  std::string warning;
  // The quotes in the home folder send the escaping through systemd's own parser, and the current
  // user is one that exists on this machine.
  ASSERT_TRUE(InstallService({program, CurrentUserName(), dir.File("home \"z\"")}, &warning).ok());
  TProcessOptions o;
  o.output = TChildOutput::kCapture;
  const TRunOutcome r = RunToEnd({"systemd-analyze", "verify", "--man=no", systemctl.UnitPath()}, o, 60000);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err << "\n" << ReadText(systemctl.UnitPath());
  // verify also loads other units and may print about them, so the check is limited to output that
  // names this service.
  EXPECT_EQ(r.err.find(kServiceName), std::string::npos) << r.err;
}

// The real systemctl, confined to a folder by --root, enables and disables
// the unit as written.
TEST(Service, RealSystemctlEnablesTheUnitUnderARoot) {
  if (!OnPath("systemctl")) ZEM_SKIP_FOR_MISSING("systemctl is not installed");
  TTempDir root;
  std::filesystem::create_directories(root.File("etc/systemd/system"));
  // The settings are shared by the process. From the switch to the line that puts them back there
  // are EXPECTs only, because a failing ASSERT would return early and leave the temporary root in
  // force for later tests.
  const TServiceSettings saved = ServiceSettings();
  TServiceSettings s = saved;
  s.unit_folder = root.File("etc/systemd/system");
  s.systemctl = {"systemctl", "--root=" + root.path()};
  SetServiceSettings(s);
  const std::string wants = root.File("etc/systemd/system/multi-user.target.wants/Zembrel_Starter.service");

  std::string warning;
  const Status installed = InstallService({"/opt/zembrel/zembrel", "anna", "/home/anna/z"}, &warning);
  EXPECT_TRUE(installed.ok()) << installed.message();
  // is_symlink looks at the link itself, so the answer does not depend on whether its target can
  // be reached from outside the root.
  EXPECT_TRUE(std::filesystem::is_symlink(wants));
  const Status removed = RemoveService(&warning);
  EXPECT_TRUE(removed.ok()) << removed.message();
  EXPECT_FALSE(std::filesystem::is_symlink(wants)) << warning;
  EXPECT_FALSE(ServiceInstalled());
  SetServiceSettings(saved);
}

}  // namespace
}  // namespace zem::platform
