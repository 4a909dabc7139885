// The end of a session arrives as a signal (SIGTERM, SIGINT, SIGHUP). The
// handler only writes the signal's number into a pipe, so whoever watches
// the pipe's read end (the application core, on its main thread) does the
// ending there and not inside an asynchronous handler.
#pragma once

#include <vector>

namespace zem::platform {

// Installs the handlers of the three signals and returns the read end of the
// non-blocking pipe they write to (the same pipe on every call); -1 when no
// pipe could be made, and the signals then keep their default action.
int InstallSessionSignalPipe();
// The signal numbers waiting in the pipe, oldest first; empty when none.
std::vector<int> TakeSessionSignals();
// Gives the three signals their default action again.
void RestoreSessionSignals();

// Whether standard error is a terminal (the bell and progress go there only then).
bool StderrIsTerminal();

}  // namespace zem::platform
