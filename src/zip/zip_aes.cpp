// OpenSSL 3 marks the SHA-1 block functions deprecated, but its PBKDF2 and
// HMAC through the EVP layer spend about 2 ms on one key derivation (a
// provider call per hash), which an archive of many small files pays per
// entry; on the block functions it takes a fifth of that.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "zip/zip_aes.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

#include "zip/zip_format.h"
#include "zip/zip_reader.h"

namespace zem::zip {

using platform::Status;

namespace {

// SHA-1's block and digest sizes in bytes; the one-block shortcut in Pbkdf2HmacSha1 depends on a
// digest and its padding fitting into one block.
constexpr size_t kShaBlock = 64;
constexpr size_t kShaDigest = 20;

// Writes the five state words high byte first, the byte order of a SHA-1 digest: the word
// 0x01020304 becomes 01 02 03 04. The state is a finished digest only if the padded last block has
// already gone through the block function, since nothing is padded here.
void PutDigest(const SHA_CTX& c, uint8_t* out) {
  const SHA_LONG h[5] = {c.h0, c.h1, c.h2, c.h3, c.h4};
  for (int i = 0; i < 5; ++i) {
    out[4 * i] = static_cast<uint8_t>(h[i] >> 24);
    out[4 * i + 1] = static_cast<uint8_t>(h[i] >> 16);
    out[4 * i + 2] = static_cast<uint8_t>(h[i] >> 8);
    out[4 * i + 3] = static_cast<uint8_t>(h[i]);
  }
}

// The hash states after the key's inner and outer pads.
void HmacPads(const uint8_t* key, size_t n, SHA_CTX* inner, SHA_CTX* outer) {
  // HMAC wants a key of exactly one block. Up to 64 bytes are copied and the rest stays zero; a
  // longer key is replaced by its 20-byte digest, again followed by zeros. An empty key stays all
  // zero and is never read through the pointer.
  uint8_t k[kShaBlock] = {};
  if (n > kShaBlock) {
    SHA1(key, n, k);
  } else if (n > 0) {
    std::memcpy(k, key, n);
  }
  uint8_t ipad[kShaBlock], opad[kShaBlock];
  for (size_t i = 0; i < kShaBlock; ++i) {
    ipad[i] = k[i] ^ 0x36;
    opad[i] = k[i] ^ 0x5C;
  }
  // Each state has taken exactly one full block, so nothing waits in its buffer. That is why
  // Pbkdf2HmacSha1 may copy the structs and call the block function on the copies directly.
  SHA1_Init(inner);
  SHA1_Update(inner, ipad, kShaBlock);
  SHA1_Init(outer);
  SHA1_Update(outer, opad, kShaBlock);
  OPENSSL_cleanse(k, sizeof(k));
  OPENSSL_cleanse(ipad, sizeof(ipad));
  OPENSSL_cleanse(opad, sizeof(opad));
}

// A key size other than 16, 24 or 32 gives null, as does a failed fetch; TAesCtr then reports it
// through ok().
const EVP_CIPHER* AesEcb(size_t key_size) {
  // Fetched once: an implicit fetch at every entry's start costs a lookup.
  static EVP_CIPHER* const ciphers[3] = {EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr),
                                         EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr),
                                         EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr)};
  return key_size == 16 ? ciphers[0] : key_size == 24 ? ciphers[1] : key_size == 32 ? ciphers[2] : nullptr;
}

Status CipherError() { return Status::Error(EIO, "AES: the cipher cannot run"); }

}  // namespace

std::string AesExtraBlock(uint16_t method) {
  std::string out;
  Put16(&out, kAesExtraId);
  // Counts only the bytes after this field: 2 of version, 2 of "AE", 1 of strength and 2 of
  // method. The whole block is 11 bytes.
  Put16(&out, 7);
  Put16(&out, 2);  // AE-2
  out += "AE";
  out += static_cast<char>(3);  // 256 bits
  Put16(&out, method);
  return out;
}

// Walks the blocks of an extra field, each a 2-byte id, a 2-byte size and that many bytes. A block
// that claims more than what is left ends the search with false, and *found is written only on
// success.
bool FindAesExtra(const std::string& extra, TAesExtra* found) {
  const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    const uint16_t id = Get16(p + at);
    const size_t size = Get16(p + at + 2);
    if (at + 4 + size > extra.size()) return false;
    if (id == kAesExtraId) {
      if (size != 7) return false;
      // Offsets count from the block's start: 4 bytes of header, the version at 4, the two vendor
      // letters at 6, the strength at 8 and the method at 9.
      found->vendor_version = Get16(p + at + 4);
      found->strength = p[at + 8];
      found->method = Get16(p + at + 9);
      return true;
    }
    // Steps over header and data: a block with 4 data bytes at offset 0 puts the next one at 8.
    at += 4 + size;
  }
  return false;
}

// Each round of the outer loop makes 20 bytes: the HMAC of salt and block index, then the HMAC of
// each result in turn, all XORed together. The pads are hashed once, so each further iteration
// costs just two runs of the block function.
void Pbkdf2HmacSha1(const std::string& password, const uint8_t* salt, size_t salt_size, int iterations,
                    uint8_t* out, size_t n) {
  SHA_CTX inner, outer;
  HmacPads(reinterpret_cast<const uint8_t*>(password.data()), password.size(), &inner, &outer);
  // Every later hash has a 20-byte message after the 64-byte pad: one block
  // of digest and padding, run through the block function directly.
  uint8_t block[kShaBlock] = {};
  // SHA-1's padding for the fixed message length: 0x80 after the digest, zeros, then the length in
  // bits. 64 + 20 bytes are 672 bits, 0x02A0, so the last two bytes are 02 and A0. Later writes to
  // block touch only its first 20 bytes, so this padding serves every hash below.
  block[kShaDigest] = 0x80;
  constexpr uint32_t kBits = (kShaBlock + kShaDigest) * 8;
  block[62] = static_cast<uint8_t>(kBits >> 8);
  block[63] = static_cast<uint8_t>(kBits);
  for (uint32_t index = 1; n > 0; ++index) {
    const uint8_t be[4] = {static_cast<uint8_t>(index >> 24), static_cast<uint8_t>(index >> 16),
                           static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)};
    SHA_CTX c = inner;
    // The salt can have any length, so this one inner hash goes through the general Update and
    // Final.
    SHA1_Update(&c, salt, salt_size);
    SHA1_Update(&c, be, 4);
    SHA1_Final(block, &c);
    c = outer;
    // block now holds the inner digest in front of the ready padding, so a single transform
    // completes the outer hash.
    SHA1_Transform(&c, block);
    PutDigest(c, block);
    uint8_t t[kShaDigest];
    std::memcpy(t, block, kShaDigest);
    // Starts at 1 because t already holds the first iteration's result.
    for (int i = 1; i < iterations; ++i) {
      c = inner;
      SHA1_Transform(&c, block);
      PutDigest(c, block);
      c = outer;
      SHA1_Transform(&c, block);
      PutDigest(c, block);
      for (size_t k = 0; k < kShaDigest; ++k) t[k] ^= block[k];
    }
    // The last block may be cut: the 66 bytes for AES-256 are taken as 20, 20, 20 and 6.
    const size_t take = std::min(n, kShaDigest);
    std::memcpy(out, t, take);
    out += take;
    n -= take;
    OPENSSL_cleanse(t, sizeof(t));
  }
  OPENSSL_cleanse(block, sizeof(block));
  OPENSSL_cleanse(&inner, sizeof(inner));
  OPENSSL_cleanse(&outer, sizeof(outer));
}

void DeriveAesKeys(const std::string& password, const uint8_t* salt, TAesKeys* keys) {
  // 66 bytes in the format's order: cipher key at 0, MAC key at 32, verifier at 64.
  uint8_t out[2 * kAesKeySize + kAesVerifierSize];
  Pbkdf2HmacSha1(password, salt, kAesSaltSize, kAesIterations, out, sizeof(out));
  std::memcpy(keys->cipher, out, kAesKeySize);
  std::memcpy(keys->mac, out + kAesKeySize, kAesKeySize);
  std::memcpy(keys->verifier, out + 2 * kAesKeySize, kAesVerifierSize);
  OPENSSL_cleanse(out, sizeof(out));
}

// ---- HMAC-SHA1 -------------------------------------------------------------------------

struct THmacSha1::TState {
  SHA_CTX inner;
  SHA_CTX outer;
};

THmacSha1::THmacSha1(const uint8_t* key, size_t n) : state_(std::make_unique<TState>()) {
  HmacPads(key, n, &state_->inner, &state_->outer);
}

// Clears the key-dependent states before unique_ptr frees them. The destructor has to be defined
// here, where TState is a complete type.
THmacSha1::~THmacSha1() { OPENSSL_cleanse(state_.get(), sizeof(TState)); }

void THmacSha1::Update(const uint8_t* data, size_t n) { SHA1_Update(&state_->inner, data, n); }

// Ends the inner hash and feeds its digest to the outer one. Both states are used up, so call it
// once and add no data afterwards. It writes 20 bytes, though the format stores 10, hence the
// local buffers at the callers.
void THmacSha1::Final(uint8_t* out) {
  uint8_t digest[kShaDigest];
  SHA1_Final(digest, &state_->inner);
  SHA1_Update(&state_->outer, digest, kShaDigest);
  SHA1_Final(out, &state_->outer);
}

// ---- CTR -------------------------------------------------------------------------------

TAesCtr::TAesCtr(const uint8_t* key, size_t key_size) {
  const EVP_CIPHER* cipher = AesEcb(key_size);
  if (!cipher) return;
  ctx_ = EVP_CIPHER_CTX_new();
  if (ctx_ && (EVP_EncryptInit_ex(ctx_, cipher, nullptr, key, nullptr) != 1 ||
               EVP_CIPHER_CTX_set_padding(ctx_, 0) != 1)) {
    EVP_CIPHER_CTX_free(ctx_);
    ctx_ = nullptr;
  }
}

TAesCtr::~TAesCtr() {
  EVP_CIPHER_CTX_free(ctx_);
  OPENSSL_cleanse(stream_, sizeof(stream_));
}

void TAesCtr::Refill() {
  // Counter blocks, then all of them through the cipher at once: ECB over
  // many blocks keeps the processor's AES pipeline full.
  uint8_t blocks[sizeof(stream_)];
  std::memset(blocks, 0, sizeof(blocks));
  for (size_t b = 0; b < kStreamBlocks; ++b) {
    // Incremented before use, so the first block is number 1. The number fills the low 8 bytes,
    // lowest first, and the other 8 stay zero: block 258 starts 02 01 00.
    const uint64_t value = ++counter_;
    for (int i = 0; i < 8; ++i) blocks[b * 16 + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  }
  int len = 0;
  EVP_EncryptUpdate(ctx_, stream_, &len, blocks, static_cast<int>(sizeof(blocks)));
  used_ = 0;
}

// used_ keeps the place in the key stream between calls, so the pieces' sizes do not affect the
// result. It starts at the buffer's end, which makes the first call refill: 5,000 bytes on a new
// object take 4,096, refill, then take 904.
void TAesCtr::Apply(const uint8_t* in, uint8_t* out, size_t n) {
  while (n > 0) {
    if (used_ == sizeof(stream_)) Refill();
    const size_t take = std::min(n, sizeof(stream_) - used_);
    const uint8_t* ks = stream_ + used_;
    for (size_t i = 0; i < take; ++i) out[i] = in[i] ^ ks[i];
    used_ += take;
    in += take;
    out += take;
    n -= take;
  }
}

// ---- One entry -------------------------------------------------------------------------

Status TAesEncryptor::Start(const std::string& password) {
  // The salt is drawn straight into the header's first 16 bytes, where the derivation reads it;
  // the verifier follows it.
  Status st = platform::RandomBytes(header_, kAesSaltSize);
  if (!st.ok()) return st;
  TAesKeys keys;
  DeriveAesKeys(password, header_, &keys);
  std::memcpy(header_ + kAesSaltSize, keys.verifier, kAesVerifierSize);
  ctr_ = std::make_unique<TAesCtr>(keys.cipher);
  hmac_ = std::make_unique<THmacSha1>(keys.mac, kAesKeySize);
  OPENSSL_cleanse(&keys, sizeof(keys));
  return ctr_->ok() ? Status::Ok() : CipherError();
}

// The code covers the cipher text, so the HMAC reads out after the encryption. This also holds
// when in and out are the same buffer.
void TAesEncryptor::Encrypt(const uint8_t* in, uint8_t* out, size_t n) {
  ctr_->Apply(in, out, n);
  hmac_->Update(out, n);
}

void TAesEncryptor::FinishMac(uint8_t* mac) {
  uint8_t full[kShaDigest];
  hmac_->Final(full);
  std::memcpy(mac, full, kAesMacSize);
}

Status TAesDecryptor::Start(const std::string& password, const uint8_t* header) {
  TAesKeys keys;
  DeriveAesKeys(password, header, &keys);
  // Compares in constant time. On a mismatch ctr_ and hmac_ are not created, so Decrypt and Finish
  // may follow only a successful Start.
  const bool match = CRYPTO_memcmp(keys.verifier, header + kAesSaltSize, kAesVerifierSize) == 0;
  if (match) {
    ctr_ = std::make_unique<TAesCtr>(keys.cipher);
    hmac_ = std::make_unique<THmacSha1>(keys.mac, kAesKeySize);
  }
  OPENSSL_cleanse(&keys, sizeof(keys));
  if (!match) return Status::Error(kAesWrongPassword, "AES: wrong password");
  return ctr_->ok() ? Status::Ok() : CipherError();
}

void TAesDecryptor::Decrypt(const uint8_t* in, uint8_t* out, size_t n) {
  // The HMAC must see the cipher text before Apply, which overwrites it when in and out are the
  // same buffer.
  hmac_->Update(in, n);
  ctr_->Apply(in, out, n);
}

Status TAesDecryptor::Finish(const uint8_t* mac) {
  uint8_t full[kShaDigest];
  hmac_->Final(full);
  if (CRYPTO_memcmp(full, mac, kAesMacSize) != 0)
    return Status::Error(kAesDamaged, "AES: the authentication code does not match");
  return Status::Ok();
}

Status SealAesEntry(const std::string& password, std::vector<uint8_t>* data) {
  TAesEncryptor enc;
  // Runs before the buffer changes, so a failure leaves *data as it was.
  Status st = enc.Start(password);
  if (!st.ok()) return st;
  const size_t n = data->size();
  data->resize(n + kAesOverhead);
  // Taken after the resize, which may move the buffer. 100 bytes become 128: header at 0, cipher
  // text at 18, code at 118. The shift overlaps itself and therefore needs memmove.
  uint8_t* p = data->data();
  std::memmove(p + kAesHeaderSize, p, n);
  std::memcpy(p, enc.header(), kAesHeaderSize);
  enc.Encrypt(p + kAesHeaderSize, p + kAesHeaderSize, n);
  enc.FinishMac(p + kAesHeaderSize + n);
  return Status::Ok();
}

// Exactly 28 bytes is a valid entry with no data. *plain is filled before the code is checked, so
// its contents count only when the returned status is ok.
Status OpenAesEntry(const std::string& password, const uint8_t* data, size_t n, std::vector<uint8_t>* plain) {
  if (n < kAesOverhead) return Status::Error(kAesDamaged, "AES: the entry is too short");
  TAesDecryptor dec;
  Status st = dec.Start(password, data);
  if (!st.ok()) return st;
  const size_t len = n - kAesOverhead;
  plain->resize(len);
  dec.Decrypt(data + kAesHeaderSize, plain->data(), len);
  return dec.Finish(data + kAesHeaderSize + len);
}

// ---- Stages ----------------------------------------------------------------------------

Status TAesStage::Start(const std::string& password) {
  Status st = enc_.Start(password);
  if (!st.ok()) return st;
  return next_->Write(enc_.header(), kAesHeaderSize);
}

Status TAesStage::Write(const uint8_t* data, size_t n) {
  buf_.resize(n);
  enc_.Encrypt(data, buf_.data(), n);
  return next_->Write(buf_.data(), n);
}

// The next stage is closed even if writing the code failed; the earlier error is the one returned.
Status TAesStage::Close() {
  uint8_t mac[kAesMacSize];
  enc_.FinishMac(mac);
  Status st = next_->Write(mac, kAesMacSize);
  Status closed = next_->Close();
  return st.ok() ? closed : st;
}

// short_ is kept apart because cipher_left_ is 0 both for a too short entry and for a valid empty
// one.
TAesDecryptStage::TAesDecryptStage(TZipStage* next, std::string password, uint64_t stored_size)
    : next_(next),
      password_(std::move(password)),
      cipher_left_(stored_size >= kAesOverhead ? stored_size - kAesOverhead : 0),
      short_(stored_size < kAesOverhead) {}

// Splits the stream into header, cipher text and code, wherever the pieces break. With 128 stored
// bytes in pieces of 50, 50 and 28, the first gives 18 of header and 32 of cipher text, the second
// 50 of cipher text, the third the last 18 and the 10-byte code.
Status TAesDecryptStage::Write(const uint8_t* data, size_t n) {
  if (short_) return Status::Ok();  // told at Close
  if (!started_) {
    const size_t take = std::min(n, kAesHeaderSize - head_.size());
    head_.append(reinterpret_cast<const char*>(data), take);
    data += take;
    n -= take;
    if (head_.size() < kAesHeaderSize) return Status::Ok();
    Status st = dec_.Start(password_, reinterpret_cast<const uint8_t*>(head_.data()));
    OPENSSL_cleanse(password_.data(), password_.size());
    if (!st.ok()) return st;
    started_ = true;
  }
  // The minimum is taken in 64 bits, so a large remainder is not cut before the comparison; the
  // result is at most n and fits size_t.
  const size_t cipher = static_cast<size_t>(std::min<uint64_t>(n, cipher_left_));
  if (cipher > 0) {
    buf_.resize(cipher);
    dec_.Decrypt(data, buf_.data(), cipher);
    cipher_left_ -= cipher;
    Status st = next_->Write(buf_.data(), cipher);
    if (!st.ok()) return st;
  }
  const size_t rest = std::min(n - cipher, kAesMacSize - mac_.size());
  mac_.append(reinterpret_cast<const char*>(data + cipher), rest);
  return Status::Ok();
}

Status TAesDecryptStage::Close() {
  Status st;
  // Finish needs a started decryptor and all 10 bytes of the code, so incomplete input is sorted
  // out first.
  if (short_ || !started_ || cipher_left_ > 0 || mac_.size() < kAesMacSize)
    st = Status::Error(kAesDamaged, "AES: the entry ends early");
  else
    st = dec_.Finish(reinterpret_cast<const uint8_t*>(mac_.data()));
  Status closed = next_->Close();
  return st.ok() ? closed : st;
}

// ---- The reader's decryption -----------------------------------------------------------

namespace {

// Any strength, as 7-Zip and bsdtar also write 128 and 192 bits: the salt is
// half the key, the derivation gives both keys and the verifier.
class TAesEntryDecryptor : public TEntryDecryptor {
 public:
  TAesEntryDecryptor(std::string password, size_t key_size)
      : password_(std::move(password)), key_size_(key_size) {}
  ~TAesEntryDecryptor() override { OPENSSL_cleanse(password_.data(), password_.size()); }
  size_t HeaderSize() const override { return key_size_ / 2 + kAesVerifierSize; }
  size_t TrailerSize() const override { return kAesMacSize; }
  bool Begin(const uint8_t* header) override {
    // Sized for the longest key; shorter ones use the front. With 16-byte keys the cipher key is
    // at 0, the MAC key at 16 and the verifier at 32, 34 bytes in all.
    uint8_t out[2 * kAesKeySize + kAesVerifierSize];
    const size_t salt = key_size_ / 2;
    Pbkdf2HmacSha1(password_, header, salt, kAesIterations, out, 2 * key_size_ + kAesVerifierSize);
    const bool match = CRYPTO_memcmp(out + 2 * key_size_, header + salt, kAesVerifierSize) == 0;
    if (match) {
      ctr_ = std::make_unique<TAesCtr>(out, key_size_);
      hmac_ = std::make_unique<THmacSha1>(out + key_size_, key_size_);
    }
    OPENSSL_cleanse(out, sizeof(out));
    // match is tested first because ctr_ is null without it.
    return match && ctr_->ok();
  }
  void Decrypt(uint8_t* data, size_t n) override {
    // Decryption is in place, so the code has to take in the cipher text first.
    hmac_->Update(data, n);
    ctr_->Apply(data, data, n);
  }
  bool End(const uint8_t* trailer) override {
    uint8_t full[kShaDigest];
    hmac_->Final(full);
    return CRYPTO_memcmp(full, trailer, kAesMacSize) == 0;
  }

 private:
  std::string password_;
  size_t key_size_;
  std::unique_ptr<TAesCtr> ctr_;
  std::unique_ptr<THmacSha1> hmac_;
};

}  // namespace

std::unique_ptr<TEntryDecryptor> MakeAesDecryptor(const TReadEntry& entry, const std::string& password,
                                                  std::string* error) {
  if (entry.aes_strength < 1 || entry.aes_strength > 3) {
    if (error) *error = "AES of unknown strength " + std::to_string(entry.aes_strength);
    return nullptr;
  }
  // Strengths 1, 2 and 3 give keys of 16, 24 and 32 bytes; the check above keeps other values out.
  return std::make_unique<TAesEntryDecryptor>(password, static_cast<size_t>(8 + 8 * entry.aes_strength));
}

}  // namespace zem::zip
