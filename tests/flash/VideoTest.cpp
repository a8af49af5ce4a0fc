// Embedded video: the stream and frame tags in the model, the decoders on small hand-made
// packets with known pixels, and the playback's choice of packets when the timeline moves.
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <vector>

#include "SwfWriter.h"
#include "TestSupport.h"
#include "flash/video/H263Decoder.h"
#include "flash/video/ScreenVideoDecoder.h"
#include "flash/video/VideoPlayback.h"

using namespace flash;
using namespace flash::video;
using namespace swftest;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

Bytes deflateBytes(const Bytes& raw, const Bytes& dictionary = {}) {
  z_stream z{};
  deflateInit(&z, 9);
  if (!dictionary.empty()) deflateSetDictionary(&z, dictionary.data(), (uInt)dictionary.size());
  Bytes out(deflateBound(&z, raw.size()) + 16);
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = (uInt)raw.size();
  z.next_out = out.data();
  z.avail_out = (uInt)out.size();
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// B, G, R bytes of `count` pixels of one colour.
Bytes bgr(uint32_t argb, size_t count) {
  Bytes b;
  for (size_t i = 0; i < count; ++i) {
    b.push_back(argb & 0xFF);
    b.push_back((argb >> 8) & 0xFF);
    b.push_back((argb >> 16) & 0xFF);
  }
  return b;
}

void screenHeader(W& w, int width, int height, int block) {
  w.ub(block / 16 - 1, 4).ub(width, 12).ub(block / 16 - 1, 4).ub(height, 12);
}

void blockBytes(W& w, const Bytes& data) {
  w.u8(data.size() >> 8).u8(data.size() & 0xFF).raw(data);
}

// A version 1 packet: each block solid in its colour, or unchanged (nullopt); blocks listed
// from the bottom left, row by row.
Bytes screenPacket(int width, int height, int block, std::vector<std::optional<uint32_t>> colours) {
  W w;
  screenHeader(w, width, height, block);
  int cols = (width + block - 1) / block;
  for (size_t i = 0; i < colours.size(); ++i) {
    if (!colours[i]) {
      w.u8(0).u8(0);
      continue;
    }
    int col = (int)i % cols, row = (int)i / cols;
    int bw = std::min(block, width - col * block), bh = std::min(block, height - row * block);
    blockBytes(w, deflateBytes(bgr(*colours[i], (size_t)bw * bh)));
  }
  return w.b;
}

uint32_t at(const Picture& p, int x, int y) { return p.pixels[(size_t)y * p.width + x]; }

}  // namespace

TEST(Video, LoaderKeepsStreamFlagsAndFramesByNumber) {
  MovieW m;
  W def;
  def.u16(5).u16(3).u16(32).u16(16).u8(0x05).u8(3);  // deblocking level 2, smoothing
  m.add(tag(60, def.b));
  auto frame = [](uint16_t id, uint16_t number, uint8_t byte) {
    W w;
    w.u16(id).u16(number).u8(byte);
    return tag(61, w.b);
  };
  m.add(frame(5, 0, 0xA0));
  m.add(frame(5, 0, 0xA1));  // a repeat: the first is kept
  m.add(frame(9, 0, 0xA2));  // no such stream
  m.add(sprite(6, 1, {frame(5, 1, 0xB0), showFrame()}));
  m.frame();
  Loaded l = loadModel(m.build());
  ASSERT_TRUE(l.movie) << l.error;
  const auto* v = l.movie->findAs<VideoChar>(5, CharKind::Video);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->frames, 3);
  EXPECT_EQ(v->width, 32);
  EXPECT_EQ(v->height, 16);
  EXPECT_EQ(v->deblocking, 2);
  EXPECT_TRUE(v->smoothing);
  EXPECT_EQ(v->codec, 3);
  ASSERT_EQ(v->packets.size(), 2u);
  EXPECT_EQ(v->packets.at(0)[0], 0xA0);
  EXPECT_EQ(v->packets.at(1)[0], 0xB0);  // frames inside sprites belong to the stream too
  EXPECT_TRUE(l.warned("repeats frame 0"));
  EXPECT_TRUE(l.warned("no video stream 9"));
}

TEST(Video, ScreenVideoBlocksLandWhereTheGridPutsThem) {
  struct Case {
    const char* name;
    int width, height, block;
    std::vector<std::optional<uint32_t>> blocks;
    std::vector<std::tuple<int, int, uint32_t>> expect;  // x, y (from the top), colour
  };
  const Case cases[] = {
      {"two columns", 32, 16, 16, {kRed, kBlue}, {{0, 0, kRed}, {15, 15, kRed}, {16, 0, kBlue}}},
      {"rows start at the bottom",
       16,
       32,
       16,
       {kRed, kBlue},
       {{0, 31, kRed}, {0, 16, kRed}, {0, 0, kBlue}}},
      {"partial blocks at the right and top",
       20,
       20,
       16,
       {kRed, kGreen, kBlue, kWhite},
       {{0, 19, kRed}, {19, 19, kGreen}, {16, 4, kGreen}, {0, 3, kBlue}, {19, 0, kWhite}}},
      {"32-pixel blocks", 40, 8, 32, {kGreen, kRed}, {{31, 7, kGreen}, {32, 0, kRed}}},
  };
  for (const Case& c : cases) {
    ScreenVideoDecoder d(1, DecoderOptions{});
    Bytes packet = screenPacket(c.width, c.height, c.block, c.blocks);
    std::string err;
    EXPECT_TRUE(d.isKeyframe(packet)) << c.name;
    ASSERT_TRUE(d.decode(packet, err)) << c.name << ": " << err;
    ASSERT_EQ(d.picture().width, c.width) << c.name;
    ASSERT_EQ(d.picture().height, c.height) << c.name;
    for (auto [x, y, colour] : c.expect)
      EXPECT_EQ(at(d.picture(), x, y), colour) << c.name << " at " << x << "," << y;
  }
}

TEST(Video, ScreenVideoRowsInABlockRunBottomUp) {
  Bytes raw;
  for (int row = 0; row < 16; ++row) {
    Bytes line = bgr(0xFF000000u | (uint32_t)(row * 10) << 8, 16);
    raw.insert(raw.end(), line.begin(), line.end());
  }
  W w;
  screenHeader(w, 16, 16, 16);
  blockBytes(w, deflateBytes(raw));
  ScreenVideoDecoder d(1, DecoderOptions{});
  std::string err;
  ASSERT_TRUE(d.decode(w.b, err)) << err;
  EXPECT_EQ(at(d.picture(), 3, 15), 0xFF000000u);             // first row stored: bottom
  EXPECT_EQ(at(d.picture(), 3, 0), 0xFF000000u | 150u << 8);  // last row stored: top
}

TEST(Video, ScreenVideoInterFrameKeepsUnchangedBlocks) {
  ScreenVideoDecoder d(1, DecoderOptions{});
  std::string err;
  ASSERT_TRUE(d.decode(screenPacket(32, 16, 16, {kRed, kRed}), err)) << err;
  Bytes inter = screenPacket(32, 16, 16, {std::nullopt, kBlue});
  EXPECT_FALSE(d.isKeyframe(inter));
  ASSERT_TRUE(d.decode(inter, err)) << err;
  EXPECT_EQ(at(d.picture(), 0, 0), kRed);
  EXPECT_EQ(at(d.picture(), 31, 0), kBlue);
}

TEST(Video, ScreenVideo2BandsAndPrimedBlocks) {
  ScreenVideoDecoder d(2, DecoderOptions{});
  std::string err;
  Bytes first = bgr(kRed, 16 * 16);
  {
    W w;
    screenHeader(w, 16, 16, 16);
    w.u8(0);  // no I-frame image, no palette
    Bytes data = deflateBytes(first);
    data.insert(data.begin(), 0x00);  // format: BGR, whole block
    blockBytes(w, data);
    ASSERT_TRUE(d.isKeyframe(w.b));
    ASSERT_TRUE(d.decode(w.b, err)) << err;
  }
  EXPECT_EQ(at(d.picture(), 0, 0), kRed);
  {
    // Rows 4..7 from the bottom become blue, compressed against the block's last data.
    W w;
    screenHeader(w, 16, 16, 16);
    w.u8(0);
    Bytes data = deflateBytes(bgr(kBlue, 16 * 4), first);
    Bytes head = {0x05, 4, 4};  // band of rows, primed with the previous block
    data.insert(data.begin(), head.begin(), head.end());
    blockBytes(w, data);
    EXPECT_FALSE(d.isKeyframe(w.b));
    ASSERT_TRUE(d.decode(w.b, err)) << err;
  }
  EXPECT_EQ(at(d.picture(), 0, 15 - 3), kRed);
  EXPECT_EQ(at(d.picture(), 0, 15 - 4), kBlue);
  EXPECT_EQ(at(d.picture(), 15, 15 - 7), kBlue);
  EXPECT_EQ(at(d.picture(), 0, 15 - 8), kRed);
}

namespace {

// A Sorenson H.263 picture of one 16x16 macroblock, or all macroblocks not coded.
Bytes h263Header(int type, int width = 16, int height = 16, bool wide = false) {
  W w;
  w.ub(1, 17).ub(1, 5).ub(0, 8);
  if (wide)
    w.ub(1, 3).ub(width, 16).ub(height, 16);
  else
    w.ub(0, 3).ub(width, 8).ub(height, 8);
  w.ub(type, 2).ub(0, 1).ub(1, 5).ub(0, 1);
  return w.b;
}

// Continues writing after a header made by h263Header (sizes in one byte each).
W afterHeader(int type) {
  W w;
  w.b = h263Header(type);
  w.bit = (17 + 5 + 8 + 3 + 16 + 2 + 1 + 5 + 1) % 8;
  return w;
}

Bytes h263Intra(const int (&y)[4], int cb, int cr) {
  W w = afterHeader(0);
  w.ub(1, 1);       // MCBPC: intra, no chroma coefficients
  w.ub(0b0011, 4);  // CBPY: no luma coefficients
  for (int v : y) w.ub(v, 8);
  w.ub(cb, 8).ub(cr, 8);
  return w.b;
}

}  // namespace

TEST(Video, H263IntraFlatBlocksDecodeToKnownColours) {
  struct Case {
    int y[4], cb, cr;
    uint32_t expect[4];  // top left, top right, bottom left, bottom right
  };
  const Case cases[] = {
      {{16, 235, 128, 100}, 128, 128, {0xFF000000, 0xFFFFFFFF, 0xFF828282, 0xFF626262}},
      {{128, 128, 128, 128}, 128, 200, {0xFFF54882, 0xFFF54882, 0xFFF54882, 0xFFF54882}},
  };
  for (const Case& c : cases) {
    H263Decoder d(DecoderOptions{});
    Bytes packet = h263Intra(c.y, c.cb, c.cr);
    std::string err;
    EXPECT_TRUE(d.isKeyframe(packet));
    ASSERT_TRUE(d.decode(packet, err)) << err;
    const Picture& p = d.picture();
    ASSERT_EQ(p.width, 16);
    ASSERT_EQ(p.height, 16);
    const int corners[4][2] = {{0, 0}, {15, 0}, {0, 15}, {15, 15}};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(at(p, corners[k][0], corners[k][1]), c.expect[k])
          << "case Y " << c.y[0] << " block " << k << std::hex << " got "
          << at(p, corners[k][0], corners[k][1]);
  }
}

TEST(Video, H263InterPicturesBuildOnThePreviousOne) {
  H263Decoder d(DecoderOptions{});
  std::string err;
  const int y[4] = {16, 235, 128, 100};
  Bytes intra = h263Intra(y, 128, 128);
  // An inter picture first has nothing to build on.
  W skipped = afterHeader(1);
  skipped.ub(1, 1);  // not coded
  EXPECT_FALSE(d.isKeyframe(skipped.b));
  EXPECT_FALSE(d.decode(skipped.b, err));
  ASSERT_TRUE(d.decode(intra, err)) << err;
  const std::vector<uint32_t> before = d.picture().pixels;
  ASSERT_TRUE(d.decode(skipped.b, err)) << err;
  EXPECT_EQ(d.picture().pixels, before);
  // Coded, zero motion, no coefficients: the same picture again.
  W still = afterHeader(1);
  still.ub(0, 1).ub(1, 1);  // coded; MCBPC inter, no chroma
  still.ub(0b11, 2);        // CBPY (inverted for inter): no luma
  still.ub(1, 1).ub(1, 1);  // motion vector difference 0, 0
  ASSERT_TRUE(d.decode(still.b, err)) << err;
  EXPECT_EQ(d.picture().pixels, before);
}

TEST(Video, DamagedAndOversizedPacketsAreRefused) {
  std::string err;
  {
    H263Decoder d(DecoderOptions{});
    EXPECT_FALSE(d.decode(h263Header(0, 65535, 65535, true), err));
    EXPECT_NE(err.find("budget"), std::string::npos) << err;
    EXPECT_TRUE(d.picture().pixels.empty());
  }
  {
    H263Decoder d(DecoderOptions{});
    EXPECT_FALSE(d.decode(h263Header(0), err));  // macroblocks missing
    EXPECT_FALSE(d.decode(Bytes{0, 0, 0x84}, err));
    EXPECT_FALSE(d.decode(Bytes{}, err));
  }
  {
    ScreenVideoDecoder d(1, DecoderOptions{});
    W w;
    screenHeader(w, 4095, 4095, 256);
    EXPECT_FALSE(d.decode(w.b, err));
    EXPECT_NE(err.find("budget"), std::string::npos) << err;
    Bytes cut = screenPacket(32, 16, 16, {kRed, kBlue});
    cut.resize(cut.size() - 5);
    EXPECT_FALSE(d.decode(cut, err));
    Bytes bad = screenPacket(32, 16, 16, {kRed, kBlue});
    bad[6] ^= 0xFF;  // the first block's zlib header
    EXPECT_FALSE(d.decode(bad, err));
  }
}

TEST(Video, PlaybackDecodesForwardAndSeeksFromKeyframes) {
  VideoChar v;
  v.codec = (uint8_t)VideoCodec::ScreenVideo;
  v.width = 64;  // shown at twice the picture's width
  v.height = 16;
  v.smoothing = true;
  const Bytes packets[] = {
      screenPacket(32, 16, 16, {kRed, kRed}),
      screenPacket(32, 16, 16, {kGreen, std::nullopt}),
      screenPacket(32, 16, 16, {std::nullopt, kBlue}),
      screenPacket(32, 16, 16, {kWhite, kWhite}),
  };
  for (uint16_t i = 0; i < 4; ++i) v.packets[i * 2] = packets[i];  // frames 0, 2, 4, 6
  Limits limits;
  auto shown = [&](int frame) -> std::pair<uint32_t, uint32_t> {
    auto shape = videoFrameShape(v, frame, limits);
    if (!shape) return {0, 0};
    const Bitmap& b = *shape->groups.at(0).fills.at(0).bitmap;
    return {b.pixels.at(0), b.pixels.at(31)};
  };
  struct Step {
    int frame;
    uint32_t left, right;
  };
  const Step steps[] = {
      {4, kGreen, kBlue},   // from the keyframe through both inter frames
      {5, kGreen, kBlue},   // between packets: the last one before
      {2, kGreen, kRed},    // backwards: again from the keyframe
      {6, kWhite, kWhite},  // a later keyframe
      {3, kGreen, kRed},   {100, kWhite, kWhite},
  };
  for (const Step& s : steps) {
    auto [l, r] = shown(s.frame);
    EXPECT_EQ(l, s.left) << "frame " << s.frame;
    EXPECT_EQ(r, s.right) << "frame " << s.frame;
  }
  auto shape = videoFrameShape(v, 0, limits);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->bounds.xmax, 64 * 20);
  EXPECT_EQ(shape->bounds.ymax, 16 * 20);
  EXPECT_TRUE(shape->groups[0].fills[0].bitmapSmooth);
  EXPECT_FLOAT_EQ(shape->groups[0].fills[0].matrix.a, 40.0f);

  VideoChar vp6;
  vp6.codec = (uint8_t)VideoCodec::Vp6;
  vp6.packets[0] = packets[0];
  EXPECT_EQ(videoFrameShape(vp6, 0, limits), nullptr);  // not a VP6 packet: shows nothing
}
