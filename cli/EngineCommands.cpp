// vdswf render / frames: the movie engine from the command line, for checking what a
// movie looks like at a given frame without starting the player.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "flash/FolderLoadHost.h"
#include "flash/Player.h"
#include "native/JpegDecoderLibjpeg.h"
#include "native/PngIO.h"
#include "native/SystemFontHost.h"

namespace vdswf {

const char* const kRenderHelp =
    "usage: vdswf render MOVIE [--frame N] [--width W --height H]\n"
    "                    [--quality high|medium|low] -o OUT.png\n"
    "Plays MOVIE from the start for N ticks (frame N when nothing stops it; default 0)\n"
    "and writes that frame as an RGBA PNG. The size defaults to the stage size; another\n"
    "size shows the whole stage, aspect kept, letterboxed in the background colour.\n"
    "Exit status: 0 written, 1 the movie or the output failed, 2 bad arguments.\n";

const char* const kFramesHelp =
    "usage: vdswf frames MOVIE\n"
    "Prints the frame count, frame rate, stage size and frame labels of MOVIE, and what\n"
    "the engine skipped while loading it.\n"
    "Exit status: 0 loaded, 1 the movie could not be read or played.\n";

namespace {

// Frames are played one tick at a time; a typo like --frame 1e9 should not spin for hours.
constexpr long kMaxFrame = 1000000;
// The largest width or height accepted, whether from options or from the stage; it also bounds the
// pixel buffer.
constexpr long kMaxSide = 16384;

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "vdswf: %s\n", message.c_str());
  return code;
}

// Parses a whole base-10 number within lo..hi into out; empty text, trailing characters, overflow
// or a value out of range give false and leave out untouched.
bool ParseLong(const std::string& s, long lo, long hi, long& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Reads the whole file; failing to open quotes errno's text, while a read error after opening
// gives a plain message.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

// Loads MOVIE into `player`; on failure prints the reason and returns false.
bool LoadMovie(const std::string& cmd, const std::string& path, flash::Player& player) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFile(path, bytes, error)) {
    Fail(cmd + ": " + error);
    return false;
  }
  // An empty error from load is shown as "not a playable movie"; each message carries the command
  // name.
  if (!player.load(bytes, &error)) {
    Fail(cmd + ": " + path + ": " + (error.empty() ? "not a playable movie" : error));
    return false;
  }
  return true;
}

// Stage bounds are in twips, 20 to a pixel: 0..11000 gives 550 px, and 0..8010 gives 400.5, which
// lround makes 401.
long StagePixels(int32_t minTw, int32_t maxTw) { return std::lround((maxTw - minTw) / 20.0); }

}  // namespace

int cmdRender(const Args& args) {
  std::string movie, out, quality = "high";
  // 0 for width or height means "take it from the stage"; frame 0 renders without any tick.
  long frame = 0, width = 0, height = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kRenderHelp, stdout);
      return 0;
    }
    // The check comes before any value is read, so an option left at the end fails with its own
    // message instead of reading past the arguments.
    const bool takesValue = a == "--frame" || a == "--width" || a == "--height" ||
                            a == "--quality" || a == "-o";
    if (takesValue && i + 1 >= args.size()) return Fail("render: " + a + " needs a value", 2);
    if (a == "--frame") {
      if (!ParseLong(args[++i], 0, kMaxFrame, frame))
        return Fail("render: --frame wants a frame number from 0 to " + std::to_string(kMaxFrame), 2);
    } else if (a == "--width" || a == "--height") {
      // Both size options share one parse through a reference; the minimum of 1 keeps 0 free to
      // mean "not given".
      long& target = a == "--width" ? width : height;
      if (!ParseLong(args[++i], 1, kMaxSide, target))
        return Fail("render: " + a + " wants a size from 1 to " + std::to_string(kMaxSide), 2);
    } else if (a == "--quality") {
      quality = args[++i];
      if (quality != "high" && quality != "medium" && quality != "low")
        return Fail("render: --quality is high, medium or low", 2);
    } else if (a == "-o") {
      out = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Fail("render: unknown option " + a + " (see vdswf render --help)", 2);
    } else if (movie.empty()) {
      movie = a;
    } else {
      return Fail("render: more than one movie given", 2);
    }
  }
  if (movie.empty()) return Fail("render: no movie given (see vdswf render --help)", 2);
  if (out.empty()) return Fail("render: no output file given (-o OUT.png)", 2);

  vdnative::JpegDecoderLibjpeg jpeg;
  std::unique_ptr<flash::FontHost> fonts = vdnative::makeSystemFontHost();
  flash::Hosts hosts{&jpeg};
  hosts.fonts = fonts.get();
  // What the movie loads comes from its own folder; there is no network here.
  flash::FolderLoadHost files(std::filesystem::absolute(movie).parent_path());
  hosts.loads = &files;
  flash::Player player(hosts);
  if (!LoadMovie("render", movie, player)) return 1;

  const flash::RectTw stage = player.StageRect();
  // Each side not given is taken from the stage on its own, so giving only --width keeps the stage
  // height; a stage that comes out empty or too large ends with exit code 1.
  if (width == 0) width = StagePixels(stage.xmin, stage.xmax);
  if (height == 0) height = StagePixels(stage.ymin, stage.ymax);
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    return Fail("render: stage size " + std::to_string(width) + "x" + std::to_string(height) +
                " cannot be drawn; give --width and --height");

  // The display list at frame N depends on the path taken (removed clips, sprite state),
  // so we play there rather than jump.
  for (long i = 0; i < frame; ++i) player.Tick();

  // The product is formed in size_t so that 16384 × 16384 does not overflow an int; the buffer
  // starts zeroed, with the width passed to the surface twice.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0);
  flash::Surface surface{pixels.data(), static_cast<int>(width), static_cast<int>(height),
                         static_cast<int>(width)};
  flash::View view;
  // Anything other than low or medium maps to High, which after parsing can only be "high".
  view.quality = quality == "low"      ? flash::Quality::Low
                 : quality == "medium" ? flash::Quality::Medium
                                       : flash::Quality::High;
  player.Render(surface, view);
  std::string error;
  // A failed write ends with exit code 1 and the writer's error text.
  if (!vdnative::writeSurfacePng(out, surface, &error)) return Fail("render: " + error);
  return 0;
}

int cmdFrames(const Args& args) {
  std::string movie;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kFramesHelp, stdout);
      return 0;
    }
    // Any option other than help is rejected, as is a second movie.
    if (!a.empty() && a[0] == '-') return Fail("frames: unknown option " + a, 2);
    if (!movie.empty()) return Fail("frames: more than one movie given", 2);
    movie = a;
  }
  if (movie.empty()) return Fail("frames: no movie given (see vdswf frames --help)", 2);

  vdnative::JpegDecoderLibjpeg jpeg;
  // Only a JPEG decoder is given here, with no font or load host, unlike render.
  flash::Player player(flash::Hosts{&jpeg});
  if (!LoadMovie("frames", movie, player)) return 1;
  const flash::RectTw stage = player.StageRect();
  std::printf("version     %d\n", player.Version());
  std::printf("frames      %d\n", player.TotalFrames());
  std::printf("frame rate  %g fps\n", static_cast<double>(player.FrameRate()));
  // The size is printed as twips/20 without rounding, so 8010 twips shows as 400.5.
  std::printf("stage       %gx%g px\n", (stage.xmax - stage.xmin) / 20.0,
              (stage.ymax - stage.ymin) / 20.0);
  const auto& labels = player.FrameLabels();
  std::printf("labels      %zu\n", labels.size());
  for (const flash::FrameLabel& l : labels) std::printf("  %6d  %s\n", l.frame, l.name.c_str());
  const auto& warnings = player.warnings();
  // The warnings gathered while loading are listed as what was skipped.
  std::printf("skipped     %zu\n", warnings.size());
  for (const std::string& w : warnings) std::printf("  %s\n", w.c_str());
  return 0;
}

}  // namespace vdswf
