// The data path of one entry as a chain of stages, each writing into the
// next: CRC on the plain bytes -> raw deflate -> PKWARE encryption ->
// counting -> the buffered archive file. "Stored" is the chain without the
// deflate stage. Every stage keeps the first error it saw and Close returns
// it, so no failure of a final flush goes unnoticed. Keeping the stages
// apart is what lets compression run on other threads later without any
// change to the archive format.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/platform.h"

namespace zem::zip {

// Status code of a failing deflate encoder (no errno has this value).
inline constexpr int kDeflateFailed = -1001;

class TZipStage {
 public:
  virtual ~TZipStage() = default;
  virtual platform::Status Write(const uint8_t* data, size_t n) = 0;
  // Pushes what the stage still holds into the next one and closes that.
  virtual platform::Status Close() = 0;
};

// The archive file: buffered sequential output with the position known, and
// patches of bytes already written (local headers are written twice).
class TArchiveFile {
 public:
  static constexpr size_t kBufferSize = 256 * 1024;
  explicit TArchiveFile(platform::TWriteFile file);
  platform::Status Write(const void* data, size_t n);
  platform::Status Flush();
  // Overwrites bytes at an earlier position; the position stays.
  platform::Status PatchAt(int64_t offset, const std::string& bytes);
  // Drops everything from offset on (to rewrite an entry).
  platform::Status TruncateTo(int64_t offset);
  int64_t Position() const { return position_; }
  // Flush, fsync and close.
  platform::Status SyncAndClose();
  void Abandon();  // closes without caring about errors
  const std::string& path() const { return file_.path(); }
  platform::TWriteFile& file() { return file_; }

 private:
  platform::TWriteFile file_;
  std::vector<uint8_t> buffer_;
  int64_t position_ = 0;
  int64_t buffer_start_ = 0;  // archive position of buffer_[0]
};

// The bottom of an entry's chain: forwards into the archive, which it does
// not own (closing the entry leaves the archive open).
class TArchiveSink : public TZipStage {
 public:
  explicit TArchiveSink(TArchiveFile* archive) : archive_(archive) {}
  platform::Status Write(const uint8_t* data, size_t n) override { return archive_->Write(data, n); }
  platform::Status Close() override { return platform::Status::Ok(); }

 private:
  TArchiveFile* archive_;
};

// Counts the bytes that pass: the entry's compressed size.
class TCountStage : public TZipStage {
 public:
  explicit TCountStage(TZipStage* next) : next_(next) {}
  platform::Status Write(const uint8_t* data, size_t n) override;
  platform::Status Close() override { return next_->Close(); }
  uint64_t count() const { return count_; }

 private:
  TZipStage* next_;
  uint64_t count_ = 0;
};

// APPNOTE's traditional PKWARE encryption.
class TPkCrypt {
 public:
  explicit TPkCrypt(const std::string& password);
  uint8_t Encrypt(uint8_t plain);
  uint8_t Decrypt(uint8_t cipher);

 private:
  void Update(uint8_t plain);
  uint8_t StreamByte() const;
  uint32_t key0_ = 0x12345678, key1_ = 0x23456789, key2_ = 0x34567890;
};

// Builds the 12-byte encryption header: 10 random bytes, then the CRC's
// third and fourth bytes, all encrypted.
std::string MakeEncryptionHeader(TPkCrypt* crypt, uint32_t crc);

class TCryptStage : public TZipStage {
 public:
  TCryptStage(TZipStage* next, TPkCrypt crypt) : next_(next), crypt_(crypt) {}
  platform::Status Write(const uint8_t* data, size_t n) override;
  platform::Status Close() override { return next_->Close(); }

 private:
  TZipStage* next_;
  TPkCrypt crypt_;
  std::vector<uint8_t> buf_;
};

// Raw deflate (RFC 1951): window bits -15, memory level 8, default strategy.
class TDeflateStage : public TZipStage {
 public:
  static constexpr size_t kOutBlock = 65535;
  TDeflateStage(TZipStage* next, int level);
  ~TDeflateStage() override;
  // Starts a new stream into next with the same level. The encoder's state
  // (a few hundred KB) is kept, so many small entries do not pay for it
  // again each time.
  void Reset(TZipStage* next);
  platform::Status Write(const uint8_t* data, size_t n) override;
  platform::Status Close() override;

 private:
  platform::Status Pump(int flush);
  TZipStage* next_;
  z_stream zs_{};
  bool init_ok_ = false;
  bool closed_ = false;
  platform::Status error_;
  std::vector<uint8_t> out_;
};

// CRC-32 and the count of the plain bytes.
class TCrcStage : public TZipStage {
 public:
  explicit TCrcStage(TZipStage* next) : next_(next) {}
  platform::Status Write(const uint8_t* data, size_t n) override;
  platform::Status Close() override { return next_->Close(); }
  uint32_t crc() const { return crc_; }
  uint64_t count() const { return count_; }

 private:
  TZipStage* next_;
  uint32_t crc_ = 0;
  uint64_t count_ = 0;
};

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t n);

}  // namespace zem::zip
