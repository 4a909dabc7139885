// Copies of the finished archive (or copy-mode folder) in the further
// target folders. A copy is written under a temporary name and renamed over
// the old copy only when it is complete, so a failed copy never costs the
// copy made by an earlier run.
#pragma once

#include <QString>

#include "engine/copy_mode.h"

namespace zem {

// The temporary name of a copy in progress: the target name with its
// extension replaced by ".~tm" (added when it has none).
QString TemporaryCopyName(const QString& target_name);

// Copies the archive file, or in copy mode the archive folder with all it
// holds, to target_name (a full path) through the temporary name, then
// replaces whatever was named target_name. Logs the start with the task's
// number; a failure is logged with its reason and leaves no temporary copy.
// Progress, pause and stop go through ctx; ctx.total_bytes is set here.
[[nodiscard]] bool CopyArchiveToFolder(TCopyContext& ctx, const QString& archive, const QString& target_name);

// One further target of a run as the delivery step uses it.
struct TFurtherTarget {
  QString folder;         // Target2 .. Target4 as set in the task
  QString name;           // the full target name (AdditionalArchivePath)
  QString prefix;         // FileMsk2_Prefix ..
  QString date_template;  // FileMsk2_ArhDateFormat ..
  int kind = 0;           // WhatDeep2 ..
  int depth = 0;          // Deep2 ..
};

// The copy of one further target with its log lines, and on success the
// rotation of that folder. On failure the error text of the run is set to
// "Ошибка при копировании архива в директорию" with the quoted folder.
[[nodiscard]] bool DeliverToFurtherTarget(TCopyContext& ctx, const QString& archive, const QString& archive_ext,
                            const TFurtherTarget& target, QString* error_text);

}  // namespace zem
