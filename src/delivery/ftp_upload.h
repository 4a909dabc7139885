// The FTP step of a run: the finished archive (or the folder of a copy-mode
// run) goes to the task's server below DirTxt, and older copies there are
// thinned out by DeepFTP/WhatDeepFTP.
#pragma once

#include <QString>

namespace zem {

struct TArhRecord;
class TZembrelNMFTP;

// The client set up from the task's server settings (host, port, login,
// proxy, FTP over TLS or SFTP with its key and host key), not yet
// connected. Throws EFtpError for a port that is no number or a password or
// passphrase that did not decrypt.
void SetUpFtpClient(TZembrelNMFTP& ftp, const TArhRecord& task);

// The editor's connection test: connects and logs in as the upload would,
// enters DirTxt when it is set (making nothing) and disconnects. Blocking;
// any thread; logs nothing.
struct TFtpCheckOutcome {
  bool ok = false;
  QString text;            // what to show: success with the fingerprint, or the reason
  QString fingerprint;     // of the server's certificate or host key, when one was seen
  bool untrusted = false;  // refused for that certificate or key
};
TFtpCheckOutcome CheckFtpConnection(const TArhRecord& task);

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
[[nodiscard]] bool UploadFile(const QString& archive_path, TArhRecord& task, const QString& extension,
                const QString& date_text, QString* error_text);

// The whole FTP step as the run makes it: logs "Начало копирования файла
// на FTP сервер: "host"", calls UploadFile and logs the outcome. On failure
// returns false and sets run_error to the logged error text, which the run
// takes as its error text.
[[nodiscard]] bool UploadToFtpStep(const QString& archive_path, TArhRecord& task, const QString& extension,
                     const QString& date_text, QString* run_error);

// Case-insensitive mask test of server names: "*" any run, "?" one
// character, "[a-c]" a set with ranges, "[!x]" a negated set.
bool FtpMaskMatch(const QString& mask, const QString& name);

}  // namespace zem
