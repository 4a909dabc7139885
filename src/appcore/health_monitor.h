// Keeps failures and overdue tasks in sight: a desktop notice after a failed
// (or, when asked, a successful) run and after a deactivation; once a day a
// notice, a warning line and, for a task that reports by e-mail, a mail for
// every task without a success for more than its AlarmAfterDays; the tray's
// state; and the metrics file after every run and every minute. Runs
// wherever the scheduler runs, the headless service included. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "appcore/desktop_notifier.h"
#include "core/moment.h"
#include "core/options.h"
#include "tasks/arh_list.h"

namespace zem {

class THealthMonitor : public QObject, private TArhListObserver {
  Q_OBJECT
 public:
  // write_files: false for the read-only command line (no saves, no
  // metrics).
  THealthMonitor(TArhList& tasks, TOptions& options, bool write_files, QObject* parent = nullptr);
  ~THealthMonitor() override;

  TDesktopNotifier& Notifier() { return notifier_; }

  // Checks now and then every minute, with the scheduler.
  void Start();
  void Stop();
  // The overdue alarms, the first planned runs and the metrics, at now.
  void Check(TMoment now);

  // The booking of a run (after its error action): notice and metrics.
  void RunBooked(TArhRecord* task, bool success);
  // A failed automatic run switched the task off (called before RunBooked).
  void TaskDeactivated(TArhRecord* task);

  // Whether any task is failed or overdue at now, and the tray's tooltip:
  // "Zembrel " when all is well, else the lines naming the tasks.
  bool Troubled(TMoment now) const;
  QString TrayText(TMoment now) const;

  // Writes the metrics file now (when one is set); logs a failure once.
  void WriteMetrics(TMoment now);

 signals:
  // The tray's state may have changed.
  void StateChanged();

 private:
  // An edit, a deletion or a reload changes what the tray says at once,
  // not at the next minute's check.
  void TaskAdded(int) override { ListChanged(); }
  void TaskRemoved(int) override { ListChanged(); }
  void TaskRefreshed(int) override { ListChanged(); }
  void TasksReset() override { ListChanged(); }
  void ListChanged();

  void Alarm(TArhRecord& task, int days, TMoment now);
  void SendAlarmMail(const TArhRecord& task, const QString& subject, const QString& text);
  void Save(TArhRecord& task);
  void JoinMailThreads(bool all);

  TArhList& tasks_;
  TOptions& options_;
  bool write_files_;
  TDesktopNotifier notifier_;
  QTimer timer_;
  TArhRecord* deactivated_ = nullptr;  // set between TaskDeactivated and its RunBooked
  QString metrics_error_;  // the last failure to write the metrics, logged once
  QString tray_text_;      // what StateChanged last stood for
  struct TMailThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<TMailThread> mail_threads_;
};

// The texts of the notices, for the window's tests and the log.
QString TaskTitle(const TArhRecord& task);

}  // namespace zem
