// The directory of the archive an update starts from, kept compact: the
// central directory's own bytes as they were read, and per entry only
// what those bytes do not say as they stand (the values ZIP64 blocks
// resolve, where the record lies, the name as decoded when it differs from
// the stored one). An archive of many small entries costs little more than
// its directory, and a kept entry's record is copied from those bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/large_memory.h"

namespace zem::zip {

struct TOldEntry {
  static constexpr uint64_t kStoredName = UINT64_MAX;
  uint64_t local_offset = 0;  // of its local header in the old archive, a prefix counted
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t record = 0;             // of its central header in the directory's bytes
  uint64_t name_at = kStoredName;  // its decoded name in the names, or kStoredName: as stored
  uint32_t name_size = 0;          // of the decoded name
  bool clean_extra = true;         // the central extra holds whole blocks and no ZIP64 block
};

class TOldDirectory {
 public:
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const TOldEntry& operator[](size_t i) const { return entries_[i]; }
  using TEntries = std::vector<TOldEntry, platform::TLargeAllocator<TOldEntry>>;
  TEntries::const_iterator begin() const { return entries_.begin(); }
  TEntries::const_iterator end() const { return entries_.end(); }

  // The fields of an entry's central header as stored.
  uint16_t VersionMadeBy(const TOldEntry& e) const { return U16(e, 4); }
  uint16_t VersionNeeded(const TOldEntry& e) const { return U16(e, 6); }
  uint16_t Flags(const TOldEntry& e) const { return U16(e, 8); }
  uint16_t Method(const TOldEntry& e) const { return U16(e, 10); }
  uint32_t DosTime(const TOldEntry& e) const { return U32(e, 12); }
  uint32_t Crc(const TOldEntry& e) const { return U32(e, 16); }
  uint16_t DiskStart(const TOldEntry& e) const { return U16(e, 34); }
  uint16_t InternalAttributes(const TOldEntry& e) const { return U16(e, 36); }
  uint32_t ExternalAttributes(const TOldEntry& e) const { return U32(e, 38); }
  std::string_view StoredName(const TOldEntry& e) const { return Part(e, 46, U16(e, 28)); }
  std::string_view Extra(const TOldEntry& e) const { return Part(e, 46 + U16(e, 28), U16(e, 30)); }
  std::string_view Comment(const TOldEntry& e) const {
    return Part(e, 46 + static_cast<size_t>(U16(e, 28)) + U16(e, 30), U16(e, 32));
  }
  // The whole central header as stored.
  std::string_view Record(const TOldEntry& e) const {
    return Part(e, 0, 46 + static_cast<size_t>(U16(e, 28)) + U16(e, 30) + U16(e, 32));
  }
  // The name decoded (UTF-8, "/" between folders).
  std::string_view Name(const TOldEntry& e) const {
    if (e.name_at == TOldEntry::kStoredName) return StoredName(e);
    return std::string_view(names_).substr(e.name_at, e.name_size);
  }
  // The key a source file meets it by: the name without leading "/".
  std::string_view Key(const TOldEntry& e) const {
    std::string_view n = Name(e);
    while (!n.empty() && n.front() == '/') n.remove_prefix(1);
    return n;
  }

  void Clear() {
    TEntries().swap(entries_);
    std::string().swap(names_);
    bytes_.Reset();
  }

  // For the reader: the bytes the records lie in, the entries, and the
  // decoded names that differ from the stored ones.
  void Assign(platform::TLargeBuffer bytes, TEntries entries, std::string names) {
    bytes_ = std::move(bytes);
    entries_ = std::move(entries);
    names_ = std::move(names);
  }

 private:
  const uint8_t* At(const TOldEntry& e, size_t off) const { return bytes_.data() + e.record + off; }
  uint16_t U16(const TOldEntry& e, size_t off) const {
    const uint8_t* p = At(e, off);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  }
  uint32_t U32(const TOldEntry& e, size_t off) const {
    return U16(e, off) | (static_cast<uint32_t>(U16(e, off + 2)) << 16);
  }
  std::string_view Part(const TOldEntry& e, size_t off, size_t n) const {
    return std::string_view(reinterpret_cast<const char*>(At(e, off)), n);
  }

  platform::TLargeBuffer bytes_;
  TEntries entries_;
  std::string names_;
};

}  // namespace zem::zip
