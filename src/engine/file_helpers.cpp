/*
 * The helpers that look at files first turn a name into the path the system opens and stop when
 * there is none, so an unreachable share ends as false or as the bare name. The existence
 * questions share one lookup that follows links. The failure texts cut a platform message down to
 * its path and take the Russian reason from ReasonText. Nothing is kept between calls, so their
 * order is free.
 */
#include "engine/file_helpers.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/moment.h"
#include "core/translate.h"
#include "platform/dir_list.h"
#include "platform/network_share.h"
#include "platform/platform.h"

namespace zem {

// An empty name or a failed OpenablePath leaves native empty, so callers test reachable() before
// they use it.
TFilePath PathToOpen(const QString& path) {
  TFilePath p;
  p.shown = path;
  std::string local;
  if (!path.isEmpty() && platform::OpenablePath(path.toStdString(), &local).ok()) p.native = local;
  return p;
}

// The name's bytes go into native unchanged and are decoded only for shown. A child of an
// unreachable folder is unreachable too.
TFilePath ChildPath(const TFilePath& folder, const std::string& name) {
  TFilePath p;
  // Below "/" no second slash is added: "/" and "etc" give "/etc", since "//etc" would read as a
  // network path.
  const bool slash = folder.shown.endsWith(QLatin1Char('/'));
  p.shown = folder.shown + (slash ? QString() : QStringLiteral("/")) +
            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // This test also guards back(), which is undefined on an empty string.
  if (folder.reachable())
    p.native = folder.native + (folder.native.back() == '/' ? std::string() : std::string("/")) + name;
  return p;
}

QString DescribeFile(const QString& path) {
  QString out = path;
  const TFilePath p = PathToOpen(path);
  platform::TDirEntry e;
  if (!p.reachable() || !platform::StatPath(p.native, &e).ok() || e.dangling || e.is_dir) return out;
  // Whole-number division drops fractions: 1023 gives "1023b", 1048575 gives "1023Kb" and 1048576
  // gives "1Mb".
  const long long size = e.size;
  if (size < 1024)
    out += QStringLiteral(" %1b").arg(size);
  else if (size >= 1048576)
    out += QStringLiteral(" %1Mb").arg(size / 1048576);
  else
    out += QStringLiteral(" %1Kb").arg(size / 1024);
  // Two-second resolution, as the archive's own times have.
  long long secs = static_cast<long long>(e.mtime_ns / 1000000000);
  // Division cuts towards zero: -1.5 s gives -1 with a negative remainder, and the step makes it
  // -2.
  if (e.mtime_ns % 1000000000 < 0) --secs;  // whole seconds down, also before 1970
  // Clearing the lowest bit rounds down to an even second, 1001 to 1000 and -1 to -2.
  secs &= ~1LL;
  const TMoment m = MomentFromTimePoint(std::chrono::system_clock::from_time_t(static_cast<time_t>(secs)));
  out += QLatin1Char(' ') + DateToStr(m) + QLatin1Char(' ') + TimeToStr(m);
  return out;
}

bool ForceFolder(const QString& folder) {
  const TFilePath p = PathToOpen(folder);
  if (!p.reachable()) return false;
  if (!platform::CreateFolders(p.native).ok()) return false;
  // The result rests on what is there now, not only on the success that CreateFolders reports.
  return platform::IsDirectory(p.native);
}

namespace {
// What a path leads to, links followed; false when it is missing or a link
// leads nowhere.
bool Reached(const QString& path, platform::TDirEntry* e) {
  // The entry is meaningful only when this returns true; the tests run left to right, so dangling
  // is read only after StatPath has filled it.
  const TFilePath p = PathToOpen(path);
  return p.reachable() && platform::StatPath(p.native, e).ok() && !e->dangling;
}
}  // namespace

bool PathExists(const QString& path) {
  platform::TDirEntry e;
  return Reached(path, &e);
}

bool IsFile(const QString& path) {
  platform::TDirEntry e;
  // A FIFO, socket or device passes PathExists but not this test.
  return Reached(path, &e) && !e.is_dir && !e.is_special;
}

QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QString();
  // For "/a" the cut below would give an empty text, which stands for no folder part.
  if (slash == 0) return QStringLiteral("/");
  return path.left(slash);
}

QString ReasonText(int code) {
  switch (code) {
    case ENOSPC:
    case EDQUOT:
      return TTr::tr("недостаточно места на диске");
    case EROFS:
      return TTr::tr("диск доступен только для чтения");
    case EACCES:
    case EPERM:
      return TTr::tr("нет доступа");
    case ENOENT:
      return TTr::tr("файл или папка не найдены");
    case ENOTDIR:
      return TTr::tr("в пути есть файл там, где должна быть папка");
    case EISDIR:
      return TTr::tr("это папка, а не файл");
    case EEXIST:
      return TTr::tr("уже существует");
    case ENOTEMPTY:
      return TTr::tr("папка не пуста");
    case ENAMETOOLONG:
      return TTr::tr("слишком длинное имя");
    case EBUSY:
      return TTr::tr("файл занят другим приложением");
    case ECANCELED:
      return TTr::tr("прервано пользователем");
    case EHOSTUNREACH:
      return TTr::tr("сетевой ресурс недоступен");
    case EIO:
      return TTr::tr("ошибка ввода-вывода");
    case ENOEXEC:
      return TTr::tr("файл не является программой");
    // Codes without a wording keep their number, so the log still tells them apart.
    default:
      return TTr::tr("системная ошибка %1").arg(code);
  }
}

QString ShareErrorText(const QString& path) {
  return TTr::tr("Ошибка при подключении к %1 возможно неправильное имя пользователя и пароль")
      .arg(QString::fromStdString(platform::DrivePart(path.toStdString())));
}

QString FailureText(int code, const std::string& message) {
  // The platform layer's messages are "<path>: <reason>" or
  // "<what> <path>: <reason>"; the path is what the reader needs.
  std::string path = message;
  // The exact ending is tried first because a path may itself hold ": ". "open /a: No such file or
  // directory" with ENOENT becomes "open /a"; failing that, the last ": " is the cut.
  const std::string reason = std::string(": ") + std::strerror(code);
  if (path.size() > reason.size() && path.compare(path.size() - reason.size(), reason.size(), reason) == 0)
    path.resize(path.size() - reason.size());
  else if (const auto colon = path.rfind(": "); colon != std::string::npos)
    path.resize(colon);
  // Each verb includes its blank, so a name that merely begins with "open" stays whole.
  for (const char* verb : {"create ", "open ", "write ", "close ", "fsync ", "chmod ", "chown ", "rename "})
    if (path.compare(0, std::strlen(verb), verb) == 0) path.erase(0, std::strlen(verb));
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())) + QStringLiteral(": ") +
         ReasonText(code);
}

QString SpecialFileText(const QString& path, platform::TSpecialKind kind) {
  QString what;
  switch (kind) {
    case platform::TSpecialKind::kFifo:
      what = TTr::tr("именованный канал (FIFO)");
      break;
    case platform::TSpecialKind::kSocket:
      what = TTr::tr("сокет");
      break;
    case platform::TSpecialKind::kCharDevice:
      what = TTr::tr("файл символьного устройства");
      break;
    case platform::TSpecialKind::kBlockDevice:
      what = TTr::tr("файл блочного устройства");
      break;
    case platform::TSpecialKind::kLinkLoop:
      what = TTr::tr("символическая ссылка, замкнутая в петлю");
      break;
    case platform::TSpecialKind::kNone:
      what = TTr::tr("не обычный файл");
      break;
  }
  // Both values go in with one call, so a "%2" inside the file name is not taken for a slot.
  return TTr::tr("Файл %1 пропущен: %2").arg(path, what);
}

// Finds the code by comparing the message's end with strerror of each listed code. ELOOP has no
// wording in ReasonText and comes out as a numbered system error.
QString FailureText(const QString& message) {
  static const int kCodes[] = {ENOENT,  EACCES,       EPERM,  ENOTDIR,   EISDIR,       ENOSPC,
                               EDQUOT,  EROFS,        EEXIST, ENOTEMPTY, ENAMETOOLONG, EBUSY,
                               ENOEXEC, EHOSTUNREACH, EIO,    ELOOP};
  const std::string text = message.toStdString();
  for (int code : kCodes) {
    const std::string reason = std::string(": ") + std::strerror(code);
    if (text.size() > reason.size() && text.compare(text.size() - reason.size(), reason.size(), reason) == 0)
      return FailureText(code, text);
  }
  // This ending is the platform layer's own wording, which the strerror comparison cannot match.
  const QString unreachable = QStringLiteral(": the network share is not reachable");
  if (message.endsWith(unreachable))
    return message.chopped(unreachable.size()) + QStringLiteral(": ") + ReasonText(EHOSTUNREACH);
  if (message == QStringLiteral("no program named")) return TTr::tr("программа не указана");
  // An unrecognised message is passed on unchanged, so no detail is lost.
  return message;
}

}  // namespace zem
