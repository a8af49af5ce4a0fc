// engine_bench: milliseconds per frame (tick + render, quality High) for the movies given
// on the command line, the heavy reference movie at 1280x720 and 1920x1080, and the three
// corpus movies that measure slowest, at 550x400 and 1920x1080; on one thread, and the
// movies given and the heavy one on every processor too.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CorpusMovies.h"
#include "Measure.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

const char* const kUsage =
    "usage: engine_bench [--heavy HEAVY.swf] [--filters FILTERS.swf] [--corpus DIR] [--top N]\n"
    "                    [--frames N] [MOVIE...]\n"
    "  MOVIE     measured at its stage size and at 1920x1080 (e.g. the demo movie)\n"
    "  --heavy   the heavy reference movie, measured at 1280x720\n"
    "  --filters the filter movie (blur and glow on 50 instances), measured at 1280x720\n"
    "  --corpus  rank the corpus movies by render time, measure the slowest N\n"
    "            (default 3) at 550x400 and 1920x1080\n"
    "  --frames  frames per measurement (default: the movie's count, 30..200)\n";

// One measurement: the label printed, the options (default: stage size, one thread), and the movie
// path.
struct Row {
  std::string label;
  MeasureOptions opt;
  std::string path;
};

// A failed measurement prints a dash in the size column and its error, with no timing columns.
void printRow(const std::string& label, const Timing& t) {
  if (!t.ok) {
    std::printf("%-52s %-10s %s\n", label.c_str(), "-", ("error: " + t.error).c_str());
    return;
  }
  char size[32];
  std::snprintf(size, sizeof size, "%dx%d", t.width, t.height);
  std::printf("%-52s %-10s %6d %9.2f %9.2f %9.2f %7.0f%%\n", label.c_str(), size, t.frames,
              t.meanMs, t.medianMs, t.maxMs, 100 * t.renderShare);
  std::fflush(stdout);
}

// Every Ruffle corpus movie is named test.swf, so its folder name is used instead.
std::string shortName(const fs::path& p) {
  if (p.filename() == "test.swf") return p.parent_path().filename().string();
  return p.filename().string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string heavy, filterMovie, corpus;
  int top = 3, frames = 0;
  std::vector<std::string> movies;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool takes = a == "--heavy" || a == "--filters" || a == "--corpus" || a == "--top" || a == "--frames";
    if (takes && i + 1 >= argc) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (a == "--heavy") heavy = argv[++i];
    else if (a == "--filters") filterMovie = argv[++i];
    else if (a == "--corpus") corpus = argv[++i];
    else if (a == "--top") top = std::atoi(argv[++i]);
    else if (a == "--frames") frames = std::atoi(argv[++i]);
    else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      movies.push_back(a);
    }
  }
  // atoi yields 0 for non-numbers, which passes here: frames 0 means the movie's own count, and
  // top 0 skips the corpus.
  if (top < 0 || frames < 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  std::vector<Row> rows;
  for (const auto& m : movies) {
    // Two rows per given movie: one at its stage size (default options) and one at 1920x1080.
    rows.push_back({shortName(m), {}, m});
    MeasureOptions full;
    full.width = 1920;
    full.height = 1080;
    rows.push_back({shortName(m), full, m});
  }
  if (!heavy.empty()) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
      MeasureOptions o;
      o.width = w;
      o.height = h;
      rows.push_back({"heavy reference", o, heavy});
    }
  }
  // The same on every processor, drawn in bands.
  const size_t oneThread = rows.size();
  // Only the rows so far, the given movies and the heavy movie, get an all-threads copy. oneThread
  // is taken before the loop because push_back grows rows. The filter and corpus rows added later
  // stay on one thread.
  for (size_t i = 0; i < oneThread; ++i) {
    // Copied by value: push_back may reallocate rows, and a reference to rows[i] would then
    // dangle.
    Row r = rows[i];
    // threads 0 means one render thread per processor.
    r.opt.threads = 0;
    r.label += " (all threads)";
    rows.push_back(r);
  }
  if (!filterMovie.empty()) {
    MeasureOptions o;
    o.width = 1280;
    o.height = 720;
    rows.push_back({"filters: blur and glow on 50 instances", o, filterMovie});
  }
  if (!corpus.empty() && top > 0) {
    std::error_code ec;
    // With an error_code, a missing corpus prints a notice instead of throwing.
    if (!fs::is_directory(corpus, ec)) {
      std::printf("corpus %s not found; corpus movies skipped\n", corpus.c_str());
    } else {
      std::vector<std::pair<double, fs::path>> ranked;
      for (const auto& m : corpusMovies(corpus)) {
        // Each corpus movie is probed in its own child process at 550x400 with a 20-second budget.
        // Movies that fail or time out return a negative value and are left out of the ranking.
        const double ms = probeRenderMs(m.string(), 550, 400, 20);
        if (ms >= 0) ranked.emplace_back(ms, m);
      }
      // Sorted slowest first; std::sort leaves the order of equal times unspecified.
      std::sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
      std::printf("ranked %zu corpus movies by render time at 550x400\n", ranked.size());
      // Stops early if fewer movies were ranked than top asks for.
      for (int i = 0; i < top && i < static_cast<int>(ranked.size()); ++i) {
        for (auto [w, h] : {std::pair{550, 400}, std::pair{1920, 1080}}) {
          MeasureOptions o;
          o.width = w;
          o.height = h;
          rows.push_back({"corpus " + shortName(ranked[i].second), o, ranked[i].second.string()});
        }
      }
    }
  }
  // No rows means no movie, heavy, filter or usable corpus was given.
  if (rows.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  std::printf("\nquality high, one thread unless marked; ms per frame = tick + render\n");
  std::printf("%-52s %-10s %6s %9s %9s %9s %8s\n", "movie", "size", "frames", "mean ms",
              "median", "max", "render");
  bool allOk = true;
  for (Row& r : rows) {
    // The same --frames value applies to every row; 0 lets measureMovie use each movie's own
    // count.
    r.opt.frames = frames;
    const Timing t = measureMovie(r.path, r.opt);
    // Any failed row makes the exit status 1, but every row is still measured and printed.
    allOk = allOk && t.ok;
    printRow(r.label, t);
  }
  return allOk ? 0 : 1;
}
