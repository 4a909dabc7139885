#include "appcore/command_line.h"

namespace zem {

TCommandLine ParseCommandLine(const QStringList& args) {
  TCommandLine cl;
  for (const QString& a : args)
    if (a.toLower() == QLatin1String("service")) cl.service = true;
  QStringList rest;
  for (qsizetype i = 1; i < args.size(); ++i)
    if (args[i].toLower() != QLatin1String("service")) rest << args[i];
  if (rest.isEmpty()) return cl;
  const QString cmd = rest.takeFirst();
  if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h") || cmd == QLatin1String("help")) {
    cl.command = TCommandLine::TCommand::kHelp;
  } else if (cmd == QLatin1String("list")) {
    cl.command = TCommandLine::TCommand::kList;
    if (!rest.isEmpty()) {
      cl.command = TCommandLine::TCommand::kBad;
      cl.error = QStringLiteral("list takes no arguments: ") + rest.join(QLatin1Char(' '));
    }
  } else if (cmd == QLatin1String("run")) {
    cl.command = TCommandLine::TCommand::kRun;
    if (rest.isEmpty()) {
      cl.command = TCommandLine::TCommand::kBad;
      cl.error = QStringLiteral("run needs at least one task number");
    }
    for (const QString& n : rest) {
      bool ok = false;
      const int v = n.toInt(&ok);
      if (!ok || v <= 0) {
        cl.command = TCommandLine::TCommand::kBad;
        cl.error = QStringLiteral("not a task number: ") + n;
        break;
      }
      cl.tasks.push_back(v);
    }
  } else {
    cl.command = TCommandLine::TCommand::kBad;
    cl.error = QStringLiteral("unknown argument: ") + cmd;
  }
  return cl;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: zembrel [service] [COMMAND]\n"
      "\n"
      "Without a command Zembrel starts its scheduler: in the tray on a desktop,\n"
      "headless without a display. Only one instance runs per user and home folder;\n"
      "a second start wakes the first one and ends.\n"
      "\n"
      "Commands:\n"
      "  list          print the tasks (number, description, archive, last run,\n"
      "                next run) tab-separated, and exit; writes no file\n"
      "  run N [N...]  run the tasks with these numbers now, print the log lines,\n"
      "                wait for the runs, exit 0 when all succeeded, 1 otherwise\n"
      "  --help        print this text\n"
      "\n"
      "The word \"service\" anywhere selects service mode (headless without a\n"
      "display; logging off does not end the program).\n"
      "\n"
      "Files live in the home folder: $ZEMBREL_HOME, else the program's folder when\n"
      "writable, else $XDG_CONFIG_HOME/zembrel (~/.config/zembrel).\n"
      "\n"
      "Exit codes: 0 success, 1 a run failed or the program could not start,\n"
      "2 bad arguments or an unknown task number.\n");
}

}  // namespace zem
