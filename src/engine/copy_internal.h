// Pieces shared by copy mode and the target copies. Not for other parts.
#pragma once

#include <QString>
#include <string>

#include "engine/copy_mode.h"
#include "platform/file_stream.h"

namespace zem::copy_internal {

std::string Native(const QString& s);
QString FromNative(const std::string& s);
QString Quoted(const QString& s);

// Adds bytes to the copy and calls the progress handler.
void ReportProgress(TCopyContext& ctx, int64_t bytes);

enum class TOpenOutcome { kOpen, kSkipped };
// Opens a source with the run's open mode, asking the busy-file prompt
// while it is in use; Abort sets StopTask and skips.
TOpenOutcome OpenSource(TCopyContext& ctx, const QString& source, platform::TReadFile* file);

// Copies in blocks with progress after each; ECANCELED when StopTask was
// set during the copy.
platform::Status CopyData(TCopyContext& ctx, platform::TReadFile& in, platform::TWriteFile& out, size_t block,
                          size_t* short_write);

}  // namespace zem::copy_internal
