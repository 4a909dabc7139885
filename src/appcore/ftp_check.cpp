#include "appcore/ftp_check.h"

#include <memory>

#include "appcore/background_call.h"
#include "delivery/ftp_upload.h"

namespace zem {

TFtpCheckRun::TFtpCheckRun(QObject* parent) : QObject(parent) {}

// A running thread keeps its own copy of the settings and deletes itself at
// its end; its result no longer reaches this object.
TFtpCheckRun::~TFtpCheckRun() = default;

bool TFtpCheckRun::Start(const TArhRecord& settings) {
  if (running_) return false;
  running_ = true;
  auto task = std::make_shared<TArhRecord>(settings);
  RunInBackground<TFtpCheckOutcome>(
      this, [task] { return CheckFtpConnection(*task); },
      [this](TFtpCheckOutcome o) {
        running_ = false;
        emit Finished(o.ok, o.text, o.fingerprint, o.untrusted);
      });
  return true;
}

}  // namespace zem
