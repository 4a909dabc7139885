// Further targets through the real executable: one target on a read-only
// file system, one on a full one. The others still get their copies, the
// run fails, old copies stay, and the main folder is still rotated.
//
// The file systems are real: a read-only bind mount and a small tmpfs in a
// private mount namespace (unshare -m), so even root gets EROFS and ENOSPC.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/private_share.h"
#include "support/program_runner.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

std::string Q(const std::string& s) { return "'" + s + "'"; }

// Runs zembrel with args inside a private mount namespace: `setup` makes the
// mounts first (a failure ends with 99), `after` runs once zembrel ended,
// while the mounts still exist. The outcome is zembrel's.
platform::TRunOutcome RunWithMounts(const TProgramHome& home, const std::string& setup,
                                    const std::string& after, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"unshare",
                                   "-m",
                                   "--propagation",
                                   "private",
                                   "sh",
                                   "-c",
                                   "{ " + setup + "; } || exit 99\n\"$@\"\nrc=$?\n" + after + "\nexit $rc",
                                   "sh"};
  for (const auto& a : home.Command(args)) argv.push_back(a);
  return Tool(argv);
}

class TargetsFurtherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateMountsWork()) GTEST_SKIP() << "needs private mount namespaces with mounts (unshare -m)";
    home_.AddEnvironment("ZEMBREL_FAKE_NOW=2026-03-31 12:00:00");
    home_.dir().Write("home/Zembrel.ini", "[Options]\nDeleteinRecucledBin=0\n");
    data_ = home_.dir().File("data");
    main_ = home_.dir().File("main");
    fs::create_directories(main_);
  }

  TKeys PackTask() const {
    return {{"Target", main_},
            {"FileMsk_Prefix", "Docs_"},
            {"FileMsk_ArhDateFormat", "yyyy_mm_dd"},
            {"FileSourceMask", data_ + "/*.*"}};
  }

  TProgramHome home_;
  std::string data_, main_;
};

TEST_F(TargetsFurtherTest, ReadOnlySecondTargetFailsTheRunTheOthersStillGetTheirCopies) {
  home_.dir().Write("data/a.txt", "alpha");
  home_.dir().Write("data/b.txt", "beta");
  // The main series: three old archives and a file outside it.
  for (const char* day : {"20", "25", "28"}) {
    const std::string name = std::string("main/Docs_2026_03_") + day + ".zip";
    home_.dir().Write(name, "old");
    Touch(home_.dir().File(name), std::string("2026-03-") + day + " 12:00:00");
  }
  home_.dir().Write("main/keep.txt", "not an archive");
  const std::string t2 = home_.dir().File("t2"), ro = home_.dir().File("ro"), t4 = home_.dir().File("t4");
  fs::create_directories(t2);
  home_.dir().Write("ro/T3_2026_03_31.zip", "the copy of an earlier run");
  home_.dir().Write("t4/T4_2026_03_01.zip", "old");
  Touch(t4 + "/T4_2026_03_01.zip", "2026-03-01 12:00:00");

  TKeys task = PackTask();
  const TKeys further = {{"DeleteWhenArhivMoreThan", "2"},
                         {"WhatDeep1", "0"},
                         {"Target2", t2},
                         {"FileMsk2_Prefix", "T2_"},
                         {"FileMsk2_ArhDateFormat", "yyyy_mm_dd"},
                         {"Target3", ro},
                         {"FileMsk3_Prefix", "T3_"},
                         {"FileMsk3_ArhDateFormat", "yyyy_mm_dd"},
                         {"Target4", t4},
                         {"FileMsk4_Prefix", "T4_"},
                         {"FileMsk4_ArhDateFormat", "yyyy_mm_dd"},
                         {"Deep4", "1"},
                         {"WhatDeep4", "0"}};
  task.insert(task.end(), further.begin(), further.end());
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, task));

  const auto r =
      RunWithMounts(home_, "mount --bind " + Q(ro) + " " + Q(ro) + " && mount -o remount,bind,ro " + Q(ro),
                    "", {"run", "1001"});
  ASSERT_NE(r.exit_code, 99) << r.err;
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;

  const std::string archive = main_ + "/Docs_2026_03_31.zip";
  ASSERT_TRUE(fs::exists(archive)) << r.out;
  for (const std::string& copy : {t2 + "/T2_2026_03_31.zip", t4 + "/T4_2026_03_31.zip"}) {
    const auto t = Tool({"unzip", "-t", copy});
    EXPECT_EQ(t.exit_code, 0) << copy << ": " << t.out << t.err;
  }
  EXPECT_TRUE(Contains(r.out, "[1001][I] Архив скопирован в директорию \"" + t2 + "\"")) << r.out;
  EXPECT_TRUE(Contains(r.out, "[1001][I] Архив скопирован в директорию \"" + t4 + "\"")) << r.out;
  EXPECT_TRUE(Contains(r.out, "[1001][E] Ошибка при копировании архива в директорию \"" + ro + "\""))
      << r.out;
  EXPECT_TRUE(Contains(r.out,
                       "[1001][E] Ошибка при выполнении задания возможно некорректные данные о источнике и "
                       "архиве...[Ошибка при копировании архива в директорию \"" +
                           ro + "\"]"))
      << r.out;

  // The read-only target is as it was: no temporary copy, the old copy whole.
  EXPECT_EQ(SortedNames(ro), std::vector<std::string>{"T3_2026_03_31.zip"});
  EXPECT_EQ(home_.dir().Read("ro/T3_2026_03_31.zip"), "the copy of an earlier run");
  // The fourth target was rotated after its copy, the main folder after all.
  EXPECT_EQ(SortedNames(t4), std::vector<std::string>{"T4_2026_03_31.zip"});
  EXPECT_EQ(SortedNames(main_),
            (std::vector<std::string>{"Docs_2026_03_28.zip", "Docs_2026_03_31.zip", "keep.txt"}));
  EXPECT_TRUE(
      Contains(r.out, "[1001][W] Файл удален " + main_ + "/Docs_2026_03_25.zip(25.03.2026 12:00:00)\n"))
      << r.out;
}

TEST_F(TargetsFurtherTest, FullTargetKeepsTheOldCopyOfTheSameName) {
  // Random bytes do not shrink: the archive cannot fit the 64 KiB target.
  std::string big(300 * 1024, '\0');
  std::mt19937 rng(6);
  for (char& c : big) c = static_cast<char>(rng());
  home_.dir().Write("data/big.bin", big);
  const std::string t2 = home_.dir().File("t2"), snapshot = home_.dir().File("snapshot");
  fs::create_directories(t2);
  fs::create_directories(snapshot);
  TKeys task = PackTask();
  const TKeys further = {{"CompressMetod", "0"},
                         {"Target2", t2},
                         {"FileMsk2_Prefix", "T2_"},
                         {"FileMsk2_ArhDateFormat", "yyyy_mm"}};
  task.insert(task.end(), further.begin(), further.end());
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, task));

  const auto r = RunWithMounts(home_,
                               "mount -t tmpfs -o size=64k zembrel-test " + Q(t2) +
                                   " && printf 'copy of an earlier run' > " + Q(t2 + "/T2_2026_03.zip"),
                               "cp -a " + Q(t2) + "/. " + Q(snapshot), {"run", "1001"});
  ASSERT_NE(r.exit_code, 99) << r.err;
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_EQ(Tool({"unzip", "-t", main_ + "/Docs_2026_03_31.zip"}).exit_code, 0);
  EXPECT_TRUE(Contains(r.out, "[1001][E] Ошибка при копировании архива в директорию \"" + t2 + "\""))
      << r.out;
  EXPECT_EQ(SortedNames(snapshot), std::vector<std::string>{"T2_2026_03.zip"}) << "no temporary copy may be left";
  EXPECT_EQ(home_.dir().Read("snapshot/T2_2026_03.zip"), "copy of an earlier run");
}

}  // namespace
}  // namespace zem::test
