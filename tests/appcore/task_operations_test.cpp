// The window's task flows without the window: what each writes to the task
// file and the log, which tasks they refuse, and the enabling of actions.
#include "appcore/task_operations.h"

#include <sys/stat.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>

#include "appcore/zembrel_app.h"
#include "core/log.h"
#include "core/program_flags.h"
#include "appcore/grid_text.h"
#include "appcore/task_health.h"
#include "support/event_loop.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace zem::test {
namespace {

// Runs TTaskOperations on a real TZembrelApp in a temporary home folder and compares the record in
// memory, the task file and the log after each flow. SetUp prepares the folders, then a test calls
// Start with the text of a task file; the app must exist before the operations object, which works
// on it. The tests set run flags such as IsStarted by hand to put a task into a state without
// running it. The tests without this fixture check the functions that derive folders, enabled
// actions and the next step from plain records.
class TaskOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    std::filesystem::create_directories(dir_.File("home"));
    std::filesystem::create_directories(dir_.File("src"));
    for (const char* d : {"config", "data"}) std::filesystem::create_directories(dir_.File(d));
    // Set before Start builds the app, so that anything looked up through these two variables lies
    // in the temporary folder and not in the real user's.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_.File("config")));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir_.File("data")));
  }
  void TearDown() override {
    // The operations object was built on *app_, so it goes first. The log is shut down last, but
    // still before dir_ goes with its files.
    ops_.reset();
    app_.reset();
    ShutdownLog();
  }

  // Can be called again in one test once the app is reset and the log shut down: it replaces the
  // task file, while other files in the home, such as the options, stay. It returns void because
  // ASSERT_EQ leaves with a plain return.
  void Start(const std::string& task_file) {
    dir_.Write("home/ArhTasks.bpd", task_file);
    app_ = std::make_unique<TZembrelApp>(QString::fromStdString(dir_.File("home")), false, true);
    ASSERT_EQ(app_->FormCreate(false), TZembrelApp::TCreateResult::kRunning);
    ops_ = std::make_unique<TTaskOperations>(*app_);
  }
  // The number must be in the list; an unknown one would dereference null.
  TArhRecord& Task(int number) { return *app_->Tasks().FindByNumber(number); }
  std::string TaskFile() const { return dir_.Read("home/ArhTasks.bpd"); }
  std::string Log() {
    // Lets events that are still queued run first, so that log lines depending on them are in the
    // file before it is read.
    QCoreApplication::processEvents();
    return dir_.Read("home/Zembrel.log");
  }
  // Reads a value from the file on disk, so it shows what was saved and not what the record holds.
  // Only lines after "[number]" and before the next section count, and the first match wins. With
  // the "=" in the comparison, "Action" does not match a longer key that begins the same way.
  // "<missing>" tells an absent key from an empty value.
  std::string Key(int number, const std::string& key) const {
    bool inside = false;
    for (const std::string& raw : Lines(TaskFile())) {
      std::string line = raw;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[')
        inside = line == "[" + std::to_string(number) + "]";
      else if (inside && line.rfind(key + "=", 0) == 0)
        return line.substr(key.size() + 1);
    }
    return "<missing>";
  }
  // Splits at "\n" and leaves any "\r" on the line for the caller to strip. "a\nb" gives two
  // lines, and "a\n" gives one, with no empty line at the end.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i; (i = text.find('\n', start)) != std::string::npos; start = i + 1)
      out.push_back(text.substr(start, i - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
  }
  // The source is the src folder that SetUp creates. Tests that use this task expect its watch to
  // be active as soon as Start returns.
  std::string WatchedTask(int number) const {
    return TaskSection(number, {{"IsActive", "1"},
                                {"ArhPeriod_PeriodID", "7"},
                                {"FileSourceMask", dir_.File("src") + "/*.*"},
                                {"Target", dir_.File("out") + "/"}});
  }

  // Declared first and so destroyed last, after the objects that use files in the folder.
  TTempDir dir_;
  std::unique_ptr<TZembrelApp> app_;
  std::unique_ptr<TTaskOperations> ops_;
};

TEST_F(TaskOperations, AddGivesTheNextNumberAndACancelGivesItBack) {
  Start(ManualTaskSection(1004, {}));
  auto first = ops_->NewTask();
  EXPECT_EQ(first->Number, 1005);
  EXPECT_EQ(first->NextArh, 0);
  EXPECT_EQ(first->Description.str(), QStringLiteral("Задание № 1005"));
  // Ownership goes back with the record. The next NewTask must then find 1005 free again, one
  // above the highest listed number, 1004.
  ops_->DiscardNewTask(std::move(first));
  auto again = ops_->NewTask();
  EXPECT_EQ(again->Number, 1005) << "a cancelled wizard gives its number back";
  again->Description = QStringLiteral("Фото");
  const TListedTask listed = ops_->AddNewTask(std::move(again));
  EXPECT_TRUE(listed.outcome.ok()) << listed.outcome.text().toStdString();
  EXPECT_EQ(app_->Tasks().Count(), 2);
  EXPECT_EQ(app_->Tasks().Item(1), listed.task) << "a new task goes to the end";
  EXPECT_EQ(Key(1005, "Description"), "Фото");
  EXPECT_NE(Log().find("[1005][I] Задание добавлено"), std::string::npos);
  EXPECT_EQ(ops_->NewTask()->Number, 1006);
  // A new task that fails is put off to its next time, never switched off;
  // the stored task without the key keeps the old meaning.
  EXPECT_EQ(Key(1005, "Action"), "1");
  EXPECT_EQ(Task(1004).Action, 0);
}

TEST_F(TaskOperations, CopyTakesEverySettingANewNumberAndTheMailBody) {
  Start(TaskSection(1001, {{"IsActive", "1"},
                           {"ArhPeriod_PeriodID", "0"},
                           {"Target", "/backup/"},
                           {"Description", "Оригинал"},
                           {"SendEMail", "1"},
                           {"LastArh", "01.02.2005 10:00:00"}}) +
        ManualTaskSection(1002, {}));
  dir_.Write("home/1001.bdy", "Тело письма");
  // The copy will get number 1003, so this stale body has to be overwritten and not taken for the
  // new task's own.
  dir_.Write("home/1003.bdy", "left over from an older task");
  // The failure is set on the record in memory only. The copy must drop it although it takes over
  // the settings.
  Task(1001).WasError = true;
  Task(1001).LastResult = kLastResultFailed;
  Task(1001).LastError = QStringLiteral("диск полон");
  // A new task gets Action 1, so the 0 expected on the copch can only come from the source.
  Task(1001).Action = 0;
  const TListedTask listed = ops_->CopyTask(Task(1001));
  EXPECT_TRUE(listed.outcome.ok());
  const TArhRecord* copy = listed.task;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Number, 1003);
  EXPECT_EQ(copy->Target.str(), QStringLiteral("/backup/"));
  EXPECT_TRUE(copy->IsActive);
  // The description is the one setting here that is not carried over: it is made anew from the
  // number, as for a new task.
  EXPECT_EQ(copy->Description.str(), QStringLiteral("Задание № 1003"));
  EXPECT_EQ(copy->LastArh, 0);
  EXPECT_FALSE(copy->WasError) << "the copy has no run behind it";
  EXPECT_EQ(copy->LastResult, kLastResultNone);
  EXPECT_TRUE(copy->LastError.isEmpty());
  EXPECT_EQ(copy->Action, 0) << "a copy keeps the source's error action";
  EXPECT_NE(copy->NextArh, 0) << "an active copy is planned";
  EXPECT_EQ(dir_.Read("home/1003.bdy"), "Тело письма");
  EXPECT_EQ(Key(1003, "Target"), "/backup/");
  EXPECT_EQ(Key(1001, "Description"), "Оригинал");
  EXPECT_NE(Log().find("[1003][I] Задание добавлено"), std::string::npos);
}

TEST_F(TaskOperations, AnEditKeepsTheRecordAndACancelRestartsTheWatch) {
  Start(WatchedTask(1001) + ManualTaskSection(1002, {{"Description", "old"}}));
  TArhRecord& watched = Task(1001);
  ASSERT_TRUE(watched.WatchActive);
  TArhRecord copy;
  ASSERT_TRUE(ops_->BeginEdit(watched, &copy).ok());
  EXPECT_TRUE(watched.IsEdited);
  EXPECT_FALSE(watched.WatchActive) << "no trigger while the editor is open";
  EXPECT_EQ(StatusPicture(watched), kPicEdited);
  EXPECT_TRUE(ops_->CancelEdit(watched).ok());
  // Ends the edit after CancelEdit as well as after CommitEdit. The flag and the watch are checked
  // only when both calls are done.
  ops_->EndEdit(&watched);
  EXPECT_TRUE(watched.WatchActive);
  EXPECT_FALSE(watched.IsEdited);

  TArhRecord* plain = &Task(1002);
  ASSERT_TRUE(ops_->BeginEdit(*plain, &copy).ok());
  // The editor changes its own copy; the listed record takes the new text in CommitEdit.
  copy.Description = QStringLiteral("new");
  EXPECT_TRUE(ops_->CommitEdit(*plain, copy).ok());
  ops_->EndEdit(plain);
  EXPECT_EQ(app_->Tasks().FindByNumber(1002), plain) << "the listed record keeps its address";
  EXPECT_EQ(plain->Description.str(), QStringLiteral("new"));
  EXPECT_FALSE(plain->IsEdited);
  EXPECT_EQ(Key(1002, "Description"), "new");
  EXPECT_NE(Log().find("[1002][I] Задание изменено"), std::string::npos);
}

TEST_F(TaskOperations, AnEditAcknowledgesATaskItsFailureSwitchedOff) {
  const TKeys switched_off = {{"IsActive", "0"},
                              {"ArhPeriod_PeriodID", "0"},
                              {"Target", "/backup/"},
                              {"LastAttempt", "04.01.2026 21:00:00"},
                              {"LastResult", "3"},
                              {"LastError", "диск полон"}};
  Start(TaskSection(1001, switched_off) + TaskSection(1002, switched_off));
  // Taken once, so that the states before and after the edits are judged at the same moment.
  const TMoment now = NowMoment();
  ASSERT_EQ(TaskState(Task(1001), now), TTaskState::kFailed) << "loud until the user has seen it";
  // Kept off: quiet from now on. Switched on again: failed until a success.
  for (const auto& [number, active] : {std::pair{1001, false}, std::pair{1002, true}}) {
    TArhRecord copy;
    ASSERT_TRUE(ops_->BeginEdit(Task(number), &copy).ok());
    copy.IsActive = active;
    EXPECT_TRUE(ops_->CommitEdit(Task(number), copy).ok());
    ops_->EndEdit(&Task(number));
    // The stored result goes from 3 to 2 whether the task is kept off or switched on, and the
    // error text stays. The state below then depends on IsActive: with 2, the inactive task counts
    // as fine and the active one as failed.
    EXPECT_EQ(Key(number, "LastResult"), "2") << number;
    EXPECT_EQ(Key(number, "LastError"), "диск полон") << number;
  }
  EXPECT_EQ(TaskState(Task(1001), now), TTaskState::kOk);
  EXPECT_EQ(TaskState(Task(1002), now), TTaskState::kFailed);
}

TEST_F(TaskOperations, RunningTasksAreNeitherEditedNorDeleted) {
  Start(ManualTaskSection(1001, {{"Description", "kept"}}));
  TArhRecord& t = Task(1001);
  t.IsStarted = true;
  TArhRecord copy;
  EXPECT_EQ(ops_->BeginEdit(t, &copy).result(), TOutcome::TResult::kRunning);
  EXPECT_FALSE(t.IsEdited);
  EXPECT_EQ(ops_->DeleteTask(t).result(), TOutcome::TResult::kRunning);
  EXPECT_EQ(app_->Tasks().Count(), 1);
  EXPECT_EQ(Key(1001, "Description"), "kept");
  // No run stands behind the flag that would ever clear it, so it is taken back before the app is
  // destroyed.
  t.IsStarted = false;
}

TEST_F(TaskOperations, DeleteErasesTheSectionAndStopsTheWatch) {
  Start(WatchedTask(1001) + ManualTaskSection(1002, {}));
  TArhRecord& watched = Task(1001);
  ASSERT_TRUE(watched.WatchActive);
  // From here on the task is looked up by number: the delete takes the record off the list, so the
  // reference must not be used again.
  const TOutcome deleted = ops_->DeleteTask(watched);
  ASSERT_TRUE(deleted.ok()) << deleted.text().toStdString();
  EXPECT_EQ(app_->Tasks().Count(), 1);
  EXPECT_EQ(app_->Tasks().FindByNumber(1001), nullptr);
  EXPECT_EQ(TaskFile().find("[1001]"), std::string::npos);
  EXPECT_NE(TaskFile().find("[1002]"), std::string::npos);
  EXPECT_NE(Log().find("[1001][I] Задание удалено"), std::string::npos);
}

TEST_F(TaskOperations, ADeleteThatCannotBeWrittenKeepsTheTask) {
  Start(ManualTaskSection(1001, {}));
  // A task file that cannot be read back cannot be rewritten without losing
  // the other tasks: the delete must not pretend.
  std::filesystem::remove(dir_.File("home/ArhTasks.bpd"));
  // A folder under the file's name makes opening it as a file fail for root too, which removing
  // permissions would not do.
  std::filesystem::create_directories(dir_.File("home/ArhTasks.bpd"));
  const TOutcome deleted = ops_->DeleteTask(Task(1001));
  EXPECT_EQ(deleted.result(), TOutcome::TResult::kFailed);
  EXPECT_FALSE(deleted.text().isEmpty());
  ASSERT_EQ(app_->Tasks().Count(), 1);
  // The failed delete must leave the task free for other actions; the BeginEdit below relies on
  // it.
  EXPECT_FALSE(Task(1001).IsEdited);
  EXPECT_EQ(Log().find("Задание удалено"), std::string::npos);
  // A change that cannot be saved says so with the same logged text.
  TArhRecord copy;
  ASSERT_TRUE(ops_->BeginEdit(Task(1001), &copy).ok());
  const TOutcome saved = ops_->CommitEdit(Task(1001), copy);
  // Needed after a failed commit too, or the task would stay marked as being edited.
  ops_->EndEdit(&Task(1001));
  EXPECT_TRUE(saved.failed());
  EXPECT_FALSE(saved.text().isEmpty());
  EXPECT_NE(Log().find("[1001][E] " + saved.text().toStdString()), std::string::npos);
}

TEST_F(TaskOperations, SortClicksTurnTheOrderAndWriteTheKeysEveryTime) {
  Start(ManualTaskSection(999, {}) + ManualTaskSection(1000, {}) + ManualTaskSection(1001, {}));
  auto numbers = [this] {
    std::vector<int> out;
    for (int i = 0; i < app_->Tasks().Count(); ++i) out.push_back(app_->Tasks().Item(i)->Number);
    return out;
  };
  // The cases build on each other: each click starts from the order and direction the one before
  // it left. As text, "1000" < "1001" < "999", because '1' sorts before '9'. The first click on
  // the number column shows this reversed, as 999, 1001, 1000, with Sup=1, and the second shows it
  // forward with Sup=0.
  struct TCase {
    int column;
    std::vector<int> order;
    const char* sort;
    const char* col;
    const char* sup;
  };
  const TCase cases[] = {
      {kColNumber, {999, 1001, 1000}, "1", "2", "1"},  // first click: reversed, as text
      {kColNumber, {1000, 1001, 999}, "1", "2", "0"},  // second click: "1000" before "999"
      {kColStatus, {1000, 1001, 999}, "1", "2", "0"},  // no order change, keys written still
      {kColDescription, {1000, 1001, 999}, "1", "3", "1"},
  };
  for (const TCase& c : cases) {
    // Without the old file, the keys found below must have been written by this very click, even
    // when the order did not change.
    QFile::remove(QString::fromStdString(dir_.File("home/Zembrel.ini")));
    EXPECT_TRUE(ops_->SortClick(c.column).ok()) << "column " << c.column;
    EXPECT_EQ(numbers(), c.order) << "column " << c.column;
    const std::string ini = dir_.Read("home/Zembrel.ini");
    EXPECT_NE(ini.find(std::string("Sort=") + c.sort), std::string::npos) << ini;
    EXPECT_NE(ini.find(std::string("Col=") + c.col), std::string::npos) << ini;
    EXPECT_NE(ini.find(std::string("Sup=") + c.sup), std::string::npos) << ini;
  }
  // An options file that cannot be written: the order holds, the failure is logged.
  QFile::remove(QString::fromStdString(dir_.File("home/Zembrel.ini")));
  // Turns the options file into a folder with something in it, which can be neither opened for
  // writing nor replaced by renaming a file over it.
  dir_.Write("home/Zembrel.ini/inside", "");
  const TOutcome sorted = ops_->SortClick(kColNumber);
  EXPECT_TRUE(sorted.failed());
  // The last column clicked was the description, so this counts as a first click on the number
  // column and starts reversed again.
  EXPECT_EQ(numbers(), (std::vector<int>{999, 1001, 1000}));
  EXPECT_NE(Log().find(": Не удалось записать порядок сортировки в файл настроек"), std::string::npos) << Log();
}

TEST_F(TaskOperations, TheTaskLogHoldsOnlyThatTasksLines) {
  Start(ManualTaskSection(12, {}));
  // Called for its side effect: pending lines of the app get into the file before the test appends
  // its own.
  Log();
  {
    QFile log(QString::fromStdString(dir_.File("home/Zembrel.log")));
    ASSERT_TRUE(log.open(QIODevice::Append));
    // Task 123 begins with the same digits as 12, so the extract has to compare the number up to
    // its closing bracket. The line without a number belongs to no task.
    log.write("01.02.2005 10:00:00:[12][I] twelve\r\n01.02.2005 10:00:01:[123][I] other\r\n");
    log.write("01.02.2005 10:00:02:[12][E] twelve again\r\n01.02.2005 10:00:03: general\r\n");
  }
  int steps = 0;
  const QString path = ops_->WriteTaskLogExtract(12, [&] { ++steps; });
  EXPECT_EQ(path, QString::fromStdString(dir_.File("home/Zembrel.lg~")));
  EXPECT_EQ(dir_.Read("home/Zembrel.lg~"),
            "01.02.2005 10:00:00:[12][I] twelve\r\n01.02.2005 10:00:02:[12][E] twelve again\r\n");
  // Four lines were appended but only two of them match, so the callback has to run for skipped
  // lines as well.
  EXPECT_GE(steps, 4) << "the window gets its events between lines";
  // A new extract replaces the old one, private also when the old one was
  // readable by everyone.
  const std::string extract = dir_.File("home/Zembrel.lg~");
  ASSERT_EQ(chmod(extract.c_str(), 0644), 0);
  // No line carries the number 77, yet the file is still written, and empty, so the two old lines
  // cannot survive. The callback may be left out.
  ops_->WriteTaskLogExtract(77);
  EXPECT_EQ(dir_.Read("home/Zembrel.lg~"), "");
  struct stat st {};
  ASSERT_EQ(stat(extract.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SourceEntries, FoldersOfTheEntries) {
  TArhRecord t;
  // One entry of each shape: a mask in a folder, a plain file, a mask in the root and a name
  // without a folder.
  t.FileSourceMask = QStringLiteral("/home/u/docs/*.odt;/etc/hosts;/*.cfg;relative");
  EXPECT_EQ(SourceFolderEntries(t), (QStringList{"/home/u/docs/*.odt", "/etc/hosts", "/*.cfg", "relative"}));
  EXPECT_EQ(SourceEntryFolder(QStringLiteral("/home/u/docs/*.odt")), QStringLiteral("/home/u/docs"));
  EXPECT_EQ(SourceEntryFolder(QStringLiteral("/*.cfg")), QStringLiteral("/")) << "the root of the drive";
  // Without a slash there is no folder to name, and the result is empty rather than the current
  // folder.
  EXPECT_EQ(SourceEntryFolder(QStringLiteral("relative")), QString());
  // A separator at the end adds no empty entry.
  t.FileSourceMask = QStringLiteral("/a/*.*;");
  EXPECT_EQ(SourceFolderEntries(t), QStringList{"/a/*.*"});
}

TEST(ActionStates, EnablingByListTaskAndFlags) {
  // The list is only filled in memory here, so its folder need not exist.
  TArhList list(QStringLiteral("/nonexistent"));
  // Packs the flags into one string, so that a single comparison covers them all and a failure
  // shows which place differs. The places follow the heading below, and a new flag needs a place
  // in both.
  auto states = [&](const TArhRecord* current, bool editing, bool visible) {
    const TActionStates s = ActionStates(list, current, editing, visible);
    std::string out;
    for (bool on : {s.add, s.copy, s.change, s.remove, s.execute, s.chain, s.stop, s.pause, s.execute_all,
                    s.open_archive_folder, s.open_source_list, s.task_log, s.show_list})
      out += on ? '1' : '0';
    return out;
  };
  //                 add copy change delete exec chain stop pause all dir src log show
  EXPECT_EQ(states(nullptr, false, true), "1000000000000") << "empty list";
  EXPECT_EQ(states(nullptr, false, false), "1000000000001") << "empty list, hidden window";
  TArhRecord* t = list.Add(TArhRecord());
  EXPECT_EQ(states(t, false, true), "1111110011110") << "idle task";
  // An open dialog takes away only add and copy; the actions on the current task stay as they were
  // for an idle one.
  EXPECT_EQ(states(t, true, true), "0011110011110") << "a dialog open";
  t->IsStarted = true;
  EXPECT_EQ(states(t, false, true), "1000001111110") << "running";
  t->PauseTask = true;
  // Against the running state, pause goes off while execute and chain come on, which fits
  // RunNowStep resuming a paused task. Stop stays available.
  EXPECT_EQ(states(t, false, true), "1000111011110") << "paused";
  // Taken back first, so that the last case shows a running task and not a paused one.
  t->PauseTask = false;
  t->UseInnerZip = false;
  EXPECT_EQ(states(t, false, true), "1000000011110") << "external archiver: no stop, no pause";
}

TEST(RunNow, StepsByState) {
  TArhRecord t;
  EXPECT_EQ(RunNowStep(nullptr), TRunNowStep::kNothing);
  EXPECT_EQ(RunNowStep(&t), TRunNowStep::kStart);
  t.IsEdited = true;
  EXPECT_EQ(RunNowStep(&t), TRunNowStep::kNothing);
  // Cleared so that the next refusal is due to IsStarted alone. IsStarted then stays set, since a
  // pause is tried here only on a started task.
  t.IsEdited = false;
  t.IsStarted = true;
  EXPECT_EQ(RunNowStep(&t), TRunNowStep::kNothing);
  t.PauseTask = true;
  EXPECT_EQ(RunNowStep(&t), TRunNowStep::kResume);
}

}  // namespace
}  // namespace zem::test

namespace zem::test {
namespace {

// A home without an options file is a first start: the message about the
// tray is due until it was shown once, and a later start is no first one.
// A stored file without the key keeps the old quiet start.
TEST_F(TaskOperations, FirstStartAndTheTrayHintOnlyOnce) {
  Start("");
  EXPECT_TRUE(app_->FirstStart());
  EXPECT_TRUE(app_->TrayHintDue());
  app_->MarkTrayHintShown();
  EXPECT_FALSE(app_->TrayHintDue());
  // The mark reaches the options file at once, not when the app closes, and that file is what
  // makes the next start no longer a first one.
  EXPECT_NE(dir_.Read("home/Zembrel.ini").find("TrayHintShown=1"), std::string::npos);
  // The same order as in TearDown: the app goes and the log is shut down before Start replaces the
  // task file and builds the next app.
  app_.reset();
  ShutdownLog();

  Start("");
  EXPECT_FALSE(app_->FirstStart());
  EXPECT_FALSE(app_->TrayHintDue());
  app_.reset();
  ShutdownLog();

  // Replaces the whole file, so the TrayHintShown=1 saved above is gone and the missing key itself
  // is tested.
  dir_.Write("home/Zembrel.ini", "[Options]\nShowLogo=0\n");
  Start("");
  EXPECT_FALSE(app_->FirstStart());
  EXPECT_FALSE(app_->TrayHintDue());
}

// The tray's "Выполнить" lines: the last result of each task, and which of
// them can be started now.
TEST_F(TaskOperations, TrayRunLinesShowTheLastResult) {
  // The first description has blanks at both ends and two in the middle: the line must trim the
  // ends and join the inner ones into one, and leave the "&" single. The other tasks have no
  // description given and show just their number.
  Start(ManualTaskSection(1001, {{"Description", "  Документы  & почта "}}) +
        ManualTaskSection(1002, {{"LastArh", "01.12.2026 10:30:00"}}) +
        ManualTaskSection(1003, {{"LastAttempt", "02.12.2026 11:00:00"}, {"LastResult", "3"}}) +
        ManualTaskSection(1004, {}) + ManualTaskSection(1005, {}) + ManualTaskSection(1006, {}));
  Task(1004).IsStarted = true;
  Task(1005).IsStarted = true;
  Task(1005).PauseTask = true;
  Task(1006).IsEdited = true;
  const QList<TTrayRunLine> lines = TrayRunLines(app_->Tasks());
  struct TWant {
    const char* text;
    const char* result;
    bool enabled;
  };
  // Whether a line is enabled does not follow from its result text: 1001 and 1006 both read as
  // never run, but 1006 is being edited and cannot be started. The paused 1005 is enabled because
  // choosing it resumes the task.
  const TWant want[] = {
      {"1001 Документы & почта", "не выполнялось", true}, {"1002", "выполнено 01.12.2026 10:30:00", true},
      {"1003", "ошибка 02.12.2026 11:00:00", true},      {"1004", "выполняется", false},
      {"1005", "пауза", true},                            {"1006", "не выполнялось", false},
  };
  // Stops on a wrong count, since the loop indexes both lists with the same number.
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(want)));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(lines[static_cast<qsizetype>(i)].text.toStdString(), want[i].text);
    EXPECT_EQ(lines[static_cast<qsizetype>(i)].result.toStdString(), want[i].result);
    EXPECT_EQ(lines[static_cast<qsizetype>(i)].enabled, want[i].enabled);
  }
  // The flags were set by hand with no run behind them, so they are cleared before TearDown
  // destroys the app.
  Task(1004).IsStarted = false;
  Task(1005).IsStarted = false;
  Task(1005).PauseTask = false;
}

}  // namespace
}  // namespace zem::test
