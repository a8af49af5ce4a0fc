// Bitmap filters against small pictures whose results can be worked out by hand: box blur
// profiles, shadows moved by their distance, glows, bevels, colour matrices and
// convolutions on known pixels, and the margins the renderer leaves around an instance.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "flash/render/Canvas.h"
#include "flash/render/Filters.h"

namespace flash {
namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

struct Picture {
  int w, h;
  std::vector<uint32_t> px;
  Picture(int width, int height) : w(width), h(height), px((size_t)width * height, 0) {}
  uint32_t& at(int x, int y) { return px[(size_t)y * w + x]; }
  void fillRect(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) at(x, y) = c;
  }
  FilterImage image() { return {px.data(), w, h}; }
  int alpha(int x, int y) { return (int)(at(x, y) >> 24); }
};

// One row's alpha values.
std::vector<int> alphaRow(Picture& p, int y, int x0, int x1) {
  std::vector<int> out;
  for (int x = x0; x < x1; ++x) out.push_back(p.alpha(x, y));
  return out;
}

TEST(FilterBlur, BoxProfilesOfAnEdge) {
  // A half-plane of opaque pixels from x = 8 blurred across: a box of b pixels reaches
  // (b - 1) / 2 either side, whole pixels and then a part of the next one, so the step
  // becomes a ramp of levels k/b of full, rounded down.
  struct Case {
    float blurX;
    int passes;
    std::vector<int> expected;  // alpha at x = 4..11
  };
  const Case cases[] = {
      {1, 1, {0, 0, 0, 0, 255, 255, 255, 255}},        // 1 or less: unchanged
      {2, 1, {0, 0, 0, 63, 191, 255, 255, 255}},       // 1/4, 1/2, 1/4
      {3, 1, {0, 0, 0, 85, 170, 255, 255, 255}},       // box of three
      {4, 1, {0, 0, 31, 95, 159, 223, 255, 255}},      // 1/8, 1/4, 1/4, 1/4, 1/8
      {4.5f, 1, {0, 0, 42, 99, 155, 212, 255, 255}},   // ends count 3/4 of a pixel
      {5, 1, {0, 0, 51, 102, 153, 204, 255, 255}},     // box of five
      {3, 2, {0, 0, 28, 85, 170, 226, 255, 255}},      // two passes of three
  };
  for (const Case& c : cases) {
    Picture p(16, 3);
    p.fillRect(8, 0, 16, 3, kOpaqueWhite);
    FilterList fl(1);
    fl[0].kind = Filter::Kind::Blur;
    fl[0].blurX = c.blurX;
    fl[0].blurY = 0;
    fl[0].passes = c.passes;
    applyFilters(fl, 1, p.image());
    EXPECT_EQ(alphaRow(p, 1, 4, 12), c.expected) << "blurX " << c.blurX << " passes " << c.passes;
  }
}

TEST(FilterBlur, SquareKeepsItsTotalAndScalesWithTheStage) {
  // A 4x4 opaque square blurred by 3 at stage scale 1 spreads over 6x6; at scale 2 the
  // same filter blurs by 6, a box of five, and spreads over 8x8.
  for (float scale : {1.0f, 2.0f}) {
    Picture p(20, 20);
    p.fillRect(8, 8, 12, 12, kOpaqueWhite);
    FilterList fl(1);
    fl[0].kind = Filter::Kind::Blur;
    fl[0].blurX = fl[0].blurY = 3;
    applyFilters(fl, scale, p.image());
    int covered = 0, total = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        covered += p.alpha(x, y) > 0;
        total += p.alpha(x, y);
      }
    const int side = scale == 1 ? 6 : 8;
    EXPECT_EQ(covered, side * side) << "scale " << scale;
    // Each pass rounds down, so a little of the 16 * 255 is lost, never gained.
    EXPECT_LE(total, 16 * 255);
    EXPECT_GE(total, 16 * 255 - side * side * 2);
    // Premultiplied colour stays within alpha.
    for (uint32_t c : p.px)
      for (int s = 0; s < 24; s += 8) EXPECT_LE((c >> s & 255), c >> 24);
  }
}

TEST(FilterShadow, DropShadowGlowAndKnockout) {
  // A 2x2 opaque white square at (4,4); no blur, so the shadow is the square moved.
  struct Case {
    const char* name;
    Filter::Kind kind;
    float distance;
    bool inner, knockout, composite;
    int x, y;
    uint32_t expected;
  };
  const uint32_t black = 0xFF000000u;
  const Case cases[] = {
      {"shadow moved off the square", Filter::Kind::DropShadow, 2, false, false, true, 6, 6, black},
      {"square over its shadow", Filter::Kind::DropShadow, 1, false, false, true, 5, 5, kOpaqueWhite},
      {"knockout removes the square", Filter::Kind::DropShadow, 1, false, true, true, 4, 4, 0},
      {"knockout keeps the shadow", Filter::Kind::DropShadow, 1, false, true, true, 6, 5, black},
      {"hidden object", Filter::Kind::DropShadow, 2, false, false, false, 4, 4, 0},
      {"glow around", Filter::Kind::Glow, 0, false, false, true, 3, 4, 0xFF000000u},
      {"inner shadow inside", Filter::Kind::DropShadow, 1, true, false, true, 4, 4, black},
      {"inner shadow lit corner", Filter::Kind::DropShadow, 1, true, false, true, 5, 5,
       kOpaqueWhite},
      {"inner shadow stays inside", Filter::Kind::DropShadow, 1, true, false, true, 6, 6, 0},
  };
  for (const Case& c : cases) {
    Picture p(12, 12);
    p.fillRect(4, 4, 6, 6, kOpaqueWhite);
    FilterList fl(1);
    Filter& f = fl[0];
    f.kind = c.kind;
    f.color = {0, 0, 0, 255};
    f.blurX = f.blurY = c.kind == Filter::Kind::Glow ? 3 : 0;
    f.angle = 0.785398f;  // down and right
    f.distance = c.distance * std::sqrt(2.0f);
    f.inner = c.inner;
    f.knockout = c.knockout;
    f.compositeSource = c.composite;
    f.strength = c.kind == Filter::Kind::Glow ? 255 : 1;  // a saturated glow is solid
    applyFilters(fl, 1, p.image());
    EXPECT_EQ(p.at(c.x, c.y), c.expected) << c.name;
  }
}

TEST(FilterBevel, LitAndShadedSides) {
  // An 8x8 square, light from the top left: the inner bevel lights the top-left edge
  // with the highlight and shades the bottom-right one.
  Picture p(16, 16);
  p.fillRect(4, 4, 12, 12, 0xFF808080u);
  FilterList fl(1);
  Filter& f = fl[0];
  f.kind = Filter::Kind::Bevel;
  f.highlight = {255, 255, 255, 255};
  f.color = {0, 0, 0, 255};
  f.blurX = f.blurY = 0;
  f.distance = 1;
  f.angle = 0;  // along x: the left edge lit, the right edge shaded
  f.inner = true;
  f.strength = 1;
  applyFilters(fl, 1, p.image());
  EXPECT_EQ(p.at(4, 8), kOpaqueWhite);
  EXPECT_EQ(p.at(11, 8), 0xFF000000u);
  EXPECT_EQ(p.at(8, 8), 0xFF808080u);  // the middle is untouched
  EXPECT_EQ(p.at(2, 8), 0u);           // an inner bevel draws nothing outside
}

// Effects on a half-transparent source (50% white): inner effects lie on the source and
// keep its alpha, outer ones lie beneath it, and knockout cuts the effect to its side once.
TEST(FilterCompose, TranslucentSourceKeepsItsAlphaUnderInnerEffects) {
  struct Case {
    const char* name;
    Filter::Kind kind;
    bool inner, knockout;
    int x, y;
    uint32_t expected;
  };
  const uint32_t half = 0x80808080u;  // premultiplied white at alpha 128
  const Case cases[] = {
      // Saturated red glow: red everywhere near the square, on both sides.
      {"outer glow beneath the source", Filter::Kind::Glow, false, false, 6, 6, 0xFFFF8080u},
      {"outer glow outside", Filter::Kind::Glow, false, false, 3, 6, 0xFFFF0000u},
      {"inner glow atop the source", Filter::Kind::Glow, true, false, 6, 6, 0x80800000u},
      {"inner glow knocked out", Filter::Kind::Glow, true, true, 6, 6, 0x80800000u},
      {"outer glow knocked out", Filter::Kind::Glow, false, true, 6, 6, 0x7F7F0000u},
      // Bevel along x, no blur: left edge lit (white 128), right edge shaded (black 128).
      {"inner bevel shade atop", Filter::Kind::Bevel, true, false, 11, 6, 0x80404040u},
      {"inner bevel knocked out", Filter::Kind::Bevel, true, true, 11, 6, 0x40000000u},
      {"outer bevel beneath", Filter::Kind::Bevel, false, false, 4, 6, 0xC0C0C0C0u},
      {"outer bevel outside", Filter::Kind::Bevel, false, false, 3, 6, half},
  };
  for (const Case& c : cases) {
    Picture p(16, 12);
    p.fillRect(4, 2, 12, 10, half);
    FilterList fl(1);
    Filter& f = fl[0];
    f.kind = c.kind;
    f.inner = c.inner;
    f.knockout = c.knockout;
    if (c.kind == Filter::Kind::Glow) {
      f.color = {255, 0, 0, 255};
      f.blurX = f.blurY = 3;
      f.strength = 255;  // saturated
    } else {
      f.highlight = {255, 255, 255, 255};
      f.color = {0, 0, 0, 255};
      f.blurX = f.blurY = 0;
      f.distance = 1;
      f.angle = 0;
      f.strength = 1;
    }
    applyFilters(fl, 1, p.image());
    const uint32_t got = p.at(c.x, c.y);
    for (int s = 0; s < 32; s += 8)
      EXPECT_NEAR((int)(got >> s & 255), (int)(c.expected >> s & 255), 1)
          << c.name << std::hex << " got " << got;
  }
}

TEST(FilterColorMatrix, KnownPixels) {
  struct Case {
    const char* name;
    float m[20];
    uint32_t in, out;
  };
  const Case cases[] = {
      {"identity", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0},
       0xFF336699u, 0xFF336699u},
      {"swap red and blue", {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0},
       0xFF336699u, 0xFF996633u},
      {"offsets in 0..255", {1, 0, 0, 0, 100, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0},
       0xFF336699u, 0xFF976699u},
      {"clamped", {2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0},
       0xFF336699u, 0xFF66CCFFu},
      // Half-transparent red (premultiplied 0x80800000) made opaque keeps its straight red.
      {"alpha from the matrix", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 255},
       0x80800000u, 0xFFFF0000u},
      {"grey from luminance weights",
       {0.5f, 0.5f, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 1, 0},
       0xFFFF0000u, 0xFF808080u},
  };
  for (const Case& c : cases) {
    uint32_t px = c.in;
    FilterList fl(1);
    fl[0].kind = Filter::Kind::ColorMatrix;
    std::copy(std::begin(c.m), std::end(c.m), fl[0].matrix);
    applyFilters(fl, 1, FilterImage{&px, 1, 1});
    EXPECT_EQ(px, c.out) << c.name;
  }
}

TEST(FilterConvolution, KernelsAndEdges) {
  // A 3x1 picture: dark, mid, light grey. Kernels of three along x.
  struct Case {
    const char* name;
    std::vector<float> kernel;
    float divisor, bias;
    bool clamp;
    RGBA def;
    uint32_t expected[3];
  };
  const Case cases[] = {
      {"identity", {0, 1, 0}, 1, 0, true, {}, {0xFF202020u, 0xFF606060u, 0xFFA0A0A0u}},
      {"mean with clamped edges", {1, 1, 1}, 3, 0, true, {},
       {0xFF353535u, 0xFF606060u, 0xFF8B8B8Bu}},
      {"bias", {0, 1, 0}, 1, 16, true, {}, {0xFF303030u, 0xFF707070u, 0xFFB0B0B0u}},
      // Outside the picture the default colour: opaque white, so the ends brighten.
      {"default colour", {1, 1, 1}, 3, 0, false, {255, 255, 255, 255},
       {0xFF808080u, 0xFF606060u, 0xFFAAAAAAu}},
  };
  for (const Case& c : cases) {
    uint32_t px[3] = {0xFF202020u, 0xFF606060u, 0xFFA0A0A0u};
    FilterList fl(1);
    Filter& f = fl[0];
    f.kind = Filter::Kind::Convolution;
    f.matrixX = 3;
    f.matrixY = 1;
    f.kernel = c.kernel;
    f.divisor = c.divisor;
    f.bias = c.bias;
    f.clamp = c.clamp;
    f.defaultColor = c.def;
    f.preserveAlpha = true;
    applyFilters(fl, 1, FilterImage{px, 3, 1});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(px[i], c.expected[i]) << c.name << " pixel " << i;
  }
}

// Drawing beyond the target still casts its shadow into view: a square just off the left
// edge, its shadow moved right onto the target.
TEST(FilterLayer, ContentBeyondTheTargetCastsItsShadow) {
  ShapeDef s;
  s.groups.resize(1);
  FillStyle white;
  white.color = {255, 255, 255, 255};
  s.groups[0].fills = {white};
  Path p;  // x -4..-1, y 2..6 in pixels (20 twips each)
  p.startX = -80, p.startY = 40;
  p.fill0 = 1;
  p.edges = {{false, 0, 0, -80, 120}, {false, 0, 0, -20, 120}, {false, 0, 0, -20, 40},
             {false, 0, 0, -80, 40}};
  s.paths = {p};
  s.bounds = s.edgeBounds = {-80, -20, 40, 120};
  FilterList fl(1);
  fl[0].kind = Filter::Kind::DropShadow;
  fl[0].color = {0, 0, 0, 255};
  fl[0].blurX = fl[0].blurY = 0;
  fl[0].angle = 0;  // to the right
  fl[0].distance = 5;
  fl[0].strength = 1;
  std::vector<uint32_t> px(10 * 10, 0xFF808080u);
  Canvas c({px.data(), 10, 10, 10}, Quality::High);
  c.pushLayer(BlendMode::Normal, fl, 1);
  c.drawShape(s, Matrix::scale(0.05f, 0.05f), {});
  c.popLayer();
  auto dark = [&](int x, int y) { return (px[(size_t)y * 10 + x] & 0xFFu) <= 2; };
  EXPECT_EQ(px[4 * 10 + 0], 0xFF808080u);
  EXPECT_TRUE(dark(1, 4));  // the shadow covers x 1..3
  EXPECT_TRUE(dark(3, 4));
  EXPECT_EQ(px[4 * 10 + 4], 0xFF808080u);
  EXPECT_EQ(px[8 * 10 + 2], 0xFF808080u);
}

TEST(FilterMargins, GrowWithBlurPassesAndDistance) {
  FilterList fl(1);
  fl[0].kind = Filter::Kind::Blur;
  fl[0].blurX = 5;
  fl[0].blurY = 3;
  fl[0].passes = 2;
  FilterMargin m = filterMargin(fl, 1);
  EXPECT_EQ(m.left, 4);  // two passes of radius two
  EXPECT_EQ(m.right, 4);
  EXPECT_EQ(m.top, 2);
  EXPECT_EQ(m.bottom, 2);
  m = filterMargin(fl, 2);  // sizes double with the stage
  EXPECT_EQ(m.left, 8);

  fl[0].kind = Filter::Kind::DropShadow;
  fl[0].blurX = fl[0].blurY = 0;
  fl[0].angle = 0;
  fl[0].distance = 6;
  m = filterMargin(fl, 1);
  EXPECT_EQ(m.right, 6);  // the shadow lies to the right only
  EXPECT_EQ(m.left, 0);
  m = surfaceMargin(fl, 1);
  EXPECT_EQ(m.right, 6);
  EXPECT_EQ(m.left, 0);

  // The bitmap that holds a filtered object keeps each pass's whole box free, not just
  // the blur's reach.
  fl[0].kind = Filter::Kind::Blur;
  fl[0].blurX = 5;
  fl[0].blurY = 3;
  fl[0].passes = 2;
  m = surfaceMargin(fl, 1);
  EXPECT_EQ(m.left, 10);
  EXPECT_EQ(m.bottom, 6);
  EXPECT_EQ(surfaceMargin(fl, 2).left, 18);  // boxes of nine at twice the scale

  // Hostile sizes stay bounded.
  fl[0].kind = Filter::Kind::Blur;
  fl[0].blurX = fl[0].blurY = 1e30f;
  fl[0].passes = 200;
  m = filterMargin(fl, 1e30f);
  EXPECT_LE(m.left, 15 * 1024);
  EXPECT_LE(surfaceMargin(fl, 1e30f).left, 15 * 2048);
}

}  // namespace
}  // namespace flash
