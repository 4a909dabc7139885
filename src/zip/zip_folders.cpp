#include "zip/zip_folders.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace zem::zip {

namespace {

// Listings made ahead and not yet taken, per thread: enough to keep every
// thread busy on a tree of small folders, few enough that a wide tree
// does not sit in memory.
constexpr size_t kAheadPerThread = 16;

}  // namespace

struct TFolderLister::TShared : std::enable_shared_from_this<TShared> {
  struct TListing {
    std::vector<platform::TDirEntry> entries;
    platform::Status status;
    std::atomic<bool> done{false};
  };

  TReadAhead* threads = nullptr;
  TEnter enter;
  size_t limit = 0;
  std::mutex mu;
  std::unordered_map<std::string, std::shared_ptr<TListing>> ahead;  // guarded by mu
  bool stopping = false;                                             // guarded by mu

  // Posts the listing of path unless it is posted already; false once
  // nothing more may be posted.
  bool Post(std::string path, bool recurse) {
    auto listing = std::make_shared<TListing>();
    {
      std::lock_guard<std::mutex> lock(mu);
      if (stopping || ahead.size() >= limit) return false;
      if (!ahead.emplace(path, listing).second) return true;
    }
    threads->PostJob(
        0,
        [self = shared_from_this(), path = std::move(path), listing, recurse] {
          bool stop;
          {
            std::lock_guard<std::mutex> lock(self->mu);
            stop = self->stopping;
          }
          if (!stop) {
            listing->status = platform::ListFolder(path, &listing->entries);
            if (listing->status.ok() && recurse) self->PostChildren(path, listing->entries);
          }
        },
        &listing->done, &listing->status);
    return true;
  }

  // Posts the listings of the folders under folder that a recursive walk
  // enters, as far as the limit allows.
  void PostChildren(const std::string& folder, const std::vector<platform::TDirEntry>& entries) {
    for (const platform::TDirEntry& e : entries)
      if (enter(e) && !Post(JoinPath(folder, e.name), true)) return;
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
}

void TFolderLister::Prefetch(const std::string& folder, bool recurse) {
  if (shared_->threads) shared_->Post(folder, recurse);
}

platform::Status TFolderLister::List(const std::string& folder, bool recurse,
                                     std::vector<platform::TDirEntry>* entries) {
  if (!shared_->threads) return platform::ListFolder(folder, entries);
  std::shared_ptr<TShared::TListing> listing;
  {
    std::lock_guard<std::mutex> lock(shared_->mu);
    auto it = shared_->ahead.find(folder);
    if (it != shared_->ahead.end()) {
      listing = std::move(it->second);
      shared_->ahead.erase(it);
    }
  }
  platform::Status st;
  if (listing) {
    shared_->threads->WaitFor(listing->done);
    st = listing->status;
    *entries = std::move(listing->entries);
  } else {
    st = platform::ListFolder(folder, entries);
  }
  // The folders below are wanted next: whatever the limit kept from being
  // listed ahead so far is asked for now.
  if (st.ok() && recurse) shared_->PostChildren(folder, *entries);
  return st;
}

}  // namespace zem::zip
