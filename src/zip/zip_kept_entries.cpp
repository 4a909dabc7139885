#include "zip/zip_kept_entries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "zip/zip_format.h"

namespace zem::zip {

using platform::Status;

namespace {

// Bytes of the old archive read at once for the local headers of kept
// entries.
constexpr size_t kHeaderWindow = 256 * 1024;

}  // namespace

void TKeptEntries::Append(int64_t from, uint64_t n, uint64_t progress) {
  if (copy_length_ > 0 && copy_from_ + static_cast<int64_t>(copy_length_) == from) {
    copy_length_ += n;
    copy_progress_ += progress;
    return;
  }
  Flush();
  copy_from_ = from;
  copy_length_ = n;
  copy_progress_ = progress;
}

void TKeptEntries::Flush() {
  if (copy_length_ == 0) return;
  const int64_t from = copy_from_;
  const uint64_t n = copy_length_;
  uint64_t credit = copy_progress_;
  copy_length_ = 0;
  copy_progress_ = 0;
  Status st = out_.CopyFrom(old_, from, n, [&](uint64_t piece) {
    const uint64_t give = std::min(credit, piece);
    credit -= give;
    run_.Progress(give);
    if (run_.zip.DoProcessMessages) run_.CheckCancel();
  });
  if (!st.ok()) {
    if (st.code() == EIO && st.message().find("ends before") != std::string::npos) throw EBadZipFile();
    ThrowWrite(st);
  }
  if (credit > 0) run_.Progress(credit);
}

void TKeptEntries::Keep(const TOldEntry& old) {
  // The fixed part, the name and (usually) the extra field, from a window
  // of the old archive: kept entries come in archive order, so one read
  // serves the headers of many small neighbours.
  constexpr size_t kHead = TLocalFileHeader::kFixedSize + 512;
  const uint64_t at = old.local_offset;
  if (at < window_start_ || at + kHead > window_start_ + window_size_) {
    window_.resize(kHeaderWindow);
    Status st = old_.ReadAt(static_cast<int64_t>(at), window_.data(), kHeaderWindow, &window_size_);
    if (!st.ok()) throw EReadError(st.message());
    window_start_ = at;
  }
  const uint8_t* head = window_.data() + (at - window_start_);
  size_t got = static_cast<size_t>(std::min<uint64_t>(kHead, window_start_ + window_size_ - at));
  Status st;
  if (got < TLocalFileHeader::kFixedSize || Get32(head) != kLocalHeaderSig) throw EBadZipFile();
  const uint64_t name_len = Get16(head + 26), extra_len = Get16(head + 28);
  const uint64_t head_len = TLocalFileHeader::kFixedSize + name_len + extra_len;
  const uint64_t data_start = old.local_offset + head_len;
  if (data_start + old.compressed_size > static_cast<uint64_t>(old_cd_position_)) throw EBadZipFile();

  const uint64_t offset = static_cast<uint64_t>(out_.Position()) + copy_length_;
  const bool zip64 = old.uncompressed_size >= kMax32 || old.compressed_size >= kMax32;
  const uint16_t old_flags = dir_.Flags(old);
  // An encrypted entry written with a data descriptor checks its password
  // against the time instead of the CRC; it keeps its descriptor.
  const bool keep_descriptor = (old_flags & kFlagEncrypted) && (old_flags & kFlagDataDescriptor);
  uint16_t flags = old_flags;
  if (!keep_descriptor) flags &= static_cast<uint16_t>(~kFlagDataDescriptor);
  const std::string_view name = dir_.StoredName(old);

  // The header already in its final form (an archive of this writer,
  // mostly), told from the bytes as they stand: header and data go across
  // in one run with its neighbours.
  if (!zip64 && !keep_descriptor && got >= head_len && Get16(head + 4) == dir_.VersionNeeded(old) &&
      Get16(head + 6) == flags && Get16(head + 8) == dir_.Method(old) &&
      Get32(head + 10) == dir_.DosTime(old) && Get32(head + 14) == dir_.Crc(old) &&
      Get32(head + 18) == static_cast<uint32_t>(old.compressed_size) &&
      Get32(head + 22) == static_cast<uint32_t>(old.uncompressed_size) && name_len == name.size() &&
      std::memcmp(head + TLocalFileHeader::kFixedSize, name.data(), name.size()) == 0 &&
      ExtraWithoutZip64(std::string_view(
          reinterpret_cast<const char*>(head) + TLocalFileHeader::kFixedSize + name_len, extra_len))) {
    Append(static_cast<int64_t>(old.local_offset), head_len + old.compressed_size, old.compressed_size);
    central_.AddKept(old, flags, offset);
    return;
  }

  std::string& old_head = head_;
  old_head.assign(reinterpret_cast<const char*>(head), std::min<uint64_t>(got, head_len));
  if (old_head.size() < head_len) {
    old_head.resize(head_len);
    st = old_.ReadAt(static_cast<int64_t>(old.local_offset), old_head.data(), head_len, &got);
    if (!st.ok()) throw EReadError(st.message());
    if (got != head_len) throw EBadZipFile();
  }
  const std::string old_extra = old_head.substr(TLocalFileHeader::kFixedSize + name_len);

  TLocalFileHeader& lh = header_;
  lh.version_needed = zip64 ? std::max<uint16_t>(dir_.VersionNeeded(old), 45) : dir_.VersionNeeded(old);
  lh.flags = flags;
  lh.method = dir_.Method(old);
  lh.dos_time = dir_.DosTime(old);
  lh.crc32 = dir_.Crc(old);
  lh.name.assign(name);
  // A stale ZIP64 block (streamed entries carry zeros there) is rebuilt
  // from the directory's values, the rest of the local extra is kept.
  lh.extra = StripZip64Extra(old_extra);
  if (zip64) {
    TZip64Values z;
    z.has_uncompressed = z.has_compressed = true;
    z.uncompressed = old.uncompressed_size;
    z.compressed = old.compressed_size;
    lh.extra += z.Serialize();
    lh.compressed_size = lh.uncompressed_size = kMax32;
  } else {
    lh.compressed_size = static_cast<uint32_t>(old.compressed_size);
    lh.uncompressed_size = static_cast<uint32_t>(old.uncompressed_size);
  }
  std::string& bytes = bytes_;
  bytes.clear();
  lh.Serialize(&bytes);

  if (!keep_descriptor && bytes == old_head) {
    Append(static_cast<int64_t>(old.local_offset), head_len + old.compressed_size, old.compressed_size);
  } else {
    Flush();
    Check(out_.Write(bytes.data(), bytes.size()));
    Append(static_cast<int64_t>(data_start), old.compressed_size, old.compressed_size);
  }
  if (keep_descriptor) {
    Flush();
    std::string dd;
    Put32(&dd, kDataDescriptorSig);
    Put32(&dd, dir_.Crc(old));
    if (zip64) {
      Put64(&dd, old.compressed_size);
      Put64(&dd, old.uncompressed_size);
    } else {
      Put32(&dd, static_cast<uint32_t>(old.compressed_size));
      Put32(&dd, static_cast<uint32_t>(old.uncompressed_size));
    }
    Check(out_.Write(dd.data(), dd.size()));
  }
  central_.AddKept(old, flags, offset);
}

}  // namespace zem::zip
