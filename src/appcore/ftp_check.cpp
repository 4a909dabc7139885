#include "appcore/ftp_check.h"

#include <QThread>
#include <memory>

#include "delivery/ftp_upload.h"

namespace zem {

TFtpCheckRun::TFtpCheckRun(QObject* parent) : QObject(parent) {}

// A running thread keeps its own copy of the settings and deletes itself at
// its end; its finished signal no longer reaches this object.
TFtpCheckRun::~TFtpCheckRun() = default;

bool TFtpCheckRun::Start(const TArhRecord& settings) {
  if (running_) return false;
  auto outcome = std::make_shared<TFtpCheckOutcome>();
  auto task = std::make_shared<TArhRecord>(settings);
  QThread* thread = QThread::create([task, outcome] { *outcome = CheckFtpConnection(*task); });
  connect(thread, &QThread::finished, this, [this, outcome] {
    running_ = false;
    emit Finished(outcome->ok, outcome->text, outcome->fingerprint, outcome->untrusted);
  });
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  running_ = true;
  thread->start();
  return true;
}

}  // namespace zem
