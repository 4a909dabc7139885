// The FTP step of a run: the finished archive (or the folder of a copy-mode
// run) goes to the task's server below DirTxt, and older copies there are
// thinned out by DeepFTP/WhatDeepFTP.
#pragma once

#include <QString>

namespace zem {

struct TArhRecord;

// Runs on the task's worker thread.
//   archive_path: the finished archive file, or the copy-mode folder.
//   extension:    the run's ArchiveExt (".zip", empty in copy mode).
//   date_text:    FormatArchiveDate of FileMsk5_ArhDateFormat for now; a
//                 "\" or "/" in it makes server folders.
// Returns true when the upload succeeded. On failure error_text holds the
// reason: of a connection, login or folder failure, of a password that did
// not decrypt (naming the key file), or of a failed transfer (the server's
// reply; the listing and rotation still run then). It stays empty when the
// user stopped the transfer. Writes FtpStatusText, NextFileToProcess,
// LastProcessedFile and the log lines of the step; never throws.
bool UploadFile(const QString& archive_path, TArhRecord& task, const QString& extension,
                const QString& date_text, QString* error_text);

// The whole FTP step as the run makes it: logs "Начало копирования файла
// на FTP сервер: "host"", calls UploadFile and logs the outcome. On failure
// returns false and sets run_error to the logged error text, which the run
// takes as its error text.
bool UploadToFtpStep(const QString& archive_path, TArhRecord& task, const QString& extension,
                     const QString& date_text, QString* run_error);

// Case-insensitive mask test of server names: "*" any run, "?" one
// character, "[a-c]" a set with ranges, "[!x]" a negated set.
bool FtpMaskMatch(const QString& mask, const QString& name);

}  // namespace zem
