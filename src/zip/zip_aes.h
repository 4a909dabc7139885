// WinZip's AES encryption of ZIP entries (format AE-2, 256-bit keys), both
// ways: the writer seals entries with it, a reader opens them.
//
// An entry's stored data is: a 16-byte salt, a 2-byte password verifier,
// the entry's compressed bytes encrypted with AES-256 in CTR mode, and the
// first 10 bytes of an HMAC-SHA1 over that cipher text. The keys come from
// PBKDF2-HMAC-SHA1 (1,000 iterations) of the password and the salt: 32
// bytes of cipher key, 32 of MAC key, then the verifier. The headers carry
// method 99, a 0x9901 extra block with the real method, and a CRC of 0 (in
// AE-2 the code authenticates the data instead). A fresh salt from the
// system's random source for every entry keeps equal files from giving
// equal bytes.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "zip/zip_format.h"
#include "zip/zip_stream.h"

namespace zem::zip {

// Readers that know AES expect at least version 5.1 in its entries.
inline constexpr uint16_t kVersionNeededAes = 51;
inline constexpr size_t kAesKeySize = 32;
inline constexpr size_t kAesSaltSize = 16;
inline constexpr size_t kAesVerifierSize = 2;
inline constexpr size_t kAesMacSize = 10;
// Salt and verifier, before the cipher text.
inline constexpr size_t kAesHeaderSize = kAesSaltSize + kAesVerifierSize;
// What AES adds to an entry's compressed size.
inline constexpr size_t kAesOverhead = kAesHeaderSize + kAesMacSize;
inline constexpr int kAesIterations = 1000;

// Status codes of a failed decryption (no errno has these values).
inline constexpr int kAesWrongPassword = -1002;
inline constexpr int kAesDamaged = -1003;

// The 0x9901 block (header, data size 7) for an entry whose decrypted data
// has the given method: vendor version 2 (AE-2), "AE", strength 3 (256).
std::string AesExtraBlock(uint16_t method);

struct TAesExtra {
  uint16_t vendor_version = 0;  // 1 = AE-1 (CRC kept), 2 = AE-2
  uint8_t strength = 0;         // 1, 2, 3 = 128, 192, 256 bits
  uint16_t method = 0;          // of the decrypted data
};
// Finds the 0x9901 block in an extra field; false when there is none or it
// is not 7 bytes long.
bool FindAesExtra(const std::string& extra, TAesExtra* found);

// PBKDF2 with HMAC-SHA1 (RFC 8018), n bytes into out.
void Pbkdf2HmacSha1(const std::string& password, const uint8_t* salt, size_t salt_size, int iterations,
                    uint8_t* out, size_t n);

struct TAesKeys {
  uint8_t cipher[kAesKeySize];
  uint8_t mac[kAesKeySize];
  uint8_t verifier[kAesVerifierSize];
};
void DeriveAesKeys(const std::string& password, const uint8_t* salt, TAesKeys* keys);

// HMAC-SHA1, streaming.
class THmacSha1 {
 public:
  THmacSha1(const uint8_t* key, size_t n);
  ~THmacSha1();
  THmacSha1(const THmacSha1&) = delete;
  THmacSha1& operator=(const THmacSha1&) = delete;
  void Update(const uint8_t* data, size_t n);
  void Final(uint8_t* out);  // 20 bytes

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// AES-256 in CTR mode as the format defines it: the counter block is a
// little-endian number that starts at 1; encryption and decryption are the
// same operation.
class TAesCtr {
 public:
  // key_size 16, 24 or 32 (AES-128, -192, -256).
  explicit TAesCtr(const uint8_t* key, size_t key_size = kAesKeySize);
  ~TAesCtr();
  TAesCtr(const TAesCtr&) = delete;
  TAesCtr& operator=(const TAesCtr&) = delete;
  bool ok() const { return ctx_ != nullptr; }
  // in and out may be the same buffer.
  void Apply(const uint8_t* in, uint8_t* out, size_t n);

 private:
  void Refill();
  static constexpr size_t kStreamBlocks = 256;  // key stream made at once
  EVP_CIPHER_CTX* ctx_ = nullptr;
  uint64_t counter_ = 0;
  uint8_t stream_[kStreamBlocks * 16];
  size_t used_ = sizeof(stream_);
};

// One entry's encryption: salt and keys at Start, then the data, then the
// code.
class TAesEncryptor {
 public:
  // Takes a fresh salt; an error when the system gives no random bytes or
  // the cipher cannot run.
  platform::Status Start(const std::string& password);
  // Salt and verifier: the entry's first kAesHeaderSize bytes.
  const uint8_t* header() const { return header_; }
  void Encrypt(const uint8_t* in, uint8_t* out, size_t n);
  void FinishMac(uint8_t* mac);  // kAesMacSize bytes

 private:
  uint8_t header_[kAesHeaderSize] = {};
  std::unique_ptr<TAesCtr> ctr_;
  std::unique_ptr<THmacSha1> hmac_;
};

// One entry's decryption, for a reader.
class TAesDecryptor {
 public:
  // header: the entry's first kAesHeaderSize bytes. kAesWrongPassword when
  // the verifier differs (one wrong password in 65,536 passes it: the code
  // at the end decides).
  platform::Status Start(const std::string& password, const uint8_t* header);
  void Decrypt(const uint8_t* in, uint8_t* out, size_t n);
  // mac: the entry's last kAesMacSize bytes; kAesDamaged when the data is
  // not what was written with this password.
  platform::Status Finish(const uint8_t* mac);

 private:
  std::unique_ptr<TAesCtr> ctr_;
  std::unique_ptr<THmacSha1> hmac_;
};

// A whole entry at once (a small file, on the writer's threads): *data, the
// compressed bytes, becomes salt, verifier, cipher text and code.
platform::Status SealAesEntry(const std::string& password, std::vector<uint8_t>* data);
// And back: data is the entry's stored bytes, *plain gets the compressed
// bytes; kAesWrongPassword or kAesDamaged (also for data shorter than the
// overhead).
platform::Status OpenAesEntry(const std::string& password, const uint8_t* data, size_t n,
                              std::vector<uint8_t>* plain);

// The writer's stage: salt and verifier go out before the first byte (also
// for an empty entry), the code at Close.
class TAesStage : public TZipStage {
 public:
  explicit TAesStage(TZipStage* next) : next_(next) {}
  platform::Status Start(const std::string& password);
  platform::Status Write(const uint8_t* data, size_t n) override;
  platform::Status Close() override;

 private:
  TZipStage* next_;
  TAesEncryptor enc_;
  std::vector<uint8_t> buf_;
};

// A reader's stage: takes the entry's stored bytes in any pieces (their
// total size given), passes the decrypted bytes on and checks the code at
// Close. Errors: kAesWrongPassword, kAesDamaged.
class TAesDecryptStage : public TZipStage {
 public:
  TAesDecryptStage(TZipStage* next, std::string password, uint64_t stored_size);
  platform::Status Write(const uint8_t* data, size_t n) override;
  platform::Status Close() override;

 private:
  TZipStage* next_;
  std::string password_;
  uint64_t cipher_left_;  // cipher text bytes still to come
  bool started_ = false;
  bool short_ = false;
  std::string head_;  // the header while it arrives
  std::string mac_;   // the code while it arrives
  TAesDecryptor dec_;
  std::vector<uint8_t> buf_;
};

}  // namespace zem::zip
