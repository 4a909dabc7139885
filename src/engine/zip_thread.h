// One run of one task on a worker thread of its own (TZipThread), and its
// booking on the main thread (TaskRunFinished). Several tasks may run at
// once; a started task is never started again before its run is booked.
//
// Threads: TRunEngine lives on the main thread. A TZipThread runs the steps
// of a run on its worker and reaches the main thread only through AddToLog,
// queued row-redraw requests and one blocking call for the booking, made
// under the completion lock so bookings happen strictly one at a time.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/moment.h"
#include "core/options.h"
#include "engine/copy_mode.h"
#include "engine/source_busy_file.h"
#include "tasks/arh_list.h"

namespace zem {

// What a run needs from parts outside the engine (delivery, the window, the
// processor-load sampler). The app fills these; an empty one means the
// facility is missing, and a task that asks for it fails honestly.
struct TRunServices {
  // Worker thread: opens the task's dial-up connection; true when up.
  std::function<bool(TArhRecord&)> DialUp;
  // Worker thread: hangs the task's connection up.
  std::function<void(TArhRecord&)> HangUp;
  // Worker thread: the whole FTP step of a run (its own log lines included):
  // uploads the archive (or copy-mode folder); false with *error set to the
  // run's error text on failure.
  std::function<bool(TArhRecord&, const QString& archive, const QString& ext, TMoment when, QString* error)>
      UploadFile;
  // Main thread: the e-mail and network reports after a run.
  std::function<void(bool failed, const QString& last_line, const QString& archive, TArhRecord&)>
      NotifyRunEnd;
  // Worker thread: the busy-file prompt for a source another program writes
  // (a TBusyChoice). Empty: the task's PSDefaultAction.
  TBusyFilePrompt BusyFilePrompt;
  // Any thread: the processor load in percent.
  std::function<int()> CpuLoad;
  // Worker thread: the beep at the start and the end of a run.
  std::function<void()> Beep;
};

// What a run hands to its booking.
struct TRunResult {
  TArhRecord* task = nullptr;
  TMoment start_time = 0;
  QString error_text;
  bool made = false;
  int count = 0;  // -1: no packing asked
  QString archive_name;
  int exit_code = 0;
  bool inner_zip = true;  // packed by our own writer or copied (not an external archiver)
};

class TRunEngine : public QObject {
  Q_OBJECT
 public:
  TRunEngine(TArhList& tasks, TOptions& options, QObject* parent = nullptr);
  ~TRunEngine() override;

  void SetServices(TRunServices services) { services_ = std::move(services); }
  const TRunServices& Services() const { return services_; }
  const TOptions& Options() const { return options_; }
  TArhList& Tasks() { return tasks_; }

  // Main thread: creates the task's worker and lets it run. The task must
  // already be marked started.
  void StartWorker(TArhRecord& task, TMoment start_time);
  // Workers still running.
  int RunningWorkers() const;
  // Waits (processing no events) until every worker has ended; for tests
  // and the end of the command line.
  void WaitForWorkers();
  // Main thread, at the end of the program: asks every running task to
  // stop, serves the workers' calls to the main thread until they have all
  // ended, and joins their threads.
  void StopAndJoinWorkers();

  // Main thread: books a finished run. Public for the worker's blocking call
  // and for tests.
  void TaskRunFinished(const TRunResult& result);
  // The error action of a failed automatic run.
  void ApplyErrorAction(TArhRecord& task, TMoment start_time);

  // Worker thread: hands the result over and waits for the booking.
  void CompleteRun(const TRunResult& result);
  // Worker thread: asks the main thread to redraw the task's row.
  void RequestRefresh(TArhRecord& task);

 signals:
  // Main thread, after the booking: success is the run's verdict.
  void RunBooked(TArhRecord* task, bool success);
  // Main thread: a failed automatic run deactivated the task (its LastError
  // says why).
  void TaskDeactivated(TArhRecord* task);
  void WorkersChanged(int running);

 private:
  TArhList& tasks_;
  TOptions& options_;
  TRunServices services_;
  std::mutex completion_lock_;  // held by a worker from handing over to the end of its booking
  struct TWorkerThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;  // set by the thread as its last step
  };
  void JoinEndedThreads();
  // Records the run's outcome in the task's last-attempt fields.
  void BookOutcome(TArhRecord& t, const TRunResult& r, bool success, const QString& archive,
                   const QString& last_line);

  mutable std::mutex workers_mutex_;
  int workers_ = 0;                     // guarded by workers_mutex_
  std::vector<TWorkerThread> threads_;  // guarded by workers_mutex_
  std::condition_variable workers_cv_;
};

}  // namespace zem
