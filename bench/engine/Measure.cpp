// Frame-loop timing with std::chrono::steady_clock. The first frame is rendered once
// before timing so that one-time work (bitmap decoding, caches) is not counted.
#include "Measure.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "flash/Player.h"
#include "native/JpegDecoderLibjpeg.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Reads the whole file into memory before loading. An unopenable file sets its own message;
// otherwise Player::load may fill error.
bool loadFile(const std::string& path, flash::Player& player, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return player.load(bytes, &error);
}

// Only a zero width or height is replaced. The stage rectangle is in twips, 20 per pixel, so an
// 11000-twip-wide stage gives 550 pixels. A negative width is kept and later rejected by the range
// check in measureMovie.
void stageSize(const flash::Player& p, int& w, int& h) {
  const flash::RectTw r = p.StageRect();
  if (w == 0) w = static_cast<int>(std::lround((r.xmax - r.xmin) / 20.0));
  if (h == 0) h = static_cast<int>(std::lround((r.ymax - r.ymin) / 20.0));
}

}  // namespace

Timing measureMovie(const std::string& path, const MeasureOptions& opt) {
  Timing t;
  vdnative::JpegDecoderLibjpeg jpeg;
  flash::Player player(flash::Hosts{&jpeg});
  if (!loadFile(path, player, t.error)) {
    // load can fail without filling error, so a generic message is set.
    if (t.error.empty()) t.error = "not a playable movie";
    return t;
  }
  t.width = opt.width;
  t.height = opt.height;
  stageSize(player, t.width, t.height);
  // Caps each side at 8192, which bounds the pixel buffer at 8192 * 8192 pixels of 4 bytes, 256
  // MB.
  if (t.width <= 0 || t.height <= 0 || t.width > 8192 || t.height > 8192) {
    t.error = "stage size out of range";
    return t;
  }
  player.SetRenderThreads(opt.threads);
  // An explicit frame count wins. Otherwise the movie's count is clamped, so with the defaults a
  // 5-frame movie is timed for 30 frames and a 1000-frame movie for 200.
  t.frames = opt.frames ? opt.frames
                        : std::clamp(player.TotalFrames(), opt.minFrames, opt.maxFrames);
  std::vector<uint32_t> pixels(static_cast<size_t>(t.width) * t.height);
  const flash::Surface surface{pixels.data(), t.width, t.height, t.width};
  flash::View view;
  view.quality = opt.quality;
  player.Render(surface, view);

  std::vector<double> perFrame;
  perFrame.reserve(t.frames);
  double renderTotal = 0;
  for (int i = 0; i < t.frames; ++i) {
    const auto start = Clock::now();
    player.Tick();
    const auto renderStart = Clock::now();
    player.Render(surface, view);
    // renderTotal holds only Render time, while perFrame holds Tick plus Render, so renderShare is
    // the render fraction of each frame.
    renderTotal += msSince(renderStart);
    perFrame.push_back(msSince(start));
  }
  double total = 0;
  for (double v : perFrame) total += v;
  std::vector<double> sorted = perFrame;
  std::sort(sorted.begin(), sorted.end());
  t.meanMs = total / t.frames;
  // For an even count this is the upper middle value, with no averaging: 30 frames give
  // sorted[15].
  t.medianMs = sorted[sorted.size() / 2];
  t.maxMs = sorted.back();
  t.renderShare = total > 0 ? renderTotal / total : 0;
  t.ok = true;
  return t;
}

double probeRenderMs(const std::string& path, int width, int height, int budgetSeconds) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  // Flushing before fork keeps buffered output from being written twice, once by the parent and
  // once by the child.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    close(fds[0]);
    // If the budget runs out, SIGALRM's default action ends the child. The parent then sees no
    // normal exit and returns -1.
    alarm(static_cast<unsigned>(budgetSeconds));
    double ms = -1;
    try {
      MeasureOptions opt;
      opt.width = width;
      opt.height = height;
      opt.frames = 3;
      const Timing t = measureMovie(path, opt);
      if (t.ok) ms = t.meanMs;
    } catch (const std::exception&) {
      ms = -1;
    }
    const bool sent = write(fds[1], &ms, sizeof ms) == static_cast<ssize_t>(sizeof ms);
    // _exit skips exit handlers and the flushing of stdio buffers the child inherited.
    _exit(sent ? 0 : 1);
  }
  // With its own write end closed, the parent's read returns end of file if the child dies without
  // writing, instead of blocking.
  close(fds[1]);
  double ms = -1;
  ssize_t n;
  do {
    n = read(fds[0], &ms, sizeof ms);
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A result counts only if all 8 bytes arrived and the child exited with status 0. A timeout, a
  // crash or a short write gives -1.
  if (n != static_cast<ssize_t>(sizeof ms) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return ms;
}

}  // namespace bench
