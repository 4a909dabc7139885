/*
 * Carries out the task flows behind the main window and works out which actions it may offer. New
 * and copied tasks meet in AppendNewTask, which lists, plans and saves them. A change runs from
 * BeginEdit through CommitEdit or CancelEdit to EndEdit; the edited mark set at its start makes
 * RunNowStep refuse the task meanwhile. Planning comes before saving, so the file receives the new
 * next run. The flows share the application's task list, and records are told apart by address,
 * which is looked up again after an editor closes.
 */
#include "appcore/task_operations.h"

#include <QDir>
#include <QFile>

#include "appcore/zembrel_app.h"
#include "core/log.h"
#include "core/options_io.h"
#include "core/program_flags.h"
#include "core/translate.h"
#include "appcore/grid_text.h"
#include "appcore/task_health.h"
#include "engine/source_selection.h"
#include "schedule/folder_waiting_box.h"

namespace zem {

// The previous state is read in the initializer, before the body switches editing on.
TEditingScope::TEditingScope(TZembrelApp& app) : app_(app), was_set_(app.Editing()) { app_.SetEditing(true); }

TEditingScope::~TEditingScope() {
  // Only the scope that switched editing on switches it off: an inner scope finds it set and
  // leaves it to the outer one.
  if (!was_set_) app_.SetEditing(false);
}

TTaskOperations::TTaskOperations(TZembrelApp& app) : app_(app) {}

TArhList& TTaskOperations::Tasks() { return app_.Tasks(); }

// The number is taken at once but the record is not listed yet, so the caller must hand it to
// AddNewTask or DiscardNewTask.
std::unique_ptr<TArhRecord> TTaskOperations::NewTask() {
  auto record = std::make_unique<TArhRecord>(NewTaskRecord(app_.Options()));
  record->Number = Tasks().NextTaskNumber();
  record->LastArh = 0;
  record->NextArh = 0;
  record->Description = TTr::tr("Задание №") + QLatin1Char(' ') + QString::number(record->Number);
  return record;
}

void TTaskOperations::DiscardNewTask(std::unique_ptr<TArhRecord> record) {
  // Only the number just handed out goes back: a number in use never does.
  if (record && Tasks().TaskCounter() == record->Number && !Tasks().FindByNumber(record->Number))
    Tasks().SetTaskCounter(record->Number - 1);
}

TOutcome TTaskOperations::Save(const TArhRecord& task) {
  // A run that must not write files counts as a success, so the change lives in memory only.
  if (!app_.WritesFiles()) return TOutcome::Done();
  const platform::Status s = Tasks().SaveTask(task);
  if (s.ok()) return TOutcome::Done();
  const QString text = QString::fromStdString(s.message());
  AddToLog(kLogError, task.Number, text);
  return TOutcome::Failed(text);
}

void TTaskOperations::Unwatch(TArhRecord& task) {
  // Period 7 is the folder watch; for other periods there is nothing to stop.
  if (task.ArhPeriod_PeriodID == 7 && app_.Watches()) app_.Watches()->UnwatchTask(task);
}

TListedTask TTaskOperations::AppendNewTask(std::unique_ptr<TArhRecord> record) {
  // Logged first, because the move below hands the record to the list and leaves this pointer
  // empty.
  AddToLog(kLogInfo, record->Number, TTr::tr("Задание добавлено"));
  TArhRecord* listed = Tasks().Add(std::move(record));
  Tasks().ComputeNextRun(*listed);
  Tasks().RefreshTask(*listed);
  return {listed, Save(*listed)};
}

TListedTask TTaskOperations::AddNewTask(std::unique_ptr<TArhRecord> record) {
  return AppendNewTask(std::move(record));
}

TListedTask TTaskOperations::CopyTask(const TArhRecord& source) {
  auto copy = std::make_unique<TArhRecord>(source);
  // The copy starts its own life: nothing of the source's run or watch.
  copy->ResetRuntime();
  copy->IsStarted = false;
  copy->IsEdited = false;
  copy->StopTask = false;
  copy->PauseTask = false;
  copy->PercentDone = 0;
  copy->WasError = false;
  copy->AutoStart = false;
  copy->NB_AlreadyShow = false;
  copy->Number = Tasks().NextTaskNumber();
  // The history goes, or LastRunFailed and OverdueDays would judge the copy by its source's runs.
  copy->LastArh = 0;
  copy->NextArh = 0;
  copy->LastAttempt = 0;
  copy->LastResult = kLastResultNone;
  copy->LastError.clear();
  copy->LastDuration = 0;
  copy->LastArchiveBytes = 0;
  // NoteFirstPlanned fills only an empty field, so without this reset the copy's overdue count
  // would start at the source's first plan.
  copy->FirstPlanned = 0;
  copy->AlarmGiven = 0;
  if (source.SendEMail) {
    const QDir home(app_.HomeFolder());
    const QString from = home.filePath(QString::number(source.Number) + QStringLiteral(".bdy"));
    const QString to = home.filePath(QString::number(copy->Number) + QStringLiteral(".bdy"));
    if (QFile::exists(from)) {
      // Replacing: a left-over body of an older task with this number must go.
      QFile::remove(to);
      // QFile::copy does not overwrite an existing file, hence the removal first.
      QFile::copy(from, to);
    }
  }
  copy->Description = TTr::tr("Задание №") + QLatin1Char(' ') + QString::number(copy->Number);
  return AppendNewTask(std::move(copy));
}

TOutcome TTaskOperations::BeginEdit(TArhRecord& task, TArhRecord* working_copy) {
  if (task.IsStarted) return TOutcome::Running();
  // Set before the record is copied, so the working copy carries the mark too. A refused task
  // leaves the working copy untouched.
  task.IsEdited = true;
  Unwatch(task);
  Tasks().RefreshTask(task);
  *working_copy = task;
  return TOutcome::Done();
}

TOutcome TTaskOperations::CommitEdit(TArhRecord& task, const TArhRecord& working_copy) {
  // The task may have left the list while the editor was open; its address is looked up before the
  // record is read.
  if (Tasks().IndexOf(&task) < 0) return TOutcome::Done();
  AddToLog(kLogInfo, task.Number, TTr::tr("Задание изменено"));
  Tasks().UpdateSettings(task, working_copy);
  // The user has seen the task its failure switched off: from now on being
  // off is their choice (quiet), and switched on again it counts as any
  // failed task until its next success.
  if (task.LastResult == kLastResultDeactivated) task.LastResult = kLastResultFailed;
  // Planned after the new settings are in, so the next run follows the changed schedule.
  Tasks().ComputeNextRun(task);
  Tasks().RefreshTask(task);
  return Save(task);
}

TOutcome TTaskOperations::CancelEdit(TArhRecord& task) {
  // The lookup must stand first: the period is read only from a task that is still listed. Other
  // periods had no watch stopped and need no new plan.
  if (Tasks().IndexOf(&task) < 0 || task.ArhPeriod_PeriodID != 7) return TOutcome::Done();
  // Planning starts the folder watch stopped when the editor opened.
  Tasks().ComputeNextRun(task);
  Tasks().RefreshTask(task);
  return Save(task);
}

void TTaskOperations::EndEdit(TArhRecord* task) {
  // A null or no longer listed task is skipped, but the list is still sorted and redrawn.
  if (task && Tasks().IndexOf(task) >= 0) task->IsEdited = false;
  if (Tasks().Sort) SortTaskList(Tasks(), NowMoment());
  Tasks().RefreshAll();
}

TOutcome TTaskOperations::DeleteTask(TArhRecord& task) {
  const int index = Tasks().IndexOf(&task);
  if (index < 0) return TOutcome::Done();
  if (task.IsStarted) return TOutcome::Running();
  task.IsEdited = true;
  // The watch stops before the task is erased, so it cannot go on working with a record about to
  // be deleted.
  Unwatch(task);
  if (app_.WritesFiles()) {
    const platform::Status s = Tasks().EraseTask(task);
    if (!s.ok()) {
      const QString text = QString::fromStdString(s.message());
      AddToLog(kLogError, task.Number, text);
      // Undoes the preparations: the mark is cleared, and planning starts the folder watch again.
      task.IsEdited = false;
      if (task.ArhPeriod_PeriodID == 7) Tasks().ComputeNextRun(task);
      Tasks().RefreshTask(task);
      return TOutcome::Failed(text);
    }
  }
  // The number is read for the log before Delete takes the record out of the list.
  AddToLog(kLogInfo, task.Number, TTr::tr("Задание удалено"));
  Tasks().Delete(index);
  return TOutcome::Done();
}

TOutcome TTaskOperations::SortClick(int column) {
  TArhList& tasks = Tasks();
  // Clicks on one sortable column give true, false, true in turn; moving to another column starts
  // at true again. For a column outside the range the value is not used.
  const bool reverse = tasks.Sort && tasks.Col == column ? !tasks.SUP : true;
  if (column >= kColNumber && column <= kColDepth) {
    tasks.Col = column;
    tasks.SUP = reverse;
    tasks.Sort = true;
    SortTaskList(tasks, NowMoment());
  } else {
    tasks.RefreshAll();
  }
  TOptions& options = app_.Options();
  options.Sort = tasks.Sort;
  options.Col = tasks.Col;
  options.SUP = tasks.SUP;
  if (!app_.WritesFiles() || WriteSortOptions(&app_.OptionsFile(), options).ok()) return TOutcome::Done();
  const QString text = TTr::tr("Не удалось записать порядок сортировки в файл настроек");
  AddToLog(kLogWarning, 0, text);
  return TOutcome::Failed(text);
}

QString TTaskOperations::LogFilePath() const {
  return QDir(app_.HomeFolder()).filePath(QString::fromLatin1(kLogFileName));
}

QString TTaskOperations::TaskLogExtractPath() const {
  return QDir(app_.HomeFolder()).filePath(QStringLiteral("Zembrel.lg~"));
}

QString TTaskOperations::WriteTaskLogExtract(int number, const std::function<void()>& between_lines) {
  const QString path = TaskLogExtractPath();
  // Made anew, private from its first byte: an open descriptor of an older
  // extract with wider rights sees nothing of this one.
  QFile::remove(path);
  QFile out(path);
  // NewOnly makes the open fail if the old extract could not be removed, so it is never written
  // into.
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return path;
  QFile in(LogFilePath());
  if (!in.open(QIODevice::ReadOnly)) return path;
  // "[12]" is not found in "[123]": the brackets close the number.
  const QByteArray mark = '[' + QByteArray::number(number) + ']';
  while (!in.atEnd()) {
    const QByteArray line = in.readLine();
    // After a read error atEnd may stay false, and the loop would not end without this check. An
    // empty result without an error does not stop it.
    if (line.isEmpty() && in.error() != QFileDevice::NoError) break;
    if (line.contains(mark) && out.write(line) != line.size()) break;
    // Called for lines of other tasks too, so a long log with few matches still gives the window
    // its turns.
    if (between_lines) between_lines();
  }
  return path;
}

QStringList SourceFolderEntries(const TArhRecord& task) { return MaskListItems(task.FileSourceMask); }

QString SourceEntryFolder(const QString& entry) {
  const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QString();
  // "/etc" yields "/" here, as left(0) would look like an entry without a folder. "/home/a/x"
  // yields "/home/a".
  if (slash == 0) return QStringLiteral("/");
  return entry.left(slash);
}

TRunNowStep RunNowStep(const TArhRecord* task) {
  if (!task) return TRunNowStep::kNothing;
  // Running is tested before edited, so a paused task can be resumed even while it carries the
  // edited mark.
  if (task->IsStarted) return task->PauseTask ? TRunNowStep::kResume : TRunNowStep::kNothing;
  if (task->IsEdited) return TRunNowStep::kNothing;
  return TRunNowStep::kStart;
}

QList<TTrayRunLine> TrayRunLines(const TArhList& tasks) {
  QList<TTrayRunLine> lines;
  for (int i = 0; i < tasks.Count(); ++i) {
    const TArhRecord& t = *tasks.Item(i);
    TTrayRunLine line;
    line.number = t.Number;
    line.text = QString::number(t.Number);
    // Collapses line breaks and runs of blanks, which keeps the entry on one line.
    const QString description = QString(t.Description).simplified();
    if (!description.isEmpty()) line.text += QLatin1Char(' ') + description;
    // The first match wins: a running state hides older results, and a failure hides an earlier
    // success. A failure without an attempt time falls through to the last success, if there is
    // one.
    if (t.IsStarted)
      line.result = t.PauseTask ? TTr::tr("пауза") : TTr::tr("выполняется");
    else if (LastRunFailed(t) && t.LastAttempt != 0)
      line.result = TTr::tr("ошибка %1").arg(DateTimeToStr(t.LastAttempt));
    else if (t.LastArh != 0)
      line.result = TTr::tr("выполнено %1").arg(DateTimeToStr(t.LastArh));
    else
      line.result = TTr::tr("не выполнялось");
    line.enabled = RunNowStep(&t) != TRunNowStep::kNothing;
    lines << line;
  }
  return lines;
}

TActionStates ActionStates(const TArhList& tasks, const TArhRecord* current, bool editing,
                           bool window_visible) {
  TActionStates s;
  // Later flags build on this one, whose short circuit keeps a null current from being read.
  const bool any = tasks.Count() > 0 && current;
  const bool running = any && current->IsStarted;
  const bool paused = running && current->PauseTask;
  const bool inner = any && current->UseInnerZip;
  s.add = !editing;
  s.copy = any && !running && !editing;
  s.change = any && !running;
  s.remove = any && !running;
  // Agrees with RunNowStep in offering a paused task for resuming. For a paused task with
  // UseInnerZip set, execute, chain and stop are on and pause is off.
  s.execute = any && (!running || paused);
  s.chain = s.execute;
  s.stop = running && inner;
  s.pause = running && !paused && inner;
  s.execute_all = tasks.Count() > 0;
  s.open_archive_folder = any;
  s.open_source_list = any;
  s.task_log = any;
  s.restore = any && !editing;
  s.show_list = !window_visible;
  return s;
}

}  // namespace zem
