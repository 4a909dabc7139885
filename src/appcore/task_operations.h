// The task flows the main window starts (add, copy, change, delete, the
// grid's sort click, the per-task log, the source list) and the enabling
// rules of its actions, without any widget: the window asks the questions
// and opens the dialogs, these apply the answers. Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "appcore/outcome.h"
#include "tasks/arh_list.h"

namespace zem {

class TZembrelApp;

// The application core's editing state for the life of the scope: the add,
// copy and change flows hold it, also when they end by an exception. Nested
// scopes (the change flow at the end of an add) keep it set until the
// outermost ends.
class TEditingScope {
 public:
  explicit TEditingScope(TZembrelApp& app);
  ~TEditingScope();
  TEditingScope(const TEditingScope&) = delete;
  TEditingScope& operator=(const TEditingScope&) = delete;

 private:
  TZembrelApp& app_;
  bool was_set_;
};

// A flow that lists a task: the task, also when its save failed (it stays
// listed), and how the save went.
struct [[nodiscard]] TListedTask {
  TArhRecord* task = nullptr;
  TOutcome outcome;
};

// A failure is the task file that could not be written; its text is logged
// at error level on the task before it is returned.
class TTaskOperations {
 public:
  explicit TTaskOperations(TZembrelApp& app);

  TArhList& Tasks();

  // Add flow, before the wizard: a new task with the next number (the
  // counter advances), no last and no next run.
  std::unique_ptr<TArhRecord> NewTask();
  // The wizard was cancelled: the number is given back.
  void DiscardNewTask(std::unique_ptr<TArhRecord> record);
  // The wizard was confirmed: logged, appended, planned and saved.
  TListedTask AddNewTask(std::unique_ptr<TArhRecord> record);
  // Copy flow: a new task with every setting of source, the next number, a
  // description of its own and a copy of source's mail-body file.
  TListedTask CopyTask(const TArhRecord& source);

  // Change flow. BeginEdit refuses a running task; otherwise it marks the
  // task edited, stops its folder watch and fills *working_copy. Then either
  // CommitEdit (the editor's OK) or CancelEdit, then always EndEdit.
  TOutcome BeginEdit(TArhRecord& task, TArhRecord* working_copy);
  TOutcome CommitEdit(TArhRecord& task, const TArhRecord& working_copy);
  TOutcome CancelEdit(TArhRecord& task);
  // Clears the edited mark and sorts the list again when it is sorted.
  void EndEdit(TArhRecord* task);

  // Delete flow, after the question. A running task is refused; a task file
  // that cannot be written keeps the task listed (it would come back at the
  // next start otherwise) and fails.
  TOutcome DeleteTask(TArhRecord& task);

  // A click on the grid's header cell of column: sorts by columns 2 to 8
  // (a first click in reverse order, a second one turns the order round),
  // leaves the order alone for the others, and writes the three sort keys in
  // every case. An options file that could not be written fails, logged as
  // a warning: the order holds for this session.
  TOutcome SortClick(int column);

  // Zembrel.log and the per-task extract Zembrel.lg~ in the home folder.
  QString LogFilePath() const;
  QString TaskLogExtractPath() const;
  // Writes every log line holding "[number]" into a new extract; between_lines
  // runs after each line (the window processes its events there). A failure
  // ends the extract early. Returns the extract's path.
  QString WriteTaskLogExtract(int number, const std::function<void()>& between_lines = {});

 private:
  TListedTask AppendNewTask(std::unique_ptr<TArhRecord> record);
  TOutcome Save(const TArhRecord& task);
  void Unwatch(TArhRecord& task);

  TZembrelApp& app_;
};

// The entries of a task's source list in order (a missing final ";" is
// assumed), as the folder list shows them.
QStringList SourceFolderEntries(const TArhRecord& task);
// The folder an entry names: everything before its last "/" ("/" itself for
// an entry just below the root); empty for an entry without a folder.
QString SourceEntryFolder(const QString& entry);

// What the run-now and chain actions do for the current task.
enum class TRunNowStep {
  kNothing,  // no task, a running unpaused one, or one open in the editor
  kResume,   // running and paused: the pause ends, no question
  kStart,    // ask (when the option says so), then start
};
TRunNowStep RunNowStep(const TArhRecord* task);

// The tray's "Выполнить" list: every task in the grid's order, its number,
// description and last result, enabled where the run-now action would be.
struct TTrayRunLine {
  int number = 0;
  QString text;    // "1001 Документы"
  QString result;  // "выполнено 02.01.2027 19:00:00", "ошибка ...", "выполняется", ...
  bool enabled = false;
};
QList<TTrayRunLine> TrayRunLines(const TArhList& tasks);

// Which of the window's actions are enabled. current is the task of the
// selected row (null for an empty list).
struct TActionStates {
  bool add = false;
  bool copy = false;
  bool change = false;
  bool remove = false;
  bool execute = false;
  bool chain = false;
  bool stop = false;
  bool pause = false;
  bool execute_all = false;  // also the active and inactive forms
  bool open_archive_folder = false;
  bool open_source_list = false;
  bool task_log = false;
  bool restore = false;  // a selected task that is not being edited
  bool show_list = false;
};
TActionStates ActionStates(const TArhList& tasks, const TArhRecord* current, bool editing,
                           bool window_visible);

}  // namespace zem
