// The read-ahead queue: which pieces of the planned files the helper
// threads read and compress ahead of the entry being written, within
// limits on bytes, pieces and small files per thread, and the pieces of
// each planned file posted and not yet written. Small files go to the
// helpers in batches, opened and read whole by their job; a large file is
// opened here and read in pieces; a file that cannot be opened quietly
// ahead is left to its turn (TEntryWriter opens it then).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zip/zip_plan.h"
#include "zip/zip_reads.h"
#include "zip/zip_run.h"
#include "zip/zip_search.h"

namespace zem::zip {

// The pieces of one file posted and not yet consumed, in file order. Cheap
// to create and to move.
class TPostedPieces {
 public:
  bool empty() const { return head_ == items_.size(); }
  size_t size() const { return items_.size() - head_; }
  std::shared_ptr<TPiece>& front() { return items_[head_]; }
  void push_back(std::shared_ptr<TPiece> p) { items_.push_back(std::move(p)); }
  void pop_front() {
    items_[head_++].reset();
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    } else if (head_ >= 64 && head_ * 2 >= items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }

 private:
  std::vector<std::shared_ptr<TPiece>> items_;
  size_t head_ = 0;
};

// How one planned file is read.
struct TItemReads {
  enum class TState {
    kNone,    // nothing posted yet
    kWhole,   // one piece: an opening job reads it whole (no source), or read from source
    kPieces,  // open here, read in pieces
    kAtTurn,  // opened at its turn, with the events that brings
  };
  TState state = TState::kNone;
  bool stored = false;
  std::shared_ptr<TZipSource> source;
  TSourceFacts facts;
  TPostedPieces posted;
  size_t next_piece = 0;
  size_t piece_count = 0;
  bool crc_pass = false;  // the posted pieces are the CRC pass
};

class TAheadQueue {
 public:
  // threads: the helpers, thread_count of them with the caller (the count
  // sets the limits); plan, files and facts: the run's, which outlive the
  // queue.
  TAheadQueue(TZipRun& run, TReadAhead* threads, size_t thread_count, const TPlan& plan,
              const std::vector<std::string>& files, const TFactsList& facts, TSourceOpener opener);

  // Fills the window of pieces read ahead from plan item from on.
  void Ahead(size_t from);
  // The read state of a planned file, made at its first use.
  TItemReads& Reads(size_t index);
  // Posts the next piece of a planned file; false when nothing more of it
  // can be posted now.
  bool PostNext(size_t index);
  void PostPiece(size_t index, size_t piece, bool crc_only);
  // The file is read in pieces from its first one on.
  void StartPieces(size_t index);
  // The next piece of the file, once it is done; more of the file is
  // posted first, up to the limit for the entry being written.
  TPiece& Next(size_t index);
  // Forgets the first posted piece of r; DropAll every one.
  void Drop(TItemReads& r);
  void DropAll(TItemReads& r);
  // The written file's read state goes.
  void Release(size_t index);
  // Opens a file read in pieces ahead of its turn; false leaves it to then.
  bool OpenLarge(const std::string& path, TItemReads* r) const;
  // The CRC of the whole file, from a pass of its own over its pieces.
  uint32_t CrcPass(size_t index);

 private:
  void FlushBatch();

  TZipRun& run_;
  TReadAhead* threads_;
  const TPlan& plan_;
  const std::vector<std::string>& files_;
  const TFactsList& facts_;
  TSourceOpener opener_;
  // Made when a file is first read ahead and gone once it is written: only
  // the window reads.
  std::vector<std::unique_ptr<TItemReads>> reads_;
  // Opening jobs of small files gathered into one job.
  std::vector<std::shared_ptr<TPiece>> batch_;
  uint64_t batch_key_ = 0;
  size_t batch_bytes_ = 0;
  size_t next_ahead_ = 0;
  uint64_t ahead_bytes_ = 0;
  size_t ahead_pieces_ = 0;  // pieces of files read in pieces
  size_t ahead_small_ = 0;   // files read whole by their opening job
  uint64_t ahead_byte_limit_ = 0;
  size_t ahead_piece_limit_ = 0;
  size_t ahead_small_limit_ = 0;
  size_t current_piece_limit_ = 0;
};

// Whether a file goes in stored instead of deflated.
bool IsStoredFile(const TVCLZip& zip, const std::string& path);

}  // namespace zem::zip
