#include "support/replace_at_open.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zem::test {

TReplaceAtOpen::TReplaceAtOpen(const std::string& path, const std::string& replacement) {
  fan_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY);
  if (fan_ < 0) {
    why_ = std::string("fanotify_init: ") + std::strerror(errno);
    return;
  }
  // The mark is on the file, not the name: it stays with the file that was
  // found when the name leads elsewhere.
  if (fanotify_mark(fan_, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, path.c_str()) != 0) {
    why_ = std::string("fanotify_mark: ") + std::strerror(errno);
    close(fan_);
    fan_ = -1;
    return;
  }
  thread_ = std::thread([this, path, replacement] { Serve(path, replacement); });
}

TReplaceAtOpen::~TReplaceAtOpen() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fan_ >= 0) close(fan_);
}

void TReplaceAtOpen::Serve(const std::string& path, const std::string& replacement) {
  alignas(fanotify_event_metadata) char buf[4096];
  while (!stop_) {
    pollfd p{fan_, POLLIN, 0};
    // The time-out only lets the destructor end the thread.
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = read(fan_, buf, sizeof buf);
    if (n <= 0) continue;
    for (auto* m = reinterpret_cast<fanotify_event_metadata*>(buf); FAN_EVENT_OK(m, n);
         m = FAN_EVENT_NEXT(m, n)) {
      if ((m->mask & FAN_OPEN_PERM) != 0) {
        if (!replaced_) replaced_ = rename(replacement.c_str(), path.c_str()) == 0;
        // Every open is let go, also one after the first.
        const fanotify_response answer{m->fd, FAN_ALLOW};
        (void)!write(fan_, &answer, sizeof answer);
      }
      if (m->fd >= 0) close(m->fd);
    }
  }
}

}  // namespace zem::test
