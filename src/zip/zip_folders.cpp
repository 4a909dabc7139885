#include "zip/zip_folders.h"

#include <atomic>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace zem::zip {

namespace {

// Listings made ahead and not yet taken, per thread: enough to keep every
// thread busy on a tree of small folders, few enough that a wide tree
// does not sit in memory.
constexpr size_t kAheadPerThread = 16;

// Each tree the walk starts at owns a span of the pool's keys; a folder
// splits what its span holds after its own key among its subfolders, so
// that lower keys are the folders the walk enters sooner and the threads
// list those first. Where a deep tree runs out of keys, folders share one
// and go in the order they were found.
constexpr unsigned kRootSpanBits = 52;
constexpr uint64_t kRoots = uint64_t{1} << (64 - kRootSpanBits);

void JoinAll(const std::string& folder, const std::vector<platform::TDirEntry>& entries,
             std::vector<std::string>* paths) {
  paths->clear();
  paths->reserve(entries.size());
  for (const platform::TDirEntry& e : entries) paths->push_back(JoinPath(folder, e.name));
}

}  // namespace

struct TFolderLister::TShared : std::enable_shared_from_this<TShared> {
  struct TListing {
    std::vector<platform::TDirEntry> entries;
    std::vector<std::string> paths;
    platform::Status status;
    std::atomic<bool> done{false};
    uint64_t key = 0, end = 0;  // the folder's span of keys: [key, end)
    bool recurse = false;
  };
  // A folder found and not posted yet.
  struct TWaiting {
    std::string path;
    uint64_t end;
    bool recurse;
  };
  using TOrder = std::pair<uint64_t, uint64_t>;  // key, then the order found

  TReadAhead* threads = nullptr;
  TEnter enter;
  size_t limit = 0;
  std::mutex mu;
  // Posted and not taken; guarded by mu, as are the rest.
  std::unordered_map<std::string, std::shared_ptr<TListing>> ahead;
  // Found and waiting for room among those posted, lowest key first.
  std::map<TOrder, TWaiting> waiting;
  std::unordered_map<std::string, TOrder> waiting_at;
  uint64_t found = 0;
  uint64_t roots = 0;
  bool stopping = false;

  // A span of its own for a tree the walk starts at.
  std::pair<uint64_t, uint64_t> RootSpanLocked() {
    const uint64_t r = roots < kRoots - 1 ? roots++ : kRoots - 1;
    return {r << kRootSpanBits, r == kRoots - 1 ? UINT64_MAX : (r + 1) << kRootSpanBits};
  }

  // Queues path unless it is posted or queued already.
  void AddLocked(const std::string& path, uint64_t key, uint64_t end, bool recurse) {
    if (ahead.count(path) != 0 || waiting_at.count(path) != 0) return;
    const TOrder at{key, found++};
    waiting.emplace(at, TWaiting{path, end, recurse});
    waiting_at.emplace(path, at);
  }

  // Queues the subfolders of a listing that the walk will enter, each with
  // its share of the span [key, end).
  void AddChildrenLocked(const std::string& folder, const std::vector<platform::TDirEntry>& entries,
                         uint64_t key, uint64_t end) {
    uint64_t count = 0;
    for (const platform::TDirEntry& e : entries) count += enter(e) ? 1 : 0;
    if (count == 0) return;
    const uint64_t share = (end - key - 1) / count;
    uint64_t at = key + 1;
    for (const platform::TDirEntry& e : entries) {
      if (!enter(e)) continue;
      if (share == 0) {
        AddLocked(JoinPath(folder, e.name), key, end, true);
      } else {
        AddLocked(JoinPath(folder, e.name), at, at + share, true);
        at += share;
      }
    }
  }

  // Posts queued folders, lowest key first, while there is room.
  void Pump() {
    std::vector<std::pair<std::string, std::shared_ptr<TListing>>> posts;
    {
      std::lock_guard<std::mutex> lock(mu);
      while (!stopping && ahead.size() < limit && !waiting.empty()) {
        auto it = waiting.begin();
        auto listing = std::make_shared<TListing>();
        listing->key = it->first.first;
        listing->end = it->second.end;
        listing->recurse = it->second.recurse;
        std::string path = std::move(it->second.path);
        waiting_at.erase(path);
        waiting.erase(it);
        ahead.emplace(path, listing);
        posts.emplace_back(std::move(path), std::move(listing));
      }
    }
    for (auto& [path, listing] : posts) Post(std::move(path), std::move(listing));
  }

  void Post(std::string path, std::shared_ptr<TListing> listing) {
    const uint64_t key = listing->key;
    TListing* l = listing.get();
    threads->PostJob(
        key,
        [self = shared_from_this(), path = std::move(path), listing = std::move(listing)] {
          {
            std::lock_guard<std::mutex> lock(self->mu);
            if (self->stopping) return;
          }
          listing->status = platform::ListFolder(path, &listing->entries);
          if (!listing->status.ok()) return;
          JoinAll(path, listing->entries, &listing->paths);
          if (!listing->recurse) return;
          {
            std::lock_guard<std::mutex> lock(self->mu);
            self->AddChildrenLocked(path, listing->entries, listing->key, listing->end);
          }
          self->Pump();
        },
        &l->done, &l->status);
  }
};

TFolderLister::TFolderLister(TReadAhead* threads, TEnter enter) : shared_(std::make_shared<TShared>()) {
  if (threads && threads->threads() > 1) {
    shared_->threads = threads;
    shared_->limit = kAheadPerThread * threads->threads();
  }
  shared_->enter = std::move(enter);
}

TFolderLister::~TFolderLister() {
  std::lock_guard<std::mutex> lock(shared_->mu);
  shared_->stopping = true;
  shared_->waiting.clear();
  shared_->waiting_at.clear();
}

void TFolderLister::Prefetch(const std::string& folder, bool recurse) {
  if (!shared_->threads) return;
  {
    std::lock_guard<std::mutex> lock(shared_->mu);
    const auto [key, end] = shared_->RootSpanLocked();
    shared_->AddLocked(folder, key, end, recurse);
  }
  shared_->Pump();
}

platform::Status TFolderLister::List(const std::string& folder, bool recurse,
                                     std::vector<platform::TDirEntry>* entries,
                                     std::vector<std::string>* paths) {
  if (!shared_->threads) {
    platform::Status st = platform::ListFolder(folder, entries);
    if (st.ok()) JoinAll(folder, *entries, paths);
    return st;
  }
  TShared& s = *shared_;
  std::shared_ptr<TShared::TListing> listing;
  uint64_t key = 0, end = 0;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.ahead.find(folder);
    if (it != s.ahead.end()) {
      listing = std::move(it->second);
      s.ahead.erase(it);
    } else if (auto w = s.waiting_at.find(folder); w != s.waiting_at.end()) {
      // Found but not posted yet: listed here, its subfolders keep its span.
      auto q = s.waiting.find(w->second);
      key = w->second.first;
      end = q->second.end;
      s.waiting.erase(q);
      s.waiting_at.erase(w);
    } else {
      std::tie(key, end) = s.RootSpanLocked();
    }
  }
  platform::Status st;
  if (listing) {
    s.threads->WaitFor(listing->done);
    st = listing->status;
    *entries = std::move(listing->entries);
    *paths = std::move(listing->paths);
    // Listed ahead without its subfolders (for a walk that did not recurse
    // there): they are queued now.
    if (st.ok() && recurse && !listing->recurse) {
      std::lock_guard<std::mutex> lock(s.mu);
      s.AddChildrenLocked(folder, *entries, listing->key, listing->end);
    }
  } else {
    st = platform::ListFolder(folder, entries);
    if (st.ok()) JoinAll(folder, *entries, paths);
    if (st.ok() && recurse) {
      std::lock_guard<std::mutex> lock(s.mu);
      s.AddChildrenLocked(folder, *entries, key, end);
    }
  }
  // Taking a listing made room for the next one.
  s.Pump();
  return st;
}

}  // namespace zem::zip
