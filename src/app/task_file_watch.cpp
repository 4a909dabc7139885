#include "app/task_file_watch.h"

#include <QFileInfo>

#include "appcore/run_dispatcher.h"
#include "appcore/zembrel_app.h"
#include "schedule/folder_waiting_box.h"

namespace zem {
namespace {

// An editor or a script writes the file in several steps; it is read once
// it has been left alone this long.
constexpr int kSettleMs = 300;

TTaskReloader::THooks Hooks(TZembrelApp& app) {
  TTaskReloader::THooks hooks;
  hooks.unwatch = [&app](TArhRecord& task) {
    if (app.Watches()) app.Watches()->UnwatchTask(task);
  };
  return hooks;
}

}  // namespace

TTaskFileWatch::TTaskFileWatch(TZembrelApp& app, QObject* parent)
    : QObject(parent),
      app_(app),
      reloader_(app.Tasks(), app.Options(), Hooks(app)),
      path_(app.Tasks().TaskFilePath()) {
  reloader_.Remember();
  stamp_ = platform::FileStamp(path_.toStdString());
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &TTaskFileWatch::Settled);
  // The folder sees a replacement by rename (as every careful writer does,
  // this program included), the file a write in place.
  watcher_.addPath(QFileInfo(path_).absolutePath());
  WatchFile();
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &TTaskFileWatch::Noticed);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &TTaskFileWatch::Noticed);
  connect(&app.Dispatcher(), &TRunDispatcher::RunFinished, this,
          [this](TArhRecord* task, bool) { reloader_.RunEnded(*task); });
}

void TTaskFileWatch::WatchFile() {
  if (!watcher_.files().contains(path_) && QFileInfo::exists(path_)) watcher_.addPath(path_);
}

void TTaskFileWatch::Noticed() {
  WatchFile();
  // The log, its backup and the options live in the same folder: only a
  // new version of the task file counts.
  if (platform::FileStamp(path_.toStdString()) == stamp_) return;
  settle_.start();
}

void TTaskFileWatch::Settled() {
  const platform::TFileStamp now = platform::FileStamp(path_.toStdString());
  if (now == stamp_) return;
  stamp_ = now;
  reloader_.Reload(/*asked=*/false);
}

QString TTaskFileWatch::ReloadNow() {
  stamp_ = platform::FileStamp(path_.toStdString());
  settle_.stop();
  const TTaskReloader::TResult r = reloader_.Reload(/*asked=*/true);
  // The status leads the answer, so the command's exit code does not hang
  // on the wording.
  return (r.read ? QStringLiteral("0 ") : QStringLiteral("1 ")) + r.Summary();
}

}  // namespace zem
