#include "app/program.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "appcore/command_line.h"
#include "appcore/run_dispatcher.h"
#include "appcore/session_signals.h"
#include "appcore/single_instance.h"
#include "appcore/zembrel_app.h"
#include "core/log.h"
#include "core/program_flags.h"
#include "engine/grid_text.h"
#include "engine/zip_thread.h"
#include "platform/platform.h"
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

int ListTasks(const TCommandLine& cl) {
  SetLogEcho([](const QString& line, int) { PrintTo(stderr, line + QLatin1Char('\n')); });
  TZembrelApp app(Home(), cl.service, /*write_files=*/false);
  const auto result = app.FormCreate(/*start_timer=*/false);
  if (result == TZembrelApp::TCreateResult::kEndFailed) return 1;
  PrintTo(stdout, TaskListText(app.Tasks(), NowMoment()));
  return 0;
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
  int failures = 0;
  int pending = 0;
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
  // Booked runs still end their workers (hang-up, clean-up); they use the
  // engine and the task records, which go with app.
  app.Engine().WaitForWorkers();
  ShutdownLog();
  return failures == 0 ? 0 : 1;
}

int StartScheduler(const TCommandLine& cl, bool desktop) {
  const QString home = Home();
  TSingleInstance instance(home);
  if (!instance.TryLock()) {
    // Another instance runs: wake it when it is ready to listen; while it is
    // still starting nobody answers and this start just ends.
    instance.WakeFirstInstance();
    return 0;
  }
  WarnIfHomeReadOnly(home);
  ProgramFlags().headless = !desktop;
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
  instance.Listen();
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
      PrintTo(stdout, UsageText());
      return 0;
    case TCommandLine::TCommand::kBad:
      PrintTo(stderr, QStringLiteral("zembrel: ") + cl.error + QStringLiteral("\n\n") + UsageText());
      return 2;
    case TCommandLine::TCommand::kList:
      return ListTasks(cl);
    case TCommandLine::TCommand::kRun:
      return RunTasks(cl);
    case TCommandLine::TCommand::kStart:
      break;
  }
  return StartScheduler(cl, desktop);
}

}  // namespace zem
