// Discarding paths: the freedesktop trash and a tree removal that never
// follows a link out of the folder it empties.
#pragma once

#include <string>

#include "platform/platform.h"

namespace zem::platform {

// Moves a file or folder to the freedesktop.org trash (Trash 1.0):
// the home trash $XDG_DATA_HOME/Trash (default ~/.local/share/Trash) when the
// path is on the same file system, else $topdir/.Trash/$uid or
// $topdir/.Trash-$uid of its mount. Writes the .trashinfo record first, so a
// failure never leaves a file in the trash that cannot be restored. The data
// folder is created when missing. A link is moved as the link itself.
Status MoveToTrash(const std::string& path);
// The same, with top naming the top folder of the file system the path
// lies in where the system cannot tell it: a network share whose mount
// holds many shares, whose own root then keeps the trash (top/.Trash-<uid>).
// Empty: as above.
Status MoveToTrash(const std::string& path, const std::string& top);

// Puts the complete new file or folder `from` in the place of `to` and
// discards whatever was there: to the trash (recorded under the name `to`,
// top as for MoveToTrash) or deleted. `to` never lacks a whole copy: the two
// are swapped in one step where the file system can, else the old one is
// renamed aside first and put back when the new one cannot take its place.
// An error means the new one is not in place and everything is as it was.
// *discarded tells whether the old one went; when not, it is left beside
// `to` under a temporary name.
Status ReplacePath(const std::string& from, const std::string& to, bool to_trash, const std::string& top,
                   Status* discarded);

// Deletes a file, link or folder. A folder is emptied first, depth first,
// through descriptors opened with O_NOFOLLOW, so a link inside (even one
// swapped in while the removal runs) is removed as a link and its target is
// never touched; the folder's own permissions are opened up as needed so a
// read-only entry does not stop the removal. With refuse_read_only_file set,
// a path that is itself a read-only file is left in place (EACCES), the way
// deleting a read-only file fails on Windows. Stops at the first failure.
Status RemoveTree(const std::string& path, bool refuse_read_only_file);

}  // namespace zem::platform
