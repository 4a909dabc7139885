/*
 * Turns fanotify events into calls of on_open. The constructor marks the path and starts one
 * thread, which reads events, runs the callback and then answers the kernel.
 */
#include "support/open_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zem::test {

TOpenWatch::TOpenWatch(const std::string& path, uint64_t mask, std::function<void(int fd)> on_open)
    : on_open_(std::move(on_open)) {
  fan_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY);
  if (fan_ < 0) {
    why_ = std::string("fanotify_init: ") + std::strerror(errno);
    return;
  }
  if (fanotify_mark(fan_, FAN_MARK_ADD, mask, AT_FDCWD, path.c_str()) != 0) {
    why_ = std::string("fanotify_mark: ") + std::strerror(errno);
    // With fan_ at -1, ok() is false and the destructor closes nothing twice.
    close(fan_);
    fan_ = -1;
    return;
  }
  thread_ = std::thread([this] { Serve(); });
}

TOpenWatch::~TOpenWatch() {
  stop_ = true;
  // Joined before the close, so Serve never polls a closed descriptor; after a failed constructor
  // there is no thread.
  if (thread_.joinable()) thread_.join();
  if (fan_ >= 0) close(fan_);
}

void TOpenWatch::Serve() {
  alignas(fanotify_event_metadata) char buf[4096];
  while (!stop_) {
    pollfd p{fan_, POLLIN, 0};
    // The time-out only lets the destructor end the thread.
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = read(fan_, buf, sizeof buf);
    if (n <= 0) continue;
    for (auto* m = reinterpret_cast<fanotify_event_metadata*>(buf); FAN_EVENT_OK(m, n);
         m = FAN_EVENT_NEXT(m, n)) {
      if (m->fd < 0) continue;
      if ((m->mask & FAN_OPEN_PERM) != 0) {
        // The opener stays blocked meanwhile; the callback must leave the descriptor open, as the
        // answer names it.
        on_open_(m->fd);
        // Every open is let go, also those after the one a watcher waits for.
        const fanotify_response answer{m->fd, FAN_ALLOW};
        (void)!write(fan_, &answer, sizeof answer);
      }
      close(m->fd);
    }
  }
}

}  // namespace zem::test
