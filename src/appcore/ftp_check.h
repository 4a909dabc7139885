// The task editor's connection test of the FTP page on a helper thread, so
// the window, the scheduler tick and the runs go on while a slow server
// answers.
#pragma once

#include <QObject>
#include <QString>

#include "tasks/arh_record.h"

namespace zem {

// Runs CheckFtpConnection on a thread of its own; Finished arrives on the
// thread that owns this object. Destroying it while a check runs lets the
// check end on its own, unreported.
class TFtpCheckRun : public QObject {
  Q_OBJECT
 public:
  explicit TFtpCheckRun(QObject* parent = nullptr);
  ~TFtpCheckRun() override;
  // False when a check runs already.
  bool Start(const TArhRecord& settings);
  bool running() const { return running_; }

 signals:
  // fingerprint: the server's certificate or host key, when one was seen;
  // untrusted: the check failed because of it.
  void Finished(bool ok, const QString& text, const QString& fingerprint, bool untrusted);

 private:
  bool running_ = false;
};

}  // namespace zem
