/*
 * Turns the argument list into one TCommandLine and holds the usage texts; it runs and prints
 * nothing itself. Parsing first takes out the word "service", then lets the first remaining word
 * choose the branch that reads the rest. On an error the half-filled result is replaced by a kBad
 * one that carries the message and, as its topic, the command whose usage fits. UsageText takes
 * that same topic, so errors and help requests lead to the same texts. Task numbers are checked
 * for their form only, not for whether such a task exists.
 */
#include "appcore/command_line.h"

namespace zem {
namespace {

// Letter case counts here, unlike for "service": "HELP" as the first word ends as an unknown
// argument.
bool IsHelp(const QString& a) {
  return a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("help");
}

// Decides which words "help X" and "X --help" accept. A new command needs its name here as well as
// a branch in ParseCommandLine and a text in UsageText; without the name, "help X" answers "no
// such command".
bool IsCommand(const QString& a) {
  return a == QLatin1String("list") || a == QLatin1String("run") || a == QLatin1String("reload") ||
         a == QLatin1String("archives") || a == QLatin1String("verify") || a == QLatin1String("restore") ||
         a == QLatin1String("status");
}

// Accepts whole decimal numbers from 1 up: "12" gives 12, while "0", "-3", "3x" and "3000000000"
// (too large for an int) are refused. *v is written either way, so it counts only after true.
bool TaskNumber(const QString& n, int* v) {
  bool ok = false;
  *v = n.toInt(&ok);
  return ok && *v > 0;
}

TCommandLine Bad(const QString& topic, const QString& error);

// verify N [--all | --archive PATH]; restore N [--archive PATH] [--to DIR]
// [--overwrite] [--password-stdin] [PATH ...].
TCommandLine ParseArchiveCommand(const QString& cmd, QStringList rest) {
  TCommandLine cl;
  const bool restore = cmd == QLatin1String("restore");
  cl.command = restore ? TCommandLine::TCommand::kRestore : TCommandLine::TCommand::kVerify;
  int number = 0;
  // The number has to follow the command directly: "restore --to /tmp/x 3" fails with "not a task
  // number: --to". The test for an empty list comes first because front() needs an element.
  if (rest.isEmpty()) return Bad(cmd, cmd + QStringLiteral(" needs a task number"));
  if (!TaskNumber(rest.front(), &number)) return Bad(cmd, QStringLiteral("not a task number: ") + rest.front());
  rest.removeFirst();
  cl.tasks.push_back(number);
  bool only_paths = false;
  while (!rest.isEmpty()) {
    const QString a = rest.takeFirst();
    // Takes the argument after an option as its value, whatever it looks like; false when there is
    // none or it is empty. It writes straight into the result's field, so a repeated option keeps
    // its last value: "--archive a --archive b" leaves b.
    auto value = [&](QString* out) {
      if (rest.isEmpty()) return false;
      *out = rest.takeFirst();
      return !out->isEmpty();
    };
    // Whatever lacks two leading dashes counts as a path, "-x" included. After a bare "--"
    // everything does, which is why only_paths is tested before the options.
    if (only_paths || !a.startsWith(QLatin1String("--"))) {
      if (!restore) return Bad(cmd, QStringLiteral("unknown argument: ") + a);
      cl.paths << a;
    } else if (a == QLatin1String("--")) {
      // Lets stored paths that begin with dashes be named: "restore 3 -- --to" asks for the path
      // "--to".
      only_paths = true;
    } else if (a == QLatin1String("--archive")) {
      if (!value(&cl.archive)) return Bad(cmd, QStringLiteral("--archive needs a path"));
    } else if (a == QLatin1String("--all") && !restore) {
      cl.all = true;
    } else if (a == QLatin1String("--to") && restore) {
      if (!value(&cl.to)) return Bad(cmd, QStringLiteral("--to needs a folder"));
    } else if (a == QLatin1String("--overwrite") && restore) {
      cl.overwrite = true;
    } else if (a == QLatin1String("--password-stdin") && restore) {
      cl.password_stdin = true;
    } else {
      // Options of the other command end here too, because the branches above also test restore:
      // "verify 3 --to x" gives "unknown option: --to", and "restore 3 --all" fails the same way.
      return Bad(cmd, QStringLiteral("unknown option: ") + a);
    }
  }
  // Waits until all arguments are read, so the two options are caught in either order. Only verify
  // can have all set by now.
  if (cl.all && !cl.archive.isEmpty()) return Bad(cmd, QStringLiteral("--all and --archive exclude each other"));
  return cl;
}

// Starts from an empty result, so no task, path or option read before the error survives in it. An
// empty topic stands for the program's own usage. The service flag is not set here;
// ParseCommandLine adds it at its end.
TCommandLine Bad(const QString& topic, const QString& error) {
  TCommandLine cl;
  cl.command = TCommandLine::TCommand::kBad;
  cl.topic = topic;
  cl.error = error;
  return cl;
}

// UsageText joins this in through QLatin1String, which reads each byte as one character, so the
// text has to stay plain ASCII.
const char kFiles[] =
    "Files live in the home folder: $ZEMBREL_HOME when set; else the program's\n"
    "folder when it is a portable install (it holds a file named \"portable\" or\n"
    "already an ArhTasks.bpd) and writable; else $XDG_CONFIG_HOME/zembrel\n"
    "(~/.config/zembrel). See zembrel(1).\n";

}  // namespace

TCommandLine ParseCommandLine(const QStringList& args) {
  bool service = false;
  QStringList rest;
  // The program path at index 0 is never passed on as a command. "service" is matched as a whole
  // argument and dropped from rest wherever it stands: "run Service 3" is read as "run 3", while a
  // path such as /srv/service stays.
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i].toLower() == QLatin1String("service"))
      service = true;
    else if (i > 0)
      rest << args[i];
  }
  TCommandLine cl;
  // With nothing left, cl keeps its default kStart, so "zembrel" and "zembrel service" both start
  // the scheduler.
  if (!rest.isEmpty()) {
    const QString cmd = rest.takeFirst();
    if (IsHelp(cmd)) {
      cl.command = TCommandLine::TCommand::kHelp;
      if (!rest.isEmpty()) cl.topic = rest.takeFirst();
      // An unknown topic is reported before surplus words: "help foo bar" names foo, "help run
      // list" complains about list. The message is put together from cl.topic before the
      // assignment replaces cl.
      if (!cl.topic.isEmpty() && !IsCommand(cl.topic))
        cl = Bad({}, QStringLiteral("no such command: ") + cl.topic);
      else if (!rest.isEmpty())
        cl = Bad({}, QStringLiteral("help takes one command: ") + rest.join(QLatin1Char(' ')));
    } else if (IsCommand(cmd) && rest.size() == 1 && IsHelp(rest.front())) {
      // Has to come before the branches of the commands, which would take the help word for an
      // argument: "run --help" would end as "not a task number: --help". It applies only when that
      // word is the sole argument, so "run 3 --help" still fails that way.
      cl.command = TCommandLine::TCommand::kHelp;
      cl.topic = cmd;
    } else if (cmd == QLatin1String("list") || cmd == QLatin1String("reload")) {
      cl.command =
          cmd == QLatin1String("list") ? TCommandLine::TCommand::kList : TCommandLine::TCommand::kReload;
      if (!rest.isEmpty())
        cl = Bad(cmd, cmd + QStringLiteral(" takes no arguments: ") + rest.join(QLatin1Char(' ')));
    } else if (cmd == QLatin1String("status")) {
      cl.command = TCommandLine::TCommand::kStatus;
      // --json may stand before, between or after the numbers. Without a number tasks stays empty,
      // which the usage text describes as all tasks.
      for (const QString& a : rest) {
        if (a == QLatin1String("--json")) {
          cl.json = true;
          continue;
        }
        int v = 0;
        if (!TaskNumber(a, &v)) {
          cl = Bad(cmd, QStringLiteral("not a task number: ") + a);
          // Leaving the loop keeps the first offender in the message and keeps later arguments out
          // of the kBad result.
          break;
        }
        cl.tasks.push_back(v);
      }
    } else if (cmd == QLatin1String("run") || cmd == QLatin1String("archives")) {
      cl.command = cmd == QLatin1String("run") ? TCommandLine::TCommand::kRun : TCommandLine::TCommand::kArchives;
      // The loop below has nothing to go through in this case, so the error stands. Numbers are
      // kept in the order given, repeated ones too: "run 3 3" yields two entries.
      if (rest.isEmpty()) cl = Bad(cmd, cmd + QStringLiteral(" needs at least one task number"));
      for (const QString& n : rest) {
        int v = 0;
        if (!TaskNumber(n, &v)) {
          cl = Bad(cmd, QStringLiteral("not a task number: ") + n);
          break;
        }
        cl.tasks.push_back(v);
      }
    } else if (cmd == QLatin1String("verify") || cmd == QLatin1String("restore")) {
      cl = ParseArchiveCommand(cmd, rest);
    } else {
      cl = Bad({}, QStringLiteral("unknown argument: ") + cmd);
    }
  }
  // Set last because several branches replace cl as a whole, which would lose a flag set earlier.
  cl.service = service;
  return cl;
}

// Compares the topic with each command in turn; an empty or unknown one falls through to the
// program's usage at the end. The texts repeat the options the parser knows and the exit codes, so
// a change to either has to be made here too.
QString UsageText(const QString& topic) {
  if (topic == QLatin1String("list"))
    return QStringLiteral(
        "Usage: zembrel list\n"
        "\n"
        "Prints the tasks of the home folder's task file, one line each, tab-separated:\n"
        "number, description, archive (target, prefix and today's date), last run and\n"
        "next run, in the task grid's order. The log lines of reading the file go to\n"
        "standard error. Writes no file, and works while the scheduler runs.\n"
        "\n"
        "Exit codes: 0 the tasks were listed, 1 the task file is damaged (standard\n"
        "error names the line), 2 bad arguments.\n");
  if (topic == QLatin1String("run"))
    return QStringLiteral(
        "Usage: zembrel run N [N...]\n"
        "\n"
        "Runs the tasks with these numbers now, all at once, as \"run now\" in the window\n"
        "does (the run conditions, programs, further targets, FTP and e-mail included),\n"
        "prints every log line on standard output as it is logged, waits for the runs\n"
        "and books them in the task file (last run, next run). Refuses while another\n"
        "instance runs on the same home folder: use the running scheduler then.\n"
        "\n"
        "Exit codes: 0 every run succeeded, 1 a run failed, the task file could not be\n"
        "read or saved, or another instance runs; 2 bad arguments or an unknown task.\n");
  // This command's exit codes differ from the others': bad arguments are 3 here, not 2, because 2
  // says that a last run failed. A kBad result from this command has "status" as its topic, which
  // tells the two cases apart.
  if (topic == QLatin1String("status"))
    return QStringLiteral(
        "Usage: zembrel status [--json] [N...]\n"
        "\n"
        "Tells whether the backups work, for the tasks with these numbers or for all:\n"
        "per task its number, description, whether it is active, its last success, its\n"
        "last attempt with its result (success, failed, none) and reason, its next run\n"
        "and the days it is overdue (no success for more than its AlarmAfterDays).\n"
        "Text: a header line and one tab-separated line per task; --json: an array of\n"
        "one object per task (fields in zembrel(1)). Reads the files only, and works\n"
        "while the scheduler runs.\n"
        "\n"
        "Exit codes, as monitoring plugins use them: 0 all fine, 1 a warning (a task is\n"
        "overdue), 2 a task's last run failed, 3 unknown (the task file is damaged, a\n"
        "task number is unknown, or bad arguments).\n");
  if (topic == QLatin1String("reload"))
    return QStringLiteral(
        "Usage: zembrel reload\n"
        "\n"
        "Asks the scheduler running on this home folder to read the task file again\n"
        "after it was edited by hand: new tasks are added, changed ones take their new\n"
        "settings, removed ones leave the list; a running task keeps its settings until\n"
        "its run ends. The log says what was reloaded; the same summary is printed here.\n"
        "The scheduler also notices by itself when another program replaces the file.\n"
        "\n"
        "Exit codes: 0 the file was read again, 1 no scheduler runs here or the file is\n"
        "damaged (the tasks then stay as they were), 2 bad arguments.\n");
  if (topic == QLatin1String("archives"))
    return QStringLiteral(
        "Usage: zembrel archives N [N...]\n"
        "\n"
        "Prints every archive of the tasks with these numbers that can be found in the\n"
        "main target folder and the further ones, by the names the task gives its\n"
        "archives (copy-mode folders too), newest first, one line each, tab-separated:\n"
        "full path, date (dd.mm.yyyy hh:mm:ss, the file's time), size in bytes, number of\n"
        "entries, and the word \"encrypted\" when entries are. Writes no file.\n"
        "\n"
        "Exit codes: 0 the archives were listed (maybe none), 1 the task file could not\n"
        "be read, 2 bad arguments or an unknown task.\n");
  if (topic == QLatin1String("verify"))
    return QStringLiteral(
        "Usage: zembrel verify N [--all | --archive PATH]\n"
        "\n"
        "Reads the newest archive of the task (--all: every archive of it; --archive:\n"
        "that one) entry by entry on all processors: structure, sizes, CRC-32, and the\n"
        "decryption with the task's password. Prints one line per archive, tab-separated:\n"
        "the path, then \"OK\" or the damaged entries with the reason (\"name: reason\",\n"
        "joined by \"; \"). Writes no file.\n"
        "\n"
        "Exit codes: 0 every archive is sound, 1 an archive is damaged, cannot be read\n"
        "or none was found, 2 bad arguments or an unknown task.\n");
  if (topic == QLatin1String("restore"))
    return QStringLiteral(
        "Usage: zembrel restore N [--archive PATH] [--to DIR] [--overwrite]\n"
        "                         [--password-stdin] [PATH...]\n"
        "\n"
        "Restores the newest archive of the task (or the one named) into DIR, created\n"
        "when missing; without --to, into the places the files came from, which works\n"
        "when the task stores full paths. PATH names stored paths to restore (a folder\n"
        "takes everything under it); without one the whole archive is restored. Modes,\n"
        "times, folders and empty folders come back as stored.\n"
        "\n"
        "Nothing is written outside the destination: an entry whose name holds \"..\",\n"
        "an absolute name, or a path through a link that leads out is refused, one line\n"
        "each. An existing file is kept, and said, unless --overwrite; a replaced file\n"
        "is written under a temporary name first and renamed over the old one, so an\n"
        "interrupted restore never leaves half a file under a real name. The password\n"
        "is the task's; --password-stdin reads it from the first line of standard input.\n"
        "On a terminal the progress is shown on standard error.\n"
        "\n"
        "Exit codes: 0 everything asked for was restored, 1 something was not (listed),\n"
        "2 bad arguments, an unknown task, or --to needed.\n");
  // Sums up each command's arguments a second time, so a new option belongs both here and in the
  // command's own text above.
  return QStringLiteral(
             "Usage: zembrel [service] [COMMAND]\n"
             "\n"
             "Without a command Zembrel starts its scheduler: with its window in the tray on a\n"
             "desktop, headless without a display. Only one instance runs per user and home\n"
             "folder; a second start wakes the first one and ends. SIGTERM, SIGINT (Ctrl+C)\n"
             "and SIGHUP end it.\n"
             "\n"
             "Commands:\n"
             "  list          print the tasks (number, description, archive, last run,\n"
             "                next run) tab-separated, and exit; writes no file\n"
             "  run N [N...]  run the tasks with these numbers now, print the log lines,\n"
             "                wait for the runs, exit 0 when all succeeded, 1 otherwise\n"
             "  reload        make the running scheduler read the task file again\n"
             "  status [--json] [N...]\n"
             "                whether each task's backups work; exit 0 fine, 1 overdue,\n"
             "                2 a last run failed, 3 unknown\n"
             "  archives N [N...]\n"
             "                list the archives of the tasks, newest first\n"
             "  verify N [--all | --archive PATH]\n"
             "                check the newest (or every, or one) archive of the task\n"
             "  restore N [--archive PATH] [--to DIR] [--overwrite] [--password-stdin]\n"
             "          [PATH...]\n"
             "                restore the newest (or one) archive of the task\n"
             "  --help        print this text; \"zembrel COMMAND --help\" or \"zembrel help\n"
             "                COMMAND\" prints the usage of one command\n"
             "\n"
             "The word \"service\" anywhere selects service mode (headless without a\n"
             "display; logging off, SIGHUP, does not end the program).\n"
             "\n") +
         QLatin1String(kFiles) +
         QStringLiteral(
             "\n"
             "Exit codes: 0 success, 1 a run failed or the program could not start,\n"
             "2 bad arguments or an unknown task number.\n");
}

}  // namespace zem
