/*
 * Expands a list of files, folder entries and wildcard masks into the paths to pack, with the
 * facts seen of each. Expand takes named items at once and leaves masks for the end; ExpandMask
 * finds the folders a mask means, and SearchFolder walks them depth first. Named and walked files
 * alike must pass AcceptFile, which raises the skip events and adds up the bytes to read. Prefetch
 * may run earlier to start the listings, but not after Expand, which discards the lister.
 */
#include "zip/zip_search.h"

#include "platform/file_stream.h"
#include "zip/zip_folders.h"
#include "zip/zip_reads.h"
#include "zip/zip_text.h"

namespace zem::zip {

namespace {

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

}  // namespace

TZipSearch::TZipSearch(TZipRun& run, TStoredKeys& keys, TReadAhead* threads)
    : run_(run), zip_(run.zip), keys_(keys) {
  // The lister gets the walk's own rule for entering folders, so that it need not list ahead what
  // the walk would pass by.
  lister_ = std::make_unique<TFolderLister>(threads, [&zip = zip_](const platform::TDirEntry& e) {
    return EntersFolder(zip, e, /*recurse=*/true);
  });
}

// Defined here because TFolderLister is only declared in the header, and unique_ptr needs the
// whole type to delete it.
TZipSearch::~TZipSearch() = default;

bool TZipSearch::EntersFolder(const TVCLZip& zip, const platform::TDirEntry& e, bool recurse) {
  // A link to a folder is never entered: no loops, no walking out.
  return recurse && e.is_dir && !e.is_link && (!e.hidden || zip.IncludeHiddenFiles);
}

bool TZipSearch::Excluded(const std::string& path) const {
  for (const std::string& mask : zip_.ExcludeList)
    if (ZipMaskMatch(mask, mask.find('/') != std::string::npos ? path : NamePart(path))) return true;
  return false;
}

void TZipSearch::SpecialFile(const std::string& path, platform::TSpecialKind kind) const {
  // An excluded one is not missed, so nothing is said of it.
  if (kind != platform::TSpecialKind::kNone && !Excluded(path) && run_.zip.OnSpecialFile)
    run_.zip.OnSpecialFile(run_.zip, path, kind);
}

// The order of the tests decides which reason is told: an excluded file is reported as such even
// if it would fail a later test too. The size is added on acceptance only, so this is called once
// for each file that is to be listed.
bool TZipSearch::AcceptFile(const std::string& path, int64_t size) {
  if (Excluded(path)) {
    run_.Skip(TSkipReason::srExcludeList, path);
    return false;
  }
  run_.CheckCancel();
  // The archive does not pack itself, and no event tells of it.
  if (path == zip_.ZipName()) return false;
  if (zip_.SkipIfArchiveBitNotSet && !platform::HasArchiveAttribute(path)) {
    run_.Skip(TSkipReason::srArchiveBitNotSet, path);
    return false;
  }
  if (zip_.ZipAction == TZipAction::zaFreshen && run_.update &&
      freshen_names_.count(keys_.KeyOfPath(path)) == 0) {
    run_.Skip(TSkipReason::srNoFileToFreshen, path);
    return false;
  }
  run_.total += static_cast<uint64_t>(size);
  return true;
}

void TZipSearch::SearchFolder(const std::string& folder, const std::string& name_mask, bool recurse,
                              TFound* out) {
  std::vector<platform::TDirEntry> entries;
  std::vector<std::string> paths;
  // A folder that cannot be listed is passed over without an event, and the walk goes on.
  if (!lister_->List(folder, recurse, &entries, &paths).ok()) return;
  for (size_t i = 0; i < entries.size(); ++i) {
    const platform::TDirEntry& e = entries[i];
    std::string full = std::move(paths[i]);
    if (e.hidden && !zip_.IncludeHiddenFiles) continue;
    if (e.is_dir) {
      // The name mask is not applied to folders: "*.txt" still descends into "docs".
      if (!EntersFolder(zip_, e, recurse)) continue;
      // The folder's own entry goes in before its contents, with a trailing "/" and size 0.
      if (zip_.AddDirEntriesOnRecurse) out->Add(full + "/", 0, e.mtime_ns, true);
      SearchFolder(full, name_mask, recurse, out);
      continue;
    }
    if (e.is_special || e.dangling) {
      // Special files and dangling links are never packed; they are reported only if the mask
      // would have picked them.
      if (ZipMaskMatch(name_mask, e.name)) SpecialFile(full, e.special);
      continue;
    }
    if (e.read_only && !zip_.IncludeReadOnlyFiles) continue;
    if (!ZipMaskMatch(name_mask, e.name)) continue;
    if (!zip_.IncludeArchiveFiles && platform::HasArchiveAttribute(full)) continue;
    if (AcceptFile(full, e.size)) out->Add(std::move(full), e.size, e.mtime_ns, true);
  }
}

void TZipSearch::SplitMask(const std::string& mask_in, std::string* folder, std::string* name,
                           bool* recurse) const {
  std::string mask = mask_in;
  *recurse = zip_.Recurse;
  if (!mask.empty() && mask[0] == '|') {
    *recurse = false;
    mask.erase(0, 1);
  } else if (!mask.empty() && mask[0] == '>') {
    *recurse = true;
    mask.erase(0, 1);
  }
  *folder = FolderPart(mask);
  *name = NamePart(mask);
  if (folder->empty()) *folder = zip_.RootDir;
  if (*name == "*.*") *name = "*";
  // The size test keeps the root: "/" must not become empty.
  if (!folder->empty() && folder->size() > 1 && folder->back() == '/') folder->pop_back();
}

void TZipSearch::Prefetch(const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    if (item.empty() || item.back() == '/' || !HasWildcard(item)) continue;
    std::string folder, name;
    bool recurse = false;
    SplitMask(item, &folder, &name, &recurse);
    // A folder part with wildcards names no folder yet; ExpandMask has to match its levels first.
    if (!HasWildcard(folder)) lister_->Prefetch(folder.empty() ? "." : folder, recurse);
  }
}

void TZipSearch::ExpandMask(const std::string& mask_in, TFound* out) {
  std::string folder, name;
  bool recurse = false;
  SplitMask(mask_in, &folder, &name, &recurse);

  // Wildcards in the folder part are matched level by level.
  std::vector<std::string> folders;
  if (!HasWildcard(folder)) {
    folders.push_back(folder.empty() ? "." : folder);
  } else {
    std::vector<std::string> parts;
    size_t pos = 0;
    // The <= also takes in an empty last part; pos then ends one past the size, which stops the
    // loop.
    while (pos <= folder.size()) {
      size_t slash = folder.find('/', pos);
      if (slash == std::string::npos) slash = folder.size();
      parts.push_back(folder.substr(pos, slash - pos));
      pos = slash + 1;
    }
    // An absolute path starts with an empty part: "/data/x*" splits into "", "data" and "x*", so
    // matching begins at "/".
    folders.push_back(parts[0].empty() ? "/" : parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
      if (parts[i].empty()) continue;
      std::vector<std::string> next;
      for (const std::string& f : folders) {
        if (!HasWildcard(parts[i])) {
          std::string candidate = JoinPath(f, parts[i]);
          if (platform::IsDirectory(candidate)) next.push_back(candidate);
          continue;
        }
        std::vector<platform::TDirEntry> entries;
        if (!platform::ListFolder(f, &entries).ok()) continue;
        for (const auto& e : entries)
          if (e.is_dir && !e.is_link && ZipMaskMatch(parts[i], e.name)) next.push_back(JoinPath(f, e.name));
      }
      // Each level starts from the folders the one before matched; if none did, the list stays
      // empty to the end.
      folders.swap(next);
    }
  }
  bool any = false;
  for (const std::string& f : folders) {
    if (!platform::IsDirectory(f)) continue;
    any = true;
    SearchFolder(f, name, recurse, out);
  }
  // Told only when no folder was found; a folder that holds no matching file raises nothing here.
  if (!any && run_.zip.OnNoSuchFile) run_.zip.OnNoSuchFile(run_.zip, mask_in);
}

void TZipSearch::Expand(std::vector<std::string>* items, const TOldDirectory& old_directory,
                        TFactsList* facts) {
  run_.total = 0;
  if (zip_.ZipAction == TZipAction::zaFreshen && run_.update) {
    for (const TOldEntry& h : old_directory) {
      std::string name(old_directory.Name(h));
      freshen_names_.insert(keys_.KeyOfPath("/" + name).empty() ? std::string() : std::move(name));
    }
  }
  TFound result;
  // An update finds mostly the files it found before.
  result.paths.reserve(old_directory.size() + items->size());
  result.facts.reserve(old_directory.size() + items->size());
  std::vector<std::string> masks;
  for (const std::string& item : *items) {
    if (!item.empty() && item.back() == '/') {
      // Taken as given, without a look at the disk, hence stat_known is false.
      result.Add(item, 0, 0, false);
    } else if (HasWildcard(item)) {
      // Put off until the loop ends, so named files and folder entries come before whatever the
      // masks find.
      masks.push_back(item);
    } else {
      // Only a bare name is looked up in RootDir; an item with a "/" is used as it stands.
      std::string path = item.find('/') == std::string::npos ? JoinPath(zip_.RootDir, item) : item;
      platform::TDirEntry st;
      const bool found = platform::StatPath(path, &st).ok();
      if (found && st.special != platform::TSpecialKind::kNone) {
        SpecialFile(path, st.special);
        continue;
      }
      if (!found || st.is_dir || st.is_special || st.dangling) {
        // Exclusion is told before absence, as a listed file is matched first.
        if (Excluded(path))
          run_.Skip(TSkipReason::srExcludeList, path);
        else if (run_.zip.OnNoSuchFile)
          run_.zip.OnNoSuchFile(run_.zip, path);
        continue;
      }
      if (AcceptFile(path, st.size)) result.Add(std::move(path), st.size, st.mtime_ns, true);
    }
  }
  for (const std::string& mask : masks) ExpandMask(mask, &result);
  lister_.reset();  // what was listed ahead and not asked for goes
  // Both lists were filled together by Add, so facts[i] belongs to items[i] after the swaps.
  items->swap(result.paths);
  facts->swap(result.facts);
}

}  // namespace zem::zip
