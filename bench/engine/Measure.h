// Timing of the engine's frame loop: ticks plus a full render per frame, one thread.
#pragma once
#include <string>
#include <vector>
#include "flash/Types.h"

namespace bench {

struct Timing {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  int frames = 0;           // measured frames
  double meanMs = 0, medianMs = 0, maxMs = 0;
  double renderShare = 0;   // of the time spent in Render (the rest is Tick)
};

struct MeasureOptions {
  int width = 0, height = 0;  // 0: the stage size
  int frames = 0;             // 0: the movie's frame count, within [minFrames, maxFrames]
  int minFrames = 30, maxFrames = 200;
  flash::Quality quality = flash::Quality::High;
  int threads = 1;  // render threads (0: one per processor)
};

Timing measureMovie(const std::string& path, const MeasureOptions& opt);

// Rough cost of one movie for ranking: load, then the time of one rendered frame, in a
// child process with a time limit so a misbehaving movie cannot stop the benchmark.
// Negative when the movie failed or ran out of time.
double probeRenderMs(const std::string& path, int width, int height, int budgetSeconds);

}  // namespace bench
