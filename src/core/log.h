// The log: every report of the program, from any thread, goes through
// AddToLog, which stamps the text and hands the line to the main thread's
// writer without waiting. The writer appends it to Zembrel.log (CR LF line
// ends), rotates the file to Zembrel.lbk by MaxLog and feeds the log pane.
//
// With a QCoreApplication the writer lives on the main thread and lines reach
// it as queued calls, in the order they were logged (lines logged before the
// event loop runs are written once it runs). Without one (command-line tools,
// unit tests) lines are written at once under a lock. Lines logged before
// InitLog are kept and written by it.
#pragma once

#include <QString>
#include <functional>

#include "platform/platform.h"

namespace zem {

struct TOptions;
class TLogWriter;
class TLogPaneModel;

enum TSeverity { kLogError = 0, kLogWarning = 1, kLogInfo = 2 };

inline constexpr char kLogFileName[] = "Zembrel.log";
inline constexpr char kLogBackupFileName[] = "Zembrel.lbk";
// The log and its extracts are the user's own: a line may name what an
// outside party said back (a server's reply) or where the secrets lie.
inline constexpr unsigned kLogFileMode = 0600;
// The longest line handed to the writer; the rest of a longer line is cut.
inline constexpr int kMaxLogLineLength = 1000;

// Composes "date time:[N][I] text" (task > 0) or "date time: text", with
// every line break of text turned into a blank, and posts it to the main
// thread cut to kMaxLogLineLength. Callable from any thread; never throws,
// never blocks. Returns the composed line whole, or the text unchanged when
// the severity is switched off.
QString AddToLog(int severity, int task, const QString& text);

// Sees every composed line, cut as in the file, on the calling thread before
// the hand-off (the command line prints run logs with it). Set on the main
// thread before any worker starts; an empty function removes it.
void SetLogEcho(std::function<void(const QString& line, int severity)> echo);

// The options the log acts on: switches and colours per severity (colours
// are 24-bit values, red in the low byte), the file limit in kilobytes and
// the pane's line limit.
struct TLogSettings {
  bool OutError{true};
  bool OutWarnings{true};
  bool OutInfo{true};
  int ColorError{255};
  int ColorWarnings{16711680};
  int ColorInfo{0};
  int MaxLog{1000};
  int MaxLogCount{500};
};
TLogSettings LogSettingsFromOptions(const TOptions& options);

// A snapshot shared by every thread; a change acts on the next call.
void SetLogOptions(const TLogSettings& settings);
void SetLogOptions(const TOptions& options);
TLogSettings LogOptions();

// Main thread. Creates the writer for Zembrel.log in folder (the program's
// home folder) and writes the lines kept so far. Calling it again moves the
// log to another folder.
void InitLog(const QString& folder);
// Main thread. Writes what is still queued and releases the writer; later
// lines are kept as before InitLog.
void ShutdownLog();
// Main thread: the writer (null before InitLog), to attach a pane or to
// watch for write failures.
TLogWriter* LogWriter();
// Main thread: empties Zembrel.log and the attached pane. A file that could
// not be emptied fails and leaves both as they were; without a writer there
// is nothing to empty.
platform::Status ClearLog();

}  // namespace zem
