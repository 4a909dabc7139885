// Kept entries of an update: copied from the old archive as they are, the
// neighbours of one run in one kernel copy; only a header that is not in
// its final form (a stale ZIP64 block, a data descriptor) is rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "zip/zip_central_directory.h"
#include "zip/zip_format.h"
#include "zip/zip_old_directory.h"
#include "zip/zip_run.h"
#include "zip/zip_stream.h"

namespace zem::zip {

class TKeptEntries {
 public:
  // old: the old archive, whose central directory starts at
  // old_cd_position and was read into dir; records of kept entries go to
  // central.
  TKeptEntries(TZipRun& run, TArchiveFile& out, const platform::TReadFile& old, const TOldDirectory& dir,
               int64_t old_cd_position, TCentralDirectory& central)
      : run_(run), out_(out), old_(old), dir_(dir), old_cd_position_(old_cd_position), central_(central) {}

  // Takes an old entry over; its bytes may wait for Flush.
  void Keep(const TOldEntry& old);
  // Copies what is waiting, with its progress: before anything else is
  // written to the archive.
  void Flush();

 private:
  void Append(int64_t from, uint64_t n, uint64_t progress);

  TZipRun& run_;
  TArchiveFile& out_;
  const platform::TReadFile& old_;
  const TOldDirectory& dir_;
  const int64_t old_cd_position_;
  TCentralDirectory& central_;
  // A window of the old archive the local headers of kept entries are
  // read from.
  std::vector<uint8_t> window_;
  uint64_t window_start_ = 0;
  size_t window_size_ = 0;
  // Scratch of Keep: the old local header and the one it should be.
  std::string head_, bytes_;
  TLocalFileHeader header_;
  // Old archive bytes still to be copied, with the progress they are worth.
  int64_t copy_from_ = 0;
  uint64_t copy_length_ = 0;
  uint64_t copy_progress_ = 0;
};

}  // namespace zem::zip
