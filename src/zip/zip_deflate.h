// Raw deflate (RFC 1951) of whole buffers, and CRC-32, for the writer's
// threads.
//
// A large file is compressed as independent pieces on several threads and
// the pieces are joined into the entry's one deflate stream: every piece
// but the last is left open (its last block is not marked final and an
// empty stored block brings it to a byte boundary, the form of zlib's sync
// flush), so the next piece simply follows it. libdeflate compresses faster
// than zlib at the same ratio but cannot leave a stream open; zlib's
// inflate finds where its last block starts, and zlib compresses a piece
// itself should that ever fail.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct libdeflate_compressor;

namespace zem::zip {

// The libdeflate level that packs at least as tight as zlib does at the
// writer's PackLevel (1..9), measured on text: libdeflate's levels of the
// same number make archives up to a few per cent larger.
int DeflateLevelFor(int pack_level);

// One thread's compressor at one level; not shared between threads.
class TPieceCompressor {
 public:
  explicit TPieceCompressor(int pack_level);
  ~TPieceCompressor();
  TPieceCompressor(const TPieceCompressor&) = delete;
  TPieceCompressor& operator=(const TPieceCompressor&) = delete;

  // Appends data[0..n) as raw deflate to *out. With last set the stream
  // ends there; otherwise it stays open for the next piece. False only when
  // the encoders cannot run at all (out of memory).
  bool Compress(const uint8_t* data, size_t n, bool last, std::vector<uint8_t>* out);

 private:
  // Clears the final mark of a complete stream in (*out)[start..] and
  // appends an empty stored block; false when the stream does not decode
  // to exactly n bytes.
  bool LeaveOpen(std::vector<uint8_t>* out, size_t start, size_t n);
  bool CompressWithZlib(const uint8_t* data, size_t n, bool last, std::vector<uint8_t>* out);

  int pack_level_;
  libdeflate_compressor* compressor_ = nullptr;
  z_stream inflate_{};
  bool inflate_ok_ = false;
  std::vector<uint8_t> scratch_;
};

// The two bytes that end an open stream: an empty final block.
inline constexpr uint8_t kEmptyFinalBlock[2] = {0x03, 0x00};

// CRC-32 of APPNOTE (as zlib's crc32), with the fast implementation.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t n);
// The CRC of a followed by b, from the CRCs of both and b's length.
uint32_t Crc32Combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b);

}  // namespace zem::zip
