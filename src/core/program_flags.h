// Program-wide flags. The main thread writes them; workers read exiting,
// service_mode and headless, so every flag is atomic.
#pragma once

#include <atomic>

namespace zem {

struct TProgramFlags {
  std::atomic<bool> service_mode{false};   // "service" on the command line
  std::atomic<bool> exiting{false};        // the program is ending; a close really closes
  std::atomic<bool> tray_toggling{false};  // a tray double-click is in progress
  std::atomic<bool> headless{false};       // no display: message boxes become log lines
};

// The one instance, owned by the main thread.
TProgramFlags& ProgramFlags();

}  // namespace zem
