#include "zip/zip_entry_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "platform/dir_list.h"
#include "zip/zip_aes.h"
#include "zip/zip_deflate.h"
#include "zip/zip_format.h"
#include "zip/zip_text.h"

namespace zem::zip {

using platform::Status;

namespace {

constexpr int kMaxEntryAttempts = 3;

// A file whose size at open comes this close to 4 GiB gets the ZIP64 block
// in its local header: deflate may add a little, the encryption header 12
// bytes, and nothing the size leaves out is ever read.
bool NeedsZip64Local(int64_t size) {
  const uint64_t u = static_cast<uint64_t>(size);
  return u + (u >> 10) + 4096 >= kMax32;
}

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
  if (oem && IsAscii(name)) {
    c.name = name;  // the code page holds ASCII as it is
  } else if (oem) {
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

// What the local header of a new file entry holds besides its sizes and
// CRC: the same for its first write and its patch.
struct TEntryWriter::TFormat {
  bool pk = false;   // the traditional cipher
  bool aes = false;  // WinZip AES
  bool stored = false;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t dos_time = 0;
  uint16_t version_needed_base = 20;
  std::string name;
  std::string aes_extra;    // leads both extra fields
  std::string coding_extra;  // ends the local one
  bool zip64_local = false;

  TLocalFileHeader LocalHeader(uint32_t crc, uint64_t usize, uint64_t csize) const {
    TLocalFileHeader lh;
    lh.version_needed = zip64_local ? std::max<uint16_t>(version_needed_base, 45) : version_needed_base;
    lh.flags = flags;
    lh.method = method;
    lh.dos_time = dos_time;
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
    lh.extra += coding_extra;
    return lh;
  }
};

bool TEntryWriter::WriteFolder(size_t file) {
  const TVCLZip& zip = run_.zip;
  const std::string& path = files_[file];
  TZipHeaderInfo header;
  TZipHeaderInfo* const h = &header;
  h->version_made_by = zip.OEMConvert ? 50 : 0x0B14;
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
  h->SetDirectory(folders_.StoredFolder(path));
  h->relative_offset = static_cast<uint64_t>(out_.Position());
  h->internal_attributes = 0;
  h->disk_number_start = 0;
  if (written_.Written(file)) {
    run_.Skip(TSkipReason::srNoOverwrite, path);
    return false;
  }
  bool skip = false;
  if (zip.OnStartZip) zip.OnStartZip(run_.zip, path, *h, skip);
  if (skip) {
    run_.Skip(TSkipReason::srSkippedInStartZip, path);
    return false;
  }
  TEntryCoding coding = CodeEntry(h->FullName(), zip.OEMConvert, zip.StoreUnixModes, true, mode, mtime_ns);
  if (coding.name.empty()) return false;  // a nameless entry would break every reader
  ApplyCoding(coding, h);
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
  Check(out_.Write(bytes.data(), bytes.size()));
  if (zip.DoProcessMessages) run_.CheckCancel();
  if (zip.OnEndZip) zip.OnEndZip(run_.zip, path, 0, 0, 0);
  central_.Add(*h);
  written_.Mark(file);
  ++count_;
  return true;
}

bool TEntryWriter::OpenAtTurn(const std::string& path, TItemReads* r) {
  const TVCLZip& zip = run_.zip;
  platform::TDirEntry st;
  if (!platform::StatPath(path, &st).ok() || st.dangling || st.is_dir || st.is_special) {
    // Made a FIFO or the like since the listing: still never opened.
    if (st.special != platform::TSpecialKind::kNone && zip.OnSpecialFile)
      zip.OnSpecialFile(run_.zip, path, st.special);
    else if (st.special == platform::TSpecialKind::kNone && zip.OnNoSuchFile)
      zip.OnNoSuchFile(run_.zip, path);
    return false;
  }
  for (;;) {
    const bool deny_write = zip.SourceShareMode == TShareMode::smDenyWrite;
    r->source.reset();
    bool opened =
        opener_(path, deny_write ? platform::TBusyProbe::kRelease : platform::TBusyProbe::kNone, &r->source).ok();
    if (opened && deny_write && r->source->busy) opened = false;
    if (opened) break;
    r->source.reset();
    bool retry = false;
    if (zip.OnSkippingFile) zip.OnSkippingFile(run_.zip, TSkipReason::srFileOpenError, path, -1, retry);
    if (!retry) return false;
  }
  // All from the open file: the name may lead to another one by now.
  r->facts.attributes = SourceAttributes(*r->source, path);
  r->facts.size = r->source->size;
  r->facts.mtime_ns = r->source->mtime_ns;
  r->facts.mode = r->source->mode;
  return true;
}

bool TEntryWriter::OpenAtItsTurn(size_t index, const std::string& path, TItemReads& r) {
  using TState = TItemReads::TState;
  if (r.state == TState::kNone) ahead_.PostNext(index);
  if (r.state == TState::kWhole && !r.source) {
    TPiece& first = ahead_.Next(index);
    if (first.open == TOpenOutcome::kOpened && !first.too_large) {
      r.facts = first.facts;
    } else if (first.too_large) {
      // It grew past one piece since it was listed: read in pieces.
      ahead_.DropAll(r);
      if (ahead_.OpenLarge(path, &r))
        ahead_.StartPieces(index);
      else
        r.state = TState::kAtTurn;
    } else {
      ahead_.DropAll(r);
      r.state = TState::kAtTurn;
    }
  }
  if (r.state == TState::kAtTurn) {
    if (!OpenAtTurn(path, &r)) return false;
    if (r.facts.size <= static_cast<int64_t>(kPieceSize)) {
      r.state = TState::kWhole;
      r.piece_count = 1;
    } else {
      ahead_.StartPieces(index);
    }
  }
  return true;
}

void TEntryWriter::WriteData(size_t index, const std::string& path, TItemReads& r, const TFormat& f,
                             uint32_t pre_crc, uint32_t* crc, uint64_t* usize, uint64_t* csize) {
  const TVCLZip& zip = run_.zip;
  TArchiveSink sink(&out_);
  TCountStage counter(&sink);
  TPkCrypt keys(zip.Password);
  if (f.pk) {
    std::string eh = MakeEncryptionHeader(&keys, pre_crc);
    Check(counter.Write(reinterpret_cast<const uint8_t*>(eh.data()), eh.size()));
  }
  std::unique_ptr<TZipStage> crypt;
  TZipStage* below = &counter;
  if (f.pk) {
    crypt = std::make_unique<TCryptStage>(&counter, keys);
    below = crypt.get();
  } else if (f.aes && r.state != TItemReads::TState::kWhole) {
    // A file of many pieces is encrypted here, piece by piece in order;
    // a whole file's one piece comes sealed from its helper.
    auto stage = std::make_unique<TAesStage>(&counter);
    Status st = stage->Start(zip.Password);
    if (!st.ok()) throw EWriteError(st.message());
    crypt = std::move(stage);
    below = crypt.get();
  }
  *crc = 0;
  *usize = 0;
  for (;;) {
    TPiece& p = ahead_.Next(index);
    // A file opened again for another attempt may be gone by now.
    if (p.open != TOpenOutcome::kOpened) ThrowRead(platform::Status::Error(ENOENT, path + ": gone"));
    if (!p.error.ok()) {
      if (p.error.code() == kDeflateFailed) throw EZCompressionError();
      ThrowRead(p.error);
    }
    Check(below->Write(p.data.data(), p.data.size()));
    *crc = Crc32Combine(*crc, p.crc, p.got);
    *usize += p.got;
    const size_t got = p.got;
    const bool end = p.ends_stream;
    ahead_.Drop(r);
    ahead_.Ahead(index + 1);
    run_.ProgressBlocks(got, f.stored);
    if (end) break;
  }
  Check(below->Close());
  *csize = counter.count();
}

bool TEntryWriter::Write(size_t index, size_t file) {
  using TState = TItemReads::TState;
  const TVCLZip& zip = run_.zip;
  const std::string path = files_[file];
  if (path.back() == '/') return WriteFolder(file);
  TItemReads& r = ahead_.Reads(index);

  // The file at its turn: opened ahead by a job or here, or opened now as a
  // sequential writer would, with the events that brings.
  if (!OpenAtItsTurn(index, path, r)) return false;

  TZipHeaderInfo header;
  TZipHeaderInfo* const h = &header;
  h->version_made_by = zip.OEMConvert ? 50 : 0x0B14;
  h->external_attributes = r.facts.attributes;
  h->last_mod_time = times_.Of(r.facts.mtime_ns);
  h->uncompressed_size = static_cast<uint64_t>(r.facts.size);
  h->SetFilename(NamePart(path));
  h->SetDirectory(folders_.StoredFolder(path));
  h->relative_offset = static_cast<uint64_t>(out_.Position());
  h->internal_attributes = 0;
  h->disk_number_start = 0;

  // The same source file reached twice (overlapping masks) goes in once.
  // Files that merely end up with the same stored name (two source
  // folders, names that differ in letter case) are different files and
  // are all written.
  if (written_.Written(file)) {
    ahead_.DropAll(r);
    run_.Skip(TSkipReason::srNoOverwrite, path);
    return false;
  }
  bool skip = false;
  if (zip.OnStartZip) zip.OnStartZip(run_.zip, path, *h, skip);
  if (skip) {
    ahead_.DropAll(r);
    run_.Skip(TSkipReason::srSkippedInStartZip, path);
    return false;
  }
  TEntryCoding coding =
      CodeEntry(h->FullName(), zip.OEMConvert, zip.StoreUnixModes, false, r.facts.mode, r.facts.mtime_ns);
  if (coding.name.empty()) {  // a nameless entry would break every reader
    ahead_.DropAll(r);
    return false;
  }
  ApplyCoding(coding, h);

  TFormat f;
  const bool encrypt = !zip.Password.empty();
  f.aes = encrypt && zip.Encryption == TZipEncryption::kAes256;
  f.pk = encrypt && !f.aes;
  f.stored = r.stored;
  const uint16_t data_method = f.stored ? 0 : 8;
  f.method = f.aes ? kMethodAes : data_method;
  h->compression_method = f.method;
  // The AES block leads both extra fields, so that a kept entry's rebuilt
  // local header (old extra, then ZIP64) matches what was written.
  if (f.aes) f.aes_extra = AesExtraBlock(data_method);
  h->central_extra = f.aes_extra + h->central_extra;
  f.version_needed_base = f.aes ? kVersionNeededAes : 20;
  f.flags = coding.flags;
  if (zip.PackLevel <= 2) f.flags |= 0x0004;
  if (zip.PackLevel >= 8) f.flags |= 0x0002;
  if (encrypt) f.flags |= kFlagEncrypted;
  h->flags = f.flags;
  f.dos_time = h->last_mod_time;
  f.name = h->stored_name;
  f.coding_extra = std::move(coding.extra);
  const int64_t initial_size = r.facts.size;
  f.zip64_local = NeedsZip64Local(initial_size);
  const int64_t start = out_.Position();

  uint32_t crc = 0;
  uint64_t usize = 0, csize = 0;
  for (int attempt = 1;; ++attempt) {
    if (r.state == TState::kWhole && r.posted.empty()) ahead_.PostPiece(index, 0, false);
    uint32_t pre_crc = 0;
    if (f.pk) {
      // The encryption header carries part of the CRC, so it is taken first:
      // a whole file's one piece has it, a larger file needs a pass.
      pre_crc = r.state == TState::kWhole ? ahead_.Next(index).crc : ahead_.CrcPass(index);
    }
    const TLocalFileHeader first = f.LocalHeader(0, 0, 0);
    std::string bytes;
    bytes.reserve(first.SerializedSize());
    first.Serialize(&bytes);
    Check(out_.Write(bytes.data(), bytes.size()));
    WriteData(index, path, r, f, pre_crc, &crc, &usize, &csize);

    const bool changed = f.pk && crc != pre_crc;
    const bool outgrew = !f.zip64_local && (usize >= kMax32 || csize >= kMax32);
    if (!changed && !outgrew) break;
    // The file changed between the two passes, or grew past what its local
    // header can describe: write the entry again from its start.
    if (attempt >= kMaxEntryAttempts)
      throw EReadError("Could not read source file: " + path + " keeps changing while it is packed");
    if (outgrew) f.zip64_local = true;
    ahead_.DropAll(r);
    if (r.state == TState::kPieces) ahead_.StartPieces(index);
    Check(out_.TruncateTo(start));
  }
  ahead_.DropAll(r);
  r.source.reset();

  // AE-2 stores no CRC: the authentication code checks the data, and a CRC
  // of the plain bytes would tell something about them.
  if (f.aes) crc = 0;
  h->crc32 = crc;
  h->uncompressed_size = usize;
  h->compressed_size = csize;
  if (usize < static_cast<uint64_t>(initial_size)) {
    int result = 0;
    if (zip.OnHandleMessage) zip.OnHandleMessage(run_.zip, kIdShrunk, kMsgShrunk, path, 0, result);
  }
  const TLocalFileHeader lh = f.LocalHeader(crc, usize, csize);
  std::string bytes;
  bytes.reserve(lh.SerializedSize());
  lh.Serialize(&bytes);
  Check(out_.PatchAt(start, bytes));
  h->version_needed = lh.version_needed;

  if (zip.OnEndZip)
    zip.OnEndZip(run_.zip, path, static_cast<int64_t>(usize), static_cast<int64_t>(csize), out_.Position());
  central_.Add(*h);
  written_.Mark(file);
  packed_.push_back({file, r.facts.mtime_ns, r.facts.size});
  ++count_;
  if (zip.Dispose) dispose_->push_back(path);
  return true;
}

}  // namespace zem::zip
