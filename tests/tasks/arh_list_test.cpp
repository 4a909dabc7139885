// The task list as the grid sees it: change notices in pairs, records that
// keep their address, and repaint failures that stay harmless.
#include "tasks/arh_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/options.h"

namespace zem::test {
namespace {

// Turns each notice into a short text, so that comparing one vector checks kind, index and order
// together: "+?0" comes before an insertion at 0, "+0" after it.
struct TRecordingObserver : TArhListObserver {
  std::vector<std::string> events;
  bool throw_on_refresh = false;
  void TaskAboutToBeAdded(int i) override { events.push_back("+?" + std::to_string(i)); }
  void TaskAdded(int i) override { events.push_back("+" + std::to_string(i)); }
  void TaskAboutToBeRemoved(int i) override { events.push_back("-?" + std::to_string(i)); }
  void TaskRemoved(int i) override { events.push_back("-" + std::to_string(i)); }
  void TaskRefreshed(int i) override {
    events.push_back("r" + std::to_string(i));
    // The event is recorded before the throw, so the log shows that the refresh was delivered even
    // though it failed.
    if (throw_on_refresh) throw std::runtime_error("no window");
  }
  void TasksReset() override { events.push_back("reset"); }
};

TEST(ArhListTest, NoticesComeInPairsAndRecordsKeepTheirAddress) {
  TArhList list(QStringLiteral("/nonexistent"));
  TRecordingObserver observer;
  list.AddObserver(&observer);
  std::vector<TArhRecord*> held;
  // Out of order on purpose: sorting must move 1003 from index 0 to 2, 1001 from 1 to 0 and 1002
  // from 2 to 1, while the pointers in held stay valid.
  for (int n : {1003, 1001, 1002}) {
    TArhRecord r = NewTaskRecord(TOptions());
    r.Number = n;
    held.push_back(list.Add(r));
  }
  list.SortBy([](const TArhRecord& a, const TArhRecord& b) { return a.Number < b.Number; });
  EXPECT_EQ(list.Item(0), held[1]);  // a worker holding 1001 still holds it
  EXPECT_EQ(list.Item(2), held[0]);
  EXPECT_EQ(list.IndexOf(held[2]), 1);
  EXPECT_EQ(list.FindByNumber(1002), held[2]);
  EXPECT_EQ(list.FindByNumber(999), nullptr);

  observer.throw_on_refresh = true;
  // The observer's exception must not escape RefreshTask, and the list must still work for the
  // deletions that follow.
  list.RefreshTask(*held[0]);
  list.Delete(1);
  list.Delete(7);  // out of range: nothing
  EXPECT_EQ(list.Count(), 2);
  // held[2] was the record at index 1 and is gone now; its pointer is only compared, never
  // dereferenced.
  EXPECT_EQ(list.IndexOf(held[2]), -1);
  // The sort appears as a single "reset", and Delete(7) leaves no event.
  EXPECT_EQ(observer.events,
            (std::vector<std::string>{"+?0", "+0", "+?1", "+1", "+?2", "+2", "reset", "r2", "-?1", "-1"}));
}

TEST(ArhListTest, EveryObserverIsToldOnceAndARemovedOneNoMore) {
  TArhList list(QStringLiteral("/nonexistent"));
  TRecordingObserver grid, tray;
  list.AddObserver(&grid);
  list.AddObserver(&tray);
  // Adding the same observer twice must not double its notices.
  list.AddObserver(&grid);
  TArhRecord* t = list.Add(NewTaskRecord(TOptions()));
  list.RemoveObserver(&tray);
  list.RefreshTask(*t);
  EXPECT_EQ(grid.events, (std::vector<std::string>{"+?0", "+0", "r0"}));
  EXPECT_EQ(tray.events, (std::vector<std::string>{"+?0", "+0"}));
}

TEST(ArhListTest, AnEditKeepsTheListedRecordAndItsRuntimeState) {
  TArhList list(QStringLiteral("/nonexistent"));
  TRecordingObserver grid;
  list.AddObserver(&grid);
  TArhRecord r = NewTaskRecord(TOptions());
  r.Number = 1001;
  r.Description = QStringLiteral("old");
  TArhRecord* listed = list.Add(r);
  TArhRecord copy = *listed;  // the editor's working copy, taken at its start
  // Meanwhile the live record moves on (a watch starts, a text is shown).
  listed->WatchActive = true;
  listed->IsEdited = true;
  listed->WaitStatusText = QStringLiteral("00:10");
  copy.Description = QStringLiteral("new");
  copy.Target = QStringLiteral("/backup");
  copy.IsActive = true;
  copy.Number = 4242;  // a number is never edited
  // The copy is older than the live changes above, so assigning it whole would undo them; only the
  // edited settings may be carried over.
  ASSERT_TRUE(list.UpdateSettings(*listed, copy));
  EXPECT_EQ(list.Item(0), listed);
  EXPECT_EQ(listed->Description.str(), QStringLiteral("new"));
  EXPECT_EQ(listed->Target.str(), QStringLiteral("/backup"));
  EXPECT_TRUE(listed->IsActive);
  EXPECT_EQ(listed->Number, 1001);
  EXPECT_TRUE(listed->WatchActive);
  EXPECT_TRUE(listed->IsEdited);
  EXPECT_EQ(listed->WaitStatusText.get(), QStringLiteral("00:10"));
  EXPECT_EQ(grid.events.back(), "r0");

  // The stranger is a separate object that was never added, so the update has to be refused.
  TArhRecord stranger = copy;
  EXPECT_FALSE(list.UpdateSettings(stranger, copy)) << "a record outside the list";
}

TEST(ArhListTest, CounterAndPlanningHook) {
  TArhList list(QStringLiteral("/nonexistent"));
  EXPECT_EQ(list.TaskCounter(), 1000);
  list.NoteTaskNumber(1004);
  list.NoteTaskNumber(1002);
  // The counter keeps the highest number noted: 1002 after 1004 does not lower it, so the next is
  // 1005.
  EXPECT_EQ(list.NextTaskNumber(), 1005);
  EXPECT_EQ(list.NextTaskNumber(), 1006);
  TArhRecord r;
  list.ComputeNextRun(r);  // no hook yet: nothing happens
  list.SetComputeNextRun([](TArhRecord& rec, TPlanReason) { rec.NextArh = 38000.5; });
  list.ComputeNextRun(r);
  // Exact comparison works here because 38000.5 has an exact binary form.
  EXPECT_EQ(r.NextArh, 38000.5);
}

}  // namespace
}  // namespace zem::test
