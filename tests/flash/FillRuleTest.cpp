// Edges of one fill style from separate paths make one region, filled by the shape's rule.
#include <gtest/gtest.h>

#include <vector>

#include "flash/render/Canvas.h"

using namespace flash;

namespace {

// A clockwise square path of fill style 1 (fill0 side), px in device pixels at 20 twips each.
Path square(int x0, int y0, int size) {
  Path p;
  p.startX = x0 * 20, p.startY = y0 * 20;
  p.fill0 = 1;
  const int x1 = (x0 + size) * 20, y1 = (y0 + size) * 20;
  p.edges = {{false, 0, 0, x0 * 20, y1}, {false, 0, 0, x1, y1}, {false, 0, 0, x1, y0 * 20},
             {false, 0, 0, x0 * 20, y0 * 20}};
  return p;
}

uint32_t pixelAt(bool nonZero, int x, int y) {
  ShapeDef s;
  s.groups.resize(1);
  FillStyle red;
  red.color = {255, 0, 0, 255};
  s.groups[0].fills = {red};
  s.paths = {square(0, 0, 10), square(5, 5, 10)};
  s.bounds = s.edgeBounds = {0, 300, 0, 300};
  s.nonZeroWinding = nonZero;
  std::vector<uint32_t> px(16 * 16, 0);
  Canvas c({px.data(), 16, 16, 16}, Quality::High);
  c.drawShape(s, Matrix::scale(0.05f, 0.05f), {});
  return px[(size_t)y * 16 + x];
}

}  // namespace

TEST(FillRule, PathsOfOneStyleOverlapByTheShapesRule) {
  struct Case {
    bool nonZero;
    int x, y;
    uint32_t want;
  } cases[] = {
      {false, 2, 2, 0xFFFF0000},  // one square only
      {false, 7, 7, 0},           // both: wound twice, even-odd leaves it empty
      {false, 12, 12, 0xFFFF0000},
      {true, 7, 7, 0xFFFF0000},   // DefineShape4's non-zero rule fills it
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixelAt(c.nonZero, c.x, c.y), c.want)
        << c.x << "," << c.y << " nonZero " << c.nonZero;
}
