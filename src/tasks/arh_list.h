// The task list of the main window: it owns the task records in display
// order, keeps the grid's sort state and the task-number counter, and writes
// single tasks or the whole list to the task file ArhTasks.bpd in the
// program's home folder. Main thread only; a record keeps its address for
// as long as it is in the list, because a running worker holds it.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "tasks/arh_record.h"
#include "tasks/plan_reason.h"

namespace zem {

// Told about changes of the list (the task grid, the tray, the window's
// actions). Adding and removing come in pairs around the change (as a Qt item
// model needs them). Called on the main thread.
class TArhListObserver {
 public:
  virtual ~TArhListObserver() = default;
  virtual void TaskAboutToBeAdded(int /*index*/) {}
  virtual void TaskAdded(int /*index*/) {}
  virtual void TaskAboutToBeRemoved(int /*index*/) {}
  virtual void TaskRemoved(int /*index*/) {}
  // Every cell of the task's row needs repainting.
  virtual void TaskRefreshed(int /*index*/) {}
  // The order changed or the whole list was reloaded.
  virtual void TasksReset() {}
};

class TArhList {
 public:
  // The first task ever made gets kFirstTaskCounter + 1.
  static constexpr int kFirstTaskCounter = 1000;

  // home_folder holds ArhTasks.bpd (and the 1.7 files the conversion reads).
  explicit TArhList(QString home_folder);
  ~TArhList();
  TArhList(const TArhList&) = delete;
  TArhList& operator=(const TArhList&) = delete;

  // Sort state of the grid, overwritten from the options after loading.
  bool Sort{false};  // the grid is kept sorted
  int Col{0};        // sort column
  bool SUP{true};    // sort direction

  const QString& HomeFolder() const { return home_folder_; }
  QString TaskFilePath() const;

  int Count() const { return static_cast<int>(items_.size()); }
  // nullptr for an index out of range.
  TArhRecord* Item(int index) const;
  // -1 when the record is not in the list.
  int IndexOf(const TArhRecord* record) const;
  TArhRecord* FindByNumber(int number) const;

  // Appends the record and returns where it now lives.
  TArhRecord* Add(std::unique_ptr<TArhRecord> record);
  TArhRecord* Add(const TArhRecord& record);
  // Removes and frees the entry; an index out of range does nothing.
  void Delete(int index);
  // Reorders the entries (the records stay where they are in memory).
  void SortBy(const std::function<bool(const TArhRecord&, const TArhRecord&)>& less);

  // The confirmed editor's working copy becomes the listed task: every
  // setting is taken from edited, while the listed record keeps its address
  // (a worker or a watch may hold it) and its runtime state (run flags,
  // progress, status texts, the watch and dial-up state). The row is
  // refreshed. A record not in the list is left alone; false then.
  bool UpdateSettings(TArhRecord& listed, const TArhRecord& edited);

  // Asks the observers to repaint the task's row; their failures are ignored.
  void RefreshTask(const TArhRecord& record);
  // Asks the observers to repaint every row; their failures are ignored.
  void RefreshAll();
  // Observers are told in the order they were added; one added twice is told
  // once. An observer removes itself before it goes.
  void AddObserver(TArhListObserver* observer);
  void RemoveObserver(TArhListObserver* observer);

  // Plans the task's next run with the hook the scheduling code installs;
  // without a hook nothing happens. The reason says why it is planned now:
  // the at-start kinds are planned only while the task file is read, a
  // chained task only when the task before it has ended.
  void SetComputeNextRun(std::function<void(TArhRecord&, TPlanReason)> hook) {
    compute_next_run_ = std::move(hook);
  }
  void ComputeNextRun(TArhRecord& record, TPlanReason reason = TPlanReason::kNormal);

  // The task-number counter: the highest number in use.
  int TaskCounter() const { return counter_; }
  void SetTaskCounter(int value) { counter_ = value; }
  // Raises the counter to number when that is larger.
  void NoteTaskNumber(int number);
  // The number for a new task: counter + 1, which becomes the counter.
  int NextTaskNumber() { return ++counter_; }

  // Writes the task's section into the task file, leaving the other sections
  // as they are. The whole file is replaced durably (temporary file, fsync,
  // rename; mode 0600 for a new file, since it holds passwords), so a failure
  // or a crash leaves the old file intact. A failure comes back as a status
  // with the platform's text and the file's name.
  [[nodiscard]] platform::Status SaveTask(const TArhRecord& record) const;
  // Rewrites the file with every task in list order. A failure is logged as
  // an error and false returned; the old file then stays as it was.
  [[nodiscard]] bool SaveTasks() const;
  // Removes the task's section from the file, durably like SaveTask. A file
  // or section that does not exist is no failure.
  [[nodiscard]] platform::Status EraseTask(const TArhRecord& record) const;

 private:
  QString home_folder_;
  std::vector<std::unique_ptr<TArhRecord>> items_;
  template <typename F>
  void Notify(F&& call) const;

  std::vector<TArhListObserver*> observers_;
  std::function<void(TArhRecord&, TPlanReason)> compute_next_run_;
  int counter_ = kFirstTaskCounter;
};

}  // namespace zem
