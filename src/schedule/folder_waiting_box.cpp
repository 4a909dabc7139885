/*
 * Keeps a folder monitor for each watched task and turns a reported change into a planned run. A
 * change first stops that task's watch, then the hooks plan, redraw and save the task, so planning
 * is free to start a new watch. Stopped monitors are not freed on the spot but parked in a second
 * list, which a queued call empties later.
 */
#include "schedule/folder_waiting_box.h"

#include <algorithm>

#include "core/log.h"
#include "core/translate.h"
#include "platform/folder_watch.h"

namespace zem {

// Names the first five folders only: seven folders give five names, "..." and the count 7. A
// negative limit stands for an unknown value, so the setting is shown without a number.
QString ShortOfWatchesText(const std::vector<std::string>& folders, int limit) {
  constexpr size_t kNamed = 5;
  QStringList named;
  for (size_t i = 0; i < folders.size() && i < kNamed; ++i) named << QString::fromStdString(folders[i]);
  if (folders.size() > kNamed) named << QStringLiteral("...");
  const QString setting = limit >= 0 ? QStringLiteral("fs.inotify.max_user_watches = %1").arg(limit)
                                     : QStringLiteral("fs.inotify.max_user_watches");
  // The folder names go in last, so a percent sign with a digit in a path is not taken for a
  // placeholder.
  return TTr::tr(
             "Изменения отслеживаются не во всех папках источника: исчерпан предел наблюдений за папками "
             "(%1, "
             "его можно увеличить). Без наблюдения папок: %2: %3")
      .arg(setting)
      .arg(folders.size())
      .arg(named.join(QStringLiteral(", ")));
}

QString WatchStateText(const TArhRecord& task) {
  return TTr::tr(task.WatchActive ? kWatchingText : kWatchFailedText);
}

// For example the file name and size keys alone give 1 | 8 = 9.
TFileChangeFilters TaskFilters(const TArhRecord& task) {
  const std::pair<bool, TFileChangeFilter> keys[] = {
      {task.fnFileName, fnFileName}, {task.fnDirName, fnDirName},     {task.fnAttributes, fnAttributes},
      {task.fnSize, fnSize},         {task.fnLastWrite, fnLastWrite}, {task.fnLastAccess, fnLastAccess},
      {task.fnCreation, fnCreation}, {task.fnSecurity, fnSecurity},
  };
  TFileChangeFilters filters = 0;
  for (const auto& [on, member] : keys)
    if (on) filters |= FilterBit(member);
  return filters;
}

TWaitingBox::TWaitingBox(TWaitingBoxHooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {}

TWaitingBox::~TWaitingBox() {
  UnwatchAll();
  monitors_.clear();
  // Frees the stopped monitors now, because Qt discards the queued purge together with this
  // object.
  retired_.clear();
}

void TWaitingBox::WatchTask(TArhRecord& task) {
  if (task.WatchActive) return;
  task.WatchActive = true;
  monitors_.push_back(std::make_unique<TWaitTasksRecord>(&task));
  TWaitTasksRecord* monitor = monitors_.back().get();
  try {
    // The monitor is still inactive here, so these setters only store values; SetActive comes last
    // and starts one thread with all of them.
    monitor->SetFilter(TaskFilters(task));
    monitor->SetMonitorSubtree(task.ProcessSubfolders);
    monitor->SetFolderName(task.FileSourceMask);
    monitor->OnChange = [this](TZemFolderSMonitor* m) { TaskChanged(static_cast<TWaitTasksRecord*>(m)); };
    monitor->OnShortOfWatches = [](TZemFolderSMonitor* m, const std::vector<std::string>& folders) {
      ReportShortOfWatches(*static_cast<TWaitTasksRecord*>(m)->Task(), folders);
    };
    monitor->SetActive(true);
  } catch (const EFolderWatchError& e) {
    // No thread came up to report these through OnShortOfWatches, so the exception's list is
    // logged here.
    if (!e.unwatched().empty()) ReportShortOfWatches(task, e.unwatched());
    task.WatchActive = false;
    auto it =
        std::find_if(monitors_.begin(), monitors_.end(), [&](const auto& m) { return m.get() == monitor; });
    if (it != monitors_.end()) Retire(it);
  } catch (...) {
    task.WatchActive = false;
    // The failed monitor leaves the list: a later lookup must find the live
    // one, never this.
    auto it =
        std::find_if(monitors_.begin(), monitors_.end(), [&](const auto& m) { return m.get() == monitor; });
    if (it != monitors_.end()) Retire(it);
  }
}

void TWaitingBox::ReportShortOfWatches(const TArhRecord& task, const std::vector<std::string>& folders) {
  // Otherwise the task would silently miss every change in those folders.
  AddToLog(kLogWarning, task.Number, ShortOfWatchesText(folders, platform::MaxUserWatches()));
}

void TWaitingBox::UnwatchTask(TArhRecord& task) {
  if (!task.WatchActive) return;
  task.WatchActive = false;
  task.SourceChanged = false;
  auto it =
      std::find_if(monitors_.begin(), monitors_.end(), [&](const auto& m) { return m->Task() == &task; });
  if (it == monitors_.end()) return;
  try {
    (*it)->SetActive(false);
  } catch (...) {
  }
  Retire(it);
}

void TWaitingBox::UnwatchAll() {
  while (!monitors_.empty()) {
    TArhRecord* task = monitors_.front()->Task();
    // A task whose WatchActive is already clear makes UnwatchTask return early; the unchanged size
    // shows this, and retiring the entry directly keeps the loop from running forever.
    const size_t before = monitors_.size();
    UnwatchTask(*task);
    if (monitors_.size() == before) Retire(monitors_.begin());  // a flag cleared behind our back
  }
}

TWaitTasksRecord* TWaitingBox::MonitorOf(const TArhRecord& task) const {
  for (const auto& m : monitors_)
    if (m->Task() == &task) return m.get();
  return nullptr;
}

void TWaitingBox::Retire(std::vector<std::unique_ptr<TWaitTasksRecord>>::iterator it) {
  (*it)->SetActive(false);
  (*it)->OnChange = nullptr;
  retired_.push_back(std::move(*it));
  monitors_.erase(it);
  // One queued purge frees all monitors retired until it runs, so further ones need not post
  // again.
  if (purge_posted_) return;
  purge_posted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        purge_posted_ = false;
        retired_.clear();
      },
      Qt::QueuedConnection);
}

void TWaitingBox::TaskChanged(TWaitTasksRecord* monitor) {
  TArhRecord& task = *monitor->Task();
  // The watch goes first: planning may want to watch the task again (a change
  // seen before the task's start date), and it must then get a fresh watch.
  UnwatchTask(task);
  // Must follow UnwatchTask, which clears this flag; planning reads it to tell a change from a
  // plain request to watch.
  task.SourceChanged = true;
  if (hooks_.ComputeNextRun) hooks_.ComputeNextRun(task);
  task.SourceChanged = false;
  if (hooks_.RefreshTask) hooks_.RefreshTask(task);
  if (hooks_.SaveTask) hooks_.SaveTask(task);
}

}  // namespace zem
