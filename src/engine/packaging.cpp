#include "engine/packaging.h"

#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <stdexcept>

#include "core/log.h"
#include "core/translate.h"
#include "engine/file_helpers.h"
#include "engine/rotation.h"
#include "engine/temp_archive.h"
#include "platform/platform.h"
#include "zip/vcl_zip.h"

namespace zem {
namespace {

std::vector<std::string> ToStd(const QStringList& list) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(list.size()));
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

QString MessageText(int id) {
  switch (id) {
    case 182:
      return QStringLiteral("Incomplete Zip File");
    case 183:
      return QStringLiteral("Not a valid zip file!");
    case 198:
      return QStringLiteral("Zip Error");
    case 199:
      return QStringLiteral("File is larger than uncompressed size!");
    case 202:
      return QStringLiteral("Could not copy from ");
    case 204:
      return QStringLiteral("Not enough room to write archive");
    case 207:
      return QStringLiteral("Cant write uncompressed file");
    case 208:
      return QStringLiteral("Amount read of uncompressed file is less than originally reported file size");
    default:
      return QStringLiteral("Unknown error Id=") + QString::number(id);
  }
}

zip::TZipAction WriterAction(TCopyAction a) {
  switch (a) {
    case TCopyAction::kReplace:
      return zip::TZipAction::zaReplace;
    case TCopyAction::kFreshen:
      return zip::TZipAction::zaFreshen;
    default:
      return zip::TZipAction::zaUpdate;
  }
}

// The writer set-up of a run, from the task.
void SetUp(zip::TArhVCLZip& w, TRunContext& run) {
  TArhRecord& task = *run.task;
  w.SetZipName(run.zip_name.toStdString());
  w.MultiZipInfo.MultiMode = zip::TMultiMode::mmNone;
  w.TempPath = run.options ? run.options->TempPath.toStdString() : std::string();
  w.Threads = run.options ? run.options->ZipThreads : 0;
  w.ThreadPriority = task.ZipPriority;
  w.PackLevel = task.CompressMetod;
  w.Task = &task;
  w.ZipAction = WriterAction(run.zip_action);
  w.OEMConvert = task.OemConvert;
  w.StoreUnixModes = task.CopyAccessRights;
  w.PackAllBusy = false;
  w.SkipAllBusy = false;
  w.IncludeHiddenFiles = w.IncludeSysFiles = w.IncludeReadOnlyFiles = w.IncludeArchiveFiles = true;
  w.FilesList = ToStd(run.files_list);
  w.SourceFolders = ToStd(run.source_folders);
  w.ExcludeList = ToStd(run.exclude_list);
  w.SourceShareMode = zip::TShareMode::smDenyWrite;
  w.SetStorePaths(task.SavePath);
  w.AddDirEntriesOnRecurse = task.StoreEmptyFolders;
  if (task.StoreEmptyFolders) w.SetStorePaths(true);
  w.SetStoreVolumes(false);
  w.SetRelativePaths(false);
  w.Store83Names = false;
  w.RootDir.clear();
  w.Recurse = task.ProcessSubfolders;
  w.StoreFullPathOnCopy = task.StoreFullPathOnCopy;
  w.ArchiveExt = run.archive_ext.toStdString();
  if (!task.Password.isEmpty()) w.Password = task.Password.str().toStdString();
  w.Encryption = task.ArhEncryption == kArhEncryptionAes256 ? zip::TZipEncryption::kAes256
                                                            : zip::TZipEncryption::kPkware;
  w.ResetArchiveBitOnZip = task.ResetArchiveBitOnZip;
  w.Dispose = task.DeleteFileAfterZip;
  // A packed file counts as backed up, and may be deleted, only once the
  // archive holding it is in place under its final name.
  w.CallerCommits = true;
  w.SkipIfArchiveBitNotSet = task.SkipIfArchiveBitNotSet;

  w.OnTotalPercentDone = [&run](zip::TVCLUnZip&, int percent) {
    if (run.percent_done) run.percent_done(percent);
  };
  w.OnHandleMessage = [&task](zip::TVCLUnZip&, int id, const std::string& msg1, const std::string& msg2,
                              unsigned, int& result) {
    const QString text = msg1.empty() ? MessageText(id) : QString::fromStdString(msg1);
    AddToLog(kLogWarning, task.Number,
             text + QLatin1Char('[') + QString::fromStdString(msg2) + QLatin1Char(']'));
    result = 0;
  };
  w.OnSkippingFile = [&run, &w, &task](zip::TVCLUnZip&, zip::TSkipReason reason, const std::string& fname,
                                       int, bool& retry) {
    // A source reached twice (overlapping masks) goes in once; the second
    // time is said, so that no file seems to vanish without a word.
    if (reason == zip::TSkipReason::srNoOverwrite)
      AddToLog(kLogWarning, task.Number,
               TTr::tr("Файл %1 уже добавлен в архив и повторно не добавляется")
                   .arg(QString::fromStdString(fname)));
    if (reason != zip::TSkipReason::srFileOpenError) return;
    const std::string shown = run.shown_path ? run.shown_path(fname) : fname;
    const TBusyAnswer answer =
        run.busy_file ? run.busy_file(QString::fromStdString(shown)) : TBusyAnswer::kSkip;
    retry = answer == TBusyAnswer::kRetry;
    w.SourceShareMode = run.busy.deny_write ? zip::TShareMode::smDenyWrite : zip::TShareMode::smDenyNone;
  };
  // A source the writer cannot find or open by its name any more (gone
  // since the walk, or a path longer than the system takes) must never
  // vanish from the backup without a word.
  w.OnNoSuchFile = [&task, &run](zip::TVCLZip&, const std::string& fname) {
    AddToLog(kLogWarning, task.Number,
             TTr::tr("Файл %1 не найден или не может быть открыт и не будет добавлен в архив")
                 .arg(QString::fromStdString(run.shown_path ? run.shown_path(fname) : fname)));
  };
  w.OnSpecialFile = [&task, &run](zip::TVCLZip&, const std::string& fname, platform::TSpecialKind kind) {
    AddToLog(kLogWarning, task.Number,
             SpecialFileText(QString::fromStdString(run.shown_path ? run.shown_path(fname) : fname), kind));
  };
  w.OnEndZip = [&run, &w](zip::TVCLZip&, const std::string& fname, int64_t, int64_t, int64_t) {
    if (run.end_zip) run.end_zip(QString::fromStdString(run.shown_path ? run.shown_path(fname) : fname));
    w.SourceShareMode = run.busy.deny_write ? zip::TShareMode::smDenyWrite : zip::TShareMode::smDenyNone;
  };
  w.OnStartZip = [&task, &w, &run](zip::TVCLZip&, const std::string& fname, zip::TZipHeaderInfo& header,
                                   bool&) {
    const std::string shown = run.shown_path ? run.shown_path(fname) : fname;
    task.NextFileToProcess = QString::fromStdString(shown);
    // A whole path is stored as the share names it, "server/share/...",
    // never as the place it is mounted.
    if (task.StoreFullPathOnCopy && w.StorePaths() && shown != fname)
      header.SetDirectory(
          shown.substr(shown.find_first_not_of('/'), shown.rfind('/') + 1 - shown.find_first_not_of('/')));
    if (task.StoreFullPathOnCopy || !w.StorePaths()) return;
    std::string folder = fname.substr(0, fname.rfind('/') + 1);
    header.SetDirectory(zip::RelativeToSourceFolder(folder, w.SourceFolders, /*exact_search=*/true));
  };
}

}  // namespace

void TRunContext::CancelZip() {
  if (writer) writer->CancelZip();
}

QString StoredFolder(const QString& file_folder, const QStringList& source_folders) {
  return QString::fromStdString(
      zip::RelativeToSourceFolder(file_folder.toStdString(), ToStd(source_folders), /*exact_search=*/true));
}

int PackWithWriter(TRunContext& run) {
  TArhRecord& task = *run.task;
  const QString final_name = run.zip_name;
  const bool is_new = !platform::PathExists(final_name.toStdString());
  std::optional<TTempArchiveName> temp;
  if (is_new) {
    temp.emplace(final_name, task.Number);
    run.zip_name = temp->path();
  }
  zip::TArhVCLZip writer;
  SetUp(writer, run);
  writer.DoProcessMessages = true;
  run.writer = &writer;
  int count = 0;
  try {
    count = writer.Zip();
  } catch (...) {
    run.writer = nullptr;
    throw;
  }
  run.writer = nullptr;
  // A stopped run finishes nothing: the files keep their archive attribute
  // and are not deleted, and the unfinished new archive goes.
  if (task.StopTask) {
    if (is_new) (void)platform::RemoveFile(temp->path().toStdString());
    return count;
  }
  if (is_new) {
    run.zip_name = final_name;
    if (!QFileInfo(temp->path()).isFile()) return count;
    {
      // Another writer (another machine backing up into the same folder)
      // may have put an archive under the final name meanwhile: it is never
      // replaced, and this run's sources stay as they are.
      const platform::Status s =
          platform::RenameNoReplace(temp->path().toStdString(), final_name.toStdString());
      if (!s.ok()) {
        (void)platform::RemoveFile(temp->path().toStdString());
        throw std::runtime_error(
            TTr::tr("Архив не может получить свое имя %1: %2")
                .arg(final_name, s.code() == EEXIST ? TTr::tr("файл с этим именем уже существует")
                                                    : QString::fromStdString(s.message()))
                .toStdString());
      }
    }
  }
  writer.FinishFiles();
  return count;
}

}  // namespace zem
