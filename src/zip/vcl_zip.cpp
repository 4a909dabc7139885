#include "zip/vcl_zip.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <string_view>
#include <unordered_set>

#include "platform/dir_list.h"
#include "platform/file_stream.h"
#include "platform/processors.h"
#include "zip/zip_aes.h"
#include "zip/zip_deflate.h"
#include "zip/zip_folders.h"
#include "zip/zip_reads.h"
#include "zip/zip_stream.h"
#include "zip/zip_text.h"

namespace zem::zip {

using platform::Status;

namespace {

constexpr size_t kStoredBlock = 32768;
constexpr size_t kDeflateBlock = 65535;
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

bool SameNameNoCase(const std::string& a, const std::string& b) { return LowerName(a) == LowerName(b); }

// How a new entry is named and says where it came from: the name bytes,
// the flags of their coding, version made by, the extra blocks both headers
// carry and the high half of the external attributes.
struct TEntryCoding {
  std::string name;
  uint16_t flags = 0;
  uint16_t made_by = 0;
  std::string extra;
  uint32_t unix_attributes = 0;
};

TEntryCoding CodeEntry(const std::string& full, bool oem, bool unix_meta, bool is_dir, unsigned mode,
                       int64_t mtime_ns) {
  size_t skip = 0;
  while (skip < full.size() && full[skip] == '/') ++skip;  // never an absolute name
  const std::string name = full.substr(skip);
  TEntryCoding c;
  bool utf8 = !oem;
  if (oem) {
    // A name the DOS code page cannot hold goes in as UTF-8 rather than
    // with substitutes, which would lose it for good.
    c.name = Utf8ToCp866(name);
    if (Cp866ToUtf8(c.name) != name) utf8 = true;
  }
  if (utf8) {
    c.name = name;
    if (!IsAscii(name) && IsValidUtf8(name)) c.flags |= kFlagUtf8;
  }
  c.made_by = utf8 ? kMadeByWindowsUtf8 : kMadeByDos;
  if (!unix_meta) return c;
  c.made_by = kMadeByUnix;
  c.unix_attributes = (is_dir ? S_IFDIR : S_IFREG) | (mode & 07777);
  c.extra = ExtendedTimestampBlock(mtime_ns);
  // Under the Unix host byte no reader takes the name for CP866: the
  // Unicode path block gives them the real name.
  if (!utf8 && !IsAscii(name)) c.extra += UnicodePathBlock(c.name, name);
  return c;
}

void ApplyCoding(const TEntryCoding& c, TZipHeaderInfo* h) {
  h->stored_name = c.name;
  h->flags = c.flags;
  h->version_made_by = c.made_by;
  h->central_extra = c.extra;
  h->external_attributes = (h->external_attributes & 0xFFFFu) | (c.unix_attributes << 16);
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
    return h->uncompressed_size == 0
               ? 0.0
               : 1.0 - static_cast<double>(h->compressed_size) / static_cast<double>(h->uncompressed_size);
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
      std::stable_sort(items_.begin(), items_.end(),
                       [](const P& a, const P& b) { return a->compressed_size < b->compressed_size; });
      break;
    case TZipSortMode::ByUnCompressedSize:
      std::stable_sort(items_.begin(), items_.end(),
                       [](const P& a, const P& b) { return a->uncompressed_size < b->uncompressed_size; });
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
  // Names that differ only in letter case are two files here.
  if (name != zip_name_) {
    directory_.clear();
    directory_read_ = false;
    end_central_ = TEndCentral();
  }
  zip_name_ = name;
}

std::string TVCLUnZip::DecodeStoredName(const TDirectoryEntry& e) const {
  const std::string& raw = e.header.name;
  if (e.header.flags & kFlagUtf8) return raw;
  std::string unicode;
  if (UnicodePathOf(e.header.extra, raw, &unicode)) return unicode;
  if (OEMConvert && (e.header.version_made_by >> 8) == 0) return Cp866ToUtf8(raw);
  return raw;
}

void TVCLUnZip::ReadDirectory(const platform::TReadFile& file) {
  directory_.clear();
  directory_read_ = false;
  TFileSource source(file);
  TZipDirectory dir;
  dir.each = [this](size_t index, size_t count, TDirectoryEntry&& e) {
    if (index == 0) {
      directory_.clear();
      directory_.reserve(count);
    }
    TZipHeaderInfo* h = &directory_.emplace_back();
    TCentralFileHeader& c = e.header;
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
    h->file_comment = std::move(c.comment);
    h->central_extra = StripZip64Extra(c.extra);
    std::string name = DecodeStoredName(e);
    h->stored_name = std::move(c.name);
    h->SetDirectory(FolderPart(name));
    h->SetFilename(NamePart(name));
  };
  try {
    ReadZipDirectory(source, &dir);
  } catch (...) {
    directory_.clear();
    throw;
  }
  // A directory of no entries starts nothing over: what a rejected end
  // record's directory handed over goes.
  uint64_t expected = dir.end.entries_total;
  if (dir.zip64 && dir.end.entries_total == kMax16) expected = dir.end64.entries_total;
  if (expected == 0) directory_.clear();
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
    if (!root.empty() && folder.size() >= root.size() && SameNameNoCase(folder.substr(0, root.size()), root))
      folder.erase(0, root.size());
  } else if (!store_volumes_ && !folder.empty() && folder[0] == '/') {
    folder.erase(0, 1);
  }
  return folder;
}

std::string RelativeToSourceFolder(const std::string& folder, const std::vector<std::string>& source_folders,
                                   bool exact_search) {
  const std::string lower = LowerName(folder);
  for (const std::string& sf : source_folders) {
    if (sf.empty()) continue;
    const std::string lsf = LowerName(sf);
    bool found = exact_search ? folder.find(sf) != std::string::npos : lower.find(lsf) != std::string::npos;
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

namespace {

// The source file of TVCLZip::OpenSource.
class TFileZipSource : public TZipSource {
 public:
  platform::Status Open(const std::string& path, platform::TBusyProbe probe) {
    platform::TOpenFacts facts;
    platform::Status st = file_.OpenDescribed(path, probe, &facts);
    if (!st.ok()) return st;
    size = facts.size;
    mtime_ns = facts.mtime_ns;
    mode = facts.mode;
    read_only = facts.read_only;
    archive = facts.archive;
    busy = facts.busy;
    return st;
  }
  platform::Status ReadAt(int64_t offset, void* buf, size_t n, size_t* got) override {
    return file_.ReadAt(offset, buf, n, got);
  }

 private:
  platform::TReadFile file_;
};

// Pieces of the entry being written that may be read ahead of it, per
// thread; and the read-ahead of the entries after it, per thread.
constexpr size_t kCurrentPiecesPerThread = 3;
constexpr uint64_t kAheadBytesPerThread = 4u << 20;
// Bytes of the old archive read at once for the local headers of kept
// entries.
constexpr size_t kHeaderWindow = 256 * 1024;
constexpr size_t kAheadPiecesPerThread = 48;
// Small files read whole ahead, per thread: a window this wide is refilled
// rarely, and every refill wakes the helpers once.
constexpr size_t kAheadSmallPerThread = 512;
// Small files posted as one job: the hand-over to a helper and back costs
// more than opening and packing a file of a few bytes.
constexpr size_t kBatchFiles = 16;
constexpr size_t kBatchBytes = 256 * 1024;
// Bytes of central directory records held in one block.
constexpr size_t kCentralBlock = 1 << 20;

// A file whose size at open comes this close to 4 GiB gets the ZIP64 block
// in its local header: deflate may add a little, the encryption header 12
// bytes, and nothing the size leaves out is ever read.
// The key stored names are matched by: letter for letter, no leading "/".
std::string ExactKey(const std::string& name) {
  size_t skip = 0;
  while (skip < name.size() && name[skip] == '/') ++skip;
  return name.substr(skip);
}

bool NeedsZip64Local(int64_t size) {
  const uint64_t u = static_cast<uint64_t>(size);
  return u + (u >> 10) + 4096 >= kMax32;
}

}  // namespace

struct TVCLZip::TListed {
  std::string path;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  bool stat_known = false;
};

namespace {

// What the expansion saw of a FilesList entry, its path moved there.
struct TListedFacts {
  int64_t size = 0;
  int64_t mtime_ns = 0;
  bool stat_known = false;
};

// A file written as a new entry: its FilesList index and what it was.
struct TPackedFile {
  size_t file;
  int64_t mtime_ns;
  int64_t size;
};

}  // namespace

namespace {

// The pieces of one file posted and not yet consumed, in file order. Cheap
// to create and to move: a plan holds one per entry of the archive.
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

}  // namespace

struct TVCLZip::TItemReads {
  enum class TState { kNone, kWhole, kPieces, kAtTurn };
  TState state = TState::kNone;
  bool stored = false;
  std::shared_ptr<TZipSource> source;
  TSourceFacts facts;
  TPostedPieces posted;
  size_t next_piece = 0;
  size_t piece_count = 0;
  bool crc_pass = false;  // the posted pieces are the CRC pass
};

struct TVCLZip::TPlanItem {
  enum class TKind { kNew, kKeep, kReplace };
  TKind kind = TKind::kNew;
  size_t file = 0;                      // kNew, kReplace: index in FilesList
  const TZipHeaderInfo* old = nullptr;  // kKeep, kReplace: in directory_
  // Made when the file is first read ahead and gone once it is written:
  // a plan holds an item per entry, and only the window reads.
  std::unique_ptr<TItemReads> reads_;
  TItemReads& reads() {
    if (!reads_) reads_ = std::make_unique<TItemReads>();
    return *reads_;
  }
};

struct TVCLZip::TRun {
  bool update = false;
  uint64_t total = 0;
  uint64_t done = 0;
  int count = 0;
  std::vector<TListedFacts> listed;  // of each FilesList entry
  std::vector<TPlanItem> plan;
  std::vector<std::string> dispose;
  std::vector<TPackedFile> packed;
  std::unique_ptr<TArchiveFile> out;
  platform::TReadFile old;
  platform::TDirEntry old_stat;
  // The central directory of the new archive as it grows: the records
  // themselves, in blocks, instead of a header object per entry.
  std::vector<std::string> central;
  uint64_t central_count = 0;
  TCentralFileHeader central_header;  // scratch of AddCentral
  // Source paths written, of those FilesList holds more than once (no
  // other path can be reached twice).
  std::vector<bool> repeated;
  size_t list_items = 0;  // in FilesList before it was expanded
  std::unordered_set<std::string_view> written;
  // The stored folder part of the last folder StoredKeyOfPath saw.
  bool key_folder_known = false;
  std::string key_folder, key_stored;
  std::unordered_set<std::string> freshen_names;  // stored keys of the old archive
  std::unique_ptr<TReadAhead> reads;
  // Opening jobs of small files gathered into one job (see FlushBatch).
  std::vector<std::shared_ptr<TPiece>> batch;
  uint64_t batch_key = 0;
  size_t batch_bytes = 0;
  std::unique_ptr<TFolderLister> lister;  // while the files list is expanded
  size_t next_ahead = 0;
  uint64_t ahead_bytes = 0;
  size_t ahead_pieces = 0;  // pieces of files read in pieces
  size_t ahead_small = 0;   // files read whole by their opening job
  uint64_t ahead_byte_limit = 0;
  size_t ahead_piece_limit = 0;
  size_t ahead_small_limit = 0;
  size_t current_piece_limit = 0;
  // A window of the old archive the local headers of kept entries are
  // read from.
  std::vector<uint8_t> window;
  uint64_t window_start = 0;
  size_t window_size = 0;
  // Old archive bytes still to be copied, with the progress they are worth.
  int64_t copy_from = 0;
  uint64_t copy_length = 0;
  uint64_t copy_progress = 0;
};

platform::Status TVCLZip::OpenSource(const std::string& path, platform::TBusyProbe probe,
                                     std::shared_ptr<TZipSource>* source) const {
  auto file = std::make_shared<TFileZipSource>();
  platform::Status st = file->Open(path, probe);
  if (st.ok()) *source = std::move(file);
  return st;
}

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

// One event per block a streaming writer would have read, so handlers see
// the same rhythm whatever size the pieces have.
void TVCLZip::ProgressBlocks(TRun& run, size_t bytes, bool stored) {
  const size_t block = stored ? kStoredBlock : kDeflateBlock;
  while (bytes > 0) {
    const size_t b = std::min(block, bytes);
    Progress(run, b);
    if (DoProcessMessages) CheckCancel();
    bytes -= b;
  }
}

void TVCLZip::Skip(TSkipReason reason, const std::string& fname) {
  bool retry = false;
  if (OnSkippingFile) OnSkippingFile(*this, reason, fname, -1, retry);
}

// Stored names compare letter for letter: two names that differ only in
// case are two files here.
std::string TVCLZip::StoredKeyOfPath(TRun& run, const std::string& path) const {
  // Files of one folder share the folder part, and a search lists them
  // one after the other.
  const size_t slash = path.rfind('/');
  const size_t folder_len = slash == std::string::npos ? 0 : slash + 1;
  if (!run.key_folder_known || run.key_folder.compare(0, std::string::npos, path, 0, folder_len) != 0) {
    run.key_folder.assign(path, 0, folder_len);
    run.key_stored = GetStoredPath(path);
    run.key_folder_known = true;
  }
  std::string name = run.key_stored;
  name.append(path, folder_len, std::string::npos);
  // Every name is stored so that it reads back as it is (CP866 where it
  // survives the code page, UTF-8 otherwise), so it is compared as it is.
  return ExactKey(name);
}

bool TVCLZip::IsStoredFile(const std::string& path) const {
  if (PackLevel <= 0) return true;
  for (const std::string& m : NoCompressList)
    if (ZipMaskMatch(m, NamePart(path))) return true;
  return false;
}

bool TVCLZip::Excluded(const std::string& path) const {
  for (const std::string& mask : ExcludeList)
    if (ZipMaskMatch(mask, mask.find('/') != std::string::npos ? path : NamePart(path))) return true;
  return false;
}

void TVCLZip::SpecialFile(const std::string& path, platform::TSpecialKind kind) {
  // An excluded one is not missed, so nothing is said of it.
  if (kind != platform::TSpecialKind::kNone && !Excluded(path) && OnSpecialFile)
    OnSpecialFile(*this, path, kind);
}

bool TVCLZip::AcceptFile(TRun& run, const std::string& path, int64_t size) {
  if (Excluded(path)) {
    Skip(TSkipReason::srExcludeList, path);
    return false;
  }
  CheckCancel();
  if (path == zip_name_) return false;
  if (SkipIfArchiveBitNotSet && !platform::HasArchiveAttribute(path)) {
    Skip(TSkipReason::srArchiveBitNotSet, path);
    return false;
  }
  if (ZipAction == TZipAction::zaFreshen && run.update &&
      run.freshen_names.count(StoredKeyOfPath(run, path)) == 0) {
    Skip(TSkipReason::srNoFileToFreshen, path);
    return false;
  }
  run.total += static_cast<uint64_t>(size);
  return true;
}

bool TVCLZip::EntersFolder(const platform::TDirEntry& e, bool recurse) const {
  // A link to a folder is never entered: no loops, no walking out.
  return recurse && e.is_dir && !e.is_link && (!e.hidden || IncludeHiddenFiles);
}

void TVCLZip::SearchFolder(TRun& run, const std::string& folder, const std::string& name_mask, bool recurse,
                           std::vector<TListed>* out) {
  std::vector<platform::TDirEntry> entries;
  if (!run.lister->List(folder, recurse, &entries).ok()) return;
  for (const platform::TDirEntry& e : entries) {
    const std::string full = JoinPath(folder, e.name);
    if (e.hidden && !IncludeHiddenFiles) continue;
    if (e.is_dir) {
      if (!EntersFolder(e, recurse)) continue;
      if (AddDirEntriesOnRecurse) out->push_back({full + "/", 0, e.mtime_ns, true});
      SearchFolder(run, full, name_mask, recurse, out);
      continue;
    }
    if (e.is_special || e.dangling) {
      if (ZipMaskMatch(name_mask, e.name)) SpecialFile(full, e.special);
      continue;
    }
    if (e.read_only && !IncludeReadOnlyFiles) continue;
    if (!ZipMaskMatch(name_mask, e.name)) continue;
    if (!IncludeArchiveFiles && platform::HasArchiveAttribute(full)) continue;
    if (AcceptFile(run, full, e.size)) out->push_back({std::move(full), e.size, e.mtime_ns, true});
  }
}

void TVCLZip::SplitMask(const std::string& mask_in, std::string* folder, std::string* name,
                        bool* recurse) const {
  std::string mask = mask_in;
  *recurse = Recurse;
  if (!mask.empty() && mask[0] == '|') {
    *recurse = false;
    mask.erase(0, 1);
  } else if (!mask.empty() && mask[0] == '>') {
    *recurse = true;
    mask.erase(0, 1);
  }
  *folder = FolderPart(mask);
  *name = NamePart(mask);
  if (folder->empty()) *folder = RootDir;
  if (*name == "*.*") *name = "*";
  if (!folder->empty() && folder->size() > 1 && folder->back() == '/') folder->pop_back();
}

void TVCLZip::PrefetchMaskFolders(TRun& run) {
  for (const std::string& item : FilesList) {
    if (item.empty() || item.back() == '/' || !HasWildcard(item)) continue;
    std::string folder, name;
    bool recurse = false;
    SplitMask(item, &folder, &name, &recurse);
    if (!HasWildcard(folder)) run.lister->Prefetch(folder.empty() ? "." : folder, recurse);
  }
}

void TVCLZip::ExpandMask(TRun& run, const std::string& mask_in, std::vector<TListed>* out) {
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
          std::string candidate = JoinPath(f, parts[i]);
          if (platform::IsDirectory(candidate)) next.push_back(candidate);
          continue;
        }
        std::vector<platform::TDirEntry> entries;
        if (!platform::ListFolder(f, &entries).ok()) continue;
        for (const auto& e : entries)
          if (e.is_dir && !e.is_link && ZipMaskMatch(parts[i], e.name)) next.push_back(JoinPath(f, e.name));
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
  run.list_items = FilesList.size();
  if (ZipAction == TZipAction::zaFreshen && run.update) {
    for (const TZipHeaderInfo& h : directory_)
      run.freshen_names.insert(StoredKeyOfPath(run, "/" + h.FullName()).empty() ? std::string() : h.FullName());
  }
  std::vector<TListed> result;
  std::vector<std::string> masks;
  for (const std::string& item : FilesList) {
    if (!item.empty() && item.back() == '/') {
      result.push_back({item, 0, 0, false});
    } else if (HasWildcard(item)) {
      masks.push_back(item);
    } else {
      std::string path = item.find('/') == std::string::npos ? JoinPath(RootDir, item) : item;
      platform::TDirEntry st;
      const bool found = platform::StatPath(path, &st).ok();
      if (found && st.special != platform::TSpecialKind::kNone) {
        SpecialFile(path, st.special);
        continue;
      }
      if (!found || st.is_dir || st.is_special || st.dangling) {
        // Exclusion is told before absence, as a listed file is matched first.
        if (Excluded(path))
          Skip(TSkipReason::srExcludeList, path);
        else if (OnNoSuchFile)
          OnNoSuchFile(*this, path);
        continue;
      }
      if (AcceptFile(run, path, st.size)) result.push_back({path, st.size, st.mtime_ns, true});
    }
  }
  for (const std::string& mask : masks) ExpandMask(run, mask, &result);
  run.lister.reset();  // what was listed ahead and not asked for goes
  FilesList.clear();
  FilesList.reserve(result.size());
  run.listed.reserve(result.size());
  for (TListed& l : result) {
    FilesList.push_back(std::move(l.path));
    run.listed.push_back({l.size, l.mtime_ns, l.stat_known});
  }
}

// ---- The plan: old entries kept or replaced, new files, in archive order -----------------

bool TVCLZip::Written(const TRun& run, size_t file) const {
  return run.repeated[file] && run.written.count(FilesList[file]) != 0;
}

void TVCLZip::MarkWritten(TRun& run, size_t file) const {
  if (run.repeated[file]) run.written.insert(FilesList[file]);
}

void TVCLZip::BuildPlan(TRun& run) {
  using TKind = TPlanItem::TKind;
  // The same source file reached twice (overlapping masks) goes in once.
  // One item of the list can reach each path once only.
  std::vector<bool> later_copy(FilesList.size(), false);
  run.repeated.assign(FilesList.size(), false);
  if (run.list_items > 1) {
    std::unordered_map<std::string_view, size_t> first;
    first.reserve(FilesList.size());
    for (size_t i = 0; i < FilesList.size(); ++i) {
      auto [it, inserted] = first.try_emplace(FilesList[i], i);
      if (!inserted) run.repeated[i] = run.repeated[it->second] = later_copy[i] = true;
    }
  }
  run.plan.clear();
  run.plan.reserve((run.update ? directory_.size() : 0) + FilesList.size());
  std::vector<bool> taken(FilesList.size(), false);
  if (run.update) {
    // Each source file matches one old entry at most: a path listed twice
    // is written once, and only its first listing takes part. Files by
    // stored key: the keys in one text, and a table of (hash, file) in
    // that order, so that the files of one key follow each other in list
    // order and a large archive needs no node per file.
    struct TKeyRef {
      size_t hash;
      size_t file;
      size_t offset;
      size_t length;
    };
    std::string keys;
    std::vector<TKeyRef> index;
    index.reserve(FilesList.size());
    const std::hash<std::string_view> hash;
    for (size_t i = 0; i < FilesList.size(); ++i) {
      if (later_copy[i]) continue;
      const std::string key = StoredKeyOfPath(run, FilesList[i]);
      index.push_back({hash(key), i, keys.size(), key.size()});
      keys += key;
    }
    std::sort(index.begin(), index.end(), [](const TKeyRef& a, const TKeyRef& b) {
      return a.hash != b.hash ? a.hash < b.hash : a.file < b.file;
    });
    for (const TZipHeaderInfo& old : directory_) {
      CheckCancel();
      size_t match = SIZE_MAX;
      const std::string key = ExactKey(old.FullName());
      const size_t h = hash(key);
      auto it = std::lower_bound(index.begin(), index.end(), h,
                                 [](const TKeyRef& r, size_t value) { return r.hash < value; });
      for (; it != index.end() && it->hash == h; ++it) {
        if (!taken[it->file] && keys.compare(it->offset, it->length, key) == 0) {
          match = it->file;
          break;
        }
      }
      TPlanItem item;
      item.old = &old;
      if (match == SIZE_MAX) {
        item.kind = TKind::kKeep;
        run.plan.push_back(std::move(item));
        continue;
      }
      taken[match] = true;
      const std::string& path = FilesList[match];
      const bool folder = path.back() == '/';
      TListedFacts& info = run.listed[match];
      if (!info.stat_known) {
        platform::TDirEntry st;
        const std::string bare = folder && path.size() > 1 ? path.substr(0, path.size() - 1) : path;
        info.stat_known = platform::StatPath(bare, &st).ok();
        info.size = folder ? 0 : st.size;
        info.mtime_ns = st.mtime_ns;
      }
      bool replace = ZipAction == TZipAction::zaReplace;
      // Any other time (a restored older copy too) or size is another
      // version: a change within one two-second slot shows in the size.
      // Some writers round up to the next two seconds, others down.
      if (!replace && info.stat_known) {
        const uint32_t t = old.last_mod_time;
        const bool same_time =
            t == DosDateTime(info.mtime_ns) || t == DosDateTime(info.mtime_ns + 2000000000);
        replace = !same_time || (!folder && old.uncompressed_size != static_cast<uint64_t>(info.size));
      }
      if (replace) {
        // A replacement that is then left out keeps the old entry: nothing
        // that was in the archive is lost because a file could not be read.
        item.kind = TKind::kReplace;
        item.file = match;
        run.plan.push_back(std::move(item));
        continue;
      }
      if (Dispose && !folder) run.dispose.push_back(path);
      MarkWritten(run, match);  // the archive holds it already
      if (info.stat_known && !folder)
        run.total -= std::min<uint64_t>(run.total, static_cast<uint64_t>(info.size));
      run.total += old.compressed_size;
      item.kind = TKind::kKeep;
      run.plan.push_back(std::move(item));
    }
  }
  for (size_t i = 0; i < FilesList.size(); ++i) {
    if (taken[i] || FilesList[i].empty()) continue;
    TPlanItem item;
    item.kind = TKind::kNew;
    item.file = i;
    run.plan.push_back(std::move(item));
  }
}

// ---- Read-ahead ------------------------------------------------------------------------------

void TVCLZip::PostPiece(TRun& run, size_t index, size_t piece_no, bool crc_only) {
  TPlanItem& item = run.plan[index];
  TItemReads& r = item.reads();
  auto piece = std::make_shared<TPiece>();
  piece->path = FilesList[item.file];
  piece->stored = r.stored;
  piece->crc_only = crc_only;
  if (r.state == TItemReads::TState::kWhole && !crc_only && !Password.empty() &&
      Encryption == TZipEncryption::kAes256)
    piece->aes_password = &Password;
  if (r.state == TItemReads::TState::kWhole && !r.source) {
    // The job opens the file itself.
    piece->length = static_cast<size_t>(std::max<int64_t>(0, run.listed[item.file].size));
  } else {
    piece->source = r.source;
    piece->offset = static_cast<int64_t>(piece_no * kPieceSize);
    const int64_t left = r.facts.size - piece->offset;
    piece->length = static_cast<size_t>(std::clamp<int64_t>(left, 0, static_cast<int64_t>(kPieceSize)));
    piece->last = piece_no + 1 >= r.piece_count;
  }
  run.ahead_bytes += piece->length;
  ++(piece->source ? run.ahead_pieces : run.ahead_small);
  // The archive's order: earlier entries first, and the CRC pass of an
  // entry before its data.
  const uint64_t key =
      (static_cast<uint64_t>(index) << 24) | (crc_only ? 0 : 1u << 23) | (piece_no & 0x7FFFFF);
  r.posted.push_back(piece);
  if (!piece->source) {
    if (run.batch.empty()) run.batch_key = key;
    run.batch_bytes += piece->length;
    run.batch.push_back(std::move(piece));
    if (run.batch.size() >= kBatchFiles || run.batch_bytes >= kBatchBytes) FlushBatch(run);
    return;
  }
  FlushBatch(run);
  run.reads->Post(key, std::move(piece));
}

void TVCLZip::FlushBatch(TRun& run) {
  if (run.batch.empty()) return;
  run.batch_bytes = 0;
  if (run.batch.size() == 1) {
    run.reads->Post(run.batch_key, std::move(run.batch.front()));
    run.batch.clear();
    return;
  }
  run.reads->PostBatch(run.batch_key, std::move(run.batch));
  run.batch.clear();
}

void TVCLZip::StartPieces(TRun& run, size_t index) {
  TItemReads& r = run.plan[index].reads();
  r.state = TItemReads::TState::kPieces;
  r.next_piece = 0;
  r.piece_count = static_cast<size_t>(std::max<int64_t>(
      1, (r.facts.size + static_cast<int64_t>(kPieceSize) - 1) / static_cast<int64_t>(kPieceSize)));
}

bool TVCLZip::PostNext(TRun& run, size_t index) {
  using TState = TItemReads::TState;
  TPlanItem& item = run.plan[index];
  if (item.kind == TPlanItem::TKind::kKeep) return false;
  const std::string& path = FilesList[item.file];
  if (path.empty() || path.back() == '/') return false;
  TItemReads& r = item.reads();
  if (r.state == TState::kNone) {
    r.stored = IsStoredFile(path);
    if (run.listed[item.file].size <= static_cast<int64_t>(kPieceSize)) {
      r.state = TState::kWhole;
      PostPiece(run, index, 0, false);
      return false;
    }
    // A large file under the traditional cipher needs its CRC pass first,
    // at its turn.
    if ((!Password.empty() && Encryption == TZipEncryption::kPkware) || !OpenLarge(path, &r)) {
      r.state = TState::kAtTurn;
      return false;
    }
    StartPieces(run, index);
  }
  if (r.state != TState::kPieces || r.crc_pass || r.next_piece >= r.piece_count) return false;
  PostPiece(run, index, r.next_piece++, false);
  return r.next_piece < r.piece_count;
}

void TVCLZip::ScheduleAhead(TRun& run, size_t from) {
  if (!run.reads) return;
  if (run.next_ahead < from) run.next_ahead = from;
  // The window is refilled a quarter at a time, by whichever limit is
  // nearer: a helper woken for every single piece costs the writer a
  // wake-up per piece.
  if (run.ahead_bytes + run.ahead_byte_limit / 4 > run.ahead_byte_limit ||
      run.ahead_pieces + run.ahead_piece_limit / 4 > run.ahead_piece_limit ||
      run.ahead_small + run.ahead_small_limit / 4 > run.ahead_small_limit)
    return;
  while (run.next_ahead < run.plan.size() && run.ahead_bytes < run.ahead_byte_limit &&
         run.ahead_pieces < run.ahead_piece_limit && run.ahead_small < run.ahead_small_limit) {
    if (!PostNext(run, run.next_ahead)) ++run.next_ahead;
  }
  FlushBatch(run);
}

void TVCLZip::DropPiece(TRun& run, TItemReads& r) {
  std::shared_ptr<TPiece>& p = r.posted.front();
  p->abandoned.store(true);
  run.ahead_bytes -= std::min<uint64_t>(run.ahead_bytes, p->length);
  size_t& count = p->source ? run.ahead_pieces : run.ahead_small;
  if (count > 0) --count;
  r.posted.pop_front();
}

void TVCLZip::DropAll(TRun& run, TItemReads& r) {
  while (!r.posted.empty()) DropPiece(run, r);
}

TPiece& TVCLZip::NextPiece(TRun& run, size_t index) {
  TItemReads& r = run.plan[index].reads();
  while (r.state == TItemReads::TState::kPieces && r.posted.size() < run.current_piece_limit &&
         r.next_piece < r.piece_count)
    PostPiece(run, index, r.next_piece++, r.crc_pass);
  TPiece& p = *r.posted.front();
  FlushBatch(run);
  run.reads->Wait(p);
  return p;
}

bool TVCLZip::OpenLarge(const std::string& path, TItemReads* r) const {
  // The file stays open while its pieces are read: its lease goes at once.
  return OpenSourceQuietly(
             path,
             [this](const std::string& p, platform::TBusyProbe probe, std::shared_ptr<TZipSource>* s) {
               return OpenSource(p, probe, s);
             },
             platform::TBusyProbe::kRelease, &r->source, &r->facts) == TOpenOutcome::kOpened;
}

bool TVCLZip::OpenAtTurn(const std::string& path, TItemReads* r) {
  platform::TDirEntry st;
  if (!platform::StatPath(path, &st).ok() || st.dangling || st.is_dir || st.is_special) {
    // Made a FIFO or the like since the listing: still never opened.
    if (st.special != platform::TSpecialKind::kNone)
      SpecialFile(path, st.special);
    else if (OnNoSuchFile)
      OnNoSuchFile(*this, path);
    return false;
  }
  for (;;) {
    const bool deny_write = SourceShareMode == TShareMode::smDenyWrite;
    r->source.reset();
    bool opened =
        OpenSource(path, deny_write ? platform::TBusyProbe::kRelease : platform::TBusyProbe::kNone, &r->source)
            .ok();
    if (opened && deny_write && r->source->busy) opened = false;
    if (opened) break;
    r->source.reset();
    bool retry = false;
    if (OnSkippingFile) OnSkippingFile(*this, TSkipReason::srFileOpenError, path, -1, retry);
    if (!retry) return false;
  }
  // All from the open file: the name may lead to another one by now.
  r->facts.attributes = SourceAttributes(*r->source, path);
  r->facts.size = r->source->size;
  r->facts.mtime_ns = r->source->mtime_ns;
  r->facts.mode = r->source->mode;
  return true;
}

uint32_t TVCLZip::CrcPass(TRun& run, size_t index) {
  TItemReads& r = run.plan[index].reads();
  DropAll(run, r);
  r.crc_pass = true;
  r.next_piece = 0;
  uint32_t crc = 0;
  for (;;) {
    TPiece& p = NextPiece(run, index);
    if (!p.error.ok()) ThrowRead(p.error);
    crc = Crc32Combine(crc, p.crc, p.got);
    const bool end = p.ends_stream;
    DropPiece(run, r);
    if (DoProcessMessages) CheckCancel();
    if (end) break;
  }
  DropAll(run, r);
  r.crc_pass = false;
  r.next_piece = 0;
  return crc;
}

// ---- Writing entries ----------------------------------------------------------------------

bool TVCLZip::WriteFolderEntry(TRun& run, size_t file) {
  const std::string& path = FilesList[file];
  auto h = std::make_shared<TZipHeaderInfo>();
  h->version_made_by = OEMConvert ? 50 : 0x0B14;
  platform::TDirEntry st;
  std::string folder = path.size() > 1 ? path.substr(0, path.size() - 1) : path;
  int64_t mtime_ns = 0;
  unsigned mode = 0755;
  if (platform::StatPath(folder, &st).ok()) {
    mtime_ns = st.mtime_ns;
    mode = st.mode;
    h->external_attributes = SourceAttributes(st, folder);
  } else {
    auto now = platform::Now().time_since_epoch();
    mtime_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    h->external_attributes = kAttrDirectory;
  }
  h->last_mod_time = DosDateTime(mtime_ns);
  h->crc32 = 0;
  h->compression_method = 0;
  h->flags = 0;
  h->SetFilename("");
  h->SetDirectory(GetStoredPath(path));
  h->relative_offset = static_cast<uint64_t>(run.out->Position());
  h->internal_attributes = 0;
  h->disk_number_start = 0;
  if (Written(run, file)) {
    Skip(TSkipReason::srNoOverwrite, path);
    return false;
  }
  bool skip = false;
  if (OnStartZip) OnStartZip(*this, path, *h, skip);
  if (skip) {
    Skip(TSkipReason::srSkippedInStartZip, path);
    return false;
  }
  TEntryCoding coding = CodeEntry(h->FullName(), OEMConvert, StoreUnixModes, true, mode, mtime_ns);
  if (coding.name.empty()) return false;  // a nameless entry would break every reader
  ApplyCoding(coding, h.get());
  h->uncompressed_size = h->compressed_size = 0;
  TLocalFileHeader lh;
  lh.flags = h->flags;
  lh.method = 0;
  lh.dos_time = h->last_mod_time;
  lh.crc32 = 0;
  lh.name = h->stored_name;
  lh.extra = coding.extra;
  std::string bytes;
  lh.Serialize(&bytes);
  Check(run.out->Write(bytes.data(), bytes.size()));
  if (DoProcessMessages) CheckCancel();
  if (OnEndZip) OnEndZip(*this, path, 0, 0, 0);
  AddCentral(run, *h);
  MarkWritten(run, file);
  ++run.count;
  return true;
}

bool TVCLZip::WriteNewEntry(TRun& run, size_t index) {
  using TState = TItemReads::TState;
  // Old entries still waiting to be copied go first, with their progress.
  FlushCopy(run);
  const std::string path = FilesList[run.plan[index].file];
  if (path.back() == '/') return WriteFolderEntry(run, run.plan[index].file);
  TItemReads& r = run.plan[index].reads();

  // The file at its turn: opened ahead by a job or here, or opened now as a
  // sequential writer would, with the events that brings.
  if (r.state == TState::kNone) PostNext(run, index);
  if (r.state == TState::kWhole && !r.source) {
    TPiece& first = NextPiece(run, index);
    if (first.open == TOpenOutcome::kOpened && !first.too_large) {
      r.facts = first.facts;
    } else if (first.too_large) {
      // It grew past one piece since it was listed: read in pieces.
      DropAll(run, r);
      if (OpenLarge(path, &r))
        StartPieces(run, index);
      else
        r.state = TState::kAtTurn;
    } else {
      DropAll(run, r);
      r.state = TState::kAtTurn;
    }
  }
  if (r.state == TState::kAtTurn) {
    if (!OpenAtTurn(path, &r)) return false;
    if (r.facts.size <= static_cast<int64_t>(kPieceSize)) {
      r.state = TState::kWhole;
      r.piece_count = 1;
    } else {
      StartPieces(run, index);
    }
  }

  auto h = std::make_shared<TZipHeaderInfo>();
  h->version_made_by = OEMConvert ? 50 : 0x0B14;
  h->external_attributes = r.facts.attributes;
  h->last_mod_time = DosDateTime(r.facts.mtime_ns);
  h->uncompressed_size = static_cast<uint64_t>(r.facts.size);
  h->SetFilename(NamePart(path));
  h->SetDirectory(GetStoredPath(path));
  h->relative_offset = static_cast<uint64_t>(run.out->Position());
  h->internal_attributes = 0;
  h->disk_number_start = 0;

  // The same source file reached twice (overlapping masks) goes in once.
  // Files that merely end up with the same stored name (two source
  // folders, names that differ in letter case) are different files and
  // are all written.
  if (Written(run, run.plan[index].file)) {
    DropAll(run, r);
    Skip(TSkipReason::srNoOverwrite, path);
    return false;
  }
  bool skip = false;
  if (OnStartZip) OnStartZip(*this, path, *h, skip);
  if (skip) {
    DropAll(run, r);
    Skip(TSkipReason::srSkippedInStartZip, path);
    return false;
  }
  TEntryCoding coding =
      CodeEntry(h->FullName(), OEMConvert, StoreUnixModes, false, r.facts.mode, r.facts.mtime_ns);
  if (coding.name.empty()) {  // a nameless entry would break every reader
    DropAll(run, r);
    return false;
  }
  ApplyCoding(coding, h.get());
  const std::string& name = h->stored_name;

  const bool encrypt = !Password.empty();
  const bool aes = encrypt && Encryption == TZipEncryption::kAes256;
  const bool pk = encrypt && !aes;
  const bool stored = r.stored;
  const uint16_t data_method = stored ? 0 : 8;
  h->compression_method = aes ? kMethodAes : data_method;
  // The AES block leads both extra fields, so that a kept entry's rebuilt
  // local header (old extra, then ZIP64) matches what was written.
  const std::string aes_extra = aes ? AesExtraBlock(data_method) : std::string();
  h->central_extra = aes_extra + h->central_extra;
  const uint16_t version_needed_base = aes ? kVersionNeededAes : 20;
  uint16_t flags = coding.flags;
  if (PackLevel <= 2) flags |= 0x0004;
  if (PackLevel >= 8) flags |= 0x0002;
  if (encrypt) flags |= kFlagEncrypted;
  h->flags = flags;
  const int64_t initial_size = r.facts.size;
  bool zip64_local = NeedsZip64Local(initial_size);
  const int64_t start = run.out->Position();

  uint32_t crc = 0;
  uint64_t usize = 0, csize = 0;
  for (int attempt = 1;; ++attempt) {
    if (r.state == TState::kWhole && r.posted.empty()) PostPiece(run, index, 0, false);
    uint32_t pre_crc = 0;
    if (pk) {
      // The encryption header carries part of the CRC, so it is taken first:
      // a whole file's one piece has it, a larger file needs a pass.
      if (r.state == TState::kWhole) {
        pre_crc = NextPiece(run, index).crc;
      } else {
        pre_crc = CrcPass(run, index);
      }
    }
    TLocalFileHeader lh;
    lh.version_needed = zip64_local ? std::max<uint16_t>(version_needed_base, 45) : version_needed_base;
    lh.flags = flags;
    lh.method = h->compression_method;
    lh.dos_time = h->last_mod_time;
    lh.name = name;
    lh.extra = aes_extra;
    if (zip64_local) {
      TZip64Values z;
      z.has_uncompressed = z.has_compressed = true;
      lh.extra += z.Serialize();
      lh.compressed_size = lh.uncompressed_size = kMax32;
    }
    lh.extra += coding.extra;
    std::string bytes;
    lh.Serialize(&bytes);
    Check(run.out->Write(bytes.data(), bytes.size()));

    TArchiveSink sink(run.out.get());
    TCountStage counter(&sink);
    TPkCrypt keys(Password);
    if (pk) {
      std::string eh = MakeEncryptionHeader(&keys, pre_crc);
      Check(counter.Write(reinterpret_cast<const uint8_t*>(eh.data()), eh.size()));
    }
    std::unique_ptr<TZipStage> crypt;
    TZipStage* below = &counter;
    if (pk) {
      crypt = std::make_unique<TCryptStage>(&counter, keys);
      below = crypt.get();
    } else if (aes && r.state != TState::kWhole) {
      // A file of many pieces is encrypted here, piece by piece in order;
      // a whole file's one piece comes sealed from its helper.
      auto stage = std::make_unique<TAesStage>(&counter);
      Status st = stage->Start(Password);
      if (!st.ok()) throw EWriteError(st.message());
      crypt = std::move(stage);
      below = crypt.get();
    }
    crc = 0;
    usize = 0;
    for (;;) {
      TPiece& p = NextPiece(run, index);
      // A file opened again for another attempt may be gone by now.
      if (p.open != TOpenOutcome::kOpened) ThrowRead(platform::Status::Error(ENOENT, path + ": gone"));
      if (!p.error.ok()) {
        if (p.error.code() == kDeflateFailed) throw EZCompressionError();
        ThrowRead(p.error);
      }
      Check(below->Write(p.data.data(), p.data.size()));
      crc = Crc32Combine(crc, p.crc, p.got);
      usize += p.got;
      const size_t got = p.got;
      const bool end = p.ends_stream;
      DropPiece(run, r);
      ScheduleAhead(run, index + 1);
      ProgressBlocks(run, got, stored);
      if (end) break;
    }
    Check(below->Close());
    csize = counter.count();

    bool changed = pk && crc != pre_crc;
    bool outgrew = !zip64_local && (usize >= kMax32 || csize >= kMax32);
    if (!changed && !outgrew) break;
    // The file changed between the two passes, or grew past what its local
    // header can describe: write the entry again from its start.
    if (attempt >= kMaxEntryAttempts)
      throw EReadError("Could not read source file: " + path + " keeps changing while it is packed");
    if (outgrew) zip64_local = true;
    DropAll(run, r);
    if (r.state == TState::kPieces) StartPieces(run, index);
    Check(run.out->TruncateTo(start));
  }
  DropAll(run, r);
  r.source.reset();

  // AE-2 stores no CRC: the authentication code checks the data, and a CRC
  // of the plain bytes would tell something about them.
  if (aes) crc = 0;
  h->crc32 = crc;
  h->uncompressed_size = usize;
  h->compressed_size = csize;
  if (usize < static_cast<uint64_t>(initial_size)) {
    int result = 0;
    if (OnHandleMessage) OnHandleMessage(*this, kIdShrunk, kMsgShrunk, path, 0, result);
  }
  TLocalFileHeader lh;
  lh.version_needed = zip64_local ? std::max<uint16_t>(version_needed_base, 45) : version_needed_base;
  lh.flags = flags;
  lh.method = h->compression_method;
  lh.dos_time = h->last_mod_time;
  lh.crc32 = crc;
  lh.name = name;
  lh.extra = aes_extra;
  if (zip64_local) {
    TZip64Values z;
    z.has_uncompressed = z.has_compressed = true;
    z.uncompressed = usize;
    z.compressed = csize;
    lh.extra += z.Serialize();
    lh.compressed_size = lh.uncompressed_size = kMax32;
  } else {
    lh.compressed_size = static_cast<uint32_t>(csize);
    lh.uncompressed_size = static_cast<uint32_t>(usize);
  }
  lh.extra += coding.extra;
  std::string bytes;
  lh.Serialize(&bytes);
  Check(run.out->PatchAt(start, bytes));
  h->version_needed = lh.version_needed;

  if (OnEndZip)
    OnEndZip(*this, path, static_cast<int64_t>(usize), static_cast<int64_t>(csize), run.out->Position());
  AddCentral(run, *h);
  MarkWritten(run, run.plan[index].file);
  run.packed.push_back({run.plan[index].file, r.facts.mtime_ns, r.facts.size});
  ++run.count;
  if (Dispose) run.dispose.push_back(path);
  return true;
}

// ---- Kept entries: copied from the old archive as they are ----------------------------------

void TVCLZip::AppendCopy(TRun& run, int64_t from, uint64_t n, uint64_t progress) {
  if (run.copy_length > 0 && run.copy_from + static_cast<int64_t>(run.copy_length) == from) {
    run.copy_length += n;
    run.copy_progress += progress;
    return;
  }
  FlushCopy(run);
  run.copy_from = from;
  run.copy_length = n;
  run.copy_progress = progress;
}

void TVCLZip::FlushCopy(TRun& run) {
  if (run.copy_length == 0) return;
  const int64_t from = run.copy_from;
  const uint64_t n = run.copy_length;
  uint64_t credit = run.copy_progress;
  run.copy_length = 0;
  run.copy_progress = 0;
  Status st = run.out->CopyFrom(run.old, from, n, [&](uint64_t piece) {
    const uint64_t give = std::min(credit, piece);
    credit -= give;
    Progress(run, give);
    if (DoProcessMessages) CheckCancel();
  });
  if (!st.ok()) {
    if (st.code() == EIO && st.message().find("ends before") != std::string::npos) throw EBadZipFile();
    ThrowWrite(st);
  }
  if (credit > 0) Progress(run, credit);
}

void TVCLZip::KeepOldEntry(TRun& run, const TZipHeaderInfo& old) {
  // The fixed part, the name and (usually) the extra field, from a window
  // of the old archive: kept entries come in archive order, so one read
  // serves the headers of many small neighbours.
  constexpr size_t kHead = TLocalFileHeader::kFixedSize + 512;
  const uint64_t at = old.old_offset;
  if (at < run.window_start || at + kHead > run.window_start + run.window_size) {
    run.window.resize(kHeaderWindow);
    Status st = run.old.ReadAt(static_cast<int64_t>(at), run.window.data(), kHeaderWindow, &run.window_size);
    if (!st.ok()) throw EReadError(st.message());
    run.window_start = at;
  }
  const uint8_t* head = run.window.data() + (at - run.window_start);
  size_t got = static_cast<size_t>(std::min<uint64_t>(kHead, run.window_start + run.window_size - at));
  Status st;
  if (got < TLocalFileHeader::kFixedSize || Get32(head) != kLocalHeaderSig) throw EBadZipFile();
  const uint64_t name_len = Get16(head + 26), extra_len = Get16(head + 28);
  const uint64_t head_len = TLocalFileHeader::kFixedSize + name_len + extra_len;
  const uint64_t data_start = old.old_offset + head_len;
  if (data_start + old.compressed_size > static_cast<uint64_t>(old_cd_position_)) throw EBadZipFile();
  std::string old_head(reinterpret_cast<const char*>(head), std::min<uint64_t>(got, head_len));
  if (old_head.size() < head_len) {
    old_head.resize(head_len);
    st = run.old.ReadAt(static_cast<int64_t>(old.old_offset), old_head.data(), head_len, &got);
    if (!st.ok()) throw EReadError(st.message());
    if (got != head_len) throw EBadZipFile();
  }
  const std::string old_extra = old_head.substr(TLocalFileHeader::kFixedSize + name_len);

  auto h = std::make_shared<TZipHeaderInfo>(old);
  h->relative_offset = static_cast<uint64_t>(run.out->Position()) + run.copy_length;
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

  if (!keep_descriptor && bytes == old_head) {
    // The entry is already in its final form (an archive of this writer,
    // mostly): header and data go across in one run with its neighbours.
    AppendCopy(run, static_cast<int64_t>(old.old_offset), head_len + h->compressed_size, h->compressed_size);
  } else {
    FlushCopy(run);
    Check(run.out->Write(bytes.data(), bytes.size()));
    AppendCopy(run, static_cast<int64_t>(data_start), h->compressed_size, h->compressed_size);
  }
  if (keep_descriptor) {
    FlushCopy(run);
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
  AddCentral(run, *h);
}

void TVCLZip::WritePlan(TRun& run) {
  using TKind = TPlanItem::TKind;
  for (size_t i = 0; i < run.plan.size(); ++i) {
    ScheduleAhead(run, i);
    TPlanItem& item = run.plan[i];
    switch (item.kind) {
      case TKind::kKeep:
        KeepOldEntry(run, *item.old);
        break;
      case TKind::kNew:
        WriteNewEntry(run, i);
        break;
      case TKind::kReplace:
        if (!WriteNewEntry(run, i)) KeepOldEntry(run, *item.old);
        MarkWritten(run, item.file);
        break;
    }
    if (item.reads_) {
      DropAll(run, *item.reads_);
      item.reads_.reset();
    }
  }
  FlushCopy(run);
}

void TVCLZip::AddCentral(TRun& run, const TZipHeaderInfo& h) {
  TZip64Values z;
  z.has_uncompressed = h.uncompressed_size >= kMax32;
  z.has_compressed = h.compressed_size >= kMax32;
  z.has_offset = h.relative_offset >= kMax32;
  z.uncompressed = h.uncompressed_size;
  z.compressed = h.compressed_size;
  z.offset = h.relative_offset;
  TCentralFileHeader& c = run.central_header;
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
  if (run.central.empty() || run.central.back().size() >= kCentralBlock) {
    run.central.emplace_back();
    run.central.back().reserve(kCentralBlock + 512);
  }
  c.Serialize(&run.central.back());
  ++run.central_count;
}

void TVCLZip::WriteCentral(TRun& run) {
  FlushCopy(run);
  const uint64_t cd_start = static_cast<uint64_t>(run.out->Position());
  const uint64_t entries = run.central_count;
  for (std::string& block : run.central) {
    Check(run.out->Write(block.data(), block.size()));
    std::string().swap(block);
  }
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
  e.entries_this_disk = e.entries_total = entries >= kMax16 ? kMax16 : static_cast<uint16_t>(entries);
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
      std::string path = JoinPath(folder, e.name);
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
  const std::string copy_error = std::string(kMsgError) + ": " + kMsgCouldNotCopy + temp + " -> " + zip_name_;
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

std::vector<std::string> TVCLZip::PackedFiles() const {
  std::vector<std::string> out;
  out.reserve(packed_.size());
  for (const TPacked& p : packed_) out.push_back(p.path);
  return out;
}

void TVCLZip::FinishFiles() {
  if (ResetArchiveBitOnZip) {
    for (const TPacked& p : packed_) {
      // A file written again since it was packed keeps its attribute: the
      // archive holds the older bytes.
      platform::TDirEntry st;
      if (platform::StatPath(p.path, &st).ok() && st.mtime_ns == p.mtime_ns && st.size == p.size)
        (void)platform::ClearArchiveAttribute(p.path);
    }
  }
  if (Dispose)
    for (const std::string& path : dispose_list_) (void)platform::RemoveFile(path);
  packed_.clear();
  dispose_list_.clear();
}

int TVCLZip::Zip() {
  if (zip_name_.find_first_not_of(" \t") == std::string::npos) return 0;
  cancel_.store(false);
  packed_.clear();
  dispose_list_.clear();
  struct TClearList {
    std::vector<std::string>& list;
    ~TClearList() { list.clear(); }
  } clear_list{FilesList};

  TRun run;
  const int usable = platform::UsableProcessorCount();
  const size_t threads = static_cast<size_t>(Threads <= 0 ? usable : std::min(Threads, usable));
  run.reads = std::make_unique<TReadAhead>(
      threads, ThreadPriority, PackLevel,
      [this](const std::string& path, platform::TBusyProbe probe, std::shared_ptr<TZipSource>* source) {
        return OpenSource(path, probe, source);
      });
  // The threads list the source folders while the old archive's directory
  // is read; the search that follows takes their listings as it goes.
  run.lister = std::make_unique<TFolderLister>(
      run.reads.get(), [this](const platform::TDirEntry& e) { return EntersFolder(e, /*recurse=*/true); });
  PrefetchMaskFolders(run);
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
    std::string folder =
        !TempPath.empty() && platform::IsDirectory(TempPath) ? TempPath : platform::SystemTempFolder();
    Status st = platform::CreateTempFile(folder, kTempPrefix, ".tmp", &file);
    if (!st.ok()) throw EFCreateError("Cannot create file: " + st.message());
  } else {
    // Never over a file that appeared since the look above: another writer's.
    Status st = file.Create(zip_name_, /*exclusive=*/true);
    if (!st.ok()) throw EFCreateError("Cannot create file " + zip_name_ + ": " + st.message());
  }
  const std::string out_path = file.path();
  run.out = std::make_unique<TArchiveFile>(std::move(file));
  if (run.reads->threads() > 1) run.out->SyncAheadOn(run.reads.get());
  bool keep_output = false;
  try {
    BuildPlan(run);
    run.ahead_byte_limit = kAheadBytesPerThread * threads;
    run.ahead_piece_limit = kAheadPiecesPerThread * threads;
    run.ahead_small_limit = kAheadSmallPerThread * threads;
    run.current_piece_limit = kCurrentPiecesPerThread * threads;
    WritePlan(run);
    WriteCentral(run);
    Check(run.out->FinishSyncAhead());
    run.reads.reset();
    if (run.update) {
      ReplaceOldArchive(run, &keep_output);
    } else {
      Check(run.out->SyncAndClose());
      (void)platform::SyncFolder(FolderOfPath(zip_name_));
    }
  } catch (...) {
    run.reads.reset();
    run.out->Abandon();
    if (!keep_output) (void)platform::RemoveFile(out_path);
    throw;
  }
  // FilesList is emptied on the way out: its paths move over.
  packed_.reserve(run.packed.size());
  for (const TPackedFile& p : run.packed) packed_.push_back({std::move(FilesList[p.file]), p.mtime_ns, p.size});
  dispose_list_ = std::move(run.dispose);
  if (!CallerCommits) FinishFiles();
  if (OnTotalPercentDone) OnTotalPercentDone(*this, 100);
  directory_read_ = false;
  if (OnZipComplete) OnZipComplete(*this, run.count);
  return run.count;
}

}  // namespace zem::zip
