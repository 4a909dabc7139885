#include "engine/copy_mode.h"

#include <QThread>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "core/log.h"
#include "core/options.h"
#include "core/translate.h"
#include "engine/archive_naming.h"
#include "engine/copy_internal.h"
#include "engine/file_helpers.h"
#include "engine/rotation.h"
#include "engine/source_selection.h"
#include "engine/temp_archive.h"
#include "platform/acl.h"
#include "platform/dir_list.h"
#include "platform/file_stream.h"
#include "tasks/arh_record.h"

namespace zem {

void DefaultPercentDone(TArhRecord& task, int percent) {
  while (!task.StopTask && task.PauseTask) QThread::msleep(500);
  if (task.StopTask) return;
  if (percent > task.PercentDone) task.PercentDone = percent;
}

QString LastErrorText(int err) {
  QString text;
  switch (err) {
    case ENAMETOOLONG:
      text = QStringLiteral("The filename or extension is too long.");
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      text = QStringLiteral("Access is denied. ");
      break;
    case ENOSPC:
    case EDQUOT:
    case ENOMEM:
      text = QStringLiteral("Not enough storage is available to process this command. ");
      break;
    case ENOENT:
      text = QStringLiteral("  The system cannot find the path specified.");
      break;
    default:
      text = QString::fromLocal8Bit(std::strerror(err));
  }
  return QStringLiteral("[EID:%1:%2]").arg(err).arg(text);
}

QString LastErrorText() { return LastErrorText(errno); }

void CopySecurity(const TFilePath& source, const TFilePath& destination, const TArhRecord& task) {
  if (!task.CopyAccessRights) return;
  const platform::Status s = platform::CopyAccessRights(source.native, destination.native);
  if (!s.ok())
    AddToLog(kLogWarning, task.Number,
             QStringLiteral("Copy Access Rights Error:") + QString::fromLocal8Bit(std::strerror(s.code())) +
                 QLatin1Char(':') + source.shown);
}

namespace copy_internal {

// Temporary copies are hidden and carry the writer's process id.
constexpr char kCopyTempPrefix[] = ".~zem";

QString FromNative(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

void ReportProgress(TCopyContext& ctx, int64_t bytes) {
  ctx.bytes_done += bytes;
  const int percent = ctx.total_bytes > 0 ? static_cast<int>(ctx.bytes_done * 100 / ctx.total_bytes) : 100;
  if (ctx.percent_done)
    ctx.percent_done(percent);
  else
    DefaultPercentDone(ctx.task, percent);
}

TOpenOutcome OpenSource(TCopyContext& ctx, const TFilePath& source, platform::TReadFile* file,
                        platform::TOpenFacts* facts) {
  for (;;) {
    // One open: the busy probe, the description and the reads all concern
    // the same file.
    platform::Status s = file->OpenDescribed(
        source.native, ctx.deny_write ? platform::TBusyProbe::kRelease : platform::TBusyProbe::kNone, facts);
    const bool busy = s.ok() && facts->busy;
    if (s.ok() && !busy) return TOpenOutcome::kOpen;
    file->Close();
    if (!ctx.busy_file) {
      AddToLog(kLogWarning, ctx.task.Number,
               QStringLiteral("Can not open source file: ") +
                   (busy ? LastErrorText(EBUSY) : LastErrorText(s.code())) + Quoted(source.shown));
      return TOpenOutcome::kSkipped;
    }
    switch (ctx.busy_file(source.shown)) {
      case TBusyAnswer::kRetry:
        continue;
      case TBusyAnswer::kSkip:
        return TOpenOutcome::kSkipped;
      case TBusyAnswer::kAbort:
        ctx.task.StopTask = true;
        return TOpenOutcome::kSkipped;
    }
  }
}

void CopyLookOfSource(const TArhRecord& task, const TFilePath& source, const platform::TReadFile& in,
                      const platform::TOpenFacts& facts, platform::TWriteFile& out) {
  // Best effort, as before: a target file system without Unix rights (FAT)
  // refuses them for every file, and the contents are what counts.
  if (task.CopyAccessRights) {
    const platform::Status s = platform::CopyAccessRights(in, out);
    if (!s.ok())
      AddToLog(kLogWarning, task.Number,
               QStringLiteral("Copy Access Rights Error:") + QString::fromLocal8Bit(std::strerror(s.code())) +
                   QLatin1Char(':') + source.shown);
  } else {
    (void)out.SetMode(facts.mode & 0777);
  }
  (void)out.SetModTime(facts.mtime_ns);
}

platform::Status CopyData(TCopyContext& ctx, platform::TReadFile& in, platform::TWriteFile& out, size_t block,
                          size_t* short_write) {
  std::vector<char> buf(block);
  for (;;) {
    size_t got = 0;
    platform::Status s = in.Read(buf.data(), buf.size(), &got);
    if (!s.ok()) return s;
    if (got == 0) return platform::Status::Ok();
    s = out.Write(buf.data(), got);
    if (!s.ok()) {
      *short_write = 0;
      return s;
    }
    ReportProgress(ctx, static_cast<int64_t>(got));
    if (ctx.task.StopTask) return platform::Status::Error(ECANCELED, out.path() + ": stopped");
    if (got < buf.size()) return platform::Status::Ok();
  }
}

platform::Status CreateCopyTemp(const std::string& destination, platform::TWriteFile* out) {
  const auto slash = destination.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : destination.substr(0, slash));
  return platform::CreateTempFile(folder, kCopyTempPrefix, "", out);
}

void RemoveAbandonedCopies(const std::string& folder) {
  std::vector<platform::TDirEntry> entries;
  if (!platform::ListFolder(folder, &entries).ok()) return;
  for (const auto& e : entries) {
    if (e.is_dir || e.name.compare(0, sizeof kCopyTempPrefix - 1, kCopyTempPrefix) != 0) continue;
    const std::string path = platform::JoinPath(folder, e.name);
    if (platform::TempFileIsAbandoned(path, kCopyTempPrefix)) (void)platform::RemoveFile(path);
  }
}

}  // namespace copy_internal

using namespace copy_internal;

TCopyOutcome CopyOneFile(TCopyContext& ctx, const TFilePath& source, const TFilePath& destination,
                         QString* error) {
  TArhRecord& task = ctx.task;
  task.NextFileToProcess = source.shown;
  platform::TReadFile in;
  platform::TOpenFacts src;
  if (OpenSource(ctx, source, &in, &src) != TOpenOutcome::kOpen) return TCopyOutcome::kSkipped;

  const std::string& dst = destination.native;
  const unsigned mode = src.mode & 0777;
  const bool replacing = platform::PathExists(dst);
  platform::TWriteFile out;
  platform::Status s = destination.reachable()
                           ? CreateCopyTemp(dst, &out)
                           : platform::Status::Error(EHOSTUNREACH, destination.shown.toStdString());
  if (!s.ok()) {
    const QString text =
        LastErrorText(s.code()) + Quoted(destination.shown) + QStringLiteral(" Attr:[%1]").arg(mode);
    if (replacing && s.code() != ENAMETOOLONG) {
      *error = QStringLiteral("Can not override destination file: ") + text;
      return TCopyOutcome::kFailed;
    }
    if ((s.code() == ENAMETOOLONG || destination.shown.size() > 200) && task.ContinueAfterLongFile) {
      AddToLog(kLogWarning, task.Number, QStringLiteral("Can not create destination file: ") + text);
      return TCopyOutcome::kSkipped;
    }
    *error = QStringLiteral("Can not create destination file: ") + text;
    return TCopyOutcome::kFailed;
  }
  const std::string temp = out.path();
  size_t written = 0;
  s = CopyData(ctx, in, out, 36864, &written);
  if (s.ok()) CopyLookOfSource(task, source, in, src, out);
  // The copy is about to replace the only other copy there is: on the disk
  // first.
  if (s.ok() && replacing) s = out.Sync();
  platform::Status closed = out.Close();
  if (s.ok()) s = closed;
  if (!s.ok()) {
    (void)platform::RemoveFile(temp);
    // Stopped inside the file: the old copy stays, nothing passes for a copy.
    if (s.code() == ECANCELED) return TCopyOutcome::kSkipped;
    const QString what = destination.shown.size() > 250
                             ? QStringLiteral("Destination file name too long: ")
                             : QStringLiteral("Not enough room to write archive: ");
    *error =
        what + LastErrorText(s.code()) + Quoted(destination.shown) + QStringLiteral(" NWD=[%1]").arg(written);
    return TCopyOutcome::kFailed;
  }
  s = platform::RenamePath(temp, dst);
  if (!s.ok()) {
    (void)platform::RemoveFile(temp);
    *error = QStringLiteral("Can not override destination file: ") + LastErrorText(s.code()) +
             Quoted(destination.shown) + QStringLiteral(" Attr:[%1]").arg(mode);
    return TCopyOutcome::kFailed;
  }
  in.Close();
  ++ctx.count;
  ctx.copied.push_back({source, src.mtime_ns, src.size});
  task.LastProcessedFile = source.shown;
  return TCopyOutcome::kCopied;
}

}  // namespace zem

namespace zem {
namespace {

QString WithSlash(QString s) {
  if (!s.endsWith(QLatin1Char('/'))) s += QLatin1Char('/');
  return s;
}

std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

TFilePath FolderPath(const TFilePath& p) { return {WithSlash(p.shown), WithSlash(p.native)}; }

// Seconds to MS-DOS precision: update compares times as a zip entry would.
int64_t DosSeconds(int64_t ns) {
  int64_t s = ns / 1000000000LL;
  if (ns < 0 && ns % 1000000000LL) --s;
  return s - (((s % 2) + 2) % 2);
}

class TCopyWalk {
 public:
  // destination: the folder as the log names it; target: where the files
  // go now (the destination itself, or the new folder that replaces it);
  // skip: folders never walked (the copy's own).
  TCopyWalk(TCopyContext& ctx, const TFilePath& destination, const TFilePath& target,
            std::vector<std::string> skip, bool counting)
      : ctx_(ctx),
        task_(ctx.task),
        destination_(FolderPath(destination)),
        target_(FolderPath(target)),
        skip_(std::move(skip)),
        counting_(counting),
        filter_(ctx.task) {}

  // One include item: its mask and the root it is walked from.
  bool WalkItem(const QString& root, const TMask& mask) {
    const TFilePath start = PathToOpen(root);
    if (!start.reachable()) return true;  // a share that is not reachable yields no files
    // Where the files of the root go; the bytes of the folders below it
    // are added as they are found.
    const QString base = CopyDestinationFolder(FromNative(target_.native), root, root, task_.SavePath,
                                               task_.StoreFullPathOnCopy);
    return Walk(FolderPath(start), std::string(), mask, root, base.toStdString());
  }

  int64_t total() const { return total_; }
  const QString& error() const { return error_; }

 private:
  // false when a file could not be copied (*error set) or the task stopped.
  bool Walk(const TFilePath& folder, const std::string& below_root, const TMask& mask, const QString& root,
            const std::string& base) {
    if (task_.StopTask) return false;
    // The destination may lie below a source; copying it into itself would
    // never end.
    for (const std::string& s : skip_)
      if (folder.native == s) return true;
    const TFilePath dest{CopyDestinationFolder(destination_.shown, folder.shown, root, task_.SavePath,
                                               task_.StoreFullPathOnCopy),
                         task_.SavePath ? base + below_root : base};
    if (!counting_ && task_.SavePath && task_.StoreEmptyFolders && !platform::IsDirectory(dest.native)) {
      (void)platform::CreateFolders(dest.native);  // a folder that cannot be made fails the copies into it
      CopySecurity(folder, dest, task_);
    }
    std::vector<platform::TDirEntry> entries;
    const platform::Status listed = platform::ListFolder(folder.native, &entries);
    if (!listed.ok()) {
      if (!counting_) AddToLog(kLogWarning, task_.Number, FailureText(listed.code(), listed.message()));
      return true;
    }
    for (const auto& e : entries) {
      if (task_.StopTask) return false;
      const TFilePath path = ChildPath(folder, e.name);
      if (e.is_dir) {
        if (e.is_link || !task_.ProcessSubfolders) continue;
        // A subfolder's failure does not stop this listing, a copy's does.
        if (!Walk(FolderPath(path), below_root + e.name + "/", mask, root, base) && !error_.isEmpty())
          return false;
        continue;
      }
      if (e.is_special || e.dangling) {
        // Never opened (a FIFO would hold the run for ever), but said once,
        // when the copy, not the count, passes it.
        if (!counting_ && e.special != platform::TSpecialKind::kNone && mask.Match(path.shown) &&
            filter_.Passes(path.shown, true))
          AddToLog(kLogWarning, task_.Number, SpecialFileText(path.shown, e.special));
        continue;
      }
      if (!mask.Match(path.shown) || !filter_.Passes(path.shown, platform::HasArchiveAttribute(path.native)))
        continue;
      if (counting_) {
        total_ += e.size;
        continue;
      }
      if (!CopySelected(folder, path, e, dest)) return false;
    }
    return true;
  }

  bool CopySelected(const TFilePath& folder, const TFilePath& source, const platform::TDirEntry& src,
                    const TFilePath& dest) {
    const TFilePath target = ChildPath(dest, src.name);
    platform::TDirEntry existing;
    const bool exists = platform::StatPath(target.native, &existing).ok();
    bool copy = false;
    switch (ctx_.action) {
      case TCopyAction::kUpdate:
        copy = !exists || DosSeconds(existing.mtime_ns) != DosSeconds(src.mtime_ns);
        break;
      case TCopyAction::kReplace:
        copy = true;
        break;
      case TCopyAction::kFreshen:
        copy = exists;
        break;
    }
    const QString last_copied = task_.LastProcessedFile;
    TCopyOutcome outcome = TCopyOutcome::kSkipped;
    if (copy) {
      if (ctx_.action != TCopyAction::kFreshen && !platform::IsDirectory(dest.native)) {
        (void)platform::CreateFolders(dest.native);  // a folder that cannot be made fails the copies into it
        CopySecurity(folder, dest, task_);
      }
      if (swept_.insert(dest.native).second) RemoveAbandonedCopies(dest.native);
      outcome = CopyOneFile(ctx_, source, target, &error_);
    }
    // The failed file was not processed: the error names the last good one.
    if (outcome == TCopyOutcome::kFailed) return false;
    if (ctx_.end_file) ctx_.end_file(source.shown);
    task_.LastProcessedFile = outcome == TCopyOutcome::kCopied ? source.shown : last_copied;
    return true;
  }

  TCopyContext& ctx_;
  TArhRecord& task_;
  TFilePath destination_;
  TFilePath target_;
  std::vector<std::string> skip_;
  bool counting_;
  TSourceFilter filter_;
  std::set<std::string> swept_;  // destination folders already rid of abandoned copies
  int64_t total_ = 0;
  QString error_;
};

// After the whole copy: the sources' archive attributes and, with
// DeleteFileAfterZip, the sources themselves. A source that changed after
// it was read keeps both, so the change goes into the next run.
void FinishSources(TCopyContext& ctx) {
  const TArhRecord& task = ctx.task;
  if (!task.ResetArchiveBitOnZip && !task.DeleteFileAfterZip) return;
  for (const auto& c : ctx.copied) {
    platform::TDirEntry now;
    if (!platform::StatPath(c.path.native, &now).ok() || now.mtime_ns != c.mtime_ns || now.size != c.size)
      continue;
    if (task.ResetArchiveBitOnZip) (void)platform::ClearArchiveAttribute(c.path.native);
    // As for archives: a source that cannot be removed is copied again next time.
    if (task.DeleteFileAfterZip) (void)DiscardPath(c.path, ctx.options.DeleteinRecucledBin);
  }
}

}  // namespace

QString CopyDestinationFolder(const QString& destination, const QString& folder, const QString& root,
                              bool save_path, bool full_path) {
  const QString dest = WithSlash(destination);
  if (!save_path) return dest;
  QString rest;
  if (full_path) {
    rest = folder;  // a network path's "//server/share" becomes folders too
  } else if (folder.startsWith(root, Qt::CaseInsensitive)) {
    // Only the leading root goes: the same text deeper down is a folder name.
    rest = folder.mid(root.size());
  } else {
    rest = folder;
  }
  while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
  return WithSlash(dest + rest).replace(QStringLiteral("//"), QStringLiteral("/"));
}

int CopySourceFiles(TCopyContext& ctx, const QString& destination, bool replace_existing) {
  TArhRecord& task = ctx.task;
  const QStringList items = MaskListItems(task.FileSourceMask);
  std::vector<TMask> masks;
  for (const QString& item : items)
    masks.emplace_back(item);  // raises for a bad mask before anything is copied
  const TFilePath dest = PathToOpen(destination);
  if (!dest.reachable()) throw ECopyError(ShareErrorText(destination));
  TFilePath target = dest;
  std::optional<TTempArchiveName> temp;
  if (replace_existing) {
    temp.emplace(destination, task.Number);
    target = PathToOpen(temp->path());
  }
  const std::vector<std::string> skip = {WithSlash(dest.native), WithSlash(target.native)};
  {
    TCopyWalk counter(ctx, dest, target, skip, /*counting=*/true);
    for (size_t i = 0; i < masks.size(); ++i) counter.WalkItem(MaskRoot(items[i]), masks[i]);
    ctx.total_bytes = counter.total();
  }
  // A target that cannot be made fails the first copy, with its reason.
  if (!platform::IsDirectory(target.native)) (void)platform::CreateFolders(target.native);
  ctx.count = 0;
  ctx.bytes_done = 0;
  ctx.copied.clear();
  TCopyWalk walk(ctx, dest, target, skip, /*counting=*/false);
  bool failed = false;
  for (size_t i = 0; i < masks.size() && !task.StopTask && !failed; ++i)
    failed = !walk.WalkItem(MaskRoot(items[i]), masks[i]) && !walk.error().isEmpty();
  if (task.StopTask || failed) {
    // The old folder stays whole; the unfinished new one is of no use.
    if (replace_existing) (void)DeletePath(target);  // best effort: the run's error says what happened
    if (task.StopTask) throw ECopyError(TTr::tr("Задание прервано пользователем"));
    throw ECopyError(walk.error().isEmpty() ? TTr::tr("Ошибка во время копирования") : walk.error());
  }
  if (replace_existing && ctx.count == 0) {
    // Nothing new: the old folder is kept rather than given for an empty one.
    (void)DeletePath(target);
  } else if (replace_existing) {
    platform::Status discarded;
    const platform::Status s =
        ReplaceWithNew(target.shown, destination, ctx.options.DeleteinRecucledBin, &discarded);
    if (!s.ok()) {
      (void)DeletePath(target);  // best effort: the error raised says what happened
      throw ECopyError(TTr::tr("Ошибка во время копирования: ") + FailureText(s.code(), s.message()));
    }
    if (!discarded.ok())
      AddToLog(kLogError, task.Number,
               TTr::tr("Файл не может быть удален ") + FailureText(discarded.code(), discarded.message()));
  }
  FinishSources(ctx);
  return ctx.count;
}

}  // namespace zem
