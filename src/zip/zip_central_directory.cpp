#include "zip/zip_central_directory.h"

#include <algorithm>
#include <cstdint>

#include "zip/zip_run.h"

namespace zem::zip {

namespace {

// Bytes of central directory records held in one block.
constexpr size_t kCentralBlock = 1 << 20;

}  // namespace

void TCentralDirectory::Serialize(const TZipHeaderInfo& h, uint16_t flags, uint64_t offset, std::string* to) {
  TZip64Values z;
  z.has_uncompressed = h.uncompressed_size >= kMax32;
  z.has_compressed = h.compressed_size >= kMax32;
  z.has_offset = offset >= kMax32;
  z.uncompressed = h.uncompressed_size;
  z.compressed = h.compressed_size;
  z.offset = offset;
  TCentralFileHeader& c = header_;
  c.version_made_by = h.version_made_by;
  c.version_needed = z.empty() ? h.version_needed : std::max<uint16_t>(h.version_needed, 45);
  c.flags = flags;
  c.method = h.compression_method;
  c.dos_time = h.last_mod_time;
  c.crc32 = h.crc32;
  c.compressed_size = z.has_compressed ? kMax32 : static_cast<uint32_t>(h.compressed_size);
  c.uncompressed_size = z.has_uncompressed ? kMax32 : static_cast<uint32_t>(h.uncompressed_size);
  c.disk_start = 0;
  c.internal_attr = h.internal_attributes;
  c.external_attr = h.external_attributes;
  c.local_offset = z.has_offset ? kMax32 : static_cast<uint32_t>(offset);
  c.name = h.stored_name;
  c.extra = h.central_extra;
  if (!z.empty()) c.extra += z.Serialize();
  c.comment = h.file_comment;
  c.Serialize(to);
}

void TCentralDirectory::SerializeKept(const TOldEntry& e, uint16_t flags, uint64_t offset, std::string* to) {
  const TOldDirectory& d = *old_;
  const bool zip64 = e.uncompressed_size >= kMax32 || e.compressed_size >= kMax32 || offset >= kMax32;
  if (!zip64 && e.clean_extra && d.DiskStart(e) == 0) {
    // The record as it was read, with its new flags and offset.
    const std::string_view record = d.Record(e);
    const size_t at = to->size();
    to->append(record);
    char* p = to->data() + at;
    p[8] = static_cast<char>(flags & 0xFF);
    p[9] = static_cast<char>(flags >> 8);
    for (int i = 0; i < 4; ++i) p[42 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
    return;
  }
  TZip64Values z;
  z.has_uncompressed = e.uncompressed_size >= kMax32;
  z.has_compressed = e.compressed_size >= kMax32;
  z.has_offset = offset >= kMax32;
  z.uncompressed = e.uncompressed_size;
  z.compressed = e.compressed_size;
  z.offset = offset;
  TCentralFileHeader& c = header_;
  c.version_made_by = d.VersionMadeBy(e);
  c.version_needed = z.empty() ? d.VersionNeeded(e) : std::max<uint16_t>(d.VersionNeeded(e), 45);
  c.flags = flags;
  c.method = d.Method(e);
  c.dos_time = d.DosTime(e);
  c.crc32 = d.Crc(e);
  c.compressed_size = z.has_compressed ? kMax32 : static_cast<uint32_t>(e.compressed_size);
  c.uncompressed_size = z.has_uncompressed ? kMax32 : static_cast<uint32_t>(e.uncompressed_size);
  c.disk_start = 0;
  c.internal_attr = d.InternalAttributes(e);
  c.external_attr = d.ExternalAttributes(e);
  c.local_offset = z.has_offset ? kMax32 : static_cast<uint32_t>(offset);
  c.name.assign(d.StoredName(e));
  c.extra = StripZip64Extra(std::string(d.Extra(e)));
  if (!z.empty()) c.extra += z.Serialize();
  c.comment.assign(d.Comment(e));
  c.Serialize(to);
}

void TCentralDirectory::Add(const TZipHeaderInfo& h) {
  if (blocks_.empty() || blocks_.back().size() >= kCentralBlock) {
    blocks_.emplace_back();
    blocks_.back().reserve(kCentralBlock + 512);
  }
  std::string& block = blocks_.back();
  const size_t before = block.size();
  Serialize(h, h.flags, h.relative_offset, &block);
  const uint64_t bytes = block.size() - before;
  if (!items_.empty() && !items_.back().kept)
    items_.back().value += bytes;
  else
    items_.push_back({nullptr, bytes});
  ++count_;
}

void TCentralDirectory::AddKept(const TOldEntry& old, uint16_t flags, uint64_t offset) {
  // Offsets stay far below 2^48 (256 TiB); the flags ride in the top bits.
  if (offset >> 48) throw EWriteError("archive too large");
  items_.push_back({&old, offset | static_cast<uint64_t>(flags) << 48});
  ++count_;
}

void TCentralDirectory::WriteBlocks(TArchiveFile& out, uint64_t n) {
  while (n > 0) {
    std::string& block = blocks_[block_];
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n, block.size() - block_at_));
    Check(out.Write(block.data() + block_at_, take));
    block_at_ += take;
    n -= take;
    if (block_at_ == block.size()) {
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
    record.clear();
    SerializeKept(*item.kept, static_cast<uint16_t>(item.value >> 48), item.value & ((uint64_t{1} << 48) - 1),
                  &record);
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
    loc.zip64_offset = cd_end;
    loc.Serialize(&tail);
  }
  TEndCentralRecord e;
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
