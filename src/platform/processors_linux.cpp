/*
 * Counts the CPUs in the affinity mask; when that call fails, falls back to the hardware thread
 * count, then to 1.
 */
#include <sched.h>

#include <thread>

#include "platform/processors.h"

namespace zem::platform {

int UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? static_cast<int>(all) : 1;
}

}  // namespace zem::platform
