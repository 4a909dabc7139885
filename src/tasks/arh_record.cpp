#include "tasks/arh_record.h"

#include "core/options.h"

namespace zem {

void TArhRecord::ResetRuntime() {
  FtpStatusText = QString();
  MailStatusText = QString();
  WaitStatusText = QString();
  NextFileToProcess = QString();
  LastProcessedFile = QString();
  SourceChanged = false;
  WatchActive = false;
  // True is the resting state, since false marks a failed dial-up.
  DialOk = true;
}

TArhRecord NewTaskRecord(const TOptions& options) {
  TArhRecord r;
  r.IsActive = false;
  r.CompressMetod = options.CompressionMethod;
  // A stored task without the key keeps the traditional cipher it had.
  r.ArhEncryption = kArhEncryptionAes256;
  r.ZipPriority = options.ZipPriority;
  r.PromtShare = options.PromtShare;
  r.PSDefaultAction = options.PSDefaultAction;
  r.ShowIfAuto = false;
  r.StopCPUPercent = 100;
  r.fnAttributes = false;
  r.fnCreation = true;
  // A new task that fails is put off to its next regular time: a
  // deactivated task silently never backs up again.
  r.Action = 1;
  r.ResetRuntime();
  return r;
}

}  // namespace zem
