#include "zip/zip_plan.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "platform/dir_list.h"

namespace zem::zip {

void TWrittenFiles::FindRepeats(size_t list_items, std::vector<bool>* later_copy) {
  later_copy->assign(files_.size(), false);
  repeated_.assign(files_.size(), false);
  if (list_items <= 1) return;
  std::unordered_map<std::string_view, size_t> first;
  first.reserve(files_.size());
  for (size_t i = 0; i < files_.size(); ++i) {
    auto [it, inserted] = first.try_emplace(files_[i], i);
    if (!inserted) repeated_[i] = repeated_[it->second] = (*later_copy)[i] = true;
  }
}

TPlan BuildPlan(TZipRun& run, TReadAhead* threads, TStoredKeys& keys, const std::vector<std::string>& files,
                TFactsList& facts, size_t list_items, const TOldDirectory& old_directory,
                TWrittenFiles* written, std::vector<std::string>* dispose) {
  using TKind = TPlanItem::TKind;
  const TVCLZip& zip = run.zip;
  // One item of the list can reach each path once only.
  std::vector<bool> later_copy;
  written->FindRepeats(list_items, &later_copy);
  TPlan plan;
  plan.reserve((run.update ? old_directory.size() : 0) + files.size());
  std::vector<bool> taken(files.size(), false);
  TDosTimes times, later_times;
  if (run.update) {
    // Each source file matches one old entry at most: a path listed twice
    // is written once, and only its first listing takes part. Files by
    // the hash of their stored key in an open table, filled in list order,
    // so that along one probe sequence the files of one key come in list
    // order; a key is made again to confirm a match rather than kept, so a
    // large archive needs neither a node nor a key per file.
    struct TSlot {
      uint32_t file_plus_one;  // 0: free
      uint32_t tag;            // the high half of the key's hash
    };
    size_t slots = 16;
    while (slots < files.size() + files.size() / 2) slots <<= 1;
    const size_t mask = slots - 1;
    std::vector<TSlot, platform::TLargeAllocator<TSlot>> table(slots, TSlot{0, 0});
    const std::hash<std::string_view> hash;
    // A large table is far from the caches: the slot of the key a few
    // places on is fetched ahead, so that the waits for memory overlap.
    constexpr size_t kFetchAhead = 16;
    // Keys are made and hashed, and looked up, on the threads in ranges,
    // each range with its own folder cache.
    constexpr size_t kRange = 4096;
    auto each_range = [&](size_t n, const std::function<void(size_t, size_t)>& fn) {
      if (threads)
        threads->ForRanges(n, kRange, fn);
      else
        fn(0, n);
    };
    {
      std::vector<size_t, platform::TLargeAllocator<size_t>> hashes(files.size());
      each_range(files.size(), [&](size_t begin, size_t end) {
        TStoredKeys range_keys(zip);
        std::string key;
        for (size_t i = begin; i < end; ++i) {
          if (later_copy[i]) continue;
          range_keys.KeyOfPath(files[i], &key);
          hashes[i] = hash(key);
        }
      });
      for (size_t i = 0; i < files.size(); ++i) {
        if (i + kFetchAhead < files.size()) __builtin_prefetch(&table[hashes[i + kFetchAhead] & mask], 1);
        if (later_copy[i]) continue;
        const size_t h = hashes[i];
        size_t at = h & mask;
        while (table[at].file_plus_one != 0) at = (at + 1) & mask;
        table[at] = {static_cast<uint32_t>(i + 1), static_cast<uint32_t>(static_cast<uint64_t>(h) >> 32)};
      }
    }
    // The first file of each old entry's key along its probe sequence,
    // taken or not: when it is not taken yet it is the match; when an
    // earlier entry of the same name took it, the sequence is walked again
    // below for one that is free.
    std::string key;
    auto first_free = [&](TStoredKeys& k, std::string_view old_key, size_t h, bool skip_taken) {
      const auto tag = static_cast<uint32_t>(static_cast<uint64_t>(h) >> 32);
      for (size_t at = h & mask; table[at].file_plus_one != 0; at = (at + 1) & mask) {
        const size_t file = table[at].file_plus_one - 1;
        if (table[at].tag != tag || (skip_taken && taken[file])) continue;
        k.KeyOfPath(files[file], &key);
        if (key == old_key) return file;
      }
      return SIZE_MAX;
    };
    std::vector<size_t, platform::TLargeAllocator<size_t>> first(old_directory.size());
    each_range(old_directory.size(), [&](size_t begin, size_t end) {
      TStoredKeys range_keys(zip);
      std::string range_key;
      for (size_t o = begin; o < end; ++o) {
        const std::string_view old_key = old_directory.Key(old_directory[o]);
        const size_t h = hash(old_key);
        first[o] = SIZE_MAX;
        const auto tag = static_cast<uint32_t>(static_cast<uint64_t>(h) >> 32);
        for (size_t at = h & mask; table[at].file_plus_one != 0; at = (at + 1) & mask) {
          const size_t file = table[at].file_plus_one - 1;
          if (table[at].tag != tag) continue;
          range_keys.KeyOfPath(files[file], &range_key);
          if (range_key == old_key) {
            first[o] = file;
            break;
          }
        }
      }
    });
    for (size_t o = 0; o < old_directory.size(); ++o) {
      const TOldEntry& old = old_directory[o];
      run.CheckCancel();
      size_t match = first[o];
      if (match != SIZE_MAX && taken[match])
        match = first_free(keys, old_directory.Key(old), hash(old_directory.Key(old)), true);
      TPlanItem item;
      item.old = &old;
      if (match == SIZE_MAX) {
        item.kind = TKind::kKeep;
        plan.push_back(item);
        continue;
      }
      taken[match] = true;
      const std::string& path = files[match];
      const bool folder = path.back() == '/';
      TListedFacts& info = facts[match];
      if (!info.stat_known) {
        platform::TDirEntry st;
        const std::string bare = folder && path.size() > 1 ? path.substr(0, path.size() - 1) : path;
        info.stat_known = platform::StatPath(bare, &st).ok();
        info.size = folder ? 0 : st.size;
        info.mtime_ns = st.mtime_ns;
      }
      bool replace = zip.ZipAction == TZipAction::zaReplace;
      // Any other time (a restored older copy too) or size is another
      // version: a change within one two-second slot shows in the size.
      // Some writers round up to the next two seconds, others down.
      if (!replace && info.stat_known) {
        const uint32_t t = old_directory.DosTime(old);
        const bool same_time =
            t == times.Of(info.mtime_ns) || t == later_times.Of(info.mtime_ns + 2000000000);
        replace = !same_time || (!folder && old.uncompressed_size != static_cast<uint64_t>(info.size));
      }
      if (replace) {
        // A replacement that is then left out keeps the old entry: nothing
        // that was in the archive is lost because a file could not be read.
        item.kind = TKind::kReplace;
        item.file = static_cast<uint32_t>(match);
        plan.push_back(item);
        continue;
      }
      if (zip.Dispose && !folder) dispose->push_back(path);
      written->Mark(match);  // the archive holds it already
      if (info.stat_known && !folder)
        run.total -= std::min<uint64_t>(run.total, static_cast<uint64_t>(info.size));
      run.total += old.compressed_size;
      item.kind = TKind::kKeep;
      plan.push_back(item);
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (taken[i] || files[i].empty()) continue;
    TPlanItem item;
    item.kind = TKind::kNew;
    item.file = static_cast<uint32_t>(i);
    plan.push_back(item);
  }
  return plan;
}

}  // namespace zem::zip
