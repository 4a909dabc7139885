// TVCLZip: the component the engine sees. Zip runs the stages of
// zip_run.h one after the other; each keeps its own state.
#include "zip/vcl_zip.h"

#include <algorithm>

#include "platform/dir_list.h"
#include "platform/file_stream.h"
#include "platform/processors.h"
#include "zip/zip_ahead_queue.h"
#include "zip/zip_central_directory.h"
#include "zip/zip_entry_writer.h"
#include "zip/zip_kept_entries.h"
#include "zip/zip_plan.h"
#include "zip/zip_reads.h"
#include "zip/zip_replace.h"
#include "zip/zip_run.h"
#include "zip/zip_search.h"
#include "zip/zip_stored_paths.h"
#include "zip/zip_stream.h"

namespace zem::zip {

using platform::Status;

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

}  // namespace

// ---- TVCLZip ---------------------------------------------------------------------------------

platform::Status TVCLZip::OpenSource(const std::string& path, platform::TBusyProbe probe,
                                     std::shared_ptr<TZipSource>* source) const {
  auto file = std::make_shared<TFileZipSource>();
  platform::Status st = file->Open(path, probe);
  if (st.ok()) *source = std::move(file);
  return st;
}

std::vector<std::string> TVCLZip::PackedFiles() const {
  std::vector<std::string> out;
  out.reserve(packed_.size());
  for (const TPacked& p : packed_) out.push_back(p.path);
  return out;
}

// Touches the source files after the archive is in place. Zip() calls it unless CallerCommits is
// set; the lists then stay filled until it is called or the next run clears them.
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

  TZipRun run(*this, cancel_);
  const TSourceOpener opener = [this](const std::string& path, platform::TBusyProbe probe,
                                      std::shared_ptr<TZipSource>* source) {
    return OpenSource(path, probe, source);
  };
  const int usable = platform::UsableProcessorCount();
  const size_t threads = static_cast<size_t>(Threads <= 0 ? usable : std::min(Threads, usable));
  auto reads = std::make_unique<TReadAhead>(threads, ThreadPriority, PackLevel, opener);
  // The threads list the source folders while the old archive's directory
  // is read; the search that follows takes their listings as it goes.
  TStoredKeys keys(*this);
  TZipSearch search(run, keys, reads.get());
  search.Prefetch(FilesList);
  platform::TDirEntry old_stat;
  platform::TReadFile old;
  run.update = platform::StatPath(zip_name_, &old_stat).ok() && !old_stat.is_dir;
  if (run.update) {
    Status st = old.Open(zip_name_);
    if (!st.ok()) throw EFOpenError("Cannot open file " + zip_name_ + ": " + st.message());
    // Read before anything is created: a damaged archive leaves no trace.
    ReadDirectory(old);
  }
  const size_t list_items = FilesList.size();
  TFactsList facts;
  search.Expand(&FilesList, directory_, &facts);
  const std::vector<std::string>& files = FilesList;

  auto out = std::make_unique<TArchiveFile>(CreateArchiveOutput(run.update, zip_name_, TempPath));
  const std::string out_path = out->path();
  if (reads->threads() > 1) out->SyncAheadOn(reads.get());
  bool keep_output = false;
  std::vector<std::string> dispose;
  std::vector<TPacked> packed;
  int count = 0;
  std::atomic<bool> old_dropped{false};
  platform::Status old_drop_failure;
  try {
    {
      TWrittenFiles written(files);
      const TPlan plan =
          BuildPlan(run, reads.get(), keys, files, facts, list_items, directory_, &written, &dispose);
      TAheadQueue ahead(run, reads.get(), threads, plan, files, facts, opener);
      TCentralDirectory central(&directory_);
      central.Reserve(plan.size());
      TKeptEntries kept(run, *out, old, directory_, old_cd_position_, central);
      TEntryWriter writer(run, *out, central, ahead, written, files, opener, &dispose);
      for (size_t i = 0; i < plan.size(); ++i) {
        ahead.Ahead(i);
        const TPlanItem& item = plan[i];
        switch (item.kind) {
          case TPlanItem::TKind::kKeep:
            kept.Keep(*item.old);
            break;
          case TPlanItem::TKind::kNew:
            // Old entries still waiting to be copied go first, with their
            // progress.
            kept.Flush();
            writer.Write(i, item.file);
            break;
          case TPlanItem::TKind::kReplace:
            kept.Flush();
            if (!writer.Write(i, item.file)) kept.Keep(*item.old);
            written.Mark(item.file);
            break;
        }
        ahead.Release(i);
      }
      kept.Flush();
      // Nothing more is read from the old archive: its cached pages, which
      // its last close would free at length, go while the rest is written.
      if (run.update && reads->threads() > 1)
        reads->PostJob(
            0, [&old] { old.DropCache(); }, &old_dropped, &old_drop_failure);
      central.Write(*out, run.update ? &end_central_.end.comment : nullptr);
      count = writer.count();
      // The paths of the files written move over; the run's lists go while
      // the disk catches up with the archive.
      packed.reserve(writer.packed().size());
      for (const TPackedFile& p : writer.packed())
        packed.push_back({std::move(FilesList[p.file]), p.mtime_ns, p.size});
    }
    std::vector<std::string>().swap(FilesList);
    TFactsList().swap(facts);
    directory_.Clear();
    Check(out->FinishSyncAhead());
    if (run.update && reads->threads() > 1) reads->WaitFor(old_dropped);
    reads.reset();
    if (run.update) {
      ReplaceOldArchive(*out, old, old_stat, zip_name_, &keep_output);
    } else {
      Check(out->SyncAndClose());
      (void)platform::SyncFolder(FolderOfPath(zip_name_));
    }
  } catch (...) {
    reads.reset();
    out->Abandon();
    if (!keep_output) (void)platform::RemoveFile(out_path);
    throw;
  }
  packed_ = std::move(packed);
  dispose_list_ = std::move(dispose);
  if (!CallerCommits) FinishFiles();
  if (OnTotalPercentDone) OnTotalPercentDone(*this, 100);
  directory_read_ = false;
  if (OnZipComplete) OnZipComplete(*this, count);
  return count;
}

}  // namespace zem::zip
