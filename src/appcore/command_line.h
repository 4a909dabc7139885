// The command line: no command starts the scheduler (tray or headless);
// "list" prints the task grid's text columns; "run N..." runs tasks now;
// "--help" prints the usage. The word "service" in any letter case, anywhere,
// selects service mode.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace zem {

struct TCommandLine {
  enum class TCommand { kStart, kList, kRun, kHelp, kBad };
  TCommand command = TCommand::kStart;
  bool service = false;
  std::vector<int> tasks;  // for kRun
  QString error;           // for kBad
};

// args includes the program path as its first element.
TCommandLine ParseCommandLine(const QStringList& args);
QString UsageText();

}  // namespace zem
