// Pieces shared by copy mode and the target copies. Not for other parts.
#pragma once

#include <QString>
#include <string>

#include "engine/copy_mode.h"
#include "engine/file_helpers.h"
#include "platform/file_stream.h"

namespace zem {
struct TArhRecord;
}

namespace zem::copy_internal {

QString FromNative(const std::string& s);
QString Quoted(const QString& s);

// Adds bytes to the copy and calls the progress handler.
void ReportProgress(TCopyContext& ctx, int64_t bytes);

enum class TOpenOutcome { kOpen, kSkipped };
// Opens a source with the run's open mode, asking the busy-file prompt
// while it is in use; Abort sets StopTask and skips. *facts describe the
// file that was opened (its own fstat), never what the name leads to later.
TOpenOutcome OpenSource(TCopyContext& ctx, const TFilePath& source, platform::TReadFile* file,
                        platform::TOpenFacts* facts);

// The copy takes the rights (with CopyAccessRights its owner and ACL too)
// and the time of the file that was read; after the last write.
void CopyLookOfSource(const TArhRecord& task, const TFilePath& source, const platform::TReadFile& in,
                      const platform::TOpenFacts& facts, platform::TWriteFile& out);

// Copies in blocks with progress after each; ECANCELED when StopTask was
// set during the copy.
platform::Status CopyData(TCopyContext& ctx, platform::TReadFile& in, platform::TWriteFile& out, size_t block,
                          size_t* short_write);

// A new file for the data of destination, in its folder, under a temporary
// name that the next copy into that folder recognises once its writer is
// gone (RemoveAbandonedCopies).
platform::Status CreateCopyTemp(const std::string& destination, platform::TWriteFile* out);
void RemoveAbandonedCopies(const std::string& folder);

}  // namespace zem::copy_internal
