// The program's main object: what the main window owns and does when it is
// created, every second and at the end, without any widget. The window layer
// sits on top of it; headless (service without a display, the command line)
// it runs alone.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>

#include "appcore/desktop_hooks.h"
#include "core/ini_file.h"
#include "core/options.h"
#include "tasks/arh_list.h"

namespace zem {

class TCpuUsageThread;
class THealthMonitor;
class TWaitingBox;
class TRunDispatcher;
class TRunEngine;

class TZembrelApp : public QObject {
  Q_OBJECT
 public:
  enum class TCreateResult {
    kRunning,    // start-up complete, the scheduler timer is on
    kEnd,        // the start-up ended the program on purpose (conversion)
    kEndFailed,  // the task file is destroyed or its conversion failed: the program must end
  };

  // home: the program's home folder. service: "service" on the command line.
  // write_files: false for the read-only command line (list): no log file,
  // no start-up entry, no conversion.
  TZembrelApp(QString home, bool service, bool write_files, QObject* parent = nullptr);
  ~TZembrelApp() override;

  // The desktop's parts; given before FormCreate, since loading the tasks can
  // already ask a question. Without them the core runs headless.
  void SetDesktopHooks(TDesktopHooks hooks) { hooks_ = std::move(hooks); }
  const TDesktopHooks& DesktopHooks() const { return hooks_; }

  // The main window's creation work, headless. Does not switch the timer on
  // when start_timer is false (the command line runs tasks itself).
  TCreateResult FormCreate(bool start_timer = true);

  TOptions& Options() { return options_; }
  TArhList& Tasks() { return *tasks_; }
  TRunDispatcher& Dispatcher() { return *dispatcher_; }
  TRunEngine& Engine() { return *engine_; }
  // Failures and overdue tasks: notices, the tray's state, the metrics.
  THealthMonitor& Health() { return *health_; }
  const QStringList& ExternalArchivers() const { return ext_archivers_; }
  // Lists the definition files of the home folder again (after one was saved).
  void RefreshExternalArchivers();
  QString HomeFolder() const { return home_; }
  TCpuUsageThread& Sampler() { return *sampler_; }
  // The open options file (the grid's sort keys and the window state are
  // written into it); the folder watches (null before FormCreate).
  TIniFile& OptionsFile() { return options_file_; }
  TWaitingBox* Watches() { return watches_.get(); }
  // false for the read-only command line.
  bool WritesFiles() const { return write_files_; }
  // The home folder had no options file when the program started (nor is
  // this a service or the command line): the desktop shows its window, so a
  // new user sees the program.
  bool FirstStart() const { return first_start_; }
  // The one-time tray message is due at the next hiding of the window;
  // MarkTrayHintShown records that it was shown (a failed write only means
  // it may come once more).
  bool TrayHintDue() const { return !options_.TrayHintShown; }
  void MarkTrayHintShown();
  // A task dialog (add, copy, change) is open: the exit rules of the tick
  // wait, and the run actions are off. Main thread only; see TEditingScope.
  bool Editing() const { return editing_; }
  void SetEditing(bool editing) { editing_ = editing; }

  // The orderly end of the Exit command: save the window state, release the
  // sampler and the folder watches, log the end.
  void ExitAction();
  // SIGTERM/SIGINT/SIGHUP. In service mode a SIGHUP (logging off) does not
  // end the program.
  void EndSession(int signo);
  // Writes the section "WindowState"; a failure is nobody's to hear of
  // (the window's geometry is a convenience).
  void SaveWindowStateQuietly();

 signals:
  // The program should end now with this exit code.
  void Quit(int code);
  // A run's worker started or ended; running is how many are left.
  void WorkersChanged(int running);

 private:
  void WireRuns();

  QString home_;
  TDesktopHooks hooks_;
  bool service_;
  bool write_files_;
  bool editing_ = false;
  bool first_start_ = false;
  TOptions options_;
  TIniFile options_file_;
  QStringList ext_archivers_;
  std::unique_ptr<TArhList> tasks_;
  std::unique_ptr<TCpuUsageThread> sampler_;
  std::unique_ptr<TWaitingBox> watches_;
  std::unique_ptr<TRunEngine> engine_;
  std::unique_ptr<TRunDispatcher> dispatcher_;
  std::unique_ptr<THealthMonitor> health_;
};

}  // namespace zem
