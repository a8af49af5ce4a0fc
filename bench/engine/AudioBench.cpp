// Mixer cost: 8 voices (rates from 11 to 44 kHz, mono and stereo, envelopes and loops) mixed
// to 44.1 kHz stereo in device-sized blocks. Prints the time per second of output and what
// share of one core that is.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "flash/audio/Mixer.h"

using namespace flash::audio;

int main() {
  Mixer mixer;
  // One row per voice: source rate in Hz, channel count, and whether the voice gets a volume
  // envelope. Every rate but 44100 differs from the 44.1 kHz output.
  struct Kind {
    double rate;
    int channels;
    bool envelope;
  } kinds[8] = {{44100, 2, false}, {44100, 1, true}, {22050, 2, false},  {22050, 1, true},
                {11025, 1, false}, {11025, 2, true}, {5512.5, 1, false}, {44100, 2, true}};
  for (int v = 0; v < 8; ++v) {
    auto pcm = std::make_shared<PcmSound>();
    pcm->rate = kinds[v].rate;
    pcm->channels = kinds[v].channels;
    // Two seconds of frames at the voice's own rate, e.g. 22050 * 2 = 44100 frames, or 5512.5 * 2
    // = 11025.
    size_t frames = (size_t)(kinds[v].rate * 2);
    for (size_t i = 0; i < frames; ++i)
      for (int c = 0; c < pcm->channels; ++c)
        pcm->samples.push_back((int16_t)(8000 * std::sin(0.05 * (double)i * (v + 1))));
    SoundInfo info;
    info.loops = 1000;
    if (kinds[v].envelope)
      info.envelope = {{0, 0, 32768}, {44100, 32768, 0}, {88200, 16000, 16000}};
    // A false return means the voice could not be started, and the run stops with status 1 instead
    // of timing fewer than eight voices.
    if (!mixer.playEvent((uint16_t)(v + 1), pcm, info))
      return std::fprintf(stderr, "no voice\n"), 1;
  }
  constexpr size_t kBlock = 1024;
  constexpr int kSeconds = 120;
  std::vector<int16_t> out(kBlock * 2);
  // Only whole blocks are rendered: 120 * 44100 / 1024 = 5167 in integer division, about 119.98
  // seconds of output.
  const size_t blocks = (size_t)kSeconds * 44100 / kBlock;
  auto t0 = std::chrono::steady_clock::now();
  long long check = 0;
  for (size_t b = 0; b < blocks; ++b) {
    mixer.render(out.data(), kBlock);
    // Reading one output sample per block, at a moving index, makes the rendered data used; the
    // sum is only printed.
    check += out[b % out.size()];
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Seconds of work per second of output. For example, 0.6 s over 119.98 s gives 0.005, printed as
  // 5 ms and 0.5% of one core.
  double perSecond = s / ((double)blocks * kBlock / 44100.0);
  std::printf(
      "mixer: 8 voices to 44.1 kHz stereo: %.3f ms per second of output (%.3f%% of one core)"
      " [voices left %zu, check %lld]\n",
      perSecond * 1000, perSecond * 100, mixer.voiceCount(), check);
  return 0;
}
