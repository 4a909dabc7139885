#include "zip/zip_ahead_queue.h"

#include <algorithm>

#include "zip/zip_deflate.h"
#include "zip/zip_text.h"

namespace zem::zip {

namespace {

// Pieces of the entry being written that may be read ahead of it, per
// thread; and the read-ahead of the entries after it, per thread.
constexpr size_t kCurrentPiecesPerThread = 3;
constexpr uint64_t kAheadBytesPerThread = 4u << 20;
constexpr size_t kAheadPiecesPerThread = 48;
// Small files read whole ahead, per thread: a window this wide is refilled
// rarely, and every refill wakes the helpers once.
constexpr size_t kAheadSmallPerThread = 512;
// Small files posted as one job: the hand-over to a helper and back costs
// more than opening and packing a file of a few bytes.
constexpr size_t kBatchFiles = 16;
constexpr size_t kBatchBytes = 256 * 1024;

}  // namespace

bool IsStoredFile(const TVCLZip& zip, const std::string& path) {
  if (zip.PackLevel <= 0) return true;
  for (const std::string& m : zip.NoCompressList)
    if (ZipMaskMatch(m, NamePart(path))) return true;
  return false;
}

TAheadQueue::TAheadQueue(TZipRun& run, TReadAhead* threads, size_t thread_count, const TPlan& plan,
                         const std::vector<std::string>& files, const TFactsList& facts, TSourceOpener opener)
    : run_(run),
      threads_(threads),
      plan_(plan),
      files_(files),
      facts_(facts),
      opener_(std::move(opener)),
      reads_(plan.size()),
      ahead_byte_limit_(kAheadBytesPerThread * thread_count),
      ahead_piece_limit_(kAheadPiecesPerThread * thread_count),
      ahead_small_limit_(kAheadSmallPerThread * thread_count),
      current_piece_limit_(kCurrentPiecesPerThread * thread_count) {}

TItemReads& TAheadQueue::Reads(size_t index) {
  std::unique_ptr<TItemReads>& r = reads_[index];
  if (!r) r = std::make_unique<TItemReads>();
  return *r;
}

void TAheadQueue::Release(size_t index) {
  std::unique_ptr<TItemReads>& r = reads_[index];
  if (!r) return;
  DropAll(*r);
  r.reset();
}

void TAheadQueue::PostPiece(size_t index, size_t piece_no, bool crc_only) {
  const TPlanItem& item = plan_[index];
  TItemReads& r = Reads(index);
  const TVCLZip& zip = run_.zip;
  auto piece = std::make_shared<TPiece>();
  piece->path = files_[item.file];
  piece->stored = r.stored;
  piece->crc_only = crc_only;
  if (r.state == TItemReads::TState::kWhole && !crc_only && !zip.Password.empty() &&
      zip.Encryption == TZipEncryption::kAes256)
    piece->aes_password = &zip.Password;
  if (r.state == TItemReads::TState::kWhole && !r.source) {
    // The job opens the file itself.
    piece->length = static_cast<size_t>(std::max<int64_t>(0, facts_[item.file].size));
  } else {
    piece->source = r.source;
    piece->offset = static_cast<int64_t>(piece_no * kPieceSize);
    const int64_t left = r.facts.size - piece->offset;
    piece->length = static_cast<size_t>(std::clamp<int64_t>(left, 0, static_cast<int64_t>(kPieceSize)));
    piece->last = piece_no + 1 >= r.piece_count;
  }
  ahead_bytes_ += piece->length;
  ++(piece->source ? ahead_pieces_ : ahead_small_);
  // The archive's order: earlier entries first, and the CRC pass of an
  // entry before its data.
  const uint64_t key =
      (static_cast<uint64_t>(index) << 24) | (crc_only ? 0 : 1u << 23) | (piece_no & 0x7FFFFF);
  r.posted.push_back(piece);
  if (!piece->source) {
    if (batch_.empty()) batch_key_ = key;
    batch_bytes_ += piece->length;
    batch_.push_back(std::move(piece));
    if (batch_.size() >= kBatchFiles || batch_bytes_ >= kBatchBytes) FlushBatch();
    return;
  }
  FlushBatch();
  threads_->Post(key, std::move(piece));
}

void TAheadQueue::FlushBatch() {
  if (batch_.empty()) return;
  batch_bytes_ = 0;
  if (batch_.size() == 1) {
    threads_->Post(batch_key_, std::move(batch_.front()));
    batch_.clear();
    return;
  }
  threads_->PostBatch(batch_key_, std::move(batch_));
  batch_.clear();
}

void TAheadQueue::StartPieces(size_t index) {
  TItemReads& r = Reads(index);
  r.state = TItemReads::TState::kPieces;
  r.next_piece = 0;
  r.piece_count = static_cast<size_t>(std::max<int64_t>(
      1, (r.facts.size + static_cast<int64_t>(kPieceSize) - 1) / static_cast<int64_t>(kPieceSize)));
}

bool TAheadQueue::PostNext(size_t index) {
  using TState = TItemReads::TState;
  const TPlanItem& item = plan_[index];
  if (item.kind == TPlanItem::TKind::kKeep) return false;
  const std::string& path = files_[item.file];
  if (path.empty() || path.back() == '/') return false;
  TItemReads& r = Reads(index);
  if (r.state == TState::kNone) {
    r.stored = IsStoredFile(run_.zip, path);
    if (facts_[item.file].size <= static_cast<int64_t>(kPieceSize)) {
      r.state = TState::kWhole;
      PostPiece(index, 0, false);
      return false;
    }
    // A large file under the traditional cipher needs its CRC pass first,
    // at its turn.
    const TVCLZip& zip = run_.zip;
    if ((!zip.Password.empty() && zip.Encryption == TZipEncryption::kPkware) || !OpenLarge(path, &r)) {
      r.state = TState::kAtTurn;
      return false;
    }
    StartPieces(index);
  }
  if (r.state != TState::kPieces || r.crc_pass || r.next_piece >= r.piece_count) return false;
  PostPiece(index, r.next_piece++, false);
  return r.next_piece < r.piece_count;
}

void TAheadQueue::Ahead(size_t from) {
  if (!threads_) return;
  if (next_ahead_ < from) next_ahead_ = from;
  // The window is refilled a quarter at a time, by whichever limit is
  // nearer: a helper woken for every single piece costs the writer a
  // wake-up per piece.
  if (ahead_bytes_ + ahead_byte_limit_ / 4 > ahead_byte_limit_ ||
      ahead_pieces_ + ahead_piece_limit_ / 4 > ahead_piece_limit_ ||
      ahead_small_ + ahead_small_limit_ / 4 > ahead_small_limit_)
    return;
  while (next_ahead_ < plan_.size() && ahead_bytes_ < ahead_byte_limit_ &&
         ahead_pieces_ < ahead_piece_limit_ && ahead_small_ < ahead_small_limit_) {
    if (!PostNext(next_ahead_)) ++next_ahead_;
  }
  FlushBatch();
}

void TAheadQueue::Drop(TItemReads& r) {
  std::shared_ptr<TPiece>& p = r.posted.front();
  p->abandoned.store(true);
  ahead_bytes_ -= std::min<uint64_t>(ahead_bytes_, p->length);
  size_t& count = p->source ? ahead_pieces_ : ahead_small_;
  if (count > 0) --count;
  r.posted.pop_front();
}

void TAheadQueue::DropAll(TItemReads& r) {
  while (!r.posted.empty()) Drop(r);
}

TPiece& TAheadQueue::Next(size_t index) {
  TItemReads& r = Reads(index);
  while (r.state == TItemReads::TState::kPieces && r.posted.size() < current_piece_limit_ &&
         r.next_piece < r.piece_count)
    PostPiece(index, r.next_piece++, r.crc_pass);
  TPiece& p = *r.posted.front();
  FlushBatch();
  threads_->Wait(p);
  return p;
}

bool TAheadQueue::OpenLarge(const std::string& path, TItemReads* r) const {
  // The file stays open while its pieces are read: its lease goes at once.
  return OpenSourceQuietly(path, opener_, platform::TBusyProbe::kRelease, &r->source, &r->facts) ==
         TOpenOutcome::kOpened;
}

uint32_t TAheadQueue::CrcPass(size_t index) {
  TItemReads& r = Reads(index);
  DropAll(r);
  r.crc_pass = true;
  r.next_piece = 0;
  uint32_t crc = 0;
  for (;;) {
    TPiece& p = Next(index);
    if (!p.error.ok()) ThrowRead(p.error);
    crc = Crc32Combine(crc, p.crc, p.got);
    const bool end = p.ends_stream;
    Drop(r);
    if (run_.zip.DoProcessMessages) run_.CheckCancel();
    if (end) break;
  }
  DropAll(r);
  r.crc_pass = false;
  r.next_piece = 0;
  return crc;
}

}  // namespace zem::zip
