#include "flash/render/RenderPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

int BandSplit::plan(int y0, int y1, int threads, int minRows) {
  const int height = std::max(y1 - y0, 0);
  if (y0 != y0_ || y1 != y1_ || estimated_) {
    rowCost_.clear();
    y0_ = y0;
    y1_ = y1;
  }
  estimated_ = false;
  minRows = std::max(minRows, 1);
  const int most = std::max(height / minRows, 1);
  cuts_.clear();
  if (rowCost_.empty() || threads <= 1) {
    // Nothing learnt yet: bands of equal height, two per thread, so that a thread done
    // early takes another.
    const int bands = threads <= 1 ? 1 : std::min(2 * threads, most);
    for (int i = 0; i <= bands; ++i) cuts_.push_back(y0 + (int)((int64_t)height * i / bands));
  } else {
    cutByCost(y0, y1, std::min(threads, most), minRows, rowCost_);
  }
  times_.assign(cuts_.size() - 1, -1.0);
  return (int)cuts_.size() - 1;
}

int BandSplit::plan(int y0, int y1, int threads, int minRows,
                    const std::vector<double>& rowCost) {
  const int height = std::max(y1 - y0, 0);
  double total = 0;
  if (rowCost.size() == (size_t)height)
    for (double c : rowCost) total += c;
  // An estimate of nothing (or of the wrong rows) says nothing about where to cut.
  if (!(total > 0) || !std::isfinite(total)) return plan(y0, y1, threads, minRows);
  y0_ = y0;
  y1_ = y1;
  rowCost_.clear();
  estimated_ = true;
  minRows = std::max(minRows, 1);
  cuts_.clear();
  if (threads <= 1) {
    cuts_ = {y0, y1};
  } else {
    cutByCost(y0, y1, std::min(threads, std::max(height / minRows, 1)), minRows, rowCost);
  }
  times_.assign(cuts_.size() - 1, -1.0);
  return (int)cuts_.size() - 1;
}

void BandSplit::cutByCost(int y0, int y1, int bands, int minRows,
                          const std::vector<double>& cost) {
  double total = 0;
  for (double c : cost) total += c;
  cuts_.push_back(y0);
  double sum = 0;
  int y = y0;
  for (int i = 1; i < bands; ++i) {
    const double goal = total * i / bands;
    // Each band keeps at least minRows, and leaves as many for each band after it.
    const int lo = cuts_.back() + minRows, hi = y1 - (bands - i) * minRows;
    while (y < hi && (y < lo || sum + cost[y - y0] <= goal)) sum += cost[y++ - y0];
    cuts_.push_back(y);
  }
  cuts_.push_back(y1);
}

void BandSplit::learn() {
  if (estimated_) return;
  for (double t : times_)
    if (!(t >= 0)) {  // a band that did not run (a job failed): start afresh
      rowCost_.clear();
      return;
    }
  const bool fresh = rowCost_.empty();
  if (fresh) rowCost_.assign((size_t)std::max(y1_ - y0_, 0), 0.0);
  // Half from this frame, half from those before: one frame's hiccup (another program
  // taking the processor) moves the cuts only part of the way.
  for (size_t i = 0; i < times_.size(); ++i) {
    const int a = cuts_[i], b = cuts_[i + 1];
    const double perRow = times_[i] / std::max(b - a, 1);
    for (int y = a; y < b; ++y) {
      double& c = rowCost_[(size_t)(y - y0_)];
      c = fresh ? perRow : 0.5 * c + 0.5 * perRow;
    }
  }
}

}  // namespace flash
