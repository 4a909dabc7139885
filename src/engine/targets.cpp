#include "engine/targets.h"

#include <cerrno>
#include <vector>

#include "core/log.h"
#include "core/options.h"
#include "core/translate.h"
#include "engine/copy_internal.h"
#include "engine/rotation.h"
#include "platform/dir_list.h"
#include "platform/file_stream.h"
#include "platform/network_share.h"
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
  (void)platform::ListFolder(folder, &entries);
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
platform::Status CopyTargetFile(TCopyContext& ctx, const TFilePath& source, const TFilePath& destination,
                                bool sync) {
  ctx.task.NextFileToProcess = source.shown;
  platform::TReadFile in;
  platform::TOpenFacts src;
  if (OpenSource(ctx, source, &in, &src) != TOpenOutcome::kOpen)
    return platform::Status::Error(EBUSY, source.native + ": skipped as busy");
  const std::string& dst = destination.native;
  if (platform::PathExists(dst)) (void)platform::RemoveTree(dst, false);
  platform::TWriteFile out;
  // Writable by its owner while it is written; the source's own bits once
  // it is complete.
  platform::Status s = out.Create(dst, false, (src.mode & 0777) | 0200);
  if (!s.ok()) return s;
  size_t written = 0;
  s = CopyData(ctx, in, out, kTargetBlock, &written);
  if (s.ok()) CopyLookOfSource(ctx.task, source, in, src, out);
  // The copy replaces the only other copy there may be: on the disk first.
  if (s.ok() && sync) s = out.Sync();
  platform::Status closed = out.Close();
  if (s.ok()) s = closed;
  ctx.task.LastProcessedFile = source.shown;
  return s;
}

// The folder copy: every file and subfolder of S below P, each name by its
// bytes. Links to folders are not entered; dangling links and special files
// are left out. Any failure fails the whole copy, so an incomplete folder is
// never passed off as a copy.
platform::Status CopyTargetFolder(TCopyContext& ctx, const TFilePath& source, const TFilePath& destination) {
  if (!platform::IsDirectory(destination.native)) {
    platform::Status s = platform::CreateFolders(destination.native);
    if (!s.ok()) return s;
    CopySecurity(source, destination, ctx.task);
  }
  std::vector<platform::TDirEntry> entries;
  platform::Status s = platform::ListFolder(source.native, &entries);
  if (!s.ok()) return s;
  for (const auto& e : entries) {
    const TFilePath from = ChildPath(source, e.name), to = ChildPath(destination, e.name);
    if (e.is_dir) {
      if (e.is_link) continue;
      s = CopyTargetFolder(ctx, from, to);
    } else if (!e.is_special && !e.dangling) {
      s = CopyTargetFile(ctx, from, to, false);
    }
    if (!s.ok()) return s;
    if (ctx.task.StopTask) return platform::Status::Error(ECANCELED, source.native + ": stopped");
  }
  return platform::Status::Ok();
}

platform::Status Unreachable(const QString& path) {
  std::string local;
  return platform::OpenablePath(path.toStdString(), &local);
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
  AddToLog(
      kLogInfo, task.Number,
      TTr::tr("Начало копирования в дополнительную директорию: ") + QLatin1Char(' ') + Quoted(target_name));
  // A target or an archive on a share is reached through its mount; one
  // that cannot be reached is never looked for on the local disk.
  const TFilePath source = PathToOpen(archive), target = PathToOpen(target_name);
  const TFilePath temp = PathToOpen(TemporaryCopyName(target_name));
  platform::TDirEntry a;
  platform::Status s = !source.reachable()   ? Unreachable(archive)
                       : !target.reachable() ? Unreachable(target_name)
                                             : platform::StatPath(source.native, &a);
  if (s.ok()) {
    task.PercentDone = 0;
    ctx.bytes_done = 0;
    const TFilePath parent = PathToOpen(ParentFolder(target.shown));
    if (!platform::IsDirectory(parent.native)) s = platform::CreateFolders(parent.native);
  }
  // A leftover of an earlier failed copy is ours to replace.
  if (s.ok() && platform::PathExists(temp.native)) s = platform::RemoveTree(temp.native, false);
  if (s.ok()) {
    if (a.is_dir) {
      ctx.total_bytes = TreeSize(source.native);
      s = CopyTargetFolder(ctx, source, temp);
    } else {
      ctx.total_bytes = a.size;
      s = CopyTargetFile(ctx, source, temp, true);
    }
  }
  if (s.ok() && platform::PathExists(target.native)) {
    platform::TDirEntry old;
    (void)platform::StatPath(target.native, &old);
    if (!a.is_dir && !old.is_dir && old.read_only && !old.is_link)
      s = platform::Status::Error(EACCES, target.native + ": the old copy is read-only");
  }
  // The new copy takes the old one's place in one step where it can; the
  // old one is deleted only once the new one is there.
  platform::Status discarded;
  if (s.ok())
    s = platform::ReplacePath(temp.native, target.native, /*to_trash=*/false, std::string(), &discarded);
  if (s.ok()) {
    (void)platform::SyncFolder(PathToOpen(ParentFolder(target.shown)).native);
    if (!discarded.ok())
      AddToLog(kLogError, task.Number,
               TTr::tr("Файл не может быть удален ") + FailureText(discarded.code(), discarded.message()));
    return true;
  }
  if (temp.reachable() && platform::PathExists(temp.native)) (void)platform::RemoveTree(temp.native, false);
  AddToLog(kLogError, task.Number, TTr::tr("Ошибка копирования: ") + FailureText(s.code(), s.message()));
  return false;
}

bool DeliverToFurtherTarget(TCopyContext& ctx, const QString& archive, const QString& archive_ext,
                            const TFurtherTarget& target, QString* error_text) {
  if (CopyArchiveToFolder(ctx, archive, target.name)) {
    AddToLog(kLogInfo, ctx.task.Number, TTr::tr("Архив скопирован в директорию ") + Quoted(target.folder));
    RotateArchives(ParentFolder(target.name), target.prefix, archive_ext, target.date_template, target.name,
                   ctx.task.Number, target.kind, target.depth, ctx.options.DeleteinRecucledBin);
    return true;
  }
  const QString text = TTr::tr("Ошибка при копировании архива в директорию ") + Quoted(target.folder);
  AddToLog(kLogError, ctx.task.Number, text);
  if (error_text) *error_text = text;
  return false;
}

}  // namespace zem
