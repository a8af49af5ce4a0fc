// Canvas behaviour: quality levels, compositing, masks, layers and blend modes, and
// resistance to hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RasterFixtures.h"
#include "flash/raster/Compose.h"

using namespace flash;
using namespace rastertest;

namespace {

TEST(Canvas, ClearAndOpaqueFill) {
  Image img(8, 8);
  Canvas cv(img.surface(), Quality::High);
  cv.clear({0x10, 0x20, 0x30, 0x00});  // the background is always opaque
  EXPECT_EQ(img.at(7, 7), 0xFF102030u);
  cv.drawShape(rectPx(2, 2, 6, 6, solid({255, 0, 0, 255})), pxMatrix(), {});
  EXPECT_EQ(img.at(3, 3), 0xFFFF0000u);
  EXPECT_EQ(img.at(1, 1), 0xFF102030u);
}

TEST(Canvas, TranslucentFillIsSourceOver) {
  Image img(4, 4, 0xFF0000FF);
  Canvas cv(img.surface(), Quality::High);
  cv.drawShape(rectPx(0, 0, 4, 4, solid({255, 0, 0, 128})), pxMatrix(), {});
  uint32_t p = img.at(1, 1);
  EXPECT_EQ(p >> 24, 255u);
  EXPECT_NEAR((int)(p >> 16 & 255), 128, 1);
  EXPECT_NEAR((int)(p & 255), 127, 1);
}

TEST(Canvas, QualityLevelsControlAntiAliasing) {
  struct Case {
    Quality q;
    bool partial;
  } cases[] = {{Quality::Low, false}, {Quality::Medium, true}, {Quality::High, true}};
  for (const Case& c : cases) {
    Image img(16, 16);
    Canvas cv(img.surface(), c.q);
    ShapeDef tri = shapeOf({solid({0, 0, 0, 255})}, {closedPx({{1.2, 1.3}, {14.6, 3.1}, {5.4, 14.7}}, 0, 1)});
    cv.drawShape(tri, pxMatrix(), {});
    bool partial = false;
    int covered = 0;
    for (uint32_t p : img.px) {
      int a = (int)(p >> 24);
      partial |= a > 0 && a < 255;
      covered += a;
    }
    EXPECT_EQ(partial, c.partial) << (int)c.q;
    EXPECT_NEAR(covered / 255.0, 0.5 * std::fabs(13.4 * 13.4 - 4.2 * 1.8), 4) << (int)c.q;
  }
}

// A pen of normal scaling is round in the shape's space: stretching the drawing one way
// thickens the lines that cross that direction. Pens that do not scale one way, and
// transforms that scale evenly, keep a round pen on the device.
TEST(Canvas, StrokesFollowAStretchingTransform) {
  struct Case {
    float sx, sy;
    bool noHScale;
    int across, down;  // covered pixels through the left side (a row) and the top (a column)
  } cases[] = {
      {1, 1, false, 4, 4}, {2, 1, false, 8, 4}, {1, 2, false, 4, 8},
      {3, 0.5f, false, 12, 2}, {2, 2, false, 8, 8}, {2, 1, true, 4, 4},
  };
  for (const Case& c : cases) {
    Image img(96, 96);
    Canvas cv(img.surface(), Quality::Low);
    LineStyle ls;
    ls.width = 80;  // 4 px in the shape's space
    ls.noHScale = c.noHScale;
    ShapeDef sq = shapeOf({}, {closedPx({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 0, 0, 1)}, {ls});
    cv.drawShape(sq, Matrix::scale(0.05f * c.sx, 0.05f * c.sy), {});
    int across = 0, down = 0;
    const int row = (int)(20 * c.sy), col = (int)(20 * c.sx);
    for (int x = 0; x < col; ++x) across += img.at(x, row) >> 24 ? 1 : 0;
    for (int y = 0; y < row; ++y) down += img.at(col, y) >> 24 ? 1 : 0;
    if (c.noHScale) {
      // Scaled by the vertical factor only, the same either way.
      EXPECT_EQ(across, down) << c.sx << "x" << c.sy;
    } else {
      EXPECT_EQ(across, c.across) << c.sx << "x" << c.sy;
      EXPECT_EQ(down, c.down) << c.sx << "x" << c.sy;
    }
  }
}

// Without anti-aliasing the chords of a curve are chosen in the shape's own space, to a
// tenth of one of its pixels, and magnified with it. A curve 1/20 pixel from its chord
// (one piece) stays a straight line when drawn forty times larger, where it would stand
// two pixels proud of the chord; one half a pixel from it is still drawn as a curve.
TEST(Canvas, AliasedCurvesKeepTheirOwnChordsWhenMagnified) {
  struct Case {
    int bulgeTwips;  // control point's distance from the chord; the curve reaches half of it
    double minArea, maxArea;  // covered pixels at 40x
  } cases[] = {
      {2, 0, 0},  // 0.05 px from the chord at its own size
      // 2/3 * 800 * 20 px under the curve, less what its three chords cut off
      {20, 0.85 * 10667, 10667},
  };
  for (const Case& c : cases) {
    Image img(800, 24);
    Canvas cv(img.surface(), Quality::Low);
    flash::Path p;
    p.fill1 = 1;
    p.edges.push_back({true, 200, c.bulgeTwips, 400, 0});
    p.edges.push_back({false, 0, 0, 0, 0});
    cv.drawShape(shapeOf({solid({0, 0, 0, 255})}, {p}), Matrix::scale(2, 2), {});
    int covered = 0;
    for (uint32_t px : img.px) covered += px >> 24 ? 1 : 0;
    EXPECT_GE(covered, c.minArea) << c.bulgeTwips;
    EXPECT_LE(covered, c.maxArea) << c.bulgeTwips;
  }
}

TEST(Masks, NestedMasksIntersect) {
  Image img(8, 8);
  Canvas cv(img.surface(), Quality::High);
  const ShapeDef all = rectPx(0, 0, 8, 8, solid({0, 255, 0, 255}));
  cv.beginMask();
  cv.drawShape(rectPx(0, 0, 4, 8, solid({1, 2, 3, 10})), pxMatrix(), {});  // colour is ignored
  cv.endMask();
  cv.beginMask();
  cv.drawShape(rectPx(0, 0, 8, 4, solid({1, 2, 3, 255})), pxMatrix(), {});
  cv.endMask();
  cv.drawShape(all, pxMatrix(), {});
  EXPECT_EQ(img.at(1, 1), 0xFF00FF00u);
  EXPECT_EQ(img.at(6, 1), 0u);
  EXPECT_EQ(img.at(1, 6), 0u);
  cv.popMask();
  const ShapeDef red = rectPx(0, 0, 8, 8, solid({255, 0, 0, 255}));
  cv.drawShape(red, pxMatrix(), {});
  EXPECT_EQ(img.at(1, 6), 0xFFFF0000u);  // outer mask alone
  EXPECT_EQ(img.at(6, 1), 0u);
  cv.popMask();
  cv.drawShape(all, pxMatrix(), {});
  EXPECT_EQ(img.at(6, 6), 0xFF00FF00u);
}

TEST(Masks, PartialCoverageScalesTheDrawing) {
  Image img(8, 2);
  Canvas cv(img.surface(), Quality::High);
  cv.beginMask();
  cv.drawShape(rectPx(0, 0, 4.5, 2, solid({0, 0, 0, 255})), pxMatrix(), {});
  cv.endMask();
  cv.drawShape(rectPx(0, 0, 8, 2, solid({255, 255, 255, 255})), pxMatrix(), {});
  EXPECT_EQ(img.alpha(3, 0), 255);
  EXPECT_NEAR(img.alpha(4, 0), 128, 2);
  EXPECT_EQ(img.alpha(5, 0), 0);
}

TEST(Layers, BlendModesOnOnePixel) {
  // Parent (128, 64, 192) opaque; layer (64, 192, 255) at the given alpha.
  struct Case {
    BlendMode mode;
    uint8_t srcAlpha;
    uint32_t expect;
  } cases[] = {
      {BlendMode::Normal, 255, 0xFF40C0FF},     {BlendMode::Layer, 255, 0xFF40C0FF},
      {BlendMode::Multiply, 255, 0xFF2030C0},   {BlendMode::Screen, 255, 0xFFA0D0FF},
      {BlendMode::Lighten, 255, 0xFF80C0FF},    {BlendMode::Darken, 255, 0xFF4040C0},
      {BlendMode::Difference, 255, 0xFF40803F}, {BlendMode::Add, 255, 0xFFC0FFFF},
      {BlendMode::Subtract, 255, 0xFF400000},   {BlendMode::Invert, 255, 0xFF7FBF3F},
      {BlendMode::Alpha, 128, 0x80402060},      {BlendMode::Erase, 128, 0x7F402060},
      {BlendMode::Overlay, 255, 0xFF4160FF},    {BlendMode::HardLight, 255, 0xFF40A1FF},
  };
  for (const Case& c : cases) {
    Image img(4, 4, 0xFF8040C0);
    Canvas cv(img.surface(), Quality::High);
    cv.pushLayer(c.mode);
    cv.drawShape(rectPx(0, 0, 2, 2, solid({64, 192, 255, c.srcAlpha})), pxMatrix(), {});
    cv.popLayer();
    uint32_t got = img.at(1, 1);
    for (int sh : {0, 8, 16, 24})
      EXPECT_NEAR((int)(got >> sh & 255), (int)(c.expect >> sh & 255), 1)
          << "mode " << (int)c.mode << " channel " << sh;
    EXPECT_EQ(img.at(3, 3), 0xFF8040C0u) << "outside the layer's drawing";
  }
}

TEST(Layers, NestedLayersAndMasksCompose) {
  Image img(4, 4, 0xFF000000);
  Canvas cv(img.surface(), Quality::High);
  cv.pushLayer(BlendMode::Layer);
  cv.drawShape(rectPx(0, 0, 4, 4, solid({255, 255, 255, 255})), pxMatrix(), {});
  cv.pushLayer(BlendMode::Erase);
  cv.drawShape(rectPx(0, 0, 2, 4, solid({0, 0, 0, 255})), pxMatrix(), {});
  cv.popLayer();
  cv.popLayer();
  EXPECT_EQ(img.at(0, 0), 0xFF000000u);  // erased out of the white layer
  EXPECT_EQ(img.at(3, 0), 0xFFFFFFFFu);
  // Layers are reused from a pool: a second round must start transparent.
  cv.pushLayer(BlendMode::Multiply);
  cv.popLayer();
  EXPECT_EQ(img.at(3, 0), 0xFFFFFFFFu);
}

TEST(Robustness, HostileMatricesAndShapesDoNotCrash) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = INFINITY;
  const Matrix matrices[] = {
      {nan, 0, 0, 1, 0, 0}, {1, 0, 0, 1, inf, 0},         {1e30f, 0, 0, 1e30f, 0, 0},
      {0, 0, 0, 0, 0, 0},   {1, 0, 0, 1, -3e9f, 3e9f},    {1e-30f, 1e30f, -1e30f, 1e-30f, 5, 5},
      {0.05f, 0, 0, 0.05f, 0, 0}};
  FillStyle grad;
  grad.kind = FillStyle::Kind::RadialGradient;
  grad.stops = {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}};
  grad.matrix = {nan, 0, 0, 0, 0, 0};
  FillStyle noStops;
  noStops.kind = FillStyle::Kind::FocalGradient;
  noStops.focal = 1;
  LineStyle ls;
  ls.width = 65535;
  ls.join = JoinStyle::Miter;
  ls.miterLimit = nan;
  Path dot;  // no edges at all
  dot.line = 1;
  Path curve;  // curve with all points equal, then a long spike
  curve.fill1 = 1;
  curve.line = 1;
  curve.edges = {{true, 0, 0, 0, 0}, {true, 2000000000, -2000000000, -2000000000, 2000000000}, {false, 0, 0, 0, 0}};
  Path badStyles = closedPx({{1, 1}, {5, 1}, {5, 5}}, 99, 7, 42);
  badStyles.styleGroup = 5;
  ShapeDef s = shapeOf({grad, noStops, solid({1, 2, 3, 255})}, {dot, curve, badStyles,
                       closedPx({{0, 0}, {8, 0}, {0, 8}}, 2, 1, 1)}, {ls});
  Image img(8, 8);
  for (Quality q : {Quality::Low, Quality::Medium, Quality::High}) {
    Canvas cv(img.surface(), q);
    for (const Matrix& m : matrices) cv.drawShape(s, m, {});
  }
  SUCCEED();
}

TEST(Robustness, ZeroSizeSurfaceAndUnbalancedCalls) {
  const ShapeDef s = rectPx(0, 0, 8, 8, solid({255, 0, 0, 255}));
  for (Surface surf : {Surface{}, Surface{nullptr, 100, 100, 100}}) {
    Canvas cv(surf, Quality::High);
    cv.clear({1, 2, 3, 255});
    cv.drawShape(s, pxMatrix(), {});
    cv.pushLayer(BlendMode::Multiply);
    cv.beginMask();
    cv.drawShape(s, pxMatrix(), {});
    cv.endMask();
    cv.drawShape(s, pxMatrix(), {});
    cv.popMask();
    cv.popLayer();
  }
  Image img(4, 4);
  Canvas cv(img.surface(), Quality::High);
  cv.popLayer();
  cv.popMask();
  cv.endMask();
  cv.drawShape(s, pxMatrix(), {});
  EXPECT_EQ(img.at(0, 0), 0xFFFF0000u);
}

// Masks whose covered areas do not meet: the inner one, clipped by the outer, covers
// nothing, and releasing it must not take the empty intersection for rows to clear.
TEST(Robustness, DisjointNestedMasksCoverNothing) {
  Image img(20, 20);
  Canvas cv(img.surface(), Quality::High);
  cv.beginMask();
  cv.drawShape(rectPx(0, 0, 5, 20, solid({0, 0, 0, 255})), pxMatrix(), {});
  cv.endMask();
  for (const ShapeDef& inner : {rectPx(12, 2, 18, 18, solid({0, 0, 0, 255})),
                                rectPx(0, 0, 0, 0, solid({0, 0, 0, 255}))}) {
    cv.beginMask();
    cv.drawShape(inner, pxMatrix(), {});
    cv.endMask();
    cv.drawShape(rectPx(0, 0, 20, 20, solid({255, 0, 0, 255})), pxMatrix(), {});
    cv.popMask();
  }
  cv.popMask();
  for (uint32_t p : img.px) EXPECT_EQ(p, 0u);
  cv.drawShape(rectPx(0, 0, 20, 20, solid({0, 255, 0, 255})), pxMatrix(), {});
  EXPECT_EQ(img.at(15, 15), 0xFF00FF00u);
}

// A movie decides how deeply masks and layers nest. Past the canvas's budget a push still
// pairs with its pop but draws nothing; below it drawing carries on as before.
TEST(Robustness, NestingPastTheBudgetDrawsNothing) {
  Image img(2, 2);
  Canvas cv(img.surface(), Quality::High);
  const ShapeDef red = rectPx(0, 0, 2, 2, solid({255, 0, 0, 255}));
  const int deep = 600;
  for (int i = 0; i < deep; ++i) {
    if (i % 2) cv.pushLayer(BlendMode::Layer);
    else {
      cv.beginMask();
      cv.drawShape(red, pxMatrix(), {});
      cv.endMask();
    }
  }
  cv.drawShape(red, pxMatrix(), {});
  for (int i = deep; i-- > 0;) (i % 2) ? cv.popLayer() : cv.popMask();
  EXPECT_EQ(img.at(1, 1), 0u);  // drawn inside a refused layer: dropped
  cv.pushLayer(BlendMode::Layer);
  cv.drawShape(red, pxMatrix(), {});
  cv.popLayer();
  EXPECT_EQ(img.at(1, 1), 0xFFFF0000u);
}

}  // namespace
