// Source and exclusion entries as the mask editor builds them: a folder, "/"
// and a file mask. Entries typed or loaded from a task may hold any text.
#pragma once

#include <QString>
#include <QStringList>

namespace zem {

// The ";"-separated field as a list of entries (empty parts dropped), and
// back (no ";" after the last entry).
QStringList SplitMaskList(const QString& field);
QString JoinMaskList(const QStringList& entries);

// folder (without its trailing "/") + "/" + mask; the root folder gives
// "/" + mask.
QString MaskEntry(const QString& folder, const QString& mask);
// Everything before the last "/" ("/" for an entry right below the root),
// and everything after it.
QString MaskEntryFolder(const QString& entry);
QString MaskEntryMask(const QString& entry);

// The names of the files in folder that the writer's own mask rule takes
// (letters without case; "*.*" also takes names without a dot), sorted;
// the mask is used without its surrounding blanks. Hidden files count;
// folders and special files do not.
QStringList FilesMatchingMask(const QString& folder, const QString& mask);

// The folders of the field's entries that do not exist (each once, in the
// field's order).
QStringList MissingSourceFolders(const QString& field);

}  // namespace zem
