/*
 * Carries signal numbers from the handler to Qt's event loop: the handler writes one byte to a
 * non-blocking pipe, and the notifier made by the constructor drains the pipe and emits SessionEnd
 * for each byte.
 */
#include "appcore/session_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zem {
namespace {
int g_pipe[2] = {-1, -1};

void OnSignal(int signo) {
  const unsigned char b = static_cast<unsigned char>(signo);
  // write may change errno, which the interrupted code could be about to read, so it is put back.
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &b, 1);
  errno = saved;
}
}  // namespace

TSessionSignals::TSessionSignals(QObject* parent) : QObject(parent) {
  if (g_pipe[0] < 0) {
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
  notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    unsigned char b;
    while (read(g_pipe[0], &b, 1) == 1) emit SessionEnd(b);
  });
}

TSessionSignals::~TSessionSignals() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
}

}  // namespace zem
