/*
 * Compares the sections of the task file with their text as last seen and carries the differences
 * into the task list. Reload first turns down an unusable file, then goes through the sections for
 * new and changed tasks, then through the list for removed ones, and at last keeps the new texts
 * in known_. For a running task the fresh record, or an empty one for a removal, is parked in
 * pending_ until RunEnded takes it out. Remember has to run after loading: while known_ is empty
 * no removal can be recognised.
 */
#include "tasks/task_reload.h"

#include <algorithm>

#include "core/ini_file.h"
#include "core/log.h"
#include "core/translate.h"
#include "tasks/task_file.h"

namespace zem {
namespace {

// Keys that planning and the run change in memory without saving at once:
// a difference in them alone is no hand edit.
bool IsRuntimeKey(const QString& key) {
  static const QStringList kRuntime = {
      QStringLiteral("NextArh"),   QStringLiteral("IsStarted"),      QStringLiteral("IsEdited"),
      QStringLiteral("StopTask"),  QStringLiteral("PauseTask"),      QStringLiteral("PercentDone"),
      QStringLiteral("AutoStart"), QStringLiteral("NB_AlreadyShow"),
  };
  return kRuntime.contains(key);
}

QString Numbers(const std::vector<int>& numbers) {
  QStringList out;
  for (int n : numbers) out << QString::number(n);
  return out.join(QStringLiteral(", "));
}

}  // namespace

// Deferred and skipped tasks count too, so they get a summary line although the list itself has
// not changed for them.
bool TTaskReloader::TResult::AnyChange() const {
  return !added.empty() || !changed.empty() || !removed.empty() || !deferred.empty() || !skipped.empty();
}

// A failed read is tested first, because its lists are all empty and would otherwise be reported
// as "no changes". With added {4} and changed {2, 3} the parts read "добавлены 4; изменены 2, 3".
QString TTaskReloader::TResult::Summary() const {
  if (!read) return TTr::tr("Файл заданий не перечитан: задания остались прежними");
  if (!AnyChange()) return TTr::tr("Файл заданий перечитан: изменений нет");
  QStringList parts;
  if (!added.empty()) parts << TTr::tr("добавлены %1").arg(Numbers(added));
  if (!changed.empty()) parts << TTr::tr("изменены %1").arg(Numbers(changed));
  if (!removed.empty()) parts << TTr::tr("удалены %1").arg(Numbers(removed));
  if (!deferred.empty()) parts << TTr::tr("после окончания выполнения %1").arg(Numbers(deferred));
  if (!skipped.empty()) parts << TTr::tr("не изменены (открыты в редакторе) %1").arg(Numbers(skipped));
  return TTr::tr("Файл заданий перечитан: ") + parts.join(QStringLiteral("; "));
}

TTaskReloader::TTaskReloader(TArhList& list, const TOptions& options, THooks hooks)
    : list_(list), options_(options), hooks_(std::move(hooks)) {}

// Clears before opening, so a file that cannot be opened leaves nothing known. The next Reload
// then compares every section with its task and removes none.
void TTaskReloader::Remember() {
  known_.clear();
  TIniFile ini;
  if (!ini.Open(list_.TaskFilePath())) return;
  for (const QString& name : ini.Sections()) known_[name.toInt()] = ini.SectionText(name);
}

// The watch is released while the record still holds its old settings. The new record is moved
// into the same object, so pointers to the task stay valid, and the next run is computed from the
// new settings.
void TTaskReloader::Apply(TArhRecord& task, TArhRecord fresh) {
  if (hooks_.unwatch) hooks_.unwatch(task);
  task = std::move(fresh);
  list_.ComputeNextRun(task);
  list_.RefreshTask(task);
}

TTaskReloader::TResult TTaskReloader::Reload(bool asked) {
  TResult result;
  const QString path = list_.TaskFilePath();
  TIniFile ini;
  QString damage;
  if (!platform::PathExists(path.toStdString()))
    damage = TTr::tr("Файл заданий %1 не найден").arg(path);
  else if (!ini.Open(path))
    damage = ini.error();
  else
    damage = TaskFileDamage(ini);
  // Returns before known_ and pending_ are touched, so the next reload still compares with the
  // last good state. result.read is still false here, which selects the summary's first text.
  if (!damage.isEmpty()) {
    AddToLog(kLogError, 0, damage);
    AddToLog(kLogError, 0, result.Summary());
    return result;
  }
  result.read = true;

  std::unordered_map<int, QString> seen;
  for (const QString& name : ini.Sections()) {
    const int number = name.toInt();
    const QString text = ini.SectionText(name);
    // Noted for every section, including those skipped below: an edit refused because of the
    // editor is not looked at again until the section's text changes once more.
    seen[number] = text;
    const auto known = known_.find(number);
    if (known != known_.end() && known->second == text) continue;
    TArhRecord* task = list_.FindByNumber(number);
    if (!task) {
      LogTaskFileIssues(ini, name);
      TArhRecord* added = list_.Add(ReadTaskSection(ini, name, number, options_));
      list_.NoteTaskNumber(number);
      list_.ComputeNextRun(*added);
      AddToLog(kLogInfo, number, TTr::tr("Задание добавлено из файла заданий"));
      result.added.push_back(number);
      continue;
    }
    QStringList keys = KeysThatDiffer(ini, *task, options_);
    // If only NextArh and PercentDone differ, nothing is left and the task stays as it is. If
    // Target differs as well, the log names Target alone, but the whole section is read.
    keys.erase(std::remove_if(keys.begin(), keys.end(), IsRuntimeKey), keys.end());
    if (keys.isEmpty()) continue;  // the program's own save
    const QString which = keys.join(QStringLiteral(", "));
    // Tested before IsStarted, so a task that is both open and running is skipped, not deferred.
    if (task->IsEdited) {
      AddToLog(kLogWarning, number,
               TTr::tr("Задание открыто в редакторе: изменения из файла заданий (%1) не применены")
                   .arg(which));
      result.skipped.push_back(number);
      continue;
    }
    LogTaskFileIssues(ini, name);
    TArhRecord fresh = ReadTaskSection(ini, name, number, options_);
    if (task->IsStarted) {
      // Overwrites a change already waiting: of two edits during one run, the later one takes
      // effect.
      pending_[number] = std::move(fresh);
      AddToLog(kLogInfo, number,
               TTr::tr("Задание выполняется: изменения из файла заданий (%1) вступят в силу после его "
                              "окончания")
                   .arg(which));
      result.deferred.push_back(number);
      continue;
    }
    // An older change still waiting would otherwise be put over this newer one by RunEnded.
    pending_.erase(number);
    Apply(*task, std::move(fresh));
    AddToLog(kLogInfo, number,
             TTr::tr("Задание перечитано из файла заданий (изменены: %1)").arg(which));
    result.changed.push_back(number);
  }

  // Only a task whose section was there before and is gone now was removed
  // by hand; one the file never held (its save failed) stays.
  for (int i = list_.Count() - 1; i >= 0; --i) {
    TArhRecord& task = *list_.Item(i);
    // Copied because it is still needed after Delete, when the reference no longer holds.
    const int number = task.Number;
    if (seen.count(number) || !known_.count(number)) continue;
    if (task.IsEdited) {
      AddToLog(kLogWarning, number,
               TTr::tr("Задание открыто в редакторе: его удаление из файла заданий не применено"));
      result.skipped.push_back(number);
    } else if (task.IsStarted) {
      // An entry without a record means removal; no entry at all means that nothing waits.
      pending_[number] = std::nullopt;
      AddToLog(kLogInfo, number,
               TTr::tr("Задание выполняется: оно будет удалено после окончания, как в файле заданий"));
      result.deferred.push_back(number);
    } else {
      if (hooks_.unwatch) hooks_.unwatch(task);
      pending_.erase(number);
      list_.Delete(i);
      AddToLog(kLogInfo, number, TTr::tr("Задание удалено из файла заданий"));
      result.removed.push_back(number);
    }
  }
  // Collected from the end of the list: 9, 5, 2 becomes 2, 5, 9 again, the list's order.
  std::reverse(result.removed.begin(), result.removed.end());
  known_ = std::move(seen);
  if (result.AnyChange() || asked) AddToLog(kLogInfo, 0, result.Summary());
  return result;
}

// If the task has already been started again, the change stays in pending_ for the end of that
// run.
void TTaskReloader::RunEnded(TArhRecord& task) {
  const auto it = pending_.find(task.Number);
  if (it == pending_.end() || task.IsStarted) return;
  std::optional<TArhRecord> fresh = std::move(it->second);
  pending_.erase(it);
  const int number = task.Number;
  if (!fresh) {
    // The run's own booking wrote the section back.
    const platform::Status s = list_.EraseTask(task);
    // A failed erase is only logged; the task still leaves the list.
    if (!s.ok()) AddToLog(kLogError, number, QString::fromStdString(s.message()));
    if (hooks_.unwatch) hooks_.unwatch(task);
    list_.Delete(list_.IndexOf(&task));
    known_.erase(number);
    AddToLog(kLogInfo, number,
             TTr::tr("Задание удалено после окончания выполнения, как в файле заданий"));
    return;
  }
  // The run's outcome stays: the file's version was written before it.
  fresh->LastArh = task.LastArh;
  fresh->WasError = static_cast<bool>(task.WasError);
  // Applied before saving, so the file gets the merged record with its new next run. If the save
  // fails, the change still holds in memory.
  Apply(task, std::move(*fresh));
  const platform::Status s = list_.SaveTask(task);
  if (!s.ok()) AddToLog(kLogError, number, QString::fromStdString(s.message()));
  AddToLog(kLogInfo, number, TTr::tr("Изменения задания из файла заданий вступили в силу"));
}

}  // namespace zem
