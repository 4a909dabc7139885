/*
 * Turns the include and exclude mask lists of a task into compiled masks and walks the source
 * folders with them, or hands the lists to a packer. Each walk starts at the folder part before
 * the first wildcard, opens it through the path a share is mounted at, yet matches and reports the
 * name as the task writes it. A file must match the include mask first and then pass the filter.
 * WriterSourceLists gives the lists in network names, and LocalWriterLists translates its result,
 * so they run in that order. The reason of a failed share connection travels through a per-thread
 * string.
 */
#include "engine/source_selection.h"


#include "core/log.h"
#include "core/translate.h"
#include "engine/file_helpers.h"
#include "platform/dir_list.h"
#include "platform/network_share.h"
#include "platform/source_walk.h"
#include "tasks/arh_record.h"

namespace zem {
namespace {

// The platform layer takes UTF-8 std::string paths while masks are compared as QString; U8 and Q
// are the crossings between the two.
std::string U8(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The position is counted from 1 by the callers. Being noreturn, it lets the mask parser go on
// without an error branch after each call.
[[noreturn]] void InvalidMask(const QString& mask, int position) {
  throw EMaskError(QStringLiteral("'%1' is an invalid mask at (%2)").arg(mask).arg(position));
}

// Why the last ConnectNetworkShare of this thread failed, for the log.
thread_local QString g_last_share_error;

// An empty result means there is no reason to show; ConnectTaskShare relies on that to leave out
// its second log line.
QString ShareFailureText(platform::TShareFailure failure) {
  switch (failure) {
    case platform::TShareFailure::kNoShareNamed:
      return TTr::tr("в пути не указаны сервер и общий ресурс");
    case platform::TShareFailure::kNotReached:
      return TTr::tr("сервер не принял имя пользователя и пароль, такого ресурса нет или сервер не отвечает");
    case platform::TShareFailure::kNoClient:
      return TTr::tr("нет программы для подключения: gio (в сеансе рабочего стола) или smbnetfs");
    case platform::TShareFailure::kUnsafeFolder:
      return TTr::tr(
                 "папка %1 для подключений доступна не только этому пользователю; она не будет "
                 "использована")
          .arg(Q(platform::FallbackPrivateFolder()));
    case platform::TShareFailure::kSetUp:
      return TTr::tr("не удалось подготовить папку для подключения");
    case platform::TShareFailure::kNone:
      break;
  }
  return QString();
}

// Only the task number is copied into the fallback callback, so it holds no reference to the task
// record.
TWalkProblem DefaultProblem(const TArhRecord& task, const TWalkProblem& problem) {
  if (problem) return problem;
  const int number = task.Number;
  return [number](const QString& message) { AddToLog(kLogWarning, number, message); };
}

QString WalkErrorText(const platform::Status& s) {
  // A folder that cannot be listed is reported, never passed over in
  // silence: its files would be missing from the backup.
  return TTr::tr("Папка недоступна, её файлы не будут найдены: %1").arg(FailureText(s.code(), s.message()));
}

}  // namespace

// ---- Mask lists ------------------------------------------------------------

int MaskListCount(const QString& list) {
  if (list.isEmpty()) return 0;
  // "a;b" has one separator and two items; "a;b;" has two separators and also two items, since the
  // closing one adds none. "a;;b" counts three, the middle one empty. This must agree with
  // MaskListItems.
  return static_cast<int>(list.count(QLatin1Char(';'))) + (list.endsWith(QLatin1Char(';')) ? 0 : 1);
}

QStringList MaskListItems(const QString& list) {
  if (list.isEmpty()) return {};
  QStringList items = list.split(QLatin1Char(';'));
  if (list.endsWith(QLatin1Char(';'))) items.removeLast();
  return items;
}

QString MaskListItem(int index, const QString& list) {
  const QStringList items = MaskListItems(list);
  // An index outside the list gives an empty string, which a caller cannot tell from an item that
  // is itself empty.
  return index >= 0 && index < items.size() ? items[index] : QString();
}

QString FolderPart(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.left(slash + 1);
}

QString MaskRoot(const QString& mask) {
  qsizetype cut = mask.size();
  for (qsizetype i = 0; i < mask.size(); ++i) {
    const QChar c = mask[i];
    if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[')) {
      cut = i;
      break;
    }
  }
  QString root = FolderPart(mask.left(cut));
  while (root.endsWith(QLatin1Char('/'))) root.chop(1);
  // A mask with no folder part, the empty one included, ends up as "/", which is why
  // WalkIncludeMask returns on an empty mask before using the root.
  return root + QLatin1Char('/');
}

// ---- Masks -----------------------------------------------------------------

TMask::TMask(const QString& mask) : text_(mask) {
  const qsizetype n = mask.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = mask[i];
    if (c == QLatin1Char('*')) {
      // Neighbouring stars collapse into one token, as "**" matches exactly what "*" does and
      // would only add work to Match.
      if (tokens_.empty() || tokens_.back().kind != TToken::kAny)
        tokens_.push_back({TToken::kAny, {}, false, {}});
      ++i;
    } else if (c == QLatin1Char('?')) {
      tokens_.push_back({TToken::kOne, {}, false, {}});
      ++i;
    } else if (c == QLatin1Char('[')) {
      TToken t{TToken::kSet, {}, false, {}};
      qsizetype j = i + 1;
      if (j < n && mask[j] == QLatin1Char('!')) {
        t.negated = true;
        ++j;
      }
      // "[]" and "[!]" are refused here, so a "]" cannot be the first member of a set. For "[!]"
      // the reported position is 3.
      if (j < n && mask[j] == QLatin1Char(']')) InvalidMask(mask, static_cast<int>(j + 1));
      bool closed = false;
      while (j < n) {
        const QChar s = mask[j];
        if (s == QLatin1Char(']')) {
          closed = true;
          ++j;
          break;
        }
        // A dash cannot open a set, so "[-a]" fails at position 2. Once a member has been stored,
        // a dash that forms no range is an ordinary character.
        if (s == QLatin1Char('-') && t.ranges.empty()) InvalidMask(mask, static_cast<int>(j + 1));
        // In "[a-c]" three characters make one range. In "[a-]" the dash is followed by the
        // closing bracket, so "a" and "-" are stored as two single members.
        if (j + 2 < n && mask[j + 1] == QLatin1Char('-') && mask[j + 2] != QLatin1Char(']')) {
          t.ranges.emplace_back(s, mask[j + 2]);
          j += 3;
        } else {
          t.ranges.emplace_back(s, s);
          ++j;
        }
      }
      // The text ran out before "]", so the position points one past the end: 5 for "[abc".
      if (!closed) InvalidMask(mask, static_cast<int>(n + 1));
      tokens_.push_back(std::move(t));
      i = j;
    } else {
      tokens_.push_back({TToken::kChar, c, false, {}});
      ++i;
    }
  }
}

bool TMask::MatchSet(const TToken& t, QChar c) const {
  bool in = false;
  // Both the character and the range ends are tried in their given, lower and upper forms, so
  // "[a-c]" accepts "B". Negation is applied once, after all ranges: "[!a-c]" therefore refuses
  // "B".
  for (const auto& [lo, hi] : t.ranges) {
    for (QChar v : {c, c.toLower(), c.toUpper()}) {
      if ((v >= lo && v <= hi) || (v >= lo.toLower() && v <= hi.toLower()) ||
          (v >= lo.toUpper() && v <= hi.toUpper())) {
        in = true;
        break;
      }
    }
    if (in) break;
  }
  return in != t.negated;
}

bool TMask::Match(const QString& path) const {
  const qsizetype n = path.size();
  const size_t count = tokens_.size();
  qsizetype p = 0;
  size_t t = 0;
  qsizetype star_t = -1, star_p = 0;
  // One backtracking point is enough: a later "*" can always take over
  // whatever an earlier one would have matched.
  while (p < n) {
    if (t < count && tokens_[t].kind == TToken::kAny) {
      // Remembers the star and lets it take nothing at first; star_p is the path position where
      // the rest of the mask is being tried.
      star_t = static_cast<qsizetype>(t++);
      star_p = p;
      continue;
    }
    if (t < count) {
      const TToken& tok = tokens_[t];
      bool ok = false;
      switch (tok.kind) {
        case TToken::kOne:
          ok = true;
          break;
        case TToken::kChar:
          ok = tok.c == path[p] || tok.c.toCaseFolded() == path[p].toCaseFolded();
          break;
        case TToken::kSet:
          ok = MatchSet(tok, path[p]);
          break;
        case TToken::kAny:
          break;
      }
      if (ok) {
        ++t;
        ++p;
        continue;
      }
    }
    // On a mismatch, or when the mask is used up before the path, the last star takes one more
    // character and the rest is retried. With "*.gz" on "a.b.gz" the first dot matches but "b" is
    // not "g", so the star grows until it holds "a.b" and the second dot fits.
    if (star_t >= 0) {
      t = static_cast<size_t>(star_t) + 1;
      p = ++star_p;
      continue;
    }
    return false;
  }
  while (t < count && tokens_[t].kind == TToken::kAny) ++t;
  return t == count;
}

bool MaskMatch(const QString& path, const QString& mask) { return TMask(mask).Match(path); }

// ---- Filters and walks -----------------------------------------------------

QStringList WalkerExcludeMasks(const TArhRecord& task) {
  QStringList out;
  for (const QString& item : MaskListItems(task.FileSourceExcludeMask))
    out << (item.contains(QLatin1Char('/')) ? item : QStringLiteral("*/") + item);
  return out;
}

TSourceFilter::TSourceFilter(const TArhRecord& task) : skip_without_archive_(task.SkipIfArchiveBitNotSet) {
  for (const QString& m : WalkerExcludeMasks(task)) excludes_.emplace_back(m);
}

// The archive test comes first and costs no mask comparison; after that a single matching exclude
// is enough to reject the path.
bool TSourceFilter::Passes(const QString& path, bool hasArchiveAttribute) const {
  if (skip_without_archive_ && !hasArchiveAttribute) return false;
  for (const TMask& m : excludes_)
    if (m.Match(path)) return false;
  return true;
}

// Compiles the exclude masks anew on each call; a loop over many files should keep one
// TSourceFilter instead.
bool PassesFilters(const TArhRecord& task, const QString& path, bool hasArchiveAttribute) {
  return TSourceFilter(task).Passes(path, hasArchiveAttribute);
}

QString LocalPath(const QString& path) { return Q(platform::ResolveNetworkPath(U8(path))); }

bool WalkIncludeMask(const TArhRecord& task, const QString& mask, const TSourceFilter& filter,
                     const std::function<bool(const TSelectedFile&)>& visit, const TWalkProblem& problem,
                     const TSpecialSeen& special) {
  // Compiled before anything is opened, so an invalid mask raises even when its share cannot be
  // reached.
  const TMask compiled(mask);
  // An empty item can only match an empty path: there is nothing to walk
  // (its root would be the whole file system).
  if (mask.isEmpty()) return true;
  const QString root = MaskRoot(mask);
  const std::string open_root = platform::ResolveNetworkPath(U8(root));
  if (open_root.empty()) return true;  // a share that is not reachable yields no files
  const TWalkProblem report = DefaultProblem(task, problem);
  const bool needs_archive = task.SkipIfArchiveBitNotSet;
  // Two roots are passed: the first is the place to open, the second the name the paths are
  // reported under. The masks are written with "//server/share", so matching against the mount
  // path would find nothing.
  return platform::WalkTree(
      open_root, U8(root), task.ProcessSubfolders,
      [&](const platform::TWalkItem& item) {
        const platform::TDirEntry& e = item.entry;
        if (e.is_dir) return platform::TWalkStep::kContinue;
        if (e.is_special || e.dangling) {
          // Special entries are only reported, never visited. They pass the filter as if they had
          // the archive attribute, so excludes alone can silence them; a dangling link of kind
          // kNone goes unreported.
          if (special && e.special != platform::TSpecialKind::kNone) {
            const QString path = Q(item.path);
            if (compiled.Match(path) && filter.Passes(path, true)) special(path, e.special);
          }
          return platform::TWalkStep::kContinue;
        }
        const QString path = Q(item.path);
        if (!compiled.Match(path)) return platform::TWalkStep::kContinue;
        TSelectedFile f;
        f.path = path;
        f.access_path = item.access_path;
        f.size = e.size;
        f.mtime_ns = e.mtime_ns;
        // The attribute is looked up only when the task filters by it, and only for files the mask
        // has already selected; otherwise it is taken as set.
        f.has_archive_attribute = !needs_archive || platform::HasArchiveAttribute(item.access_path);
        if (!filter.Passes(path, f.has_archive_attribute)) return platform::TWalkStep::kContinue;
        return visit(f) ? platform::TWalkStep::kContinue : platform::TWalkStep::kStop;
      },
      [&](const platform::Status& s) { report(WalkErrorText(s)); });
}

bool AnyFileToArchive(const TArhRecord& task, const TWalkProblem& problem) {
  // Invalid exclude masks raise here, before any folder is walked. Include masks are compiled one
  // at a time in list order.
  const TSourceFilter filter(task);
  QStringList specials;
  const TSpecialSeen seen = [&specials](const QString& path, platform::TSpecialKind kind) {
    const QString text = SpecialFileText(path, kind);
    // Overlapping include masks can meet the same special file twice; comparing the texts keeps it
    // to one report.
    if (!specials.contains(text)) specials << text;
  };
  for (QString mask : MaskListItems(task.FileSourceMask)) {
    // Names without an extension are files to back up too.
    mask.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    // The visitor sets found and answers false, so the walk ends at the first file that passes.
    bool found = false;
    WalkIncludeMask(
        task, mask, filter, [&](const TSelectedFile&) { return !(found = true); }, problem, seen);
    if (found) return true;
  }
  // Nothing goes to a packer, which would have said so file by file.
  const TWalkProblem report = DefaultProblem(task, problem);
  for (const QString& text : specials) report(text);
  return false;
}

bool MatchingPathExists(const QString& text, QString* found) {
  found->clear();
  // Only "*" turns the text into a mask. Without one, "?" and "[" are literal parts of a file
  // name; with one, they act as wildcards too.
  if (!text.contains(QLatin1Char('*'))) {
    if (!platform::PathExists(U8(LocalPath(text)))) return false;
    *found = text;
    return true;
  }
  const TMask mask(text);
  const QString root = MaskRoot(text);
  const std::string open_root = platform::ResolveNetworkPath(U8(root));
  if (open_root.empty()) return false;
  platform::WalkTree(open_root, U8(root), true,
                     [&](const platform::TWalkItem& item) {
                       // A link whose target is missing does not count as existing.
                       if (item.entry.dangling) return platform::TWalkStep::kContinue;
                       const QString path = Q(item.path);
                       if (mask.Match(path)) {
                         *found = path;
                         return platform::TWalkStep::kStop;
                       }
                       return platform::TWalkStep::kContinue;
                     },
                     {});
  return !found->isEmpty();
}

// ---- Writer lists and shares -----------------------------------------------

TWriterSourceLists WriterSourceLists(const TArhRecord& task, bool builtInWriter) {
  TWriterSourceLists lists;
  for (const QString& item : MaskListItems(task.FileSourceMask)) {
    const QString folder = FolderPart(item);
    // The connection is attempted only when the folder is not there already. A failure is not
    // logged at this point; RetestSourceShares tries again and does log.
    if (!platform::PathExists(U8(LocalPath(folder))))
      ConnectNetworkShare(DrivePart(item), task.UserName.str(), task.UserPassword.str());
    lists.FilesList << item;
    // Both lists grow together, so the folder at an index belongs to the item at that index;
    // LocalWriterLists depends on this.
    lists.SourceFolders << folder;
  }
  for (const QString& item : MaskListItems(task.FileSourceExcludeMask)) {
    lists.ExcludeList << item;
    // The writer gets both forms: "*.*" needs a dot in the name, while the added "*" also covers
    // names without one.
    if (builtInWriter && item.contains(QStringLiteral("*.*")))
      lists.ExcludeList << QString(item).replace(QStringLiteral("*.*"), QStringLiteral("*"));
  }
  return lists;
}

TLocalSourceLists LocalWriterLists(const TWriterSourceLists& lists) {
  TLocalSourceLists out;
  TWriterSourceLists& local = out.lists;
  auto note_share = [&](const QString& path) {
    const std::string share = platform::ShareOfPath(U8(path));
    if (share.empty()) return;
    const std::string mount = platform::ResolveNetworkPath(share);
    // Each share is noted once, however many items are read from it, and only if it has a mount.
    for (const auto& known : out.shares)
      if (known.second == share) return;
    if (!mount.empty()) out.shares.emplace_back(mount, share);
  };
  for (qsizetype i = 0; i < lists.FilesList.size(); ++i) {
    // An empty item names no file; a packer would only report it missing.
    if (lists.FilesList[i].isEmpty()) continue;
    const QString item = LocalPath(lists.FilesList[i]);
    // An empty local path means the share is not reachable. Item and folder are skipped together,
    // which keeps the two result lists in step.
    if (item.isEmpty()) continue;
    note_share(lists.FilesList[i]);
    local.FilesList << item;
    if (i < lists.SourceFolders.size()) local.SourceFolders << LocalPath(lists.SourceFolders[i]);
  }
  for (const QString& item : lists.ExcludeList) {
    // An exclude on a share has to be rewritten to the mount path, or it would not match the names
    // the packer sees. If the share is unreachable it is dropped. Local paths and bare name masks
    // stay as written.
    if (!platform::ShareOfPath(U8(item)).empty()) {
      const QString resolved = LocalPath(item);
      if (!resolved.isEmpty()) local.ExcludeList << resolved;
      continue;
    }
    local.ExcludeList << item;
  }
  return out;
}

// The prefix must end at a path boundary. With mount "/m/a" for "//s/a", "/m/a/x" becomes
// "//s/a/x", but "/m/ab" is left alone.
std::string TLocalSourceLists::Shown(const std::string& local) const {
  for (const auto& [mount, share] : shares)
    if (local.compare(0, mount.size(), mount) == 0 &&
        (local.size() == mount.size() || local[mount.size()] == '/'))
      return share + local.substr(mount.size());
  return local;
}

void RetestSourceShares(const TArhRecord& task) {
  for (const QString& item : MaskListItems(task.FileSourceMask)) {
    // Folders that are still reachable are left untouched; for the others ConnectTaskShare has
    // logged a failure itself, so its result is not needed.
    if (platform::PathExists(U8(LocalPath(FolderPart(item))))) continue;
    (void)ConnectTaskShare(task, DrivePart(item));
  }
}

bool ConnectTaskShare(const TArhRecord& task, const QString& remote) {
  if (ConnectNetworkShare(remote, task.UserName.str(), task.UserPassword.str())) return true;
  AddToLog(
      kLogError, task.Number,
      TTr::tr("Ошибка при подключении к %1 возможно неправильное имя пользователя и пароль").arg(remote));
  // The reason was stored by the call just above on this same thread; another connection attempt
  // in between would replace it.
  if (!g_last_share_error.isEmpty())
    AddToLog(kLogWarning, task.Number, TTr::tr("Причина: ") + g_last_share_error);
  return false;
}

QString DrivePart(const QString& path) { return Q(platform::DrivePart(U8(path))); }

bool ConnectNetworkShare(const QString& remote, const QString& user, const QString& password) {
  // Cleared first so that a reason from an earlier attempt is not logged for this one.
  g_last_share_error.clear();
  try {
    platform::TShareFailure failure = platform::TShareFailure::kNone;
    const platform::Status s = platform::ConnectShare(U8(remote), U8(user), U8(password), &failure);
    g_last_share_error = ShareFailureText(failure);
    return s.ok();
  } catch (const std::exception& e) {
    // A standard exception becomes an ordinary failure with a general reason, so callers need to
    // test only the returned bool.
    g_last_share_error = TTr::tr("не удалось подготовить подключение");
    return false;
  }
}

}  // namespace zem
