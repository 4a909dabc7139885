/*
 * Splits and joins ";"-separated mask fields, cuts entries at their last "/" into folder and mask,
 * and looks up on disk which files a mask takes and which folders are absent.
 */
#include "appcore/mask_entries.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/dir_list.h"
#include "zip/zip_text.h"

namespace zem {

QStringList SplitMaskList(const QString& field) { return field.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

QString JoinMaskList(const QStringList& entries) { return entries.join(QLatin1Char(';')); }

QString MaskEntry(const QString& folder, const QString& mask) {
  QString f = folder;
  while (f.endsWith(QLatin1Char('/'))) f.chop(1);
  return f + QLatin1Char('/') + mask;
}

QString MaskEntryFolder(const QString& entry) {
  const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QString();
  if (slash == 0) return QStringLiteral("/");
  return entry.left(slash);
}

// Without a "/" lastIndexOf gives -1, so mid starts at 0 and the whole entry is the mask.
QString MaskEntryMask(const QString& entry) { return entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1); }

QStringList FilesMatchingMask(const QString& folder, const QString& mask) {
  QStringList names;
  std::vector<platform::TDirEntry> entries;
  // A folder that cannot be listed looks the same to the caller as one without matches.
  if (!platform::ListFolder(folder.toStdString(), &entries).ok()) return names;
  const std::string m = mask.trimmed().toStdString();
  for (const platform::TDirEntry& e : entries) {
    if (e.is_dir || e.is_special || e.dangling) continue;
    if (zip::ZipMaskMatch(m, e.name)) names << QString::fromStdString(e.name);
  }
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}

QStringList MissingSourceFolders(const QString& field) {
  QStringList missing;
  for (const QString& entry : SplitMaskList(field)) {
    const QString folder = MaskEntryFolder(entry.trimmed());
    // An entry without a "/" names no folder and is passed over.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !missing.contains(folder)) missing << folder;
  }
  return missing;
}

}  // namespace zem
