// redraw_bench: for each movie, the mean share of the surface a partial redraw draws per
// frame, and milliseconds per frame (tick + draw) redrawing in part against drawing whole.
//   redraw_bench [--corpus DIR] [--top N] [--frames N] [MOVIE...]
// MOVIE is measured at its stage size; --corpus adds the N corpus movies with the most
// frames (default 5), at their stage size, and a summary over every corpus movie of ten
// frames or more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flash/Player.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsage = "usage: redraw_bench [--corpus DIR] [--top N] [--frames N] [MOVIE...]\n";

// An unopenable file yields an empty vector, which Player::load then rejects, so the movie is
// reported as not loaded.
std::vector<uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Milliseconds since the steady clock's epoch; only differences between two calls are used.
double nowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// share is the mean fraction of the surface drawn per frame. partialMs and wholeMs are mean
// milliseconds per frame of tick plus draw.
struct Result {
  bool ok = false;
  int width = 0, height = 0, frames = 0;
  double share = 0, partialMs = 0, wholeMs = 0;
};

// Two players on the same movie: one redraws in part, the other whole, frame by frame.
Result measure(const std::vector<uint8_t>& bytes, int maxFrames) {
  Result r;
  flash::Player part, whole;
  // Both players load the same bytes and step through the same frames independently. If either
  // fails to load, ok stays false.
  if (!part.load(bytes) || !whole.load(bytes)) return r;
  const flash::RectTw st = part.StageRect();
  // Stage twips / 20, truncated, then clamped to 1..4096 per side.
  r.width = std::clamp((st.xmax - st.xmin) / 20, 1, 4096);
  r.height = std::clamp((st.ymax - st.ymin) / 20, 1, 4096);
  // At least one frame and at most maxFrames, with no minimum. A 3-frame movie is measured for 3
  // frames.
  r.frames = std::clamp(part.TotalFrames(), 1, maxFrames);
  std::vector<uint32_t> a(size_t(r.width) * r.height), b(a.size());
  const flash::Surface sa{a.data(), r.width, r.height, r.width};
  const flash::Surface sb{b.data(), r.width, r.height, r.width};
  const flash::View view;
  // The first frame is drawn outside the loop, so it is neither timed nor added to drawn.
  part.RenderChanged(sa, view);  // the first frame is whole in both
  whole.Render(sb, view);
  double drawn = 0;
  for (int i = 0; i < r.frames; ++i) {
    double t0 = nowMs();
    part.Tick();
    for (const flash::PixelRect& p : part.RenderChanged(sa, view))
      drawn += double(p.x1 - p.x0) * (p.y1 - p.y0);
    // Partial and whole runs alternate within each frame, so both see the same machine conditions
    // over the run.
    double t1 = nowMs();
    whole.Tick();
    whole.Render(sb, view);
    double t2 = nowMs();
    r.partialMs += t1 - t0;
    r.wholeMs += t2 - t1;
  }
  // For example, 10 frames of a 550x400 surface with 220000 pixels drawn in all give 220000 /
  // 2200000 = 0.1, printed as 10.0%.
  r.share = drawn / (double(r.width) * r.height * r.frames);
  r.partialMs /= r.frames;
  r.wholeMs /= r.frames;
  r.ok = true;
  return r;
}

std::string shortName(const fs::path& p) {
  if (p.filename() == "test.swf") return p.parent_path().filename().string();
  return p.filename().string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus;
  int top = 5, frames = 200;
  std::vector<fs::path> movies, everyCorpus;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--corpus" || a == "--top" || a == "--frames") && i + 1 >= argc) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (a == "--corpus") corpus = argv[++i];
    else if (a == "--top") top = std::atoi(argv[++i]);
    else if (a == "--frames") frames = std::max(1, std::atoi(argv[++i]));
    else if (!a.empty() && a[0] == '-') {
      // Help and unknown options share one usage line; help goes to stdout with status 0, anything
      // else to stderr with 2.
      std::fputs(kUsage, a == "--help" || a == "-h" ? stdout : stderr);
      return a == "--help" || a == "-h" ? 0 : 2;
    } else movies.push_back(a);
  }
  if (!corpus.empty()) {
    std::vector<std::pair<int, fs::path>> ranked;
    std::error_code ec;
    // Walks every .swf under the folder recursively. This is wider than the corpusMovies list the
    // other tools use. A missing folder yields nothing, because errors go to the error_code.
    for (const auto& e : fs::recursive_directory_iterator(corpus, ec)) {
      if (e.path().extension() != ".swf") continue;
      flash::Player p;
      // Each file is loaded only to read its frame count, and files that fail to load are skipped.
      if (p.load(readFile(e.path()))) ranked.emplace_back(p.TotalFrames(), e.path());
    }
    std::sort(ranked.begin(), ranked.end(), [](auto& x, auto& y) {
      // Most frames first, with ties broken by path, so the same corpus always gives the same top
      // list.
      return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    if (ranked.empty()) std::printf("no corpus movies under %s\n", corpus.c_str());
    // The top movies are appended after any given on the command line; a negative top adds none.
    for (int i = 0; i < top && i < int(ranked.size()); ++i) movies.push_back(ranked[i].second);
    for (const auto& [n, path] : ranked)
      if (n >= 10) everyCorpus.push_back(path);
  }
  if (movies.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::printf("\npartial redraw, quality high, one thread; ms per frame = tick + draw\n");
  std::printf("%-40s %-10s %6s %9s %11s %9s\n", "movie", "size", "frames", "redrawn",
              "partial ms", "whole ms");
  double shareSum = 0;
  int counted = 0;
  for (const fs::path& m : movies) {
    const Result r = measure(readFile(m), frames);
    if (!r.ok) {
      std::printf("%-40s %s\n", shortName(m).c_str(), "- could not be loaded");
      continue;
    }
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", r.width, r.height);
    std::printf("%-40s %-10s %6d %8.1f%% %11.3f %9.3f\n", shortName(m).c_str(), size, r.frames,
                100 * r.share, r.partialMs, r.wholeMs);
    std::fflush(stdout);
    shareSum += r.share;
    ++counted;
  }
  // Averages only the movies that loaded, since failed ones are skipped before counted is
  // increased.
  if (counted) std::printf("mean redrawn share over these %d movies: %.1f%%\n", counted, 100 * shareSum / counted);
  if (!everyCorpus.empty()) {
    double share = 0, part = 0, whole = 0;
    int n = 0;
    for (const fs::path& m : everyCorpus) {
      // Each summary movie is measured again under the same frame cap. Failures are skipped, and n
      // counts only the successes.
      const Result r = measure(readFile(m), frames);
      if (!r.ok) continue;
      share += r.share;
      part += r.partialMs;
      whole += r.wholeMs;
      ++n;
    }
    if (n)
      std::printf("every corpus movie of 10 frames or more (%d): mean redrawn %.1f%%, "
                  "mean ms per frame %.3f partial, %.3f whole\n",
                  n, 100 * share / n, part / n, whole / n);
  }
  return 0;
}
