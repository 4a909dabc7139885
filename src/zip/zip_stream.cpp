#include "zip/zip_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "zip/zip_reads.h"

namespace zem::zip {

using platform::Status;

namespace {

// One CRC step on a raw register, without the inversions zlib's crc32 does before and after; the
// cipher keys need it in this form.
uint32_t Crc32Table(uint32_t crc, uint8_t b) {
  static const z_crc_t* table = get_crc_table();
  return table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

}  // namespace

// ---- TArchiveFile ------------------------------------------------------------------

TArchiveFile::TArchiveFile(platform::TWriteFile file) : file_(std::move(file)) {
  buffer_.reserve(kBufferSize);
}

Status TArchiveFile::Write(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (buffer_.size() + n > kBufferSize) {
    Status st = Flush();
    if (!st.ok()) return st;
    // The buffer is empty after the flush, so a large block can go straight to the file without
    // breaking the order of the bytes.
    if (n >= kBufferSize) {
      st = file_.Write(p, n);
      if (!st.ok()) return st;
      position_ += static_cast<int64_t>(n);
      buffer_start_ = position_;
      SyncAhead();
      return Status::Ok();
    }
  }
  buffer_.insert(buffer_.end(), p, p + n);
  position_ += static_cast<int64_t>(n);
  return Status::Ok();
}

Status TArchiveFile::Flush() {
  if (buffer_.empty()) return Status::Ok();
  Status st = file_.Write(buffer_.data(), buffer_.size());
  buffer_start_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
  if (st.ok()) SyncAhead();
  return st;
}

void TArchiveFile::SyncAhead() {
  if (buffer_start_ - written_back_ >= kWritebackBytes) {
    file_.StartWriteback(written_back_, buffer_start_ - written_back_);
    written_back_ = buffer_start_;
  }
  if (!sync_threads_ || buffer_start_ - synced_at_ < kSyncAheadBytes) return;
  if (sync_) {
    if (!sync_->done.load(std::memory_order_acquire)) return;  // one at a time
    // sync_ is replaced below, so the finished sync's error has to be saved first.
    if (sync_error_.ok()) sync_error_ = sync_->status;
  }
  synced_at_ = buffer_start_;
  sync_ = std::make_shared<TSync>();
  // The job shares ownership of its TSync but holds file_ by plain pointer, so this object must
  // stay in place until FinishSyncAhead has waited.
  sync_threads_->PostJob(
      0, [sync = sync_, file = &file_] { sync->status = file->SyncData(); }, &sync_->done, &sync_->status);
}

Status TArchiveFile::FinishSyncAhead() {
  if (sync_) {
    sync_threads_->WaitFor(sync_->done);
    if (sync_error_.ok()) sync_error_ = sync_->status;
    sync_.reset();
  }
  // Without threads SyncAhead starts no further syncs, though later flushes still start writeback.
  sync_threads_ = nullptr;
  return sync_error_;
}

Status TArchiveFile::PatchAt(int64_t offset, const std::string& bytes) {
  const int64_t end = offset + static_cast<int64_t>(bytes.size());
  // Only a patch that lies wholly in the buffer is done in memory: with buffer_start_ 1000 and
  // position_ 1500, offset 1100 is buffer_[100]. Otherwise the flush comes first, so that the
  // whole range is in the file.
  if (offset >= buffer_start_ && end <= position_) {
    std::memcpy(buffer_.data() + (offset - buffer_start_), bytes.data(), bytes.size());
    return Status::Ok();
  }
  Status st = Flush();
  if (!st.ok()) return st;
  return file_.WriteAt(offset, bytes.data(), bytes.size());
}

Status TArchiveFile::TruncateTo(int64_t offset) {
  Status st = Flush();
  if (!st.ok()) return st;
  st = file_.Truncate(offset);
  if (!st.ok()) return st;
  // Truncating does not move the file's position; without the seek the next write would leave a
  // gap.
  st = file_.Seek(offset);
  if (!st.ok()) return st;
  position_ = buffer_start_ = offset;
  // Marks beyond the new end would hold back syncs and writeback until the archive had grown past
  // them again.
  synced_at_ = std::min(synced_at_, offset);
  written_back_ = std::min(written_back_, offset);
  return Status::Ok();
}

Status TArchiveFile::SyncAndClose() {
  Status st = Flush();
  if (st.ok()) st = file_.Sync();
  Status closed = file_.Close();
  return st.ok() ? closed : st;
}

Status TArchiveFile::CopyFrom(const platform::TReadFile& from, int64_t offset, uint64_t n,
                              const std::function<void(uint64_t)>& piece_done) {
  // The copy goes to position_ in the file itself, so buffered bytes must be there before it.
  Status st = Flush();
  if (!st.ok()) return st;
  while (n > 0) {
    const uint64_t piece = std::min(n, kCopyPiece);
    st = file_.CopyRangeFrom(from, offset, position_, piece);
    if (!st.ok()) return st;
    offset += static_cast<int64_t>(piece);
    position_ += static_cast<int64_t>(piece);
    buffer_start_ = position_;
    n -= piece;
    // The copy does not move the file's own position; later writes must
    // follow the copied bytes.
    st = file_.Seek(position_);
    if (!st.ok()) return st;
    SyncAhead();
    if (piece_done) piece_done(piece);
  }
  return Status::Ok();
}

void TArchiveFile::Abandon() {
  buffer_.clear();
  (void)file_.Close();
}

// ---- Stages --------------------------------------------------------------------------

Status TCountStage::Write(const uint8_t* data, size_t n) {
  count_ += n;
  return next_->Write(data, n);
}

TPkCrypt::TPkCrypt(const std::string& password) {
  for (char c : password) Update(static_cast<uint8_t>(c));
}

void TPkCrypt::Update(uint8_t plain) {
  key0_ = Crc32Table(key0_, plain);
  key1_ = (key1_ + (key0_ & 0xFF)) * 134775813u + 1;
  key2_ = Crc32Table(key2_, static_cast<uint8_t>(key1_ >> 24));
}

uint8_t TPkCrypt::StreamByte() const {
  // temp has 16 bits, so the product is at most 65535 * 65534 and fits 32 bits.
  uint32_t temp = (key2_ | 2) & 0xFFFF;
  return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

uint8_t TPkCrypt::Encrypt(uint8_t plain) {
  uint8_t c = plain ^ StreamByte();
  // The keys advance by the plain byte; Decrypt does the same with its result, which keeps both
  // sides in step.
  Update(plain);
  return c;
}

uint8_t TPkCrypt::Decrypt(uint8_t cipher) {
  uint8_t p = cipher ^ StreamByte();
  Update(p);
  return p;
}

// Leaves crypt advanced by the 12 header bytes. TCryptStage copies the crypt it is given, so the
// header must be made before the stage is built.
std::string MakeEncryptionHeader(TPkCrypt* crypt, uint32_t crc) {
  std::random_device rd;
  std::string out(12, '\0');
  for (int i = 0; i < 10; ++i) out[i] = static_cast<char>(crypt->Encrypt(static_cast<uint8_t>(rd())));
  out[10] = static_cast<char>(crypt->Encrypt(static_cast<uint8_t>((crc >> 16) & 0xFF)));
  out[11] = static_cast<char>(crypt->Encrypt(static_cast<uint8_t>(crc >> 24)));
  return out;
}

Status TCryptStage::Write(const uint8_t* data, size_t n) {
  buf_.resize(n);
  for (size_t i = 0; i < n; ++i) buf_[i] = crypt_.Encrypt(data[i]);
  return next_->Write(buf_.data(), n);
}

}  // namespace zem::zip
