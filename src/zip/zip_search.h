// The search: FilesList as the caller gave it (files, folder entries
// ending in "/", masks) turned into the files the run packs, in the order
// a plain walk finds them, with the events of what it leaves out
// (OnSkippingFile, OnNoSuchFile, OnSpecialFile) and the bytes it will read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/dir_list.h"
#include "platform/large_memory.h"
#include "zip/zip_run.h"
#include "zip/zip_stored_paths.h"

namespace zem::zip {

class TFolderLister;
class TReadAhead;

// What the search saw of a file it lists.
struct TListedFacts {
  int64_t size = 0;
  int64_t mtime_ns = 0;
  bool stat_known = false;
};
using TFactsList = std::vector<TListedFacts, platform::TLargeAllocator<TListedFacts>>;

class TZipSearch {
 public:
  // threads: where folders are listed ahead of the walk.
  TZipSearch(TZipRun& run, TStoredKeys& keys, TReadAhead* threads);
  ~TZipSearch();
  TZipSearch(const TZipSearch&) = delete;
  TZipSearch& operator=(const TZipSearch&) = delete;

  // Starts listing the folders of the masks in items, so that the listing
  // overlaps whatever the caller does before Expand.
  void Prefetch(const std::vector<std::string>& items);
  // Replaces *items with the files found; facts gets what the search saw
  // of each, and run.total the bytes to read. old_directory: the entries
  // a freshen may bring up to date (run.update only).
  void Expand(std::vector<std::string>* items, const TOldDirectory& old_directory, TFactsList* facts);

  // Which folders a recursive walk enters.
  static bool EntersFolder(const TVCLZip& zip, const platform::TDirEntry& e, bool recurse);

 private:
  // The files found so far, and what the search saw of each.
  struct TFound {
    std::vector<std::string> paths;
    TFactsList facts;
    void Add(std::string path, int64_t size, int64_t mtime_ns, bool stat_known) {
      paths.push_back(std::move(path));
      facts.push_back({size, mtime_ns, stat_known});
    }
  };
  void SplitMask(const std::string& mask, std::string* folder, std::string* name, bool* recurse) const;
  void ExpandMask(const std::string& mask, TFound* out);
  void SearchFolder(const std::string& folder, const std::string& name_mask, bool recurse, TFound* out);
  bool AcceptFile(const std::string& path, int64_t size);
  bool Excluded(const std::string& path) const;
  // A FIFO, socket, device or link loop the masks select: OnSpecialFile.
  void SpecialFile(const std::string& path, platform::TSpecialKind kind) const;

  TZipRun& run_;
  const TVCLZip& zip_;
  TStoredKeys& keys_;
  std::unique_ptr<TFolderLister> lister_;          // gone once Expand is done
  std::unordered_set<std::string> freshen_names_;  // stored keys of the old archive
};

}  // namespace zem::zip
