// libFuzzer target for the engine's sound: the first byte picks what the rest is — raw data
// for one of the decoders (format from the second byte), or a movie played with a sound
// device attached, so the sound tags, the mixer and the stream clock all see hostile input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "flash/Player.h"
#include "flash/audio/Decoders.h"
#include "flash/audio/OfflineOutput.h"

using namespace flash::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  std::span<const uint8_t> rest(data + 2, size - 2);
  if (data[0] & 1) {
    SoundDef d;
    d.format = soundFormat(data[1] >> 4, (data[1] >> 2) & 3, data[1] & 2, data[1] & 1);
    d.sampleCount = (uint32_t)size * 37;
    d.data = rest;
    decodeSound(d, nullptr, 1u << 18);
    StreamHead h;
    h.format = d.format;
    h.samplesPerBlock = (uint16_t)(size * 3);
    BlockDecoder bd(h, nullptr);
    std::vector<int16_t> out;
    bd.decode(rest, out);
    return 0;
  }
  OfflineOutput device;
  flash::Hosts hosts;
  hosts.audio = &device;
  flash::Player player(hosts);
  flash::Limits limits;
  limits.maxBodyBytes = 4u << 20;
  player.setLimits(limits);
  if (!player.load(rest)) return 0;
  std::vector<int16_t> pcm;
  for (int i = 0; i < 12; ++i) {
    pcm.clear();
    device.pull(1500, pcm);
    player.Tick();
    if (i == 6) {
      player.GotoFrame(data[1]);
      player.Play();
    }
  }
  return 0;
}
