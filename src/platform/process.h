// Outside programs: started from an argument vector, never through a shell,
// so no text that reaches an argument can become a second command, a
// redirection or an option of something else.
//
// Every program gets a process group of its own; ending it ends the group,
// so helpers a script started go with it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zem::platform {

// One argument of a split command line. quoted is set when any part of it
// was written in quotes, so an explicit "" can be told from a text that only
// became empty later.
struct TCommandArg {
  std::string text;
  bool quoted = false;
};

// Splits a command line into arguments as a POSIX shell does for words:
// blanks (space, tab, newline) separate; '...' keeps everything literal;
// "..." keeps everything but \" \\ \$ \` literal; outside quotes a backslash
// takes the next character literally (a lone backslash at the end stays).
// Nothing else of the shell ($, *, |, ;, >) has a meaning. An unclosed quote
// is an error naming its position; args is then empty.
Status SplitCommandLine(const std::string& line, std::vector<TCommandArg>* args);
Status SplitCommandLine(const std::string& line, std::vector<std::string>* args);

enum class TChildOutput {
  kDiscard,  // standard output and error go to /dev/null
  kCapture,  // drained all the time into output() and error_output()
  kInherit,  // the program shares ours
};

struct TProcessOptions {
  std::string working_folder;  // empty: ours
  TChildOutput output = TChildOutput::kDiscard;
  // Written to the program's standard input, which is then closed; empty:
  // standard input is /dev/null.
  std::string input;
  // "NAME=value" entries set for the program on top of our environment.
  std::vector<std::string> environment;
};

// A started program. Destroying the object while the program still runs
// leaves it running; it is reaped in the background so no zombie is left.
class TProcess {
 public:
  TProcess();
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  // argv[0] is looked up on PATH unless it holds a "/". The environment is
  // inherited; no descriptor but 0, 1 and 2 reaches the program. Fails with
  // the program's name and the reason (missing, not executable, bad
  // working folder).
  Status Start(const std::vector<std::string>& argv, const TProcessOptions& options = {});

  bool started() const;
  pid_t pid() const;
  // Waits at most timeout_ms (negative: without limit) and answers whether
  // the program has ended. Sleeps in the kernel; never spins.
  bool Wait(int timeout_ms);
  bool Finished();
  // Exit status once finished; -1 when it ended by a signal or still runs.
  int exit_code() const;
  int term_signal() const;  // the signal that ended it, else 0
  // Ends the whole process group: SIGTERM, then SIGKILL after grace_ms when
  // anything of it is still there. Returns once the program is reaped.
  void Stop(int grace_ms = 2000);
  // What the program wrote so far (kCapture); complete once Finished().
  std::string output() const;
  std::string error_output() const;

  struct TState;  // opaque; shared with the reaper of programs left running

 private:
  std::shared_ptr<TState> state_;
};

// Runs a program to its end: started, fed, drained, waited for at most
// timeout_ms (<= 0: without limit), stopped when cancel() answers true
// (polled about every 100 ms) or the time runs out.
struct TRunOutcome {
  bool started = false;
  bool timed_out = false;
  bool cancelled = false;
  int exit_code = -1;
  std::string out;
  std::string err;  // standard error, or why the program did not start
};
TRunOutcome RunToEnd(const std::vector<std::string>& argv, const TProcessOptions& options, int timeout_ms,
                     const std::function<bool()>& cancel = {});

// The calling thread's nice value for a task priority (0 idle ... 5
// highest): idle 19, lowest 15, below normal 10, normal 0, above normal -5,
// highest -10. Raising needs privileges; without them the thread stays at 0,
// silently. Out-of-range values count as normal.
int NiceForPriority(int zipPriority);
// Marks the calling thread as throughput work (SCHED_BATCH): waking it never
// preempts the thread that woke it; its nice value stays.
void SetCurrentThreadBatch();
void SetCurrentThreadPriority(int zipPriority);

}  // namespace zem::platform
