/*
 * Exercises TFolderWatch against real inotify events in temporary folders. The usual path is to
 * add a folder, change something in it and then call Wait, which takes in the queued events,
 * compares them with the selected kinds and also keeps the set of watched subfolders up to date.
 * The folder has to be added before the change, or there is no event to see. The later tests cover
 * what the watchers of one process share: a single inotify instance, its watches and the reading
 * of events.
 */
#include "platform/folder_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/watch_limit.h"

namespace zem::platform {
namespace {

namespace fs = std::filesystem;

// A change is seen at once; "nothing" is judged after this long.
constexpr int kQuietMs = 300;
// An upper limit, not a delay: Wait returns as soon as the change arrives, so a large value slows
// down just a failing test.
constexpr int kChangeMs = 5000;

// Opens for appending, so a new path gives a creation and a write, while an existing file gives a
// write without a change of names.
void Touch(const std::string& path, const std::string& data = "x") {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << data;
}

// The bytes have to be really read to cause an access event; the result is thrown away.
void ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct TKindCase {
  const char* name;
  unsigned flags;
  std::function<void(const test::TTempDir&)> action;
  bool triggers;
};

TEST(FolderWatch, EachKindTriggersOnlyItsOwnChanges) {
  const TKindCase cases[] = {
      {"file created / names", kWatchFileName, [](auto& d) { Touch(d.File("new.txt")); }, true},
      {"file deleted / names", kWatchFileName, [](auto& d) { fs::remove(d.File("old.txt")); }, true},
      {"file renamed / names", kWatchFileName,
       [](auto& d) { fs::rename(d.File("old.txt"), d.File("r.txt")); }, true},
      {"folder made / file names", kWatchFileName, [](auto& d) { fs::create_directory(d.File("nd")); },
       false},
      {"folder made / folder names", kWatchDirName, [](auto& d) { fs::create_directory(d.File("nd")); },
       true},
      {"file created / folder names", kWatchDirName, [](auto& d) { Touch(d.File("new.txt")); }, false},
      {"chmod / attributes", kWatchAttributes, [](auto& d) { chmod(d.File("old.txt").c_str(), 0600); }, true},
      {"chmod / security", kWatchSecurity, [](auto& d) { chmod(d.File("old.txt").c_str(), 0600); }, true},
      {"chmod / last write", kWatchLastWrite, [](auto& d) { chmod(d.File("old.txt").c_str(), 0600); }, false},
      {"append / size", kWatchSize, [](auto& d) { Touch(d.File("old.txt"), "more"); }, true},
      {"append / last write", kWatchLastWrite, [](auto& d) { Touch(d.File("old.txt"), "more"); }, true},
      {"append / folder names", kWatchDirName, [](auto& d) { Touch(d.File("old.txt"), "more"); }, false},
      {"read / last access", kWatchLastAccess, [](auto& d) { ReadAll(d.File("old.txt")); }, true},
      {"read / default kinds", 0x001 | 0x002 | 0x008 | 0x010, [](auto& d) { ReadAll(d.File("old.txt")); },
       false},
      {"listing / last access", kWatchLastAccess, [](auto& d) { (void)fs::directory_iterator(d.path()); },
       false},
      {"file created / creation", kWatchCreation, [](auto& d) { Touch(d.File("new.txt")); }, true},
  };
  for (const auto& c : cases) {
    test::TTempDir dir;
    // Written before the watch starts, so that its creation is not an event of the case.
    dir.Write("old.txt", "old");
    TFolderWatch watch(c.flags);
    ASSERT_TRUE(watch.AddFolder(dir.path(), false).ok()) << c.name;
    c.action(dir);
    Status error;
    // Expecting silence costs the full wait, so the six quiet cases use the short one and take
    // about 1.8 seconds together.
    const TWatchResult r = watch.Wait(&error, c.triggers ? kChangeMs : kQuietMs);
    EXPECT_EQ(r, c.triggers ? TWatchResult::kChanged : TWatchResult::kTimedOut) << c.name;
  }
}

TEST(FolderWatch, SubfolderChangesCountOnlyForASubtree) {
  for (const bool subtree : {false, true}) {
    test::TTempDir dir;
    dir.Write("sub/deeper/a.txt", "a");
    TFolderWatch watch(kWatchFileName | kWatchLastWrite);
    ASSERT_TRUE(watch.AddFolder(dir.path(), subtree).ok());
    // One watch per folder: the root, sub and sub/deeper make 3. Both changes below happen under
    // sub, so a watcher of the root alone must stay silent.
    EXPECT_EQ(watch.WatchCount(), subtree ? 3 : 1);
    Touch(dir.File("sub/deeper/a.txt"), "more");
    Touch(dir.File("sub/b.txt"));
    EXPECT_EQ(watch.Wait(nullptr, subtree ? kChangeMs : kQuietMs),
              subtree ? TWatchResult::kChanged : TWatchResult::kTimedOut)
        << "subtree " << subtree;
  }
}

TEST(FolderWatch, SubtreeWalkCanBeLeftToTheWaitingThread) {
  test::TTempDir dir;
  dir.Write("sub/deeper/a.txt", "a");
  TFolderWatch watch(kWatchLastWrite);
  EXPECT_FALSE(watch.AddFolderLater(dir.File("absent"), true).ok());
  ASSERT_TRUE(watch.AddFolderLater(dir.path(), true).ok());
  // AddFolderLater reports a missing folder at once but watches just the root; CompleteSubtrees
  // then adds sub and sub/deeper.
  EXPECT_EQ(watch.WatchCount(), 1);
  watch.CompleteSubtrees();
  EXPECT_EQ(watch.WatchCount(), 3);
  Touch(dir.File("sub/deeper/a.txt"), "more");
  EXPECT_EQ(watch.Wait(nullptr, kChangeMs), TWatchResult::kChanged);
}

TEST(FolderWatch, FolderMadeAfterTheStartIsWatchedAndScanned) {
  test::TTempDir dir;
  TFolderWatch watch(kWatchFileName);
  ASSERT_TRUE(watch.AddFolder(dir.path(), true).ok());

  // A folder alone is no file-name change, but it must get its own watch.
  fs::create_directory(dir.File("later"));
  // The wait reports nothing, yet during it the new folder gets its watch, which is why the count
  // is 2 afterwards. Without this call the next file could be found by the scan instead of the
  // watch.
  EXPECT_EQ(watch.Wait(nullptr, kQuietMs), TWatchResult::kTimedOut);
  EXPECT_EQ(watch.WatchCount(), 2);
  Touch(dir.File("later/x.txt"));
  EXPECT_EQ(watch.Wait(nullptr, kChangeMs), TWatchResult::kChanged);

  // A file made in a new folder before the watcher could add that folder:
  // only the scan of the new folder can see it.
  fs::create_directories(dir.File("quick/inner"));
  Touch(dir.File("quick/inner/y.txt"));
  EXPECT_EQ(watch.Wait(nullptr, kChangeMs), TWatchResult::kChanged);
}

TEST(FolderWatch, FolderMovedOutOfTheTreeIsNoLongerWatched) {
  test::TTempDir dir;
  test::TTempDir outside;
  dir.Write("sub/a.txt", "a");
  TFolderWatch watch(kWatchLastWrite);
  ASSERT_TRUE(watch.AddFolder(dir.path(), true).ok());
  fs::rename(dir.File("sub"), outside.File("sub"));
  // An inotify watch follows the folder itself, not its path, so it would go on reporting from the
  // new place. This wait takes in the move and drops the watch; the append after it must then go
  // unseen.
  EXPECT_EQ(watch.Wait(nullptr, kQuietMs), TWatchResult::kTimedOut);
  Touch(outside.File("sub/a.txt"), "more");
  EXPECT_EQ(watch.Wait(nullptr, kQuietMs), TWatchResult::kTimedOut);
  EXPECT_EQ(watch.WatchCount(), 1);
}

TEST(FolderWatch, LostEventsCountAsAChange) {
  std::string limit_text;
  ASSERT_TRUE(ReadWholeFile("/proc/sys/fs/inotify/max_queued_events", &limit_text).ok());
  const int limit = std::stoi(limit_text);
  if (limit > 100000) GTEST_SKIP() << "event queue too long to overflow quickly: " << limit;
  test::TTempDir dir;
  // Attributes only: the creations below are events of no selected kind
  // (a subtree watch still receives them), until the queue overflows.
  TFolderWatch watch(kWatchAttributes);
  ASSERT_TRUE(watch.AddFolder(dir.path(), true).ok());
  // Nothing calls Wait during the loop, so the events pile up past the kernel's limit and the rest
  // are dropped. The creations alone would end in a timeout, so kChanged can come just from the
  // overflow.
  for (int i = 0; i < limit + 10; ++i) {
    const int fd = open(dir.File("f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  EXPECT_EQ(watch.Wait(nullptr, kChangeMs), TWatchResult::kChanged);
}

TEST(FolderWatch, MissingFolderIsAnErrorNamingIt) {
  test::TTempDir dir;
  TFolderWatch watch(kWatchFileName);
  const Status st = watch.AddFolder(dir.File("absent"), true);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.code(), ENOENT);
  EXPECT_NE(st.message().find("absent"), std::string::npos);
  // A failed add leaves no watch behind.
  EXPECT_EQ(watch.WatchCount(), 0);
}

TEST(FolderWatch, StopWakesABlockedWaitAtOnce) {
  test::TTempDir dir;
  TFolderWatch watch(kWatchFileName);
  ASSERT_TRUE(watch.AddFolder(dir.path(), true).ok());
  TWatchResult result = TWatchResult::kChanged;
  std::thread waiter([&] { result = watch.Wait(nullptr); });
  // The thread may or may not have reached Wait by now. Both orders must end in kStopped, so a
  // stop has to be remembered, not just signalled.
  watch.Stop();
  waiter.join();
  EXPECT_EQ(result, TWatchResult::kStopped);
  // Later waits stop at once as well, and a change then does not count.
  Touch(dir.File("a.txt"));
  EXPECT_EQ(watch.Wait(nullptr), TWatchResult::kStopped);
}

// The inotify instances of this process, each as the number of watches it
// holds (from /proc/self/fdinfo).
std::vector<int> InotifyInstances() {
  std::vector<int> instances;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // Other descriptors, among them the one open for this listing, have different link texts. An
    // entry that can no longer be read is passed over.
    if (fs::read_symlink(e.path(), ec) != "anon_inode:inotify" || ec) continue;
    std::ifstream info("/proc/self/fdinfo/" + e.path().filename().string());
    int watches = 0;
    for (std::string line; std::getline(info, line);)
      if (line.rfind("inotify wd:", 0) == 0) ++watches;
    instances.push_back(watches);
  }
  return instances;
}

TEST(FolderWatch, WatchersShareOneInstanceAndOneWatchPerFolder) {
  test::TTempDir dir;
  dir.Write("a/x.txt", "x");
  dir.Write("b/y.txt", "y");
  // Holds if no watcher from an earlier test is still alive, as the instance belongs to the whole
  // process.
  EXPECT_TRUE(InotifyInstances().empty());
  {
    std::vector<std::unique_ptr<TFolderWatch>> watches;
    for (unsigned flags :
         {unsigned{kWatchFileName}, unsigned{kWatchLastWrite}, kWatchFileName | kWatchAttributes}) {
      watches.push_back(std::make_unique<TFolderWatch>(flags));
      ASSERT_TRUE(watches.back()->AddFolder(dir.path(), true).ok());
      EXPECT_EQ(watches.back()->WatchCount(), 3);
    }
    // Each watcher counts 3 folders, 9 in all, but the kernel holds one watch each for the root, a
    // and b, which has to serve the kinds of all three watchers.
    EXPECT_EQ(InotifyInstances(), (std::vector<int>{3}));
    // All three wait at once; whichever reads, each gets the change.
    std::vector<TWatchResult> results(3, TWatchResult::kFailed);
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
      waiters.emplace_back([&, i] { results[i] = watches[i]->Wait(nullptr, kChangeMs); });
    Touch(dir.File("a/new.txt"), "data");
    for (auto& t : waiters) t.join();
    EXPECT_EQ(results, std::vector<TWatchResult>(3, TWatchResult::kChanged));
    watches.pop_back();
    watches.pop_back();
    // Watches are shared, so dropping two watchers must not take away those the remaining one
    // needs. The instance closes with the last watcher.
    EXPECT_EQ(InotifyInstances(), (std::vector<int>{3}));
  }
  EXPECT_TRUE(InotifyInstances().empty());
}

// Watchers of different folders wait on different threads: the one that
// reads hands the others their changes, and when it leaves another reads.
TEST(FolderWatch, AWaitingWatcherReadsForTheOthers) {
  test::TTempDir x, y;
  TFolderWatch wx(kWatchFileName), wy(kWatchFileName);
  ASSERT_TRUE(wx.AddFolder(x.path(), false).ok());
  ASSERT_TRUE(wy.AddFolder(y.path(), false).ok());
  std::atomic<int> rx{-1}, ry{-1};
  // The long limit keeps this watcher waiting while y changes; a timeout here would spoil the
  // check that rx is still -1.
  std::thread tx([&] { rx = static_cast<int>(wx.Wait(nullptr, 20000)); });
  std::thread ty([&] { ry = static_cast<int>(wy.Wait(nullptr, 20000)); });
  Touch(y.File("new.txt"));
  ty.join();
  EXPECT_EQ(ry.load(), static_cast<int>(TWatchResult::kChanged));
  // The change in y must not end the wait on x. With the other thread gone, the next change also
  // shows that this one can read for itself.
  EXPECT_EQ(rx.load(), -1);
  Touch(x.File("new.txt"));
  tx.join();
  EXPECT_EQ(rx.load(), static_cast<int>(TWatchResult::kChanged));
}

// With the user's watches nearly used up: a second watcher of the same tree
// costs nothing, a tree that does not fit is watched as far as it goes and
// the rest is named, and so is a folder made later that finds no watch.
TEST(FolderWatch, RunningOutOfWatchesLeavesTheRestNamed) {
  if (!test::UserNamespacesWork()) GTEST_SKIP() << "no user namespaces here";
  if (!test::RunWithWatchLimit(6)) return;
  test::TTempDir dir;
  for (const char* f : {"t/s1", "t/s2", "t/s3", "t/s4", "u/s1", "u/s2", "v"})
    fs::create_directories(dir.File(f));
  // The tree t takes 5 of the 6 watches, for itself and s1 to s4. The second watcher selects more
  // kinds but uses the same five, so neither runs short.
  TFolderWatch first(kWatchFileName), second(kWatchFileName | kWatchLastWrite);
  for (TFolderWatch* w : {&first, &second}) {
    ASSERT_TRUE(w->AddFolderLater(dir.File("t"), true).ok());
    w->CompleteSubtrees();
    EXPECT_EQ(w->WatchCount(), 5);
    EXPECT_TRUE(w->TakeUnwatched().empty());
  }
  TFolderWatch third(kWatchFileName);
  ASSERT_TRUE(third.AddFolderLater(dir.File("u"), true).ok());
  third.CompleteSubtrees();
  // The sixth and last watch goes to u itself, so u/s1 and u/s2 are left over and get named.
  EXPECT_EQ(third.WatchCount(), 1);
  EXPECT_EQ(third.Wait(nullptr, 0), TWatchResult::kShortOfWatches);
  std::vector<std::string> left = third.TakeUnwatched();
  // The order in which a folder is walked is not fixed, so the names are sorted before comparing.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{dir.File("u/s1"), dir.File("u/s2")}));
  // Taking the list clears the shortage, so it is reported once and not on each wait.
  EXPECT_EQ(third.Wait(nullptr, 0), TWatchResult::kTimedOut);

  TFolderWatch fourth(kWatchFileName);
  const Status st = fourth.AddFolder(dir.File("v"), true);
  // A root without a watch is an error of the call, unlike subfolders, which are put on the
  // unwatched list.
  EXPECT_EQ(st.code(), ENOSPC);
  EXPECT_NE(st.message().find(dir.File("v")), std::string::npos) << st.message();

  fs::create_directories(dir.File("t/s1/later/deeper"));
  EXPECT_EQ(first.Wait(nullptr, kChangeMs), TWatchResult::kShortOfWatches);
  left = first.TakeUnwatched();
  std::sort(left.begin(), left.end());
  // Just the topmost folder without a watch is named; deeper lies inside it and is not listed
  // separately.
  EXPECT_EQ(left, (std::vector<std::string>{dir.File("t/s1/later")}));
  EXPECT_GT(MaxUserWatches(), 0);
}

}  // namespace
}  // namespace zem::platform
