/*
 * Drives planned and manual runs from a one-second timer. A tick updates the load text, lets
 * WalkTasks give notices and start due tasks, then judges the two exit rules on what the walk
 * found. Planned, manual and chained starts all pass through StartTask, which resets the task's
 * run state and hands it to the worker factory. The flags IsStarted and IsEdited keep a task from
 * being started twice or while it is edited.
 */
#include "appcore/run_dispatcher.h"

#include <QCoreApplication>

#include "core/log.h"
#include "core/program_flags.h"
#include "core/translate.h"
#include "schedule/cpu_usage.h"
#include "schedule/folder_waiting_box.h"

namespace zem {

TRunDispatcher::TRunDispatcher(TArhList& tasks, TOptions& options, QObject* parent)
    : QObject(parent), tasks_(tasks), options_(options) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &TRunDispatcher::Timer1Timer);
  // The tray animation runs while any task is started.
  connect(this, &TRunDispatcher::RunFinished, this, [this] {
    // One run ending is not enough: with two tasks started, the first to finish leaves the
    // animation on.
    if (!AnyStarted()) emit RunningChanged(false);
  });
}

void TRunDispatcher::StartTimer() { timer_.start(); }
void TRunDispatcher::StopTimer() { timer_.stop(); }

bool TRunDispatcher::AnyStarted() const {
  for (int i = 0; i < tasks_.Count(); ++i)
    if (tasks_.Item(i)->IsStarted) return true;
  return false;
}

// The caller presets the results: the two flags are only ever cleared here, and nearest, 0 for
// none, only moves to an earlier moment.
void TRunDispatcher::WalkTasks(TMoment now, bool* no_work, bool* today_free, TMoment* nearest) {
  // Starting a task can process events that change the list; walk by index
  // and re-check the bound.
  for (int i = 0; i < tasks_.Count(); ++i) {
    TArhRecord& t = *tasks_.Item(i);
    if (t.IsStarted || t.IsEdited) {
      *no_work = false;
      *today_free = false;
    }
    // A planned run on any day is work left, but does not clear today_free; whether it falls today
    // is judged from nearest after the walk.
    if (t.IsActive && t.NextArh != 0) *no_work = false;
    if (!t.IsActive || t.IsStarted || t.IsEdited) continue;
    // Taken before the task may be started below, so a run that is due now still counts as the
    // nearest one in this tick.
    if (t.NextArh != 0 && (*nearest == 0 || t.NextArh < *nearest)) *nearest = t.NextArh;
    // Moments count in days, the notice period in seconds: 600 is 600 / 86400, about 0.0069 of a
    // day, so the notice comes ten minutes ahead.
    if (t.NextArh != 0 && !t.NB_AlreadyShow && now >= t.NextArh - t.NoticeBeforPeriod / 86400.0) {
      if (t.NB_NETSEND && notices_.NetSend) notices_.NetSend(t.NB_NetSend_User, t.NB_NetSend_Str, t.Number);
      if (t.NB_ShowWindow && notices_.ShowNotice)
        notices_.ShowNotice(t.NextArh, DateTimeToStr(NowMoment()), t.NB_ShowWindow_Str, t.Number);
      // Without this mark the notice would be repeated on every tick until the run.
      t.NB_AlreadyShow = true;
    }
    // A task that plans nothing is never due, whatever its kind: a broken
    // hand-edited schedule must not start on every tick.
    if (t.NextArh != 0 && now >= t.NextArh) {
      // Marks a start by the schedule; RunNow and RunAll set it to false.
      t.AutoStart = true;
      StartTask(t, NowMoment());
    }
  }
}

void TRunDispatcher::Timer1Timer() {
  if (sampler_) {
    // A failing sampler must not keep the tick from reaching the tasks.
    try {
      sampler_->SampleLoad();
      const QString text =
          QStringLiteral(" Cpu Usage [") + QString::number(sampler_->LoadPercent()) + QStringLiteral("%]");
      if (text != status_text_) {
        status_text_ = text;
        emit StatusTextChanged(status_text_);
      }
    } catch (...) {
      // The status text keeps its last value.
    }
  }
  // A start can process events, and a running timer could then enter this tick again. The timer
  // comes on again at the end, unless an exit rule fires.
  timer_.stop();
  const int count = tasks_.Count();
  // An empty list gives false, so a program without tasks is not ended by these rules.
  bool no_work = count > 0;
  bool today_free = count > 0;
  TMoment nearest = 0;
  const TMoment now = NowMoment();
  // A failure part-way ends the walk, but the exit rules are still judged
  // and the timer comes on again, so the next tick runs normally.
  try {
    WalkTasks(now, &no_work, &today_free, &nearest);
  } catch (const std::exception& e) {
    AddToLog(kLogError, 0, QString::fromUtf8(e.what()));
  } catch (...) {
    AddToLog(kLogError, 0, TTr::tr("Ошибка при запуске заданий по расписанию"));
  }
  // With no callback set the window counts as hidden, as in a headless run.
  const bool hidden = !window_visible_ || !window_visible_();
  const bool editing = editing_ && editing_();
  auto& flags = ProgramFlags();
  if (options_.ExitIfNoTasks && no_work && !editing && hidden) {
    AddToLog(
        kLogInfo, 0,
        TTr::tr("Обнаружено что нет заданий для выполнения в соответствии с настройкой программа выгружена"));
    emit ExitRequested();
    return;
  }
  // Compares days, not hours: at 22:00, a next run at 23:00 keeps the program, one at 01:00
  // tomorrow lets it end. A task started in this walk has a moment no later than now in nearest,
  // so it keeps the program too.
  if (options_.ExitIfTodayNoTasks && today_free && !editing && !flags.tray_toggling && hidden &&
      (nearest == 0 || DatePart(nearest) > DatePart(NowMoment()))) {
    if (nearest == 0)
      AddToLog(kLogInfo, 0, TTr::tr("Сегодня нет заданий  программа выгружена"));
    else
      AddToLog(kLogInfo, 0,
               TTr::tr("Сегодня нет заданий (следующее задание %1) программа выгружена")
                   .arg(DateTimeToStr(nearest)));
    emit ExitRequested();
    return;
  }
  timer_.start();
}

// IsStarted is set first, so that a walk or RunAll entered meanwhile skips the task. What the last
// run left behind is cleared before RefreshTask shows the row.
void TRunDispatcher::StartTask(TArhRecord& task, TMoment start_time) {
  task.IsStarted = true;
  if (task.ArhPeriod_PeriodID == 7 && watches_) watches_->UnwatchTask(task);
  task.StopTask = false;
  task.PauseTask = false;
  task.PercentDone = 0;
  task.FtpStatusText = QString();
  task.MailStatusText = QString();
  task.WaitStatusText = QString();
  tasks_.RefreshTask(task);
  emit RunningChanged(true);
  AddToLog(kLogInfo, task.Number, TTr::tr("Начало выполнения задания "));
  if (ProgramFlags().exiting) return;
  if (start_worker_) {
    start_worker_(task, start_time);
  } else {
    // No engine: the run cannot happen; do not leave the task marked running.
    AddToLog(kLogError, task.Number, TTr::tr("Выполнение заданий недоступно"));
    task.IsStarted = false;
  }
}

// On a started task this only resumes a pause; an edited one is left alone.
void TRunDispatcher::RunNow(TArhRecord& task) {
  if (task.IsStarted) {
    Resume(task);
    tasks_.RefreshTask(task);
    return;
  }
  if (task.IsEdited) return;
  task.AutoStart = false;
  StartTask(task, NowMoment());
}

// Differs from RunNow in setting AutoStart and in refreshing the row in every case.
void TRunDispatcher::RunChain(TArhRecord& task) {
  if (task.IsStarted) {
    Resume(task);
  } else if (!task.IsEdited) {
    task.AutoStart = true;
    StartTask(task, NowMoment());
  }
  tasks_.RefreshTask(task);
}

// Only raises a request: IsStarted stays set, and StartTask clears the request for the next run.
void TRunDispatcher::Stop(TArhRecord& task) {
  if (task.IsStarted) task.StopTask = true;
}

void TRunDispatcher::Pause(TArhRecord& task) {
  if (!task.IsStarted || task.PauseTask) return;
  task.PauseTask = true;
  AddToLog(kLogInfo, task.Number, TTr::tr("Выполнение задания приостановлено"));
  tasks_.RefreshTask(task);
}

// Does nothing unless paused, so callers need not check.
void TRunDispatcher::Resume(TArhRecord& task) {
  if (!task.PauseTask) return;
  task.PauseTask = false;
  AddToLog(kLogInfo, task.Number, TTr::tr("Выполнение задания продолжено"));
}

void TRunDispatcher::RunAll(TWhich which) {
  // The timer is off for the whole operation and on again at its end, also
  // when a start fails part-way.
  struct TTimerOff {
    QTimer& timer;
    // Initialized before the constructor's body stops the timer, so it holds the state from
    // before; a timer that was off stays off.
    const bool was_active = timer.isActive();
    explicit TTimerOff(QTimer& t) : timer(t) { timer.stop(); }
    ~TTimerOff() {
      if (was_active) timer.start();
    }
  } timer_off(timer_);
  for (int i = 0; i < tasks_.Count(); ++i) {
    TArhRecord& t = *tasks_.Item(i);
    if (t.IsStarted || t.IsEdited) continue;
    if (which == TWhich::kActive && !t.IsActive) continue;
    if (which == TWhich::kInactive && t.IsActive) continue;
    t.AutoStart = false;
    StartTask(t, NowMoment());
    tasks_.RefreshTask(t);
  }
}

}  // namespace zem
