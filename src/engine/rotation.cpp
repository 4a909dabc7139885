/*
 * Removes, replaces and thins out archives, on local disks and on network shares. The deletions
 * taking a QString resolve it with PathToOpen and pass it to their TFilePath counterpart, which
 * returns false for an unreachable share instead of touching a local path. RotateArchives gets
 * folder and mask from SeriesMask, filters the folder's entries with SeriesMaskMatch, sorts them
 * newest first and discards by count or by the moment from RotationLimit. Entries carry two names
 * throughout: the shown one for matching, logging and the result, the native bytes for the
 * deletion itself.
 */
#include "engine/rotation.h"

#include <QDir>
#include <algorithm>
#include <chrono>
#include <vector>

#include "core/log.h"
#include "core/options.h"
#include "core/translate.h"
#include "platform/dir_list.h"
#include "platform/network_share.h"
#include "platform/trash.h"

namespace zem {
namespace {

// Invalid UTF-8 turns into replacement characters, so the result serves for matching and display
// but may not lead back to the file.
QString FromNative(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString WithoutTrailingSlashes(QString s) {
  while (s.size() > 1 && s.endsWith(QLatin1Char('/'))) s.chop(1);
  return s;
}

// "/b/a.zip" gives "/b", "/a.zip" gives "/" and a bare "a.zip" gives ".", so the result can be
// listed in each case.
QString ArchiveFolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QStringLiteral(".");
  if (slash == 0) return QStringLiteral("/");
  return path.left(slash);
}

QString NameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// A time stamp as the series compares it: local time, whole seconds rounded
// down to even ones like an MS-DOS time stamp.
TMoment DosMoment(int64_t mtime_ns) {
  // Division truncates toward zero, so a time before 1970 with a fraction needs one second less to
  // be rounded down. The remainder is then made non-negative before it is subtracted: 7 becomes 6
  // and -3 becomes -4.
  int64_t secs = mtime_ns / 1000000000LL;
  if (mtime_ns < 0 && mtime_ns % 1000000000LL != 0) --secs;
  secs -= ((secs % 2) + 2) % 2;
  return MomentFromTimePoint(std::chrono::system_clock::time_point(std::chrono::seconds(secs)));
}

QString MomentText(TMoment m) { return DateToStr(m) + QLatin1Char(' ') + TimeToStr(m); }

// A share's own root keeps the trash of what is deleted on it.
std::string TrashTop(const QString& path) {
  const std::string share = platform::ShareOfPath(path.toStdString());
  return share.empty() ? std::string() : platform::ResolveNetworkPath(share);
}

}  // namespace

bool DeletePath(const QString& path) { return DeletePath(PathToOpen(path)); }

bool DeletePath(const TFilePath& path) {
  if (!path.reachable()) return false;
  return platform::RemoveTree(path.native, /*refuse_read_only_file=*/true).ok();
}

bool DiscardPath(const QString& path, bool to_trash) { return DiscardPath(PathToOpen(path), to_trash); }

bool DiscardPath(const TFilePath& path, bool to_trash) {
  if (!path.reachable()) return false;
  if (!to_trash) return DeletePath(path);
  return platform::MoveToTrash(path.native, TrashTop(path.shown)).ok();
}

// *discarded is Ok on the early returns too, so it says something about the old path only when the
// returned status is ok.
platform::Status ReplaceWithNew(const QString& fresh, const QString& old, bool to_trash,
                                platform::Status* discarded) {
  const TFilePath from = PathToOpen(fresh), to = PathToOpen(old);
  *discarded = platform::Status::Ok();
  std::string local;
  // An empty native name carries no reason, so OpenablePath is asked for the status to return;
  // local itself is not used.
  if (!from.reachable()) return platform::OpenablePath(fresh.toStdString(), &local);
  if (!to.reachable()) return platform::OpenablePath(old.toStdString(), &local);
  return platform::ReplacePath(from.native, to.native, to_trash, TrashTop(old), discarded);
}

bool DiscardPath(const QString& path, const TOptions& options) {
  return DiscardPath(path, options.DeleteinRecucledBin);
}

TSeriesMask SeriesMask(const QString& folder, const QString& prefix, const QString& ext,
                       const QString& date_template, const QString& archive) {
  TSeriesMask result;
  QString x = prefix;
  x.replace(QLatin1Char('/'), QLatin1Char('\\'));
  if (!x.contains(QLatin1Char('\\')) && !date_template.contains(QLatin1Char('\\'))) {
    // Folder "/b/", prefix "doc_" and extension ".zip" give "/b" and "doc_*.zip". The date
    // template plays no part in this mask.
    result.folder = WithoutTrailingSlashes(folder);
    result.mask = prefix + QLatin1Char('*') + ext;
    return result;
  }
  // The names lie in subfolders named by the template: list the archive's
  // own folder with the leading text its name shares with the unexpanded
  // last component.
  result.folder = ArchiveFolderOf(archive);
  // With prefix "daily\doc_", template "yyyy" and ".zip", the last component is "doc_yyyy.zip".
  // Against the archive name "doc_2024.zip" the first four characters agree, so the mask becomes
  // "doc_*.zip".
  const QString written = x + date_template + ext;
  const QString last = written.mid(written.lastIndexOf(QLatin1Char('\\')) + 1);
  const QString name = NameOf(archive);
  // Counting stops at a dot, so that the extension cannot slip into the common text and then be
  // appended a second time.
  qsizetype n = 0;
  while (n < last.size() && n < name.size() && last[n] == name[n] && last[n] != QLatin1Char('.')) ++n;
  result.mask = name.left(n) + QLatin1Char('*') + ext;
  return result;
}

bool SeriesMaskMatch(const QString& mask, const QString& name) {
  const QString m = mask.toCaseFolded(), s = name.toCaseFolded();
  // Greedy wildcard match with backtracking to the last star.
  qsizetype mi = 0, si = 0, star = -1, mark = 0;
  while (si < s.size()) {
    if (mi < m.size() && m[mi] == QLatin1Char('*')) {
      star = mi++;
      mark = si;
    } else if (mi < m.size() && m[mi] == s[si]) {
      ++mi;
      ++si;
    } else if (star >= 0) {
      // Let the last star take one more character and retry from there. For "a*.zip" and
      // "a.zip.zip" the first ".zip" fits too early; the retries move on until the second one ends
      // the name.
      mi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == QLatin1Char('*')) ++mi;
  // Literal text left in the mask means the name ended too soon: "doc_" does not fit "doc_*.zip",
  // while "doc_.zip" does.
  return mi == m.size();
}

// Every kind but 1 is treated as months here; RotateArchives calls it only for kinds 1 and 2.
TMoment RotationLimit(int kind, int depth, TMoment now) {
  if (kind == 1) return now - depth;
  int y, m, d;
  DecodeDate(now, &y, &m, &d);
  // Counting months from zero lets the year borrow by itself. For 31.03.2024 and depth 1 this is
  // 24289, giving year 2024 and month 2, and the day is clamped to 29.
  int months = y * 12 + (m - 1) - depth;
  y = months / 12;
  m = months % 12 + 1;
  d = std::min(d, DaysInMonth(y, m));
  return EncodeDate(y, m, d) + TimePart(now);
}

QStringList RotateArchives(const QString& folder, const QString& prefix, const QString& ext,
                           const QString& date_template, const QString& archive, int task, int kind,
                           int depth, bool to_trash) {
  QStringList deleted;
  if (depth <= 0 || kind < 0 || kind > 2) return deleted;
  const TSeriesMask series = SeriesMask(folder, prefix, ext, date_template, archive);
  const TFilePath folder_path = PathToOpen(series.folder);
  std::vector<platform::TDirEntry> entries;
  if (!folder_path.reachable() || !platform::ListFolder(folder_path.native, &entries).ok()) return deleted;

  struct Candidate {
    QString name;
    std::string native_name;
    TMoment time;
    bool current;
  };
  // Both paths are cleaned before comparing, so a doubled slash cannot hide the archive just
  // written and expose it to deletion.
  const QString current = QDir::cleanPath(archive);
  std::vector<Candidate> list;
  for (const auto& e : entries) {
    const QString name = FromNative(e.name);
    if (!SeriesMaskMatch(series.mask, name)) continue;
    const QString full = series.folder + QLatin1Char('/') + name;
    list.push_back({name, e.name, DosMoment(e.mtime_ns), QDir::cleanPath(full) == current});
  }
  // Newest first; the archive just written heads the list whatever its time
  // (an update that changed nothing keeps an old time stamp).
  std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
    if (a.current != b.current) return a.current;
    return a.time > b.time;
  });
  // Taken once, so all entries are judged against the same moment; kind 0 does not use it.
  const TMoment limit = kind == 0 ? 0 : RotationLimit(kind, depth, NowMoment());
  const QString bin = to_trash ? TTr::tr("[в корзину]") : QString();
  for (size_t i = 0; i < list.size(); ++i) {
    const Candidate& c = list[i];
    if (c.current) continue;
    // The current archive, when listed, has index 0 and counts toward depth: depth 3 keeps indexes
    // 0 to 2. For the other kinds an entry exactly at the limit stays.
    const bool old = kind == 0 ? static_cast<int>(i) >= depth : c.time < limit;
    if (!old) continue;
    const QString path = series.folder + QLatin1Char('/') + c.name;
    const QString tail = QLatin1Char('(') + MomentText(c.time) + QLatin1Char(')') + bin;
    // Built from the entry's own bytes rather than from path, which may hold replacement
    // characters. A failure is logged and the loop goes on.
    if (DiscardPath(ChildPath(folder_path, c.native_name), to_trash)) {
      AddToLog(kLogWarning, task, TTr::tr("Файл удален ") + path + tail);
      deleted << path;
    } else {
      AddToLog(kLogError, task, TTr::tr("Файл не может быть удален ") + path + tail);
    }
  }
  return deleted;
}

}  // namespace zem
