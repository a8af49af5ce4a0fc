// Bitmap fills: smoothed flat images keep their exact colour wherever they are sampled;
// colour transforms leave transparent pixels transparent; where older movies put their
// texels.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SwfWriter.h"
#include "TestSupport.h"
#include "flash/render/Canvas.h"

using namespace flash;

namespace {

uint32_t drawFlat(uint32_t colour, int size, float offset, const CXForm& cx = {}) {
  auto bm = std::make_shared<Bitmap>();
  bm->width = bm->height = size;
  bm->pixels.assign((size_t)size * size, colour);
  bm->opaque = (colour >> 24) == 255;
  FillStyle f;
  f.kind = FillStyle::Kind::Bitmap;
  f.bitmap = bm;
  f.bitmapRepeat = false;
  f.bitmapSmooth = true;
  f.matrix = Matrix::scale(20, 20);
  f.matrix.tx = f.matrix.ty = offset * 20;
  ShapeDef s;
  s.groups.resize(1);
  s.groups[0].fills = {f};
  Path p;
  p.fill1 = 1;
  p.edges = {{false, 0, 0, 160, 0}, {false, 0, 0, 160, 160}, {false, 0, 0, 0, 160},
             {false, 0, 0, 0, 0}};
  s.paths = {p};
  s.bounds = s.edgeBounds = {0, 160, 0, 160};
  std::vector<uint32_t> px(64, 0);
  Canvas c({px.data(), 8, 8, 8}, Quality::High);
  c.drawShape(s, Matrix::scale(0.05f, 0.05f), cx);
  return px[3 * 8 + 3];
}

}  // namespace

TEST(BitmapSmoothing, FlatImagesKeepTheirColour) {
  struct Case {
    uint32_t colour;
    int size;
    float offset;  // pixels, so samples fall between texels
  } cases[] = {
      {0xDD00DDDD, 8, 0.f},    {0xDD00DDDD, 8, 0.004f}, {0xDD00DDDD, 8, 0.5f},
      {0xFF0022FF, 1, 0.004f}, {0xFFFFFFFF, 1, 0.3f},   {0xFFFFFFFF, 8, 0.7f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(drawFlat(c.colour, c.size, c.offset), c.colour)
        << std::hex << c.colour << " size " << c.size << " offset " << c.offset;
}

TEST(BitmapColourTransform, AlphaOffsetKeepsTransparentPixelsEmpty) {
  const CXForm addAlpha{256, 256, 256, 256, 0, 0, 0, 80};
  EXPECT_EQ(drawFlat(0x00000000, 8, 0.f, addAlpha), 0u);
  // A faint pixel gains the offset: alpha 18 + 80.
  EXPECT_EQ(drawFlat(0x12100000, 8, 0.f, addAlpha) >> 24, 98u);
}

namespace {

// A 3x3 image whose texel (i, j) is opaque red 40 + 40 i, green 40 + 40 j, filled 1:1 into
// a 3x3-pixel square by a movie of `version`, drawn at `quality`; returns the texel each
// pixel shows as i + 3 j, or -1 for a colour that is no texel's.
std::vector<int> texelsShown(int version, uint8_t fillType, Quality quality) {
  using namespace swftest;
  W bm;
  Bytes px;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      px.insert(px.end(), {0, uint8_t(40 + 40 * i), uint8_t(40 + 40 * j), 0});
  bm.u16(1).u8(5).u16(3).u16(3).raw(zlib(px));
  W sh;
  sh.u16(2).rect({0, 60, 0, 60});
  sh.u8(1).u8(fillType).u16(1).matrix(Matrix::scale(20, 20)).u8(0);
  sh.raw(rectRecords(0, 0, 60, 60));
  MovieW m;
  m.version = version;
  m.add(tag(20, bm.b)).add(tag(2, sh.b)).frame();
  Loaded l = loadModel(m.build());
  std::vector<int> shown;
  if (!l.movie) return shown;
  const auto* s = l.movie->findAs<ShapeChar>(2, CharKind::Shape);
  if (!s) return shown;
  std::vector<uint32_t> out(9, 0);
  Canvas c({out.data(), 3, 3, 3}, quality);
  c.drawShape(*s->shape, Matrix::scale(0.05f, 0.05f), CXForm{});
  for (uint32_t p : out) {
    const int r = (int)(p >> 16 & 255) - 40, g = (int)(p >> 8 & 255) - 40;
    const bool texel = p >> 24 == 255 && r >= 0 && g >= 0 && r % 40 == 0 && g % 40 == 0 &&
                       r <= 80 && g <= 80 && (p & 255) == 0;
    shown.push_back(texel ? r / 40 + 3 * (g / 40) : -1);
  }
  return shown;
}

}  // namespace

TEST(BitmapFillPlacement, MoviesBeforeSwf7ShowTheTexelUpAndLeft) {
  const std::vector<int> own = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  // One texel right and down: a clipped fill repeats its first row and column, a
  // repeating one wraps its last ones round.
  const std::vector<int> clipped = {0, 0, 1, 0, 0, 1, 3, 3, 4};
  const std::vector<int> wrapped = {8, 6, 7, 2, 0, 1, 5, 3, 4};
  struct Case {
    int version;
    uint8_t fillType;
    Quality quality;
    const std::vector<int>& shown;
  } cases[] = {
      {8, 0x41, Quality::High, own},     {7, 0x43, Quality::Low, own},
      {7, 0x41, Quality::High, own},     {6, 0x41, Quality::High, clipped},
      {6, 0x41, Quality::Low, clipped},  {5, 0x43, Quality::Low, clipped},
      {6, 0x40, Quality::High, wrapped}, {4, 0x40, Quality::Low, wrapped},
  };
  for (const Case& c : cases)
    EXPECT_EQ(texelsShown(c.version, c.fillType, c.quality), c.shown)
        << "SWF " << c.version << " fill 0x" << std::hex << (int)c.fillType << std::dec
        << " quality " << (int)c.quality;
}
