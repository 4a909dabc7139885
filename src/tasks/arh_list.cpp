/*
 * Keeps the program's tasks in memory as an ordered list, tells observers about changes to it, and
 * writes tasks to an ini file with one section per task number. Adding, deleting, sorting and
 * editing change memory only; a caller reaches the file through SaveTask, SaveTasks or EraseTask.
 * Observers get row indexes, and an index holds only until the next change of the list.
 */
#include "tasks/arh_list.h"

#include <algorithm>
#include <exception>

#include "core/ini_file.h"
#include "core/log.h"
#include "core/translate.h"
#include "tasks/task_file.h"

namespace zem {
namespace {

// The task file holds passwords: a new one is readable by its owner only.
constexpr unsigned kTaskFileMode = 0600;

platform::Status OpenTaskFile(const QString& path, TIniFile* ini) {
  // The other sections must survive, so a file that exists but cannot be
  // read is a failure, never an empty start.
  if (!ini->Open(path)) return platform::Status::Error(EIO, ini->error().toStdString());
  return platform::Status::Ok();
}

}  // namespace

// An observer removed during a round is still called from the copy, so it must outlive that round;
// one added during it is first told in the next.
template <typename F>
void TArhList::Notify(F&& call) const {
  // A copy: an observer may remove itself while it is told.
  const std::vector<TArhListObserver*> observers = observers_;
  for (TArhListObserver* o : observers) call(o);
}

void TArhList::AddObserver(TArhListObserver* observer) {
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void TArhList::RemoveObserver(TArhListObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

TArhList::TArhList(QString home_folder) : home_folder_(std::move(home_folder)) {}

TArhList::~TArhList() = default;

QString TArhList::TaskFilePath() const {
  return QString::fromStdString(platform::JoinPath(home_folder_.toStdString(), kTaskFileName));
}

// The list keeps ownership. Records are held by pointer, so the result stays valid while others
// are added or sorted, until this record is deleted.
TArhRecord* TArhList::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

int TArhList::IndexOf(const TArhRecord* record) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == record) return static_cast<int>(i);
  return -1;
}

TArhRecord* TArhList::FindByNumber(int number) const {
  for (const auto& r : items_)
    if (r->Number == number) return r.get();
  return nullptr;
}

// The index is the count before the insertion: with three tasks both calls pass 3, first as the
// coming row, then as the existing one. The record must not be null, as lookups dereference every
// item.
TArhRecord* TArhList::Add(std::unique_ptr<TArhRecord> record) {
  const int index = Count();
  Notify([index](TArhListObserver* o) { o->TaskAboutToBeAdded(index); });
  items_.push_back(std::move(record));
  Notify([index](TArhListObserver* o) { o->TaskAdded(index); });
  return items_.back().get();
}

TArhRecord* TArhList::Add(const TArhRecord& record) { return Add(std::make_unique<TArhRecord>(record)); }

// Frees the record between the two calls, so a folder watch holding a pointer to the task must
// have ended before the erase. EraseTask needs the record's number and therefore has to run
// earlier.
void TArhList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  Notify([index](TArhListObserver* o) { o->TaskAboutToBeRemoved(index); });
  items_.erase(items_.begin() + index);
  Notify([index](TArhListObserver* o) { o->TaskRemoved(index); });
}

// Tasks that compare equal keep their present order. Rows may move anywhere, so observers get one
// reset instead of single row changes.
void TArhList::SortBy(const std::function<bool(const TArhRecord&, const TArhRecord&)>& less) {
  std::stable_sort(items_.begin(), items_.end(),
                   [&less](const std::unique_ptr<TArhRecord>& a, const std::unique_ptr<TArhRecord>& b) {
                     return less(*a, *b);
                   });
  Notify([](TArhListObserver* o) { o->TasksReset(); });
}

// The task is found by address, not by number: a copy of a listed task gives false and changes
// nothing.
bool TArhList::UpdateSettings(TArhRecord& listed, const TArhRecord& edited) {
  if (IndexOf(&listed) < 0) return false;
  if (&listed != &edited) {
    // What a run, a watch or the window owns while the task lives; the copy
    // only took a snapshot of it when the editor opened.
    const TArhRecord runtime = listed;
    // Copies every field, then puts the runtime ones back. A new runtime field in the record needs
    // its own line below, or each edit overwrites it with the editor's old value.
    listed = edited;
    listed.Number = runtime.Number;
    listed.IsStarted = runtime.IsStarted;
    listed.IsEdited = runtime.IsEdited;
    listed.StopTask = runtime.StopTask;
    listed.PauseTask = runtime.PauseTask;
    listed.PercentDone = runtime.PercentDone;
    listed.WasError = runtime.WasError;
    listed.AutoStart = runtime.AutoStart;
    listed.FtpStatusText = runtime.FtpStatusText;
    listed.MailStatusText = runtime.MailStatusText;
    listed.WaitStatusText = runtime.WaitStatusText;
    // If a source folder changes while the editor is open, the listed task has true and the copy
    // false; keeping true preserves the pending trigger.
    listed.SourceChanged = runtime.SourceChanged;
    listed.WatchActive = runtime.WatchActive;
    listed.DialOk = runtime.DialOk;
    listed.NB_AlreadyShow = runtime.NB_AlreadyShow;
    listed.NextFileToProcess = runtime.NextFileToProcess;
    listed.LastProcessedFile = runtime.LastProcessedFile;
  }
  RefreshTask(listed);
  return true;
}

void TArhList::RefreshTask(const TArhRecord& record) {
  const int index = IndexOf(&record);
  if (index < 0) return;
  // The try block sits inside the call for one observer, so a failing one does not keep the others
  // from being told.
  Notify([index](TArhListObserver* o) {
    try {
      o->TaskRefreshed(index);
    } catch (...) {
      // A repaint is cosmetic; the next one catches up.
    }
  });
}

void TArhList::RefreshAll() {
  Notify([](TArhListObserver* o) {
    try {
      o->TasksReset();
    } catch (...) {
      // As for one row.
    }
  });
}

void TArhList::ComputeNextRun(TArhRecord& record, TPlanReason reason) {
  if (compute_next_run_) compute_next_run_(record, reason);
}

// The counter only rises: after 7, noting 3 leaves it at 7.
void TArhList::NoteTaskNumber(int number) { counter_ = std::max(counter_, number); }

platform::Status TArhList::SaveTask(const TArhRecord& record) const {
  TIniFile ini;
  platform::Status s = OpenTaskFile(TaskFilePath(), &ini);
  if (!s.ok()) return s;
  s = WriteTaskSection(record, ini);
  if (!s.ok()) return s;
  return ini.UpdateFile(kTaskFileMode);
}

bool TArhList::SaveTasks() const {
  // The file is written anew: what it holds now does not matter, not even
  // whether it can be read.
  TIniFile ini;
  (void)ini.Open(TaskFilePath());
  ini.Clear();
  platform::Status s;
  for (const auto& r : items_) {
    s = WriteTaskSection(*r, ini);
    if (!s.ok()) break;
  }
  // If any section fails, the update is skipped, so a partial list never replaces the saved one.
  if (s.ok()) s = ini.UpdateFile(kTaskFileMode);
  if (!s.ok()) {
    AddToLog(kLogError, 0,
             TTr::tr("Ошибка при сохранении заданий. Возможно файл заданий занят другим приложением. "
                     "Задания не сохранены в файле..."));
    AddToLog(kLogError, 0, QString::fromStdString(s.message()));
    return false;
  }
  return true;
}

platform::Status TArhList::EraseTask(const TArhRecord& record) const {
  TIniFile ini;
  platform::Status s = OpenTaskFile(TaskFilePath(), &ini);
  if (!s.ok()) return s;
  const QString section = QString::number(record.Number);
  // A task that has no section counts as erased, and the file is not rewritten.
  if (!ini.SectionExists(section)) return platform::Status::Ok();
  ini.EraseSection(section);
  return ini.UpdateFile(kTaskFileMode);
}

}  // namespace zem
