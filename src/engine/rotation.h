// Rotation of archive series and the two deletions the whole engine uses.
//
// A series is every entry of one folder whose name matches the series mask
// built from the prefix, the date template and the extension; rotation never
// looks outside that one folder and never deletes anything else.
#pragma once

#include <QString>
#include <QStringList>

#include "core/moment.h"
#include "engine/file_helpers.h"
#include "platform/platform.h"

namespace zem {

struct TOptions;

// Deletes a file, or a folder with everything in it; true when it is gone.
// A read-only file given by itself stays (false), as on Windows; inside a
// folder read-only entries do not stop the removal. Links are removed as
// links, never followed.
[[nodiscard]] bool DeletePath(const QString& path);
[[nodiscard]] bool DeletePath(const TFilePath& path);

// Deletes through the freedesktop trash when to_trash is set, else
// DeletePath; true when the path is gone. On a network share the trash is
// the share's own.
[[nodiscard]] bool DiscardPath(const QString& path, bool to_trash);
[[nodiscard]] bool DiscardPath(const TFilePath& path, bool to_trash);
[[nodiscard]] bool DiscardPath(const QString& path, const TOptions& options);  // by DeleteinRecucledBin

// Puts the complete new archive or copy-mode folder fresh in the place of
// old, which is discarded only then (to the trash with to_trash); old is
// never missing meanwhile. An error leaves both as they were; *discarded
// says whether the old one went (else it stays beside under another name).
platform::Status ReplaceWithNew(const QString& fresh, const QString& old, bool to_trash,
                                platform::Status* discarded);

// Where a series lives and the mask of its names.
struct TSeriesMask {
  QString folder;  // without trailing slashes
  QString mask;    // a name mask: "*" stands for any run, the rest is literal, case ignored
};

// folder: the target folder; prefix and date_template as the task holds
// them (a backslash makes subfolders); ext with its dot or empty; archive:
// the path of the archive just written into that folder.
TSeriesMask SeriesMask(const QString& folder, const QString& prefix, const QString& ext,
                       const QString& date_template, const QString& archive);
bool SeriesMaskMatch(const QString& mask, const QString& name);

// The oldest moment kept: kind 1 now less depth days, kind 2 now less depth
// months (the day clamped to the end of a shorter month, the time kept).
TMoment RotationLimit(int kind, int depth, TMoment now);

// Thins out the series in the folder: kind 0 keeps the newest depth entries,
// kind 1 those younger than depth days, kind 2 younger than depth months; a
// depth of 0 or less, or another kind, deletes nothing. The archive just
// written is always kept, whatever its time. Each deletion is logged with the
// task number. Returns the paths that were deleted.
QStringList RotateArchives(const QString& folder, const QString& prefix, const QString& ext,
                           const QString& date_template, const QString& archive, int task, int kind,
                           int depth, bool to_trash);

}  // namespace zem
