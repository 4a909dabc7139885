// The processor-load sampler: the scheduler tick samples it once a second
// and running tasks read the figure to decide whether to slow down.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "platform/cpu_load.h"

namespace zem {

// Despite the name a plain object, not a thread. SampleLoad runs on the main
// thread only; LoadPercent may be read from any thread.
class TCpuUsageThread {
 public:
  using TReader = std::function<platform::Status(std::vector<platform::TCpuTimes>*)>;

  // reader: where the counters come from; the system's by default.
  explicit TCpuUsageThread(TReader reader = {});

  // Takes one reading and stores the load averaged over every instance,
  // between this reading and the previous one. Never throws: any failure
  // stores 0, so unreadable counters never hold a backup back. The first
  // reading has nothing to compare with and gives 0.
  void SampleLoad();

  // The last stored load, 0 to 100.
  int LoadPercent() const { return load_.load(std::memory_order_relaxed); }

  // Drops the readings; the next SampleLoad starts afresh (and gives 0).
  // The program calls it once at its end, before freeing the sampler.
  void ReleaseSampler();

 private:
  TReader reader_;
  std::vector<platform::TCpuTimes> previous_;  // main thread only
  std::atomic<int> load_{0};
};

}  // namespace zem
