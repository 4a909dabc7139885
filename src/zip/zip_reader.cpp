/*
 * Turns the central directory of a ZIP archive into decoded entries, then reads and checks the
 * data of one entry at a time. Opening must succeed first: it fills the entry list and file size
 * that every read relies on. A read finds the data through the local header, sets up decryption if
 * the entry needs it, and takes one of three paths: stored, inflated whole in memory, or inflated
 * as a stream. All three hand plain bytes to one lambda that keeps the running CRC and byte count
 * and feeds the sink. The trailer and CRC checks come last, after the sink has had the data.
 */
#include "zip/zip_reader.h"

#include <libdeflate.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <ctime>

#include "zip/zip_deflate.h"
#include "zip/zip_errors.h"
#include "zip/zip_stream.h"
#include "zip/zip_text.h"

namespace zem::zip {

using platform::Status;

namespace {

// Also sets how often the stored and streaming paths look at the cancel flag: once per block.
constexpr size_t kBlock = 256 * 1024;
// Entries up to these sizes are inflated in one call from one buffer, which
// is several times faster than a stream; larger ones stream, so memory stays
// bounded whatever an archive claims.
constexpr uint64_t kWholeCompressed = 16u << 20;
// Both limits must hold for the one-call path: an entry of 10 MiB that claims to unpack to 100 MiB
// is streamed.
constexpr uint64_t kWholeUncompressed = 64u << 20;

// Values of the high byte of version_made_by. They decide both how a name's bytes are decoded and
// whether the external attributes can hold a Unix mode.
constexpr unsigned kHostFat = 0, kHostHpfs = 6, kHostNtfs = 10, kHostVfat = 14;
constexpr unsigned kHostWindows11 = 11;

// The high half is the date, the low half the time in two-second steps. 0x586F6DAF splits into
// 0x586F, which is 15 March 2024 (44 + 80 years after 1900), and 0x6DAF, which is 13:45:30 local
// time.
int64_t DosToUnix(uint32_t dos) {
  struct tm tm {};
  const uint32_t date = dos >> 16, tim = dos & 0xFFFF;
  tm.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
  tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  tm.tm_mday = static_cast<int>(date & 0x1F);
  tm.tm_hour = static_cast<int>((tim >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((tim >> 5) & 0x3F);
  tm.tm_sec = static_cast<int>((tim & 0x1F) * 2);
  // Lets mktime work out whether summer time applied on that date; a fixed 0 would shift summer
  // times by an hour.
  tm.tm_isdst = -1;
  // A zero month or day, as in an unset time, would make mktime step back into the previous year
  // or month. With both raised, a value of 0 becomes 1 January 1980.
  if (tm.tm_mon < 0) tm.tm_mon = 0;
  if (tm.tm_mday == 0) tm.tm_mday = 1;
  return static_cast<int64_t>(mktime(&tm));
}

TEntryOutcome Fail(TEntryError e, std::string reason) { return TEntryOutcome{e, std::move(reason)}; }

class TPkDecryptor : public TEntryDecryptor {
 public:
  TPkDecryptor(const std::string& password, uint8_t check) : crypt_(password), check_(check) {}
  size_t HeaderSize() const override { return 12; }
  bool Begin(const uint8_t* header) override {
    uint8_t last = 0;
    // All 12 bytes must go through the cipher, since each one moves the key state on to where the
    // data begin. Only the last is compared, so a wrong password passes about once in 256 times
    // and then shows up as damaged data, a wrong size or a CRC error.
    for (size_t i = 0; i < 12; ++i) last = crypt_.Decrypt(header[i]);
    return last == check_;
  }
  void Decrypt(uint8_t* data, size_t n) override {
    for (size_t i = 0; i < n; ++i) data[i] = crypt_.Decrypt(data[i]);
  }

 private:
  TPkCrypt crypt_;
  uint8_t check_;
};

struct TDecompressorHolder {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~TDecompressorHolder() { libdeflate_free_decompressor(d); }
};

// A libdeflate decompressor serves one call at a time, so each thread gets its own, made on first
// use and freed when the thread ends. This lets several threads inflate entries at once.
libdeflate_decompressor* ThreadDecompressor() {
  thread_local TDecompressorHolder holder;
  return holder.d;
}

}  // namespace

// The order of the tests matters: a name flagged as UTF-8 or plain ASCII never reaches a code
// page. For DOS hosts the code page is applied even if the bytes happen to form valid UTF-8, while
// for Windows hosts valid UTF-8 wins.
std::string DecodeEntryName(const TCentralFileHeader& h) {
  const std::string& raw = h.name;
  if (h.flags & kFlagUtf8) return raw;
  std::string unicode;
  if (UnicodePathOf(h.extra, raw, &unicode)) return unicode;
  if (IsAscii(raw)) return raw;
  const unsigned host = h.version_made_by >> 8;
  if (host == kHostFat || host == kHostHpfs || host == kHostVfat) return Cp866ToUtf8(raw);
  if ((host == kHostNtfs || host == kHostWindows11) && !IsValidUtf8(raw)) return Cp1251ToUtf8(raw);
  return raw;
}

std::unique_ptr<TEntryDecryptor> MakePkDecryptor(const TReadEntry& entry, const std::string& password) {
  // With a data descriptor the CRC follows the data, so the header is checked against the time
  // instead. A CRC of 0xA1B2C3D4 gives 0xA1; a dos_time of 0x586F6DAF gives 0x6D, the high byte of
  // its time half.
  const uint8_t check = (entry.flags & kFlagDataDescriptor) ? static_cast<uint8_t>(entry.dos_time >> 8)
                                                            : static_cast<uint8_t>(entry.crc32 >> 24);
  return std::make_unique<TPkDecryptor>(password, check);
}

// The old entries go first, so a failed open leaves an empty list. It replaces the state that
// reads use and must not run beside them.
Status TZipReader::Open(const std::string& path) {
  path_ = path;
  entries_.clear();
  Status st = file_.Open(path);
  if (!st.ok()) return st;
  st = file_.Size(&size_);
  if (!st.ok()) return st;
  TZipDirectory dir;
  try {
    TFileSource source(file_);
    ReadZipDirectory(source, &dir);
  } catch (const EZipMaster& e) {
    return Status::Error(EINVAL, e.what());
  }
  entries_.reserve(dir.entries.size());
  for (const TDirectoryEntry& d : dir.entries) {
    const TCentralFileHeader& c = d.header;
    TReadEntry e;
    e.name = DecodeEntryName(c);
    const unsigned host = c.version_made_by >> 8;
    if (host != kHostFat && host != kHostHpfs && host != kHostNtfs && host != kHostVfat &&
        host != kHostWindows11 && (c.external_attr >> 16) != 0) {
      // The top 16 bits are a Unix mode: 0x81A4 is a regular file with mode 0644, 0xA1FF a
      // symbolic link.
      const unsigned m = c.external_attr >> 16;
      e.has_mode = true;
      e.mode = m & 07777;
      e.is_link = S_ISLNK(m);
      e.is_dir = S_ISDIR(m);
    }
    if (!e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\')) e.is_dir = true;
    // The folder attribute counts only when both sizes are zero, so an entry that carries data is
    // not taken for a folder by this bit alone.
    if ((c.external_attr & 0x10) != 0 && c.compressed_size == 0 && c.uncompressed_size == 0) e.is_dir = true;
    // A folder mark wins over a link mode, so the two flags are never both set.
    if (e.is_dir) e.is_link = false;
    e.flags = c.flags;
    e.encrypted = (c.flags & kFlagEncrypted) != 0;
    e.method = c.method;
    e.version_made_by = c.version_made_by;
    e.crc32 = c.crc32;
    e.dos_time = c.dos_time;
    int64_t secs = 0;
    e.mtime = ExtendedMtime(c.extra, &secs) ? secs : DosToUnix(c.dos_time);
    e.compressed_size = d.compressed_size;
    e.uncompressed_size = d.uncompressed_size;
    e.local_offset = d.local_offset;
    e.extra = c.extra;
    std::string aes;
    if (c.method == kMethodAes && FindExtraBlock(c.extra, kAesExtraId, &aes) && aes.size() >= 7) {
      // The seven bytes tested for above cover the version at 0, the strength at 4 and the real
      // method at 5 and 6. That method replaces the AES marker, so ReadEntry can choose its path
      // by compression alone.
      const auto* p = reinterpret_cast<const uint8_t*>(aes.data());
      e.aes = true;
      e.aes_version = Get16(p);
      e.aes_strength = p[4];
      e.method = Get16(p + 5);
      e.check_crc = e.aes_version != 2;
    }
    entries_.push_back(std::move(e));
  }
  return Status();
}

bool TZipReader::AnyEncrypted() const {
  for (const TReadEntry& e : entries_)
    if (e.encrypted) return true;
  return false;
}

// An index out of range throws std::out_of_range. The sink may already have received bytes when an
// error is returned, so the caller must not treat its output as good until the outcome is ok. The
// password and aes_decryptor are read here without a lock and must stay unchanged while reads run.
TEntryOutcome TZipReader::ReadEntry(size_t index, const TEntrySink& sink, const std::atomic<bool>* cancel) const {
  const TReadEntry& e = entries_.at(index);
  auto read_at = [this](uint64_t offset, void* buf, size_t n) -> TEntryOutcome {
    size_t got = 0;
    const Status st = file_.ReadAt(static_cast<int64_t>(offset), buf, n, &got);
    if (!st.ok()) return Fail(TEntryError::kRead, st.message());
    // A short read becomes an error here, so the code below can count on full buffers.
    if (got != n) return Fail(TEntryError::kData, "the archive ends inside the entry");
    return {};
  };
  auto canceled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };

  // The local header: only its length matters, the directory holds the rest.
  uint8_t head[TLocalFileHeader::kFixedSize];
  if (e.local_offset + sizeof head > static_cast<uint64_t>(size_))
    return Fail(TEntryError::kLocalHeader, "local header missing");
  if (TEntryOutcome o = read_at(e.local_offset, head, sizeof head); !o.ok()) return o;
  if (Get32(head) != kLocalHeaderSig) return Fail(TEntryError::kLocalHeader, "local header missing");
  // The name and extra lengths come from the local header because they may differ from the central
  // ones. At offset 1000, with the 30 fixed bytes, a name of 8 and an extra field of 28, the data
  // start at 1066.
  uint64_t pos = e.local_offset + sizeof head + Get16(head + 26) + Get16(head + 28);
  // The first test keeps the subtraction from going below zero; comparing with what is left avoids
  // a sum that a huge compressed size could wrap.
  if (pos > static_cast<uint64_t>(size_) || e.compressed_size > static_cast<uint64_t>(size_) - pos)
    return Fail(TEntryError::kData, "the archive ends inside the entry");
  uint64_t payload = e.compressed_size;

  std::unique_ptr<TEntryDecryptor> crypt;
  // The encrypted flag of a folder is ignored, so reading one asks for no password.
  if (e.encrypted && !e.is_dir) {
    if (password.empty()) return Fail(TEntryError::kNoPassword, "encrypted, no password given");
    std::string error;
    if (e.aes) {
      if (!aes_decryptor) return Fail(TEntryError::kUnsupported, "AES encryption is not supported");
      crypt = aes_decryptor(e, password, &error);
    } else if (e.flags & 0x0040) {
      return Fail(TEntryError::kUnsupported, "strong encryption is not supported");
    } else {
      crypt = MakePkDecryptor(e, password);
    }
    if (!crypt) return Fail(TEntryError::kUnsupported, error.empty() ? "unknown encryption" : error);
    const size_t hs = crypt->HeaderSize(), ts = crypt->TrailerSize();
    // Must come before the subtraction below, which is unsigned and would wrap. For PKWARE a
    // payload of 112 bytes leaves 100 of data.
    if (payload < hs + ts) return Fail(TEntryError::kData, "encrypted data too short");
    std::vector<uint8_t> h(hs);
    if (TEntryOutcome o = read_at(pos, h.data(), hs); !o.ok()) return o;
    if (!crypt->Begin(h.data())) return Fail(TEntryError::kBadPassword, "wrong password");
    pos += hs;
    // From here pos and payload span the data alone, and the trailer starts at pos + payload.
    payload -= hs + ts;
  }
  if (e.method != kMethodStored && e.method != kMethodDeflated)
    return Fail(TEntryError::kUnsupported, "compression method " + std::to_string(e.method) + " not supported");

  uint32_t crc = 0;
  uint64_t out_total = 0;
  auto give = [&](const uint8_t* data, size_t n) -> bool {
    if (n == 0) return true;
    crc = Crc32(crc, data, n);
    out_total += n;
    return !sink || sink(data, n);
  };
  const uint64_t want = e.uncompressed_size;

  if (e.method == kMethodStored) {
    if (payload != want) return Fail(TEntryError::kSize, "stored size differs from the directory");
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(payload, kBlock)));
    for (uint64_t done = 0; done < payload;) {
      if (canceled()) return Fail(TEntryError::kCanceled, "canceled");
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, payload - done));
      if (TEntryOutcome o = read_at(pos + done, buf.data(), n); !o.ok()) return o;
      if (crypt) crypt->Decrypt(buf.data(), n);
      if (!give(buf.data(), n)) return Fail(TEntryError::kSink, "stopped");
      done += n;
    }
  } else if (payload <= kWholeCompressed && want <= kWholeUncompressed) {
    std::vector<uint8_t> in(static_cast<size_t>(payload));
    if (TEntryOutcome o = read_at(pos, in.data(), in.size()); !o.ok()) return o;
    if (crypt) crypt->Decrypt(in.data(), in.size());
    // One byte more than promised shows an entry that is longer than said.
    std::vector<uint8_t> out(static_cast<size_t>(want) + 1);
    size_t got = 0;
    const libdeflate_result r =
        libdeflate_deflate_decompress(ThreadDecompressor(), in.data(), in.size(), out.data(), out.size(), &got);
    // With 100 bytes promised the buffer holds 101: an entry of 101 bytes succeeds with got above
    // want, and one of 150 runs out of space.
    if (r == LIBDEFLATE_INSUFFICIENT_SPACE || (r == LIBDEFLATE_SUCCESS && got > want))
      return Fail(TEntryError::kSize, "more data than the directory says");
    if (r != LIBDEFLATE_SUCCESS) return Fail(TEntryError::kData, "compressed data damaged");
    if (got != want) return Fail(TEntryError::kSize, "less data than the directory says");
    if (canceled()) return Fail(TEntryError::kCanceled, "canceled");
    // The size is already settled before the sink sees a byte, unlike when streaming. Pieces of 1
    // MiB let a cancel take effect between them.
    for (size_t done = 0; done < got;) {
      const size_t n = std::min(kBlock * 4, got - done);
      if (!give(out.data() + done, n)) return Fail(TEntryError::kSink, "stopped");
      done += n;
      if (canceled()) return Fail(TEntryError::kCanceled, "canceled");
    }
  } else {
    z_stream zs{};
    // Negative window bits mean raw deflate without a zlib header, which is how ZIP stores it.
    if (inflateInit2(&zs, -15) != Z_OK) return Fail(TEntryError::kData, "inflate could not start");
    struct TEnd {
      z_stream* z;
      ~TEnd() { inflateEnd(z); }
    } end{&zs};
    std::vector<uint8_t> in(kBlock), out(kBlock);
    uint64_t read = 0;
    bool finished = false;
    while (!finished) {
      if (canceled()) return Fail(TEntryError::kCanceled, "canceled");
      if (zs.avail_in == 0) {
        if (read == payload) return Fail(TEntryError::kData, "compressed data end too early");
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, payload - read));
        if (TEntryOutcome o = read_at(pos + read, in.data(), n); !o.ok()) return o;
        if (crypt) crypt->Decrypt(in.data(), n);
        read += n;
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(n);
      }
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      const int r = inflate(&zs, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
        return Fail(TEntryError::kData, "compressed data damaged");
      const size_t n = out.size() - zs.avail_out;
      // Tested before the block is handed on, so the sink never gets more than the promised size.
      if (out_total + n > want) return Fail(TEntryError::kSize, "more data than the directory says");
      if (!give(out.data(), n)) return Fail(TEntryError::kSink, "stopped");
      finished = r == Z_STREAM_END;
      // No output while input remains means inflate cannot go on; without this test the loop would
      // never end.
      if (r == Z_BUF_ERROR && n == 0 && zs.avail_in != 0) return Fail(TEntryError::kData, "compressed data damaged");
    }
    if (out_total != want) return Fail(TEntryError::kSize, "less data than the directory says");
  }
  if (crypt && crypt->TrailerSize() > 0) {
    std::vector<uint8_t> t(crypt->TrailerSize());
    if (TEntryOutcome o = read_at(pos + payload, t.data(), t.size()); !o.ok()) return o;
    if (!crypt->End(t.data())) return Fail(TEntryError::kAuthentication, "authentication failed");
  }
  // AE-2 entries skip this and rely on the trailer check above.
  if (e.check_crc && crc != e.crc32) return Fail(TEntryError::kCrc, "CRC error");
  return {};
}

}  // namespace zem::zip
