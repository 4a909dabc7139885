// Why a task's next run is planned now. The planning of some schedule kinds
// depends on it, so callers say it at the call instead of through a
// program-wide flag set around it.
#pragma once

namespace zem {

enum class TPlanReason {
  kNormal,      // after a run, an edit, a reload or a change of the clock
  kLoading,     // the task file is being read at start-up: the at-start kinds plan their run
  kChainStart,  // the task this one follows has just ended: a chained task plans its run
};

}  // namespace zem
