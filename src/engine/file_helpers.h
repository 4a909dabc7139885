// Small file helpers of the run: the description of an archive in log lines,
// creating a folder with its parents, and whether a path exists.
#pragma once

#include <QString>

namespace zem {

// The path; for a file (not a folder) of that name also a blank and its size
// ("123b", "45Kb", "6Mb", fractions dropped) and, when readable, a blank and
// its local last-write time to two seconds ("dd.MM.yyyy H:mm:ss").
QString DescribeFile(const QString& path);
// Creates the folder with every missing parent; true when it exists after.
bool ForceFolder(const QString& folder);
// A file or folder of that name exists (a dangling link counts as nothing).
bool PathExists(const QString& path);
// The folder part of a path, without the trailing separator ("" for none).
QString FolderOf(const QString& path);

}  // namespace zem
