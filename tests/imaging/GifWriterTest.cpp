// GIF writer: LZW streams, exact palettes, reduction of many-coloured snapshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "GifDecoder.h"
#include "imaging/ColorQuantizer.h"
#include "imaging/GifWriter.h"

namespace vd::imaging {
namespace {

using test::DecodedGif;
using test::DecodeGif;
using test::LzwDecode;

// Deterministic pseudo-random bytes so the fixtures are the same on every run.
struct Lcg {
  std::uint32_t state;
  // A linear congruential step that relies on unsigned 32-bit wraparound; the caller's seed fixes
  // the whole sequence.
  std::uint32_t Next() { return state = state * 1664525u + 1013904223u; }
};

// A BGRA buffer with optional padding after each row, filled from an 0xRRGGBB function.
struct Pixels {
  int Width, Height;
  std::size_t Stride;
  std::vector<std::uint8_t> Bytes;
  // Rows are Stride bytes apart. Every byte starts as 0xCD, so padding after each row holds data
  // the writer must skip.
  Pixels(int w, int h, int pad = 0)
      : Width(w), Height(h), Stride(w * 4 + pad), Bytes(Stride * h, 0xCD) {}
  template <typename F>
  Pixels& Fill(F rgbAt) {
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const std::uint32_t rgb = rgbAt(x, y);
        std::uint8_t* p = &Bytes[y * Stride + x * 4];
        // Stored in B, G, R order with alpha 0, so At reads back the same 0xRRGGBB that Fill was
        // given.
        p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = (rgb >> 16) & 0xFF, p[3] = 0;
      }
    return *this;
  }
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &Bytes[y * Stride + x * 4];
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
  // The view points into Bytes, so it is only valid while this Pixels is alive and unchanged.
  BgraImage View() const { return {Bytes.data(), Width, Height, Stride}; }
};

TEST(LzwEncode, RoundTripsThroughAnIndependentDecoder) {
  struct Case {
    const char* name;
    int minCodeSize;
    std::vector<std::uint8_t> indices;
  };
  std::vector<Case> cases = {
      {"empty", 2, {}},
      {"one index", 2, {3}},
      {"short run", 2, std::vector<std::uint8_t>(10, 1)},
      {"long run of one index", 2, std::vector<std::uint8_t>(200000, 0)},
      {"alternating", 2, {0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3}},
  };
  // For each code size, the noise and ramp cases use 300000 and 70000 indices. That fills the
  // 4096-entry table many times, so the encoder's clear codes and width resets are exercised.
  for (int minCodeSize : {2, 4, 8}) {
    Lcg rng{static_cast<std::uint32_t>(minCodeSize)};
    Case noisy{"noise fills the table many times", minCodeSize, {}};
    for (int i = 0; i < 300000; ++i)
      noisy.indices.push_back(static_cast<std::uint8_t>((rng.Next() >> 16) % (1u << minCodeSize)));
    cases.push_back(noisy);
    Case ramp{"repeating ramp", minCodeSize, {}};
    for (int i = 0; i < 70000; ++i)
      ramp.indices.push_back(static_cast<std::uint8_t>(i % (1 << minCodeSize)));
    cases.push_back(ramp);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The encoder's output is checked only by decoding it with the separate LzwDecode, not against
    // fixed bytes.
    const std::vector<std::uint8_t> data = LzwEncode(c.indices, c.minCodeSize);
    EXPECT_EQ(LzwDecode(data, c.minCodeSize), c.indices);
  }
}

TEST(LzwEncode, KnownStreamForATinyInput) {
  // Clear(4), 1, 1, 1 as "1" then "1 1" (code 6), End(5), with 3-bit codes:
  // codes 4, 1, 6, 5 packed from the low bit: 0b101'110'001'100 = 0xB8C.
  EXPECT_EQ(LzwEncode({1, 1, 1}, 2), (std::vector<std::uint8_t>{0x8C, 0x0B}));
}

TEST(LzwEncode, RejectsBadArguments) {
  // Code sizes 1 and 9 are outside the accepted range. Index 4 does not fit a code size of 2,
  // which allows 0 to 3.
  EXPECT_THROW(LzwEncode({0}, 1), std::invalid_argument);
  EXPECT_THROW(LzwEncode({0}, 9), std::invalid_argument);
  EXPECT_THROW(LzwEncode({0, 4}, 2), std::invalid_argument);
}

TEST(EncodeGif, ImagesWithFewColoursRoundTripExactly) {
  struct Case {
    const char* name;
    Pixels pixels;
    std::size_t tableSize;
  };
  // The table size is the palette rounded up to a power of two, at least 2: one colour gives 2,
  // and three colours give 4.
  const Case cases[] = {
      {"single pixel", Pixels(1, 1).Fill([](int, int) { return 0x123456u; }), 2},
      {"two colours, padded rows",
       Pixels(7, 5, 12).Fill([](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }), 2},
      {"three colours",
       Pixels(9, 4).Fill([](int x, int) { return 0x00FF00u * (x % 3 == 1) + 0xFF * (x % 3 == 2); }),
       4},
      {"256 distinct colours", Pixels(16, 16).Fill([](int x, int y) {
         // x*16+y runs from 0 to 255 as grey levels; flipping the top red bit keeps all 256
         // colours distinct.
         return std::uint32_t(x * 16 + y) * 0x010101u ^ 0x800000u;
       }),
       256},
      {"flat art", Pixels(300, 200).Fill([](int x, int y) {
         return x < 100 ? 0xFF0000u
                        : (y < 50              ? 0x0000FFu
                           : (x + y) % 17 == 0 ? 0x00FF00u
                                               : 0xFFFFFFu);
       }),
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Encoded by the writer and decoded by the independent reader, so both header fields and
    // pixels are checked end to end.
    const DecodedGif gif = DecodeGif(EncodeGif(c.pixels.View()));
    EXPECT_EQ(gif.Signature, "GIF89a");
    ASSERT_EQ(gif.Width, c.pixels.Width);
    ASSERT_EQ(gif.Height, c.pixels.Height);
    EXPECT_EQ(gif.Palette.size(), c.tableSize);
    const std::vector<std::uint32_t> rgb = gif.Rgb();
    ASSERT_EQ(rgb.size(), std::size_t(c.pixels.Width) * c.pixels.Height);
    int wrong = 0;
    for (int y = 0; y < c.pixels.Height; ++y)
      for (int x = 0; x < c.pixels.Width; ++x)
        wrong += rgb[y * c.pixels.Width + x] != c.pixels.At(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

// The largest absolute difference over the three 8-bit channels; for example, 0x102030 against
// 0x10203A gives 10.
int MaxChannelError(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

TEST(EncodeGif, FlatVectorArtWithAntialiasedEdgesKeepsItsFills) {
  // Six fills in bands, blended over a few pixels at each border, plus a full
  // colour ramp: far more than 256 colours, most of them on a few pixels.
  const std::uint32_t fills[] = {0xFF0000, 0x00A000, 0x2040FF, 0xFFFF00, 0x804020, 0xF0F0F0};
  Pixels art(320, 240);
  art.Fill([&](int x, int y) -> std::uint32_t {
    // The bottom 20 rows hold a ramp whose colours almost never repeat, pushing the count far past
    // 256.
    if (y >= 220)
      return std::uint32_t(x * 255 / 319) << 16 | std::uint32_t(y - 220) * 12 << 8 | (x * 7 % 256);
    // Bands are 54 pixels wide, so x up to 319 gives bands 0 to 5. The first four columns of bands
    // 1 to 5 blend in the previous fill.
    const int band = x / 54, within = x % 54;
    if (within >= 4 || band == 0) return fills[band];
    std::uint32_t rgb = 0;  // blend of the neighbouring fills, different on every row
    // The blend weight depends on the row as well; for example, within 1 at y 10 gives t 74.
    const int t = (within * 64 + y) % 256;
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = (fills[band - 1] >> shift) & 0xFF, b = (fills[band] >> shift) & 0xFF;
      rgb |= std::uint32_t((a * (255 - t) + b * t) / 255) << shift;
    }
    return rgb;
  });
  // The quantizer's palette is checked directly, separately from what EncodeGif writes.
  const IndexedImage reduced = QuantizeColors(art.View());
  EXPECT_LE(reduced.Palette.size(), 256u);
  const DecodedGif gif = DecodeGif(EncodeGif(art.View()));
  const std::vector<std::uint32_t> rgb = gif.Rgb();
  int fillErrors = 0, worstEdge = 0;
  long long edgeError = 0, edgePixels = 0;
  for (int y = 0; y < art.Height; ++y)
    for (int x = 0; x < art.Width; ++x) {
      const std::uint32_t want = art.At(x, y), got = rgb[y * art.Width + x];
      // The same test as in the fill function: solid fill pixels must match exactly, while blended
      // edges and the ramp are only held to error limits.
      if (y < 220 && (x % 54 >= 4 || x < 54)) {
        fillErrors += want != got;
      } else {
        worstEdge = std::max(worstEdge, MaxChannelError(want, got));
        edgeError += MaxChannelError(want, got);
        ++edgePixels;
      }
    }
  EXPECT_EQ(fillErrors, 0) << "every pixel of a flat fill keeps its exact colour";
  // The mean edge error must stay under 14 levels per channel, and no single pixel may be off by
  // 48 or more.
  EXPECT_LT(double(edgeError) / edgePixels, 14.0);
  EXPECT_LT(worstEdge, 48);
}

TEST(EncodeGif, SmoothGradientStaysClose) {
  // 65536 pixels, each a different colour, so the encoder has to reduce the colours heavily.
  Pixels gradient(256, 256);
  gradient.Fill(
      [](int x, int y) { return std::uint32_t(x) << 16 | std::uint32_t(y) << 8 | ((x + y) / 2); });
  const std::vector<std::uint32_t> rgb = DecodeGif(EncodeGif(gradient.View())).Rgb();
  long long total = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) total += MaxChannelError(gradient.At(x, y), rgb[y * 256 + x]);
  // The average worst-channel error over all pixels must stay under 8 levels.
  EXPECT_LT(double(total) / (256 * 256), 8.0);
}

TEST(EncodeGif, RejectsImpossibleInput) {
  Pixels one(1, 1);
  const std::uint8_t* bytes = one.Bytes.data();
  // Null data, zero or negative sizes, a width of 65536 and a height of 70000, which do not fit
  // GIF's 16-bit fields, and a stride of 4 that is shorter than a 2-pixel row of 8 bytes.
  const BgraImage bad[] = {
      {nullptr, 1, 1, 0},   {bytes, 0, 1, 0},     {bytes, 1, 0, 0}, {bytes, -5, 1, 0},
      {bytes, 65536, 1, 0}, {bytes, 1, 70000, 0}, {bytes, 2, 1, 4},
  };
  for (const BgraImage& image : bad) EXPECT_THROW(EncodeGif(image), std::invalid_argument);
  // Indexed images that are inconsistent must also be refused with invalid_argument rather than
  // written.
  EXPECT_THROW(EncodeIndexedGif(IndexedImage{1, 1, {}, {0}}), std::invalid_argument);
  EXPECT_THROW(EncodeIndexedGif(IndexedImage{1, 1, {0, 1}, {2}}), std::invalid_argument);
  EXPECT_THROW(EncodeIndexedGif(IndexedImage{2, 1, {0}, {0}}), std::invalid_argument);
}

}  // namespace
}  // namespace vd::imaging
