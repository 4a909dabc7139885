// Keeps the running scheduler's tasks in line with ArhTasks.bpd: a watch on
// the home folder and on the file notices when another program writes or
// replaces it, and `zembrel reload` asks for the same through the instance
// channel. Either way the file is read again once it has been quiet for a
// moment, and running tasks take their changes when their runs are booked.
// Main thread only.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/platform.h"
#include "tasks/task_reload.h"

namespace zem {

class TZembrelApp;

class TTaskFileWatch : public QObject {
 public:
  // After a complete start-up: the loaded file is the known state.
  explicit TTaskFileWatch(TZembrelApp& app, QObject* parent = nullptr);

  // Reads the file again now; the answer for `zembrel reload`: "0 " or "1 "
  // (read or not) and the summary.
  QString ReloadNow();

 private:
  void Noticed();
  void Settled();
  void WatchFile();

  TZembrelApp& app_;
  TTaskReloader reloader_;
  QString path_;
  QFileSystemWatcher watcher_;
  QTimer settle_;
  platform::TFileStamp stamp_;
};

}  // namespace zem
