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

// Where to cut a frame's rows into bands for the pool. Shapes crowd into some parts of a
// frame, so bands of equal height take unequal time; every band also walks each shape that
// reaches it, so more bands cost more in all. Once a frame has been timed, the next one of
// the same rows is cut into one band per thread of about equal time, learnt row by row from
// the frames before (movies change little from one frame to the next). Where the bands lie
// changes no pixel.
class BandSplit {
 public:
  // Starts a frame of rows y0..y1 drawn by `threads` threads; returns how many bands.
  int plan(int y0, int y1, int threads, int minRows);
  // The same for a frame whose drawing is known before it starts: `rowCost` holds an
  // estimate of what each row y0..y1 - 1 costs (see DrawList::rowCosts), and the frame is
  // cut into one band per thread of about equal estimate at once. Timing would learn
  // where the cost lies a frame late and, on a busy machine, from whatever else ran; the
  // estimate follows every shape as it moves. Nothing is learnt from such frames.
  int plan(int y0, int y1, int threads, int minRows, const std::vector<double>& rowCost);
  // Band i's rows, once planned.
  int top(int i) const { return cuts_[i]; }
  int bottom(int i) const { return cuts_[i + 1]; }
  // Band i took `seconds`; each band reports once, from any thread.
  void took(int i, double seconds) { times_[i] = seconds; }
  // After all bands: learns from their times.
  void learn();

 private:
  // Cuts rows y0..y1 into `bands` bands of about equal sums of cost[y - y0].
  void cutByCost(int y0, int y1, int bands, int minRows, const std::vector<double>& cost);

  int y0_ = 0, y1_ = 0;
  std::vector<double> rowCost_;  // seconds per row, rows y0_..y1_; empty: nothing learnt
  std::vector<int> cuts_;
  std::vector<double> times_;
  bool estimated_ = false;  // the current plan came from an estimate
};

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
