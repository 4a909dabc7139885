#include "engine/copy_mode.h"

#include <QThread>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/options.h"
#include "engine/copy_internal.h"
#include "engine/rotation.h"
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
