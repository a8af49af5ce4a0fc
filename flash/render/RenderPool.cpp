#include "flash/render/RenderPool.h"

#include <algorithm>
#include <utility>

namespace flash {

RenderPool::RenderPool(int threads) {
  const int extra = std::max(threads, 1) - 1;
  workers_.reserve(extra);
  for (int i = 0; i < extra; ++i) workers_.emplace_back([this] { work(); });
}

RenderPool::~RenderPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

int RenderPool::machineThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : (int)std::min(n, 64u);
}

// Takes jobs until none are left; `lock` is held on entry and exit, released while a job
// runs.
void RenderPool::takeJobs(std::unique_lock<std::mutex>& lock) {
  while (next_ < jobs_) {
    const int i = next_++;
    const bool skip = error_ != nullptr;
    const std::function<void(int)>* job = job_;
    lock.unlock();
    std::exception_ptr failed;
    if (!skip) {
      try {
        (*job)(i);
      } catch (...) {
        failed = std::current_exception();
      }
    }
    lock.lock();
    if (failed && !error_) error_ = failed;
    if (++finished_ == jobs_) done_.notify_all();
  }
}

void RenderPool::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  unsigned seen = generation_;
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    takeJobs(lock);
  }
}

void RenderPool::run(int jobs, const std::function<void(int)>& job) {
  if (jobs <= 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  job_ = &job;
  jobs_ = jobs;
  next_ = finished_ = 0;
  error_ = nullptr;
  ++generation_;
  wake_.notify_all();
  takeJobs(lock);
  done_.wait(lock, [&] { return finished_ == jobs_; });
  job_ = nullptr;
  jobs_ = next_ = finished_ = 0;
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

}  // namespace flash
