// VP6: the boolean decoder against an independent encoder, the inverse DCT against values
// worked out by hand, hand-made key and inter frames of known pixels, damaged packets, and
// one frame of the shared corpus pinned by checksum.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "flash/Loader.h"
#include "flash/Movie.h"
#include "flash/video/VideoPlayback.h"
#include "flash/video/Vp6Decoder.h"
#include "flash/video/Vp6Tables.h"

using namespace flash;
using namespace flash::video;

namespace {

using Bytes = std::vector<uint8_t>;

// The boolean encoder the decoder's partitions are written with (carry into earlier bytes,
// 32 bits of padding at the end).
class BoolEncoder {
 public:
  void put(int prob, int bit) {
    uint32_t split = 1 + (((range_ - 1) * (uint32_t)prob) >> 8);
    if (bit) {
      low_ += split;
      range_ -= split;
    } else {
      range_ = split;
    }
    while (range_ < 128) {
      range_ <<= 1;
      if (low_ & 0x80000000u) carry();
      low_ <<= 1;
      if (!--count_) {
        out_.push_back((uint8_t)(low_ >> 24));
        low_ &= 0xFFFFFF;
        count_ = 8;
      }
    }
  }
  Bytes finish() {
    for (int i = 0; i < 32; ++i) put(128, 0);
    return out_;
  }

 private:
  void carry() {
    for (size_t i = out_.size(); i-- > 0;) {
      if (++out_[i] != 0) return;
    }
  }
  Bytes out_;
  uint32_t range_ = 255, low_ = 0;
  int count_ = 24;
};

TEST(Vp6, BoolDecoderReadsWhatTheEncoderWrote) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> bits;  // {probability, bit}
  };
  std::vector<Case> cases = {
      {"even odds", {{128, 1}, {128, 0}, {128, 1}, {128, 1}, {128, 0}, {128, 0}, {128, 1}}},
      {"unlikely bits", {{250, 1}, {250, 1}, {250, 1}, {1, 0}, {1, 0}, {255, 1}}},
      {"likely bits", {{250, 0}, {250, 0}, {250, 0}, {1, 1}, {1, 1}, {255, 0}}},
  };
  Case mixed{"mixed", {}};
  uint32_t seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 1103515245 + 12345;
    int prob = 1 + (seed >> 8) % 255;
    int bit = ((seed >> 20) % 256) >= (uint32_t)prob;  // mostly as the probability says
    mixed.bits.push_back({prob, bit});
  }
  cases.push_back(mixed);
  for (const Case& c : cases) {
    BoolEncoder e;
    for (auto [p, b] : c.bits) e.put(p, b);
    Bytes data = e.finish();
    Vp6BoolDecoder d(data);
    for (size_t i = 0; i < c.bits.size(); ++i)
      ASSERT_EQ(d.bit(c.bits[i].first), c.bits[i].second) << c.name << " bit " << i;
    EXPECT_EQ(d.overrun(), 0u) << c.name;
  }
  // Multi-bit values come most significant bit first.
  BoolEncoder e;
  for (int b : {1, 0, 1, 1, 0, 0, 1}) e.put(128, b);
  Bytes data = e.finish();
  Vp6BoolDecoder d(data);
  EXPECT_EQ(d.bits(7), 0b1011001u);
}

TEST(Vp6, BoolDecoderPastTheEndReadsZerosAndCounts) {
  Bytes data = {0xFF};
  Vp6BoolDecoder d(data);
  for (int i = 0; i < 64; ++i) d.bit(128);
  EXPECT_GT(d.overrun(), 4u);
}

// Hand-worked results of the 16.16 fixed-point transform: each 1-D pass floors its
// products, the second rounds to 1/16 and, for an intra block, adds 128.
TEST(Vp6, InverseDctMatchesHandWorkedValues) {
  struct Case {
    const char* name;
    int index, value;
    bool put;
    uint8_t start;
    uint8_t row[8];   // every row of the result
    bool transposed;  // the row gives each column instead
  };
  const Case cases[] = {
      {"positive DC", 0, 64, true, 0, {130, 130, 130, 130, 130, 130, 130, 130}, false},
      {"negative DC rounds down", 0, -64, true, 0, {126, 126, 126, 126, 126, 126, 126, 126}, false},
      {"first horizontal AC", 1, 100, true, 0, {132, 132, 130, 129, 127, 126, 124, 124}, false},
      {"first vertical AC", 8, 100, true, 0, {132, 132, 130, 129, 127, 126, 124, 124}, true},
      {"residual added", 0, 64, false, 100, {102, 102, 102, 102, 102, 102, 102, 102}, false},
      {"residual clipped", 0, -4000, false, 10, {0, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    int16_t coef[64] = {};
    coef[c.index] = (int16_t)c.value;
    uint8_t out[64];
    std::fill(std::begin(out), std::end(out), c.start);
    vp6InverseDct(coef, out, 8, c.put);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(out[y * 8 + x], c.row[c.transposed ? y : x]) << c.name << " at " << x << "," << y;
  }
}

// A keyframe of one macroblock whose partition is all zero bits: no model updates, every
// block's coefficients zero, so luma is the intra bias (128) and chroma is the first
// chroma DC predictor (128) dequantized, far past white.
Bytes zeroKeyframe(int cols = 1, int rows = 1) {
  Bytes p(6 + 256, 0);
  const uint8_t head[6] = {0x00,          8 << 3 | 3 << 1, (uint8_t)rows,
                           (uint8_t)cols, (uint8_t)rows,   (uint8_t)cols};
  std::copy(std::begin(head), std::end(head), p.begin());
  return p;
}

// The inter frame after it: all zero bits again, which code "no vector, previous frame"
// and no residual for every macroblock.
Bytes zeroInterFrame() {
  Bytes p(1 + 256, 0);
  p[0] = 0x80;
  return p;
}

TEST(Vp6, HandMadeKeyAndInterFramesDecodeToKnownPixels) {
  Vp6Decoder d(false, DecoderOptions{});
  std::string err;
  ASSERT_TRUE(d.decode(zeroKeyframe(2, 1), err)) << err;
  const Picture& p = d.picture();
  ASSERT_EQ(p.width, 32);
  ASSERT_EQ(p.height, 16);
  // Y 128, Cb = Cr = 255 in studio range: full red and blue, no green.
  for (uint32_t px : p.pixels) ASSERT_EQ(px, 0xFFFF00FFu);
  EXPECT_TRUE(d.isKeyframe(zeroKeyframe()));
  EXPECT_FALSE(d.isKeyframe(zeroInterFrame()));

  ASSERT_TRUE(d.decode(zeroInterFrame(), err)) << err;
  for (uint32_t px : d.picture().pixels) ASSERT_EQ(px, 0xFFFF00FFu);

  // The stream's stated size crops the coded macroblocks.
  DecoderOptions cropped;
  cropped.width = 20;
  cropped.height = 10;
  Vp6Decoder c(false, cropped);
  ASSERT_TRUE(c.decode(zeroKeyframe(2, 1), err)) << err;
  EXPECT_EQ(c.picture().width, 20);
  EXPECT_EQ(c.picture().height, 10);
}

// Coefficient models left as they are: every "update follows" flag coded as no.
void keepCoefficientModels(BoolEncoder& e) {
  for (const auto& pt : vp6::kDccvUpdate)
    for (uint8_t p : pt) e.put(p, 0);
  e.put(128, 0);  // scan order kept
  for (const auto& g : vp6::kRunvUpdate)
    for (uint8_t p : g) e.put(p, 0);
  for (const auto& ct : vp6::kRactUpdate)
    for (const auto& pt : ct)
      for (const auto& g : pt)
        for (uint8_t p : g) e.put(p, 0);
}

// One block's DC token and end of block, with the DC token probabilities of the block's
// context worked out from the default models: {zero or not, one or more}.
void dcToken(BoolEncoder& e, int ctx, int value) {
  static const int nonzero[3] = {194, 118, 55}, beyondOne[3] = {210, 156, 81};
  e.put(nonzero[ctx], value != 0);
  if (value) {
    e.put(beyondOne[ctx], 0);  // magnitude one
    e.put(128, value < 0);
  }
  e.put(128, 0);  // first AC: no coefficient
  e.put(128, 0);  // end of block
}

// DC -128 for a chroma block in context 0: the largest category, 61 over its base of 67.
void chromaDcMinus128(BoolEncoder& e) {
  e.put(194, 1);
  e.put(210, 1);
  e.put(187, 1);  // past four
  e.put(128, 1);
  e.put(128, 1);
  e.put(128, 1);  // category six
  for (int i = 0; i < 11; ++i) e.put(vp6::kCategoryProbs[5][i], (61 >> (10 - i)) & 1);
  e.put(128, 1);  // negative
  e.put(128, 0);
  e.put(128, 0);
}

TEST(Vp6, MotionVectorShiftsThePreviousPictureByQuarterPixels) {
  // Keyframe, one macroblock: the top-left luma block one DC step above the rest (134
  // against 128), chroma neutral.
  BoolEncoder k;
  k.put(128, 0);
  k.put(128, 0);  // scaling
  k.put(128, 0);
  k.put(128, 0);                              // bilinear interpolation
  for (int i = 0; i < 4; ++i) k.put(128, 0);  // filter selection
  k.put(128, 0);                              // no Huffman coding
  keepCoefficientModels(k);
  dcToken(k, 0, 1);     // block 0: predicted 0, coded +1
  dcToken(k, 1, -1);    // block 1: predicted from its left (1)
  dcToken(k, 1, -1);    // block 2: predicted from above (1)
  dcToken(k, 2, 0);     // block 3: predicted 0 from both
  chromaDcMinus128(k);  // chroma predictors start at 128
  chromaDcMinus128(k);
  Bytes key = {0x00, 8 << 3 | 3 << 1, 1, 1, 1, 1};
  Bytes kb = k.finish();
  key.insert(key.end(), kb.begin(), kb.end());

  Vp6Decoder d(false, DecoderOptions{});
  std::string err;
  ASSERT_TRUE(d.decode(key, err)) << err;
  constexpr uint32_t k128 = 0xFF828282, k134 = 0xFF898989, k130 = 0xFF858585;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(d.picture().pixels[y * 16 + x], x < 8 && y < 8 ? k134 : k128) << x << "," << y;

  // Inter frame: the macroblock takes the previous picture 3/4 pixel to its right.
  BoolEncoder e;
  e.put(128, 0);  // golden frame kept
  e.put(128, 0);  // no edge filter
  e.put(128, 0);  // filter settings kept
  e.put(128, 0);  // no Huffman coding
  for (int ctx = 0; ctx < 3; ++ctx) {
    e.put(174, 0);
    e.put(254, 0);
  }
  for (int comp = 0; comp < 2; ++comp) {
    e.put(vp6::kSigDctUpdate[comp][0], 0);
    e.put(vp6::kSigDctUpdate[comp][1], 0);
  }
  for (const auto& c : vp6::kPdvUpdate)
    for (uint8_t p : c) e.put(p, 0);
  for (const auto& c : vp6::kFdvUpdate)
    for (uint8_t p : c) e.put(p, 0);
  keepCoefficientModels(e);
  // Mode "previous frame, vector from a delta" with no neighbour vectors: the tree's
  // probabilities from the default statistics of that context are 10, 157, 255 and 1.
  e.put(10, 0);
  e.put(157, 0);
  e.put(255, 0);
  e.put(1, 1);
  e.put(162, 0);  // x: short delta
  e.put(225, 0);
  e.put(146, 1);
  e.put(147, 1);  // 3
  e.put(128, 0);  // positive
  e.put(164, 0);  // y: short delta
  e.put(204, 0);
  e.put(170, 0);
  e.put(119, 0);  // 0
  for (int b = 0; b < 6; ++b) dcToken(e, 0, 0);
  Bytes inter = {0x80};
  Bytes eb = e.finish();
  inter.insert(inter.end(), eb.begin(), eb.end());
  ASSERT_TRUE(d.decode(inter, err)) << err;
  // Bilinear in eighths: (2 * left + 6 * right + 4) / 8 where the block edge is crossed.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint32_t want = y >= 8 || x > 7 ? k128 : x == 7 ? k130 : k134;
      ASSERT_EQ(d.picture().pixels[y * 16 + x], want) << x << "," << y;
    }
}

TEST(Vp6, PlaybackShowsVp6Streams) {
  Limits limits;
  VideoChar v;
  v.codec = (uint8_t)VideoCodec::Vp6;
  v.width = 32;
  v.height = 16;
  Bytes key = zeroKeyframe(2, 1), inter = zeroInterFrame();
  v.packets[0] = key;
  v.packets[1] = inter;
  auto shape = videoFrameShape(v, 1, limits);
  ASSERT_TRUE(shape);
  const auto& bitmap = shape->groups[0].fills[0].bitmap;
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width, 32);
  EXPECT_EQ(bitmap->pixels[0], 0xFFFF00FFu);
}

TEST(Vp6, AlphaStreamFollowsTheColourStream) {
  Bytes colour = zeroKeyframe(), alpha = zeroKeyframe();
  Bytes packet = {0, (uint8_t)(colour.size() >> 8), (uint8_t)colour.size()};
  packet.insert(packet.end(), colour.begin(), colour.end());
  packet.insert(packet.end(), alpha.begin(), alpha.end());
  Vp6Decoder d(true, DecoderOptions{});
  std::string err;
  ASSERT_TRUE(d.decode(packet, err)) << err;
  EXPECT_FALSE(d.picture().opaque);
  // Alpha 128 from the second stream's luma; the colour is kept within it.
  for (uint32_t px : d.picture().pixels) ASSERT_EQ(px, 0x80800080u);
  EXPECT_TRUE(d.isKeyframe(packet));
}

TEST(Vp6, DamagedPacketsAreRefusedAndKeepTheLastPicture) {
  struct Case {
    const char* name;
    Bytes packet;
    bool alpha;
  };
  Bytes huge = zeroKeyframe();
  huge[2] = huge[3] = 255;  // 4080 x 4080
  Bytes interlaced = zeroKeyframe();
  interlaced[1] |= 1;
  Bytes noMacroblocks = zeroKeyframe();
  noMacroblocks[2] = 0;
  Bytes cut = zeroKeyframe(40, 30);
  cut.resize(12);
  Bytes offsetPast = {0x01, 8 << 3 | 3 << 1, 0xFF, 0xFF, 1, 1, 1,
                      1};  // second partition past the end
  const Case cases[] = {
      {"empty", {}, false},
      {"one byte", {0x00}, false},
      {"header cut", {0x00, 0x46, 1}, false},
      {"over the pixel budget", huge, false},
      {"interlaced", interlaced, false},
      {"no macroblocks", noMacroblocks, false},
      {"data cut short", cut, false},
      {"partition offset past the end", offsetPast, false},
      {"inter frame first", zeroInterFrame(), false},
      {"alpha offset past the end", {0x00, 0x10, 0x00, 0x00}, true},
      {"alpha stream missing",
       [] {
         Bytes k = zeroKeyframe();
         Bytes p = {0, (uint8_t)(k.size() >> 8), (uint8_t)k.size()};
         p.insert(p.end(), k.begin(), k.end());
         return p;
       }(),
       true},
  };
  for (const Case& c : cases) {
    Vp6Decoder d(c.alpha, DecoderOptions{});
    std::string err;
    EXPECT_FALSE(d.decode(c.packet, err)) << c.name;
    EXPECT_FALSE(err.empty()) << c.name;
    EXPECT_TRUE(d.picture().pixels.empty()) << c.name;
  }
  // After a good picture, a damaged frame leaves it, and inter frames wait for a keyframe.
  Vp6Decoder d(false, DecoderOptions{});
  std::string err;
  ASSERT_TRUE(d.decode(zeroKeyframe(), err)) << err;
  EXPECT_FALSE(d.decode(cut, err));
  EXPECT_EQ(d.picture().width, 16);
  EXPECT_FALSE(d.decode(zeroInterFrame(), err));
  EXPECT_TRUE(d.decode(zeroKeyframe(), err)) << err;
  EXPECT_TRUE(d.decode(zeroInterFrame(), err)) << err;
}

uint64_t fnv(const std::vector<uint32_t>& px) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t v : px)
    for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return h;
}

// The corpus frames match the reference player's pictures exactly (the image harness checks
// them); these checksums keep that so when the harness is not run.
TEST(Vp6, CorpusFramesDecodeAsPinned) {
  const std::filesystem::path dir = std::filesystem::path(VELDRIN_CORPUS_DIR) / "ruffle-visual";
  struct Case {
    const char* movie;
    int width, height;
    uint64_t checksum;
  };
  const Case cases[] = {
      {"visual__video__colorconversion__vp6", 640, 480, 6436662795833214817ull},
      {"visual__video__vp6_alphaoffset", 976, 400, 8094999946911138922ull},
  };
  int found = 0;
  for (const Case& c : cases) {
    std::ifstream in(dir / c.movie / "test.swf", std::ios::binary);
    if (!in) continue;
    ++found;
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> warnings;
    std::string error;
    auto movie = loadMovie(bytes, LoadOptions{}, warnings, error);
    ASSERT_TRUE(movie) << c.movie << ": " << error;
    const VideoChar* video = nullptr;
    for (const auto& [id, ch] : movie->dictionary)
      if (ch->kind == CharKind::Video) video = static_cast<const VideoChar*>(ch.get());
    ASSERT_TRUE(video && !video->packets.empty()) << c.movie;
    auto decoder = makeDecoder(video->codec, DecoderOptions{});
    ASSERT_TRUE(decoder) << c.movie;
    ASSERT_TRUE(decoder->decode(video->packets.begin()->second, error)) << c.movie << ": " << error;
    EXPECT_EQ(decoder->picture().width, c.width) << c.movie;
    EXPECT_EQ(decoder->picture().height, c.height) << c.movie;
    EXPECT_EQ(fnv(decoder->picture().pixels), c.checksum) << c.movie;
  }
  if (!found) GTEST_SKIP() << "corpus movies not found under " << dir << ": nothing compared";
}

}  // namespace
