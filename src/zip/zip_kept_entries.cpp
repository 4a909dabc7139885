#include "zip/zip_kept_entries.h"

#include <algorithm>
#include <cerrno>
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

void TKeptEntries::Keep(const TZipHeaderInfo& old) {
  // The fixed part, the name and (usually) the extra field, from a window
  // of the old archive: kept entries come in archive order, so one read
  // serves the headers of many small neighbours.
  constexpr size_t kHead = TLocalFileHeader::kFixedSize + 512;
  const uint64_t at = old.old_offset;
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
  const uint64_t data_start = old.old_offset + head_len;
  if (data_start + old.compressed_size > static_cast<uint64_t>(old_cd_position_)) throw EBadZipFile();
  std::string old_head(reinterpret_cast<const char*>(head), std::min<uint64_t>(got, head_len));
  if (old_head.size() < head_len) {
    old_head.resize(head_len);
    st = old_.ReadAt(static_cast<int64_t>(old.old_offset), old_head.data(), head_len, &got);
    if (!st.ok()) throw EReadError(st.message());
    if (got != head_len) throw EBadZipFile();
  }
  const std::string old_extra = old_head.substr(TLocalFileHeader::kFixedSize + name_len);

  const uint64_t offset = static_cast<uint64_t>(out_.Position()) + copy_length_;
  const bool zip64 = old.uncompressed_size >= kMax32 || old.compressed_size >= kMax32;
  // An encrypted entry written with a data descriptor checks its password
  // against the time instead of the CRC; it keeps its descriptor.
  const bool keep_descriptor = (old.flags & kFlagEncrypted) && (old.flags & kFlagDataDescriptor);
  uint16_t flags = old.flags;
  if (!keep_descriptor) flags &= static_cast<uint16_t>(~kFlagDataDescriptor);

  TLocalFileHeader lh;
  lh.version_needed = zip64 ? std::max<uint16_t>(old.version_needed, 45) : old.version_needed;
  lh.flags = flags;
  lh.method = old.compression_method;
  lh.dos_time = old.last_mod_time;
  lh.crc32 = old.crc32;
  lh.name = old.stored_name;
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
  std::string bytes;
  lh.Serialize(&bytes);

  if (!keep_descriptor && bytes == old_head) {
    // The entry is already in its final form (an archive of this writer,
    // mostly): header and data go across in one run with its neighbours.
    Append(static_cast<int64_t>(old.old_offset), head_len + old.compressed_size, old.compressed_size);
  } else {
    Flush();
    Check(out_.Write(bytes.data(), bytes.size()));
    Append(static_cast<int64_t>(data_start), old.compressed_size, old.compressed_size);
  }
  if (keep_descriptor) {
    Flush();
    std::string dd;
    Put32(&dd, kDataDescriptorSig);
    Put32(&dd, old.crc32);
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
