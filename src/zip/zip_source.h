// Source files as the writer reads them: positioned reads from any of its
// threads, and the size of the pieces large files are read in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/file_stream.h"
#include "platform/platform.h"

namespace zem::zip {

inline constexpr size_t kPieceSize = 1u << 20;

// Windows attribute bits as stored in the external attributes.
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;

// A source file open for reading. ReadAt may be called from several
// threads at once.
class TZipSource {
 public:
  virtual ~TZipSource() = default;
  // Reads up to n bytes at offset; *got < n only at the end of the file.
  virtual platform::Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) = 0;
  // What the open itself told, so that nothing asks by name again.
  int64_t size = 0;      // at open
  int64_t mtime_ns = 0;  // at open, ns since 1970
  unsigned mode = 0;  // permission bits
  bool read_only = false;
  bool archive = true;  // the archive attribute
  bool busy = false;    // another process had it open for writing (when probed)
};

// Opens a source file; called on any of the writer's threads at once.
using TSourceOpener = std::function<platform::Status(const std::string& path, platform::TBusyProbe probe,
                                                     std::shared_ptr<TZipSource>* source)>;

}  // namespace zem::zip
