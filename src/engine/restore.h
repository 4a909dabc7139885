// Getting the files back: the archives of a task (every series the task
// writes, in the main and the further targets), and, over the ZIP reader,
// listing, checking and extracting one archive. Checking and extracting
// use every processor; extraction never writes outside its destination and
// never leaves a partial file under a final name.
//
// Everything here may run on any thread; progress and questions are called
// on the thread that runs the operation.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zip/zip_reader.h"

namespace zem {

struct TArhRecord;

// One archive (or copy-mode folder) of a task.
struct TArchiveInfo {
  QString path;
  QString folder;  // the target folder it was found in
  int64_t mtime = 0;  // seconds since 1970
  int64_t size = 0;   // bytes (a copy-mode folder: of the files in it)
  int64_t entries = 0;
  bool encrypted = false;
  bool is_folder = false;  // a copy-mode folder: restored like an archive
  bool readable = true;    // false: not a ZIP archive this program reads
};

// Every archive of the task's series in Target and Target2..Target4, found
// by the name matching of rotation, newest first (equal times by path).
// ext: the extension of the task's archives (".zip", an external
// archiver's, or empty in copy mode).
std::vector<TArchiveInfo> FindTaskArchives(const TArhRecord& task, const QString& ext);
// The extension the task's runs give their archives.
QString TaskArchiveExt(const TArhRecord& task, const QString& home_folder);

// The root the task's stored names are relative to when the archive holds
// whole paths ("/"); empty when it holds paths below a source folder, which
// cannot tell where a file came from.
QString OriginalPlaceRoot(const TArhRecord& task);

// The entries of an archive, or of a copy-mode folder (its files and
// folders by their paths below it); the error text when it cannot be read.
std::string ListArchive(const std::string& path, std::vector<zip::TReadEntry>* entries);

struct TEntryProblem {
  std::string name;
  std::string reason;
};

struct TVerifyReport {
  std::string error;  // the archive itself could not be read
  std::vector<TEntryProblem> damaged;
  int64_t entries = 0;
  bool canceled = false;
  bool ok() const { return error.empty() && damaged.empty() && !canceled; }
  // "OK", or the archive's error, or "name: reason" of each damaged entry
  // joined by "; ".
  std::string Summary() const;
};

// Progress of a long operation: bytes done of total.
using TProgress = std::function<void(int64_t done, int64_t total)>;

struct TReadSettings {
  std::string password;
  zip::TDecryptorFactory aes_decryptor = zip::MakeAesDecryptor;
  int threads = 0;  // 0: every usable processor
  const std::atomic<bool>* cancel = nullptr;
  TProgress progress;  // called from the worker threads, serialised
};

// The password of the task's archives and the decryption schemes the
// reader needs beyond PKWARE's traditional one.
TReadSettings TaskReadSettings(const TArhRecord& task);

// Whether the password of the settings opens the archive: tried on the
// check values in front of the data of its smallest encrypted entries.
enum class TPasswordCheck { kNotNeeded, kOpens, kWrong };
TPasswordCheck CheckPassword(const std::string& path, const TReadSettings& settings);

// Reads every entry of the archive: structure, sizes, CRC-32, decryption.
// Here and in RestoreArchive the archive may be a copy-mode folder.
TVerifyReport VerifyArchive(const std::string& path, const TReadSettings& settings);

enum class TConflictChoice { kKeep, kReplace, kKeepBoth };

struct TRestoreRequest {
  std::string archive;
  std::string destination;  // created when missing
  // Stored paths to restore; a folder takes everything under it. Empty: all.
  std::vector<std::string> selection;
  // How existing files are treated; ask (when set) is asked once with the
  // stored names of all files that exist, and its answer holds for them.
  TConflictChoice conflicts = TConflictChoice::kKeep;
  std::function<TConflictChoice(const std::vector<std::string>& existing)> ask;
  TReadSettings read;
};

struct TRestoreReport {
  std::string error;                  // nothing could be restored
  std::vector<TEntryProblem> refused;  // unsafe names: outside the destination
  std::vector<TEntryProblem> failed;   // damaged entries, write errors
  std::vector<std::string> kept;       // existing files left as they were
  std::vector<std::string> renamed;    // kept both: the new names
  std::vector<std::string> missing;    // asked for, not in the archive
  int64_t files = 0, folders = 0, links = 0;
  int64_t bytes = 0;
  bool canceled = false;
  // Everything asked for is there.
  bool ok() const {
    return error.empty() && refused.empty() && failed.empty() && kept.empty() && missing.empty() && !canceled;
  }
};

TRestoreReport RestoreArchive(const TRestoreRequest& request);

// The safe relative form of a stored name: its components, or empty with
// *reason when it is absolute or climbs out ("..").
std::vector<std::string> SafeEntryPath(const std::string& name, std::string* reason);

}  // namespace zem
