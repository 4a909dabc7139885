// Copy mode: the selected source files copied as they are into a dated
// folder named like an archive, with their times, access rights and, on
// request, the folder structure. Also the pieces the target copies share:
// the run's copy context, the copy of access rights and the error texts.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/file_helpers.h"

namespace zem {

struct TArhRecord;
struct TOptions;

// The writer's ZipAction as copying reads it.
enum class TCopyAction { kUpdate, kReplace, kFreshen };
// Answers of the busy-file prompt.
enum class TBusyAnswer { kRetry, kSkip, kAbort };

// What one copy (copy mode or a target copy) needs from its run. Lives on
// the worker thread; every hook is called on the worker thread.
struct TCopyContext {
  TCopyContext(TArhRecord& t, const TOptions& o) : task(t), options(o) {}
  TArhRecord& task;
  const TOptions& options;
  TCopyAction action = TCopyAction::kUpdate;
  // The run's source open mode: deny-write sharing unless the busy-file
  // prompt switched it off for the run.
  bool deny_write = true;
  int64_t total_bytes = 0;  // TotalBytes: what this copy moves in all
  int64_t bytes_done = 0;
  int count = 0;  // files copied

  // A source copied by CopyOneFile, as it was when it was read. Its archive
  // attribute is cleared and, with DeleteFileAfterZip, it is discarded only
  // once the whole copy is complete, and only when it has not changed since.
  struct TCopiedSource {
    TFilePath path;
    int64_t mtime_ns = 0;
    int64_t size = 0;
  };
  std::vector<TCopiedSource> copied;

  // The engine's progress handler (pause, stop, throttling). Empty: the
  // built-in one, DefaultPercentDone.
  std::function<void(int percent)> percent_done;
  // The engine's end-of-file handler. Empty: LastProcessedFile only.
  std::function<void(const QString& file)> end_file;
  // The busy-file prompt for a source another program has open for
  // writing. Empty: the file is skipped.
  std::function<TBusyAnswer(const QString& file)> busy_file;
};

// Pause (500 ms steps while PauseTask is set and StopTask clear), then a
// rising percentage into PercentDone.
void DefaultPercentDone(TArhRecord& task, int percent);

// "[EID:" code ":" text "]" for an errno value; the texts name the cases a
// user can act on (name too long, access denied, disk full, no such
// folder), other codes give the system's own text.
QString LastErrorText(int err);
QString LastErrorText();  // for errno

// With CopyAccessRights set: the owner, group (where permitted), permission
// bits and POSIX ACL of source onto destination. Failures are warnings
// "Copy Access Rights Error:" with the reason and the source path; nothing
// is raised.
void CopySecurity(const TFilePath& source, const TFilePath& destination, const TArhRecord& task);

enum class TCopyOutcome {
  kCopied,
  kSkipped,  // busy, a long name with ContinueAfterLongFile, or stopped inside
  kFailed,   // *error is the run's error text
};
// One source file S to the destination file P, with S's permission bits and
// modification time, data in blocks of 36864 bytes with progress. The data
// goes to a temporary file beside P that is renamed over P only when it is
// complete, so a kill, a full disk or a stop never leaves less than the old
// copy. Only a copied file counts in ctx.count and is noted in ctx.copied.
TCopyOutcome CopyOneFile(TCopyContext& ctx, const TFilePath& source, const TFilePath& destination,
                         QString* error);

// A copy-mode failure that ends the run; the text is the run's error text.
class ECopyError : public std::runtime_error {
 public:
  explicit ECopyError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// Copy mode: every selected file of the task's include items, in list order,
// into the destination folder (the run's archive name) by the layout of
// SavePath and StoreFullPathOnCopy, copied or passed over by ctx.action
// (update: new or changed time; replace: always; freshen: only files already
// there). With SavePath and StoreEmptyFolders every walked folder is made.
// The destination folder itself is never walked, even when it lies below a
// source. Names are opened by their bytes, so names that are not valid
// UTF-8 are copied too. Returns the number of files copied. Raises
// ECopyError with "Задание прервано пользователем" after a stop, with the
// text of CopyOneFile when a file cannot be written, and EMaskError for a
// bad mask. LastProcessedFile names the last file copied completely.
//
// With replace_existing the copy goes into a new folder beside the
// destination, which takes the old folder's place only when it is complete
// (the old one to the trash by DeleteinRecucledBin); a failed or stopped
// copy, or one that copied nothing, leaves the old folder as it was. The sources' archive attributes
// (ResetArchiveBitOnZip) are cleared and the sources discarded
// (DeleteFileAfterZip) only after the whole copy is complete.
int CopySourceFiles(TCopyContext& ctx, const QString& destination, bool replace_existing = false);

// The destination folder of the files of source folder F (ending in "/")
// walked from the mask root B: the destination itself without SavePath, the
// part of F below B with it, all of F with StoreFullPathOnCopy too. Ends in
// "/".
QString CopyDestinationFolder(const QString& destination, const QString& folder, const QString& root,
                              bool save_path, bool full_path);

}  // namespace zem
