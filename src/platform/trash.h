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

// Deletes a file, link or folder. A folder is emptied first, depth first,
// through descriptors opened with O_NOFOLLOW, so a link inside (even one
// swapped in while the removal runs) is removed as a link and its target is
// never touched; the folder's own permissions are opened up as needed so a
// read-only entry does not stop the removal. With refuse_read_only_file set,
// a path that is itself a read-only file is left in place (EACCES), the way
// deleting a read-only file fails on Windows. Stops at the first failure.
Status RemoveTree(const std::string& path, bool refuse_read_only_file);

}  // namespace zem::platform
