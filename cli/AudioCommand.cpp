// vdswf audio: a movie's mixed sound written as a WAV file, played on a clock that is only
// as fast as the writing (stream sound paces the timeline exactly as in the player).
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
#include "flash/Player.h"
#include "flash/audio/OfflineOutput.h"
#include "platform/File.h"
#ifdef VDSWF_WITH_MP3
#include "native/Mp3DecoderMpg123.h"
#endif

namespace vdswf {

// Printed to stdout with exit code 0 when --help or -h is reached among the arguments.
const char* const kAudioHelp =
    "usage: vdswf audio MOVIE -o OUT.wav [--seconds N]\n"
    "Plays MOVIE from the start and writes its mixed sound (44.1 kHz, 16-bit stereo) for N\n"
    "seconds (default: the movie's length at its frame rate; at most 3600). Movies with a\n"
    "stream sound run at the sound's pace, as in the player.\n"
    "Exit status: 0 written, 1 the movie or the output failed, 2 bad arguments.\n";

namespace {

// Prints to stderr with the vdswf prefix and returns code, so callers can return Fail(...)
// directly: 1 by default, 2 for bad arguments.
int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "vdswf: %s\n", message.c_str());
  return code;
}

// Little-endian, as RIFF requires; put32 writes the low 16 bits first, then the high 16.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// samples counts 16-bit values over all channels, so the data size is samples*2; the RIFF size
// 36+data is the file length less the 8 bytes of the RIFF tag and its size field.
std::vector<uint8_t> wavHeader(size_t samples) {
  const uint32_t data = (uint32_t)(samples * 2);
  std::vector<uint8_t> h;
  for (char c : std::string("RIFF")) h.push_back((uint8_t)c);
  put32(h, 36 + data);
  for (char c : std::string("WAVEfmt ")) h.push_back((uint8_t)c);
  put32(h, 16);
  put16(h, 1);  // PCM
  put16(h, flash::kMixChannels);
  put32(h, flash::kMixRate);
  // Byte rate is rate × channels × 2 bytes; the block align that follows is channels × 2.
  put32(h, flash::kMixRate * flash::kMixChannels * 2);
  put16(h, flash::kMixChannels * 2);
  put16(h, 16);
  for (char c : std::string("data")) h.push_back((uint8_t)c);
  put32(h, data);
  return h;
}

}  // namespace

int cmdAudio(const Args& args) {
  std::string movie, out;
  // -1 marks "not given", so that the length is taken from the movie.
  double seconds = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kAudioHelp, stdout);
      return 0;
    }
    if (a == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else if (a == "--seconds" && i + 1 < args.size()) {
      char* end = nullptr;
      errno = 0;
      seconds = std::strtod(args[++i].c_str(), &end);
      // The whole argument must be a number: trailing characters, range errors and values outside
      // 0..3600 (including NaN, which fails both comparisons) all exit with 2.
      if (errno || *end || !(seconds >= 0 && seconds <= 3600))
        return Fail("audio: --seconds takes a number from 0 to 3600", 2);
    } else if (!a.empty() && a[0] != '-' && movie.empty()) {
      movie = a;
    } else {
      return Fail("audio: unexpected argument \"" + a + "\" (see vdswf audio --help)", 2);
    }
  }
  if (movie.empty() || out.empty()) return Fail("audio: MOVIE and -o OUT.wav are needed", 2);

  std::ifstream in(movie, std::ios::binary);
  if (!in) return Fail("audio: cannot open " + movie + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());

  flash::audio::OfflineOutput device;
  flash::Hosts hosts;
  hosts.audio = &device;
#ifdef VDSWF_WITH_MP3
  Mp3DecoderMpg123 mp3;
  hosts.mp3 = &mp3;
#endif
  flash::Player player(hosts);
  std::string error;
  if (!player.load(bytes, &error))
    return Fail("audio: " + movie + ": " + (error.empty() ? "not a playable movie" : error));
  float fps = player.FrameRate();
  // Rates of 0.01 or less, and NaN, fall back to 12 fps.
  if (!(fps > 0.01f)) fps = 12;  // as the players run movies with no usable rate
  // The default length is frames/fps, capped at 3600 s: 240 frames at 12 fps give 20 s.
  if (seconds < 0) seconds = std::min(3600.0, player.TotalFrames() / (double)fps);

  // One tick per frame period of sound; the fraction carries so the lengths add up exactly.
  const size_t total = (size_t)std::llround(seconds * flash::kMixRate);
  std::vector<int16_t> pcm;
  pcm.reserve(total * flash::kMixChannels);
  // due is the sample position at which the current tick ends, kept fractional; at 44100 Hz and 13
  // fps each tick adds 3392.3, so ticks pull 3392 or 3393 samples and the total still comes out
  // exact.
  double due = 0;
  size_t done = 0;
  while (done < total) {
    due += flash::kMixRate / (double)fps;
    // n is how far due has got beyond done, clipped to what remains of total, so the last tick may
    // pull fewer.
    size_t n = std::min(total - done, (size_t)due - done);
    // pcm.size() later sets the header's sample count, so pull appends its samples to pcm.
    device.pull(n, pcm);
    done += n;
    player.Tick();
  }

  try {
    // The WAV is written through vd::SideFile and finished by commit; any exception on the way is
    // reported with exit code 1.
    vd::SideFile file{vd::Path(out)};
    std::vector<uint8_t> head = wavHeader(pcm.size());
    file.file().write(head.data(), head.size());
    std::vector<uint8_t> body;
    body.reserve(pcm.size() * 2);
    // Each sample is written as its 16-bit two's-complement pattern, low byte first.
    for (int16_t s : pcm) put16(body, (uint16_t)s);
    file.file().write(body.data(), body.size());
    file.commit();
  } catch (const std::exception& e) {
    return Fail(std::string("audio: ") + e.what());
  }
  // The player's warnings go to stderr only after the file is written.
  for (const std::string& w : player.warnings())
    std::fprintf(stderr, "vdswf: %s: %s\n", movie.c_str(), w.c_str());
  std::printf("%s: %.2f s of sound written to %s\n", movie.c_str(), seconds, out.c_str());
  return 0;
}

}  // namespace vdswf
