/*
 * Turns the ZIP records into little-endian bytes and finds and reads an archive's directory back
 * through a random-access source. Reading starts at the end of the archive: ParseDirectory scans
 * the tail for end records, CheckEndRecord keeps the plausible ones and resolves their ZIP64
 * values, and ParseCentral locates and walks the directory of one candidate after another until
 * one parses. Read failures travel as an internal exception up to the two public readers, which
 * turn the outcome into exceptions or a number. The extra-field helpers in between build, search
 * and filter the id-length-data blocks that the headers carry.
 */
#include "zip/zip_format.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "zip/zip_deflate.h"
#include "zip/zip_errors.h"

namespace zem::zip {

// Fixes the byte order for Put32 and Put64 too, which split their value and end up here: 0x1234 is
// appended as 0x34, 0x12 on any host.
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}
void Put32(std::string* out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
void Put64(std::string* out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v & 0xFFFFFFFFu));
  Put32(out, static_cast<uint32_t>(v >> 32));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The high half is widened before the shift, because a uint16_t would be promoted to int and could
// be shifted into the sign bit. Like its neighbours it checks no length; the caller must have the
// bytes.
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }
uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

namespace {

// The fixed part of a record, little-endian, built in place and appended
// at once: a header is written per entry, and byte-wise appends to the
// output cost more than the rest of it.
template <size_t N>
class TFixedPart {
 public:
  // Nothing checks b_ for room: the fields a Serialize puts must add up to no more than N.
  void P16(uint16_t v) {
    b_[n_++] = static_cast<char>(v & 0xFF);
    b_[n_++] = static_cast<char>(v >> 8);
  }
  void P32(uint32_t v) {
    P16(static_cast<uint16_t>(v & 0xFFFF));
    P16(static_cast<uint16_t>(v >> 16));
  }
  void AppendTo(std::string* out) const { out->append(b_, n_); }

 private:
  char b_[N];
  size_t n_ = 0;
};

}  // namespace

void TLocalFileHeader::Serialize(std::string* out) const {
  TFixedPart<kFixedSize> f;
  f.P32(kLocalHeaderSig);
  f.P16(version_needed);
  f.P16(flags);
  f.P16(method);
  f.P32(dos_time);
  f.P32(crc32);
  f.P32(compressed_size);
  f.P32(uncompressed_size);
  // The length fields hold 16 bits, so name and extra must each stay within 65535 bytes for the
  // header to match what follows it.
  f.P16(static_cast<uint16_t>(name.size()));
  f.P16(static_cast<uint16_t>(extra.size()));
  f.AppendTo(out);
  out->append(name);
  out->append(extra);
}

void TCentralFileHeader::Serialize(std::string* out) const {
  TFixedPart<kFixedSize> f;
  f.P32(kCentralHeaderSig);
  f.P16(version_made_by);
  f.P16(version_needed);
  f.P16(flags);
  f.P16(method);
  f.P32(dos_time);
  f.P32(crc32);
  f.P32(compressed_size);
  f.P32(uncompressed_size);
  f.P16(static_cast<uint16_t>(name.size()));
  f.P16(static_cast<uint16_t>(extra.size()));
  f.P16(static_cast<uint16_t>(comment.size()));
  f.P16(disk_start);
  f.P16(internal_attr);
  f.P32(external_attr);
  f.P32(local_offset);
  f.AppendTo(out);
  out->append(name);
  out->append(extra);
  out->append(comment);
}

void TEndCentralRecord::Serialize(std::string* out) const {
  Put32(out, kEndCentralSig);
  Put16(out, this_disk);
  Put16(out, cd_disk);
  Put16(out, entries_this_disk);
  Put16(out, entries_total);
  Put32(out, cd_size);
  Put32(out, cd_offset);
  Put16(out, static_cast<uint16_t>(comment.size()));
  out->append(comment);
}

// record_size goes out as the caller set it; it is not worked out from the fields written here.
void TZip64EndRecord::Serialize(std::string* out) const {
  Put32(out, kZip64EndSig);
  Put64(out, record_size);
  Put16(out, version_made_by);
  Put16(out, version_needed);
  Put32(out, this_disk);
  Put32(out, cd_disk);
  Put64(out, entries_this_disk);
  Put64(out, entries_total);
  Put64(out, cd_size);
  Put64(out, cd_offset);
}

void TZip64Locator::Serialize(std::string* out) const {
  Put32(out, kZip64LocatorSig);
  Put32(out, zip64_disk);
  Put64(out, zip64_offset);
  Put32(out, total_disks);
}

// The block has no marks for which values it holds, so their order is fixed and each flag must
// match a header field that holds its escape value. With only has_uncompressed and has_offset set,
// the data is 16 bytes and the whole block 20.
std::string TZip64Values::Serialize() const {
  std::string data;
  if (has_uncompressed) Put64(&data, uncompressed);
  if (has_compressed) Put64(&data, compressed);
  if (has_offset) Put64(&data, offset);
  if (has_disk) Put32(&data, disk);
  std::string out;
  Put16(&out, kZip64ExtraId);
  Put16(&out, static_cast<uint16_t>(data.size()));
  out += data;
  return out;
}

// Copies the data of the first block with this id, without its 4-byte head. When the id is absent,
// or a block before it claims more bytes than are left, the result is false and data stays
// untouched.
bool FindExtraBlock(const std::string& extra, uint16_t id, std::string* data) {
  const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
  size_t pos = 0;
  while (pos + 4 <= extra.size()) {
    const uint16_t block_id = Get16(p + pos);
    const size_t len = Get16(p + pos + 2);
    if (pos + 4 + len > extra.size()) return false;
    if (block_id == id) {
      data->assign(extra, pos + 4, len);
      return true;
    }
    pos += 4 + len;
  }
  return false;
}

std::string ExtendedTimestampBlock(int64_t mtime_ns) {
  int64_t secs = mtime_ns / 1000000000;
  // Division truncates towards zero, so times before 1970 need a step down to round to the earlier
  // second: -1500000000 ns gives -1, then -2. Exact seconds such as -2000000000 ns stay as they
  // are.
  if (mtime_ns < 0 && mtime_ns % 1000000000 != 0) --secs;
  // The field is a signed 32-bit number; times outside it are pinned to the nearest end instead of
  // wrapping round.
  secs = std::clamp<int64_t>(secs, INT32_MIN, INT32_MAX);
  std::string b;
  Put16(&b, kExtTimeExtraId);
  // Five data bytes: the flag byte and the 32-bit time.
  Put16(&b, 5);
  b.push_back(1);  // modification time present
  Put32(&b, static_cast<uint32_t>(static_cast<int32_t>(secs)));
  return b;
}

bool ExtendedMtime(const std::string& extra, int64_t* seconds) {
  std::string d;
  // The size test must come before d[0] is looked at, and it covers the four time bytes read
  // below. Bit 0 of the flag byte tells that a modification time is there.
  if (!FindExtraBlock(extra, kExtTimeExtraId, &d) || d.size() < 5 || (d[0] & 1) == 0) return false;
  *seconds = static_cast<int32_t>(Get32(reinterpret_cast<const uint8_t*>(d.data()) + 1));
  return true;
}

// Ties the UTF-8 name to the stored name by a CRC of the latter, so UnicodePathOf can tell whether
// the block still belongs to the entry's name.
std::string UnicodePathBlock(const std::string& stored_name, const std::string& utf8_name) {
  std::string b;
  Put16(&b, kUnicodePathExtraId);
  // 5 is the version byte plus the 4-byte CRC ahead of the name.
  Put16(&b, static_cast<uint16_t>(5 + utf8_name.size()));
  b.push_back(1);  // version
  Put32(&b, static_cast<uint32_t>(
                Crc32(0, reinterpret_cast<const uint8_t*>(stored_name.data()), stored_name.size())));
  b += utf8_name;
  return b;
}

bool UnicodePathOf(const std::string& extra, const std::string& stored_name, std::string* utf8_name) {
  std::string d;
  if (!FindExtraBlock(extra, kUnicodePathExtraId, &d) || d.size() < 5 || d[0] != 1) return false;
  const uint32_t crc = Get32(reinterpret_cast<const uint8_t*>(d.data()) + 1);
  // A different CRC means the stored name was changed after the block was made, so the UTF-8 name
  // no longer applies.
  if (crc != Crc32(0, reinterpret_cast<const uint8_t*>(stored_name.data()), stored_name.size())) return false;
  *utf8_name = d.substr(5);
  return !utf8_name->empty();
}

// Copies every whole block but the ZIP64 ones, in their order, so that a fresh ZIP64 block can be
// added without a second one left behind.
std::string StripZip64Extra(const std::string& extra) {
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
  size_t pos = 0;
  while (pos + 4 <= extra.size()) {
    uint16_t id = Get16(p + pos);
    size_t len = Get16(p + pos + 2);
    if (pos + 4 + len > extra.size()) break;
    if (id != kZip64ExtraId) out.append(extra, pos, 4 + len);
    pos += 4 + len;
  }
  // Bytes after the last whole block are not a block: kept, they would run
  // into a ZIP64 block appended after them and break the entry for readers.
  return out;
}

// True exactly when StripZip64Extra would give back the same bytes: whole blocks up to the end and
// no ZIP64 block among them. An empty extra field counts as true; one to three bytes left over
// make it false.
bool ExtraWithoutZip64(std::string_view extra) {
  const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
  size_t pos = 0;
  while (pos + 4 <= extra.size()) {
    const size_t len = Get16(p + pos + 2);
    if (Get16(p + pos) == kZip64ExtraId || pos + 4 + len > extra.size()) return false;
    pos += 4 + len;
  }
  return pos == extra.size();
}

// ---- Sources -------------------------------------------------------------------

platform::Status TMemorySource::ReadAt(int64_t offset, void* buf, size_t n, size_t* got) const {
  *got = 0;
  // Reading at or past the end is no error: it succeeds with *got at 0, and ReadExact then reports
  // the source as too short.
  if (offset < 0 || static_cast<uint64_t>(offset) >= size_) return platform::Status::Ok();
  *got = std::min(n, size_ - static_cast<size_t>(offset));
  std::memcpy(buf, data_ + offset, *got);
  return platform::Status::Ok();
}

TFileSource::TFileSource(const platform::TReadFile& file) : file_(file) {
  // A file whose size cannot be had counts as empty, which ParseDirectory reports as incomplete.
  if (!file_.Size(&size_).ok()) size_ = 0;
}

platform::Status TFileSource::ReadAt(int64_t offset, void* buf, size_t n, size_t* got) const {
  return file_.ReadAt(offset, buf, n, got);
}

// ---- Directory reader -------------------------------------------------------------

namespace {

// kIncomplete means that no acceptable end record was found; kBad means that at least one was, but
// no directory could be parsed from it.
enum class TParse { kOk, kIncomplete, kBad };

// Carries a failed read out of the nested parsing, so that it is not mistaken for damaged data and
// no further candidate is tried. Both public readers catch it.
struct TReadFailed {
  std::string message;
};

// Exact read: false when the source ends first.
bool ReadExact(const TRandomSource& src, int64_t offset, void* buf, size_t n) {
  if (offset < 0) return false;
  size_t got = 0;
  platform::Status st = src.ReadAt(offset, buf, n, &got);
  if (!st.ok()) throw TReadFailed{st.message()};
  return got == n;
}

// An end record that passed the checks. entries, cd_size and cd_offset are the values to use,
// taken from the ZIP64 record where the end record holds an escape value; end keeps the fields as
// stored.
struct TCandidate {
  int64_t position = 0;
  TEndCentralRecord end;
  bool zip64 = false;
  TZip64EndRecord end64;
  int64_t zip64_position = 0;
  uint64_t entries = 0, cd_size = 0, cd_offset = 0;
};

// Checks one end record found at position; fills the candidate when it can
// be the real one.
bool CheckEndRecord(const TRandomSource& src, const uint8_t* rec, int64_t position, TCandidate* c) {
  const int64_t size = src.Size();
  c->position = position;
  c->end.this_disk = Get16(rec + 4);
  c->end.cd_disk = Get16(rec + 6);
  c->end.entries_this_disk = Get16(rec + 8);
  c->end.entries_total = Get16(rec + 10);
  c->end.cd_size = Get32(rec + 12);
  c->end.cd_offset = Get32(rec + 16);
  uint16_t comment_len = Get16(rec + 20);
  // The comment must end exactly where the source ends, which weeds out most signatures that turn
  // up by chance. A record at 100 with a 10-byte comment needs a size of 132.
  if (position + 22 + comment_len != size) return false;

  c->zip64 = false;
  c->entries = c->end.entries_total;
  c->cd_size = c->end.cd_size;
  c->cd_offset = c->end.cd_offset;
  int64_t cd_end = position;  // the central directory ends where the next record starts
  // A ZIP64 locator right before the end record. Its signature can also be
  // the last bytes of a file name or comment; such a fake one is ignored
  // unless the end record itself says its values live in ZIP64 records.
  auto try_zip64 = [&]() -> bool {
    uint8_t loc[TZip64Locator::kFixedSize];
    if (position < static_cast<int64_t>(TZip64Locator::kFixedSize) ||
        !ReadExact(src, position - 20, loc, sizeof loc) || Get32(loc) != kZip64LocatorSig)
      return false;
    uint64_t rec_offset = Get64(loc + 8);
    uint32_t total_disks = Get32(loc + 16);
    if (Get32(loc + 4) != 0 || total_disks > 1) return false;
    // The ZIP64 end record lies right before the locator; its stated offset
    // may miss a self-extractor prefix.
    int64_t expected = position - 20 - static_cast<int64_t>(TZip64EndRecord::kFixedSize);
    uint8_t r64[TZip64EndRecord::kFixedSize];
    int64_t at = -1;
    // The offset is compared with the size before the cast, since a huge value would turn negative
    // as int64_t.
    if (rec_offset <= static_cast<uint64_t>(size) &&
        ReadExact(src, static_cast<int64_t>(rec_offset), r64, sizeof r64) && Get32(r64) == kZip64EndSig) {
      at = static_cast<int64_t>(rec_offset);
    } else if (expected >= 0 && ReadExact(src, expected, r64, sizeof r64) && Get32(r64) == kZip64EndSig) {
      at = expected;
    }
    // The record must lie wholly before the locator; at is still -1 when neither place held the
    // signature.
    if (at < 0 || at + static_cast<int64_t>(sizeof r64) > position - 20) return false;
    TZip64EndRecord e64;
    e64.record_size = Get64(r64 + 4);
    e64.version_made_by = Get16(r64 + 12);
    e64.version_needed = Get16(r64 + 14);
    e64.this_disk = Get32(r64 + 16);
    e64.cd_disk = Get32(r64 + 20);
    e64.entries_this_disk = Get64(r64 + 24);
    e64.entries_total = Get64(r64 + 32);
    e64.cd_size = Get64(r64 + 40);
    e64.cd_offset = Get64(r64 + 48);
    if (e64.this_disk != 0 || e64.cd_disk != 0 || e64.entries_this_disk != e64.entries_total) return false;
    c->zip64 = true;
    c->zip64_position = at;
    c->end64 = e64;
    // Only fields at their escape value are replaced. With 70000 entries the end record holds
    // kMax16 and the count comes from e64, while a cd_size that fits stays as it is.
    if (c->end.entries_total == kMax16) c->entries = e64.entries_total;
    if (c->end.cd_size == kMax32) c->cd_size = e64.cd_size;
    if (c->end.cd_offset == kMax32) c->cd_offset = e64.cd_offset;
    cd_end = at;
    return true;
  };
  if (!try_zip64()) {
    // Escape values without a usable ZIP64 record leave the real count, size or offset unknown, so
    // the candidate is dropped.
    const bool needs_zip64 = c->end.entries_total == kMax16 || c->end.entries_this_disk == kMax16 ||
                             c->end.cd_size == kMax32 || c->end.cd_offset == kMax32;
    if (needs_zip64) return false;
    if (c->end.this_disk > 999 || c->end.cd_disk > 999) return false;
    if (c->end.this_disk != 0 || c->end.cd_disk != 0 || c->end.entries_this_disk != c->end.entries_total)
      return false;
  }
  // Bounding both values here lets ParseCentral cast them to int64_t without their turning
  // negative.
  if (c->cd_size > static_cast<uint64_t>(cd_end) || c->cd_offset > static_cast<uint64_t>(cd_end))
    return false;
  return true;
}

// Fills dir's result fields only at the end, when every entry has passed. With each or each_raw
// set, entries are handed over as they are read, so a candidate can still fail after some calls
// and the next one starts again at index 0.
TParse ParseCentral(const TRandomSource& src, const TCandidate& c, TZipDirectory* dir) {
  const int64_t cd_end = c.zip64 ? c.zip64_position : c.position;
  // Each entry takes at least its fixed part, so a directory of 460 bytes holds at most 10. This
  // also bounds the reserve below by the real size.
  if (c.entries > c.cd_size / TCentralFileHeader::kFixedSize) return TParse::kBad;
  if (c.entries == 0 && c.cd_size != 0) {
    // Some writers leave a gap; an empty directory with bytes is damaged.
    return TParse::kBad;
  }
  // Where does the directory start? Normally at its stated offset; in a
  // self-extractor whose offsets were not adjusted, the directory ends right
  // before the end records and everything is shifted by the prefix.
  int64_t shifts[2] = {0, cd_end - static_cast<int64_t>(c.cd_offset + c.cd_size)};
  int64_t shift = -1;
  // The stated offset is tried first. With cd_offset 1000, cd_size 200 and cd_end 1700 the second
  // shift is 500: if no header signature is found at 1000, the directory is looked for at 1500,
  // where it would end right at cd_end.
  for (int64_t s : shifts) {
    if (s < 0) continue;
    int64_t start = static_cast<int64_t>(c.cd_offset) + s;
    if (start + static_cast<int64_t>(c.cd_size) > cd_end) continue;
    // An empty directory has no signature to look for, so the first shift that fits is taken.
    if (c.entries == 0) {
      shift = s;
      break;
    }
    uint8_t sig[4];
    if (ReadExact(src, start, sig, 4) && Get32(sig) == kCentralHeaderSig) {
      shift = s;
      break;
    }
  }
  if (shift < 0) return TParse::kBad;
  const int64_t cd_start = static_cast<int64_t>(c.cd_offset) + shift;

  const size_t n = static_cast<size_t>(c.cd_size);
  platform::TLargeBuffer buf(n);
  if (n > 0 && !ReadExact(src, cd_start, buf.data(), n)) return TParse::kBad;
  const uint8_t* p = buf.data();
  const size_t count_bound = std::min(static_cast<size_t>(c.entries), n / TCentralFileHeader::kFixedSize);

  std::vector<TDirectoryEntry> entries;
  if (!dir->each && !dir->each_raw) entries.reserve(static_cast<size_t>(c.entries));
  size_t pos = 0;
  for (uint64_t i = 0; i < c.entries; ++i) {
    if (pos + TCentralFileHeader::kFixedSize > n) return TParse::kBad;
    const uint8_t* h = p + pos;
    if (Get32(h) != kCentralHeaderSig) return TParse::kBad;
    // The 32-bit values are kept apart from the resolved ones below, because the ZIP64 step has to
    // see which fields were stored as escape values.
    const uint32_t csize32 = Get32(h + 20), usize32 = Get32(h + 24);
    const size_t name_len = Get16(h + 28), extra_len = Get16(h + 30), comment_len = Get16(h + 32);
    const uint16_t disk16 = Get16(h + 34);
    const uint32_t offset32 = Get32(h + 42);
    const size_t record = pos;
    pos += TCentralFileHeader::kFixedSize;
    if (pos + name_len + extra_len + comment_len > n) return TParse::kBad;
    const uint8_t* x = p + pos + name_len;
    uint64_t compressed = csize32, uncompressed = usize32, local_offset = offset32;
    uint32_t disk_start = disk16;
    // ZIP64 values replace exactly the fields that hold the escape value.
    size_t xp = 0;
    while (xp + 4 <= extra_len) {
      uint16_t id = Get16(x + xp);
      size_t len = Get16(x + xp + 2);
      // A block that overruns the extra field ends the search without failing the entry, which
      // then keeps its header values.
      if (xp + 4 + len > extra_len) break;
      if (id == kZip64ExtraId) {
        const uint8_t* d = x + xp + 4;
        size_t dp = 0;
        // Takes the next 8 bytes of the block, or fails when it is too short. The calls must keep
        // their order, as the position depends on which fields were escaped: with usize32 and
        // offset32 escaped but not csize32, the size is bytes 0 to 7 and the offset bytes 8 to 15.
        auto take64 = [&](uint64_t* v) {
          if (dp + 8 > len) return false;
          *v = Get64(d + dp);
          dp += 8;
          return true;
        };
        if (usize32 == kMax32 && !take64(&uncompressed)) return TParse::kBad;
        if (csize32 == kMax32 && !take64(&compressed)) return TParse::kBad;
        if (offset32 == kMax32 && !take64(&local_offset)) return TParse::kBad;
        if (disk16 == kMax16) {
          if (dp + 4 > len) return TParse::kBad;
          disk_start = Get32(d + dp);
        }
        break;
      }
      xp += 4 + len;
    }
    // Only archives on a single disk are read. A disk16 of kMax16 with no ZIP64 block to replace
    // it fails here as well.
    if (disk_start != 0) return TParse::kBad;
    // Every entry's local header and data lie before the directory.
    if (local_offset > static_cast<uint64_t>(cd_start) ||
        local_offset + shift + TLocalFileHeader::kFixedSize > static_cast<uint64_t>(cd_start) ||
        compressed > static_cast<uint64_t>(cd_start))
      return TParse::kBad;
    // From here on the offset is a position in the source, prefix included; header.local_offset
    // below keeps the stored value.
    local_offset += static_cast<uint64_t>(shift);
    // The raw form skips building strings: the callback gets the directory buffer and the record's
    // position in it, and takes precedence over each when both are set.
    if (dir->each_raw) {
      dir->each_raw(static_cast<size_t>(i), count_bound, p,
                    TZipDirectory::TRawEntry{record, compressed, uncompressed, local_offset});
      pos += name_len + extra_len + comment_len;
      continue;
    }
    TDirectoryEntry e;
    TCentralFileHeader& ch = e.header;
    ch.version_made_by = Get16(h + 4);
    ch.version_needed = Get16(h + 6);
    ch.flags = Get16(h + 8);
    ch.method = Get16(h + 10);
    ch.dos_time = Get32(h + 12);
    ch.crc32 = Get32(h + 16);
    ch.compressed_size = csize32;
    ch.uncompressed_size = usize32;
    ch.disk_start = disk16;
    ch.internal_attr = Get16(h + 36);
    ch.external_attr = Get32(h + 38);
    ch.local_offset = offset32;
    const char* text = reinterpret_cast<const char*>(p + pos);
    ch.name.assign(text, name_len);
    ch.extra.assign(text + name_len, extra_len);
    ch.comment.assign(text + name_len + extra_len, comment_len);
    pos += name_len + extra_len + comment_len;
    e.compressed_size = compressed;
    e.uncompressed_size = uncompressed;
    e.local_offset = local_offset;
    e.disk_start = disk_start;
    if (dir->each)
      dir->each(static_cast<size_t>(i), count_bound, std::move(e));
    else
      entries.push_back(std::move(e));
  }

  // The record positions given to each_raw count from the start of this buffer, so it is handed
  // over for use after the parse.
  if (dir->each_raw) dir->raw = std::move(buf);
  dir->archive_size = src.Size();
  dir->offset_shift = shift;
  dir->cd_position = cd_start;
  dir->cd_size = c.cd_size;
  dir->end_position = c.position;
  dir->end = c.end;
  dir->zip64 = c.zip64;
  dir->end64 = c.end64;
  dir->entries = std::move(entries);
  return TParse::kOk;
}

TParse ParseDirectory(const TRandomSource& src, TZipDirectory* dir) {
  const int64_t size = src.Size();
  if (size < static_cast<int64_t>(TEndCentralRecord::kFixedSize)) return TParse::kIncomplete;
  // Only the last kEndSearchSpan bytes are searched; an end record further from the end is not
  // found.
  const int64_t span = std::min<int64_t>(size, kEndSearchSpan);
  const int64_t tail_start = size - span;
  std::string tail(static_cast<size_t>(span), '\0');
  if (!ReadExact(src, tail_start, tail.data(), tail.size())) return TParse::kIncomplete;
  const auto* t = reinterpret_cast<const uint8_t*>(tail.data());

  // Every plausible record, nearest to the start first.
  std::vector<TCandidate> with_entries, empty;
  for (int64_t i = 0; i + 22 <= span; ++i) {
    if (Get32(t + i) != kEndCentralSig) continue;
    TCandidate c;
    if (!CheckEndRecord(src, t + i, tail_start + i, &c)) continue;
    // CheckEndRecord made sure that the comment reaches the end of the source, so the rest of the
    // tail is exactly the comment.
    c.end.comment.assign(tail, static_cast<size_t>(i + 22), std::string::npos);
    (c.entries > 0 ? with_entries : empty).push_back(std::move(c));
  }
  if (with_entries.empty() && empty.empty()) return TParse::kIncomplete;
  // A later match may lie inside the comment of an earlier record, hence the order from the start.
  // Records without entries come last, so that an empty one is taken only when none with entries
  // parses.
  for (auto* list : {&with_entries, &empty}) {
    for (const TCandidate& c : *list) {
      if (ParseCentral(src, c, dir) == TParse::kOk) return TParse::kOk;
    }
  }
  return TParse::kBad;
}

}  // namespace

// Reports failure by exception: EReadError when the source could not be read, EIncompleteZip when
// no end record was accepted, EBadZipFile when no directory parsed.
void ReadZipDirectory(const TRandomSource& source, TZipDirectory* dir) {
  TParse r;
  try {
    r = ParseDirectory(source, dir);
  } catch (const TReadFailed& f) {
    throw EReadError(f.message);
  }
  if (r == TParse::kIncomplete) throw EIncompleteZip();
  if (r == TParse::kBad) throw EBadZipFile();
}

// The same parse over memory, with the outcome as a number: 0 parsed, 1 no acceptable end record,
// 2 damaged, 3 a failed read.
int ParseZipDirectory(const uint8_t* data, size_t size, TZipDirectory* dir) {
  TMemorySource src(data, size);
  try {
    switch (ParseDirectory(src, dir)) {
      case TParse::kOk:
        return 0;
      case TParse::kIncomplete:
        return 1;
      case TParse::kBad:
        return 2;
    }
  } catch (const TReadFailed&) {
    return 3;
  }
  return 2;
}

}  // namespace zem::zip
