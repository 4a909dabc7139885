// The run conditions of a task (a path that must or must not exist) and the
// programs run before packing and at the end of a run: their tokens, their
// start without a shell, the wait for them and the pause after them.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace zem {

struct TArhRecord;

// True when RunIfExists (if set) exists or matches and RunIfNotExists (if
// set) neither exists nor matches; a failed condition is logged as an error
// with the task's number. An invalid condition mask counts as not met and
// is logged too; it never escapes.
bool RunConditionsMet(const TArhRecord& task);

// The values behind the tokens of a program's texts.
struct TRunTokens {
  QString zip_name;     // [ZipName]: the run's archive (its temporary name while a new one is packed)
  QString temp_path;    // [Source]: the TempPath option
  QString number;       // [Num]
  QString description;  // [Description]
  QString prefix;       // [Prefix]: FileMsk_Prefix
};
TRunTokens RunTokensOf(const TArhRecord& task, const QString& zipName, const QString& tempPath);

// [ZipName], [Source], [TmpPath] (always empty), [Num], [Description],
// [Prefix], in this order, every occurrence, letter case ignored; a value is
// scanned only by the replacements after its own.
QString ExpandRunTokens(const QString& text, const TRunTokens& tokens);
QString ExpandRunTokens(const QString& text, const TArhRecord& task, const QString& zipName,
                        const QString& tempPath = QString());

// The argument vector of a program: command, a blank and parameters split
// by the quoting rules of platform::SplitCommandLine, then the tokens
// replaced in each argument on its own, so no value can add arguments. A
// command that names an existing file as a whole (a path with blanks) is
// one argument. An unquoted argument that the tokens leave empty is dropped
// (as a blank run of a command line would be). False with *error for an
// unclosed quote or an empty program.
[[nodiscard]] bool ProgramArguments(const QString& command, const QString& parameters, const TRunTokens& tokens,
                      std::vector<std::string>* argv, QString* error);

// One before- or after-program as the run hands it over. The texts are the
// task's own; tokens are replaced here, per argument (the folder as one).
struct TProgramRun {
  QString command;
  QString parameters;
  QString folder;  // working folder; empty: the program's own current folder
  TRunTokens tokens;
  int pause_seconds = 0;  // extra pause after the program (the countdown)
  int wait_seconds = 0;   // longest wait for the program; 0 waits until it ends
  int window = 1;         // window choice; shows have no meaning here
  bool before = true;     // the before-program (else the after-program)
  // Worker thread: asks the main thread to redraw the task's row. May be empty.
  std::function<void()> redraw;
};

// The expanded program path (the first argument), for the share check of
// its folder before the run; empty when there is none.
QString ProgramPath(const TProgramRun& program);

// Starts the program in its own process group, waits for it (at most
// wait_seconds when above 0) and then counts the pause down in the task's
// WaitStatusText ("TimeOut:" seconds " sec"), frozen while PauseTask is set.
// A stop (StopTask) during the wait ends the wait and the program with its
// whole group, and ends the countdown at once. A wait limit that runs out
// only ends the wait: the program keeps running on its own and the run goes
// on, without a message. A program that cannot be started is logged
// ("Ошибка при выполнении команды ..."), and the pause still follows.
// Worker thread.
void RunExternalProgram(const TProgramRun& program, TArhRecord& task);

// The countdown text for a number of seconds.
QString WaitCountdownText(int seconds);

}  // namespace zem
