#include "support/modes_at_open.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zem::test {

TModesAtOpen::TModesAtOpen(const std::string& folder) {
  fan_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY);
  if (fan_ < 0) {
    why_ = std::string("fanotify_init: ") + std::strerror(errno);
    return;
  }
  if (fanotify_mark(fan_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) != 0) {
    why_ = std::string("fanotify_mark: ") + std::strerror(errno);
    close(fan_);
    fan_ = -1;
    return;
  }
  thread_ = std::thread([this] { Serve(); });
}

TModesAtOpen::~TModesAtOpen() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fan_ >= 0) close(fan_);
}

std::map<std::string, unsigned> TModesAtOpen::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void TModesAtOpen::Serve() {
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
      struct stat st {};
      char link[64], target[PATH_MAX];
      snprintf(link, sizeof link, "/proc/self/fd/%d", m->fd);
      const ssize_t len = readlink(link, target, sizeof target - 1);
      if (len > 0 && fstat(m->fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string name(target, static_cast<size_t>(len));
        name = name.substr(name.rfind('/') + 1);
        std::lock_guard<std::mutex> lock(mutex_);
        seen_[name] |= st.st_mode & 07777;
      }
      if ((m->mask & FAN_OPEN_PERM) != 0) {
        const fanotify_response answer{m->fd, FAN_ALLOW};
        (void)!write(fan_, &answer, sizeof answer);
      }
      close(m->fd);
    }
  }
}

}  // namespace zem::test
