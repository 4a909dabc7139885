#include "appcore/task_log_scan.h"

#include <QDir>
#include <QFile>

#include "appcore/task_form.h"
#include "core/ini_file.h"
#include "core/log.h"

namespace zem {

std::vector<TTaskLogLine> ScanTaskLog(const TTaskFormContext& context, int task) {
  std::vector<TTaskLogLine> lines;
  const QDir home(context.home_folder);
  const QString log = home.filePath(QString::fromLatin1(kLogFileName));
  const QString scratch = home.filePath(QString::fromLatin1(kLogScratchFileName));
  // The scan reads a copy, so the writer can go on appending meanwhile.
  QFile::remove(scratch);
  if (!QFile::copy(log, scratch)) return lines;
  // The copy takes the log's rights, which an older log may have had wide.
  QFile::setPermissions(scratch, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QFile file(scratch);
  if (!file.open(QIODevice::ReadOnly)) return lines;
  const QString text = DecodeFileText(file.readAll());
  const QString tag = QStringLiteral("[%1]").arg(task);
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!line.contains(tag)) continue;
    int colour = -1;
    if (line.contains(QLatin1String("[I]")))
      colour = context.ColorInfo;
    else if (line.contains(QLatin1String("[E]")))
      colour = context.ColorError;
    else if (line.contains(QLatin1String("[W]")))
      colour = context.ColorWarnings;
    lines.push_back({line, colour});
  }
  return lines;
}

}  // namespace zem
