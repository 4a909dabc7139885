// Access rights of files and folders: permission bits, owner and group, and
// the POSIX access-control lists.
#pragma once

#include <string>

#include "platform/file_stream.h"
#include "platform/platform.h"

namespace zem::platform {

// Gives destination the access rights of source: owner and group where the
// process may set them (an unprivileged process keeps its own silently), the
// permission bits, then the POSIX access ACL and, for folders, the default
// ACL. A source without an extended ACL leaves the destination with none.
// The error names the source and says which part failed; everything that
// could be copied before it stays copied.
Status CopyAccessRights(const std::string& source, const std::string& destination);
// The same between two open files: the rights are those of the file that
// was read, whatever its name leads to by now.
Status CopyAccessRights(const TReadFile& source, const TWriteFile& destination);

}  // namespace zem::platform
