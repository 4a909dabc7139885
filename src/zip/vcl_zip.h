// The ZIP writer component: TVCLUnZip (archive name, file list, the
// directory of an existing archive, common events) -> TVCLZip (writing
// settings, events and Zip) -> TArhVCLZip (the program's own stored-name
// rule and run state).
//
// Zip expands FilesList into files, writes a new archive or brings an
// existing one up to date through a "KPZ..." temporary file that replaces
// the old archive with one atomic rename, and raises the exceptions of
// zip_errors.h. Helper threads read and compress files ahead of the archive
// (zip_reads.h); every event is raised on the thread that runs Zip, in the
// archive's order. The stages of a run, each in a file of its own, are
// listed in zip_run.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dir_list.h"
#include "zip/zip_errors.h"
#include "zip/zip_format.h"
#include "zip/zip_old_directory.h"
#include "zip/zip_source.h"

namespace zem {
struct TArhRecord;
}

namespace zem::zip {

enum class TZipAction { zaUpdate = 0, zaReplace = 1, zaFreshen = 2 };

enum class TSkipReason {
  srBadPassword = 0,
  srNoOverwrite = 1,
  srFileOpenError = 2,
  srCreateError = 3,
  srExcludeList = 4,
  srArchiveBitNotSet = 5,
  srNoFileToFreshen = 6,
  srSkippedInStartZip = 7,
};

enum class TZipSortMode {
  ByName = 0,
  ByFileName = 1,
  ByDirectoryName = 2,
  ByDate = 3,
  ByCompressedSize = 4,
  ByUnCompressedSize = 5,
  ByRate = 6,
  ByNone = 7,
};

enum class TMultiMode { mmNone = 0, mmSpan = 1, mmBlocks = 2 };
struct TMultiZipInfo {
  TMultiMode MultiMode = TMultiMode::mmNone;
};

// How Password encrypts new entries: APPNOTE's traditional cipher, which
// every reader knows and known-plaintext attacks break, or WinZip's AES-256
// (AE-2, zip_aes.h).
enum class TZipEncryption { kPkware = 0, kAes256 = 1 };

// How a source file is opened: deny write refuses a file that another
// process has open for writing.
enum class TShareMode { smDenyNone = 0, smDenyWrite = 1 };

// One entry. Names are UTF-8 with "/" between folders; the folder part ends
// in "/" or is empty.
class TZipHeaderInfo {
 public:
  uint16_t version_made_by = 50;
  uint16_t version_needed = 20;
  uint16_t flags = 0;
  uint16_t compression_method = 8;
  uint32_t last_mod_time = 0;  // MS-DOS time low, date high (local time)
  uint32_t crc32 = 0xFFFFFFFFu;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint16_t central_extra_length() const { return static_cast<uint16_t>(central_extra.size()); }
  uint16_t file_comment_length() const { return static_cast<uint16_t>(file_comment.size()); }
  uint32_t disk_number_start = 0;
  uint16_t internal_attributes = 1;
  uint32_t external_attributes = 0x20;
  uint64_t relative_offset = 0;  // of the local header
  std::string file_comment;
  std::string central_extra;  // extra blocks other than ZIP64

  const std::string& filename() const { return filename_; }
  const std::string& directory() const { return directory_; }
  void SetFilename(const std::string& name);
  // A non-empty folder part without a trailing "/" gets one.
  void SetDirectory(const std::string& folder);
  // Bytes of folder part plus file name; kept in step with both.
  uint16_t filename_length() const { return filename_length_; }
  std::string FullName() const { return directory_ + filename_; }

  // For an entry read from an archive: the name as stored there, written
  // back unchanged when the entry is kept (no code-page round trip).
  std::string stored_name;
  // For an entry read from an archive: its old local header position.
  uint64_t old_offset = 0;

 private:
  std::string filename_;
  std::string directory_;
  uint16_t filename_length_ = 0;
};

// The end records of an archive.
struct TEndCentral {
  TEndCentralRecord end;
  bool zip64 = false;
  TZip64EndRecord end64;
  TZip64Locator locator;
};

// An ordered list of entries. ByNone keeps insertion order; the other modes
// order on demand. Lookups by name (letters without case) are hashed, so
// tens of thousands of entries stay fast.
class TSortedZip {
 public:
  explicit TSortedZip(TZipSortMode mode = TZipSortMode::ByNone) : mode_(mode) {}
  TZipSortMode SortMode() const { return mode_; }
  void SetSortMode(TZipSortMode mode);
  void Add(std::shared_ptr<TZipHeaderInfo> item);
  size_t Count() const { return items_.size(); }
  // The i-th entry in the list's order.
  const std::shared_ptr<TZipHeaderInfo>& Item(size_t i);
  // The first entry whose folder part plus file name equals name, letters
  // compared without case; null when none.
  TZipHeaderInfo* FindName(const std::string& name) const;
  void Clear();

 private:
  void Sort();
  TZipSortMode mode_;
  bool sorted_ = true;
  std::vector<std::shared_ptr<TZipHeaderInfo>> items_;
  std::unordered_multimap<std::string, TZipHeaderInfo*> by_name_;
};

// The sort and look-up key of TSortedZip: lower case, no leading "/".
std::string StoredNameKey(const std::string& name);

class TVCLUnZip {
 public:
  TVCLUnZip() = default;
  virtual ~TVCLUnZip() = default;
  TVCLUnZip(const TVCLUnZip&) = delete;
  TVCLUnZip& operator=(const TVCLUnZip&) = delete;

  const std::string& ZipName() const { return zip_name_; }
  // A name that differs (letters without case) forgets the directory read.
  void SetZipName(const std::string& name);

  std::vector<std::string> FilesList;
  bool OEMConvert = true;
  bool DoProcessMessages = true;
  std::string Password;
  TZipEncryption Encryption = TZipEncryption::kPkware;
  TMultiZipInfo MultiZipInfo;

  // Raised after every block read or copied, and with 100 at the end.
  std::function<void(TVCLUnZip& sender, int percent)> OnTotalPercentDone;
  // Whenever a file is left out; only for srFileOpenError is retry read.
  std::function<void(TVCLUnZip& sender, TSkipReason reason, const std::string& fname, int file_index,
                     bool& retry)>
      OnSkippingFile;
  // A condition that does not stop the run (msg1 the text, msg2 the file).
  std::function<void(TVCLUnZip& sender, int message_id, const std::string& msg1, const std::string& msg2,
                     unsigned flags, int& result)>
      OnHandleMessage;

  // The directory of the archive read last (old entries, disk order).
  const TOldDirectory& Directory() const { return directory_; }
  const TEndCentral& EndCentral() const { return end_central_; }

 protected:
  // Reads the directory of ZipName into Directory() and EndCentral().
  // Throws EIncompleteZip / EBadZipFile / EFOpenError.
  void ReadDirectory(const platform::TReadFile& file);

  std::string zip_name_;
  bool directory_read_ = false;
  TOldDirectory directory_;
  TEndCentral end_central_;
  int64_t old_offset_shift_ = 0;
  int64_t old_cd_position_ = 0;
};

class TVCLZip : public TVCLUnZip {
 public:
  TVCLZip() = default;

  // Packs FilesList into ZipName; returns the number of entries written by
  // this call. See zip_errors.h for what it throws.
  int Zip();
  // Clears the archive attributes (ResetArchiveBitOnZip) and deletes the
  // sources (Dispose) of what the last Zip packed; for a caller that sets
  // CallerCommits, once it has put the archive under its final name.
  void FinishFiles();
  // The source files the last Zip wrote as new entries, in archive order.
  std::vector<std::string> PackedFiles() const;
  // From an event handler: the running Zip stops at its next check with
  // EUserCanceled.
  void CancelZip() { cancel_.store(true); }

  // The folder part an entry for this source file has (or would have).
  virtual std::string GetStoredPath(const std::string& file) const;

  std::vector<std::string> ExcludeList;
  std::vector<std::string> NoCompressList;
  int PackLevel = 6;
  bool Recurse = false;
  bool AddDirEntriesOnRecurse = false;
  bool StorePaths() const { return store_paths_; }
  void SetStorePaths(bool v);
  bool StoreVolumes() const { return store_volumes_; }
  void SetStoreVolumes(bool v);
  bool RelativePaths() const { return relative_paths_; }
  void SetRelativePaths(bool v);
  std::string RootDir;
  bool Store83Names = false;
  TZipAction ZipAction = TZipAction::zaUpdate;
  bool Dispose = false;
  bool SkipIfArchiveBitNotSet = false;
  bool ResetArchiveBitOnZip = false;
  bool IncludeHiddenFiles = false;
  bool IncludeSysFiles = false;
  bool IncludeReadOnlyFiles = true;
  bool IncludeArchiveFiles = true;
  std::string TempPath;
  // Each new entry carries its Unix mode (host 3, the mode in the high half
  // of the external attributes) and its modification time to the second
  // (extended timestamp block), so readers restore both.
  bool StoreUnixModes = false;
  TShareMode SourceShareMode = TShareMode::smDenyNone;
  // How many threads read and compress at once, the calling one included:
  // 0 for every processor the process may use, never more than those.
  int Threads = 0;
  // The task priority (0 idle .. 5 highest) of the helper threads; below 0
  // they keep the calling thread's.
  int ThreadPriority = -1;
  // The caller renames the finished archive into place itself: Zip then
  // clears no archive attribute and deletes no source, FinishFiles does.
  bool CallerCommits = false;

  std::function<void(TVCLZip& sender, const std::string& fname, TZipHeaderInfo& header, bool& skip)>
      OnStartZip;
  std::function<void(TVCLZip& sender, const std::string& fname, int64_t uncompressed_size,
                     int64_t compressed_size, int64_t current_zip_size)>
      OnEndZip;
  std::function<void(TVCLZip& sender, int file_count)> OnZipComplete;
  std::function<void(TVCLZip& sender, const std::string& fname)> OnNoSuchFile;
  // A source the masks select that is no regular file (a FIFO, a socket, a
  // device, a link loop): it is left out and never opened.
  std::function<void(TVCLZip& sender, const std::string& fname, platform::TSpecialKind kind)> OnSpecialFile;

  // Prefix of the temporary file of an update.
  static constexpr const char* kTempPrefix = "KPZ";

 protected:
  // Opens a source file for reading. Called on any of the writer's threads
  // at once; tests wrap the source to make reads fail.
  // probe: the busy-file probe on the opened file (TZipSource::busy).
  virtual platform::Status OpenSource(const std::string& path, platform::TBusyProbe probe,
                                      std::shared_ptr<TZipSource>* source) const;

 private:
  struct TPacked {
    std::string path;
    int64_t mtime_ns;
    int64_t size;
  };
  std::vector<TPacked> packed_;  // of the last Zip
  std::vector<std::string> dispose_list_;
  bool store_paths_ = false;
  bool store_volumes_ = false;
  bool relative_paths_ = false;
  std::atomic<bool> cancel_{false};
};

class TArhVCLZip : public TVCLZip {
 public:
  // The task being run; the writer never reads it, handlers may.
  TArhRecord* Task = nullptr;
  // The folder part of each source mask of the task (with trailing "/").
  std::vector<std::string> SourceFolders;
  // The task stores whole paths instead of paths below the source folder.
  bool StoreFullPathOnCopy = false;
  std::string ArchiveExt = ".zip";
  // Run-wide answers of the busy-file prompt.
  bool PackAllBusy = false;
  bool SkipAllBusy = false;

  std::string GetStoredPath(const std::string& file) const override;
};

// The stored folder rule of TArhVCLZip on a folder text: the first source
// folder that occurs in it (compared as given) is removed everywhere,
// letters without case. Exposed for the engine's start-of-file handler.
std::string RelativeToSourceFolder(const std::string& folder, const std::vector<std::string>& source_folders,
                                   bool exact_search);

// Converts a file time (ns since 1970) to local MS-DOS time and date.
uint32_t DosDateTime(int64_t mtime_ns);

}  // namespace zem::zip
