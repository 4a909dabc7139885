// The run's writer set-up and the packing with the built-in ZIP writer: a
// new archive is written under "~" + task number and renamed when complete;
// an existing one is updated in place by the writer (through its temporary
// file) and carries no extra mark meanwhile.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "core/options.h"
#include "engine/copy_mode.h"
#include "engine/source_busy_file.h"
#include "tasks/arh_record.h"

namespace zem {

namespace zip {
class TArhVCLZip;
}

// The engine's fields of a run: the archive name, the source lists and the
// run-wide answers, shared by every step of the run. Worker thread only.
struct TRunContext {
  TArhRecord* task = nullptr;
  const TOptions* options = nullptr;
  QString zip_name;              // ZipName
  QString archive_ext = ".zip";  // ArchiveExt
  QStringList files_list;        // FilesList: the include items
  QStringList exclude_list;      // ExcludeList as the writer takes it
  QStringList source_folders;    // SourceFolders, with trailing "/"
  TCopyAction zip_action = TCopyAction::kUpdate;
  TBusyFileState busy;      // the busy-file answers and the source open mode
  int64_t total_bytes = 0;  // TotalBytes
  int ext_exit_code = 0;    // ExtExitCode

  std::function<void(int percent)> percent_done;              // VCLZip1TotalPercentDone
  std::function<void(const QString& file)> end_zip;           // VCLZip1EndZip
  std::function<TBusyAnswer(const QString& file)> busy_file;  // the busy-file relay
  // The name a file the writer opened is shown and stored by: a share's
  // network name for one read through its mount. Empty: as opened.
  std::function<std::string(const std::string& file)> shown_path;

  // The writer of the packing step while it runs (for CancelZip).
  zip::TArhVCLZip* writer = nullptr;
  void CancelZip();
};

// Packs run.files_list into run.zip_name with the task's settings. Returns
// the number of entries written; raises the writer's exception on failure.
// Leaves run.zip_name on the final name, or on the temporary name when the
// run was stopped.
int PackWithWriter(TRunContext& run);

// The stored folder of an entry: the file's folder relative to the first
// source folder it contains (every occurrence removed, letters compared
// exactly), or the full folder; with StoreFullPathOnCopy set or StorePaths
// clear the writer's own rule stands.
QString StoredFolder(const QString& file_folder, const QStringList& source_folders);

}  // namespace zem
