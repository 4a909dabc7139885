#include "platform/session_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zem::platform {
namespace {
int g_pipe[2] = {-1, -1};

void OnSignal(int signo) {
  const unsigned char b = static_cast<unsigned char>(signo);
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &b, 1);
  errno = saved;
}

void SetAction(void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
}
}  // namespace

int InstallSessionSignalPipe() {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  SetAction(OnSignal);
  return g_pipe[0];
}

std::vector<int> TakeSessionSignals() {
  std::vector<int> signals;
  unsigned char b;
  while (g_pipe[0] >= 0 && read(g_pipe[0], &b, 1) == 1) signals.push_back(b);
  return signals;
}

void RestoreSessionSignals() { SetAction(SIG_DFL); }

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace zem::platform
