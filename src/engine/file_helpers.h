// Small file helpers of the run: the description of an archive in log lines,
// creating a folder with its parents, whether a path exists, and the path a
// name is opened by. Every helper reaches a network path ("//server/share/
// ...") through the mount of its share and never touches the local
// "/server/share/..." that the plain name would reach.
#pragma once

#include <QString>
#include <string>

#include "platform/dir_list.h"

namespace zem {

// A path as the log shows it and as the system opens it: a network path is
// opened through the mount of its share, and a name read from a folder keeps
// its bytes even when they are not valid UTF-8 (shown, those bytes become
// replacement characters).
struct TFilePath {
  QString shown;
  std::string native;  // empty: the share cannot be reached now
  bool reachable() const { return !native.empty(); }
};
TFilePath PathToOpen(const QString& path);
// An entry of a folder: both names extended by the entry's own bytes.
TFilePath ChildPath(const TFilePath& folder, const std::string& name);

// The path; for a file (not a folder) of that name also a blank and its size
// ("123b", "45Kb", "6Mb", fractions dropped) and, when readable, a blank and
// its local last-write time to two seconds ("dd.MM.yyyy H:mm:ss").
QString DescribeFile(const QString& path);
// Creates the folder with every missing parent; true when it exists after.
[[nodiscard]] bool ForceFolder(const QString& folder);
// A file or folder of that name exists (a dangling link counts as nothing).
bool PathExists(const QString& path);
// A regular file (or a link to one) of that name exists.
bool IsFile(const QString& path);
// The folder part of a path, without the trailing separator ("" for none).
QString FolderOf(const QString& path);

// Why a file operation failed, in words for the log: a short Russian text
// for the system error code (errno).
QString ReasonText(int code);
// The connection error of a share that cannot be reached, for the path on
// it: "Ошибка при подключении к //server/share возможно неправильное имя
// пользователя и пароль".
QString ShareErrorText(const QString& path);

// The warning for a selected source that is no regular file and is left
// out unread: "Файл <path> пропущен: <what it is>".
QString SpecialFileText(const QString& path, platform::TSpecialKind kind);

// "<path>: <reason>" for a failure of the platform layer, whose message
// names the path first.
QString FailureText(int code, const std::string& message);
// The same for a message alone: the reason is recognised by the system's
// text for it at the end ("<path>: No such file or directory").
QString FailureText(const QString& message);

}  // namespace zem
