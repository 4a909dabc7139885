// The command line: no command starts the scheduler (tray or headless);
// "list" prints the task grid's text columns; "run N..." runs tasks now;
// "reload" asks the running scheduler to read the task file again;
// "archives N...", "verify N" and "restore N" list, check and restore the
// archives of a task; "status [--json] [N...]" tells whether each task's
// backups work; "--help"
// (or "help", or "--help" after a command) prints the usage of the program
// or of one command. The word "service" in any letter case, anywhere,
// selects service mode.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace zem {

struct TCommandLine {
  enum class TCommand { kStart, kList, kRun, kReload, kArchives, kVerify, kRestore, kStatus, kHelp, kBad };
  TCommand command = TCommand::kStart;
  bool service = false;
  std::vector<int> tasks;  // for kRun, kArchives and kStatus; the one task of kVerify and kRestore
  bool json = false;       // --json (status)
  // For kVerify and kRestore.
  QString archive;  // --archive PATH
  bool all = false;  // --all (verify)
  QString to;        // --to DIR (restore)
  bool overwrite = false;
  bool password_stdin = false;
  QStringList paths;  // stored paths to restore
  QString error;           // for kBad
  // For kHelp and kBad: the command whose usage to print; empty for the
  // program's.
  QString topic;
};

// args includes the program path as its first element.
TCommandLine ParseCommandLine(const QStringList& args);
// The usage of the program (topic empty) or of one command.
QString UsageText(const QString& topic = QString());

}  // namespace zem
