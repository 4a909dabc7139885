/*
 * Gathers the central directory of an archive while its entries are written, then puts it out with
 * the end records. New entries are serialized at once into large blocks, while kept entries stay
 * as references to the old directory. One item list holds both in the order they were added, so
 * Write can walk it and take block bytes or old records in turn. Both serializers fill the same
 * scratch header and share the ZIP64 handling of sizes and offset.
 */
#include "zip/zip_central_directory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "zip/zip_run.h"

namespace zem::zip {

namespace {

// Bytes of central directory records held in one block.
constexpr size_t kCentralBlock = 1 << 20;

// The sizes and offset of a central record, each that does not fit 32 bits
// escaped and carried in a ZIP64 block after the record's other extras.
void PutSizesAndOffset(uint64_t uncompressed, uint64_t compressed, uint64_t offset, uint16_t version_needed,
                       TCentralFileHeader& c) {
  // A value equal to kMax32 must be escaped too, because that number in the 32-bit field is itself
  // the mark for "look in the ZIP64 block".
  TZip64Values z;
  z.has_uncompressed = uncompressed >= kMax32;
  z.has_compressed = compressed >= kMax32;
  z.has_offset = offset >= kMax32;
  z.uncompressed = uncompressed;
  z.compressed = compressed;
  z.offset = offset;
  c.version_needed = z.empty() ? version_needed : std::max<uint16_t>(version_needed, 45);
  c.uncompressed_size = z.has_uncompressed ? kMax32 : static_cast<uint32_t>(uncompressed);
  c.compressed_size = z.has_compressed ? kMax32 : static_cast<uint32_t>(compressed);
  c.local_offset = z.has_offset ? kMax32 : static_cast<uint32_t>(offset);
  if (!z.empty()) c.extra += z.Serialize();
}

}  // namespace

// The scratch header still holds the previous record, so every field is set anew. The extra field
// must be assigned before PutSizesAndOffset, which appends to it.
void TCentralDirectory::Serialize(const TZipHeaderInfo& h, uint16_t flags, uint64_t offset, std::string* to) {
  TCentralFileHeader& c = header_;
  c.version_made_by = h.version_made_by;
  c.flags = flags;
  c.method = h.compression_method;
  c.dos_time = h.last_mod_time;
  c.crc32 = h.crc32;
  c.disk_start = 0;
  c.internal_attr = h.internal_attributes;
  c.external_attr = h.external_attributes;
  c.name = h.stored_name;
  c.extra = h.central_extra;
  c.comment = h.file_comment;
  PutSizesAndOffset(h.uncompressed_size, h.compressed_size, offset, h.version_needed, c);
  c.Serialize(to);
}

// The old bytes can be reused only if flags and offset are all that change: no value needs the
// ZIP64 block and the disk number is already 0.
bool TCentralDirectory::KeptAsStored(const TOldEntry& e, uint64_t offset) const {
  const bool zip64 = e.uncompressed_size >= kMax32 || e.compressed_size >= kMax32 || offset >= kMax32;
  return !zip64 && e.clean_extra && old_->DiskStart(e) == 0;
}

void TCentralDirectory::SerializeKept(const TOldEntry& e, uint16_t flags, uint64_t offset, std::string* to) {
  const TOldDirectory& d = *old_;
  TCentralFileHeader& c = header_;
  c.version_made_by = d.VersionMadeBy(e);
  c.flags = flags;
  c.method = d.Method(e);
  c.dos_time = d.DosTime(e);
  c.crc32 = d.Crc(e);
  c.disk_start = 0;
  c.internal_attr = d.InternalAttributes(e);
  c.external_attr = d.ExternalAttributes(e);
  c.name.assign(d.StoredName(e));
  // The old ZIP64 block goes first, since PutSizesAndOffset appends a fresh one when the new
  // values need it.
  c.extra = StripZip64Extra(std::string(d.Extra(e)));
  c.comment.assign(d.Comment(e));
  PutSizesAndOffset(e.uncompressed_size, e.compressed_size, offset, d.VersionNeeded(e), c);
  c.Serialize(to);
}

void TCentralDirectory::Add(const TZipHeaderInfo& h) {
  // A block takes records until it reaches kCentralBlock, so its last record may run past that;
  // the extra 512 bytes usually spare a reallocation then. No record is split between blocks.
  if (blocks_.empty() || blocks_.back().size() >= kCentralBlock) {
    blocks_.emplace_back();
    blocks_.back().reserve(kCentralBlock + 512);
  }
  std::string& block = blocks_.back();
  const size_t before = block.size();
  Serialize(h, h.flags, h.relative_offset, &block);
  const uint64_t bytes = block.size() - before;
  // Consecutive new entries share one item: records of 80 and 90 bytes give a single item of 170.
  if (!items_.empty() && !items_.back().kept)
    items_.back().value += bytes;
  else
    items_.push_back({nullptr, bytes});
  ++count_;
}

void TCentralDirectory::AddKept(const TOldEntry& old, uint16_t flags, uint64_t offset) {
  // Offsets stay far below 2^48 (256 TiB); the flags ride in the top bits.
  if (offset >> 48) throw EWriteError("archive too large");
  // Flags 0x0800 and offset 0x1000 are packed as 0x0800000000001000.
  items_.push_back({&old, offset | static_cast<uint64_t>(flags) << 48});
  ++count_;
}

// The position carries over between calls, so a run may start in the middle of a block and end in
// a later one. The runs together must not exceed the bytes in the blocks, or the index passes the
// last block.
void TCentralDirectory::WriteBlocks(TArchiveFile& out, uint64_t n) {
  while (n > 0) {
    std::string& block = blocks_[block_];
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, block.size() - block_at_));
    Check(out.Write(block.data() + block_at_, take));
    block_at_ += take;
    n -= take;
    if (block_at_ == block.size()) {
      // Swapping with an empty string releases the memory, which clear() would keep.
      std::string().swap(block);
      ++block_;
      block_at_ = 0;
    }
  }
}

void TCentralDirectory::Write(TArchiveFile& out, const std::string* old_comment) {
  const uint64_t cd_start = static_cast<uint64_t>(out.Position());
  const uint64_t entries = count_;
  std::string record;
  for (const TItem& item : items_) {
    if (!item.kept) {
      WriteBlocks(out, item.value);
      continue;
    }
    const TOldEntry& e = *item.kept;
    const auto flags = static_cast<uint16_t>(item.value >> 48);
    const uint64_t offset = item.value & ((uint64_t{1} << 48) - 1);
    if (KeptAsStored(e, offset)) {
      // The record as it was read, with its new flags and offset, straight
      // into the archive's buffer.
      const std::string_view stored = old_->Record(e);
      uint8_t* p = nullptr;
      Check(out.Extend(stored.size(), &p));
      std::memcpy(p, stored.data(), stored.size());
      // Flags lie at byte 8 and the local header offset at byte 42 of a central record, both
      // little-endian: 0x12345678 is stored as 78 56 34 12. Four bytes are enough because
      // KeptAsStored refused larger offsets.
      p[8] = static_cast<uint8_t>(flags & 0xFF);
      p[9] = static_cast<uint8_t>(flags >> 8);
      for (int i = 0; i < 4; ++i) p[42 + i] = static_cast<uint8_t>((offset >> (8 * i)) & 0xFF);
      continue;
    }
    record.clear();
    SerializeKept(e, flags, offset, &record);
    Check(out.Write(record.data(), record.size()));
  }
  decltype(items_)().swap(items_);
  const uint64_t cd_end = static_cast<uint64_t>(out.Position());
  const uint64_t cd_size = cd_end - cd_start;
  const bool zip64 = entries >= kMax16 || cd_size >= kMax32 || cd_start >= kMax32;
  std::string tail;
  if (zip64) {
    TZip64EndRecord r;
    r.entries_this_disk = r.entries_total = entries;
    r.cd_size = cd_size;
    r.cd_offset = cd_start;
    r.Serialize(&tail);
    TZip64Locator loc;
    // The tail is written right at the directory's end, so its leading ZIP64 end record starts at
    // cd_end.
    loc.zip64_offset = cd_end;
    loc.Serialize(&tail);
  }
  TEndCentralRecord e;
  // Each field is escaped on its own: 70000 entries in a small archive give kMax16 here, but the
  // real size and offset below.
  e.entries_this_disk = e.entries_total = entries >= kMax16 ? kMax16 : static_cast<uint16_t>(entries);
  e.cd_size = cd_size >= kMax32 ? kMax32 : static_cast<uint32_t>(cd_size);
  e.cd_offset = cd_start >= kMax32 ? kMax32 : static_cast<uint32_t>(cd_start);
  // The old comment is kept unless it hides an end record: readers that
  // search backwards would take that one and see a different archive.
  if (old_comment && old_comment->find("PK\x05\x06") == std::string::npos &&
      old_comment->find("PK\x06\x07") == std::string::npos)
    e.comment = *old_comment;
  e.Serialize(&tail);
  Check(out.Write(tail.data(), tail.size()));
}

}  // namespace zem::zip
