// Processor time counters, the raw material of the processor-load figure.
//
// On Linux they come from /proc/stat: every "cpu" line is one instance (the
// aggregate line first, then one line per processor), with its idle and
// total time in clock ticks since boot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace zem::platform {

struct TCpuTimes {
  uint64_t idle = 0;   // idle and I/O wait
  uint64_t total = 0;  // every state, guest time counted once
};

// The counters of every instance, in the order the system lists them.
Status ReadCpuTimes(std::vector<TCpuTimes>* instances);
// The same from a /proc/stat-formatted file (tests point this elsewhere).
Status ReadCpuTimesFrom(const std::string& path, std::vector<TCpuTimes>* instances);
// Parses /proc/stat text; false when it holds no well-formed cpu line.
[[nodiscard]] bool ParseCpuTimes(std::string_view text, std::vector<TCpuTimes>* instances);

}  // namespace zem::platform
