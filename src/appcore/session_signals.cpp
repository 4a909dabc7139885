/*
 * Turns the signals that the platform layer reports through a pipe into SessionEnd, emitted from
 * the event loop once for each signal taken.
 */
#include "appcore/session_signals.h"

#include "platform/session_signals.h"

namespace zem {

TSessionSignals::TSessionSignals(QObject* parent) : QObject(parent) {
  const int fd = platform::InstallSessionSignalPipe();
  // Without a pipe no notifier exists and SessionEnd is not emitted.
  if (fd < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    for (int signo : platform::TakeSessionSignals()) emit SessionEnd(signo);
  });
}

TSessionSignals::~TSessionSignals() { platform::RestoreSessionSignals(); }

}  // namespace zem
