// Pieces shared by copy mode and the target copies. Not for other parts.
#pragma once

#include <QString>
#include <string>

#include "engine/copy_mode.h"
#include "engine/file_helpers.h"
#include "platform/file_stream.h"

namespace zem::copy_internal {

QString FromNative(const std::string& s);
QString Quoted(const QString& s);

// Adds bytes to the copy and calls the progress handler.
void ReportProgress(TCopyContext& ctx, int64_t bytes);

enum class TOpenOutcome { kOpen, kSkipped };
// Opens a source with the run's open mode, asking the busy-file prompt
// while it is in use; Abort sets StopTask and skips.
TOpenOutcome OpenSource(TCopyContext& ctx, const TFilePath& source, platform::TReadFile* file);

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
