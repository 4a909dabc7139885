#include "core/log_writer.h"

#include <cstdio>

#include "core/log.h"
#include "core/log_pane_model.h"
#include "platform/platform.h"

namespace zem {

TLogWriter::TLogWriter(const QString& folder, QObject* parent)
    : QObject(parent),
      log_path_(QString::fromStdString(platform::JoinPath(folder.toStdString(), kLogFileName))),
      backup_path_(QString::fromStdString(platform::JoinPath(folder.toStdString(), kLogBackupFileName))) {}

// The pane takes MaxLogCount with each line, so SetPane needs no options
// (InitLog calls it under the options' lock).
void TLogWriter::SetPane(TLogPaneModel* pane) { pane_ = pane; }

TLogPaneModel* TLogWriter::Pane() const { return pane_.data(); }

void TLogWriter::WriteLogLine(const QString& line, int colour) {
  const TLogSettings settings = LogOptions();
  AppendToFile(line, settings);
  // The pane shows the line even when the file failed: it is then the only
  // place the line can be seen.
  if (pane_) {
    pane_->SetMaxLogCount(settings.MaxLogCount);
    pane_->AddLine(line, colour);
  }
  emit LineWritten(line, colour);
}

void TLogWriter::WriteLogLines(const std::vector<std::pair<QString, int>>& lines) {
  const TLogSettings settings = LogOptions();
  for (const auto& [line, colour] : lines) AppendToFile(line, settings);
  if (pane_) {
    pane_->SetMaxLogCount(settings.MaxLogCount);
    pane_->AddLines(lines);
  }
  for (const auto& [line, colour] : lines) emit LineWritten(line, colour);
}

void TLogWriter::AppendToFile(const QString& line, const TLogSettings& settings) {
  const std::string path = log_path_.toStdString();
  const platform::Status s =
      platform::AppendToFile(path, (line + QStringLiteral("\r\n")).toUtf8().toStdString(), kLogFileMode);
  if (!s.ok()) {
    if (!failing_) {
      failing_ = true;
      std::fprintf(stderr, "Zembrel: the log cannot be written: %s\n", s.message().c_str());
      emit WriteFailed(QString::fromStdString(s.message()));
    }
  } else {
    failing_ = false;
    const int64_t size = platform::FileSize(path);
    // rename(2) replaces the previous backup in one step.
    if (size >= 0 && static_cast<int64_t>(settings.MaxLog) * 1024 < size)
      (void)platform::RenamePath(path, backup_path_.toStdString());
  }
}

platform::Status TLogWriter::Clear() {
  platform::Status s = platform::WriteFileDurably(log_path_.toStdString(), std::string(), kLogFileMode);
  if (!s.ok()) return s;
  if (pane_) pane_->Clear();
  failing_ = false;
  return s;
}

}  // namespace zem
