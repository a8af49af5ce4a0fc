// A small pool of threads for drawing one frame in parts. run() hands out numbered jobs to
// the pool's threads and the caller's own, and returns when all are done.
#pragma once
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace flash {

class RenderPool {
 public:
  // `threads` in all, the caller's included: threads - 1 are started. At least 1.
  explicit RenderPool(int threads);
  ~RenderPool();
  RenderPool(const RenderPool&) = delete;
  RenderPool& operator=(const RenderPool&) = delete;

  int threads() const { return (int)workers_.size() + 1; }
  // Calls job(0) .. job(jobs - 1), each once, spread over the threads. The first exception
  // a job throws is rethrown here once every job has finished or been skipped.
  void run(int jobs, const std::function<void(int)>& job);

  // Processors of this machine, at least 1.
  static int machineThreads();

 private:
  void work();
  void takeJobs(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  const std::function<void(int)>* job_ = nullptr;
  int jobs_ = 0, next_ = 0, finished_ = 0;
  unsigned generation_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
};

}  // namespace flash
