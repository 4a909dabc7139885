// Copy mode through the real executable: the three destination layouts, the
// folder copy to a further target, and later runs into the same folder that
// copy only what changed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/program_runner.h"

namespace zem::test {
namespace {

namespace fs = std::filesystem;

// A task section; tasks are inactive so only `run` starts them.
// Sets a key, replacing an earlier value of it.
void Set(TKeys* keys, const std::string& key, const std::string& value) {
  for (auto& kv : *keys)
    if (kv.first == key) {
      kv.second = value;
      return;
    }
  keys->push_back({key, value});
}

fs::file_time_type MTime(const std::string& path) { return fs::last_write_time(path); }

// Every file below root, as paths relative to it, sorted.
std::vector<std::string> Files(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

class TargetsCopyModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.AddEnvironment("ZEMBREL_FAKE_NOW=2026-03-31 12:00:00");
    data_ = home_.dir().File("data");
    out_ = home_.dir().File("out");
    home_.dir().Write("data/a.txt", "alpha");
    home_.dir().Write("data/Sub/b.txt", "beta");
    home_.dir().Write("data/Sub/Deep/c.txt", "gamma");
    fs::create_directories(data_ + "/empty");
    Touch(data_ + "/a.txt", "2026-03-01 10:00:00");
    Touch(data_ + "/Sub/b.txt", "2026-03-02 10:00:00");
    Touch(data_ + "/Sub/Deep/c.txt", "2026-03-03 10:00:00");
    chmod((data_ + "/a.txt").c_str(), 0640);
  }

  TKeys CopyTask(const std::string& prefix, bool save_path, bool full_path) const {
    return {{"Target", out_},
            {"FileMsk_Prefix", prefix},
            {"FileMsk_ArhDateFormat", "yyyy_mm_dd"},
            {"FileSourceMask", data_ + "/*.*"},
            {"ArchiveOrCopy", "1"},
            {"SavePath", save_path ? "1" : "0"},
            {"StoreFullPathOnCopy", full_path ? "1" : "0"}};
  }

  TProgramHome home_;
  std::string data_, out_;
};

TEST_F(TargetsCopyModeTest, EachLayoutAndTheFolderCopyToAFurtherTarget) {
  // A second a.txt of another time: without SavePath both land on one name.
  home_.dir().Write("data/Sub/Deep/a.txt", "alpha-deep");
  Touch(data_ + "/Sub/Deep/a.txt", "2026-03-04 10:00:00");

  TKeys tree = CopyTask("Tree_", true, false);
  Set(&tree, "StoreEmptyFolders", "1");
  Set(&tree, "Target2", home_.dir().File("t2"));
  Set(&tree, "FileMsk2_Prefix", "Copy2_");
  Set(&tree, "FileMsk2_ArhDateFormat", "yyyy_mm_dd");
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, CopyTask("Flat_", false, false)) +
                                             ManualTaskSection(1002, tree) +
                                             ManualTaskSection(1003, CopyTask("Full_", true, true)));
  const auto r = home_.Run({"run", "1001", "1002", "1003"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  const std::string flat = out_ + "/Flat_2026_03_31";
  EXPECT_EQ(Files(flat), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  // Both a.txt were copied (their times differ); the later one in the walk wins.
  const std::string a = home_.dir().Read("out/Flat_2026_03_31/a.txt");
  EXPECT_TRUE(a == "alpha" || a == "alpha-deep") << a;
  EXPECT_TRUE(Contains(r.out, "[1001][I] Задание выполнено ( 4 добавлено) (" + flat + ")")) << r.out;

  const std::string tr = out_ + "/Tree_2026_03_31";
  EXPECT_EQ(Files(tr), (std::vector<std::string>{"Sub/Deep/a.txt", "Sub/Deep/c.txt", "Sub/b.txt", "a.txt"}));
  EXPECT_TRUE(fs::is_directory(tr + "/empty")) << "StoreEmptyFolders makes walked folders without files";
  EXPECT_EQ(home_.dir().Read("out/Tree_2026_03_31/Sub/b.txt"), "beta");
  EXPECT_EQ(MTime(tr + "/Sub/b.txt"), MTime(data_ + "/Sub/b.txt"));
  EXPECT_EQ(MTime(tr + "/a.txt"), MTime(data_ + "/a.txt"));
  EXPECT_EQ(fs::status(tr + "/a.txt").permissions() & fs::perms::mask, fs::perms(0640));
  EXPECT_TRUE(Contains(r.out, "[1002][I] Задание выполнено ( 4 добавлено) (" + tr + ")")) << r.out;

  // The further target holds the whole folder under its own name, and no
  // temporary copy is left beside it.
  const std::string t2 = home_.dir().File("t2");
  EXPECT_EQ(Files(t2),
            (std::vector<std::string>{"Copy2_2026_03_31/Sub/Deep/a.txt", "Copy2_2026_03_31/Sub/Deep/c.txt",
                                      "Copy2_2026_03_31/Sub/b.txt", "Copy2_2026_03_31/a.txt"}));
  EXPECT_EQ(home_.dir().Read("t2/Copy2_2026_03_31/Sub/Deep/c.txt"), "gamma");
  EXPECT_EQ(MTime(t2 + "/Copy2_2026_03_31/Sub/Deep/c.txt"), MTime(data_ + "/Sub/Deep/c.txt"));
  EXPECT_TRUE(Contains(r.out, "[1002][I] Архив скопирован в директорию \"" + t2 + "\"")) << r.out;

  // The whole source path below the destination, without the leading "/".
  const std::string full = out_ + "/Full_2026_03_31";
  const std::string rel = data_.substr(1);
  EXPECT_EQ(Files(full), (std::vector<std::string>{rel + "/Sub/Deep/a.txt", rel + "/Sub/Deep/c.txt",
                                                   rel + "/Sub/b.txt", rel + "/a.txt"}));
  EXPECT_EQ(home_.dir().Read("out/Full_2026_03_31/" + rel + "/Sub/Deep/c.txt"), "gamma");
}

TEST_F(TargetsCopyModeTest, LaterRunsCopyOnlyWhatChanged) {
  // The folder name has no day, and an existing folder is updated, not
  // made anew: update (0) and freshen (2).
  TKeys update = CopyTask("Upd_", true, false);
  Set(&update, "FileMsk_ArhDateFormat", "yyyy_mm");
  Set(&update, "IfArhiveExistDeleteOld", "0");
  Set(&update, "IfArhiveExistAction", "0");
  TKeys freshen = update;
  Set(&freshen, "FileMsk_Prefix", "Fresh_");
  Set(&freshen, "IfArhiveExistAction", "2");
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, update) + ManualTaskSection(1002, freshen));

  auto r = home_.Run({"run", "1001", "1002"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "[1001][I] Задание выполнено ( 3 добавлено)")) << r.out;
  EXPECT_TRUE(Contains(r.out, "[1002][I] Задание выполнено ( 3 добавлено)")) << r.out;

  // a.txt changes, new.txt appears; the copies of b.txt are altered behind
  // the program's back with their times kept, so a copy shows up as lost
  // alteration.
  home_.dir().Write("data/a.txt", "alpha, second version");
  Touch(data_ + "/a.txt", "2026-03-20 10:00:00");
  home_.dir().Write("data/Sub/new.txt", "new");
  for (const char* prefix : {"Upd_", "Fresh_"}) {
    const std::string b = std::string("out/") + prefix + "2026_03/Sub/b.txt";
    home_.dir().Write(b, "altered");
    Touch(home_.dir().File(b), "2026-03-02 10:00:00");
  }

  r = home_.Run({"run", "1001", "1002"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "будут добавлены новые файлы и обновлены старые если менялись (Update)"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "будут обновлены старые файлы новые добавляться не будут (Refresh)")) << r.out;
  EXPECT_TRUE(Contains(r.out, "[1001][I] Задание выполнено ( 2 добавлено)")) << r.out;
  EXPECT_EQ(home_.dir().Read("out/Upd_2026_03/a.txt"), "alpha, second version");
  EXPECT_EQ(home_.dir().Read("out/Upd_2026_03/Sub/new.txt"), "new");
  EXPECT_EQ(home_.dir().Read("out/Upd_2026_03/Sub/b.txt"), "altered") << "an unchanged file was copied again";
  // Freshen copies every file that is there again, whatever its time, and
  // adds nothing.
  EXPECT_TRUE(Contains(r.out, "[1002][I] Задание выполнено ( 3 добавлено)")) << r.out;
  EXPECT_EQ(home_.dir().Read("out/Fresh_2026_03/a.txt"), "alpha, second version");
  EXPECT_EQ(home_.dir().Read("out/Fresh_2026_03/Sub/b.txt"), "beta");
  EXPECT_FALSE(fs::exists(out_ + "/Fresh_2026_03/Sub/new.txt"));

  // Nothing changed: no file copied, and the run still counts as done.
  r = home_.Run({"run", "1001"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "[1001][I] Задание выполнено ( 0 добавлено)")) << r.out;
  EXPECT_TRUE(Contains(r.out,
                       "[1001][W] Задание считается выполненным, так как в опциях стоит обновить если файл "
                       "существует или использовать архивный бит. В данном случае возможен вариант - 0 "
                       "файлов добавлено"))
      << r.out;
}

TEST_F(TargetsCopyModeTest, SourcesAreDeletedOnlyAfterTheirCompleteCopy) {
  home_.dir().Write("home/Zembrel.ini", "[Options]\nDeleteinRecucledBin=0\n");
  TKeys task = CopyTask("Del_", true, false);
  Set(&task, "DeleteFileAfterZip", "1");
  Set(&task, "IfArhiveExistDeleteOld", "0");
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, task));
  // A file where the copy needs the folder Sub: nothing below it can be
  // written.
  home_.dir().Write("out/Del_2026_03_31/Sub", "in the way");

  auto r = home_.Run({"run", "1001"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "[1001][W] ИСХОДНЫЕ ФАЙЛЫ БУДУТ УДАЛЕНЫ В СООТВЕТСТВИИ С НАСТРОЙКОЙ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "[Can not create destination file: [EID:20:")) << r.out;
  EXPECT_EQ(home_.dir().Read("data/Sub/b.txt"), "beta");
  EXPECT_EQ(home_.dir().Read("data/Sub/Deep/c.txt"), "gamma");
  if (!fs::exists(data_ + "/a.txt")) {
    EXPECT_EQ(home_.dir().Read("out/Del_2026_03_31/a.txt"), "alpha");
  }

  fs::remove(out_ + "/Del_2026_03_31/Sub");
  r = home_.Run({"run", "1001"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Files(out_ + "/Del_2026_03_31"),
            (std::vector<std::string>{"Sub/Deep/c.txt", "Sub/b.txt", "a.txt"}));
  EXPECT_EQ(home_.dir().Read("out/Del_2026_03_31/Sub/Deep/c.txt"), "gamma");
  EXPECT_EQ(Files(data_), std::vector<std::string>{}) << "every source was copied, so every source goes";
}

// A run killed while it copies a file over its older copy leaves the old
// copy whole; the next run finishes the copy and leaves no temporary file.
TEST_F(TargetsCopyModeTest, AKilledRunLeavesTheOldCopyWhole) {
  std::string big(4 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  home_.dir().Write("big/data.bin", big);
  const std::string dest = out_ + "/Kill_2026_03_31";
  home_.dir().Write("out/Kill_2026_03_31/data.bin", "the old copy");
  Touch(dest + "/data.bin", "2026-01-01 10:00:00");
  TKeys task = CopyTask("Kill_", false, false);
  Set(&task, "FileSourceMask", home_.dir().File("big") + "/*");
  Set(&task, "IfArhiveExistDeleteOld", "0");
  Set(&task, "IfArhiveExistAction", "0");
  Set(&task, "StopOnPercent", "100");  // slow enough to be caught in the middle
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, task));

  auto run = home_.Start({"run", "1001"});
  ASSERT_TRUE(run);
  // Anything but the untouched old copy means the copy is under way.
  auto underway = [&] {
    return SortedNames(dest) != std::vector<std::string>{"data.bin"} ||
           home_.dir().Read("out/Kill_2026_03_31/data.bin") != "the old copy";
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!underway() && !run->Finished() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(run->Finished()) << run->output();
  ASSERT_TRUE(underway());
  kill(run->pid(), SIGKILL);
  run->Wait(10000);
  const std::string after_kill = home_.dir().Read("out/Kill_2026_03_31/data.bin");
  EXPECT_TRUE(after_kill == "the old copy") << "the old copy was cut to " << after_kill.size() << " bytes";

  Set(&task, "StopOnPercent", "0");
  home_.dir().Write("home/ArhTasks.bpd", ManualTaskSection(1001, task));
  const auto again = home_.Run({"run", "1001"});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_TRUE(home_.dir().Read("out/Kill_2026_03_31/data.bin") == big);
  EXPECT_EQ(SortedNames(dest), std::vector<std::string>{"data.bin"}) << "the killed run's temporary must go";
}

}  // namespace
}  // namespace zem::test
