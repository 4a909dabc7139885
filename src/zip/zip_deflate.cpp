#include "zip/zip_deflate.h"

#include <libdeflate.h>

#include <algorithm>

namespace zem::zip {

int DeflateLevelFor(int pack_level) {
  // Index: PackLevel. Chosen on text and binary files so that each level's
  // archives stay within one per cent of zlib's at the same level.
  static constexpr int kLevels[10] = {1, 1, 2, 2, 2, 6, 7, 7, 8, 9};
  return kLevels[std::clamp(pack_level, 1, 9)];
}

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t n) { return libdeflate_crc32(crc, data, n); }

uint32_t Crc32Combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b) {
  // What zlib's combine gives for a zero first CRC, without its table
  // work: every entry's CRC starts so.
  if (crc_a == 0) return crc_b;
  return static_cast<uint32_t>(crc32_combine64(crc_a, crc_b, static_cast<z_off64_t>(length_b)));
}

TPieceCompressor::TPieceCompressor(int pack_level) : pack_level_(std::clamp(pack_level, 1, 9)) {
  compressor_ = libdeflate_alloc_compressor(DeflateLevelFor(pack_level_));
  inflate_ok_ = inflateInit2(&inflate_, -15) == Z_OK;
}

TPieceCompressor::~TPieceCompressor() {
  if (compressor_) libdeflate_free_compressor(compressor_);
  if (inflate_ok_) inflateEnd(&inflate_);
}

bool TPieceCompressor::Compress(const uint8_t* data, size_t n, bool last, std::vector<uint8_t>* out) {
  if (compressor_) {
    const size_t start = out->size();
    const size_t bound = libdeflate_deflate_compress_bound(compressor_, n);
    out->resize(start + bound + 6);
    const size_t made = libdeflate_deflate_compress(compressor_, data, n, out->data() + start, bound);
    if (made > 0) {
      out->resize(start + made);
      if (last || LeaveOpen(out, start, n)) return true;
    }
    out->resize(start);
  }
  return CompressWithZlib(data, n, last, out);
}

bool TPieceCompressor::LeaveOpen(std::vector<uint8_t>* out, size_t start, size_t n) {
  if (!inflate_ok_ || inflateReset(&inflate_) != Z_OK) return false;
  uint8_t* const s = out->data() + start;
  const size_t len = out->size() - start;
  if (len == 0) return false;
  if (scratch_.size() < 32768) scratch_.resize(32768);
  inflate_.next_in = s;
  inflate_.avail_in = static_cast<uInt>(len);
  // Where the final-block bit of the block being decoded lies: bit 0 of the
  // first byte for the first block.
  size_t mark_byte = 0;
  uint8_t mark_bit = 1;
  size_t final_byte = SIZE_MAX;
  uint8_t final_bit = 0;
  if (s[0] & 1) {
    final_byte = 0;
    final_bit = 1;
  }
  uint64_t decoded = 0;
  int padding = -1;
  for (;;) {
    inflate_.next_out = scratch_.data();
    inflate_.avail_out = static_cast<uInt>(scratch_.size());
    const int rc = inflate(&inflate_, Z_BLOCK);
    decoded += scratch_.size() - inflate_.avail_out;
    if (rc != Z_OK) return false;
    // With Z_BLOCK inflate stops at each block's end, all its bytes given
    // out; what is left of the last byte it took is the next block's header
    // (or, after the final block, the padding).
    if (inflate_.data_type & 128) {
      const int unused = inflate_.data_type & 7;
      if (inflate_.data_type & 64) {
        padding = unused;
        break;
      }
      const size_t taken = static_cast<size_t>(inflate_.next_in - s);
      if (unused != 0) {
        mark_byte = taken - 1;
        mark_bit = static_cast<uint8_t>(0x100 >> unused);
      } else {
        mark_byte = taken;
        mark_bit = 1;
      }
      if (mark_byte >= len) return false;
      if (s[mark_byte] & mark_bit) {
        final_byte = mark_byte;
        final_bit = mark_bit;
      }
    }
  }
  if (inflate_.avail_in != 0 || decoded != n || final_byte == SIZE_MAX) return false;
  s[final_byte] = static_cast<uint8_t>(s[final_byte] & ~final_bit);
  // The bits after the last block's end: zero them, then an empty stored
  // block (three zero header bits, padding, LEN 0, NLEN 0xFFFF).
  s[len - 1] = static_cast<uint8_t>(s[len - 1] & (0xFF >> padding));
  if (padding < 3) out->push_back(0x00);
  out->insert(out->end(), {0x00, 0x00, 0xFF, 0xFF});
  return true;
}

bool TPieceCompressor::CompressWithZlib(const uint8_t* data, size_t n, bool last, std::vector<uint8_t>* out) {
  z_stream zs{};
  if (deflateInit2(&zs, pack_level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  const size_t start = out->size();
  const size_t bound = deflateBound(&zs, static_cast<uLong>(n)) + 16;
  out->resize(start + bound);
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(n);
  zs.next_out = out->data() + start;
  zs.avail_out = static_cast<uInt>(bound);
  const int rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool ok = last ? rc == Z_STREAM_END : (rc == Z_OK && zs.avail_in == 0);
  out->resize(ok ? start + (bound - zs.avail_out) : start);
  deflateEnd(&zs);
  return ok;
}

}  // namespace zem::zip
