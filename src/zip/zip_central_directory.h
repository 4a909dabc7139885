// The central directory of the new archive as it grows: the records
// themselves, in blocks, instead of a header object per entry; written
// with the end records once every entry is in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip/vcl_zip.h"
#include "zip/zip_format.h"
#include "zip/zip_stream.h"

namespace zem::zip {

class TCentralDirectory {
 public:
  // The record of an entry just written (or copied).
  void Add(const TZipHeaderInfo& h);
  uint64_t count() const { return count_; }
  // Writes the records and the end records at the archive's position; the
  // records' memory goes as they are written. old_comment: the archive
  // comment to keep, or null.
  void Write(TArchiveFile& out, const std::string* old_comment);

 private:
  std::vector<std::string> blocks_;
  uint64_t count_ = 0;
  TCentralFileHeader header_;  // scratch of Add
};

}  // namespace zem::zip
