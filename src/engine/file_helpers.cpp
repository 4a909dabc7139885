#include "engine/file_helpers.h"

#include <sys/stat.h>

#include <QFile>
#include <chrono>

#include "core/moment.h"
#include "platform/platform.h"

namespace zem {

QString DescribeFile(const QString& path) {
  QString out = path;
  struct stat st;
  if (stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode)) return out;
  const long long size = st.st_size;
  if (size < 1024)
    out += QStringLiteral(" %1b").arg(size);
  else if (size >= 1048576)
    out += QStringLiteral(" %1Mb").arg(size / 1048576);
  else
    out += QStringLiteral(" %1Kb").arg(size / 1024);
  // Two-second resolution, as the archive's own times have.
  const long long secs = static_cast<long long>(st.st_mtim.tv_sec) & ~1LL;
  const TMoment m = MomentFromTimePoint(std::chrono::system_clock::from_time_t(static_cast<time_t>(secs)));
  out += QLatin1Char(' ') + DateToStr(m) + QLatin1Char(' ') + TimeToStr(m);
  return out;
}

bool ForceFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  platform::CreateFolders(folder.toStdString());
  return platform::IsDirectory(folder.toStdString());
}

bool PathExists(const QString& path) {
  struct stat st;
  return !path.isEmpty() && stat(QFile::encodeName(path).constData(), &st) == 0;
}

QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QString();
  if (slash == 0) return QStringLiteral("/");
  return path.left(slash);
}

}  // namespace zem
