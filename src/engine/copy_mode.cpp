#include "engine/copy_mode.h"

#include <QThread>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/options.h"
#include "engine/copy_internal.h"
#include "engine/rotation.h"
#include "engine/source_selection.h"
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

void CopySecurity(const QString& source, const QString& destination, const TArhRecord& task) {
  if (!task.CopyAccessRights) return;
  const platform::Status s = platform::CopyAccessRights(copy_internal::Native(source), copy_internal::Native(destination));
  if (!s.ok())
    AddToLog(kLogWarning, task.Number,
             QStringLiteral("Copy Access Rights Error:") + QString::fromLocal8Bit(std::strerror(s.code())) +
                 QLatin1Char(':') + source);
}

namespace copy_internal {

std::string Native(const QString& s) { return s.toUtf8().toStdString(); }
QString FromNative(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

void ReportProgress(TCopyContext& ctx, int64_t bytes) {
  ctx.bytes_done += bytes;
  const int percent = ctx.total_bytes > 0 ? static_cast<int>(ctx.bytes_done * 100 / ctx.total_bytes) : 100;
  if (ctx.percent_done)
    ctx.percent_done(percent);
  else
    DefaultPercentDone(ctx.task, percent);
}

TOpenOutcome OpenSource(TCopyContext& ctx, const QString& source, platform::TReadFile* file) {
  for (;;) {
    platform::Status s;
    const bool busy = ctx.deny_write && platform::IsOpenForWriting(Native(source));
    if (!busy) {
      s = file->Open(Native(source));
      if (s.ok()) return TOpenOutcome::kOpen;
    }
    if (!ctx.busy_file) {
      AddToLog(kLogWarning, ctx.task.Number,
               QStringLiteral("Can not open source file: ") + (busy ? LastErrorText(EBUSY) : LastErrorText(s.code())) +
                   Quoted(source));
      return TOpenOutcome::kSkipped;
    }
    switch (ctx.busy_file(source)) {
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

}  // namespace copy_internal

using namespace copy_internal;

bool CopyOneFile(TCopyContext& ctx, const QString& source, const QString& destination, QString* error) {
  TArhRecord& task = ctx.task;
  task.NextFileToProcess = source;
  platform::TReadFile in;
  if (OpenSource(ctx, source, &in) != TOpenOutcome::kOpen) return true;

  platform::TDirEntry src;
  platform::StatPath(Native(source), &src);
  const std::string dst = Native(destination);
  if (platform::PathExists(dst)) {
    platform::SetReadOnly(dst, false);
    platform::RemoveFile(dst);
  }
  platform::TWriteFile out;
  const unsigned mode = src.mode & 0777;
  platform::Status s = out.Create(dst, /*exclusive=*/false, mode | 0200);
  if (!s.ok()) {
    const QString e = LastErrorText(s.code());
    const QString text = e + Quoted(destination) + QStringLiteral(" Attr:[%1]").arg(mode);
    if (platform::PathExists(dst)) {
      *error = QStringLiteral("Can not override destination file: ") + text;
      return false;
    }
    if ((s.code() == ENAMETOOLONG || destination.size() > 200) && task.ContinueAfterLongFile) {
      AddToLog(kLogWarning, task.Number, QStringLiteral("Can not create destination file: ") + text);
      return true;
    }
    *error = QStringLiteral("Can not create destination file: ") + text;
    return false;
  }
  size_t written = 0;
  s = CopyData(ctx, in, out, 36864, &written);
  platform::Status closed = out.Close();
  if (s.ok()) s = closed;
  if (!s.ok()) {
    if (s.code() == ECANCELED) {
      // Stopped inside the file: the partial copy must not pass for a copy.
      platform::RemoveFile(dst);
      return true;
    }
    const QString what = destination.size() > 250 ? QStringLiteral("Destination file name too long: ")
                                                  : QStringLiteral("Not enough room to write archive: ");
    *error = what + LastErrorText(s.code()) + Quoted(destination) + QStringLiteral(" NWD=[%1]").arg(written);
    return false;
  }
  CopySecurity(source, destination, task);
  // The owner's write permission was needed while writing; now S's bits.
  platform::SetReadOnly(dst, src.read_only);
  platform::SetFileTime(dst, src.mtime_ns);
  in.Close();
  ++ctx.count;
  if (task.ResetArchiveBitOnZip) platform::ClearArchiveAttribute(Native(source));
  if (task.DeleteFileAfterZip) DiscardPath(source, ctx.options);
  task.LastProcessedFile = source;
  return true;
}

}  // namespace zem

namespace zem {
namespace {

QString WithSlash(QString s) {
  if (!s.endsWith(QLatin1Char('/'))) s += QLatin1Char('/');
  return s;
}

// Seconds to MS-DOS precision: update compares times as a zip entry would.
int64_t DosSeconds(int64_t ns) {
  int64_t s = ns / 1000000000LL;
  if (ns < 0 && ns % 1000000000LL) --s;
  return s - (((s % 2) + 2) % 2);
}

class TCopyWalk {
 public:
  TCopyWalk(TCopyContext& ctx, const QString& destination, bool counting)
      : ctx_(ctx), task_(ctx.task), destination_(WithSlash(destination)), counting_(counting), filter_(ctx.task) {}

  // false when a file could not be copied (*error set) or the task stopped.
  bool Walk(const QString& folder, const TMask& mask, const QString& root) {
    if (task_.StopTask) return false;
    // The destination may lie below a source; copying it into itself would
    // never end.
    if (folder.compare(destination_, Qt::CaseSensitive) == 0) return true;
    const QString dest =
        CopyDestinationFolder(destination_, folder, root, task_.SavePath, task_.StoreFullPathOnCopy);
    const std::string dest_native = copy_internal::Native(dest);
    if (!counting_ && task_.SavePath && task_.StoreEmptyFolders && !platform::IsDirectory(dest_native)) {
      platform::CreateFolders(dest_native);
      CopySecurity(folder, dest, task_);
    }
    std::vector<platform::TDirEntry> entries;
    const platform::Status listed = platform::ListFolder(copy_internal::Native(folder), &entries);
    if (!listed.ok()) {
      if (!counting_) AddToLog(kLogWarning, task_.Number, copy_internal::FromNative(listed.message()));
      return true;
    }
    for (const auto& e : entries) {
      if (task_.StopTask) return false;
      const QString name = copy_internal::FromNative(e.name);
      const QString path = folder + name;
      if (e.is_dir) {
        if (e.is_link || !task_.ProcessSubfolders) continue;
        // A subfolder's failure does not stop this listing, a copy's does.
        if (!Walk(path + QLatin1Char('/'), mask, root) && !error_.isEmpty()) return false;
        continue;
      }
      if (e.is_special || e.dangling) continue;
      if (!mask.Match(path) || !filter_.Passes(path, platform::HasArchiveAttribute(copy_internal::Native(path))))
        continue;
      if (counting_) {
        total_ += e.size;
        continue;
      }
      if (!CopySelected(path, e, dest)) return false;
    }
    return true;
  }

  int64_t total() const { return total_; }
  const QString& error() const { return error_; }

 private:
  bool CopySelected(const QString& source, const platform::TDirEntry& src, const QString& dest) {
    const QString target = dest + copy_internal::FromNative(src.name);
    platform::TDirEntry existing;
    const bool exists = platform::StatPath(copy_internal::Native(target), &existing).ok();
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
    bool ok = true;
    if (copy) {
      const std::string dest_native = copy_internal::Native(dest);
      if (ctx_.action != TCopyAction::kFreshen && !platform::IsDirectory(dest_native)) {
        platform::CreateFolders(dest_native);
        CopySecurity(FolderPart(source), dest, task_);
      }
      ok = CopyOneFile(ctx_, source, target, &error_);
    }
    if (ctx_.end_file)
      ctx_.end_file(source);
    else
      task_.LastProcessedFile = source;
    return ok;
  }

  TCopyContext& ctx_;
  TArhRecord& task_;
  QString destination_;
  bool counting_;
  TSourceFilter filter_;
  int64_t total_ = 0;
  QString error_;
};

}  // namespace

QString CopyDestinationFolder(const QString& destination, const QString& folder, const QString& root, bool save_path,
                              bool full_path) {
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

int CopySourceFiles(TCopyContext& ctx, const QString& destination) {
  TArhRecord& task = ctx.task;
  const QStringList items = MaskListItems(task.FileSourceMask);
  std::vector<TMask> masks;
  for (const QString& item : items) masks.emplace_back(item);  // raises for a bad mask before anything is copied
  {
    TCopyWalk counter(ctx, destination, /*counting=*/true);
    for (size_t i = 0; i < masks.size(); ++i) counter.Walk(MaskRoot(items[i]), masks[i], MaskRoot(items[i]));
    ctx.total_bytes = counter.total();
  }
  const std::string dest = copy_internal::Native(destination);
  if (!platform::IsDirectory(dest)) platform::CreateFolders(dest);
  ctx.count = 0;
  ctx.bytes_done = 0;
  TCopyWalk walk(ctx, destination, /*counting=*/false);
  bool failed = false;
  for (size_t i = 0; i < masks.size() && !task.StopTask && !failed; ++i)
    failed = !walk.Walk(MaskRoot(items[i]), masks[i], MaskRoot(items[i])) && !walk.error().isEmpty();
  if (task.StopTask) throw ECopyError(QStringLiteral("Задание прервано пользователем"));
  if (failed) throw ECopyError(walk.error().isEmpty() ? QStringLiteral("Ошибка во время копирования") : walk.error());
  return ctx.count;
}

}  // namespace zem
