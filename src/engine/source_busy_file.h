// Source files another program holds open for writing: the busy-file check
// and the run-wide answers to the busy-file prompt. The prompt itself is an
// interface the window fills; headless, the task's PSDefaultAction answers.
#pragma once

#include <QString>
#include <functional>

#include "engine/copy_mode.h"

namespace zem {

struct TArhRecord;

// Choices of the prompt, numbered as the box's results; PSDefaultAction
// stores one of 10, 9, 3.
enum TBusyChoice {
  kBusyAbort = 3,
  kBusyRetry = 4,
  kBusyYes = 6,
  kBusyNo = 7,
  kBusyNoToAll = 9,
  kBusyYesToAll = 10,
};

// Called on the worker thread; shows the question (its 30-second timer
// closing it with the task's PSDefaultAction is the window's business) and
// returns a TBusyChoice. The caller holds the prompt's own lock meanwhile.
using TBusyFilePrompt = std::function<int(TArhRecord& task, const QString& file)>;

// The run-wide state the answers change; one per run, all clear but
// deny_write at the start.
struct TBusyFileState {
  bool pack_all = false;   // busy files are packed for the rest of the run
  bool skip_all = false;   // busy files are skipped for the rest of the run
  bool deny_write = true;  // the source open mode: deny-write sharing
};

// True when the file cannot be opened with the open mode in force: with
// deny-write sharing, another process has it open for writing.
bool SourceIsBusy(const QString& path, const TBusyFileState& state);

// The relay for a file that could not be opened: logs and applies the
// answer as the prompt's rules say. Without a prompt, or with PromtShare
// clear, PSDefaultAction is taken at once. Abort sets StopTask; the caller
// then cancels the writer. Serialised across workers by a lock of its own.
TBusyAnswer AskBusyFile(TArhRecord& task, const QString& file, TBusyFileState& state,
                        const TBusyFilePrompt& prompt = {});

// After each finished file: back to deny-write sharing unless the answer
// was to pack every busy file.
void EndOfSourceFile(TBusyFileState& state);

}  // namespace zem
