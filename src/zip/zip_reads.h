// Reading ahead: the writer's threads open, read, checksum and compress
// pieces of the source files before the archive needs them, while the
// thread that runs Zip writes finished pieces in the archive's order and
// raises every event there. A file up to kPieceSize is one piece; a larger
// one is read in pieces of that size at fixed offsets, compressed
// independently and joined (zip_deflate.h). How far ahead the threads may
// run is the caller's business (TVCLZip bounds it by bytes and pieces).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dir_list.h"
#include "platform/platform.h"
#include "zip/zip_pool.h"
#include "zip/zip_source.h"

namespace zem::zip {

// What the entry of a source file takes from it when it is opened.
struct TSourceFacts {
  uint32_t attributes = 0;  // Windows attribute word
  int64_t size = 0;
  int64_t mtime_ns = 0;
  unsigned mode = 0;  // permission bits
};

// The Windows attribute word of a file or folder.
uint32_t SourceAttributes(const platform::TDirEntry& e, const std::string& path);
// The same of an open source file, from what its open told.
uint32_t SourceAttributes(const TZipSource& source, const std::string& path);

enum class TOpenOutcome { kOpened, kMissing, kBusy, kFailed };

// Opens a source without asking anyone: missing, held open for writing by
// another process (the strictest sharing, so that whoever decides at the
// file's turn still can) or not readable are told, not acted upon. probe
// says what becomes of the read lease of a free file (kRelease or kHold).
TOpenOutcome OpenSourceQuietly(const std::string& path, const TSourceOpener& opener,
                               platform::TBusyProbe probe, std::shared_ptr<TZipSource>* source,
                               TSourceFacts* facts);

// One piece of a source file. The Zip thread fills the request, posts it
// and reads the results only after Wait. An opening job reads a file that
// fits one piece and closes it again (no source in the results); one that
// finds more closes it and says too_large.
struct TPiece {
  // Request.
  std::string path;  // with no source: the job opens this file itself
  std::shared_ptr<TZipSource> source;
  int64_t offset = 0;
  size_t length = 0;      // bytes planned (an opening job: the file's size)
  bool last = true;       // the file's planned last piece
  bool stored = false;    // keep the plain bytes instead of deflating them
  bool crc_only = false;  // only the CRC: the pass before encryption
  // Set: the whole entry's data is sealed with WinZip AES under this
  // password, here on the helper (a key derivation per entry is too slow
  // for the thread that writes the archive).
  const std::string* aes_password = nullptr;
  std::atomic<bool> abandoned{false};

  // Results.
  TOpenOutcome open = TOpenOutcome::kOpened;  // of an opening job
  TSourceFacts facts;                         // of an opening job
  bool too_large = false;                     // an opening job found more than one piece: nothing read
  std::vector<uint8_t> data;
  uint32_t crc = 0;
  size_t got = 0;            // bytes read
  bool ends_stream = false;  // the last piece of the entry's data
  platform::Status error;    // a read error, or no encoder could run
  std::atomic<bool> done{false};
};

class TReadAhead {
 public:
  // threads: how many may work at once, the Zip thread included (it helps
  // while it waits). pack_level 1..9; stored pieces ignore it.
  TReadAhead(size_t threads, int priority, int pack_level, TSourceOpener opener);
  // Stops the helpers; pieces not done stay so.
  ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // Pieces run lowest key first.
  void Post(uint64_t key, std::shared_ptr<TPiece> piece);
  // Several pieces as one job, run in their order: for small files, whose
  // hand-over between threads would cost more than their work.
  void PostBatch(uint64_t key, std::vector<std::shared_ptr<TPiece>> pieces);
  // Returns when the piece is done, doing queued work meanwhile.
  void Wait(TPiece& piece) { WaitFor(piece.done); }
  // Other work for the same threads (listing folders ahead, syncs); done
  // is set once it ends. A job that throws leaves the reason in *failure
  // (read only once done is set) instead of ending the program.
  void PostJob(uint64_t key, std::function<void()> job, std::atomic<bool>* done, platform::Status* failure);
  void SetDone(std::atomic<bool>& done);
  // Runs fn over [0, n) in ranges of at least min_range, on the threads
  // and the calling one, and returns once every range is done; what a
  // range threw is thrown here then.
  void ForRanges(size_t n, size_t min_range, const std::function<void(size_t begin, size_t end)>& fn);
  // Returns once done is set, doing queued work meanwhile. Called by one
  // thread only (the one that runs Zip).
  void WaitFor(const std::atomic<bool>& done);
  size_t threads() const { return pool_.SlotCount(); }

 private:
  struct TScratch;
  void Run(TPiece& piece, size_t slot);
  void Finish(TPiece& piece) { SetDone(piece.done); }

  int pack_level_;
  TSourceOpener opener_;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  const std::atomic<bool>* waiting_for_ = nullptr;  // what WaitFor waits for; guarded by mu_
  std::vector<std::unique_ptr<TScratch>> scratch_;  // one per slot
  TWorkerPool pool_;                                // last: its threads stop before the rest goes
};

}  // namespace zem::zip
