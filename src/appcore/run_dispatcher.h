// The scheduler tick and the run operations: every second the tick samples
// the processor load, gives the notices that precede planned runs, starts
// each active task whose planned moment has come, and ends the program when
// the options ask for it and nothing is left to do. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "core/moment.h"
#include "core/options.h"
#include "tasks/arh_list.h"

namespace zem {

class TCpuUsageThread;
class TWaitingBox;

// Where the notices before a planned run go: the network message and the
// pop-up window. Headless, the pop-up becomes a log line.
struct TNoticeServices {
  std::function<void(const QString& recipient, const QString& text, int task)> NetSend;
  std::function<void(TMoment run_at, const QString& caption, const QString& text, int task)> ShowNotice;
};

class TRunDispatcher : public QObject {
  Q_OBJECT
 public:
  TRunDispatcher(TArhList& tasks, TOptions& options, QObject* parent = nullptr);

  void SetSampler(TCpuUsageThread* sampler) { sampler_ = sampler; }
  void SetWatches(TWaitingBox* watches) { watches_ = watches; }
  void SetNotices(TNoticeServices notices) { notices_ = std::move(notices); }
  // Starts the worker of a run (the engine); called by StartTask last.
  void SetWorkerFactory(std::function<void(TArhRecord&, TMoment start)> factory) {
    start_worker_ = std::move(factory);
  }
  // Whether the main window is visible (the exit rules need it hidden);
  // headless it never is.
  void SetWindowVisible(std::function<bool()> visible) { window_visible_ = std::move(visible); }
  // Whether a task dialog is open (the exit rules wait for it to close).
  void SetEditing(std::function<bool()> editing) { editing_ = std::move(editing); }

  void StartTimer();
  void StopTimer();
  bool TimerActive() const { return timer_.isActive(); }

  // One tick (Timer1Timer).
  void Timer1Timer();
  // Marks the task started and hands it to a worker.
  void StartTask(TArhRecord& task, TMoment start_time);

  // The run operations. Their questions are asked by the caller (window);
  // these apply the rules once the answer is yes.
  void RunNow(TArhRecord& task);
  void RunChain(TArhRecord& task);
  void Stop(TArhRecord& task);
  // Pause and the resume of a paused run (by RunNow or RunChain) are
  // logged.
  void Pause(TArhRecord& task);
  void Resume(TArhRecord& task);
  enum class TWhich { kAll, kActive, kInactive };
  void RunAll(TWhich which);

  // The text of the status bar's first panel: " Cpu Usage [N%]".
  const QString& StatusText() const { return status_text_; }
  bool AnyStarted() const;

 signals:
  // An exit rule fired: the program ends without asking or saving.
  void ExitRequested();
  // A row needs repainting / the tray animation changes.
  void TaskRowChanged(int index);
  void RunningChanged(bool any_running);
  // The status bar's text changed (every tick with a new processor load).
  void StatusTextChanged(const QString& text);
  // A run has been booked (emitted by the engine's completion on the main
  // thread); success is the run's verdict.
  void RunFinished(TArhRecord* task, bool success);

 private:
  // The task loop of a tick: notices, starts and the working values of the
  // exit rules.
  void WalkTasks(TMoment now, bool* no_work, bool* today_free, TMoment* nearest);

  TArhList& tasks_;
  TOptions& options_;
  TCpuUsageThread* sampler_ = nullptr;
  TWaitingBox* watches_ = nullptr;
  TNoticeServices notices_;
  std::function<void(TArhRecord&, TMoment)> start_worker_;
  std::function<bool()> window_visible_;
  std::function<bool()> editing_;
  QTimer timer_;
  QString status_text_;
};

}  // namespace zem
