// A bounded, seeded fuzz run of the sound decoders and the sound tags: random and mutated
// data through every decoder, and mutated sound movies played on the fake device. Whatever
// comes in, nothing reads out of bounds (the sanitizer builds check that), hangs or throws.
#include <gtest/gtest.h>

#include <random>

#include "AudioFixtures.h"
#include "flash/Player.h"
#include "flash/audio/Decoders.h"

using namespace audiotest;
using namespace flash::audio;

namespace {

Bytes soundMovie() {
  swfw::SWFWriter w(6, 2000, 2000, 10);
  w.tag(kDefineSound, defineSound(1, formatByte(1, 2, true, true), 3000, Bytes(900, 0x5A)));
  w.tag(kDefineSound, defineSound(2, formatByte(3, 1, false, false), 500, Bytes(500, 0x80)));
  w.tag(kStreamHead2, streamHead(formatByte(1, 1, true, false), 1102));
  for (int f = 0; f < 6; ++f) {
    w.tag(kStartSound,
          startSound(
              (uint16_t)(1 + f % 2),
              {.in = f * 10, .out = 90000, .loops = 2, .envelope = {0, 100, 200, 5000, 32768, 0}}));
    w.tag(kStreamBlock, Bytes(300, (uint8_t)(f * 37)));
    w.showFrame();
  }
  w.end();
  return w.finish();
}

}  // namespace

TEST(SoundFuzz, DecodersTakeAnyBytes) {
  std::mt19937 rng(1234);
  for (int i = 0; i < 3000; ++i) {
    Bytes data(rng() % 700);
    for (auto& b : data) b = (uint8_t)rng();
    SoundDef d;
    d.format = soundFormat((uint8_t)(rng() % 16), (uint8_t)(rng() % 4), rng() % 2, rng() % 2);
    d.sampleCount = rng() % 2 ? (uint32_t)rng() : (uint32_t)(rng() % 5000);
    d.data = data;
    PcmSound s = decodeSound(d, nullptr, 1u << 16);
    ASSERT_LE(s.samples.size(), 1u << 16);
    ASSERT_EQ(s.samples.size() % (size_t)s.channels, 0u);
    StreamHead h;
    h.format = d.format;
    h.samplesPerBlock = (uint16_t)rng();
    BlockDecoder bd(h, nullptr);
    std::vector<int16_t> out;
    bd.decode(data, out);
    ASSERT_LE(out.size(), (size_t)2 * 65536 + data.size() * 8);
  }
}

TEST(SoundFuzz, MutatedSoundMoviesPlay) {
  const Bytes base = soundMovie();
  std::mt19937 rng(99);
  for (int i = 0; i < 400; ++i) {
    Bytes m = base;
    int flips = 1 + (int)(rng() % 8);
    for (int k = 0; k < flips; ++k) m[21 + rng() % (m.size() - 21)] = (uint8_t)rng();
    ManualOutput out;
    flash::Hosts h;
    h.audio = &out;
    flash::Player p(h);
    if (!p.load(m)) continue;
    for (int t = 0; t < 8; ++t) {
      out.pull(1500);
      p.Tick();
    }
    if (i % 3 == 0) {
      p.GotoFrame((int)(rng() % 6));
      p.Play();
      out.pull(3000);
      p.Tick();
    }
  }
}
