// Reading the task file again while the program runs: hand edits take
// effect, the program's own saves reload nothing, running tasks wait.
#include "tasks/task_reload.h"

#include "core/moment.h"
#include "tasks_fixture.h"

namespace zem::test {
namespace {

// Rewrites a task file under a loaded task list and checks what a reload makes of the difference.
// Set-up writes three tasks, loads them, lets the reloader remember that state and empties the
// log, so whatever a test then sees comes from its own steps. Tests rewrite the file or alter
// records in memory, call Reload, and compare the returned number lists with the list, the log and
// the numbers the two callbacks collected. For running tasks the path is longer: the change waits
// until the run is saved and RunEnded is called.
class TaskReloadTest : public TTasksTest {
 protected:
  void SetUp() override {
    TTasksTest::SetUp();
    WriteTaskFile(
        "[1001]\nDescription=one\nTarget=/a\nWasError=1\n"
        "[1002]\nDescription=two\n"
        "[1003]\nDescription=three\n");
    list_ = Load();
    list_->SetComputeNextRun([this](TArhRecord& t, TPlanReason reason) {
      EXPECT_EQ(reason, TPlanReason::kNormal) << "a reload never plans the at-start kinds";
      planned_.push_back(t.Number);
      t.WasError = false;  // as planning does
    });
    reloader_ = std::make_unique<TTaskReloader>(
        *list_, options_, TTaskReloader::THooks{[this](TArhRecord& t) { unwatched_.push_back(t.Number); }});
    // Must come after Load and before a test touches the file: later reloads are measured against
    // this remembered state, not against the records in memory.
    reloader_->Remember();
    log_.clear();
  }

  // Keeps list order, so comparisons against it check positions as well as membership.
  std::vector<int> Numbers() const {
    std::vector<int> out;
    for (int i = 0; i < list_->Count(); ++i) out.push_back(list_->Item(i)->Number);
    return out;
  }

  std::unique_ptr<TArhList> list_;
  // Declared after list_ so that it is destroyed first, since it is built on *list_.
  std::unique_ptr<TTaskReloader> reloader_;
  std::vector<int> planned_;
  std::vector<int> unwatched_;
};

TEST_F(TaskReloadTest, HandEditsTakeEffectAndTheLogSaysWhat) {
  TArhRecord* one = list_->Item(0);
  one->WasError = false;  // planning cleared it in memory: no hand edit
  // Against the remembered file, 1001 is the same, 1002 differs in two fields, 1003 is gone and
  // 1004 is new. WasError=1 still stands for 1001 although memory says false, which must not count
  // as a change.
  WriteTaskFile(
      "[1001]\nDescription=one\nTarget=/a\nWasError=1\n"
      "[1002]\nDescription=two, renamed\nCompressMetod=9\n"
      "[1004]\nDescription=four\n");
  const auto r = reloader_->Reload(false);
  EXPECT_TRUE(r.read);
  EXPECT_EQ(r.added, std::vector<int>{1004});
  EXPECT_EQ(r.changed, std::vector<int>{1002});
  EXPECT_EQ(r.removed, std::vector<int>{1003});
  EXPECT_EQ(Numbers(), (std::vector<int>{1001, 1002, 1004}));
  EXPECT_EQ(list_->Item(0), one) << "an unchanged task keeps its record";
  EXPECT_EQ(list_->Item(1)->Description.str(), QStringLiteral("two, renamed"));
  EXPECT_EQ(list_->Item(1)->CompressMetod, 9);
  // The counter has to take in the hand-added 1004, or a number given out later could collide with
  // it.
  EXPECT_EQ(list_->TaskCounter(), 1004);
  EXPECT_EQ(planned_, (std::vector<int>{1002, 1004}));
  // The changed and the removed task lose their old watch; 1004 is new and had none.
  EXPECT_EQ(unwatched_, (std::vector<int>{1002, 1003}));
  for (const char* line :
       {"[1004][I] Задание добавлено из файла заданий",
        "[1002][I] Задание перечитано из файла заданий (изменены: Description, CompressMetod)",
        "[1003][I] Задание удалено из файла заданий",
        ": Файл заданий перечитан: добавлены 1004; изменены 1002; удалены 1003"})
    EXPECT_TRUE(Contains(log_, QString::fromUtf8(line))) << line;

  // The program's own save changes the file but reloads nothing, and a
  // second look at an unchanged file says nothing at all.
  log_.clear();
  list_->Item(1)->LastArh = EncodeDateTime(2026, 1, 5, 9, 30, 0);
  list_->Item(1)->NextArh = EncodeDateTime(2026, 1, 6, 9, 30, 0);
  ASSERT_TRUE(list_->SaveTask(*list_->Item(1)).ok());
  EXPECT_FALSE(reloader_->Reload(false).AnyChange());
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty log.
  EXPECT_TRUE(log_.empty()) << log_.front().toStdString();
  // With true, the reload reports its result even when nothing changed; with false it stayed
  // silent above.
  EXPECT_FALSE(reloader_->Reload(true).AnyChange());
  EXPECT_TRUE(Contains(log_, QStringLiteral(": Файл заданий перечитан: изменений нет")));
}

TEST_F(TaskReloadTest, ARunningTaskTakesItsChangeWhenItsRunIsBooked) {
  TArhRecord& one = *list_->Item(0);
  TArhRecord& two = *list_->Item(1);
  one.IsStarted = true;
  two.IsStarted = true;
  // 1001 gets a new Target and loses its WasError line, which counts as a change too; 1002
  // disappears. Both are running, so the edit and the removal are both deferred.
  WriteTaskFile("[1001]\nDescription=one\nTarget=/b\n[1003]\nDescription=three\n");
  const auto r = reloader_->Reload(false);
  EXPECT_EQ(r.deferred, (std::vector<int>{1001, 1002}));
  EXPECT_EQ(one.Target.str(), QStringLiteral("/a")) << "a running task is left alone";
  EXPECT_EQ(Numbers(), (std::vector<int>{1001, 1002, 1003}));
  EXPECT_TRUE(
      Contains(log_, QStringLiteral("[1001][I] Задание выполняется: изменения из файла заданий (Target, "
                                    "WasError) вступят в силу после его окончания")));

  // The runs end and are booked: the booking saved the old settings first.
  const TMoment ran = EncodeDateTime(2026, 1, 5, 9, 30, 0);
  one.IsStarted = false;
  one.LastArh = ran;
  one.WasError = true;
  // This save writes the old Target /a back over the hand edit, so RunEnded has to apply the
  // change the reloader kept, not what the file now says.
  ASSERT_TRUE(list_->SaveTask(one).ok());
  reloader_->RunEnded(one);
  EXPECT_EQ(one.Target.str(), QStringLiteral("/b"));
  EXPECT_DOUBLE_EQ(one.LastArh, ran) << "the run's outcome stays";
  EXPECT_FALSE(reloader_->HasPending(1001));
  two.IsStarted = false;
  ASSERT_TRUE(list_->SaveTask(two).ok());
  // Carries out the deferred removal; two refers to a record that has left the list, so don't use
  // it afterwards.
  reloader_->RunEnded(two);
  EXPECT_EQ(Numbers(), (std::vector<int>{1001, 1003}));

  // The file now holds the new settings with the run's outcome, and no 1002.
  auto reread = Load();
  ASSERT_EQ(reread->Count(), 2);
  EXPECT_EQ(reread->Item(0)->Target.str(), QStringLiteral("/b"));
  EXPECT_DOUBLE_EQ(reread->Item(0)->LastArh, ran);
  EXPECT_EQ(reread->Item(1)->Number, 1003);
  log_.clear();
  EXPECT_FALSE(reloader_->Reload(false).AnyChange()) << "its own saves are no hand edits";
}

TEST_F(TaskReloadTest, ADamagedOrMissingFileChangesNothing) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: the file is gone
    const char* error;
  } cases[] = {
      {"a section that is no number", "[1001]\nDescription=x\n[oops]\n",
       "Строка 3 файла заданий: раздел [oops]"},
      {"binary data", "[1001]\nDescription=\x01\n", "строка 2 содержит двоичные данные"},
      {"no file", nullptr, "не найден"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the closing message of an earlier case would satisfy the check in the next
    // one.
    errors_.clear();
    if (c.file)
      WriteTaskFile(c.file);
    else
      std::remove(TaskFile().c_str());
    const auto r = reloader_->Reload(false);
    EXPECT_FALSE(r.read);
    // The first two files lack 1002 and 1003, yet a failed read must not pass for their removal,
    // nor may the valid part before the bad line be applied.
    EXPECT_EQ(Numbers(), (std::vector<int>{1001, 1002, 1003}));
    EXPECT_TRUE(Contains(errors_, QString::fromUtf8(c.error)));
    EXPECT_TRUE(Contains(errors_, QStringLiteral("Файл заданий не перечитан: задания остались прежними")));
  }
}

TEST_F(TaskReloadTest, ATaskOpenInTheEditorIsLeftToIt) {
  list_->Item(0)->IsEdited = true;
  WriteTaskFile("[1001]\nDescription=changed\n[1002]\nDescription=two\n[1003]\nDescription=three\n");
  const auto r = reloader_->Reload(false);
  // Reported as skipped, not deferred as a running task would be.
  EXPECT_EQ(r.skipped, std::vector<int>{1001});
  EXPECT_EQ(list_->Item(0)->Description.str(), QStringLiteral("one"));
  EXPECT_TRUE(Contains(warnings_, QStringLiteral("[1001][W] Задание открыто в редакторе")));
}

// A task that never reached the file (its save failed) is no removal.
TEST_F(TaskReloadTest, ATaskTheFileNeverHeldStays) {
  TArhRecord fresh = NewTaskRecord(options_);
  fresh.Number = list_->NextTaskNumber();
  // Added in memory only, with no SaveTask, so neither the remembered state nor the file knows its
  // number.
  list_->Add(fresh);
  EXPECT_FALSE(reloader_->Reload(false).AnyChange());
  EXPECT_EQ(list_->Count(), 4);
}

}  // namespace
}  // namespace zem::test
