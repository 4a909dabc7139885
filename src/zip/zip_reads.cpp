/*
 * Reads, checksums and packs source pieces as jobs of a thread pool. A posted piece reaches Run
 * with a slot number, which picks the scratch buffer and compressor it works with; results are
 * written first and the done flag last, so a waiter that sees the flag may read them. The waiting
 * thread runs queued jobs itself and sleeps only when it finds none, and SetDone wakes it through
 * mu_, cv_ and waiting_for_. Failures end as a Status on the piece or job, except in ForRanges,
 * which carries the exception back to its caller.
 */
#include "zip/zip_reads.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>

#include "zip/zip_aes.h"
#include "zip/zip_deflate.h"
#include "zip/zip_stream.h"

namespace zem::zip {

uint32_t SourceAttributes(const platform::TDirEntry& e, const std::string& path) {
  uint32_t a = 0;
  if (e.read_only) a |= kAttrReadOnly;
  if (e.hidden) a |= kAttrHidden;
  if (e.is_dir)
    a |= kAttrDirectory;
  else if (platform::HasArchiveAttribute(path))
    a |= kAttrArchive;
  return a;
}

uint32_t SourceAttributes(const TZipSource& source, const std::string& path) {
  uint32_t a = 0;
  if (source.read_only) a |= kAttrReadOnly;
  // With no slash, rfind gives npos and slash + 1 wraps to 0, so a bare ".profile" is tested at
  // its first letter. A path ending in "/" has nothing after it and is not hidden.
  const size_t slash = path.rfind('/');
  if (path.size() > slash + 1 && path[slash + 1] == '.') a |= kAttrHidden;
  if (source.archive) a |= kAttrArchive;
  return a;
}

TOpenOutcome OpenSourceQuietly(const std::string& path, const TSourceOpener& opener,
                               platform::TBusyProbe probe, std::shared_ptr<TZipSource>* source,
                               TSourceFacts* facts) {
  // One open tells all; whoever acts at the file's turn looks again.
  const platform::Status st = opener(path, probe, source);
  if (!st.ok()) {
    source->reset();
    const int e = st.code();
    // These codes mean that the path leads to no file that can be opened; any other code is a
    // failure to read one that may exist.
    const bool missing = e == ENOENT || e == ENOTDIR || e == EISDIR || e == EINVAL || e == ELOOP;
    return missing ? TOpenOutcome::kMissing : TOpenOutcome::kFailed;
  }
  if ((*source)->busy) {
    // The caller gets a source only with kOpened; the other outcomes leave the pointer empty.
    source->reset();
    return TOpenOutcome::kBusy;
  }
  facts->attributes = SourceAttributes(**source, path);
  facts->size = (*source)->size;
  facts->mtime_ns = (*source)->mtime_ns;
  facts->mode = (*source)->mode;
  return TOpenOutcome::kOpened;
}

struct TReadAhead::TScratch {
  std::vector<uint8_t> input;
  std::unique_ptr<TPieceCompressor> compressor;
};

TReadAhead::TReadAhead(size_t threads, int priority, int pack_level, TSourceOpener opener)
    : pack_level_(pack_level), opener_(std::move(opener)), pool_(threads > 1 ? threads - 1 : 0, priority) {
  for (size_t i = 0; i < pool_.SlotCount(); ++i) scratch_.push_back(std::make_unique<TScratch>());
}

// pool_ is declared last and so destroyed first, after this flag is up: a piece that still starts
// is finished unread.
TReadAhead::~TReadAhead() { stopping_.store(true); }

platform::Status FailureOf(std::exception_ptr thrown, const std::string& what) {
  try {
    // Rethrowing is how the type of a held exception is found out. bad_alloc derives from
    // std::exception and so must be caught before it.
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return platform::Status::Error(ENOMEM, what + ": out of memory");
  } catch (const std::exception& e) {
    return platform::Status::Error(EIO, what + ": " + e.what());
  } catch (...) {
    return platform::Status::Error(EIO, what + ": an unknown failure");
  }
}

void TReadAhead::Post(uint64_t key, std::shared_ptr<TPiece> piece) {
  // Both callbacks hold the shared_ptr, so the piece outlives its job even when the poster has
  // dropped it.
  pool_.Post(
      key, [this, piece](size_t slot) { Run(*piece, slot); },
      [this, piece](std::exception_ptr thrown) {
        piece->error = FailureOf(thrown, piece->path);
        Finish(*piece);
      });
}

// done and failure are plain pointers: the caller keeps both alive until done is set.
void TReadAhead::PostJob(uint64_t key, std::function<void()> job, std::atomic<bool>* done,
                         platform::Status* failure) {
  pool_.Post(
      key,
      [this, job = std::move(job), done](size_t) {
        job();
        SetDone(*done);
      },
      [this, done, failure](std::exception_ptr thrown) {
        *failure = FailureOf(thrown, "a job of the writer's threads");
        SetDone(*done);
      });
}

void TReadAhead::ForRanges(size_t n, size_t min_range, const std::function<void(size_t, size_t)>& fn) {
  // With n = 1000, min_range = 300 and 4 threads, most is 3 and the ranges are [0, 333), [333,
  // 666) and [666, 1000). An n below min_range gives one range, run right here.
  const size_t most = std::max<size_t>(1, n / std::max<size_t>(1, min_range));
  const size_t ranges = std::min(most, threads() * 4);
  if (ranges <= 1) {
    fn(0, n);
    return;
  }
  struct TRange {
    std::atomic<bool> done{false};
    platform::Status unused;
    std::exception_ptr thrown;
  };
  // Sized once and never grown, because the jobs keep pointers to its elements.
  std::vector<TRange> state(ranges);
  for (size_t r = 0; r < ranges; ++r) {
    const size_t begin = n * r / ranges, end = n * (r + 1) / ranges;
    TRange* s = &state[r];
    PostJob(
        0,
        [&fn, s, begin, end] {
          try {
            fn(begin, end);
          } catch (...) {
            // Kept as the exception itself, so that the caller gets its original type and not a
            // Status.
            s->thrown = std::current_exception();
          }
        },
        &s->done, &s->unused);
  }
  // All ranges must end before anything is thrown: the jobs still use state and fn, which live in
  // the callers' frames.
  for (TRange& s : state) WaitFor(s.done);
  for (TRange& s : state)
    if (s.thrown) std::rethrow_exception(s.thrown);
}

void TReadAhead::PostBatch(uint64_t key, std::vector<std::shared_ptr<TPiece>> pieces) {
  auto batch = std::make_shared<std::vector<std::shared_ptr<TPiece>>>(std::move(pieces));
  pool_.Post(
      key,
      [this, batch](size_t slot) {
        for (const auto& piece : *batch) Run(*piece, slot);
      },
      [this, batch](std::exception_ptr thrown) {
        for (const auto& piece : *batch) {
          // Pieces finished before the throw keep their results, and their waiter may already be
          // using them.
          if (piece->done.load(std::memory_order_acquire)) continue;
          piece->error = FailureOf(thrown, piece->path);
          Finish(*piece);
        }
      });
}

void TReadAhead::WaitFor(const std::atomic<bool>& done) {
  while (!done.load(std::memory_order_acquire)) {
    if (pool_.RunOne()) continue;
    // Nothing queued: the work is on a helper right now. Only the end of
    // this very work wakes the waiter, not every piece done meanwhile.
    std::unique_lock<std::mutex> lock(mu_);
    // Set under mu_, and the wait tests done before it sleeps, so a flag set since the loop's test
    // is not missed.
    waiting_for_ = &done;
    cv_.wait(lock, [&done] { return done.load(std::memory_order_acquire); });
    waiting_for_ = nullptr;
  }
}

void TReadAhead::SetDone(std::atomic<bool>& done) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Stored under mu_, or it could fall between the waiter's test and its sleep and the wake-up
    // would be lost. Once it is stored the owner may free the flag, so afterwards only its address
    // is compared.
    done.store(true, std::memory_order_release);
    wake = waiting_for_ == &done;
  }
  if (wake) cv_.notify_all();
}

void TReadAhead::Run(TPiece& p, size_t slot) {
  // Each way out of here goes through Finish, even with nothing read, because a waiter would
  // otherwise sleep forever.
  if (p.abandoned.load() || stopping_.load()) return Finish(p);
  TScratch& scratch = *scratch_[slot];
  try {
    // An opening job keeps the read lease of its probe for the moment of
    // the read and lets it go with the file.
    std::shared_ptr<TZipSource> opened;
    if (!p.source) {
      p.open = OpenSourceQuietly(p.path, opener_, platform::TBusyProbe::kHold, &opened, &p.facts);
      if (p.open != TOpenOutcome::kOpened) return Finish(p);
      if (p.facts.size > static_cast<int64_t>(kPieceSize)) {
        p.too_large = true;
        return Finish(p);
      }
      p.offset = 0;
      p.length = static_cast<size_t>(p.facts.size);
      p.last = true;
    }
    TZipSource& source = opened ? *opened : *p.source;
    // Plain bytes are read straight into the result; the rest into the
    // thread's own buffer, which the compressed bytes never need.
    std::vector<uint8_t>& in = p.stored && !p.crc_only ? p.data : scratch.input;
    // The scratch buffer only grows, so it may be longer than this piece; got, not its size, says
    // how many bytes count.
    if (in.size() < p.length) in.resize(p.length);
    size_t got = 0;
    p.error = source.ReadAt(p.offset, in.data(), p.length, &got);
    // The file is closed before the slower compression. A source that came with the piece is not
    // touched, as other pieces may share it.
    opened.reset();
    if (!p.error.ok()) return Finish(p);
    p.got = got;
    p.crc = Crc32(0, in.data(), got);
    // A short read ends the data too: 60 bytes got of 100 planned close the stream even in a piece
    // not planned as the last.
    p.ends_stream = p.last || got < p.length;
    if (p.crc_only) return Finish(p);
    if (p.stored) {
      p.data.resize(got);
    } else {
      // Made by the slot's first deflated piece and reused by later ones; a run that only stores
      // never makes one.
      if (!scratch.compressor) scratch.compressor = std::make_unique<TPieceCompressor>(pack_level_);
      p.data.clear();
      p.data.reserve(got / 2 + 64);
      if (!scratch.compressor->Compress(in.data(), got, p.ends_stream, &p.data))
        p.error = platform::Status::Error(kDeflateFailed, "deflate: the encoder cannot run");
    }
    // Sealing comes last, over the packed bytes, while the CRC above is that of the plain ones.
    if (p.error.ok() && p.aes_password) p.error = SealAesEntry(*p.aes_password, &p.data);
  } catch (const std::bad_alloc&) {
    p.error = platform::Status::Error(ENOMEM, p.path + ": out of memory");
  } catch (const std::exception& e) {
    // Nothing may leave a helper thread; the writer reports it instead.
    p.error = platform::Status::Error(EIO, p.path + ": " + e.what());
  }
  Finish(p);
}

}  // namespace zem::zip
