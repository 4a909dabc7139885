// The helper threads of one Zip. The thread that runs Zip posts jobs and
// takes part itself while it waits, so a pool without helpers does all its
// work on that thread, in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace zem::zip {

class TWorkerPool {
 public:
  // A job gets the slot it runs in: 0 is the posting thread, 1..helpers the
  // helpers, so per-thread state can be kept in an array.
  using TJob = std::function<void(size_t slot)>;
  // Gets what a job threw, on the thread that ran it: nothing may leave a
  // helper thread, and whoever waits for the job must still be woken.
  using TFailed = std::function<void(std::exception_ptr)>;

  // priority: the task priority (0 idle .. 5 highest) every helper runs
  // at; below 0 the helpers keep the creating thread's own. Returns once
  // every helper runs at it.
  TWorkerPool(size_t helpers, int priority);
  // Jobs not started are dropped; running ones are waited for.
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // Jobs run lowest key first (the order of the archive), equal keys in
  // the order posted.
  void Post(uint64_t key, TJob job, TFailed failed);
  // Runs the first queued job on the calling thread; false when none is.
  bool RunOne();
  size_t SlotCount() const { return threads_.size() + 1; }

 private:
  struct TQueued {
    uint64_t key = 0;
    uint64_t seq = 0;
    TJob job;
    TFailed failed;
    bool operator<(const TQueued& o) const { return key != o.key ? key > o.key : seq > o.seq; }
  };
  void Loop(size_t slot, int priority);
  bool PopLocked(TQueued* job);
  static void Run(TQueued& job, size_t slot);

  std::mutex mu_;
  std::condition_variable cv_;
  std::priority_queue<TQueued> queue_;  // guarded by mu_
  uint64_t seq_ = 0;                    // guarded by mu_
  bool stop_ = false;                   // guarded by mu_
  size_t started_ = 0;                  // helpers running; guarded by mu_
  std::vector<std::thread> threads_;
};

}  // namespace zem::zip
