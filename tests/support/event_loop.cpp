/*
 * Waits for asynchronous work by pumping Qt events on the calling thread.
 */
#include "support/event_loop.h"

#include <chrono>
#include <thread>

namespace zem::test {

QCoreApplication* App() {
  // Static, since QCoreApplication keeps references to argc and argv.
  static int argc = 1;
  static char name[] = "zembrel_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  return app ? app : QCoreApplication::instance();
}

bool Until(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last check catches a condition met during the final sleep.
  return done();
}

}  // namespace zem::test
