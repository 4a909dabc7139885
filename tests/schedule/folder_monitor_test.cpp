/*
 * Watches real temporary folders and checks what gets reported. A test changes files on disk, a
 * watch thread notices, and the report reaches the main thread's event loop, so nothing is seen
 * until the test pumps that loop. The monitor tests count OnChange calls. The TWaitingBox tests
 * work one level up, recording the hooks called for a task and the state left in its record. The
 * order is mostly the same: set the folders and options, start the watch, change a file, then pump
 * until a counter moves, or for a fixed quiet time where no report may come.
 */
#include "schedule/folder_monitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/log.h"
#include "schedule/folder_waiting_box.h"
#include "support/temp_dir.h"
#include "support/watch_limit.h"

namespace zem {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The monitors post to the main thread's event loop: the tests need an
// application object, made before the first test and gone before exit (Qt's
// own globals are destroyed by then).
class TAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // An application object that already exists is used as it is; app_ then stays empty and
    // TearDown destroys nothing.
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  // QCoreApplication keeps referring to argc and argv for its whole life, so they are members and
  // not locals of SetUp. app_ is declared after them and is therefore destroyed before them.
  int argc_ = 1;
  char name_[16] = "schedule_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};
// googletest owns the environment once it is added and deletes it itself. Registration happens
// during static initialization, before the tests are run.
[[maybe_unused]] ::testing::Environment* const kAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new TAppEnvironment);

// ASSERT_NE leaves only this function, but a fatal failure raised during SetUp also makes
// googletest skip the test body.
void EnsureApp() { ASSERT_NE(QCoreApplication::instance(), nullptr); }

// Runs the main thread's event loop until pred holds or the time is up.
template <typename Pred>
bool PumpUntil(Pred pred, int ms = 5000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  // pred is asked before the deadline is looked at, so a condition that already holds succeeds
  // without running any event.
  while (!pred()) {
    if (Clock::now() >= deadline) return false;
    // processEvents returns as soon as no event is pending; the short sleep after it keeps the
    // loop from spinning while the watch thread works.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Long enough for a watch thread to see and post a change it was given.
void PumpQuietly() {
  // The condition never holds, so the loop is pumped for the full 300 ms and the false result is
  // ignored.
  PumpUntil([] { return false; }, 300);
}

void Touch(const std::string& path, const std::string& data = "x") {
  // Append mode creates a missing file and lengthens an existing one, so one helper makes both
  // kinds of change. The stream closes on return, which puts the data in the file before the
  // caller goes on.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << data;
}

QString Mask(const std::string& folder, const char* name = "*.*") {
  return QString::fromStdString(folder) + QLatin1Char('/') + QLatin1String(name);
}

class FolderMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApp(); }
};

TEST(SourceFolders, FolderPartOfEachItem) {
  struct {
    const char* list;
    std::vector<std::string> folders;
  } cases[] = {
      {"", {}},
      {"/a/*.*", {"/a"}},
      {"/a/*.*;/b/c/*.doc;", {"/a", "/b/c"}},
      {"*.txt;/a/x", {"/a"}},  // a bare mask names no folder
      {"/x.txt", {"/"}},
      {";", {}},
      {" /a/*;/b/", {" /a", "/b"}},  // taken as they stand, nothing trimmed
      {"/a/*;;/b/*", {"/a", "/b"}},
  };
  // The folder is what stands before the last slash: "/b/" gives "/b", while "/x.txt" gives "/"
  // and not an empty name. Empty items, as between two semicolons or after the last one, add
  // nothing.
  for (const auto& c : cases) EXPECT_EQ(SourceFoldersOf(QString::fromUtf8(c.list)), c.folders) << c.list;
}

TEST(SourceFolders, FilterSetGivesTheNotificationFlags) {
  EXPECT_EQ(NotificationFlags(kDefaultFileChangeFilters), 0x001u | 0x002u | 0x008u | 0x010u);
  // Eight filter bits give eight flags, but 0x17F leaves out 0x080 and uses 0x100 instead. The two
  // sets are laid out differently, so the filter value cannot be passed on as flags.
  EXPECT_EQ(NotificationFlags(0xFF), 0x17Fu);
  EXPECT_EQ(NotificationFlags(FilterBit(fnSecurity)), 0x100u);
}

TEST_F(FolderMonitorTest, ReportsOneChangeOnTheMainThread) {
  test::TTempDir dir;
  TZemFolderSMonitor monitor;
  int reports = 0;
  QThread* thread_seen = nullptr;
  monitor.OnChange = [&](TZemFolderSMonitor* sender) {
    EXPECT_EQ(sender, &monitor);
    thread_seen = QThread::currentThread();
    ++reports;
  };
  monitor.SetFolderName(Mask(dir.path()));
  monitor.SetActive(true);
  ASSERT_TRUE(monitor.Active());
  EXPECT_EQ(monitor.WatchedFolderCount(), 1);

  // Both files change before the event loop runs, so two changes are waiting to be noticed and
  // must still give a single report.
  Touch(dir.File("a.txt"));
  Touch(dir.File("b.txt"));
  ASSERT_TRUE(PumpUntil([&] { return reports > 0; }));
  EXPECT_EQ(thread_seen, QCoreApplication::instance()->thread());
  Touch(dir.File("c.txt"));
  PumpQuietly();
  EXPECT_EQ(reports, 1) << "a watch thread reports once; watching again needs a new one";
  // The monitor stays active after its one report, although it reports no further change; only
  // SetActive(false) ends that state.
  EXPECT_TRUE(monitor.Active());
  monitor.SetActive(false);
  EXPECT_FALSE(monitor.Active());
}

TEST_F(FolderMonitorTest, WatchesOnlyTheFirst63FoldersThatExist) {
  test::TTempDir dir;
  // The missing folder and the bare mask come first on purpose. If they used up places in the
  // limit, d62 would no longer be watched and the last check would fail.
  QString list = Mask(dir.File("missing")) + ";*.bare;";
  for (int i = 0; i < 70; ++i) {
    fs::create_directory(dir.File("d" + std::to_string(i)));
    list += Mask(dir.File("d" + std::to_string(i))) + ";";
  }
  TZemFolderSMonitor monitor;
  int reports = 0;
  monitor.OnChange = [&](TZemFolderSMonitor*) { ++reports; };
  monitor.SetFolderName(list);
  monitor.SetActive(true);
  EXPECT_EQ(monitor.WatchedFolderCount(), TNotifyThread::kMaxHandles);
  // The unwatched folder is touched first. A report from d62 would use up the watch, and silence
  // about d65 would then prove nothing.
  Touch(dir.File("d65/x.txt"));  // beyond the limit
  PumpQuietly();
  EXPECT_EQ(reports, 0);
  Touch(dir.File("d62/x.txt"));  // the last one watched
  EXPECT_TRUE(PumpUntil([&] { return reports == 1; }));
}

TEST_F(FolderMonitorTest, NothingWatchableRaisesTheSystemError) {
  test::TTempDir dir;
  // Three ways to have nothing to watch: a folder that does not exist, masks without a folder, and
  // an empty list. They must all end in the same error.
  for (const QString& list : {Mask(dir.File("absent")), QStringLiteral("*.txt;*.doc"), QString()}) {
    TZemFolderSMonitor monitor;
    monitor.SetFolderName(list);
    try {
      monitor.SetActive(true);
      ADD_FAILURE() << "no error for " << list.toStdString();
    } catch (const EFolderWatchError& e) {
      EXPECT_EQ(e.code(), ENOENT);
      // rfind with position 0 checks only the beginning of the text, so the system's own wording
      // after the first line is left open. The code in it is ENOENT, which is 2.
      EXPECT_EQ(std::string(e.what()).rfind("System Error.  Code: 2.\n", 0), 0u) << e.what();
    }
    EXPECT_FALSE(monitor.Active());
  }
}

TEST_F(FolderMonitorTest, SubfolderChangeCountsOnlyWithTheSubtreeFlag) {
  test::TTempDir dir;
  dir.Write("sub/a.txt", "a");
  TZemFolderSMonitor monitor;
  int reports = 0;
  monitor.OnChange = [&](TZemFolderSMonitor*) { ++reports; };
  monitor.SetFolderName(Mask(dir.path()));
  monitor.SetMonitorSubtree(false);
  monitor.SetActive(true);
  // Without the subtree flag neither a longer file nor a new file inside sub may count.
  Touch(dir.File("sub/a.txt"), "more");
  Touch(dir.File("sub/b.txt"));
  PumpQuietly();
  EXPECT_EQ(reports, 0);

  monitor.SetMonitorSubtree(true);  // restarts the active watch
  ASSERT_TRUE(monitor.Active());
  // The restarted watch has the subfolder to take in as well; the test waits until it is ready so
  // that the next change cannot come too early to be noticed.
  ASSERT_TRUE(PumpUntil([&] { return monitor.WatchReady(); }));
  Touch(dir.File("sub/a.txt"), "more");
  EXPECT_TRUE(PumpUntil([&] { return reports == 1; }));
}

TEST_F(FolderMonitorTest, FilterChangeRestartsAndAFailedRestartKeepsTheOldFilter) {
  test::TTempDir dir;
  dir.Write("src/a.txt", "a");
  TZemFolderSMonitor monitor;
  int reports = 0;
  monitor.OnChange = [&](TZemFolderSMonitor*) { ++reports; };
  monitor.SetFolderName(Mask(dir.File("src")));
  monitor.SetActive(true);
  monitor.SetFilter(FilterBit(fnLastAccess));
  // Reading one byte leaves the content alone, so this report can come only from the last-access
  // filter just set on the running monitor.
  std::ifstream(dir.File("src/a.txt")).get();
  ASSERT_TRUE(PumpUntil([&] { return reports == 1; }));

  // With the folder gone the restart inside SetFilter must fail. The caller gets the exception,
  // Filter() still gives the old value, and the monitor is left inactive.
  fs::remove_all(dir.File("src"));
  EXPECT_THROW(monitor.SetFilter(kDefaultFileChangeFilters), EFolderWatchError);
  EXPECT_EQ(monitor.Filter(), FilterBit(fnLastAccess));
  EXPECT_FALSE(monitor.Active());
}

TEST_F(FolderMonitorTest, DelayedReportAndItsCancel) {
  test::TTempDir dir;
  TZemFolderSMonitor monitor;
  int reports = 0;
  monitor.OnChange = [&](TZemFolderSMonitor*) { ++reports; };
  monitor.SetFolderName(Mask(dir.path()));
  monitor.SetDelayTime(50);
  monitor.SetActive(true);
  Touch(dir.File("a.txt"));
  EXPECT_TRUE(PumpUntil([&] { return reports == 1; }));

  // A new watch, and the delay dropped to 0 while its timer runs: no report.
  monitor.SetActive(false);
  // This delay is far longer than the quiet wait below, so its timer is still running when the
  // delay drops to 0. The count stays at the 1 from the first watch.
  monitor.SetDelayTime(60000);
  monitor.SetActive(true);
  Touch(dir.File("b.txt"));
  PumpQuietly();
  monitor.SetDelayTime(0);
  PumpQuietly();
  EXPECT_EQ(reports, 1);
}

TEST_F(FolderMonitorTest, StoppedWatchReportsNothingEvenWithAReportQueued) {
  test::TTempDir dir;
  TZemFolderSMonitor monitor;
  int reports = 0;
  monitor.OnChange = [&](TZemFolderSMonitor*) { ++reports; };
  monitor.SetFolderName(Mask(dir.path()));
  monitor.SetActive(true);
  Touch(dir.File("a.txt"));
  // Give the thread time to post without running the event loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Stopping has to cancel a report that already sits in the event queue; the pumping below would
  // deliver it otherwise.
  monitor.SetActive(false);
  PumpQuietly();
  EXPECT_EQ(reports, 0);
}

// ---- TWaitingBox -----------------------------------------------------------

class WaitingBoxTest : public FolderMonitorTest {
 protected:
  // The record comes back by value, but once watched it is known by its address: the hooks receive
  // the caller's own record, and the watch state is written into it.
  TArhRecord Task(const std::string& folder) {
    TArhRecord t;
    t.Number = 1001;
    t.ArhPeriod_PeriodID = 7;
    t.IsActive = true;
    t.FileSourceMask = Mask(folder);
    return t;
  }
};

TEST_F(WaitingBoxTest, ChangePlansOneRunAndUnwatches) {
  test::TTempDir dir;
  TArhRecord task = Task(dir.path());
  std::vector<std::string> calls;
  // The hooks are given in the order plan, refresh, save. Planning writes NextArh into the record,
  // and save must find that same value there.
  TWaitingBox box({
      [&](TArhRecord& t) {
        calls.push_back("plan");
        EXPECT_TRUE(t.SourceChanged);
        t.NextArh = 1.5;
      },
      [&](TArhRecord&) { calls.push_back("refresh"); },
      [&](TArhRecord& t) {
        calls.push_back("save");
        EXPECT_EQ(t.NextArh, 1.5);
      },
  });
  box.WatchTask(task);
  ASSERT_TRUE(task.WatchActive);
  EXPECT_EQ(WatchStateText(task), QString::fromUtf8("при изменении источника"));
  box.WatchTask(task);  // already watched: nothing new
  EXPECT_EQ(box.Count(), 1);
  EXPECT_EQ(box.MonitorOf(task)->FileSourceMask(), task.FileSourceMask);

  Touch(dir.File("a.txt"));
  Touch(dir.File("b.txt"));
  ASSERT_TRUE(PumpUntil([&] { return !calls.empty(); }));
  Touch(dir.File("c.txt"));  // as if during the run: no second plan
  PumpQuietly();
  EXPECT_EQ(calls, (std::vector<std::string>{"plan", "refresh", "save"}));
  // The plan hook left SourceChanged set, so it is the box that clears it, along with the watch,
  // once the round of hooks is over.
  EXPECT_FALSE(task.WatchActive);
  EXPECT_FALSE(task.SourceChanged);
  EXPECT_EQ(box.Count(), 0);

  box.WatchTask(task);  // after the run, planning watches it again
  Touch(dir.File("d.txt"));
  // Each round makes three calls, so six mean that the second watch led to one more full round.
  EXPECT_TRUE(PumpUntil([&] { return calls.size() == 6; }));
}

TEST_F(WaitingBoxTest, PlanningMayWatchTheTaskAgainAtOnce) {
  // A change before the task's start date: planning plans nothing and
  // watches again; that watch must be live, not dropped afterwards.
  test::TTempDir dir;
  TArhRecord task = Task(dir.path());
  int plans = 0;
  TWaitingBox box;
  // The plan hook calls the box it belongs to, so the hooks are set after the box is made. The
  // other two are empty and must simply be passed over.
  box.SetHooks({[&](TArhRecord& t) {
                  ++plans;
                  t.SourceChanged = false;
                  // This runs inside the report of the old watch. That watch must no longer count
                  // here, or WatchTask would do nothing, as it does for a task already watched.
                  box.WatchTask(t);
                },
                {},
                {}});
  box.WatchTask(task);
  Touch(dir.File("a.txt"));
  ASSERT_TRUE(PumpUntil([&] { return plans == 1; }));
  EXPECT_TRUE(task.WatchActive);
  EXPECT_EQ(box.Count(), 1);
  Touch(dir.File("b.txt"));
  EXPECT_TRUE(PumpUntil([&] { return plans == 2; }));
}

TEST_F(WaitingBoxTest, UnwatchableTaskShowsTheFailureText) {
  test::TTempDir dir;
  TArhRecord task = Task(dir.File("gone"));
  TWaitingBox box;
  // Unlike SetActive on a monitor, WatchTask lets no exception out: the failure shows only in the
  // record's state text, and the box keeps no entry for the task.
  box.WatchTask(task);
  EXPECT_FALSE(task.WatchActive);
  EXPECT_EQ(box.Count(), 0);
  EXPECT_EQ(WatchStateText(task),
            QString::fromUtf8("Изменения не отслеживаются (возможно ошибка в директории)"));

  task.FileSourceMask = QStringLiteral("*.txt;*.doc");
  box.WatchTask(task);
  EXPECT_FALSE(task.WatchActive);

  // Once the folder exists the next try succeeds.
  task.FileSourceMask = Mask(dir.path());
  box.WatchTask(task);
  EXPECT_TRUE(task.WatchActive);
  EXPECT_EQ(box.Count(), 1);
}

TEST_F(WaitingBoxTest, TaskKeysChooseKindsAndSubtree) {
  test::TTempDir dir;
  dir.Write("f.txt", "f");
  dir.Write("sub/g.txt", "g");
  TArhRecord reader = Task(dir.path());  // default keys: reading is no change
  TArhRecord access = Task(dir.path());
  // With the other kinds switched off, only reading counts for this task, and TaskFilters must
  // give exactly that one bit.
  access.fnFileName = access.fnDirName = access.fnAttributes = access.fnSize = access.fnLastWrite =
      access.fnSecurity = false;
  access.fnLastAccess = true;
  TArhRecord flat = Task(dir.path());
  flat.ProcessSubfolders = false;
  EXPECT_EQ(TaskFilters(access), FilterBit(fnLastAccess));

  std::vector<const TArhRecord*> planned;
  TWaitingBox box({[&](TArhRecord& t) { planned.push_back(&t); }, {}, {}});
  box.WatchTask(reader);
  box.WatchTask(access);
  box.WatchTask(flat);
  ASSERT_EQ(box.Count(), 3);
  ASSERT_TRUE(PumpUntil([&] { return box.MonitorOf(reader)->WatchReady(); }));

  // The read counts for access alone. The write below lies in a subfolder, which flat does not
  // watch, and is of a kind access ignores. So two tasks are planned and flat is still waiting.
  std::ifstream(dir.File("f.txt")).get();
  Touch(dir.File("sub/g.txt"), "more");  // a change for reader only (subtree)
  ASSERT_TRUE(PumpUntil([&] { return planned.size() == 2; }));
  PumpQuietly();
  EXPECT_EQ(planned.size(), 2u);
  EXPECT_TRUE(std::count(planned.begin(), planned.end(), &reader) == 1);
  EXPECT_TRUE(std::count(planned.begin(), planned.end(), &access) == 1);
  EXPECT_TRUE(flat.WatchActive);
}

TEST_F(WaitingBoxTest, UnwatchStopsReportsAndTheEndStopsEveryThread) {
  test::TTempDir dir;
  // The list is filled completely before the first WatchTask, because a growing vector moves its
  // records and the box knows them by address.
  std::vector<TArhRecord> tasks;
  for (int i = 0; i < 5; ++i) {
    fs::create_directory(dir.File("t" + std::to_string(i)));
    tasks.push_back(Task(dir.File("t" + std::to_string(i))));
  }
  int plans = 0;
  {
    TWaitingBox box({[&](TArhRecord&) { ++plans; }, {}, {}});
    for (auto& t : tasks) box.WatchTask(t);
    ASSERT_EQ(box.Count(), 5);
    // Set by hand to show that UnwatchTask clears a change seen but not yet planned.
    tasks[0].SourceChanged = true;
    box.UnwatchTask(tasks[0]);
    EXPECT_FALSE(tasks[0].WatchActive);
    EXPECT_FALSE(tasks[0].SourceChanged);
    box.UnwatchTask(tasks[0]);  // not watched: nothing
    EXPECT_EQ(box.Count(), 4);
    Touch(dir.File("t0/a.txt"));
    PumpQuietly();
    EXPECT_EQ(plans, 0);
  }  // the box's end joins the four watch threads still waiting
  // The box's end writes into the records it was watching, so they are declared outside its block
  // and outlive it.
  for (const auto& t : tasks) EXPECT_FALSE(t.WatchActive);
  Touch(dir.File("t1/a.txt"));
  PumpQuietly();
  EXPECT_EQ(plans, 0);
}

// Tasks watching the same tree share its watches; a task whose folders do
// not fit in the user's watches says so, naming the task, the folders and
// the setting to raise, whether part of its tree is watched or nothing.
TEST_F(WaitingBoxTest, RunningOutOfWatchesIsAWarningOfTheTask) {
  if (!test::UserNamespacesWork()) GTEST_SKIP() << "no user namespaces here";
  if (!test::RunWithWatchLimit(6)) return;
  test::TTempDir dir;
  // The six watches are used up like this: t and its three subfolders take four, shared by tasks a
  // and b; u and one of its subfolders take the last two. That leaves one folder of u unwatched
  // and nothing for v.
  for (const char* f : {"t/s1", "t/s2", "t/s3", "u/s1", "u/s2", "v"}) fs::create_directories(dir.File(f));
  QStringList warnings;
  SetLogEcho([&](const QString& line, int severity) {
    if (severity == kLogWarning) warnings << line;
  });
  std::vector<const TArhRecord*> planned;
  TWaitingBox box({[&](TArhRecord& t) { planned.push_back(&t); }, {}, {}});
  TArhRecord a = Task(dir.File("t")), b = Task(dir.File("t")), c = Task(dir.File("u")),
             d = Task(dir.File("v"));
  int number = 1001;
  for (TArhRecord* t : {&a, &b, &c}) {
    t->Number = number++;
    box.WatchTask(*t);
    ASSERT_TRUE(t->WatchActive);
    // Waiting for each watch before starting the next one fixes which task gets the watches and
    // which one runs short.
    ASSERT_TRUE(PumpUntil([&] { return box.MonitorOf(*t)->WatchReady(); }));
  }
  d.Number = number;
  box.WatchTask(d);
  EXPECT_FALSE(d.WatchActive);
  ASSERT_TRUE(PumpUntil([&] { return warnings.size() == 2; })) << warnings.join("\n").toStdString();
  PumpQuietly();
  ASSERT_EQ(warnings.size(), 2) << warnings.join("\n").toStdString();
  // value(0) gives an empty string when no line matches, so a missing warning fails the checks
  // below without reading past the list.
  const QString partial = warnings.filter(QStringLiteral("[1003][W] ")).value(0);
  EXPECT_TRUE(partial.contains(QStringLiteral("fs.inotify.max_user_watches"))) << partial.toStdString();
  // The path is checked only up to "u/s", since either s1 or s2 may be the folder left over.
  EXPECT_TRUE(
      partial.contains(QStringLiteral("Без наблюдения папок: 1: ") + QString::fromStdString(dir.File("u/s"))))
      << partial.toStdString();
  const QString none = warnings.filter(QStringLiteral("[1004][W] ")).value(0);
  EXPECT_TRUE(
      none.endsWith(QStringLiteral("Без наблюдения папок: 1: ") + QString::fromStdString(dir.File("v"))))
      << none.toStdString();
  EXPECT_EQ(WatchStateText(d), QString::fromUtf8(kWatchFailedText));

  // The two tasks of the shared tree both see its changes.
  Touch(dir.File("t/s2/new.txt"));
  ASSERT_TRUE(PumpUntil([&] { return planned.size() == 2; }));
  EXPECT_EQ(std::count(planned.begin(), planned.end(), &a), 1);
  EXPECT_EQ(std::count(planned.begin(), planned.end(), &b), 1);
  SetLogEcho({});
}

}  // namespace
}  // namespace zem
