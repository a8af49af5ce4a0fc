// PCM in every layout, and ADPCM against a reference model on generated data.
#include <gtest/gtest.h>

#include <algorithm>

#include "AudioFixtures.h"
#include "flash/audio/Decoders.h"

using namespace flash::audio;
using namespace audiotest;

TEST(PcmDecode, LayoutsAndByteOrder) {
  struct Case {
    const char* name;
    int codec, rateCode;
    bool sixteen, stereo;
    Bytes data;
    std::vector<int16_t> want;
  };
  const Case cases[] = {
      {"8-bit mono is unsigned", 3, 1, false, false, {0, 128, 255}, {-32768, 0, 127 << 8}},
      {"16-bit little-endian", 3, 3, true, false, {0x34, 0x12, 0xFF, 0xFF}, {0x1234, -1}},
      {"native order reads as little-endian", 0, 3, true, false, {0x34, 0x12}, {0x1234}},
      {"16-bit stereo keeps its pairs", 3, 2, true, true, {1, 0, 2, 0, 3, 0, 4, 0}, {1, 2, 3, 4}},
      {"a trailing partial frame is dropped", 3, 2, true, true, {1, 0, 2, 0, 3}, {1, 2}},
      {"8-bit stereo", 0, 0, false, true, {129, 127}, {256, -256}},
  };
  for (const Case& c : cases) {
    SoundFormat f = soundFormat((uint8_t)c.codec, (uint8_t)c.rateCode, c.sixteen, c.stereo);
    std::vector<int16_t> out;
    decodePcm(f, c.data, out);
    EXPECT_EQ(out, c.want) << c.name;
  }
  EXPECT_DOUBLE_EQ(soundFormat(3, 0, true, false).rate, 5512.5);
  EXPECT_DOUBLE_EQ(soundFormat(3, 3, true, false).rate, 44100);
  EXPECT_DOUBLE_EQ(soundFormat(5, 3, true, true).rate, 8000);  // Nellymoser 8 kHz: fixed rate
}

namespace {

// An independent model of the SWF ADPCM codec: encodes by trying every code on a copy of
// the state, so the stream it writes decodes to exactly the samples it records.
struct AdpcmModel {
  static int step(int i) {
    static const int t[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
        25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
        88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
        307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
        1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
        3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
        12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    return t[i];
  }
  static int indexChange(int bits, int magnitude) {
    static const std::vector<std::vector<int>> t = {
        {-1, 2},
        {-1, -1, 2, 4},
        {-1, -1, -1, -1, 2, 4, 6, 8},
        {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16}};
    return t[bits - 2][magnitude];
  }
  // One code applied to (predictor, index); the arithmetic of the IMA reference decoder.
  static void apply(int bits, int code, int& pred, int& index) {
    int s = step(index), diff = s >> (bits - 1);
    for (int b = bits - 2; b >= 0; --b)
      if (code & (1 << b)) diff += s >> (bits - 2 - b);
    pred = std::clamp(pred + ((code >> (bits - 1)) ? -diff : diff), -32768, 32767);
    index = std::clamp(index + indexChange(bits, code & ((1 << (bits - 1)) - 1)), 0, 88);
  }
};

struct BitW {
  Bytes b;
  int used = 0;
  void put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (used % 8 == 0) b.push_back(0);
      if ((v >> i) & 1) b.back() |= (uint8_t)(0x80 >> (used % 8));
      ++used;
    }
  }
};

// Encodes interleaved `in`; returns the data and, in `model`, what a correct decoder yields.
Bytes encodeAdpcm(const std::vector<int16_t>& in, int channels, int bits,
                  std::vector<int16_t>& model) {
  BitW w;
  w.put((uint32_t)(bits - 2), 2);
  const size_t frames = in.size() / (size_t)channels;
  int pred[2] = {}, index[2] = {};
  for (size_t f = 0; f < frames; ++f) {
    bool header = f % 4096 == 0;
    for (int c = 0; c < channels; ++c) {
      int x = in[f * channels + c];
      if (header) {
        pred[c] = x;
        index[c] = 20;
        w.put((uint16_t)(int16_t)x, 16);
        w.put((uint32_t)index[c], 6);
      } else {
        int best = 0, bestErr = INT32_MAX;
        for (int code = 0; code < (1 << bits); ++code) {
          int p = pred[c], i = index[c];
          AdpcmModel::apply(bits, code, p, i);
          if (std::abs(p - x) < bestErr) bestErr = std::abs(p - x), best = code;
        }
        AdpcmModel::apply(bits, best, pred[c], index[c]);
        w.put((uint32_t)best, bits);
      }
      model.push_back((int16_t)pred[c]);
    }
  }
  return w.b;
}

}  // namespace

TEST(AdpcmDecode, HandWorkedFourBitCodes) {
  BitW w;
  w.put(2, 2);      // 4-bit codes
  w.put(1000, 16);  // initial sample
  w.put(0, 6);      // initial index
  w.put(0x7, 4);    // +(7+3+1+0) = 11, index 8
  w.put(0xF, 4);    // step 16: -(16+8+4+2) = -30, index 16
  w.put(0x0, 4);    // step 34: +(34>>3) = 4, index 15
  std::vector<int16_t> out;
  decodeAdpcm(w.b, 1, out);
  // The padding bits of the last byte read as one more code, as in every decoder of this
  // format: the stated sample count is what cuts it off.
  EXPECT_EQ(out, (std::vector<int16_t>{1000, 1011, 981, 985, 988}));
}

TEST(AdpcmDecode, MatchesReferenceForEveryCodeSize) {
  for (int channels : {1, 2}) {
    for (int bits = 2; bits <= 5; ++bits) {
      // More than one 4096-sample packet, ending mid-packet.
      auto in = tone(440, 22050, 9000, channels, 14000);
      if (channels == 2)
        for (size_t i = 1; i < in.size(); i += 2) in[i] = (int16_t)(-in[i] / 2);
      std::vector<int16_t> model;
      Bytes data = encodeAdpcm(in, channels, bits, model);
      std::vector<int16_t> out;
      decodeAdpcm(data, channels, out, in.size() / channels);
      ASSERT_EQ(out.size(), model.size()) << bits << " bits, " << channels << " channels";
      EXPECT_TRUE(out == model) << bits << " bits, " << channels << " channels";
      // And the decode is the tone (the model could share a mistake; the sine cannot).
      double err = 0, sig = 0;
      for (size_t i = 0; i < in.size(); ++i) {
        err += std::pow(out[i] - in[i], 2);
        sig += std::pow(in[i], 2);
      }
      double snrDb = 10 * std::log10(sig / err);
      EXPECT_GT(snrDb, bits == 2 ? 5.0 : 6.0 * bits - 8) << bits << " bits, " << channels;
    }
  }
}

TEST(AdpcmDecode, DamagedDataStopsQuietly) {
  std::vector<int16_t> model;
  Bytes data = encodeAdpcm(tone(300, 11025, 5000), 1, 4, model);
  for (size_t cut : {size_t(0), size_t(1), size_t(3), data.size() / 2, data.size() - 1}) {
    std::vector<int16_t> out;
    decodeAdpcm(std::span<const uint8_t>(data.data(), cut), 1, out);
    EXPECT_LE(out.size(), model.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), model.begin())) << "cut at " << cut;
  }
  // An index beyond the table is held at its end instead of reading past it.
  BitW w;
  w.put(3, 2);
  w.put(0, 16);
  w.put(63, 6);
  w.put(0x1F, 5);
  std::vector<int16_t> out;
  decodeAdpcm(w.b, 1, out);
  EXPECT_EQ(out.size(), 2u);
  // The frame cap holds.
  std::vector<int16_t> capped;
  decodeAdpcm(data, 1, capped, 100);
  EXPECT_EQ(capped.size(), 100u);
}

TEST(SoundDecode, CodecsWithoutDecoderKeepTheirLength) {
  // Nellymoser, and MP3 with no decoder supplied: silence as long as the stated count.
  for (int codec : {2, 4, 5, 6, 11}) {
    SoundDef d;
    d.format = soundFormat((uint8_t)codec, 1, true, false);
    d.sampleCount = 12345;
    Bytes junk(100, 0x55);
    d.data = junk;
    PcmSound s = decodeSound(d, nullptr, 1u << 20);
    EXPECT_EQ(s.frames(), 12345u) << codec;
    EXPECT_TRUE(std::all_of(s.samples.begin(), s.samples.end(), [](int16_t v) { return v == 0; }));
    // A hostile count is capped.
    d.sampleCount = 0xFFFFFFFF;
    EXPECT_EQ(decodeSound(d, nullptr, 5000).samples.size(), 5000u) << codec;
  }
}
