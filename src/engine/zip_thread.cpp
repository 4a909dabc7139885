#include "engine/zip_thread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/program_flags.h"
#include "core/translate.h"
#include "engine/archive_naming.h"
#include "engine/copy_mode.h"
#include "engine/ext_archiver.h"
#include "engine/file_helpers.h"
#include "engine/packaging.h"
#include "engine/restore.h"
#include "engine/rotation.h"
#include "engine/run_programs.h"
#include "engine/source_busy_file.h"
#include "engine/source_selection.h"
#include "engine/targets.h"
#include "engine/temp_archive.h"
#include "platform/file_stream.h"
#include "platform/process.h"

namespace zem {
namespace {

// The share part of a path that does not exist yet; connected with the
// task's credentials. Logs the failure and its reason with the task's number.
void ConnectShareOf(const TArhRecord& task, const QString& path) { (void)ConnectTaskShare(task, DrivePart(path)); }

QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// The message of the exception being handled.
QString CurrentErrorText() {
  // Rethrows the current exception to sort it by type, so this may be called only from inside a
  // catch block: with no exception being handled, a bare throw ends the program.
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return TTr::tr("Неизвестная ошибка");
  }
}

// One run on its own thread.
class TZipThread {
 public:
  // ctx_ is built from options_, and members are initialised in the order of their declaration, so
  // options_ has to stay declared before ctx_.
  TZipThread(TRunEngine& engine, TArhRecord& task, TMoment start)
      : engine_(engine), task_(task), start_time_(start), options_(engine.Options()), ctx_(task, options_) {}

  void Run();

 private:
  void PackingStep(TRunResult& r);
  void Delivery(TRunResult& r);
  // Reads the new archive back whole; false (with the damage logged) when
  // an entry does not come back as written.
  bool VerifyNewArchive(const QString& path);
  TProgramRun ProgramOf(bool before);
  void ConnectProgramShare(const TProgramRun& p);
  void TotalPercentDone(int percent);
  void EndZip(const QString& file);
  void Throttle(int ms);
  TBusyAnswer BusyFile(const QString& file);

  TRunEngine& engine_;
  TArhRecord& task_;
  TMoment start_time_;
  const TOptions options_;  // the options as they were when the run started
  TRunContext run_;
  TCopyContext ctx_;
  bool conditions_met_ = false;
  TExtArhInfo ext_info_;
};

// With StopOnlyCPULoad the delay applies only from the limit upwards: with StopCPUPercent at 50, a
// load of 49 returns at once and 50 sleeps. Without a CpuLoad service the load counts as 0, so a
// positive limit means no delay at all.
void TZipThread::Throttle(int ms) {
  if (ms <= 0) return;
  if (task_.StopOnlyCPULoad) {
    const int load = engine_.Services().CpuLoad ? engine_.Services().CpuLoad() : 0;
    if (load < task_.StopCPUPercent) return;
  }
  QThread::msleep(static_cast<unsigned long>(ms));
}

// Pause holds the run here, stop ends it here; a rising percentage is shown
// and may slow the run down.
void TZipThread::TotalPercentDone(int percent) {
  // One refresh request per pause is enough; without this flag a new one would be queued every
  // half second.
  bool asked_redraw = false;
  while (!task_.StopTask && task_.PauseTask) {
    if (!asked_redraw) {
      engine_.RequestRefresh(task_);
      asked_redraw = true;
    }
    // The flags are polled, so a resume or a stop is noticed after up to half a second.
    QThread::msleep(500);
  }
  // Tested after the pause loop because a stop also ends a pause. Nothing is thrown here:
  // CancelZip passes the request on through run_, and the caller gets control back.
  if (task_.StopTask) {
    run_.CancelZip();
    return;
  }
  // Repeated or falling values are dropped: after 40, another 40 or a 35 neither redraws nor
  // sleeps. A new phase must therefore set PercentDone back to 0 first, as CopyArchiveToFolder
  // does.
  if (percent > task_.PercentDone) {
    task_.PercentDone = percent;
    engine_.RequestRefresh(task_);
    Throttle(task_.StopOnPercent);
  }
}

void TZipThread::EndZip(const QString& file) {
  task_.LastProcessedFile = file;
  // The busy-file state lives in run_.busy, while the copy code reads deny_write from ctx_. The
  // value is copied over after each call that is given run_.busy, here and in BusyFile, so that
  // both agree.
  EndOfSourceFile(run_.busy);
  ctx_.deny_write = run_.busy.deny_write;
  Throttle(task_.StopOnAfterFile);
}

// A source that could not be opened. Only another program writing it is a
// question of sharing, for the prompt; a file that cannot be read at all
// (no permission, gone meanwhile) would fail every retry, so it is skipped
// at once with its reason.
TBusyAnswer TZipThread::BusyFile(const QString& file) {
  TBusyAnswer answer = TBusyAnswer::kSkip;
  platform::TReadFile probe;
  // A file known to be busy is not probed and counts as Ok. Otherwise a trial open decides: if it
  // succeeds now, the file still goes to the prompt, where a retry can work; if it fails, its
  // error code supplies the reason for the log.
  const platform::Status s =
      SourceIsBusy(file, run_.busy) ? platform::Status::Ok() : probe.Open(LocalPath(file).toStdString());
  if (s.ok()) {
    answer = AskBusyFile(task_, file, run_.busy, engine_.Services().BusyFilePrompt);
  } else {
    AddToLog(kLogWarning, task_.Number,
             TTr::tr("Файл %1 не может быть прочитан (%2). Файл пропущен.").arg(file, ReasonText(s.code())));
  }
  ctx_.deny_write = run_.busy.deny_write;
  return answer;
}

// With no command set, the rest of the description keeps its defaults, and ConnectProgramShare
// tests for just that. The tokens include run_.zip_name, so Run has to set the archive name before
// it calls this.
TProgramRun TZipThread::ProgramOf(bool before) {
  TProgramRun p;
  p.command = before ? task_.BeforeRun : task_.AfterRun;
  if (p.command.isEmpty()) return p;
  p.parameters = before ? task_.BeforeRunParam : task_.AfterRunParam;
  p.folder = before ? task_.BeforeRunDir : task_.AfterRunDir;
  p.tokens = RunTokensOf(task_, run_.zip_name, options_.TempPath);
  p.pause_seconds = before ? task_.RunBeforWaiting : task_.RunAfterWaiting;
  p.wait_seconds = before ? task_.BeforeRunWait : task_.AfterRunWait;
  p.window = before ? task_.BeforeRunWindow : task_.AfterRunWindow;
  p.before = before;
  p.redraw = [this] { engine_.RequestRefresh(task_); };
  return p;
}

// The program's folder may be on a share that is not connected yet.
void TZipThread::ConnectProgramShare(const TProgramRun& p) {
  if (p.command.isEmpty()) return;
  const QString program = ProgramPath(p);
  // A bare program name without "/" has no folder to look for, so no share is connected for it.
  if (program.contains(QLatin1Char('/')) && !PathExists(FolderOf(program))) ConnectShareOf(task_, program);
}

void TZipThread::Run() {
  platform::SetCurrentThreadPriority(task_.ZipPriority);
  const TRunServices& services = engine_.Services();
  if (options_.EnableSound && services.Beep) services.Beep();

  TRunResult r;
  r.task = &task_;
  r.start_time = start_time_;
  // Whatever fails below, the run is still booked: a task left marked
  // started would never run again.
  bool escaped = false;  // the preparation failed: nothing is packed
  bool copy_mode = false;
  bool external = false;
  task_.DialOk = true;
  try {
    conditions_met_ = RunConditionsMet(task_);
    if (task_.CheckDial && conditions_met_) {
      if (services.DialUp) {
        task_.DialOk = services.DialUp(task_);
      } else {
        AddToLog(kLogError, task_.Number, TTr::tr("Удаленное соединение недоступно в этой сборке программы"));
        task_.DialOk = false;
      }
    }

    run_.archive_ext = QStringLiteral(".zip");
    task_.WasError = false;
    copy_mode = task_.ArchiveOrCopy == 1;
    // Copy mode neither attaches nor uses an external archiver. The record's
    // settings belong to the main thread, so the run keeps that to itself.
    if (copy_mode) run_.archive_ext.clear();
    external = !task_.UseInnerZip && task_.ExecuteZip && !copy_mode;
    r.inner_zip = !external;
    if (external) {
      ext_info_ = LoadExtArhInfo(task_.UseExtArh, task_.Number, engine_.Tasks().HomeFolder());
      run_.archive_ext = QLatin1Char('.') + ext_info_.Ext;
    }
  } catch (...) {
    escaped = true;
    r.error_text = CurrentErrorText();
    AddToLog(kLogError, task_.Number, r.error_text);
  }

  try {
    if (!escaped) {
      run_.zip_name = MainArchivePath(task_, run_.archive_ext, NowMoment());
      run_.task = &task_;
      run_.options = &options_;
      run_.percent_done = [this](int p) { TotalPercentDone(p); };
      run_.end_zip = [this](const QString& f) { EndZip(f); };
      run_.busy_file = [this](const QString& f) { return BusyFile(f); };
      {
        const TWriterSourceLists lists = WriterSourceLists(task_, /*builtInWriter=*/!external && !copy_mode);
        run_.files_list = lists.FilesList;
        run_.source_folders = lists.SourceFolders;
        run_.exclude_list = lists.ExcludeList;
      }
      task_.NextFileToProcess = QString();
      task_.LastProcessedFile = QString();
      if (task_.DeleteFileAfterZip)
        AddToLog(kLogWarning, task_.Number,
                 TTr::tr("ИСХОДНЫЕ ФАЙЛЫ БУДУТ УДАЛЕНЫ В СООТВЕТСТВИИ С НАСТРОЙКОЙ"));
      // The before-program's share is connected whether or not the run goes on.
      const TProgramRun before = ProgramOf(/*before=*/true);
      ConnectProgramShare(before);
      // Every failed run carries its cause into the judging line.
      if (!conditions_met_) {
        r.error_text = TTr::tr("Условия исполнения задания не выполнены. Задание не будет выполняться");
        AddToLog(kLogError, task_.Number, r.error_text);
      } else if (!task_.DialOk) {
        r.error_text = TTr::tr("Соединение не выполненно. Задание будет прервано");
        AddToLog(kLogError, task_.Number, r.error_text);
        conditions_met_ = false;
      } else {
        RunExternalProgram(before, task_);
        RetestSourceShares(task_);
        const QString target = task_.Target;
        if (task_.ExecuteZip && !target.isEmpty() && !PathExists(target) && !ForceFolder(target))
          ConnectShareOf(task_, target);
        PackingStep(r);
      }
    }
  } catch (...) {
    // An error outside the packing step, or one of a kind the packing step
    // does not take: the run still completes below.
    r.error_text = CurrentErrorText();
    AddToLog(kLogError, task_.Number, r.error_text);
    r.made = false;
    r.count = 0;
  }

  try {
    if (r.made && r.count > 0) Delivery(r);
  } catch (...) {
    AddToLog(kLogError, task_.Number, CurrentErrorText());
  }

  try {
    if (!task_.StopTask) {
      const TProgramRun after = ProgramOf(/*before=*/false);
      ConnectProgramShare(after);
      RunExternalProgram(after, task_);
    }
  } catch (...) {
    AddToLog(kLogError, task_.Number, CurrentErrorText());
  }

  r.archive_name = run_.zip_name;
  r.exit_code = run_.ext_exit_code;
  // Once booked, the task is no longer started and the window may edit or
  // delete its record: the hang-up works on a copy taken before.
  std::unique_ptr<TArhRecord> dial;
  if (task_.CheckDial && task_.RasHangUp && services.HangUp) dial = std::make_unique<TArhRecord>(task_);
  engine_.CompleteRun(r);

  if (dial) services.HangUp(*dial);
  if (options_.EnableSound && services.Beep) services.Beep();
}

void TZipThread::PackingStep(TRunResult& r) {
  r.count = 0;
  try {
    if (!task_.ExecuteZip) {
      r.count = -1;
      r.made = true;
      return;
    }
    // An empty Target would put the archive into the root folder.
    if (task_.Target.str().trimmed().isEmpty())
      throw std::runtime_error(
          TTr::tr("Не указана папка для архивов (Target): архив не создан").toStdString());
    // Packing without the password the task asks for would leave the
    // files open to anyone.
    if (task_.Password.isEmpty() && !task_.PasswordKept.isEmpty())
      throw std::runtime_error(
          TTr::tr("Пароль на архив не удалось прочитать из файла заданий: введите его снова").toStdString());
    if (!AnyFileToArchive(task_)) {
      const QString none = TTr::tr("Архивация не будет производиться - нет файлов для архивации");
      AddToLog(kLogError, task_.Number, none);
      r.count = 0;
      r.made = task_.SkipIfArchiveBitNotSet && task_.ResetArchiveBitOnZip;
      if (!r.made) r.error_text = none;
      return;
    }
    AddToLog(kLogInfo, task_.Number, TTr::tr("Архивация будет производиться - файлы для архивации имеются"));
    const QString name = run_.zip_name;
    // A share that is still not reachable is never written on the local disk.
    if (!PathToOpen(name).reachable()) throw std::runtime_error(ShareErrorText(name).toStdString());
    bool replace_old = false;  // the new archive takes the old one's place once complete
    if (PathExists(name)) {
      AddToLog(kLogWarning, task_.Number, TTr::tr("Файл архива (%1) уже существует").arg(DescribeFile(name)));
      if (task_.IfArhiveExistDeleteOld) {
        AddToLog(kLogWarning, task_.Number,
                 TTr::tr("Файл архива (%1) будет удален и создан новый архив").arg(DescribeFile(name)));
        replace_old = true;
      } else {
        switch (task_.IfArhiveExistAction) {
          case 0:
            run_.zip_action = TCopyAction::kUpdate;
            AddToLog(kLogWarning, task_.Number,
                     TTr::tr("В файл архива (%1) будут добавлены новые файлы и обновлены старые если "
                             "менялись (Update)")
                         .arg(DescribeFile(name)));
            break;
          case 1:
            run_.zip_action = TCopyAction::kReplace;
            AddToLog(
                kLogWarning, task_.Number,
                TTr::tr("В файл архива (%1) будут добавлены новые файлы и обновлены все старые даже если не "
                        "менялись (Replace)")
                    .arg(DescribeFile(name)));
            break;
          case 2:
            run_.zip_action = TCopyAction::kFreshen;
            AddToLog(
                kLogWarning, task_.Number,
                TTr::tr(
                    "В файл архива (%1) будут обновлены старые файлы новые добавляться не будут (Refresh)")
                    .arg(DescribeFile(name)));
            break;
          default:
            break;
        }
      }
    }
    const QString folder = FolderOf(name);
    // A folder that cannot be made fails the packing step, which names the archive.
    if (!folder.isEmpty() && !PathExists(folder)) (void)ForceFolder(folder);
    if (task_.ArchiveOrCopy == 1) {
      ctx_.action = run_.zip_action;
      ctx_.deny_write = run_.busy.deny_write;
      ctx_.percent_done = [this](int p) { TotalPercentDone(p); };
      ctx_.end_file = [this](const QString& f) { EndZip(f); };
      ctx_.busy_file = [this](const QString& f) { return BusyFile(f); };
      r.count = CopySourceFiles(ctx_, run_.zip_name, replace_old);
      r.made = PathExists(run_.zip_name);
    } else {
      // The packers open names as the system does: shares through their
      // mounts. A replacement is made under the temporary name first.
      std::optional<TTempArchiveName> temp;
      if (replace_old) temp.emplace(name, task_.Number);
      const QString fresh = replace_old ? temp->path() : name;
      const TLocalSourceLists opened =
          LocalWriterLists({run_.files_list, run_.source_folders, run_.exclude_list});
      const TWriterSourceLists& local = opened.lists;
      const QString local_name = QString::fromStdString(PathToOpen(fresh).native);
      if (r.inner_zip) {
        // The writer works on the names it opens; the run keeps the shown ones.
        const TWriterSourceLists shown{run_.files_list, run_.source_folders, run_.exclude_list};
        auto restore = [&] {
          run_.shown_path = nullptr;
          run_.zip_name = name;
          run_.files_list = shown.FilesList;
          run_.source_folders = shown.SourceFolders;
          run_.exclude_list = shown.ExcludeList;
        };
        run_.zip_name = local_name;
        run_.files_list = local.FilesList;
        run_.source_folders = local.SourceFolders;
        run_.exclude_list = local.ExcludeList;
        run_.shown_path = [&opened](const std::string& f) { return opened.Shown(f); };
        try {
          r.count = PackWithWriter(run_);
        } catch (...) {
          restore();
          throw;
        }
        restore();
      } else {
        run_.ext_exit_code = 0;
        TExtArchiverJob job;
        job.archive = local_name;
        job.action = run_.zip_action;
        job.recurse = task_.ProcessSubfolders;
        job.pack_level = task_.CompressMetod;
        job.files = local.FilesList;
        job.excludes = local.ExcludeList;
        TExtArchiverHooks hooks;
        hooks.redraw = [this] { engine_.RequestRefresh(task_); };
        hooks.shutting_down = [] { return ProgramFlags().exiting.load(); };
        r.count = RunExternalArchiver(task_, options_, ext_info_, job, &run_.ext_exit_code, hooks);
      }
      r.made = IsFile(name);
      if (!r.made && !r.inner_zip)
        r.error_text = TTr::tr("Файл архива не создан при проведении внешней архивации");
      // Read back before anything trusts it: a replacement before it takes
      // the old archive's place, every archive before rotation thins out the
      // older ones.
      if (r.inner_zip && task_.VerifyAfterZip && IsFile(fresh) && !task_.StopTask) {
        if (!VerifyNewArchive(fresh)) {
          if (replace_old) (void)DeletePath(fresh);  // best effort: the error raised names the archive
          throw std::runtime_error(
              TTr::tr("Архив поврежден, старые архивы сохранены: %1").arg(DescribeFile(name)).toStdString());
        }
        r.verified = true;
      }
      if (replace_old) {
        // Without a new archive the old one stays: never nothing, and never
        // an empty archive for a run that packed no file.
        r.made = !task_.StopTask && IsFile(fresh);
        if (r.made && r.count <= 0) {
          (void)DeletePath(fresh);  // an empty replacement is of no use; a left one is replaced next time
          r.made = IsFile(name);
          r.count = 0;
        } else if (r.made) {
          platform::Status discarded;
          const platform::Status s = ReplaceWithNew(fresh, name, options_.DeleteinRecucledBin, &discarded);
          if (!s.ok()) throw std::runtime_error(FailureText(s.code(), s.message()).toStdString());
          if (!discarded.ok())
            AddToLog(
                kLogError, task_.Number,
                TTr::tr("Файл не может быть удален ") + FailureText(discarded.code(), discarded.message()));
        }
      }
    }
  } catch (const std::exception& e) {
    QString message = QString::fromUtf8(e.what());
    const qsizetype crlf = message.indexOf(QStringLiteral("\r\n"));
    if (crlf >= 0) message.remove(crlf, 2);
    r.error_text = message + QStringLiteral(" (Last processed file: ") +
                   Quoted(task_.LastProcessedFile.get()) + QStringLiteral(" Next file to process: ") +
                   Quoted(task_.NextFileToProcess.get()) + QLatin1Char(')');
    r.made = false;
    r.count = 0;
  }
}

bool TZipThread::VerifyNewArchive(const QString& path) {
  AddToLog(kLogInfo, task_.Number, TTr::tr("Проверка архива %1").arg(DescribeFile(path)));
  TReadSettings settings = TaskReadSettings(task_);
  settings.threads = options_.ZipThreads;
  const TVerifyReport report = VerifyArchive(PathToOpen(path).native, settings);
  if (report.ok()) {
    AddToLog(kLogInfo, task_.Number, TTr::tr("Архив проверен: ошибок нет (записей: %1)").arg(report.entries));
    return true;
  }
  if (!report.error.empty())
    AddToLog(kLogError, task_.Number,
             TTr::tr("Архив не читается: %1").arg(QString::fromStdString(report.error)));
  for (const TEntryProblem& p : report.damaged)
    AddToLog(kLogError, task_.Number,
             TTr::tr("Архив поврежден: %1: %2").arg(QString::fromStdString(p.name), QString::fromStdString(p.reason)));
  return false;
}

void TZipThread::Delivery(TRunResult& r) {
  const TMoment now = NowMoment();
  const QString archive = run_.zip_name;
  const QString* folders[] = {&task_.Target2.str(), &task_.Target3.str(), &task_.Target4.str()};
  for (int k = 0; k < 3; ++k) {
    if (folders[k]->isEmpty()) continue;
    TFurtherTarget target;
    target.folder = *folders[k];
    target.name = AdditionalArchivePath(task_, k + 2, run_.archive_ext, now);
    target.prefix = k == 0 ? task_.FileMsk2_Prefix : (k == 1 ? task_.FileMsk3_Prefix : task_.FileMsk4_Prefix);
    target.date_template = k == 0 ? task_.FileMsk2_ArhDateFormat
                                  : (k == 1 ? task_.FileMsk3_ArhDateFormat : task_.FileMsk4_ArhDateFormat);
    target.kind = k == 0 ? task_.WhatDeep2 : (k == 1 ? task_.WhatDeep3 : task_.WhatDeep4);
    target.depth = k == 0 ? task_.Deep2 : (k == 1 ? task_.Deep3 : task_.Deep4);
    const QString target_folder = FolderOf(target.name);
    if (!PathExists(target_folder) && !ForceFolder(target_folder)) ConnectShareOf(task_, target_folder);
    ctx_.percent_done = [this](int p) { TotalPercentDone(p); };
    QString error;
    bool ok = false;
    try {
      ok = DeliverToFurtherTarget(ctx_, archive, run_.archive_ext, target, &error);
    } catch (...) {
      // A copy that raised has not cleaned up after itself.
      const QString partial = TemporaryCopyName(target.name);
      if (PathExists(partial)) (void)DeletePath(partial);  // best effort: the error below is logged
      ok = false;
      error = TTr::tr("Ошибка при копировании архива в директорию ") + Quoted(target.folder);
      AddToLog(kLogError, task_.Number, error);
    }
    if (!ok) {
      if (error.isEmpty())
        error = TTr::tr("Ошибка при копировании архива в директорию ") + Quoted(target.folder);
      r.error_text = error;
      r.made = false;
      r.count = 0;
    }
  }
  if (task_.CopyToFtp) {
    // The FTP step logs its own start and outcome lines.
    QString error;
    bool ok = false;
    if (engine_.Services().UploadFile) {
      try {
        ok = engine_.Services().UploadFile(task_, QString::fromStdString(PathToOpen(archive).native),
                                           run_.archive_ext, now, &error);
      } catch (...) {
        // The step logs its own failures; one that raised has not.
        ok = false;
        error = TTr::tr("Ошибка копирования файла на FTP сервер:  ") + Quoted(task_.HostTxt);
        AddToLog(kLogError, task_.Number, error);
      }
    } else {
      error = TTr::tr("Ошибка копирования файла на FTP сервер:  ") + Quoted(task_.HostTxt) +
              TTr::tr(" [загрузка по FTP недоступна в этой сборке программы]");
      AddToLog(kLogError, task_.Number, error);
    }
    if (!ok) {
      if (error.isEmpty())
        error = TTr::tr("Ошибка копирования файла на FTP сервер:  ") + Quoted(task_.HostTxt);
      r.error_text = error;
      r.made = false;
      r.count = 0;
    }
  }
  QString main_folder = task_.Target;
  while (main_folder.size() > 1 && main_folder.endsWith(QLatin1Char('/'))) main_folder.chop(1);
  RotateArchives(main_folder, task_.FileMsk_Prefix, run_.archive_ext, task_.FileMsk_ArhDateFormat, archive,
                 task_.Number, task_.WhatDeep1, task_.DeleteWhenArhivMoreThan, options_.DeleteinRecucledBin);
}

}  // namespace

// The list and the options are kept as references, and the destructor still goes through the list,
// so both must outlive the engine.
TRunEngine::TRunEngine(TArhList& tasks, TOptions& options, QObject* parent)
    : QObject(parent), tasks_(tasks), options_(options) {}

// Workers hold a reference to the engine, so none may still be running when its members go.
TRunEngine::~TRunEngine() { StopAndJoinWorkers(); }

// Ended workers are moved out under the lock and joined after it is released, so other users of
// the list are not held up. Each one has to be joined, since destroying a std::thread that is
// still joinable ends the program.
void TRunEngine::JoinEndedThreads() {
  std::vector<TWorkerThread> ended;
  {
    std::lock_guard<std::mutex> lock(workers_mutex_);
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (it->ended->load()) {
        ended.push_back(std::move(*it));
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& w : ended) w.thread.join();
}

void TRunEngine::StartWorker(TArhRecord& task, TMoment start_time) {
  JoinEndedThreads();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto* worker = new TZipThread(*this, task, start_time);
  {
    std::lock_guard<std::mutex> lock(workers_mutex_);
    ++workers_;
    threads_.push_back(TWorkerThread{std::thread([this, worker, ended] {
                                       std::unique_ptr<TZipThread> own(worker);
                                       try {
                                         own->Run();
                                       } catch (...) {
                                         // Nothing may leave a worker; the run has been booked by now.
                                       }
                                       own.reset();
                                       std::lock_guard<std::mutex> count_lock(workers_mutex_);
                                       --workers_;
                                       ended->store(true);
                                       workers_cv_.notify_all();
                                     }),
                                     ended});
  }
  emit WorkersChanged(RunningWorkers());
}

int TRunEngine::RunningWorkers() const {
  std::lock_guard<std::mutex> lock(workers_mutex_);
  return workers_;
}

// Waits without serving events. On the engine's own thread a worker's blocking booking would then
// never be handled and the wait would not end; StopAndJoinWorkers is the form for that thread.
void TRunEngine::WaitForWorkers() {
  {
    std::unique_lock<std::mutex> lock(workers_mutex_);
    workers_cv_.wait(lock, [this] { return workers_ == 0; });
  }
  JoinEndedThreads();
}

void TRunEngine::StopAndJoinWorkers() {
  if (RunningWorkers() > 0) {
    // Nothing new may start from a booking (a chained task) from now on.
    ProgramFlags().exiting = true;
    for (int i = 0; i < tasks_.Count(); ++i) {
      TArhRecord* t = tasks_.Item(i);
      if (!t || !t->IsStarted) continue;
      t->PauseTask = false;
      t->StopTask = true;
    }
    // The workers' last calls (the booking, a busy-file question) run on
    // this thread: keep serving them while waiting.
    const bool serve = QCoreApplication::instance() && QThread::currentThread() == thread();
    std::unique_lock<std::mutex> lock(workers_mutex_);
    while (workers_ > 0) {
      if (serve) {
        // Released while events are handled: the handlers may ask for the worker count, and an
        // ending worker needs the lock to count itself out.
        lock.unlock();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        lock.lock();
      }
      // The wait is cut to 20 ms so that the loop soon gets back to the events that the workers
      // may be waiting for.
      workers_cv_.wait_for(lock, std::chrono::milliseconds(20), [this] { return workers_ == 0; });
    }
  }
  JoinEndedThreads();
}

// Queued, so a worker goes on at once and the list is touched on the engine's thread only.
void TRunEngine::RequestRefresh(TArhRecord& task) {
  TArhRecord* t = &task;
  QMetaObject::invokeMethod(
      this,
      [this, t] {
        // The record may have been deleted before the queued call runs, so the pointer is looked
        // up in the list before it is used.
        if (tasks_.IndexOf(t) >= 0) tasks_.RefreshTask(*t);
      },
      Qt::QueuedConnection);
}

// Books one run at a time. A blocking call queued to the current thread would never return, so
// that case is called directly. result is passed by reference, which holds because the worker
// waits here until the booking is over.
void TRunEngine::CompleteRun(const TRunResult& result) {
  std::lock_guard<std::mutex> lock(completion_lock_);
  if (QThread::currentThread() == thread()) {
    TaskRunFinished(result);
    return;
  }
  QMetaObject::invokeMethod(
      this, [this, &result] { TaskRunFinished(result); }, Qt::BlockingQueuedConnection);
}

void TRunEngine::ApplyErrorAction(TArhRecord& task, TMoment start_time) {
  if (!task.AutoStart) return;
  switch (task.Action) {
    case 0: {
      task.IsActive = false;
      task.NextArh = 0;
      if (task.LastResult == kLastResultFailed) task.LastResult = kLastResultDeactivated;
      // The task will never run again by itself: that is an error the user
      // must see, with what caused it.
      QString line = TTr::tr("Задание дезактивировано");
      if (!task.LastError.isEmpty()) line += QStringLiteral(" [") + task.LastError + QLatin1Char(']');
      AddToLog(kLogError, task.Number, line);
      emit TaskDeactivated(&task);
      break;
    }
    case 1: {
      const TMoment last = task.LastArh;
      task.LastArh = start_time;
      tasks_.ComputeNextRun(task);
      task.LastArh = last;
      AddToLog(kLogError, task.Number,
               task.IsActive ? TTr::tr("Задание будет отложено по расписанию")
                             : TTr::tr("Задание невозможно отложить по расписанию"));
      break;
    }
    case 2:
      task.NextArh = task.NextArh + task.RepeatMin / 1440.0;
      AddToLog(kLogInfo, task.Number, TTr::tr("Задание будет повторено через %1 минут").arg(task.RepeatMin));
      break;
    default:
      break;
  }
}

namespace {

// The text of a composed log line after its stamp, task number and tag.
QString LineText(const QString& line) {
  const qsizetype tag = line.indexOf(QRegularExpression(QStringLiteral("\\]\\[[EWI]\\] ")));
  return tag < 0 ? line : line.mid(tag + 5);
}

QString OneLine(QString text) {
  text.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
  return text.trimmed();
}

}  // namespace

void TRunEngine::BookOutcome(TArhRecord& t, const TRunResult& r, bool success, const QString& archive,
                             const QString& last_line) {
  t.LastAttempt = r.start_time;
  t.LastResult = success ? kLastResultSuccess : kLastResultFailed;
  const double seconds = (NowMoment() - r.start_time) * 86400.0;
  t.LastDuration = seconds > 0 && seconds < 1e9 ? static_cast<int>(seconds + 0.5) : 0;
  if (success) {
    t.LastError.clear();
    const QFileInfo fi(archive);
    if (r.count != -1) t.LastArchiveBytes = fi.isFile() ? fi.size() : 0;
    return;
  }
  QString reason = OneLine(r.error_text);
  // The packing step's note of where it stood says nothing when it had not
  // begun: the reason a user reads is shorter without it.
  static const QString kNowhere = QStringLiteral(" (Last processed file: \"\" Next file to process: \"\")");
  if (reason.endsWith(kNowhere)) reason.chop(kNowhere.size());
  if (reason.isEmpty()) reason = OneLine(LineText(last_line));
  if (reason.isEmpty()) reason = TTr::tr("Ошибка при выполнении задания");
  t.LastError = reason;
}

void TRunEngine::TaskRunFinished(const TRunResult& r) {
  TArhRecord& t = *r.task;
  if (t.AutoStart) {
    for (int i = 0; i < tasks_.Count(); ++i) {
      TArhRecord& c = *tasks_.Item(i);
      if (c.ArhPeriod_PeriodID != 6 || c.ExecuteAfter != t.Number || c.IsEdited) continue;
      const bool due = c.ExecuteAfterKind == 0 || (c.ExecuteAfterKind == 1 && r.made) ||
                       (c.ExecuteAfterKind == 2 && !r.made);
      if (!due) continue;
      tasks_.ComputeNextRun(c, TPlanReason::kChainStart);
      tasks_.RefreshTask(c);
    }
  }
  auto save = [this, &t] {
    const platform::Status s = tasks_.SaveTask(t);
    if (!s.ok()) AddToLog(kLogError, t.Number, QString::fromStdString(s.message()));
  };
  if (t.StopTask) {
    tasks_.ComputeNextRun(t);
    tasks_.RefreshTask(t);
    t.IsStarted = false;
    save();
    AddToLog(kLogWarning, t.Number, TTr::tr("Задание прервано"));
    emit RunBooked(&t, false);
    return;
  }
  QString last_line;
  bool success = false;
  if (r.count == -1) {
    last_line = AddToLog(kLogInfo, t.Number, TTr::tr("Задание выполнено (без архивации)"));
    t.LastArh = r.start_time;
    success = true;
  } else {
    success = r.made &&
              (r.count > 0 || (r.inner_zip && (t.SkipIfArchiveBitNotSet ||
                                               (!t.IfArhiveExistDeleteOld && (t.IfArhiveExistAction == 0 ||
                                                                              t.IfArhiveExistAction == 2)))));
    if (success) {
      t.LastArh = r.start_time;
      if (r.inner_zip) {
        last_line = AddToLog(kLogInfo, t.Number,
                             TTr::tr("Задание выполнено ( %1 добавлено)").arg(r.count) +
                                 QStringLiteral(" (") + DescribeFile(r.archive_name) + QLatin1Char(')') +
                                 (r.verified ? TTr::tr(" [архив проверен]") : QString()));
      } else {
        last_line =
            AddToLog(kLogInfo, t.Number,
                     TTr::tr("Задание выполнено с использованием внешнего архиватора %1, файл архива создан")
                             .arg(t.UseExtArh.str() + QStringLiteral(" [Return code=") +
                                  QString::number(r.exit_code) + QLatin1Char(']')) +
                         QStringLiteral(" (") + DescribeFile(r.archive_name) + QLatin1Char(')'));
      }
      if (r.count == 0)
        last_line =
            AddToLog(kLogWarning, t.Number,
                     TTr::tr("Задание считается выполненным, так как в опциях стоит обновить если файл "
                             "существует или использовать архивный бит. В данном случае возможен "
                             "вариант - 0 файлов добавлено"));
    } else {
      t.WasError = true;
      if (r.made)
        last_line =
            AddToLog(kLogError, t.Number, TTr::tr("Ошибка при выполнении задания нет файлов для архивации."));
      else if (t.DialOk)
        last_line =
            AddToLog(kLogError, t.Number,
                     TTr::tr("Ошибка при выполнении задания возможно некорректные данные о источнике и "
                             "архиве...") +
                         QLatin1Char('[') + r.error_text + QLatin1Char(']'));
    }
  }
  // The report attaches the archive: on a share it is read through the mount.
  const TFilePath archive = PathToOpen(r.archive_name);
  BookOutcome(t, r, success, archive.reachable() ? QString::fromStdString(archive.native) : r.archive_name,
              last_line);
  if (services_.NotifyRunEnd)
    services_.NotifyRunEnd(!success, last_line,
                           archive.reachable() ? QString::fromStdString(archive.native) : r.archive_name, t);
  t.IsStarted = false;
  if (t.WasError && (t.ArhPeriod_PeriodID != 7 || t.AutoStart))
    ApplyErrorAction(t, r.start_time);
  else
    tasks_.ComputeNextRun(t);
  t.AutoStart = false;
  tasks_.RefreshTask(t);
  save();
  emit RunBooked(&t, success);
}

}  // namespace zem
