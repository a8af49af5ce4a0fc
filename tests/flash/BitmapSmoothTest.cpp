// Bitmap fills: smoothed flat images keep their exact colour wherever they are sampled;
// colour transforms leave transparent pixels transparent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
