// Shared by the native and the Windows sound tests: tones, sound tags for generated movies,
// a device that the test pulls by hand (the fake clock), and measurements of what came out.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "SWFWriter.h"
#include "flash/audio/AudioHost.h"

namespace audiotest {

using swfw::Bytes;

// 16-bit tone, `channels` interleaved copies of one sine.
inline std::vector<int16_t> tone(double hz, double rate, size_t frames, int channels = 1,
                                 double amplitude = 12000, double phaseFrames = 0) {
  std::vector<int16_t> s;
  s.reserve(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    auto v = (int16_t)std::lround(amplitude * std::sin(2 * 3.14159265358979323846 * hz * (i + phaseFrames) / rate));
    for (int c = 0; c < channels; ++c) s.push_back(v);
  }
  return s;
}

inline Bytes le16(const std::vector<int16_t>& s) {
  Bytes b;
  b.reserve(s.size() * 2);
  for (int16_t v : s) {
    b.push_back((uint8_t)(v & 255));
    b.push_back((uint8_t)((uint16_t)v >> 8));
  }
  return b;
}

// Rate codes as stored: 0 5.5 kHz, 1 11 kHz, 2 22 kHz, 3 44 kHz.
inline uint8_t formatByte(int codec, int rateCode, bool sixteen, bool stereo) {
  return (uint8_t)(codec << 4 | rateCode << 2 | (sixteen ? 2 : 0) | (stereo ? 1 : 0));
}

inline Bytes defineSound(uint16_t id, uint8_t format, uint32_t samples, const Bytes& data) {
  swfw::ByteWriter w;
  w.u16(id).u8(format).u32(samples).bytes(data);
  return w.take();
}

struct Info {
  bool stop = false, noMultiple = false;
  int in = -1, out = -1, loops = -1;
  std::vector<uint32_t> envelope;  // pos44, left, right triples
};

inline Bytes soundInfo(const Info& i) {
  swfw::ByteWriter w;
  uint8_t flags = (i.stop ? 0x20 : 0) | (i.noMultiple ? 0x10 : 0) |
                  (!i.envelope.empty() ? 0x08 : 0) | (i.loops >= 0 ? 0x04 : 0) |
                  (i.out >= 0 ? 0x02 : 0) | (i.in >= 0 ? 0x01 : 0);
  w.u8(flags);
  if (i.in >= 0) w.u32((uint32_t)i.in);
  if (i.out >= 0) w.u32((uint32_t)i.out);
  if (i.loops >= 0) w.u16((uint16_t)i.loops);
  if (!i.envelope.empty()) {
    w.u8((uint8_t)(i.envelope.size() / 3));
    for (size_t k = 0; k + 2 < i.envelope.size(); k += 3)
      w.u32(i.envelope[k]).u16((uint16_t)i.envelope[k + 1]).u16((uint16_t)i.envelope[k + 2]);
  }
  return w.take();
}

inline Bytes startSound(uint16_t id, const Info& i = {}) {
  swfw::ByteWriter w;
  w.u16(id).bytes(soundInfo(i));
  return w.take();
}

inline Bytes streamHead(uint8_t format, uint16_t samplesPerBlock, int16_t latency = 0) {
  swfw::ByteWriter w;
  w.u8(format).u8(format).u16(samplesPerBlock);
  if ((format >> 4) == 2) w.u16((uint16_t)latency);
  return w.take();
}

enum : uint16_t {
  kDefineSound = 14,
  kStartSound = 15,
  kDefineButtonSound = 17,
  kStreamHead = 18,
  kStreamBlock = 19,
  kStreamHead2 = 45,
  kDefineButton2 = 34
};

// The test's device: nothing plays until the test pulls, so the test is the clock.
class ManualOutput : public flash::AudioOutput {
 public:
  bool available = true;
  flash::AudioSource* source = nullptr;
  size_t latency = 0;
  bool attach(flash::AudioSource* s) override {
    if (!available) return false;
    source = s;
    return true;
  }
  void detach(flash::AudioSource* s) override {
    if (source == s) source = nullptr;
  }
  size_t latencyFrames() const override { return latency; }
  // `frames` stereo frames; silence when nothing is attached.
  std::vector<int16_t> pull(size_t frames) {
    std::vector<int16_t> out(frames * 2, 0);
    if (source) source->render(out.data(), frames);
    return out;
  }
};

// One channel of interleaved stereo.
inline std::vector<int16_t> channel(const std::vector<int16_t>& st, int c) {
  std::vector<int16_t> m;
  for (size_t i = (size_t)c; i < st.size(); i += 2) m.push_back(st[i]);
  return m;
}

// Frequency from rising zero crossings (the signal is a clean tone).
inline double frequency(const std::vector<int16_t>& m, double rate) {
  int first = -1, last = -1, n = 0;
  for (size_t i = 1; i < m.size(); ++i)
    if (m[i - 1] < 0 && m[i] >= 0) {
      if (first < 0) first = (int)i;
      last = (int)i;
      ++n;
    }
  if (n < 2) return 0;
  return (n - 1) * rate / (last - first);
}

inline double rms(const std::vector<int16_t>& m, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, m.size());
  if (to <= from) return 0;
  double s = 0;
  for (size_t i = from; i < to; ++i) s += (double)m[i] * m[i];
  return std::sqrt(s / (double)(to - from));
}

// Frames from the start to the last sample louder than `threshold`.
inline size_t soundLength(const std::vector<int16_t>& m, int threshold = 300) {
  for (size_t i = m.size(); i > 0; --i)
    if (std::abs(m[i - 1]) > threshold) return i;
  return 0;
}

}  // namespace audiotest
