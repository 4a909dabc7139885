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

std::vector<TPlanItem> BuildPlan(TZipRun& run, TStoredKeys& keys, const std::vector<std::string>& files,
                                 std::vector<TListedFacts>& facts, size_t list_items,
                                 const TOldDirectory& old_directory, TWrittenFiles* written,
                                 std::vector<std::string>* dispose) {
  using TKind = TPlanItem::TKind;
  const TVCLZip& zip = run.zip;
  // One item of the list can reach each path once only.
  std::vector<bool> later_copy;
  written->FindRepeats(list_items, &later_copy);
  std::vector<TPlanItem> plan;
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
    std::vector<TSlot> table(slots, TSlot{0, 0});
    const std::hash<std::string_view> hash;
    std::string key;
    for (size_t i = 0; i < files.size(); ++i) {
      if (later_copy[i]) continue;
      keys.KeyOfPath(files[i], &key);
      const size_t h = hash(key);
      size_t at = h & mask;
      while (table[at].file_plus_one != 0) at = (at + 1) & mask;
      table[at] = {static_cast<uint32_t>(i + 1), static_cast<uint32_t>(static_cast<uint64_t>(h) >> 32)};
    }
    for (const TOldEntry& old : old_directory) {
      run.CheckCancel();
      size_t match = SIZE_MAX;
      const std::string_view old_key = old_directory.Key(old);
      const size_t h = hash(old_key);
      const auto tag = static_cast<uint32_t>(static_cast<uint64_t>(h) >> 32);
      for (size_t at = h & mask; table[at].file_plus_one != 0; at = (at + 1) & mask) {
        const size_t file = table[at].file_plus_one - 1;
        if (table[at].tag != tag || taken[file]) continue;
        keys.KeyOfPath(files[file], &key);
        if (key == old_key) {
          match = file;
          break;
        }
      }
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
        const bool same_time = t == times.Of(info.mtime_ns) || t == later_times.Of(info.mtime_ns + 2000000000);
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
