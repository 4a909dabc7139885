// The program's folder watches: one monitor per watched task of kind 7 ("when
// the source folders change"), turning a seen change into a planned run.
//
// Every member is used on the main thread. The box does not own the tasks:
// free it (or call UnwatchAll) before the task list.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/translate.h"
#include "schedule/folder_monitor.h"
#include "tasks/arh_record.h"

namespace zem {

// Texts of the next-run column of a kind 7 task. UTF-8 source texts,
// translated where they are used (TTr::tr).
inline constexpr char kWatchingText[] = QT_TRANSLATE_NOOP("Zembrel", "при изменении источника");
inline constexpr char kWatchFailedText[] =
    QT_TRANSLATE_NOOP("Zembrel", "Изменения не отслеживаются (возможно ошибка в директории)");

// The next-run column's text for an active kind 7 task with nothing planned.
QString WatchStateText(const TArhRecord& task);

// The warning for folders of a task left unwatched because the user's
// inotify watches ran out: the setting to raise (with its value, limit, when
// known), how many folders and the first of them.
QString ShortOfWatchesText(const std::vector<std::string>& folders, int limit);

// The watch filter a task's fn* keys select.
TFileChangeFilters TaskFilters(const TArhRecord& task);

// A monitor bound to one task.
class TWaitTasksRecord : public TZemFolderSMonitor {
 public:
  explicit TWaitTasksRecord(TArhRecord* task) : task_(task), file_source_mask_(task->FileSourceMask) {}
  TArhRecord* Task() const { return task_; }
  // The task's source list when the watch was made.
  const QString& FileSourceMask() const { return file_source_mask_; }

 private:
  TArhRecord* task_;
  QString file_source_mask_;
};

// What the box does with a change, plugged in by the program.
struct TWaitingBoxHooks {
  // Plans the task's next run (it sees SourceChanged set); may call
  // WatchTask again.
  std::function<void(TArhRecord&)> ComputeNextRun;
  // Redraws the task's row.
  std::function<void(TArhRecord&)> RefreshTask;
  // Writes the task to the task file.
  std::function<void(TArhRecord&)> SaveTask;
};

class TWaitingBox : public QObject {
 public:
  explicit TWaitingBox(TWaitingBoxHooks hooks = {}, QObject* parent = nullptr);
  // UnwatchTask for every task in the list.
  ~TWaitingBox() override;
  TWaitingBox(const TWaitingBox&) = delete;
  TWaitingBox& operator=(const TWaitingBox&) = delete;

  void SetHooks(TWaitingBoxHooks hooks) { hooks_ = std::move(hooks); }

  // Starts watching an active kind 7 task; nothing when it is watched
  // already. A watch that cannot start leaves WatchActive clear and reports
  // nothing else, unless the user's inotify watches ran out: folders left
  // unwatched for that reason (all of them, or some of a started watch) are
  // logged as a warning of the task.
  void WatchTask(TArhRecord& task);
  // Stops watching it; nothing when it is not watched. Never throws.
  void UnwatchTask(TArhRecord& task);
  void UnwatchAll();

  int Count() const { return static_cast<int>(monitors_.size()); }
  // The task's monitor, or nullptr.
  TWaitTasksRecord* MonitorOf(const TArhRecord& task) const;

 private:
  void TaskChanged(TWaitTasksRecord* monitor);
  static void ReportShortOfWatches(const TArhRecord& task, const std::vector<std::string>& folders);
  void Retire(std::vector<std::unique_ptr<TWaitTasksRecord>>::iterator it);

  TWaitingBoxHooks hooks_;
  std::vector<std::unique_ptr<TWaitTasksRecord>> monitors_;
  // Stopped monitors, freed from the event loop: one may be the monitor
  // whose change handler is running right now.
  std::vector<std::unique_ptr<TWaitTasksRecord>> retired_;
  bool purge_posted_ = false;
};

}  // namespace zem
