// The writing end of an entry's data path, as a chain of stages each
// writing into the next: PKWARE encryption -> counting -> the buffered
// archive file. The CRC and the deflate stage run before it, on the
// writer's threads, piece by piece (zip_deflate.h, zip_reads.h); the thread
// that runs Zip feeds their output into this chain in the archive's order.
// Every stage keeps the first error it saw and Close returns it, so no
// failure of a final flush goes unnoticed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/platform.h"

namespace zem::zip {

class TReadAhead;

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
  // A disk with a write cache takes long over an fsync that finds the
  // whole archive in its cache: with threads, one of them syncs what is
  // written every kSyncAheadBytes while the caller goes on. FinishSyncAhead
  // waits for the sync under way and returns the first error of them all
  // (the kernel reports a write error to fsync only once); it must come
  // before the threads stop. Apart from that the disk is set to write
  // every kWritebackBytes as soon as they are written, so that the last
  // sync finds little left to do.
  static constexpr int64_t kSyncAheadBytes = 16 << 20;
  static constexpr int64_t kWritebackBytes = 1 << 20;
  void SyncAheadOn(TReadAhead* threads) { sync_threads_ = threads; }
  platform::Status FinishSyncAhead();
  platform::Status Write(const void* data, size_t n);
  platform::Status Flush();
  // Overwrites bytes at an earlier position; the position stays.
  platform::Status PatchAt(int64_t offset, const std::string& bytes);
  // Drops everything from offset on (to rewrite an entry).
  platform::Status TruncateTo(int64_t offset);
  // Appends n bytes of from, starting at offset, copied by the kernel where
  // it can; piece_done gets the bytes of each piece of at most kCopyPiece
  // as it is copied (an exception from it stops the copy).
  static constexpr uint64_t kCopyPiece = 8u << 20;
  platform::Status CopyFrom(const platform::TReadFile& from, int64_t offset, uint64_t n,
                            const std::function<void(uint64_t)>& piece_done);
  int64_t Position() const { return position_; }
  // Flush, fsync and close.
  platform::Status SyncAndClose();
  void Abandon();  // closes without caring about errors
  const std::string& path() const { return file_.path(); }
  platform::TWriteFile& file() { return file_; }

 private:
  struct TSync {
    std::atomic<bool> done{false};
    platform::Status status;  // read once done
  };
  // Starts a sync when another kSyncAheadBytes are written and none runs.
  void SyncAhead();

  platform::TWriteFile file_;
  std::vector<uint8_t> buffer_;
  int64_t position_ = 0;
  int64_t buffer_start_ = 0;  // archive position of buffer_[0]
  TReadAhead* sync_threads_ = nullptr;
  std::shared_ptr<TSync> sync_;  // the last sync started
  int64_t synced_at_ = 0;        // position it was started at
  int64_t written_back_ = 0;     // writeback started up to here
  platform::Status sync_error_;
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

}  // namespace zem::zip
