// The log's single writer on the main thread: appends each line to
// Zembrel.log, rotates the file by size and shows the line in the pane.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <utility>
#include <vector>

#include "core/log.h"

namespace zem {

class TLogPaneModel;

class TLogWriter : public QObject {
  Q_OBJECT

 public:
  explicit TLogWriter(const QString& folder, QObject* parent = nullptr);

  QString LogPath() const { return log_path_; }
  QString BackupPath() const { return backup_path_; }

  // Appends line and CR LF (UTF-8), then moves the file to Zembrel.lbk when
  // it has grown beyond MaxLog kilobytes (MaxLog 0: after every line), then
  // puts the line at the top of the pane. A failed write never throws: it is
  // reported once on standard error and by WriteFailed until a write
  // succeeds again, and the line still reaches the pane. A failed rotation is
  // ignored; the next line tries again.
  void WriteLogLine(const QString& line, int colour);
  // The same for lines in the order they were logged, the pane changed once
  // for all of them.
  void WriteLogLines(const std::vector<std::pair<QString, int>>& lines);

  // The pane that shows the lines (not owned); null detaches it.
  void SetPane(TLogPaneModel* pane);
  TLogPaneModel* Pane() const;

  // Empties the log file (a new, empty file) and then the pane; a failure
  // leaves both alone.
  platform::Status Clear();

 signals:
  void LineWritten(const QString& line, int colour);
  // The first failure of a series; the window may show it.
  void WriteFailed(const QString& message);

 private:
  // The file part of WriteLogLine.
  void AppendToFile(const QString& line, const TLogSettings& settings);

  QString log_path_;
  QString backup_path_;
  QPointer<TLogPaneModel> pane_;
  bool failing_ = false;
};

}  // namespace zem
