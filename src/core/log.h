// The log: every report of the program, from any thread, goes through
// AddToLog, which stamps the text and hands the line to the main thread's
// writer without waiting. The writer appends it to Zembrel.log (CR LF line
// ends), rotates the file to Zembrel.lbk by MaxLog and feeds the log pane.
#pragma once

#include <QString>
#include <functional>

namespace zem {

enum TSeverity { kLogError = 0, kLogWarning = 1, kLogInfo = 2 };

// Composes "date time:[N][I] text" (task > 0) or "date time: text" and posts
// it to the main thread. Callable from any thread; never throws, never
// blocks. Returns the composed line, or the text unchanged when the severity
// is switched off.
QString AddToLog(int severity, int task, const QString& text);

// Sees every composed line on the calling thread, before the hand-off (the
// command line prints run logs with it). Set on the main thread before any
// worker starts; an empty function removes it.
void SetLogEcho(std::function<void(const QString& line, int severity)> echo);

}  // namespace zem
