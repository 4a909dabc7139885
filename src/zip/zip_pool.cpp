#include "zip/zip_pool.h"

#include <system_error>

#include "platform/process.h"

namespace zem::zip {

TWorkerPool::TWorkerPool(size_t helpers, int priority) {
  threads_.reserve(helpers);
  for (size_t i = 0; i < helpers; ++i) {
    try {
      threads_.emplace_back([this, i, priority] { Loop(i + 1, priority); });
    } catch (const std::system_error&) {
      break;  // the system has no more threads to give: fewer helpers
    }
  }
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return started_ == threads_.size(); });
}

TWorkerPool::~TWorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    while (!queue_.empty()) queue_.pop();
  }
  cv_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void TWorkerPool::Post(uint64_t key, TJob job, TFailed failed) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push(TQueued{key, seq_++, std::move(job), std::move(failed)});
  }
  cv_.notify_one();
}

bool TWorkerPool::PopLocked(TQueued* job) {
  if (queue_.empty()) return false;
  // top() is const; the job is moved out just before the element goes.
  *job = std::move(const_cast<TQueued&>(queue_.top()));
  queue_.pop();
  return true;
}

void TWorkerPool::Run(TQueued& job, size_t slot) {
  try {
    job.job(slot);
  } catch (...) {
    job.failed(std::current_exception());
  }
}

bool TWorkerPool::RunOne() {
  TQueued job;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!PopLocked(&job)) return false;
  }
  Run(job, 0);
  return true;
}

void TWorkerPool::Loop(size_t slot, int priority) {
  // A helper does the task's work, so it runs at the task's priority.
  // A helper woken by the thread that writes the archive must not take
  // that thread's processor: the writer is the one every helper waits on.
  platform::SetCurrentThreadBatch();
  if (priority >= 0) platform::SetCurrentThreadPriority(priority);
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++started_;
  }
  cv_.notify_all();
  for (;;) {
    TQueued job;
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      PopLocked(&job);
    }
    Run(job, slot);
  }
}

}  // namespace zem::zip
