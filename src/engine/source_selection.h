// Which files a task backs up: its ;-separated include and exclude mask
// lists, how they are split and handed to the zip writer, the engine's own
// walk over the source folders (the pre-check before packing, copy mode and
// the run conditions), the emulated archive attribute, and network shares.
//
// Paths use "/"; a network share is "//server/share/...". Masks match whole
// paths and compare letters without regard to case.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dir_list.h"

namespace zem {

struct TArhRecord;

// ---- Mask lists ------------------------------------------------------------
// Items are the texts between ";" separators, taken exactly as they stand;
// a ";" at the very end makes no extra item, an empty text has none.
int MaskListCount(const QString& list);
QString MaskListItem(int index, const QString& list);
QStringList MaskListItems(const QString& list);

// The folder where the walk for one include mask starts: the folder part of
// the text before the first wildcard, with exactly one trailing "/".
QString MaskRoot(const QString& mask);
// The folder part of a path or mask: up to and including its last "/".
QString FolderPart(const QString& path);

// ---- Masks -----------------------------------------------------------------
// Raised for a mask with an unclosed or empty set or a range without a
// start; the text is "'<mask>' is an invalid mask at (<position>)".
class EMaskError : public std::runtime_error {
 public:
  explicit EMaskError(const QString& message) : std::runtime_error(message.toStdString()), text_(message) {}
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// A compiled mask: "*" any run of characters ("/" included), "?" exactly
// one, "[...]" one of a set with ranges "a-z" and "!" negation; the rest
// matches itself. Construction raises EMaskError for an invalid mask.
class TMask {
 public:
  explicit TMask(const QString& mask);
  bool Match(const QString& path) const;
  const QString& text() const { return text_; }

 private:
  struct TToken {
    enum Kind { kChar, kAny, kOne, kSet } kind;
    QChar c;
    bool negated = false;
    std::vector<std::pair<QChar, QChar>> ranges;
  };
  bool MatchSet(const TToken& t, QChar c) const;
  QString text_;
  std::vector<TToken> tokens_;
};

// Raises EMaskError for an invalid mask, whatever the path.
bool MaskMatch(const QString& path, const QString& mask);

// ---- Filters and the engine's walk ----------------------------------------
// The exclude items in the walker's form: an item without "/" gets "*/" in
// front (a file name in any folder), an item with one is used unchanged.
QStringList WalkerExcludeMasks(const TArhRecord& task);

// The archive-attribute and exclude tests for one file of a task, with the
// masks compiled once.
class TSourceFilter {
 public:
  explicit TSourceFilter(const TArhRecord& task);  // raises EMaskError
  bool Passes(const QString& path, bool hasArchiveAttribute) const;

 private:
  bool skip_without_archive_;
  std::vector<TMask> excludes_;
};
bool PassesFilters(const TArhRecord& task, const QString& path, bool hasArchiveAttribute);

// Reports of the walk that are not selections: a folder that cannot be
// listed, and so on. The default logs a warning with the task's number.
using TWalkProblem = std::function<void(const QString& message)>;

// True when at least one file of the task passes (the pre-check before
// packing; "*.*" of an include item stands for "*" here). Special files,
// dangling links and links to folders are never candidates; when no file
// passes, every special file or link loop the masks select is reported to
// problem, since no packer will see it and say so. Raises EMaskError for an
// invalid include or exclude mask.
bool AnyFileToArchive(const TArhRecord& task, const TWalkProblem& problem = {});

// One selected file of a walk: its path and whether it has the archive
// attribute. access_path reaches it also below the path limit.
struct TSelectedFile {
  QString path;
  std::string access_path;
  bool has_archive_attribute = true;
  qint64 size = 0;
  qint64 mtime_ns = 0;
};
// Visits every file of the task that passes, for one include mask as given
// (copy mode uses the items unchanged); the visitor answers false to stop.
// special, when given, hears of each FIFO, socket, device or link loop that
// the mask selects and the filter lets pass. Returns false when stopped.
using TSpecialSeen = std::function<void(const QString& path, platform::TSpecialKind kind)>;
bool WalkIncludeMask(const TArhRecord& task, const QString& mask, const TSourceFilter& filter,
                     const std::function<bool(const TSelectedFile&)>& visit,
                     const TWalkProblem& problem = {}, const TSpecialSeen& special = {});

// For the run conditions: a text without "*" is a plain path (found when a
// file or folder of that name exists, *found = the text); a text with "*"
// is a mask, walked with subfolders always entered and folders as
// candidates too; *found = the first match, or empty. Raises EMaskError.
bool MatchingPathExists(const QString& text, QString* found);

// ---- What the zip writer gets ----------------------------------------------
struct TWriterSourceLists {
  QStringList FilesList;      // the include items, unchanged
  QStringList SourceFolders;  // the folder part of each, with its "/"
  QStringList ExcludeList;    // the exclude items (and their "*" forms, see below)
};
// Step one of a run's selection: for each include item whose folder does
// not exist the share of its drive part is connected first (result
// ignored). With the built-in writer an exclude item with "*.*" is added a
// second time with every "*.*" made "*".
TWriterSourceLists WriterSourceLists(const TArhRecord& task, bool builtInWriter);
// After the before-program: the include folders' shares once more, a
// failure logged as an error with the task's number.
void RetestSourceShares(const TArhRecord& task);
// ConnectNetworkShare with the task's credentials; a failure is logged as
// an error with the task's number, followed by its reason.
bool ConnectTaskShare(const TArhRecord& task, const QString& remote);
// The lists as a packer opens them: items, folders and path excludes on a
// share through the share's mount. An item whose share cannot be reached is
// left out (it yields no files), never looked for on the local disk; so is
// an empty item, which names no file.
struct TLocalSourceLists {
  TWriterSourceLists lists;
  // (mount, "//server/share") of every share an item is read from.
  std::vector<std::pair<std::string, std::string>> shares;
  // The network name of a file read through a share's mount; any other
  // name as it is.
  std::string Shown(const std::string& local) const;
};
TLocalSourceLists LocalWriterLists(const TWriterSourceLists& lists);

// ---- Network shares --------------------------------------------------------
// "//server/share" of a network path, "/" for a local one.
QString DrivePart(const QString& path);
// True when remote's share is usable (a local name always is). Mounts it
// when needed; the password never reaches a command line or the log.
bool ConnectNetworkShare(const QString& remote, const QString& user, const QString& password);
// The local path that reaches path now: a local path as it is, a network
// path through its mount point, "" for a share that is not mounted (never
// the same text as a local path: "//srv/x" would open "/srv/x").
QString LocalPath(const QString& path);

}  // namespace zem
