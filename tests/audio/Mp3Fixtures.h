// MP3 test movies: splits an MP3 file (from lame) into its frames and lays them out as a
// DefineSound or as stream blocks, one movie frame's worth of samples per block.
#pragma once
#include <cstdint>
#include <vector>

#include "AudioFixtures.h"

namespace audiotest {

struct Mp3Frame {
  size_t offset = 0, size = 0;
  int samples = 0, rate = 0;
};

// MPEG-1/2 Layer III frames, skipping anything before the first header (an ID3 tag).
inline std::vector<Mp3Frame> mp3Frames(const Bytes& d) {
  static const int kBitrate1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                    112, 128, 160, 192, 224, 256, 320, 0};
  static const int kBitrate2[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                    64, 80, 96, 112, 128, 144, 160, 0};
  static const int kRate[3] = {44100, 48000, 32000};
  std::vector<Mp3Frame> out;
  size_t i = 0;
  while (i + 4 <= d.size()) {
    if (d[i] != 0xFF || (d[i + 1] & 0xE0) != 0xE0) {
      ++i;
      continue;
    }
    int version = (d[i + 1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = (d[i + 1] >> 1) & 3;    // 1 = Layer III
    int br = d[i + 2] >> 4, sr = (d[i + 2] >> 2) & 3, pad = (d[i + 2] >> 1) & 1;
    if (layer != 1 || version == 1 || br == 0 || br == 15 || sr == 3) {
      ++i;
      continue;
    }
    bool v1 = version == 3;
    int rate = kRate[sr] >> (v1 ? 0 : version == 2 ? 1 : 2);
    int bitrate = (v1 ? kBitrate1 : kBitrate2)[br] * 1000;
    int samples = v1 ? 1152 : 576;
    size_t size = (size_t)(samples / 8 * bitrate / rate + pad);
    if (i + size > d.size()) break;
    out.push_back({i, size, samples, rate});
    i += size;
  }
  return out;
}

inline Bytes mp3DefineSound(uint16_t id, const Bytes& mp3, uint32_t samples, int rateCode,
                            bool stereo) {
  swfw::ByteWriter w;
  w.u16(id).u8(formatByte(2, rateCode, true, stereo)).u32(samples).u16(0).bytes(mp3);
  return w.take();
}

// Stream blocks for a movie at `fps`: block k holds the MP3 frames whose samples fall before
// the end of movie frame k, with the sample count and seek the authoring tool would write.
inline std::vector<Bytes> mp3Blocks(const Bytes& mp3, double fps, int rate) {
  auto frames = mp3Frames(mp3);
  std::vector<Bytes> blocks;
  size_t next = 0;
  long long written = 0;  // samples in blocks so far
  for (int k = 0; next < frames.size(); ++k) {
    long long end = (long long)((k + 1) * rate / fps);
    swfw::ByteWriter w;
    long long start = written;
    Bytes body;
    while (next < frames.size() && written < end) {
      const Mp3Frame& f = frames[next++];
      body.insert(body.end(), mp3.begin() + (ptrdiff_t)f.offset,
                  mp3.begin() + (ptrdiff_t)(f.offset + f.size));
      written += f.samples;
    }
    w.u16((uint16_t)(written - start)).u16(0).bytes(body);
    blocks.push_back(w.take());
  }
  return blocks;
}

}  // namespace audiotest
