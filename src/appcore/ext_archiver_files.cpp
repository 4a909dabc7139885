/*
 * Walks the shipped-file folders in their search order and lists the definition files of each,
 * marked with the kind of folder; a name found in two folders appears twice.
 */
#include "appcore/ext_archiver_files.h"

#include <QDir>
#include <QFileInfo>

#include "platform/platform.h"

namespace zem {

QList<TArchiverDefinitionFile> ExternalArchiverFiles(const QString& home) {
  using TPlace = TArchiverDefinitionFile::TPlace;
  QList<TArchiverDefinitionFile> files;
  const QString home_folder = QDir::cleanPath(home);
  const QString program_folder = QDir::cleanPath(QString::fromStdString(platform::ExecutableFolder()));
  for (const std::string& f : platform::ShippedFileFolders(home.toStdString())) {
    const QString folder = QDir::cleanPath(QString::fromStdString(f));
    // Home is tested first, so a program folder that is also the home folder counts as kHome. Both
    // sides went through cleanPath, so a trailing slash makes no difference.
    const TPlace place =
        folder == home_folder ? TPlace::kHome : folder == program_folder ? TPlace::kProgram : TPlace::kShared;
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.EMC")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : dir.entryInfoList()) files.push_back({fi.completeBaseName(), fi.absoluteFilePath(), place});
  }
  return files;
}

}  // namespace zem
