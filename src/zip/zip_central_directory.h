// The central directory of the new archive as it grows: the records of new
// entries themselves, in blocks, instead of a header object per entry; a
// kept entry only as a reference to its old entry, its record made when
// the directory is written (an update of a large archive would otherwise
// hold a second copy of the old directory). Written with the end records
// once every entry is in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip/vcl_zip.h"
#include "platform/large_memory.h"
#include "zip/zip_format.h"
#include "zip/zip_old_directory.h"
#include "zip/zip_stream.h"

namespace zem::zip {

class TCentralDirectory {
 public:
  // old: the directory kept entries come from.
  explicit TCentralDirectory(const TOldDirectory* old = nullptr) : old_(old) {}
  // The record of an entry just written.
  void Add(const TZipHeaderInfo& h);
  // The record of an old entry copied to offset with these flags; old
  // must stay until Write.
  void AddKept(const TOldEntry& old, uint16_t flags, uint64_t offset);
  uint64_t count() const { return count_; }
  // Room for this many entries, so that a large directory's list is not
  // grown by copying.
  void Reserve(size_t entries) { items_.reserve(entries); }
  // Writes the records and the end records at the archive's position; the
  // records' memory goes as they are written. old_comment: the archive
  // comment to keep, or null.
  void Write(TArchiveFile& out, const std::string* old_comment);

 private:
  // Records to come in directory order: one kept entry, or bytes of the
  // blocks (one item for a run of new entries).
  struct TItem {
    const TOldEntry* kept;  // null: bytes of the blocks
    uint64_t value;              // kept: the new local header position, flags in the top 16 bits; else bytes
  };
  void Serialize(const TZipHeaderInfo& h, uint16_t flags, uint64_t offset, std::string* to);
  void SerializeKept(const TOldEntry& e, uint16_t flags, uint64_t offset, std::string* to);
  void WriteBlocks(TArchiveFile& out, uint64_t n);

  const TOldDirectory* old_;
  std::vector<TItem, platform::TLargeAllocator<TItem>> items_;
  std::vector<std::string> blocks_;
  size_t block_ = 0, block_at_ = 0;  // Write's position in the blocks
  uint64_t count_ = 0;
  TCentralFileHeader header_;  // scratch of Serialize
};

}  // namespace zem::zip
