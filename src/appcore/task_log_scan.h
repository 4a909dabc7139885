// The task editor's statistics page without widgets: the task's own lines of
// the log, each with the colour of its severity.
#pragma once

#include <QString>
#include <vector>

namespace zem {

struct TTaskFormContext;

struct TTaskLogLine {
  QString text;
  int colour{-1};  // 24-bit, red in the low byte; -1: the window's text colour
};

// Copies Zembrel.log over Zembrel~.log in the home folder and returns the
// copy's lines that carry "[task]", in file order: "[I]" lines in ColorInfo,
// else "[E]" in ColorError, else "[W]" in ColorWarnings. A log that cannot be
// read gives what was read so far (often nothing).
std::vector<TTaskLogLine> ScanTaskLog(const TTaskFormContext& context, int task);

inline constexpr char kLogScratchFileName[] = "Zembrel~.log";

}  // namespace zem
