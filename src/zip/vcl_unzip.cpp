// The header list (TZipHeaderInfo, TSortedZip) and the directory of an
// existing archive as TVCLUnZip reads it.
#include <algorithm>
#include <ctime>
#include <string_view>

#include "zip/vcl_zip.h"
#include "zip/zip_run.h"
#include "zip/zip_text.h"

namespace zem::zip {

// Packs local time as year-1980, month and day in the high half and hour, minute and half seconds
// in the low half. 2024-03-15 10:20:31 gives date 0x586F and time 0x528F, so 0x586F528F; the odd
// second is lost.
uint32_t DosDateTime(int64_t mtime_ns) {
  time_t secs = static_cast<time_t>(mtime_ns / 1000000000);
  struct tm tm {};
  // A time before 1980, or one localtime_r can't convert, becomes 1980-01-01 00:00, since month
  // and day count from 1.
  if (localtime_r(&secs, &tm) == nullptr || tm.tm_year < 80) return (1u << 5 | 1u) << 16;
  // The year field has 7 bits: 2107 - 1980 = 127 is the last that fits. Month, day and time stay
  // as they are.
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

// Drops every leading "/", so "//Docs/A.txt" and "docs/a.TXT" share the key "docs/a.txt".
std::string StoredNameKey(const std::string& name) {
  size_t skip = 0;
  while (skip < name.size() && name[skip] == '/') ++skip;
  return LowerName(name.substr(skip));
}

void TSortedZip::SetSortMode(TZipSortMode mode) {
  mode_ = mode;
  sorted_ = false;
}

// The key is taken here, once: renaming the item afterwards leaves it findable under its old name
// only. by_name_ holds plain pointers; items_ shares ownership and keeps them valid.
void TSortedZip::Add(std::shared_ptr<TZipHeaderInfo> item) {
  by_name_.emplace(StoredNameKey(item->FullName()), item.get());
  items_.push_back(std::move(item));
  sorted_ = mode_ == TZipSortMode::ByNone;
}

// Sorting waits until an entry is asked for, so a run of Add calls costs one sort. An index past
// the end throws std::out_of_range. The reference points into items_: don't hold it across Add,
// Clear or a change of sort mode.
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
  // The share saved: 100 bytes packed to 25 rate 0.75, packed to 120 they rate -0.2 and sort
  // first. Empty entries rate 0, which avoids dividing by zero.
  auto rate = [](const P& h) {
    return h->uncompressed_size == 0
               ? 0.0
               : 1.0 - static_cast<double>(h->compressed_size) / static_cast<double>(h->uncompressed_size);
  };
  // Stable: entries of equal key keep their order in the archive.
  auto by = [this](auto key) {
    std::stable_sort(items_.begin(), items_.end(), [&](const P& a, const P& b) { return key(a) < key(b); });
  };
  switch (mode_) {
    case TZipSortMode::ByNone:
      break;
    case TZipSortMode::ByName:
      by([](const P& h) { return StoredNameKey(h->FullName()); });
      break;
    case TZipSortMode::ByFileName:
      by([](const P& h) { return LowerName(h->filename()); });
      break;
    case TZipSortMode::ByDirectoryName:
      by([](const P& h) { return LowerName(h->directory()); });
      break;
    // The date sits in the high half of last_mod_time, so comparing plain integers gives order in
    // time.
    case TZipSortMode::ByDate:
      by([](const P& h) { return h->last_mod_time; });
      break;
    case TZipSortMode::ByCompressedSize:
      by([](const P& h) { return h->compressed_size; });
      break;
    case TZipSortMode::ByUnCompressedSize:
      by([](const P& h) { return h->uncompressed_size; });
      break;
    case TZipSortMode::ByRate:
      by(rate);
      break;
  }
  sorted_ = true;
}

// ---- TVCLUnZip -------------------------------------------------------------------------------

void TVCLUnZip::SetZipName(const std::string& name) {
  // Names that differ only in letter case are two files here.
  if (name != zip_name_) {
    directory_.Clear();
    directory_read_ = false;
    end_central_ = TEndCentral();
  }
  zip_name_ = name;
}

namespace {

bool AllAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

}  // namespace

// Old entries go first and directory_read_ is set last: if reading throws, the list is empty and
// not marked as read.
void TVCLUnZip::ReadDirectory(const platform::TReadFile& file) {
  directory_.Clear();
  directory_read_ = false;
  TFileSource source(file);
  TZipDirectory dir;
  TOldDirectory::TEntries entries;
  std::string names;
  dir.each_raw = [&](size_t index, size_t count, const uint8_t* bytes, const TZipDirectory::TRawEntry& r) {
    // Index 0 starts a new candidate directory, so entries gathered from a rejected one are
    // dropped.
    if (index == 0) {
      entries.clear();
      entries.reserve(count);
      names.clear();
    }
    TOldEntry& e = entries.emplace_back();
    e.local_offset = r.local_offset;
    e.compressed_size = r.compressed_size;
    e.uncompressed_size = r.uncompressed_size;
    e.record = r.record;
    const uint8_t* h = bytes + r.record;
    const size_t name_len = Get16(h + 28);
    const std::string_view stored(reinterpret_cast<const char*>(h + 46), name_len);
    const std::string_view extra(stored.data() + name_len, Get16(h + 30));
    e.clean_extra = ExtraWithoutZip64(extra);
    // The name decoded: a name flagged UTF-8 as it is, else the Unicode
    // path block's, else CP866 from a DOS host (when OEMConvert is set);
    // ASCII reads the same in every code.
    if (Get16(h + 8) & kFlagUtf8) return;
    std::string decoded;
    if (extra.empty() || !UnicodePathOf(std::string(extra), std::string(stored), &decoded)) {
      // The high byte of "version made by" is the host: 0x0014 is host 0 (DOS) and gets decoded,
      // 0x031E is host 3 (Unix) and keeps its bytes.
      if (!OEMConvert || (Get16(h + 4) >> 8) != 0 || AllAscii(stored)) return;
      decoded = Cp866ToUtf8(std::string(stored));
    }
    // Kept as an offset because names may reallocate while it grows: decoded names of 5 and 7
    // bytes start at 0 and 5.
    e.name_at = names.size();
    e.name_size = static_cast<uint32_t>(decoded.size());
    names += decoded;
  };
  ReadZipDirectory(source, &dir);
  // A directory of no entries starts nothing over: what a rejected end
  // record's directory handed over goes.
  uint64_t expected = dir.end.entries_total;
  // A 16-bit count at its maximum defers to the ZIP64 record, as with 70000 entries; a smaller
  // count stands even when a ZIP64 record exists.
  if (dir.zip64 && dir.end.entries_total == kMax16) expected = dir.end64.entries_total;
  if (expected == 0) entries.clear();
  directory_.Assign(std::move(dir.raw), std::move(entries), std::move(names));
  // Reset first, because the locator isn't copied below and would otherwise keep earlier values.
  end_central_ = TEndCentral();
  end_central_.end = dir.end;
  end_central_.zip64 = dir.zip64;
  end_central_.end64 = dir.end64;
  old_offset_shift_ = dir.offset_shift;
  old_cd_position_ = dir.cd_position;
  directory_read_ = true;
}

}  // namespace zem::zip
