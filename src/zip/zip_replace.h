// Where the new archive is written and how it takes the old one's place:
// a new archive is created under its own name, never over a file that
// appeared meanwhile; an update writes a "KPZ..." temporary that replaces
// the old archive in one rename, so there is never a moment without an
// archive.
#pragma once

#include <string>

#include "platform/dir_list.h"
#include "platform/file_stream.h"
#include "zip/zip_stream.h"

namespace zem::zip {

// The file the new archive is written to. For an update, in temp_path
// (the system's temporary folder when it is no folder), after the
// temporaries of writers that are gone are removed.
platform::TWriteFile CreateArchiveOutput(bool update, const std::string& zip_name, const std::string& temp_path);

// Syncs and closes the finished temporary and renames it over the old
// archive (copying it next to the archive first across file systems),
// with the old archive's mode and owner. *keep_output is set once the
// temporary is complete: a failure after that leaves it for the user.
void ReplaceOldArchive(TArchiveFile& out, platform::TReadFile& old, const platform::TDirEntry& old_stat,
                       const std::string& zip_name, bool* keep_output);

}  // namespace zem::zip
