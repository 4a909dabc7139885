// Program-wide flags of the main thread. Workers read them only where noted.
#pragma once

#include <atomic>

namespace zem {

struct TProgramFlags {
  bool service_mode = false;      // "service" on the command line
  bool exiting = false;           // the program is ending; a close really closes
  std::atomic<bool> editing{false};  // a task dialog is open (read by the tick)
  bool tray_toggling = false;     // a tray double-click is in progress
  bool loading = false;           // true while LoadTasks runs: at-start kinds are planned only then
  bool chain_start = false;       // ComputeNextRun plans a chained task only while set
  bool headless = false;          // no display: message boxes become log lines
};

// The one instance, owned by the main thread.
TProgramFlags& ProgramFlags();

}  // namespace zem
