#include "zip/vcl_zip.h"

#include <ctime>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <unordered_set>

#include "platform/dir_list.h"
#include "platform/file_stream.h"
#include "zip/zip_stream.h"
#include "zip/zip_text.h"

namespace zem::zip {

using platform::Status;

namespace {

constexpr size_t kStoredBlock = 32768;
constexpr size_t kDeflateBlock = 65535;
constexpr size_t kCrcPassBlock = 8192;
constexpr size_t kCopyBlock = 16384;
constexpr int kMaxEntryAttempts = 3;

[[noreturn]] void ThrowWrite(const Status& st) {
  if (st.code() == ENOSPC || st.code() == EDQUOT || st.code() == EFBIG) throw ENotEnoughRoom();
  if (st.code() == kDeflateFailed) throw EZCompressionError();
  throw EWriteError(st.message());
}

void Check(const Status& st) {
  if (!st.ok()) ThrowWrite(st);
}

[[noreturn]] void ThrowRead(const Status& st) {
  throw EReadError("Could not read source file: " + st.message());
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string NamePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderOfPath(const std::string& path) {
  std::string f = FolderPart(path);
  if (f.size() > 1) f.pop_back();
  return f.empty() ? "." : f;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool SameNameNoCase(const std::string& a, const std::string& b) { return LowerName(a) == LowerName(b); }

uint32_t AttributesOf(const platform::TDirEntry& e, const std::string& path) {
  uint32_t a = 0;
  if (e.read_only) a |= kAttrReadOnly;
  if (e.hidden) a |= kAttrHidden;
  if (e.is_dir) a |= kAttrDirectory;
  else if (platform::HasArchiveAttribute(path)) a |= kAttrArchive;
  return a;
}

// The name bytes of a new entry and the flag that says how they are coded.
std::string EncodeName(const std::string& full, bool oem, uint16_t* flags) {
  size_t skip = 0;
  while (skip < full.size() && full[skip] == '/') ++skip;  // never an absolute name
  std::string name = full.substr(skip);
  if (oem) return Utf8ToCp866(name);
  if (!IsAscii(name) && IsValidUtf8(name)) *flags |= kFlagUtf8;
  return name;
}

}  // namespace

uint32_t DosDateTime(int64_t mtime_ns) {
  time_t secs = static_cast<time_t>(mtime_ns / 1000000000);
  struct tm tm {};
  if (localtime_r(&secs, &tm) == nullptr || tm.tm_year < 80) return (1u << 5 | 1u) << 16;
  if (tm.tm_year > 207) tm.tm_year = 207;
  uint32_t date = static_cast<uint32_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  uint32_t tim = static_cast<uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return date << 16 | tim;
}

// ---- TZipHeaderInfo, TSortedZip ---------------------------------------------------------

void TZipHeaderInfo::SetFilename(const std::string& name) {
  filename_ = name;
  filename_length_ = static_cast<uint16_t>(directory_.size() + filename_.size());
}

void TZipHeaderInfo::SetDirectory(const std::string& folder) {
  directory_ = folder;
  if (!directory_.empty() && directory_.back() != '/') directory_ += '/';
  filename_length_ = static_cast<uint16_t>(directory_.size() + filename_.size());
}

std::string StoredNameKey(const std::string& name) {
  size_t skip = 0;
  while (skip < name.size() && name[skip] == '/') ++skip;
  return LowerName(name.substr(skip));
}

void TSortedZip::SetSortMode(TZipSortMode mode) {
  mode_ = mode;
  sorted_ = false;
}

void TSortedZip::Add(std::shared_ptr<TZipHeaderInfo> item) {
  by_name_.emplace(StoredNameKey(item->FullName()), item.get());
  items_.push_back(std::move(item));
  sorted_ = mode_ == TZipSortMode::ByNone;
}

const std::shared_ptr<TZipHeaderInfo>& TSortedZip::Item(size_t i) {
  if (!sorted_) Sort();
  return items_.at(i);
}

TZipHeaderInfo* TSortedZip::FindName(const std::string& name) const {
  auto range = by_name_.equal_range(StoredNameKey(name));
  TZipHeaderInfo* first = nullptr;
  // The first one added: scan the few equal names for the earliest.
  for (auto it = range.first; it != range.second; ++it) {
    for (const auto& p : items_) {
      if (p.get() == it->second) {
        if (!first) first = it->second;
        break;
      }
    }
    if (first) break;
  }
  return first;
}

void TSortedZip::Clear() {
  items_.clear();
  by_name_.clear();
  sorted_ = true;
}

void TSortedZip::Sort() {
  using P = std::shared_ptr<TZipHeaderInfo>;
  auto rate = [](const P& h) {
    return h->uncompressed_size == 0 ? 0.0
                                     : 1.0 - static_cast<double>(h->compressed_size) /
                                                 static_cast<double>(h->uncompressed_size);
  };
  switch (mode_) {
    case TZipSortMode::ByNone:
      break;
    case TZipSortMode::ByName:
      std::stable_sort(items_.begin(), items_.end(), [](const P& a, const P& b) {
        return StoredNameKey(a->FullName()) < StoredNameKey(b->FullName());
      });
      break;
    case TZipSortMode::ByFileName:
      std::stable_sort(items_.begin(), items_.end(), [](const P& a, const P& b) {
        return LowerName(a->filename()) < LowerName(b->filename());
      });
      break;
    case TZipSortMode::ByDirectoryName:
      std::stable_sort(items_.begin(), items_.end(), [](const P& a, const P& b) {
        return LowerName(a->directory()) < LowerName(b->directory());
      });
      break;
    case TZipSortMode::ByDate:
      std::stable_sort(items_.begin(), items_.end(),
                       [](const P& a, const P& b) { return a->last_mod_time < b->last_mod_time; });
      break;
    case TZipSortMode::ByCompressedSize:
      std::stable_sort(items_.begin(), items_.end(), [](const P& a, const P& b) {
        return a->compressed_size < b->compressed_size;
      });
      break;
    case TZipSortMode::ByUnCompressedSize:
      std::stable_sort(items_.begin(), items_.end(), [](const P& a, const P& b) {
        return a->uncompressed_size < b->uncompressed_size;
      });
      break;
    case TZipSortMode::ByRate:
      std::stable_sort(items_.begin(), items_.end(),
                       [&](const P& a, const P& b) { return rate(a) < rate(b); });
      break;
  }
  sorted_ = true;
}

// ---- TVCLUnZip -------------------------------------------------------------------------------

void TVCLUnZip::SetZipName(const std::string& name) {
  if (!SameNameNoCase(name, zip_name_)) {
    directory_.clear();
    directory_read_ = false;
    end_central_ = TEndCentral();
  }
  zip_name_ = name;
}

std::string TVCLUnZip::DecodeStoredName(const TDirectoryEntry& e) const {
  const std::string& raw = e.header.name;
  if (e.header.flags & kFlagUtf8) return raw;
  if (OEMConvert && (e.header.version_made_by >> 8) == 0) return Cp866ToUtf8(raw);
  return raw;
}

void TVCLUnZip::ReadDirectory(const platform::TReadFile& file) {
  directory_.clear();
  directory_read_ = false;
  TFileSource source(file);
  TZipDirectory dir;
  ReadZipDirectory(source, &dir);
  for (const TDirectoryEntry& e : dir.entries) {
    auto h = std::make_shared<TZipHeaderInfo>();
    const TCentralFileHeader& c = e.header;
    h->version_made_by = c.version_made_by;
    h->version_needed = c.version_needed;
    h->flags = c.flags;
    h->compression_method = c.method;
    h->last_mod_time = c.dos_time;
    h->crc32 = c.crc32;
    h->compressed_size = e.compressed_size;
    h->uncompressed_size = e.uncompressed_size;
    h->disk_number_start = e.disk_start;
    h->internal_attributes = c.internal_attr;
    h->external_attributes = c.external_attr;
    h->relative_offset = e.local_offset;
    h->old_offset = e.local_offset;
    h->file_comment = c.comment;
    h->central_extra = StripZip64Extra(c.extra);
    h->stored_name = c.name;
    std::string name = DecodeStoredName(e);
    h->SetDirectory(FolderPart(name));
    h->SetFilename(NamePart(name));
    directory_.push_back(std::move(h));
  }
  end_central_ = TEndCentral();
  end_central_.end = dir.end;
  end_central_.zip64 = dir.zip64;
  end_central_.end64 = dir.end64;
  old_offset_shift_ = dir.offset_shift;
  old_cd_position_ = dir.cd_position;
  directory_read_ = true;
}

// ---- TVCLZip settings ---------------------------------------------------------------------------

void TVCLZip::SetStorePaths(bool v) {
  store_paths_ = v;
  if (!v) {
    store_volumes_ = false;
    relative_paths_ = false;
  }
}

void TVCLZip::SetStoreVolumes(bool v) {
  store_volumes_ = v;
  if (v) store_paths_ = true;
}

void TVCLZip::SetRelativePaths(bool v) {
  relative_paths_ = v;
  if (v) {
    store_paths_ = true;
    Recurse = true;
  }
}

std::string TVCLZip::GetStoredPath(const std::string& file) const {
  if (!store_paths_) return std::string();
  std::string folder = FolderPart(file);
  if (relative_paths_) {
    std::string root = RootDir;
    if (!root.empty() && root.back() != '/') root += '/';
    if (!root.empty() && folder.size() >= root.size() &&
        SameNameNoCase(folder.substr(0, root.size()), root))
      folder.erase(0, root.size());
  } else if (!store_volumes_ && !folder.empty() && folder[0] == '/') {
    folder.erase(0, 1);
  }
  return folder;
}

std::string RelativeToSourceFolder(const std::string& folder,
                                   const std::vector<std::string>& source_folders,
                                   bool exact_search) {
  const std::string lower = LowerName(folder);
  for (const std::string& sf : source_folders) {
    if (sf.empty()) continue;
    const std::string lsf = LowerName(sf);
    bool found = exact_search ? folder.find(sf) != std::string::npos
                              : lower.find(lsf) != std::string::npos;
    if (!found) continue;
    // Lower-casing keeps byte lengths, so positions in lower fit folder.
    std::string out;
    size_t pos = 0;
    for (;;) {
      size_t at = lower.find(lsf, pos);
      if (at == std::string::npos) break;
      out.append(folder, pos, at - pos);
      pos = at + lsf.size();
    }
    out.append(folder, pos, std::string::npos);
    return out;
  }
  return folder;
}

std::string TArhVCLZip::GetStoredPath(const std::string& file) const {
  std::string base = TVCLZip::GetStoredPath(file);
  if (StoreFullPathOnCopy || !StorePaths()) return base;
  return RelativeToSourceFolder(FolderPart(file), SourceFolders, false);
}

// ---- One run -------------------------------------------------------------------------------

struct TVCLZip::TRun {
  bool update = false;
  uint64_t total = 0;
  uint64_t done = 0;
  int count = 0;
  std::vector<std::string> dispose;
  std::unique_ptr<TArchiveFile> out;
  bool out_created = false;
  platform::TReadFile old;
  platform::TDirEntry old_stat;
  TSortedZip by_name{TZipSortMode::ByName};
  TSortedZip by_insert{TZipSortMode::ByNone};
  std::unordered_set<std::string> freshen_names;  // stored keys of the old archive
  std::vector<uint8_t> buf;
  std::unique_ptr<TDeflateStage> deflate;  // reused from entry to entry
};

void TVCLZip::CheckCancel() {
  if (cancel_.load()) throw EUserCanceled();
}

void TVCLZip::Progress(TRun& run, uint64_t bytes) {
  run.done += bytes;
  if (!OnTotalPercentDone) return;
  int percent = 0;
  if (run.total > 0) {
    double p = std::round(static_cast<double>(run.done) * 100.0 / static_cast<double>(run.total));
    percent = static_cast<int>(std::min(100.0, p));
  }
  OnTotalPercentDone(*this, percent);
}

void TVCLZip::Skip(TSkipReason reason, const std::string& fname) {
  bool retry = false;
  if (OnSkippingFile) OnSkippingFile(*this, reason, fname, -1, retry);
}

std::string TVCLZip::StoredKeyOfPath(const std::string& path) const {
  std::string name = GetStoredPath(path) + NamePart(path);
  if (OEMConvert) name = Cp866ToUtf8(Utf8ToCp866(name));
  return StoredNameKey(name);
}

bool TVCLZip::AcceptFile(TRun& run, const std::string& path, int64_t size, bool quiet_skip) {
  (void)quiet_skip;
  for (const std::string& mask : ExcludeList) {
    bool hit = mask.find('/') != std::string::npos ? ZipMaskMatch(mask, path)
                                                   : ZipMaskMatch(mask, NamePart(path));
    if (hit) {
      Skip(TSkipReason::srExcludeList, path);
      return false;
    }
  }
  CheckCancel();
  if (SameNameNoCase(path, zip_name_)) return false;
  if (SkipIfArchiveBitNotSet && !platform::HasArchiveAttribute(path)) {
    Skip(TSkipReason::srArchiveBitNotSet, path);
    return false;
  }
  if (ZipAction == TZipAction::zaFreshen && run.update &&
      run.freshen_names.count(StoredKeyOfPath(path)) == 0) {
    Skip(TSkipReason::srNoFileToFreshen, path);
    return false;
  }
  run.total += static_cast<uint64_t>(size);
  return true;
}

void TVCLZip::SearchFolder(TRun& run, const std::string& folder, const std::string& name_mask,
                           bool recurse, std::vector<std::string>* out) {
  std::vector<platform::TDirEntry> entries;
  if (!platform::ListFolder(folder, &entries).ok()) return;
  for (const platform::TDirEntry& e : entries) {
    const std::string full = Join(folder, e.name);
    if (e.hidden && !IncludeHiddenFiles) continue;
    if (e.is_dir) {
      // A link to a folder is never entered: no loops, no walking out.
      if (e.is_link || !recurse) continue;
      if (AddDirEntriesOnRecurse) out->push_back(full + "/");
      SearchFolder(run, full, name_mask, recurse, out);
      continue;
    }
    if (e.is_special || e.dangling) continue;
    if (e.read_only && !IncludeReadOnlyFiles) continue;
    if (!ZipMaskMatch(name_mask, e.name)) continue;
    if (!IncludeArchiveFiles && platform::HasArchiveAttribute(full)) continue;
    if (AcceptFile(run, full, e.size, false)) out->push_back(full);
  }
}

void TVCLZip::ExpandMask(TRun& run, const std::string& mask_in, std::vector<std::string>* out) {
  std::string mask = mask_in;
  bool recurse = Recurse;
  if (!mask.empty() && mask[0] == '|') {
    recurse = false;
    mask.erase(0, 1);
  } else if (!mask.empty() && mask[0] == '>') {
    recurse = true;
    mask.erase(0, 1);
  }
  std::string folder = FolderPart(mask);
  std::string name = NamePart(mask);
  if (folder.empty()) folder = RootDir;
  if (name == "*.*") name = "*";
  if (!folder.empty() && folder.size() > 1 && folder.back() == '/') folder.pop_back();

  // Wildcards in the folder part are matched level by level.
  std::vector<std::string> folders;
  if (!HasWildcard(folder)) {
    folders.push_back(folder.empty() ? "." : folder);
  } else {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= folder.size()) {
      size_t slash = folder.find('/', pos);
      if (slash == std::string::npos) slash = folder.size();
      parts.push_back(folder.substr(pos, slash - pos));
      pos = slash + 1;
    }
    folders.push_back(parts[0].empty() ? "/" : parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
      if (parts[i].empty()) continue;
      std::vector<std::string> next;
      for (const std::string& f : folders) {
        if (!HasWildcard(parts[i])) {
          std::string candidate = Join(f, parts[i]);
          if (platform::IsDirectory(candidate)) next.push_back(candidate);
          continue;
        }
        std::vector<platform::TDirEntry> entries;
        if (!platform::ListFolder(f, &entries).ok()) continue;
        for (const auto& e : entries)
          if (e.is_dir && !e.is_link && ZipMaskMatch(parts[i], e.name)) next.push_back(Join(f, e.name));
      }
      folders.swap(next);
    }
  }
  bool any = false;
  for (const std::string& f : folders) {
    if (!platform::IsDirectory(f)) continue;
    any = true;
    SearchFolder(run, f, name, recurse, out);
  }
  if (!any && OnNoSuchFile) OnNoSuchFile(*this, mask_in);
}

void TVCLZip::ExpandFilesList(TRun& run) {
  run.total = 0;
  if (ZipAction == TZipAction::zaFreshen && run.update) {
    for (const auto& h : directory_) run.freshen_names.insert(StoredNameKey(h->FullName()));
  }
  std::vector<std::string> result, masks;
  for (const std::string& item : FilesList) {
    if (!item.empty() && item.back() == '/') {
      result.push_back(item);
    } else if (HasWildcard(item)) {
      masks.push_back(item);
    } else {
      std::string path = item.find('/') == std::string::npos ? Join(RootDir, item) : item;
      platform::TDirEntry st;
      if (!platform::StatPath(path, &st).ok() || st.is_dir || st.is_special || st.dangling) {
        // Exclusion is told before absence, as a listed file is matched first.
        bool excluded = false;
        for (const std::string& mask : ExcludeList)
          if (ZipMaskMatch(mask, mask.find('/') != std::string::npos ? path : NamePart(path)))
            excluded = true;
        if (excluded)
          Skip(TSkipReason::srExcludeList, path);
        else if (OnNoSuchFile)
          OnNoSuchFile(*this, path);
        continue;
      }
      if (AcceptFile(run, path, st.size, false)) result.push_back(path);
    }
  }
  for (const std::string& mask : masks) ExpandMask(run, mask, &result);
  FilesList.swap(result);
}

// ---- Writing entries ----------------------------------------------------------------------

bool TVCLZip::WriteEntry(TRun& run, const std::string& path) {
  auto h = std::make_shared<TZipHeaderInfo>();
  h->version_made_by = OEMConvert ? 50 : 0x0B14;
  const bool is_folder = !path.empty() && path.back() == '/';
  platform::TReadFile src;
  int64_t initial_size = 0;

  if (is_folder) {
    platform::TDirEntry st;
    std::string folder = path.size() > 1 ? path.substr(0, path.size() - 1) : path;
    if (platform::StatPath(folder, &st).ok()) {
      h->last_mod_time = DosDateTime(st.mtime_ns);
      h->external_attributes = AttributesOf(st, folder);
    } else {
      auto now = platform::Now().time_since_epoch();
      h->last_mod_time = DosDateTime(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
      h->external_attributes = kAttrDirectory;
    }
    h->crc32 = 0;
    h->compression_method = 0;
    h->flags = 0;
    h->SetFilename("");
  } else {
    platform::TDirEntry st;
    if (!platform::StatPath(path, &st).ok() || st.dangling || st.is_dir || st.is_special) {
      if (OnNoSuchFile) OnNoSuchFile(*this, path);
      return false;
    }
    h->external_attributes = AttributesOf(st, path);
    for (;;) {
      bool opened = false;
      if (SourceShareMode == TShareMode::smDenyWrite && platform::IsOpenForWriting(path)) {
        opened = false;
      } else {
        opened = src.Open(path).ok();
      }
      if (opened) break;
      bool retry = false;
      if (OnSkippingFile) OnSkippingFile(*this, TSkipReason::srFileOpenError, path, -1, retry);
      if (!retry) return false;
    }
    int64_t mtime = st.mtime_ns;
    (void)src.ModTime(&mtime);
    h->last_mod_time = DosDateTime(mtime);
    if (!src.Size(&initial_size).ok()) initial_size = st.size;
    h->uncompressed_size = static_cast<uint64_t>(initial_size);
    h->SetFilename(NamePart(path));
  }
  h->SetDirectory(GetStoredPath(path));
  h->relative_offset = static_cast<uint64_t>(run.out->Position());
  h->internal_attributes = 0;
  h->disk_number_start = 0;

  if (run.by_name.FindName(h->FullName()) != nullptr) {
    Skip(TSkipReason::srNoOverwrite, path);
    return false;
  }
  bool skip = false;
  if (OnStartZip) OnStartZip(*this, path, *h, skip);
  if (skip) {
    Skip(TSkipReason::srSkippedInStartZip, path);
    return false;
  }
  uint16_t name_flags = 0;
  std::string name = EncodeName(h->FullName(), OEMConvert, &name_flags);
  if (name.empty()) return false;  // a nameless entry would break every reader
  h->stored_name = name;

  if (is_folder) {
    h->flags = name_flags;
    h->uncompressed_size = h->compressed_size = 0;
    TLocalFileHeader lh;
    lh.flags = h->flags;
    lh.method = 0;
    lh.dos_time = h->last_mod_time;
    lh.crc32 = 0;
    lh.name = name;
    std::string bytes;
    lh.Serialize(&bytes);
    Check(run.out->Write(bytes.data(), bytes.size()));
    if (DoProcessMessages) CheckCancel();
    if (OnEndZip) OnEndZip(*this, path, 0, 0, 0);
    run.by_name.Add(h);
    run.by_insert.Add(h);
    ++run.count;
    return true;
  }

  const bool encrypt = !Password.empty();
  bool stored = PackLevel <= 0;
  for (const std::string& m : NoCompressList)
    if (ZipMaskMatch(m, NamePart(path))) stored = true;
  h->compression_method = stored ? 0 : 8;
  uint16_t flags = name_flags;
  if (PackLevel <= 2) flags |= 0x0004;
  if (PackLevel >= 8) flags |= 0x0002;
  if (encrypt) flags |= kFlagEncrypted;
  h->flags = flags;
  bool zip64_local = static_cast<uint64_t>(initial_size) >= kMax32;
  const int64_t start = run.out->Position();
  const size_t block = stored ? kStoredBlock : kDeflateBlock;
  if (run.buf.size() < kDeflateBlock) run.buf.resize(kDeflateBlock);

  uint32_t crc = 0;
  uint64_t usize = 0, csize = 0;
  for (int attempt = 1;; ++attempt) {
    uint32_t pre_crc = 0;
    if (encrypt) {
      // The encryption header carries part of the CRC, so it is taken first.
      size_t got = 0;
      do {
        Status st = src.Read(run.buf.data(), kCrcPassBlock, &got);
        if (!st.ok()) ThrowRead(st);
        pre_crc = Crc32Update(pre_crc, run.buf.data(), got);
      } while (got == kCrcPassBlock);
      Status st = src.Seek(0);
      if (!st.ok()) ThrowRead(st);
    }
    TLocalFileHeader lh;
    lh.version_needed = zip64_local ? 45 : 20;
    lh.flags = flags;
    lh.method = h->compression_method;
    lh.dos_time = h->last_mod_time;
    lh.name = name;
    if (zip64_local) {
      TZip64Values z;
      z.has_uncompressed = z.has_compressed = true;
      lh.extra = z.Serialize();
      lh.compressed_size = lh.uncompressed_size = kMax32;
    }
    std::string bytes;
    lh.Serialize(&bytes);
    Check(run.out->Write(bytes.data(), bytes.size()));

    TArchiveSink sink(run.out.get());
    TCountStage counter(&sink);
    TPkCrypt keys(Password);
    if (encrypt) {
      std::string eh = MakeEncryptionHeader(&keys, pre_crc);
      Check(counter.Write(reinterpret_cast<const uint8_t*>(eh.data()), eh.size()));
    }
    std::unique_ptr<TCryptStage> crypt;
    TZipStage* below = &counter;
    if (encrypt) {
      crypt = std::make_unique<TCryptStage>(&counter, keys);
      below = crypt.get();
    }
    if (!stored) {
      if (run.deflate)
        run.deflate->Reset(below);
      else
        run.deflate = std::make_unique<TDeflateStage>(below, PackLevel);
      below = run.deflate.get();
    }
    TCrcStage crc_stage(below);
    for (;;) {
      size_t got = 0;
      Status st = src.Read(run.buf.data(), block, &got);
      if (!st.ok()) ThrowRead(st);
      if (got == 0) break;
      Check(crc_stage.Write(run.buf.data(), got));
      Progress(run, got);
      if (DoProcessMessages) CheckCancel();
      if (got < block) break;
    }
    Check(crc_stage.Close());
    crc = crc_stage.crc();
    usize = crc_stage.count();
    csize = counter.count();

    bool changed = encrypt && crc != pre_crc;
    bool outgrew = !zip64_local && (usize >= kMax32 || csize >= kMax32);
    if (!changed && !outgrew) break;
    // The file changed between the two passes, or grew past what its local
    // header can describe: write the entry again from its start.
    if (attempt >= kMaxEntryAttempts)
      throw EReadError("Could not read source file: " + path + " keeps changing while it is packed");
    if (outgrew) zip64_local = true;
    Check(run.out->TruncateTo(start));
    Status st = src.Seek(0);
    if (!st.ok()) ThrowRead(st);
  }
  src.Close();

  h->crc32 = crc;
  h->uncompressed_size = usize;
  h->compressed_size = csize;
  if (usize < static_cast<uint64_t>(initial_size)) {
    int result = 0;
    if (OnHandleMessage) OnHandleMessage(*this, kIdShrunk, kMsgShrunk, path, 0, result);
  }
  TLocalFileHeader lh;
  lh.version_needed = zip64_local ? 45 : 20;
  lh.flags = flags;
  lh.method = h->compression_method;
  lh.dos_time = h->last_mod_time;
  lh.crc32 = crc;
  lh.name = name;
  if (zip64_local) {
    TZip64Values z;
    z.has_uncompressed = z.has_compressed = true;
    z.uncompressed = usize;
    z.compressed = csize;
    lh.extra = z.Serialize();
    lh.compressed_size = lh.uncompressed_size = kMax32;
  } else {
    lh.compressed_size = static_cast<uint32_t>(csize);
    lh.uncompressed_size = static_cast<uint32_t>(usize);
  }
  std::string bytes;
  lh.Serialize(&bytes);
  Check(run.out->PatchAt(start, bytes));
  h->version_needed = zip64_local ? 45 : 20;

  if (ResetArchiveBitOnZip) (void)platform::ClearArchiveAttribute(path);
  if (OnEndZip)
    OnEndZip(*this, path, static_cast<int64_t>(usize), static_cast<int64_t>(csize), run.out->Position());
  run.by_name.Add(h);
  run.by_insert.Add(h);
  ++run.count;
  if (Dispose) run.dispose.push_back(path);
  return true;
}

void TVCLZip::CopyOldEntry(TRun& run, const std::shared_ptr<TZipHeaderInfo>& old) {
  uint8_t fixed[TLocalFileHeader::kFixedSize];
  size_t got = 0;
  Status st = run.old.ReadAt(static_cast<int64_t>(old->old_offset), fixed, sizeof fixed, &got);
  if (!st.ok()) throw EReadError(st.message());
  if (got != sizeof fixed || Get32(fixed) != kLocalHeaderSig) throw EBadZipFile();
  const uint64_t name_len = Get16(fixed + 26), extra_len = Get16(fixed + 28);
  const uint64_t data_start = old->old_offset + TLocalFileHeader::kFixedSize + name_len + extra_len;
  if (data_start + old->compressed_size > static_cast<uint64_t>(old_cd_position_)) throw EBadZipFile();
  std::string old_extra(extra_len, '\0');
  st = run.old.ReadAt(static_cast<int64_t>(data_start - extra_len), old_extra.data(), extra_len, &got);
  if (!st.ok()) throw EReadError(st.message());
  if (got != extra_len) throw EBadZipFile();

  auto h = std::make_shared<TZipHeaderInfo>(*old);
  h->relative_offset = static_cast<uint64_t>(run.out->Position());
  // A stale ZIP64 block (streamed entries carry zeros there) is rebuilt
  // from the directory's values, the rest of the local extra is kept.
  h->local_extra = StripZip64Extra(old_extra);
  const bool zip64 = h->uncompressed_size >= kMax32 || h->compressed_size >= kMax32;
  // An encrypted entry written with a data descriptor checks its password
  // against the time instead of the CRC; it keeps its descriptor.
  const bool keep_descriptor = (h->flags & kFlagEncrypted) && (h->flags & kFlagDataDescriptor);
  if (!keep_descriptor) h->flags &= static_cast<uint16_t>(~kFlagDataDescriptor);

  TLocalFileHeader lh;
  lh.version_needed = zip64 ? std::max<uint16_t>(h->version_needed, 45) : h->version_needed;
  lh.flags = h->flags;
  lh.method = h->compression_method;
  lh.dos_time = h->last_mod_time;
  lh.crc32 = h->crc32;
  lh.name = h->stored_name;
  lh.extra = h->local_extra;
  if (zip64) {
    TZip64Values z;
    z.has_uncompressed = z.has_compressed = true;
    z.uncompressed = h->uncompressed_size;
    z.compressed = h->compressed_size;
    lh.extra += z.Serialize();
    lh.compressed_size = lh.uncompressed_size = kMax32;
  } else {
    lh.compressed_size = static_cast<uint32_t>(h->compressed_size);
    lh.uncompressed_size = static_cast<uint32_t>(h->uncompressed_size);
  }
  h->local_extra_length = static_cast<uint16_t>(lh.extra.size());
  std::string bytes;
  lh.Serialize(&bytes);
  Check(run.out->Write(bytes.data(), bytes.size()));

  if (run.buf.size() < kDeflateBlock) run.buf.resize(kDeflateBlock);
  uint64_t left = h->compressed_size;
  int64_t at = static_cast<int64_t>(data_start);
  while (left > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(left, kCopyBlock));
    st = run.old.ReadAt(at, run.buf.data(), want, &got);
    if (!st.ok()) throw EReadError(st.message());
    if (got != want) throw EBadZipFile();
    Check(run.out->Write(run.buf.data(), got));
    at += static_cast<int64_t>(got);
    left -= got;
    Progress(run, got);
    if (DoProcessMessages) CheckCancel();
  }
  if (keep_descriptor) {
    std::string dd;
    Put32(&dd, kDataDescriptorSig);
    Put32(&dd, h->crc32);
    if (zip64) {
      Put64(&dd, h->compressed_size);
      Put64(&dd, h->uncompressed_size);
    } else {
      Put32(&dd, static_cast<uint32_t>(h->compressed_size));
      Put32(&dd, static_cast<uint32_t>(h->uncompressed_size));
    }
    Check(run.out->Write(dd.data(), dd.size()));
  }
  run.by_name.Add(h);
  run.by_insert.Add(h);
}

void TVCLZip::ProcessOldEntries(TRun& run) {
  std::unordered_map<std::string, std::vector<size_t>> index;
  for (size_t i = 0; i < FilesList.size(); ++i) index[StoredKeyOfPath(FilesList[i])].push_back(i);
  std::vector<bool> taken(FilesList.size(), false);
  for (const auto& old : directory_) {
    CheckCancel();
    size_t match = SIZE_MAX;
    auto it = index.find(StoredNameKey(old->FullName()));
    if (it != index.end()) {
      for (size_t i : it->second) {
        if (!taken[i]) {
          match = i;
          break;
        }
      }
    }
    if (match == SIZE_MAX) {
      CopyOldEntry(run, old);
      continue;
    }
    const std::string& path = FilesList[match];
    bool replace = ZipAction == TZipAction::zaReplace;
    platform::TDirEntry st;
    bool found = platform::StatPath(path.back() == '/' && path.size() > 1
                                        ? path.substr(0, path.size() - 1)
                                        : path,
                                    &st)
                     .ok();
    if (!replace) replace = found && old->last_mod_time < DosDateTime(st.mtime_ns);
    taken[match] = true;
    if (replace) {
      // A replacement that is then left out keeps the old entry: nothing
      // that was in the archive is lost because a file could not be read.
      if (!WriteEntry(run, path)) CopyOldEntry(run, old);
      continue;
    }
    if (Dispose && path.back() != '/') run.dispose.push_back(path);
    if (found && path.back() != '/') run.total -= std::min<uint64_t>(run.total, static_cast<uint64_t>(st.size));
    run.total += old->compressed_size;
    CopyOldEntry(run, old);
  }
  std::vector<std::string> rest;
  for (size_t i = 0; i < FilesList.size(); ++i)
    if (!taken[i]) rest.push_back(FilesList[i]);
  FilesList.swap(rest);
}

void TVCLZip::WriteCentral(TRun& run) {
  const uint64_t cd_start = static_cast<uint64_t>(run.out->Position());
  std::string buf;
  uint64_t entries = 0;
  for (size_t i = 0; i < run.by_insert.Count(); ++i) {
    const TZipHeaderInfo& h = *run.by_insert.Item(i);
    TZip64Values z;
    z.has_uncompressed = h.uncompressed_size >= kMax32;
    z.has_compressed = h.compressed_size >= kMax32;
    z.has_offset = h.relative_offset >= kMax32;
    z.uncompressed = h.uncompressed_size;
    z.compressed = h.compressed_size;
    z.offset = h.relative_offset;
    TCentralFileHeader c;
    c.version_made_by = h.version_made_by;
    c.version_needed = z.empty() ? h.version_needed : std::max<uint16_t>(h.version_needed, 45);
    c.flags = h.flags;
    c.method = h.compression_method;
    c.dos_time = h.last_mod_time;
    c.crc32 = h.crc32;
    c.compressed_size = z.has_compressed ? kMax32 : static_cast<uint32_t>(h.compressed_size);
    c.uncompressed_size = z.has_uncompressed ? kMax32 : static_cast<uint32_t>(h.uncompressed_size);
    c.disk_start = 0;
    c.internal_attr = h.internal_attributes;
    c.external_attr = h.external_attributes;
    c.local_offset = z.has_offset ? kMax32 : static_cast<uint32_t>(h.relative_offset);
    c.name = h.stored_name;
    c.extra = h.central_extra;
    if (!z.empty()) c.extra += z.Serialize();
    c.comment = h.file_comment;
    c.Serialize(&buf);
    ++entries;
    if (buf.size() >= TArchiveFile::kBufferSize) {
      Check(run.out->Write(buf.data(), buf.size()));
      buf.clear();
    }
  }
  Check(run.out->Write(buf.data(), buf.size()));
  const uint64_t cd_end = static_cast<uint64_t>(run.out->Position());
  const uint64_t cd_size = cd_end - cd_start;
  const bool zip64 = entries >= kMax16 || cd_size >= kMax32 || cd_start >= kMax32;
  std::string tail;
  if (zip64) {
    TZip64EndRecord r;
    r.entries_this_disk = r.entries_total = entries;
    r.cd_size = cd_size;
    r.cd_offset = cd_start;
    r.Serialize(&tail);
    TZip64Locator loc;
    loc.zip64_offset = cd_end;
    loc.Serialize(&tail);
  }
  TEndCentralRecord e;
  e.entries_this_disk = e.entries_total =
      entries >= kMax16 ? kMax16 : static_cast<uint16_t>(entries);
  e.cd_size = cd_size >= kMax32 ? kMax32 : static_cast<uint32_t>(cd_size);
  e.cd_offset = cd_start >= kMax32 ? kMax32 : static_cast<uint32_t>(cd_start);
  // The old comment is kept unless it hides an end record: readers that
  // search backwards would take that one and see a different archive.
  if (run.update) {
    const std::string& comment = end_central_.end.comment;
    if (comment.find("PK\x05\x06") == std::string::npos && comment.find("PK\x06\x07") == std::string::npos)
      e.comment = comment;
  }
  e.Serialize(&tail);
  Check(run.out->Write(tail.data(), tail.size()));
}

void TVCLZip::RemoveStaleTemporaries() const {
  std::vector<std::string> folders = {FolderOfPath(zip_name_)};
  if (!TempPath.empty() && platform::IsDirectory(TempPath))
    folders.push_back(TempPath);
  else
    folders.push_back(platform::SystemTempFolder());
  for (const std::string& folder : folders) {
    std::vector<platform::TDirEntry> entries;
    if (!platform::ListFolder(folder, &entries).ok()) continue;
    for (const auto& e : entries) {
      if (e.is_dir || e.name.compare(0, 3, kTempPrefix) != 0) continue;
      std::string path = Join(folder, e.name);
      if (platform::TempFileIsAbandoned(path, kTempPrefix)) (void)platform::RemoveFile(path);
    }
  }
}

void TVCLZip::ReplaceOldArchive(TRun& run, bool* keep_output) {
  const std::string temp = run.out->path();
  // The new archive looks like the one it replaces.
  (void)run.out->file().SetModeAndOwner(run.old_stat.mode, run.old_stat.uid, run.old_stat.gid);
  Check(run.out->SyncAndClose());
  // From here on a failure leaves the complete new archive in the temporary
  // file; the old archive is still in place.
  *keep_output = true;
  run.old.Close();
  const std::string copy_error =
      std::string(kMsgError) + ": " + kMsgCouldNotCopy + temp + " -> " + zip_name_;
  // rename(2) replaces the old archive in one step: there is never a moment
  // without an archive, and a crash leaves the old one or the new one.
  Status st = platform::RenamePath(temp, zip_name_);
  if (!st.ok()) {
    if (st.code() != EXDEV) throw EZipCopyError(copy_error);
    // Another file system: copy next to the archive first, then rename.
    platform::TWriteFile near;
    if (!platform::CreateTempFile(FolderOfPath(zip_name_), kTempPrefix, ".tmp", &near).ok())
      throw EZipCopyError(copy_error);
    const std::string near_path = near.path();
    platform::TReadFile from;
    bool ok = from.Open(temp).ok();
    std::vector<uint8_t> buf(1 << 20);
    while (ok) {
      size_t got = 0;
      if (!from.Read(buf.data(), buf.size(), &got).ok()) ok = false;
      if (!ok || got == 0) break;
      if (!near.Write(buf.data(), got).ok()) ok = false;
    }
    if (ok) ok = near.SetModeAndOwner(run.old_stat.mode, run.old_stat.uid, run.old_stat.gid).ok();
    if (ok) ok = near.Sync().ok();
    if (!near.Close().ok()) ok = false;
    if (ok) ok = platform::RenamePath(near_path, zip_name_).ok();
    if (!ok) {
      (void)platform::RemoveFile(near_path);
      throw EZipCopyError(copy_error);
    }
    (void)platform::RemoveFile(temp);
  }
  (void)platform::SyncFolder(FolderOfPath(zip_name_));
}

int TVCLZip::Zip() {
  if (zip_name_.find_first_not_of(" \t") == std::string::npos) return 0;
  cancel_.store(false);
  struct TClearList {
    std::vector<std::string>& list;
    ~TClearList() { list.clear(); }
  } clear_list{FilesList};

  TRun run;
  platform::TDirEntry zst;
  run.update = platform::StatPath(zip_name_, &zst).ok() && !zst.is_dir;
  if (run.update) {
    run.old_stat = zst;
    Status st = run.old.Open(zip_name_);
    if (!st.ok()) throw EFOpenError("Cannot open file " + zip_name_ + ": " + st.message());
    // Read before anything is created: a damaged archive leaves no trace.
    ReadDirectory(run.old);
  }
  ExpandFilesList(run);

  platform::TWriteFile file;
  if (run.update) {
    RemoveStaleTemporaries();
    std::string folder = !TempPath.empty() && platform::IsDirectory(TempPath)
                             ? TempPath
                             : platform::SystemTempFolder();
    Status st = platform::CreateTempFile(folder, kTempPrefix, ".tmp", &file);
    if (!st.ok()) throw EFCreateError("Cannot create file: " + st.message());
  } else {
    Status st = file.Create(zip_name_);
    if (!st.ok()) throw EFCreateError("Cannot create file " + zip_name_ + ": " + st.message());
  }
  const std::string out_path = file.path();
  run.out = std::make_unique<TArchiveFile>(std::move(file));
  bool keep_output = false;
  try {
    if (run.update) ProcessOldEntries(run);
    for (const std::string& path : FilesList) {
      if (!path.empty()) WriteEntry(run, path);
    }
    WriteCentral(run);
    if (run.update) {
      ReplaceOldArchive(run, &keep_output);
    } else {
      Check(run.out->SyncAndClose());
      (void)platform::SyncFolder(FolderOfPath(zip_name_));
    }
  } catch (...) {
    run.out->Abandon();
    if (!keep_output) (void)platform::RemoveFile(out_path);
    throw;
  }
  for (const std::string& path : run.dispose) (void)platform::RemoveFile(path);
  if (OnTotalPercentDone) OnTotalPercentDone(*this, 100);
  directory_read_ = false;
  if (OnZipComplete) OnZipComplete(*this, run.count);
  return run.count;
}

}  // namespace zem::zip
