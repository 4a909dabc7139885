#include "engine/targets.h"

#include <cerrno>
#include <vector>

#include "core/log.h"
#include "core/options.h"
#include "engine/copy_internal.h"
#include "engine/rotation.h"
#include "platform/dir_list.h"
#include "platform/file_stream.h"
#include "platform/trash.h"
#include "tasks/arh_record.h"

namespace zem {

using namespace copy_internal;

namespace {

constexpr size_t kTargetBlock = 61440;

QString ParentFolder(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

int64_t TreeSize(const std::string& folder) {
  std::vector<platform::TDirEntry> entries;
  platform::ListFolder(folder, &entries);
  int64_t sum = 0;
  for (const auto& e : entries) {
    if (e.is_dir && !e.is_link)
      sum += TreeSize(platform::JoinPath(folder, e.name));
    else if (!e.is_dir && !e.is_special && !e.dangling)
      sum += e.size;
  }
  return sum;
}

// The file copy of a target: S to P, with S's permission bits and time.
platform::Status CopyTargetFile(TCopyContext& ctx, const QString& source, const QString& destination, bool sync) {
  ctx.task.NextFileToProcess = source;
  platform::TReadFile in;
  if (OpenSource(ctx, source, &in) != TOpenOutcome::kOpen)
    return platform::Status::Error(EBUSY, Native(source) + ": skipped as busy");
  platform::TDirEntry src;
  platform::StatPath(Native(source), &src);
  const std::string dst = Native(destination);
  if (platform::PathExists(dst)) platform::RemoveTree(dst, false);
  platform::TWriteFile out;
  platform::Status s = out.Create(dst, false, (src.mode & 0777) | 0200);
  if (!s.ok()) return s;
  size_t written = 0;
  s = CopyData(ctx, in, out, kTargetBlock, &written);
  // The copy replaces the only other copy there may be: on the disk first.
  if (s.ok() && sync) s = out.Sync();
  platform::Status closed = out.Close();
  if (s.ok()) s = closed;
  ctx.task.LastProcessedFile = source;
  if (!s.ok()) return s;
  platform::SetReadOnly(dst, src.read_only);
  platform::SetFileTime(dst, src.mtime_ns);
  CopySecurity(source, destination, ctx.task);
  return platform::Status::Ok();
}

// The folder copy: every file and subfolder of S below P. Links to folders
// are not entered; dangling links and special files are left out. Any
// failure fails the whole copy, so an incomplete folder is never passed off
// as a copy.
platform::Status CopyTargetFolder(TCopyContext& ctx, const QString& source, const QString& destination) {
  const std::string dst = Native(destination);
  if (!platform::IsDirectory(dst)) {
    platform::Status s = platform::CreateFolders(dst);
    if (!s.ok()) return s;
    CopySecurity(source, destination, ctx.task);
  }
  std::vector<platform::TDirEntry> entries;
  platform::Status s = platform::ListFolder(Native(source), &entries);
  if (!s.ok()) return s;
  for (const auto& e : entries) {
    const QString from = source + QLatin1Char('/') + FromNative(e.name);
    const QString to = destination + QLatin1Char('/') + FromNative(e.name);
    if (e.is_dir) {
      if (e.is_link) continue;
      s = CopyTargetFolder(ctx, from, to);
    } else if (!e.is_special && !e.dangling) {
      s = CopyTargetFile(ctx, from, to, false);
    }
    if (!s.ok()) return s;
    if (ctx.task.StopTask) return platform::Status::Error(ECANCELED, Native(source) + ": stopped");
  }
  return platform::Status::Ok();
}

}  // namespace

QString TemporaryCopyName(const QString& target_name) {
  const qsizetype slash = target_name.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = target_name.lastIndexOf(QLatin1Char('.'));
  if (dot > slash + 1) return target_name.left(dot) + QStringLiteral(".~tm");
  return target_name + QStringLiteral(".~tm");
}

bool CopyArchiveToFolder(TCopyContext& ctx, const QString& archive, const QString& target_name) {
  TArhRecord& task = ctx.task;
  AddToLog(kLogInfo, task.Number,
           QStringLiteral("Начало копирования в дополнительную директорию: ") + QLatin1Char(' ') + Quoted(target_name));
  const QString temp = TemporaryCopyName(target_name);
  const std::string temp_native = Native(temp), target_native = Native(target_name);
  platform::TDirEntry a;
  platform::Status s = platform::StatPath(Native(archive), &a);
  if (s.ok()) {
    task.PercentDone = 0;
    ctx.bytes_done = 0;
    const QString folder = ParentFolder(target_name);
    if (!platform::IsDirectory(Native(folder))) s = platform::CreateFolders(Native(folder));
  }
  // A leftover of an earlier failed copy is ours to replace.
  if (s.ok() && platform::PathExists(temp_native)) s = platform::RemoveTree(temp_native, false);
  if (s.ok()) {
    if (a.is_dir) {
      ctx.total_bytes = TreeSize(Native(archive));
      s = CopyTargetFolder(ctx, archive, temp);
    } else {
      ctx.total_bytes = a.size;
      s = CopyTargetFile(ctx, archive, temp, true);
    }
  }
  if (s.ok() && platform::PathExists(target_native)) {
    platform::TDirEntry old;
    platform::StatPath(target_native, &old);
    if (a.is_dir || (old.is_dir && !old.is_link)) {
      // rename cannot replace a folder that holds anything.
      if (!DeletePath(target_name)) s = platform::Status::Error(EACCES, target_native + ": the old copy cannot be deleted");
    } else if (old.read_only && !old.is_link) {
      s = platform::Status::Error(EACCES, target_native + ": the old copy is read-only");
    }
  }
  // A file replaces the old copy in one step: there is always one whole copy.
  if (s.ok()) s = platform::RenamePath(temp_native, target_native);
  if (s.ok()) {
    platform::SyncFolder(Native(ParentFolder(target_name)));
    return true;
  }
  if (platform::PathExists(temp_native)) platform::RemoveTree(temp_native, false);
  AddToLog(kLogError, task.Number, QStringLiteral("Ошибка копирования: ") + FromNative(s.message()));
  return false;
}

bool DeliverToFurtherTarget(TCopyContext& ctx, const QString& archive, const QString& archive_ext,
                            const TFurtherTarget& target, QString* error_text) {
  if (CopyArchiveToFolder(ctx, archive, target.name)) {
    AddToLog(kLogInfo, ctx.task.Number, QStringLiteral("Архив скопирован в директорию ") + Quoted(target.folder));
    RotateArchives(ParentFolder(target.name), target.prefix, archive_ext, target.date_template, target.name,
                   ctx.task.Number, target.kind, target.depth, ctx.options.DeleteinRecucledBin);
    return true;
  }
  const QString text = QStringLiteral("Ошибка при копировании архива в директорию ") + Quoted(target.folder);
  AddToLog(kLogError, ctx.task.Number, text);
  if (error_text) *error_text = text;
  return false;
}

}  // namespace zem
