// End-of-run reports: the e-mail to SendAddress through the SMTP server of
// the program options, and the network message, both chosen by the run's
// outcome (SE_When, NS_When).
#pragma once

#include <QString>

namespace zem {

struct TArhRecord;
struct TOptions;

// Called on the main thread after the run's result line was logged.
// result_line is that line as AddToLog returned it; archive_path is the
// run's archive (the writer's ZipName). Sends the e-mail and the network
// message the task asks for in this outcome and logs the e-mail's lines;
// never throws, never changes the run's result.
void NotifyRunEnd(bool failed, const QString& result_line, const QString& archive_path, TArhRecord& task,
                  const TOptions& options);

// Sends one report. message is the notice line that opens the body. True
// when the server accepted it; else false with error_text set (empty when
// the port option is no number: the caller logs no reason then).
[[nodiscard]] bool SendReport(const QString& archive_path, TArhRecord& task, bool failed, const TOptions& options,
                const QString& message, QString* error_text);

// The run tokens of subjects and bodies, letter case ignored: "[ZipName]"
// the archive, "[Source]" the TempPath option, "[TmpPath]" nothing, "[Num]"
// the task number, "[Description]", "[Prefix]" FileMsk_Prefix. One pass, so
// a replaced value is never expanded again.
QString ExpandReportTokens(const QString& text, const TArhRecord& task, const QString& archive_path,
                           const QString& temp_path);

// Whether an outcome is reported under SE_When / NS_When: 0 success, 1
// failure, 2 always.
bool ReportWanted(int when, bool failed);

}  // namespace zem
