// The entry writer: a planned file or folder written as a new entry. A
// file is opened at its turn (by its job ahead, or here with the events a
// sequential writer raises: OnNoSuchFile, the busy-file question), asked
// for with OnStartZip, its local header written, its pieces fed through
// the encryption and counting stages into the archive, and the header
// patched with the sizes and CRC once they are known; the file is written
// again from its start when it changed between the CRC pass and the data,
// or outgrew what its header can describe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zip/zip_ahead_queue.h"
#include "zip/zip_central_directory.h"
#include "zip/zip_plan.h"
#include "zip/zip_run.h"
#include "zip/zip_stored_paths.h"
#include "zip/zip_stream.h"

namespace zem::zip {

// A file written as a new entry: its index in the files list and what it
// was when it was opened.
struct TPackedFile {
  size_t file;
  int64_t mtime_ns;
  int64_t size;
};

class TEntryWriter {
 public:
  // files: the run's files list; written: the paths written so far, which
  // the writer both asks and marks; opener: for files opened at their turn;
  // dispose: where the files written go when the caller disposes of them.
  TEntryWriter(TZipRun& run, TArchiveFile& out, TCentralDirectory& central, TAheadQueue& ahead,
               TWrittenFiles& written, const std::vector<std::string>& files, TSourceOpener opener,
               std::vector<std::string>* dispose)
      : run_(run),
        out_(out),
        central_(central),
        ahead_(ahead),
        written_(written),
        files_(files),
        opener_(std::move(opener)),
        dispose_(dispose),
        folders_(run.zip) {}

  // Writes plan item index (a file or a folder of the files list) as a new
  // entry; false when it was left out.
  bool Write(size_t index, size_t file);

  // Entries written, and the files among them in archive order.
  int count() const { return count_; }
  std::vector<TPackedFile>& packed() { return packed_; }

 private:
  struct TFormat;
  bool WriteFolder(size_t file);
  // The file at its turn, read ahead or opened now; false when left out.
  bool OpenAtItsTurn(size_t index, const std::string& path, TItemReads& r);
  // Opens a file as a sequential writer would: OnNoSuchFile, or the
  // busy-file question as often as the handler asks to retry.
  bool OpenAtTurn(const std::string& path, TItemReads* r);
  // The entry's data from its pieces into the archive: its CRC and sizes.
  void WriteData(size_t index, const std::string& path, TItemReads& r, const TFormat& f, uint32_t pre_crc,
                 uint32_t* crc, uint64_t* usize, uint64_t* csize);

  TZipRun& run_;
  TArchiveFile& out_;
  TCentralDirectory& central_;
  TAheadQueue& ahead_;
  TWrittenFiles& written_;
  const std::vector<std::string>& files_;
  TSourceOpener opener_;
  std::vector<std::string>* dispose_;
  TStoredKeys folders_;  // the stored folder part, once per folder
  TDosTimes times_;
  int count_ = 0;
  std::vector<TPackedFile> packed_;
};

}  // namespace zem::zip
