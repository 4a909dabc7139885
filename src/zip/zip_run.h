// Inside TVCLZip::Zip: what the stages of one run share. The run goes
// search (zip_search.h) -> plan (zip_plan.h) -> for each planned entry the
// read-ahead (zip_ahead_queue.h) and either the entry writer
// (zip_entry_writer.h) or the copy of a kept entry (zip_kept_entries.h)
// -> the central directory (zip_central_directory.h) -> the replacement of
// the old archive (zip_replace.h). Each stage keeps its own state; what
// they all need is the component (the sender of every event, and its
// settings), its stop flag and the run's progress, held here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "zip/vcl_zip.h"

namespace zem::zip {

class TZipRun {
 public:
  TZipRun(TVCLZip& component, const std::atomic<bool>& cancel) : zip(component), cancel_(cancel) {}
  TZipRun(const TZipRun&) = delete;
  TZipRun& operator=(const TZipRun&) = delete;

  TVCLZip& zip;
  bool update = false;  // an existing archive is brought up to date
  uint64_t total = 0;   // bytes the run reads or copies, for the percentage
  uint64_t done = 0;

  // EUserCanceled once CancelZip was called.
  void CheckCancel() const {
    if (cancel_.load()) throw EUserCanceled();
  }
  void Skip(TSkipReason reason, const std::string& fname) const;
  void Progress(uint64_t bytes);
  // One event per block a streaming writer would have read, so handlers
  // see the same rhythm whatever size the pieces have.
  void ProgressBlocks(size_t bytes, bool stored);

 private:
  const std::atomic<bool>& cancel_;
};

// DosDateTime of many files, most of them of few distinct seconds: the
// last second's conversion is kept.
class TDosTimes {
 public:
  uint32_t Of(int64_t mtime_ns) {
    const int64_t secs = mtime_ns / 1000000000;
    if (!known_ || secs != secs_) {
      value_ = DosDateTime(mtime_ns);
      secs_ = secs;
      known_ = true;
    }
    return value_;
  }

 private:
  bool known_ = false;
  int64_t secs_ = 0;
  uint32_t value_ = 0;
};

// The writer's exception for a failed write to the archive.
[[noreturn]] void ThrowWrite(const platform::Status& st);
inline void Check(const platform::Status& st) {
  if (!st.ok()) ThrowWrite(st);
}
[[noreturn]] void ThrowRead(const platform::Status& st);

// Path parts: the name after the last "/", the folder part up to and with
// it, and the folder itself ("." for none).
inline std::string NamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
inline std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
inline std::string FolderOfPath(const std::string& path) {
  std::string f = FolderPart(path);
  if (f.size() > 1) f.pop_back();
  return f.empty() ? "." : f;
}
// The key stored names are matched by: letter for letter, no leading "/".
inline std::string ExactKey(const std::string& name) {
  size_t skip = 0;
  while (skip < name.size() && name[skip] == '/') ++skip;
  return name.substr(skip);
}

}  // namespace zem::zip
