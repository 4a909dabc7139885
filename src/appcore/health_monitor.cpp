/*
 * Watches the task list once a minute and after each booked run, and turns trouble into log lines,
 * desktop notices, mails, the tray text and the metrics file. Check walks the tasks, raises an
 * alarm once per task and day, then renews metrics and tray text; RunBooked does those last two
 * steps after a run and uses the mark that TaskDeactivated must have set before it. List changes
 * come in through the observer and are signalled only when the tray text differs from tray_text_.
 * Mails go out on threads of their own, which Check collects once they are done and the destructor
 * waits for.
 */
#include "appcore/health_monitor.h"

#include <atomic>

#include "appcore/task_health.h"
#include "core/log.h"
#include "core/translate.h"
#include "delivery/mail_message.h"
#include "delivery/smtp_send.h"

namespace zem {
namespace {

constexpr int kCheckMs = 60 * 1000;

QString Numbers(const QList<int>& numbers) {
  QStringList parts;
  for (int n : numbers) parts << QString::number(n);
  return parts.join(QStringLiteral(", "));
}

}  // namespace

// A description that is empty or only blanks leaves just the number. The description is inserted
// last, so a "%1" inside it stays plain text.
QString TaskTitle(const TArhRecord& t) {
  const QString d = t.Description.str().trimmed();
  return d.isEmpty() ? TTr::tr("Задание %1").arg(t.Number) : TTr::tr("Задание %1 (%2)").arg(t.Number).arg(d);
}

THealthMonitor::THealthMonitor(TArhList& tasks, TOptions& options, bool write_files, QObject* parent)
    : QObject(parent), tasks_(tasks), options_(options), write_files_(write_files) {
  timer_.setInterval(kCheckMs);
  connect(&timer_, &QTimer::timeout, this, [this] { Check(NowMoment()); });
  // The destructor takes this back through the same reference, so the list has to outlive the
  // monitor.
  tasks_.AddObserver(this);
}

// Every mail thread is waited for, as destroying a std::thread that is not joined ends the
// program. A slow mail server can therefore delay the shutdown.
THealthMonitor::~THealthMonitor() {
  tasks_.RemoveObserver(this);
  JoinMailThreads(true);
}

void THealthMonitor::ListChanged() {
  // Rows are refreshed many times a second while tasks run: only a change
  // of the tray's words is news.
  const QString text = TrayText(NowMoment());
  if (text == tray_text_) return;
  tray_text_ = text;
  emit StateChanged();
}

void THealthMonitor::Start() {
  // Left by a program killed in the middle of a write.
  if (write_files_ && !options_.MetricsFile.trimmed().isEmpty())
    platform::RemoveStaleDurableTemps(options_.MetricsFile.trimmed().toStdString());
  // The timer first fires after a full interval, so the first check is made by hand.
  Check(NowMoment());
  timer_.start();
}

void THealthMonitor::Stop() { timer_.stop(); }

void THealthMonitor::Save(TArhRecord& t) {
  if (!write_files_) return;
  const platform::Status s = tasks_.SaveTask(t);
  if (!s.ok()) AddToLog(kLogError, t.Number, QString::fromStdString(s.message()));
}

void THealthMonitor::Check(TMoment now) {
  // Collects only mails that have finished, so the check does not wait for a server.
  JoinMailThreads(false);
  for (int i = 0; i < tasks_.Count(); ++i) {
    TArhRecord& t = *tasks_.Item(i);
    // A task in a run or in the editor is judged when it is back.
    if (t.IsStarted || t.IsEdited) continue;
    // Comes before the alarm, whose text quotes FirstPlanned for a task that has had no success
    // yet.
    bool changed = NoteFirstPlanned(t);
    const int days = OverdueDays(t, now);
    // Calendar days are compared, not spans: after an alarm at 23:59 the next may come just past
    // midnight. The day is kept in the record, which is saved below.
    if (days > 0 && DatePart(t.AlarmGiven) != DatePart(now)) {
      Alarm(t, days, now);
      t.AlarmGiven = DatePart(now);
      changed = true;
      tasks_.RefreshTask(t);
    }
    if (changed) Save(t);
  }
  WriteMetrics(now);
  // Unlike ListChanged, a check signals even when the text has stayed the same.
  tray_text_ = TrayText(now);
  emit StateChanged();
}

void THealthMonitor::Alarm(TArhRecord& t, int days, TMoment now) {
  (void)now;
  const QString since = t.LastArh != 0
                            ? TTr::tr("последний успешный архив %1").arg(DateTimeToStr(t.LastArh))
                            : TTr::tr("успешных архивов не было, первый запуск по расписанию %1")
                                  .arg(DateTimeToStr(t.FirstPlanned));
  QString text = TTr::tr("Нет успешного архива более %1 дн.: %2").arg(days).arg(since);
  // The error is quoted only while the last result is not a success, so an old text left in
  // LastError is not blamed for the delay.
  if (t.LastResult != kLastResultSuccess && !t.LastError.isEmpty())
    text += TTr::tr("; последняя ошибка: %1").arg(t.LastError);
  AddToLog(kLogWarning, t.Number, text);
  if (options_.NotifyOnError)
    notifier_.Show({TaskTitle(t) + TTr::tr(": нет успешного архива %1 дн.").arg(days), text, t.Number, true});
  if (t.SendEMail)
    SendAlarmMail(t, QStringLiteral("Zembrel: ") + TaskTitle(t) + TTr::tr(": нет успешного архива %1 дн.").arg(days),
                  text);
}

void THealthMonitor::SendAlarmMail(const TArhRecord& t, const QString& subject, const QString& text) {
  const QString address = QStringLiteral(" \"") + t.SendAddress.str() + QLatin1Char('"');
  AddToLog(kLogInfo, t.Number, TTr::tr("Начало отсылки E-mail на адрес: ") + address);
  bool ok = false;
  const int port = options_.SMTPPort.trimmed().toInt(&ok);
  // An empty port or one that is not a number leaves ok false, and the mail ends here with an
  // error line. 0 passes this test.
  if (!ok || port < 0 || port > 65535) {
    AddToLog(kLogError, t.Number, TTr::tr("Ошибка отсылки E-mail на: ") + address);
    return;
  }
  // The overdue report travels as protected as the run's own report.
  TSmtpServerAddress server{options_.SMTPHost, port, options_.SMTPUser, options_.SMTPPassword,
                            options_.SMTPSecurity, {options_.SMTPCAFile, options_.SMTPCertSHA256}};
  TMailMessage mail;
  mail.from_address = options_.SMTPUserAddress;
  mail.from_name = options_.SMTPUserName;
  mail.recipients = SplitRecipients(t.SendAddress);
  mail.subject = subject;
  mail.body = QStringLiteral("ZEMBREL NOTIFICATION: ") + TaskTitle(t) + QStringLiteral(": ") + text +
              QStringLiteral("\r\n");
  const int number = t.Number;
  // A slow server must not hold up the scheduler: the mail goes on a thread
  // of its own, which logs its outcome.
  auto done = std::make_shared<std::atomic<bool>>(false);
  // Everything is captured by value, and neither this nor the task record is used inside, so the
  // task may be edited or deleted while the mail is under way. The log is written from this
  // thread.
  std::thread thread([server, mail, number, address, done] {
    QString error;
    if (SendSmtpMail(server, mail, &error))
      AddToLog(kLogInfo, number, TTr::tr("Успешное завершение отсылки E-mail на: ") + address);
    else
      AddToLog(kLogError, number,
               TTr::tr("Ошибка отсылки E-mail на: ") + address + QStringLiteral(" [") + error + QLatin1Char(']'));
    *done = true;
  });
  // The flag is shared by the thread and this entry and is set as the thread's last step, so a
  // join after seeing it hardly waits.
  mail_threads_.push_back({std::move(thread), std::move(done)});
}

void THealthMonitor::JoinMailThreads(bool all) {
  for (auto it = mail_threads_.begin(); it != mail_threads_.end();) {
    // A finished thread still has to be joined before its entry goes. erase returns the next
    // entry, so only the other branch steps forward.
    if (all || *it->done) {
      it->thread.join();
      it = mail_threads_.erase(it);
    } else {
      ++it;
    }
  }
}

// The pointer is kept only to be compared in RunBooked; it is not dereferenced through this field.
void THealthMonitor::TaskDeactivated(TArhRecord* task) { deactivated_ = task; }

void THealthMonitor::RunBooked(TArhRecord* task, bool success) {
  const bool deactivated = deactivated_ == task;
  // Cleared whichever task was booked, so a mark cannot slip into the notice of a later run.
  deactivated_ = nullptr;
  // The list is asked before the pointer is followed, because the task may have been deleted by
  // now; IndexOf has to stay ahead of StopTask. A task with StopTask set gets no notice.
  if (task && tasks_.IndexOf(task) >= 0 && !task->StopTask) {
    const TArhRecord& t = *task;
    if (!success && t.LastResult != kLastResultSuccess && options_.NotifyOnError) {
      const QString title =
          TaskTitle(t) + (deactivated ? TTr::tr(": ошибка, задание дезактивировано") : TTr::tr(": ошибка"));
      notifier_.Show({title, t.LastError, t.Number, true});
    } else if (success && options_.NotifyOnSuccess) {
      notifier_.Show({TaskTitle(t) + TTr::tr(": выполнено"), DateTimeToStr(t.LastAttempt), t.Number, false});
    }
  }
  // Done for stopped and deleted tasks too, since the totals and the tray may have changed with
  // them.
  WriteMetrics(NowMoment());
  tray_text_ = TrayText(NowMoment());
  emit StateChanged();
}

bool THealthMonitor::Troubled(TMoment now) const {
  for (int i = 0; i < tasks_.Count(); ++i)
    if (TaskState(*tasks_.Item(i), now) != TTaskState::kOk) return true;
  return false;
}

// A task has one state and so appears in one line only. With 2 and 5 failed and 7 overdue, the
// first line ends in "2, 5" and the second in "7".
QString THealthMonitor::TrayText(TMoment now) const {
  QList<int> failed, overdue;
  for (int i = 0; i < tasks_.Count(); ++i) {
    const TArhRecord& t = *tasks_.Item(i);
    switch (TaskState(t, now)) {
      case TTaskState::kFailed:
        failed << t.Number;
        break;
      case TTaskState::kWarning:
        overdue << t.Number;
        break;
      default:
        break;
    }
  }
  QStringList lines;
  if (!failed.isEmpty())
    lines << (failed.size() == 1 ? TTr::tr("Zembrel: ошибка в задании %1") : TTr::tr("Zembrel: ошибка в заданиях %1"))
                 .arg(Numbers(failed));
  if (!overdue.isEmpty())
    lines << (overdue.size() == 1 ? TTr::tr("Zembrel: нет успешного архива в задании %1")
                                  : TTr::tr("Zembrel: нет успешного архива в заданиях %1"))
                 .arg(Numbers(overdue));
  return lines.isEmpty() ? QStringLiteral("Zembrel ") : lines.join(QLatin1Char('\n'));
}

void THealthMonitor::WriteMetrics(TMoment now) {
  if (!write_files_ || options_.MetricsFile.trimmed().isEmpty()) return;
  const platform::Status s = WriteMetricsFile(options_.MetricsFile.trimmed(), tasks_, now);
  const QString error = s.ok() ? QString() : QString::fromStdString(s.message());
  if (!error.isEmpty() && error != metrics_error_)
    AddToLog(kLogWarning, 0, TTr::tr("Файл метрик не записан: %1").arg(error));
  // A success stores an empty text, so the same failure is logged again if it returns after a good
  // write, but not at each minute in between.
  metrics_error_ = error;
}

}  // namespace zem
