#include "appcore/zembrel_app.h"


#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>
#include <csignal>
#include <cstdio>

#include "appcore/grid_text.h"
#include "appcore/health_monitor.h"
#include "appcore/language.h"
#include "appcore/run_dispatcher.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/options_io.h"
#include "core/program_flags.h"
#include "core/translate.h"
#include "delivery/dial_up.h"
#include "delivery/ftp_upload.h"
#include "delivery/mail_report.h"
#include "delivery/net_message.h"
#include "engine/archive_naming.h"
#include "engine/zip_thread.h"
#include "platform/autostart.h"
#include "platform/platform.h"
#include "platform/session_signals.h"
#include "schedule/cpu_usage.h"
#include "schedule/folder_waiting_box.h"
#include "schedule/next_run.h"
#include "tasks/old_task_file.h"
#include "tasks/task_file.h"

namespace zem {
namespace {

// Names of the external archiver definitions: every *.EMC file (letter case
// ignored, as the Windows program found them), without the extension, in the
// order the system lists them; the home folder's first, then those shipped
// beside the program or in the installed data folder that the home folder
// does not override.
QStringList FindExternalArchivers(const QString& home) {
  QStringList names;
  for (const std::string& folder : platform::ShippedFileFolders(home.toStdString())) {
    QDir dir(QString::fromStdString(folder));
    dir.setNameFilters({QStringLiteral("*.EMC")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Unsorted);
    for (const QFileInfo& fi : dir.entryInfoList())
      if (!names.contains(fi.completeBaseName(), Qt::CaseInsensitive)) names << fi.completeBaseName();
  }
  return names;
}

}  // namespace

TZembrelApp::TZembrelApp(QString home, bool service, bool write_files, QObject* parent)
    : QObject(parent), home_(std::move(home)), service_(service), write_files_(write_files) {
  // The list and the run machinery exist from the start, so callers can
  // connect to them before the start-up work runs; they are filled by it.
  tasks_ = std::make_unique<TArhList>(home_);
  engine_ = std::make_unique<TRunEngine>(*tasks_, options_);
  connect(engine_.get(), &TRunEngine::WorkersChanged, this, &TZembrelApp::WorkersChanged);
  dispatcher_ = std::make_unique<TRunDispatcher>(*tasks_, options_);
  health_ = std::make_unique<THealthMonitor>(*tasks_, options_, write_files_);
}

TZembrelApp::~TZembrelApp() {
  // Watch threads call into the task list: stop them before it goes.
  if (watches_) watches_->UnwatchAll();
  SetWatchTaskHandler({});
  // The desktop's message boxes go with the desktop that lent them.
  if (hooks_.message_presenter) SetMessagePresenter({});
}

TZembrelApp::TCreateResult TZembrelApp::FormCreate(bool start_timer) {
  auto& flags = ProgramFlags();
  if (hooks_.message_presenter) SetMessagePresenter(hooks_.message_presenter);
  flags.service_mode = service_;
  flags.tray_toggling = false;

  // An unreadable options file leaves the defaults in force; the log says why.
  const QString options_path = QDir(home_).filePath(QString::fromLatin1(kOptionsFileName));
  first_start_ = write_files_ && !service_ && !QFileInfo::exists(options_path);
  const bool options_read = options_file_.Open(options_path);
  ReadLanguageOptions(options_file_, &options_);
  SwitchLanguage(options_.Language == 1049 ? 1049 : 2057, home_, &options_);

  ext_archivers_ = FindExternalArchivers(home_);

  {
    const int language = options_.Language;
    const int english_build = options_.IsItEnglishBuild;
    options_ = TOptions();
    options_.Language = language;
    options_.IsItEnglishBuild = english_build;
  }
  flags.exiting = false;
  editing_ = false;
  ReadOptions(options_file_, &options_);
  SetLogOptions(options_);
  // Only a fresh home waits for the message; a stored file without the key
  // keeps its quiet start.
  if (first_start_) options_.TrayHintShown = false;
  if (!options_read) AddToLog(kLogError, 0, options_file_.error());

  platform::Status autostart;
  if (write_files_)
    autostart =
        platform::SetAutostartEntry(options_.RunOnStartUp, QCoreApplication::applicationFilePath().toStdString());

  sampler_ = std::make_unique<TCpuUsageThread>();
  watches_ = std::make_unique<TWaitingBox>();
  watches_->SetHooks(TWaitingBoxHooks{
      [this](TArhRecord& t) { tasks_->ComputeNextRun(t); },
      [this](TArhRecord& t) { tasks_->RefreshTask(t); },
      [this](TArhRecord& t) {
        const platform::Status s = tasks_->SaveTask(t);
        if (!s.ok()) AddToLog(kLogError, t.Number, QString::fromStdString(s.message()));
      },
  });
  dispatcher_->SetSampler(sampler_.get());
  dispatcher_->SetWatches(watches_.get());
  WireRuns();

  if (write_files_) {
    InitLog(home_);
    // Left by a program killed in the middle of a save.
    for (const char* name : {"ArhTasks.bpd", kOptionsFileName})
      platform::RemoveStaleDurableTemps(QDir(home_).filePath(QString::fromLatin1(name)).toStdString());
  }
  AddToLog(kLogInfo, 0, TTr::tr("Загрузка..."));
  if (!autostart.ok())
    AddToLog(kLogWarning, 0,
             TTr::tr("Не удалось изменить запуск при входе в систему: ") + QString::fromStdString(autostart.message()));
  if (service_) AddToLog(kLogInfo, 0, TTr::tr("Программа запущена как сервис"));

  tasks_->SetComputeNextRun([](TArhRecord& t, TPlanReason reason) { ComputeNextRun(t, reason); });
  SetWatchTaskHandler([this](TArhRecord& t) { watches_->WatchTask(t); });

  TCreateResult result = TCreateResult::kRunning;
  if (ShouldConvertOldTaskFile(home_)) {
    result = TCreateResult::kEnd;
    if (!write_files_)
      AddToLog(kLogWarning, 0,
               TTr::tr("Найден файл заданий версии 1.7.X: запустите программу без команды для конвертации"));
    else if (ConvertOldTaskFile(*tasks_, options_) == TConvertResult::kFailed)
      result = TCreateResult::kEndFailed;
  } else if (LoadTasks(*tasks_, options_) == TLoadResult::kDestroyed) {
    result = TCreateResult::kEndFailed;
  }
  if (result != TCreateResult::kRunning) return result;

  ReadSortOptions(options_file_, &options_);
  tasks_->Sort = options_.Sort;
  tasks_->Col = options_.Col;
  tasks_->SUP = options_.SUP;
  if (tasks_->Sort) SortTaskList(*tasks_, NowMoment());

  if (start_timer) {
    dispatcher_->StartTimer();
    health_->Start();
  }
  return TCreateResult::kRunning;
}

void TZembrelApp::WireRuns() {
  TRunServices services;
  services.DialUp = [](TArhRecord& t) { return DialUp(t); };
  services.HangUp = [](TArhRecord& t) { HangUpDial(t); };
  services.UploadFile = [](TArhRecord& t, const QString& archive, const QString& ext, TMoment when,
                           QString* error) {
    QString date_text;
    FtpArchiveName(t, ext, when, &date_text);
    return UploadToFtpStep(archive, t, ext, date_text, error);
  };
  services.NotifyRunEnd = [this](bool failed, const QString& line, const QString& archive, TArhRecord& t) {
    NotifyRunEnd(failed, line, archive, t, options_);
  };
  TCpuUsageThread* sampler = sampler_.get();
  services.CpuLoad = [sampler] { return sampler->LoadPercent(); };
  services.BusyFilePrompt = hooks_.busy_file_prompt;
  // Without a desktop the beep is the terminal's bell, when there is one.
  if (hooks_.beep)
    services.Beep = hooks_.beep;
  else
    services.Beep = [] {
      if (platform::StderrIsTerminal()) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
      }
    };
  engine_->SetServices(std::move(services));
  dispatcher_->SetWorkerFactory([this](TArhRecord& t, TMoment start) { engine_->StartWorker(t, start); });
  connect(engine_.get(), &TRunEngine::RunBooked, dispatcher_.get(), &TRunDispatcher::RunFinished);
  connect(engine_.get(), &TRunEngine::TaskDeactivated, health_.get(), &THealthMonitor::TaskDeactivated);
  connect(engine_.get(), &TRunEngine::RunBooked, health_.get(), &THealthMonitor::RunBooked);
  TNoticeServices notices;
  notices.NetSend = [](const QString& user, const QString& text, int) { NetSendMessage(user, false, text); };
  // Headless there is no pop-up: the notice goes to the log instead.
  if (hooks_.show_notice)
    notices.ShowNotice = hooks_.show_notice;
  else
    notices.ShowNotice = [](TMoment, const QString&, const QString& text, int task) {
      AddToLog(kLogInfo, task, text);
    };
  dispatcher_->SetNotices(std::move(notices));
  if (hooks_.window_visible) dispatcher_->SetWindowVisible(hooks_.window_visible);
  dispatcher_->SetEditing([this] { return editing_; });
}

void TZembrelApp::RefreshExternalArchivers() { ext_archivers_ = FindExternalArchivers(home_); }

void TZembrelApp::MarkTrayHintShown() {
  options_.TrayHintShown = true;
  if (write_files_) (void)WriteTrayHintShown(&options_file_, true);
}

void TZembrelApp::SaveWindowStateQuietly() {
  if (!write_files_) return;
  // The program is ending: nobody is left to tell that the state was not kept.
  (void)SaveWindowState(&options_file_, options_.WindowState);
}

void TZembrelApp::ExitAction() {
  health_->Stop();
  SaveWindowStateQuietly();
  if (sampler_) sampler_->ReleaseSampler();
  if (watches_) watches_->UnwatchAll();
  AddToLog(kLogInfo, 0, TTr::tr("Успешное завершение программы"));
  emit Quit(0);
}

void TZembrelApp::EndSession(int signo) {
  // SIGHUP is the user logging off: a service outlives it.
  if (service_ && signo == SIGHUP) return;
  ProgramFlags().exiting = true;
  if (dispatcher_) dispatcher_->StopTimer();
  health_->Stop();
  if (watches_) watches_->UnwatchAll();
  AddToLog(kLogInfo, 0, TTr::tr("Успешное завершение программы, при завершении работы Windows"));
  emit Quit(0);
}

}  // namespace zem
