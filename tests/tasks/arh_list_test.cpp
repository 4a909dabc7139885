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

struct TRecordingObserver : TArhListObserver {
  std::vector<std::string> events;
  bool throw_on_refresh = false;
  void TaskAboutToBeAdded(int i) override { events.push_back("+?" + std::to_string(i)); }
  void TaskAdded(int i) override { events.push_back("+" + std::to_string(i)); }
  void TaskAboutToBeRemoved(int i) override { events.push_back("-?" + std::to_string(i)); }
  void TaskRemoved(int i) override { events.push_back("-" + std::to_string(i)); }
  void TaskRefreshed(int i) override {
    events.push_back("r" + std::to_string(i));
    if (throw_on_refresh) throw std::runtime_error("no window");
  }
  void TasksReset() override { events.push_back("reset"); }
};

TEST(ArhListTest, NoticesComeInPairsAndRecordsKeepTheirAddress) {
  TArhList list(QStringLiteral("/nonexistent"));
  TRecordingObserver observer;
  list.SetObserver(&observer);
  std::vector<TArhRecord*> held;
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
  list.RefreshTask(*held[0]);
  list.Delete(1);
  list.Delete(7);  // out of range: nothing
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.IndexOf(held[2]), -1);
  EXPECT_EQ(observer.events,
            (std::vector<std::string>{"+?0", "+0", "+?1", "+1", "+?2", "+2", "reset", "r2", "-?1", "-1"}));
}

TEST(ArhListTest, CounterAndPlanningHook) {
  TArhList list(QStringLiteral("/nonexistent"));
  EXPECT_EQ(list.TaskCounter(), 1000);
  list.NoteTaskNumber(1004);
  list.NoteTaskNumber(1002);
  EXPECT_EQ(list.NextTaskNumber(), 1005);
  EXPECT_EQ(list.NextTaskNumber(), 1006);
  TArhRecord r;
  list.ComputeNextRun(r);  // no hook yet: nothing happens
  list.SetComputeNextRun([](TArhRecord& rec) { rec.NextArh = 38000.5; });
  list.ComputeNextRun(r);
  EXPECT_EQ(r.NextArh, 38000.5);
}

}  // namespace
}  // namespace zem::test
