/*
 * Checks a task's run conditions and runs the external programs configured around its packing.
 * RunConditionsMet is a separate yes-or-no test built on MatchingPathExists. RunExternalProgram
 * takes a TProgramRun, lets ProgramArguments build the argument vector, maps share paths to local
 * ones, starts the process, waits for it and then counts down the pause. Meanwhile it polls
 * StopTask and PauseTask on the shared task record and publishes the countdown through
 * WaitStatusText, calling redraw after each change.
 */
#include "engine/run_programs.h"

#include <QFileInfo>
#include <QThread>
#include <chrono>

#include "core/log.h"
#include "core/translate.h"
#include "engine/file_helpers.h"
#include "engine/source_selection.h"
#include "platform/process.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

// Begins with its own full stop, so it is appended directly to an error text.
QString NotMetTail() { return TTr::tr(". Задание не будет выполняться"); }

// The countdown and the waits look at the flags this often, so a stop acts
// at once and a pause freezes the count within a moment.
constexpr int kPollMs = 100;

}  // namespace

// The conditions are tested in order and the first that fails ends the check, so at most one error
// is logged. An empty condition counts as met. EMaskError comes from compiling a text that
// contains "*"; other texts are tested as plain paths and are not compiled.
bool RunConditionsMet(const TArhRecord& task) {
  const QString if_exists = task.RunIfExists;
  const QString if_not_exists = task.RunIfNotExists;
  QString found;
  try {
    if (!if_exists.isEmpty() && !MatchingPathExists(if_exists, &found)) {
      AddToLog(kLogError, task.Number,
               TTr::tr("Условие не выполнено: Файл %1 не существует. Задание не будет выполняться")
                   .arg(if_exists));
      return false;
    }
    if (!if_not_exists.isEmpty() && MatchingPathExists(if_not_exists, &found)) {
      AddToLog(kLogError, task.Number,
               TTr::tr("Условие не выполнено: Файл (%1) существует. Задание не будет выполняться")
                   .arg(DescribeFile(found)));
      return false;
    }
  } catch (const EMaskError& e) {
    // A condition that cannot be tested does not hold: the run packs
    // nothing, but it still ends and is booked like any other.
    AddToLog(kLogError, task.Number, TTr::tr("Условие не выполнено: ") + e.text() + NotMetTail());
    return false;
  }
  return true;
}

TRunTokens RunTokensOf(const TArhRecord& task, const QString& zipName, const QString& tempPath) {
  TRunTokens t;
  t.zip_name = zipName;
  t.temp_path = tempPath;
  t.number = QString::number(task.Number);
  t.description = task.Description;
  t.prefix = task.FileMsk_Prefix;
  return t;
}

// The order of the replacements matters. With number 7, a zip name of "a[Num]" ends up as "a7",
// because [Num] is replaced later, while a description containing "[ZipName]" keeps that text.
QString ExpandRunTokens(const QString& text, const TRunTokens& tokens) {
  QString s = text;
  s.replace(QStringLiteral("[ZipName]"), tokens.zip_name, Qt::CaseInsensitive);
  s.replace(QStringLiteral("[Source]"), tokens.temp_path, Qt::CaseInsensitive);
  s.replace(QStringLiteral("[TmpPath]"), QString(), Qt::CaseInsensitive);
  s.replace(QStringLiteral("[Num]"), tokens.number, Qt::CaseInsensitive);
  s.replace(QStringLiteral("[Description]"), tokens.description, Qt::CaseInsensitive);
  s.replace(QStringLiteral("[Prefix]"), tokens.prefix, Qt::CaseInsensitive);
  return s;
}

QString ExpandRunTokens(const QString& text, const TArhRecord& task, const QString& zipName,
                        const QString& tempPath) {
  return ExpandRunTokens(text, RunTokensOf(task, zipName, tempPath));
}

bool ProgramArguments(const QString& command, const QString& parameters, const TRunTokens& tokens,
                      std::vector<std::string>* argv, QString* error) {
  argv->clear();
  error->clear();
  std::vector<platform::TCommandArg> parts;
  // The expanded command is tried as a single file name first, so "/opt/my tools/run" needs no
  // quotes when that file exists. It is marked as quoted because it must stay one argument.
  const QString whole = ExpandRunTokens(command, tokens);
  std::vector<platform::TCommandArg> head;
  if (QFileInfo(whole).isFile()) {
    head.push_back({whole.toStdString(), true});
  } else {
    // The raw text is split before its tokens are replaced. Splitting the expanded text instead
    // would let a blank or a quote inside a value change the number of arguments.
    const platform::Status s = platform::SplitCommandLine(command.toStdString(), &head);
    if (!s.ok()) {
      *error = QString::fromStdString(s.message());
      return false;
    }
    for (auto& a : head) a.text = ExpandRunTokens(QString::fromStdString(a.text), tokens).toStdString();
  }
  // Parameters are split apart from the command, so a quote left open in one cannot swallow the
  // other. For example, "-n [Description]" with the description "two words" gives two arguments,
  // "-n" and "two words".
  const platform::Status s = platform::SplitCommandLine(parameters.toStdString(), &parts);
  if (!s.ok()) {
    *error = QString::fromStdString(s.message());
    return false;
  }
  for (auto& a : parts) a.text = ExpandRunTokens(QString::fromStdString(a.text), tokens).toStdString();
  for (auto* list : {&head, &parts})
    for (auto& a : *list)
      if (a.quoted || !a.text.empty()) argv->push_back(std::move(a.text));
  // A quoted empty program name survives the loop above, so the first argument is tested as well
  // as the count. After success argv[0] is therefore never empty, which ProgramPath and
  // RunExternalProgram rely on.
  if (argv->empty() || (*argv)[0].empty()) {
    argv->clear();
    *error = QStringLiteral("no program named");
    return false;
  }
  return true;
}

QString ProgramPath(const TProgramRun& program) {
  std::vector<std::string> argv;
  QString error;
  // The parameters are left out, so an unclosed quote in them does not hide the program's path.
  if (!ProgramArguments(program.command, QString(), program.tokens, &argv, &error)) return QString();
  return QString::fromStdString(argv[0]);
}

QString WaitCountdownText(int seconds) { return QStringLiteral("TimeOut:%1 sec").arg(seconds); }

void RunExternalProgram(const TProgramRun& program, TArhRecord& task) {
  if (program.command.isEmpty()) return;
  auto redraw = [&] {
    if (program.redraw) program.redraw();
  };
  task.WaitStatusText = QString();
  redraw();
  // A task already stopped gets neither the program nor the pause.
  if (task.StopTask) return;

  // The command line as the log shows it: command, a blank, parameters.
  const QString line = ExpandRunTokens(program.command, program.tokens) + QLatin1Char(' ') +
                       ExpandRunTokens(program.parameters, program.tokens);
  std::vector<std::string> argv;
  QString why;
  platform::TProcess process;
  bool started = ProgramArguments(program.command, program.parameters, program.tokens, &argv, &why);
  // A program or folder on a share is reached through its mount point.
  const QString folder = ExpandRunTokens(program.folder, program.tokens);
  const QString local_folder = folder.isEmpty() ? folder : LocalPath(folder);
  const QString program_path = started ? QString::fromStdString(argv[0]) : QString();
  // A bare program name has no folder to map, so it is passed on unchanged.
  const QString local_program =
      program_path.contains(QLatin1Char('/')) ? LocalPath(program_path) : program_path;
  // LocalPath gives an empty text for a share that cannot be reached. This has to be caught before
  // the start: an empty working folder would otherwise read as "none chosen", and the program
  // would run in the wrong place.
  if (started && (local_program.isEmpty() || (!folder.isEmpty() && local_folder.isEmpty()))) {
    started = false;
    why = (local_program.isEmpty() ? program_path : folder) +
          QStringLiteral(": the network share is not reachable");
  }
  if (started) {
    argv[0] = local_program.toStdString();
    platform::TProcessOptions options;
    options.working_folder = local_folder.toStdString();
    options.output = platform::TChildOutput::kDiscard;
    const platform::Status s = process.Start(argv, options);
    started = s.ok();
    if (!started) why = QString::fromStdString(s.message());
  }
  if (started) {
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::seconds(program.wait_seconds);
    // Each round waits up to kPollMs for the program to end, then looks at the stop flag and the
    // limit. The limit can thus be overrun by about one poll interval, and a wait_seconds of 0
    // leaves the loop without one.
    while (!process.Wait(kPollMs)) {
      if (task.StopTask) {
        // Nothing may outlive a stopped run.
        process.Stop();
        AddToLog(kLogWarning, task.Number, TTr::tr("Программа %1 остановлена вместе с заданием").arg(line));
        break;
      }
      // The limit only ends the wait: the program may be a dump or a
      // service restart that must not be cut off, so it runs on by itself.
      if (program.wait_seconds > 0 && std::chrono::steady_clock::now() - start >= limit) break;
    }
  } else {
    AddToLog(kLogError, task.Number,
             TTr::tr("Ошибка при выполнении команды %1").arg(line) +
                 (why.isEmpty() ? QString() : QStringLiteral(" [") + FailureText(why) + QLatin1Char(']')));
  }

  // The pause follows a failed start or an expired wait too. With pause_seconds at 3 the text
  // shows 3, 2, 1 and 0 before it is cleared.
  if (program.pause_seconds > 0) {
    int left = program.pause_seconds;
    task.WaitStatusText = WaitCountdownText(left);
    redraw();
    while (!task.StopTask && left > 0) {
      // One second is slept in ten steps of 100 ms, so a stop is noticed without waiting for the
      // full second.
      for (int slept = 0; slept < 1000 && !task.StopTask; slept += kPollMs) QThread::msleep(kPollMs);
      if (task.StopTask) break;
      // While the task is paused the loop keeps sleeping but skips the decrement, so the remaining
      // seconds are kept for later.
      if (task.PauseTask) continue;
      --left;
      task.WaitStatusText = WaitCountdownText(left);
      redraw();
    }
  }
  // Reached after a stop as well, so no stale countdown stays in the task's row.
  task.WaitStatusText = QString();
  redraw();
}

}  // namespace zem
