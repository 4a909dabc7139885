// Reading the task file again while the program runs, after `zembrel reload`
// or when another program replaced the file: new sections become tasks,
// changed ones change their task, removed ones remove it. A task that is
// running is left alone and takes its change when its run has been booked;
// one open in the editor is left to the editor. Main thread only.
//
// Only sections whose text differs from the file as last seen are looked at,
// and of those only the ones whose settings differ from the task in memory:
// the program's own saves (which change the file) reload nothing, and the
// values that planning changes in memory (a cleared error flag, the next
// run) never count as hand edits.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/options.h"
#include "tasks/arh_list.h"

namespace zem {

class TTaskReloader {
 public:
  struct THooks {
    // Before a task's settings change or it leaves the list: its folder
    // watch must let go of it.
    std::function<void(TArhRecord&)> unwatch;
  };

  struct TResult {
    bool read = false;  // the file could be read as tasks
    std::vector<int> added;
    std::vector<int> changed;
    std::vector<int> removed;
    std::vector<int> deferred;  // running: the change waits for the run's end
    std::vector<int> skipped;   // open in the editor
    bool AnyChange() const;
    // One line for the log and for `zembrel reload`.
    QString Summary() const;
  };

  TTaskReloader(TArhList& list, const TOptions& options, THooks hooks = {});

  // The file as it is now is the known state; call once the tasks are loaded.
  void Remember();

  // Reads the task file and applies what changed since the known state. A
  // file that is missing, cannot be read or is damaged changes nothing and
  // is logged as an error naming the line. The log gets a line per task and
  // a summary when anything changed, or when asked is true (the reload
  // command) in any case.
  TResult Reload(bool asked);

  // After a run of task has been booked: applies the change that waited for
  // it, keeping the run's outcome (LastArh, WasError), plans the task and
  // saves it; or removes the task when its section went away meanwhile.
  void RunEnded(TArhRecord& task);

  bool HasPending(int number) const { return pending_.count(number) != 0; }

 private:
  void Apply(TArhRecord& task, TArhRecord fresh);

  TArhList& list_;
  const TOptions& options_;
  THooks hooks_;
  std::unordered_map<int, QString> known_;  // task number -> its section's text as last seen
  // Changes waiting for a run's end; an empty record means the section is gone.
  std::map<int, std::optional<TArhRecord>> pending_;
};

}  // namespace zem
