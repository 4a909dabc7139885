#include "app/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "app/task_file_watch.h"
#include "appcore/grid_text.h"
#include "appcore/command_line.h"
#include "appcore/restore_commands.h"
#include "appcore/task_health.h"
#include "appcore/run_dispatcher.h"
#include "appcore/session_signals.h"
#include "appcore/single_instance.h"
#include "appcore/zembrel_app.h"
#include "core/log.h"
#include "core/program_flags.h"
#include "core/translate.h"
#include "engine/zip_thread.h"
#include "platform/platform.h"
#include "platform/session_signals.h"
#include "schedule/cpu_usage.h"
#include "tasks/task_file.h"
#include "ui/main/desktop.h"

namespace zem {
namespace {

void PrintTo(FILE* out, const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), out);
  std::fflush(out);
}

QString Home() { return QString::fromStdString(platform::HomeFolder()); }

// A home folder that cannot be written loses the log and every task change:
// say so plainly instead of failing line by line.
void WarnIfHomeReadOnly(const QString& home) {
  if (access(QFile::encodeName(home).constData(), W_OK) == 0) return;
  PrintTo(stderr, QStringLiteral("zembrel: the home folder %1 is not writable: the log and task changes "
                                 "cannot be saved\n")
                      .arg(home));
}

// The processor load is sampled once a second wherever tasks run, so the
// pauses of StopOnlyCPULoad see a real figure (the first comes after a
// second, as after a start of the scheduler).
void SampleLoadWhileRunning(TZembrelApp& app, QTimer* timer) {
  app.Sampler().SampleLoad();
  timer->setInterval(1000);
  QObject::connect(timer, &QTimer::timeout, &app, [&app] { app.Sampler().SampleLoad(); });
  timer->start();
}

// Whether the task file holds what the runs booked for these tasks: a save
// that failed (a full disk, a read-only home folder) loses the last run and
// the next one, which the exit code must say.
bool RunsWereSaved(TZembrelApp& app, const std::vector<TArhRecord*>& tasks) {
  TIniFile ini;
  if (!ini.Open(app.Tasks().TaskFilePath())) return false;
  for (const TArhRecord* t : tasks)
    for (const QString& key : KeysThatDiffer(ini, *t, app.Options()))
      if (key != QLatin1String("PercentDone")) return false;
  return true;
}

int ListTasks(const TCommandLine& cl) {
  SetLogEcho([](const QString& line, int) { PrintTo(stderr, line + QLatin1Char('\n')); });
  TZembrelApp app(Home(), cl.service, /*write_files=*/false);
  const auto result = app.FormCreate(/*start_timer=*/false);
  if (result == TZembrelApp::TCreateResult::kEndFailed) return 1;
  PrintTo(stdout, TaskListText(app.Tasks(), NowMoment()));
  return 0;
}

// `zembrel status`: read-only, like list; the exit code is the monitoring
// plugins' (0 fine, 1 warning, 2 critical, 3 unknown).
int ShowStatus(const TCommandLine& cl) {
  constexpr int kUnknown = 3;
  // Only what went wrong while reading reaches standard error.
  SetLogEcho([](const QString& line, int severity) {
    if (severity == kLogError || severity == kLogWarning) PrintTo(stderr, line + QLatin1Char('\n'));
  });
  TZembrelApp app(Home(), cl.service, /*write_files=*/false);
  const auto result = app.FormCreate(/*start_timer=*/false);
  if (result != TZembrelApp::TCreateResult::kRunning) {
    PrintTo(stdout, QStringLiteral("UNKNOWN: the task file %1 cannot be read\n").arg(app.Tasks().TaskFilePath()));
    return kUnknown;
  }
  std::vector<const TArhRecord*> tasks;
  if (cl.tasks.empty())
    for (int i = 0; i < app.Tasks().Count(); ++i) tasks.push_back(app.Tasks().Item(i));
  for (int number : cl.tasks) {
    const TArhRecord* t = app.Tasks().FindByNumber(number);
    if (!t) {
      PrintTo(stderr, QStringLiteral("zembrel: no task %1\n").arg(number));
      return kUnknown;
    }
    tasks.push_back(t);
  }
  const TMoment now = NowMoment();
  PrintTo(stdout, cl.json ? StatusJson(tasks, now) : StatusText(tasks, now));
  return StatusExitCode(tasks, now);
}

// archives, verify and restore: the tasks are read as for "list", nothing
// of the home folder is written.
int ArchiveCommand(const TCommandLine& cl) {
  SetLogEcho([](const QString& line, int) { PrintTo(stderr, line + QLatin1Char('\n')); });
  TZembrelApp app(Home(), cl.service, /*write_files=*/false);
  const auto result = app.FormCreate(/*start_timer=*/false);
  if (result == TZembrelApp::TCreateResult::kEndFailed) return 1;
  TCommandIo io;
  io.out = [](const QString& s) { PrintTo(stdout, s); };
  io.err = [](const QString& s) { PrintTo(stderr, s); };
  io.terminal = platform::StderrIsTerminal();
  io.home = Home();
  io.read_password = [] {
    std::string line;
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
  };
  switch (cl.command) {
    case TCommandLine::TCommand::kArchives:
      return ArchivesCommand(app.Tasks(), cl, io);
    case TCommandLine::TCommand::kVerify:
      return VerifyCommand(app.Tasks(), cl, io);
    default:
      return RestoreCommand(app.Tasks(), cl, io);
  }
}

int RunTasks(const TCommandLine& cl) {
  const QString home = Home();
  TSingleInstance instance(home);
  if (!instance.TryLock()) {
    PrintTo(stderr, QStringLiteral("zembrel: another instance is running on the home folder %1; "
                                   "start the tasks there, or end it first\n")
                        .arg(home));
    return 1;
  }
  WarnIfHomeReadOnly(home);
  SetLogEcho([](const QString& line, int) { PrintTo(stdout, line + QLatin1Char('\n')); });
  TZembrelApp app(home, cl.service, /*write_files=*/true);
  const auto result = app.FormCreate(/*start_timer=*/false);
  if (result != TZembrelApp::TCreateResult::kRunning) return 1;
  std::vector<TArhRecord*> tasks;
  for (int number : cl.tasks) {
    TArhRecord* t = app.Tasks().FindByNumber(number);
    if (!t) {
      PrintTo(stderr, QStringLiteral("zembrel: no task %1\n").arg(number));
      return 2;
    }
    tasks.push_back(t);
  }
  QTimer load_timer;
  SampleLoadWhileRunning(app, &load_timer);
  int failures = 0;
  int pending = 0;
  // cron, systemd and a terminal end a run with a signal: the runs stop as
  // the Stop command stops them (their temporaries go, "Задание прервано"
  // is logged, the task file is saved) and the command fails.
  TSessionSignals session;
  bool interrupted = false;
  QObject::connect(&session, &TSessionSignals::SessionEnd, &app, [&](int) {
    interrupted = true;
    for (TArhRecord* t : tasks) app.Dispatcher().Stop(*t);
  });
  QObject::connect(&app.Dispatcher(), &TRunDispatcher::RunFinished, &app,
                   [&](TArhRecord* task, bool success) {
                     for (TArhRecord* t : tasks)
                       if (t == task) {
                         if (!success) ++failures;
                         if (--pending == 0) QCoreApplication::exit(0);
                       }
                   });
  for (TArhRecord* t : tasks) {
    if (t->IsStarted) continue;  // the same number twice
    ++pending;
    app.Dispatcher().RunNow(*t);
    if (!t->IsStarted) {  // could not start at all
      --pending;
      ++failures;
    }
  }
  if (pending > 0) QCoreApplication::exec();
  load_timer.stop();
  // Booked runs still end their workers (hang-up, clean-up); they use the
  // engine and the task records, which go with app.
  app.Engine().WaitForWorkers();
  const bool saved = RunsWereSaved(app, tasks);
  ShutdownLog();
  if (!saved) {
    PrintTo(stderr, QStringLiteral("zembrel: the task file %1 could not be saved: the runs' last and next "
                                   "run times are lost\n")
                        .arg(app.Tasks().TaskFilePath()));
    return 1;
  }
  return failures == 0 && !interrupted ? 0 : 1;
}

// What a start in a terminal says once, on standard error: where the files
// are, how it runs and how to end it, and when nobody can reach it.
void TellHowItRuns(const QString& home, bool desktop, bool service, const QString& listen_error) {
  const QString how = desktop ? QStringLiteral("with its window in the tray")
                      : service
                          ? QStringLiteral("headless as a service (no display); logging off does not end it")
                          : QStringLiteral("headless (no display)");
  PrintTo(stderr, QStringLiteral("zembrel: the scheduler runs %1\n"
                                 "zembrel: home folder %2, log %3\n")
                      .arg(how, home, QDir(home).filePath(QString::fromLatin1(kLogFileName))));
  if (!listen_error.isEmpty())
    PrintTo(stderr, QStringLiteral("zembrel: a second start and 'zembrel reload' cannot reach it: %1\n")
                        .arg(listen_error));
  PrintTo(stderr, QStringLiteral("zembrel: end it with Ctrl+C or kill %1%2\n")
                      .arg(QCoreApplication::applicationPid())
                      .arg(desktop ? QStringLiteral(", or Exit in its tray menu") : QString()));
}

// How long a second start waits for a first one that is still starting
// (its splash alone takes three seconds).
constexpr int kWaitForFirstMs = 15000;

// A second start: the first instance is woken (it shows its window) and this
// one ends, saying so; a first one still starting is waited for. Returns the
// exit code, or -1 when the first one ended meanwhile and this one runs.
int WakeTheRunningOne(TSingleInstance& instance, const QString& home) {
  auto woken = [&home] {
    PrintTo(stderr, QStringLiteral("zembrel: Zembrel already runs on the home folder %1; it was woken up "
                                   "(its window shows where there is one) and this start ends\n")
                        .arg(home));
    return 0;
  };
  if (instance.WakeFirstInstance()) return woken();
  PrintTo(stderr,
          QStringLiteral("zembrel: Zembrel is still starting on the home folder %1; waiting for it\n").arg(home));
  switch (instance.WakeFirstInstanceWhenReady(kWaitForFirstMs)) {
    case TSingleInstance::TWake::kWoken:
      return woken();
    case TSingleInstance::TWake::kFree:
      return -1;
    case TSingleInstance::TWake::kNoAnswer:
      break;
  }
  PrintTo(stderr, QStringLiteral("zembrel: Zembrel on the home folder %1 did not answer within %2 seconds; "
                                 "this start ends\n")
                      .arg(home)
                      .arg(kWaitForFirstMs / 1000));
  return 1;
}

// `zembrel reload`: the running scheduler reads its task file again and
// answers with what changed.
int ReloadTaskFile(const TCommandLine&) {
  const QString home = Home();
  TSingleInstance instance(home);
  if (!instance.OtherInstanceRunning()) {
    PrintTo(stderr, QStringLiteral("zembrel: no scheduler runs on the home folder %1; it reads the task file "
                                   "when it starts\n")
                        .arg(home));
    return 1;
  }
  QString reply;
  if (!instance.AskFirstInstanceToReload(&reply)) {
    PrintTo(stderr, QStringLiteral("zembrel: the scheduler on the home folder %1 did not answer (still "
                                   "starting?)\n")
                        .arg(home));
    return 1;
  }
  const bool read = reply.startsWith(QLatin1Char('0'));
  PrintTo(read ? stdout : stderr, reply.mid(2) + QLatin1Char('\n'));
  return read ? 0 : 1;
}

// The running scheduler follows hand edits of its task file: by itself when
// the file changes, and when `zembrel reload` asks.
std::unique_ptr<TTaskFileWatch> FollowTaskFile(TZembrelApp& app, TSingleInstance& instance) {
  auto watch = std::make_unique<TTaskFileWatch>(app);
  TTaskFileWatch* w = watch.get();
  instance.SetReloadHandler([w] { return w->ReloadNow(); });
  return watch;
}

int StartScheduler(const TCommandLine& cl, bool desktop) {
  const QString home = Home();
  TSingleInstance instance(home);
  // Another instance runs: wake it once it is ready to listen.
  if (!instance.TryLock())
    if (const int code = WakeTheRunningOne(instance, home); code >= 0) return code;
  WarnIfHomeReadOnly(home);
  ProgramFlags().headless = !desktop;
  // A service's standard error goes to the journal: every log line with its
  // syslog level, so `journalctl -p err` shows the failures.
  if (cl.service)
    SetLogEcho([](const QString& line, int severity) {
      const char* level = severity == kLogError ? "<3>" : severity == kLogWarning ? "<4>" : "<6>";
      PrintTo(stderr, QLatin1String(level) + line + QLatin1Char('\n'));
    });
  TZembrelApp app(home, cl.service, /*write_files=*/true);
  std::unique_ptr<TDesktop> gui;
  if (desktop) gui = std::make_unique<TDesktop>(app);
  TSessionSignals signals_;
  QObject::connect(&signals_, &TSessionSignals::SessionEnd, &app, &TZembrelApp::EndSession);
  QObject::connect(&app, &TZembrelApp::Quit, QCoreApplication::instance(),
                   [](int code) { QCoreApplication::exit(code); });
  const auto result = app.FormCreate();
  if (result == TZembrelApp::TCreateResult::kEnd) {
    ShutdownLog();
    return 0;
  }
  if (result == TZembrelApp::TCreateResult::kEndFailed) {
    ShutdownLog();
    return 1;
  }
  // The dispatcher exists from FormCreate on; its first tick comes from the
  // event loop, so nothing is missed by connecting here.
  QObject::connect(
      &app.Dispatcher(), &TRunDispatcher::ExitRequested, QCoreApplication::instance(),
      [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  if (gui) gui->Start(instance);
  const std::unique_ptr<TTaskFileWatch> watch = FollowTaskFile(app, instance);
  const TOutcome listening = instance.Listen();
  if (listening.failed())
    AddToLog(kLogWarning, 0,
             TTr::tr("Второй запуск и команда reload не смогут связаться с программой: %1").arg(listening.text()));
  TellHowItRuns(home, desktop, cl.service, listening.text());
  const int code = QCoreApplication::exec();
  // Runs still active are stopped and waited for, so no worker outlives the
  // task records it uses.
  app.Engine().StopAndJoinWorkers();
  ShutdownLog();
  return code;
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  // The command line decides the application object, and a QApplication
  // without a display aborts the process: read it before building one.
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const TCommandLine cl = ParseCommandLine(args);
  const bool desktop = cl.command == TCommandLine::TCommand::kStart && DisplayAvailable();
  std::unique_ptr<QCoreApplication> qapp(desktop ? new QApplication(argc, argv)
                                                 : new QCoreApplication(argc, argv));
  QCoreApplication::setApplicationName(QStringLiteral("Zembrel"));
  switch (cl.command) {
    case TCommandLine::TCommand::kHelp:
      PrintTo(stdout, UsageText(cl.topic));
      return 0;
    case TCommandLine::TCommand::kBad:
      PrintTo(stderr, QStringLiteral("zembrel: ") + cl.error + QStringLiteral("\n\n") + UsageText(cl.topic));
      // For a monitoring plugin 2 would mean "critical": a bad call is "unknown".
      return cl.topic == QLatin1String("status") ? 3 : 2;
    case TCommandLine::TCommand::kReload:
      return ReloadTaskFile(cl);
    case TCommandLine::TCommand::kList:
      return ListTasks(cl);
    case TCommandLine::TCommand::kStatus:
      return ShowStatus(cl);
    case TCommandLine::TCommand::kRun:
      return RunTasks(cl);
    case TCommandLine::TCommand::kArchives:
    case TCommandLine::TCommand::kVerify:
    case TCommandLine::TCommand::kRestore:
      return ArchiveCommand(cl);
    case TCommandLine::TCommand::kStart:
      break;
  }
  return StartScheduler(cl, desktop);
}

}  // namespace zem
