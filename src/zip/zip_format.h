// ZIP records as APPNOTE defines them: one struct with named fields and one
// serializer per record, and the reader of an archive's central directory.
//
// The reader works on any random-access source (a file or a memory buffer),
// trusts nothing it reads, and never allocates more than the source holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_stream.h"
#include "platform/large_memory.h"
#include "platform/platform.h"

namespace zem::zip {

inline constexpr uint32_t kLocalHeaderSig = 0x04034B50;
inline constexpr uint32_t kCentralHeaderSig = 0x02014B50;
inline constexpr uint32_t kEndCentralSig = 0x06054B50;
inline constexpr uint32_t kZip64EndSig = 0x06064B50;
inline constexpr uint32_t kZip64LocatorSig = 0x07064B50;
inline constexpr uint32_t kDataDescriptorSig = 0x08074B50;
inline constexpr uint16_t kZip64ExtraId = 0x0001;
inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;
// WinZip AES: the method of the headers; the real one is in the 0x9901 block.
inline constexpr uint16_t kMethodAes = 99;
inline constexpr uint16_t kAesExtraId = 0x9901;
inline constexpr uint16_t kExtTimeExtraId = 0x5455;
inline constexpr uint16_t kUnicodePathExtraId = 0x7075;
// Version made by: 5.0 on MS-DOS (names in CP866), 2.0 on host 11 (names
// in UTF-8 or ASCII), 3.0 on Unix (modes in the high external attributes).
inline constexpr uint16_t kMadeByDos = 50;
inline constexpr uint16_t kMadeByWindowsUtf8 = 0x0B14;
inline constexpr uint16_t kMadeByUnix = 0x031E;
inline constexpr unsigned kHostDos = 0, kHostUnix = 3;
inline constexpr uint32_t kMax32 = 0xFFFFFFFFu;
inline constexpr uint16_t kMax16 = 0xFFFFu;
// The end record's largest comment plus the record itself.
inline constexpr int64_t kEndSearchSpan = 22 + 65535;

inline constexpr uint16_t kFlagEncrypted = 0x0001;
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagUtf8 = 0x0800;

void Put16(std::string* out, uint16_t v);
void Put32(std::string* out, uint32_t v);
void Put64(std::string* out, uint64_t v);
uint16_t Get16(const uint8_t* p);
uint32_t Get32(const uint8_t* p);
uint64_t Get64(const uint8_t* p);

struct TLocalFileHeader {
  static constexpr size_t kFixedSize = 30;
  uint16_t version_needed = 20;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t dos_time = 0;  // MS-DOS time in the low half, date in the high half
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  std::string name;
  std::string extra;
  void Serialize(std::string* out) const;
  size_t SerializedSize() const { return kFixedSize + name.size() + extra.size(); }
};

struct TCentralFileHeader {
  static constexpr size_t kFixedSize = 46;
  uint16_t version_made_by = 0;
  uint16_t version_needed = 20;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t dos_time = 0;
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint16_t disk_start = 0;
  uint16_t internal_attr = 0;
  uint32_t external_attr = 0;
  uint32_t local_offset = 0;
  std::string name;
  std::string extra;
  std::string comment;
  void Serialize(std::string* out) const;
};

struct TEndCentralRecord {
  static constexpr size_t kFixedSize = 22;
  uint16_t this_disk = 0;
  uint16_t cd_disk = 0;
  uint16_t entries_this_disk = 0;
  uint16_t entries_total = 0;
  uint32_t cd_size = 0;
  uint32_t cd_offset = 0;
  std::string comment;
  void Serialize(std::string* out) const;
};

struct TZip64EndRecord {
  static constexpr size_t kFixedSize = 56;
  uint64_t record_size = 44;  // the size of the rest of the record
  uint16_t version_made_by = 50;
  uint16_t version_needed = 45;
  uint32_t this_disk = 0;
  uint32_t cd_disk = 0;
  uint64_t entries_this_disk = 0;
  uint64_t entries_total = 0;
  uint64_t cd_size = 0;
  uint64_t cd_offset = 0;
  void Serialize(std::string* out) const;
};

struct TZip64Locator {
  static constexpr size_t kFixedSize = 20;
  uint32_t zip64_disk = 0;
  uint64_t zip64_offset = 0;
  uint32_t total_disks = 1;
  void Serialize(std::string* out) const;
};

// The values of a ZIP64 extended information block; only those present are
// written, in APPNOTE's order.
struct TZip64Values {
  bool has_uncompressed = false, has_compressed = false, has_offset = false, has_disk = false;
  uint64_t uncompressed = 0, compressed = 0, offset = 0;
  uint32_t disk = 0;
  bool empty() const { return !has_uncompressed && !has_compressed && !has_offset && !has_disk; }
  // The whole block: header ID, data size, values.
  std::string Serialize() const;
};

// An extra field without its ZIP64 block (which the writer always rebuilds).
// Blocks that do not fit their declared size are kept as they stand.
std::string StripZip64Extra(const std::string& extra);
// Whether StripZip64Extra leaves extra as it is: whole blocks, none ZIP64.
bool ExtraWithoutZip64(std::string_view extra);

// The data of the first extra block with this ID; false when there is none
// (or it overruns the field).
bool FindExtraBlock(const std::string& extra, uint16_t id, std::string* data);
// The extended timestamp block with the modification time only, to the
// second (signed 32 bits, clamped).
std::string ExtendedTimestampBlock(int64_t mtime_ns);
// The Unicode path block: the UTF-8 name for a stored name in another code.
std::string UnicodePathBlock(const std::string& stored_name, const std::string& utf8_name);
// The UTF-8 name of a Unicode path block that belongs to stored_name (its
// CRC matches); false when there is none or it is stale.
bool UnicodePathOf(const std::string& extra, const std::string& stored_name, std::string* utf8_name);
// The modification time of an extended timestamp block (seconds since
// 1970); false when the block is missing or has no modification time.
bool ExtendedMtime(const std::string& extra, int64_t* seconds);

// One central directory header as read from an archive, with the ZIP64
// values resolved into the 64-bit fields.
struct TDirectoryEntry {
  TCentralFileHeader header;  // as stored
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t local_offset = 0;  // where the local header really lies in the source
  uint32_t disk_start = 0;
};

struct TZipDirectory {
  int64_t archive_size = 0;
  // Bytes in front of the archive that its offsets do not count (a
  // self-extractor whose offsets were never adjusted); added to every offset.
  int64_t offset_shift = 0;
  int64_t cd_position = 0;  // where the central directory really starts
  uint64_t cd_size = 0;
  int64_t end_position = 0;  // where the end record starts
  TEndCentralRecord end;     // the end record with its comment
  bool zip64 = false;
  TZip64EndRecord end64;
  std::vector<TDirectoryEntry> entries;
  // When set, each entry is handed over here as it is read instead of
  // being kept in entries, so that a large directory is never held twice.
  // Index 0 starts over: another end record is being tried; count is how
  // many entries its directory can hold at most.
  std::function<void(size_t index, size_t count, TDirectoryEntry&& entry)> each;
  // Set instead of each: an entry is handed over as where its central
  // header lies in bytes (the directory as read) with its values resolved,
  // and the bytes of the directory that parses are left in raw, so that a
  // large directory needs no string per entry.
  struct TRawEntry {
    size_t record;
    uint64_t compressed_size, uncompressed_size, local_offset;
  };
  std::function<void(size_t index, size_t count, const uint8_t* bytes, const TRawEntry& entry)> each_raw;
  platform::TLargeBuffer raw;
};

// A random-access byte source for the directory reader.
class TRandomSource {
 public:
  virtual ~TRandomSource() = default;
  virtual int64_t Size() const = 0;
  // Reads up to n bytes at offset; *got < n only past the end.
  virtual platform::Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) const = 0;
};

class TMemorySource : public TRandomSource {
 public:
  TMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int64_t Size() const override { return static_cast<int64_t>(size_); }
  platform::Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) const override;

 private:
  const uint8_t* data_;
  size_t size_;
};

class TFileSource : public TRandomSource {
 public:
  // The file must stay open while the source is used.
  explicit TFileSource(const platform::TReadFile& file);
  int64_t Size() const override { return size_; }
  platform::Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) const override;

 private:
  const platform::TReadFile& file_;
  int64_t size_ = 0;
};

// Reads the end record and the whole central directory. Throws
// EIncompleteZip when no trustworthy end record exists, EBadZipFile when the
// directory is damaged, EReadError when the source cannot be read.
//
// An end record is trusted only when its comment reaches exactly the end of
// the source and its central directory lies inside the source before it; a
// record inside another record's comment is never the real one. Among the
// trusted records one with entries is preferred to an empty one, and the
// first whose directory parses completely is taken.
void ReadZipDirectory(const TRandomSource& source, TZipDirectory* dir);

// The same on a memory buffer, without exceptions (for fuzzing and tools):
// 0 read, 1 incomplete archive, 2 damaged directory, 3 read error.
int ParseZipDirectory(const uint8_t* data, size_t size, TZipDirectory* dir);

}  // namespace zem::zip
