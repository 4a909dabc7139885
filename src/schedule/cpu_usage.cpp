#include "schedule/cpu_usage.h"

#include <cmath>

namespace zem {

TCpuUsageThread::TCpuUsageThread(TReader reader) : reader_(std::move(reader)) {
  if (!reader_) reader_ = [](std::vector<platform::TCpuTimes>* v) { return platform::ReadCpuTimes(v); };
}

void TCpuUsageThread::SampleLoad() {
  int load = 0;
  try {
    std::vector<platform::TCpuTimes> current;
    if (reader_(&current).ok() && !current.empty()) {
      // A changed number of instances (a processor taken offline) makes the
      // old readings incomparable: start afresh.
      if (previous_.size() == current.size()) {
        int sum = 0;
        for (size_t i = 0; i < current.size(); ++i) {
          const auto& a = previous_[i];
          const auto& b = current[i];
          if (b.total <= a.total || b.idle < a.idle) continue;  // no time passed, or counters reset
          double busy = 1.0 - static_cast<double>(b.idle - a.idle) / static_cast<double>(b.total - a.total);
          if (busy < 0) busy = 0;
          if (busy > 1) busy = 1;
          sum += static_cast<int>(busy * 100);  // each instance's fraction is cut off
        }
        load = static_cast<int>(std::lround(static_cast<double>(sum) / static_cast<double>(current.size())));
      }
      previous_ = std::move(current);
    } else {
      previous_.clear();
    }
  } catch (...) {
    load = 0;
  }
  load_.store(load, std::memory_order_relaxed);
}

void TCpuUsageThread::ReleaseSampler() { previous_.clear(); }

}  // namespace zem
