// render_hash: renders the first frames of movies and prints one hash of their pixels per
// movie, to check that a renderer change keeps every picture byte for byte:
//   render_hash [--frames N] [--size WxH] [--threads N] (MOVIE | --corpus DIR)...
// Run it before and after a change and compare the outputs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CorpusMovies.h"
#include "flash/Player.h"
#include "native/JpegDecoderLibjpeg.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: render_hash [--frames N] [--size WxH] [--threads N] (MOVIE | --corpus DIR)...\n"
    "  --frames   frames per movie (default 10)\n"
    "  --size     surface size (default: the stage size)\n"
    "  --threads  render threads (default 1; 0: one per processor)\n"
    "  --corpus   every movie of the corpus folders swfdec-image and ruffle-visual*\n";

// FNV-1a over n bytes: each byte is XORed into h, which is then multiplied by the 64-bit FNV
// prime. Passing the running hash back in chains every frame into one value, in order.
uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

struct Options {
  // Defaults: 10 frames, the stage size (0 means derive it), one render thread.
  int frames = 10, width = 0, height = 0, threads = 1;
};

// Hash of the frames of one movie, or a message when it does not load.
std::string hashMovie(const fs::path& path, const Options& opt) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open";
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  vdnative::JpegDecoderLibjpeg jpeg;
  flash::Player player(flash::Hosts{&jpeg});
  std::string error;
  if (!player.load(bytes, &error)) return "not loaded: " + error;
  player.SetRenderThreads(opt.threads);
  int w = opt.width, h = opt.height;
  const flash::RectTw r = player.StageRect();
  // Stage twips / 20 is truncated, not rounded as in the engine benchmark, then clamped to
  // 1..4096. A zero-size stage therefore hashes a 1x1 surface.
  if (w == 0) w = std::clamp((int)((r.xmax - r.xmin) / 20), 1, 4096);
  if (h == 0) h = std::clamp((int)((r.ymax - r.ymin) / 20), 1, 4096);
  std::vector<uint32_t> pixels((size_t)w * h);
  const flash::Surface surface{pixels.data(), w, h, w};
  uint64_t hash = 0xcbf29ce484222325ull;
  // Capped at the movie's own frame count, counting a count of 0 as 1. With --frames 10, a 3-frame
  // movie hashes 3 frames.
  const int frames = std::min(opt.frames, std::max(player.TotalFrames(), 1));
  for (int i = 0; i < frames; ++i) {
    // The first frame is rendered without a Tick, so frame i shows the movie after i ticks.
    if (i) player.Tick();
    player.Render(surface, flash::View{});
    // Hashes the pixels' bytes in memory order, 4 per pixel, so the hash also depends on the
    // machine's byte order.
    hash = fnv(hash, pixels.data(), pixels.size() * 4);
  }
  char out[64];
  // Prints the hash as 16 hex digits, then the surface size, then the number of frames hashed;
  // main appends the path.
  std::snprintf(out, sizeof out, "%016llx %dx%d %d", (unsigned long long)hash, w, h, frames);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  std::vector<fs::path> movies;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Options that take a value are checked for one before argv[++i] reads it, so the index stays
    // in range.
    const bool takes = a == "--frames" || a == "--size" || a == "--threads" || a == "--corpus";
    if (takes && i + 1 >= argc) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    // atoi returns 0 for a non-number, which the frames <= 0 check below rejects.
    if (a == "--frames") opt.frames = std::atoi(argv[++i]);
    else if (a == "--threads") opt.threads = std::atoi(argv[++i]);
    else if (a == "--size") {
      if (std::sscanf(argv[++i], "%dx%d", &opt.width, &opt.height) != 2 || opt.width <= 0 ||
          opt.height <= 0 || opt.width > 8192 || opt.height > 8192) {
        std::fputs(kUsage, stderr);
        return 2;
      }
    } else if (a == "--corpus") {
      // Corpus movies are appended in name order, after whatever came earlier on the command line.
      // A missing folder adds none, since corpusMovies reports errors through an error_code.
      const auto found = corpusMovies(argv[++i]);
      movies.insert(movies.end(), found.begin(), found.end());
    }
    else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      movies.emplace_back(a);
    }
  }
  // Validated after parsing, so the options may come in any order.
  if (movies.empty() || opt.frames <= 0 || opt.threads < 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  for (const fs::path& m : movies) {
    std::string line;
    try {
      // An exception from one movie becomes its output line, and the remaining movies are still
      // hashed.
      line = hashMovie(m, opt);
    } catch (const std::exception& e) {
      line = std::string("error: ") + e.what();
    }
    std::printf("%s %s\n", line.c_str(), m.string().c_str());
    // Flushing per movie keeps the lines already printed if a later movie crashes the process.
    std::fflush(stdout);
  }
  return 0;
}
