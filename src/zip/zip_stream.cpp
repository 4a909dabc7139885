#include "zip/zip_stream.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace zem::zip {

using platform::Status;

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t n) {
  uLong c = crc;
  while (n > 0) {
    uInt chunk = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    c = ::crc32(c, data, chunk);
    data += chunk;
    n -= chunk;
  }
  return static_cast<uint32_t>(c);
}

namespace {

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
    if (n >= kBufferSize) {
      st = file_.Write(p, n);
      if (!st.ok()) return st;
      position_ += static_cast<int64_t>(n);
      buffer_start_ = position_;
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
  return st;
}

Status TArchiveFile::PatchAt(int64_t offset, const std::string& bytes) {
  const int64_t end = offset + static_cast<int64_t>(bytes.size());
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
  st = file_.Seek(offset);
  if (!st.ok()) return st;
  position_ = buffer_start_ = offset;
  return Status::Ok();
}

Status TArchiveFile::SyncAndClose() {
  Status st = Flush();
  if (st.ok()) st = file_.Sync();
  Status closed = file_.Close();
  return st.ok() ? closed : st;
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

Status TCrcStage::Write(const uint8_t* data, size_t n) {
  crc_ = Crc32Update(crc_, data, n);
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
  uint32_t temp = (key2_ | 2) & 0xFFFF;
  return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

uint8_t TPkCrypt::Encrypt(uint8_t plain) {
  uint8_t c = plain ^ StreamByte();
  Update(plain);
  return c;
}

uint8_t TPkCrypt::Decrypt(uint8_t cipher) {
  uint8_t p = cipher ^ StreamByte();
  Update(p);
  return p;
}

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

TDeflateStage::TDeflateStage(TZipStage* next, int level) : next_(next), out_(kOutBlock) {
  init_ok_ = deflateInit2(&zs_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  if (!init_ok_) error_ = Status::Error(kDeflateFailed, "deflate: cannot start the encoder");
}

void TDeflateStage::Reset(TZipStage* next) {
  next_ = next;
  closed_ = false;
  if (!init_ok_) return;
  if (deflateReset(&zs_) == Z_OK)
    error_ = Status::Ok();
  else
    error_ = Status::Error(kDeflateFailed, "deflate: cannot restart the encoder");
}

TDeflateStage::~TDeflateStage() {
  if (init_ok_) deflateEnd(&zs_);
}

Status TDeflateStage::Pump(int flush) {
  for (;;) {
    zs_.next_out = out_.data();
    zs_.avail_out = static_cast<uInt>(out_.size());
    int rc = deflate(&zs_, flush);
    if (rc < 0 && rc != Z_BUF_ERROR) {
      error_ = Status::Error(kDeflateFailed, "deflate: error " + std::to_string(rc));
      return error_;
    }
    size_t produced = out_.size() - zs_.avail_out;
    if (produced > 0) {
      Status st = next_->Write(out_.data(), produced);
      if (!st.ok()) {
        error_ = st;
        return st;
      }
    }
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (zs_.avail_in == 0 && zs_.avail_out != 0))
      return Status::Ok();
  }
}

Status TDeflateStage::Write(const uint8_t* data, size_t n) {
  if (!error_.ok()) return error_;
  while (n > 0) {
    uInt chunk = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    zs_.next_in = const_cast<Bytef*>(data);
    zs_.avail_in = chunk;
    Status st = Pump(Z_NO_FLUSH);
    if (!st.ok()) return st;
    data += chunk;
    n -= chunk;
  }
  return Status::Ok();
}

Status TDeflateStage::Close() {
  if (!error_.ok()) return error_;
  if (closed_) return Status::Ok();
  closed_ = true;
  zs_.next_in = nullptr;
  zs_.avail_in = 0;
  Status st = Pump(Z_FINISH);
  if (!st.ok()) return st;
  return next_->Close();
}

}  // namespace zem::zip
