// Coverage produced by the accumulator and by the shape edge model, before any colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "RasterFixtures.h"
#include "flash/raster/ShapeRaster.h"
#include "flash/raster/Stroke.h"

using namespace flash;
using namespace flash::raster;
using namespace rastertest;

namespace {

const Sampling kAllSamplings[] = {Sampling::Exact, Sampling::FourLines, Sampling::Centre};

TEST(Cells, RectangleInteriorIsFullAndHalfPixelEdgesAreHalf) {
  struct Case {
    Sampling s;
    int edgeLo, edgeHi;  // expected coverage of the column half covered by x = 5.5
  } cases[] = {{Sampling::Exact, 126, 129}, {Sampling::FourLines, 120, 136}, {Sampling::Centre, 0, 0}};
  for (const Case& c : cases) {
    Cells cells;
    cells.reset({0, 0, 8, 6}, c.s);
    polygon(cells, {{1, 1}, {5.5, 1}, {5.5, 4}, {1, 4}});
    auto g = coverage(cells, 8, 6);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        int v = g[y * 8 + x];
        bool inRows = y >= 1 && y < 4;
        if (inRows && x >= 1 && x < 5) EXPECT_EQ(v, 255) << x << "," << y;
        else if (inRows && x == 5) EXPECT_TRUE(v >= c.edgeLo && v <= c.edgeHi) << v;
        else EXPECT_EQ(v, 0) << x << "," << y;
      }
    }
  }
}

// A run that a window cut is handed out whole to paints that step along it; a later sweep
// without a cut has nothing to hand out, whatever the cut sweep before it noted.
TEST(Cells, RunsBeforeTheCutBelongToTheirOwnSweep) {
  for (Sampling s : kAllSamplings) {
    Cells cells;
    cells.reset({0, 0, 20, 4}, s, false, {5, 0, 20, 4});
    polygon(cells, {{2, 1}, {12, 1}, {12, 3}, {2, 3}});
    int seen = 0;
    cells.sweep([&](int, const Span* sp, int n) {
      const int end = sp[n - 1].x + sp[n - 1].len;
      int x0 = sp[0].x, x1 = end;
      EXPECT_EQ(x0, 5);
      cells.runBeforeCut(x0, x1);
      EXPECT_EQ(x0, 2) << (int)s;
      EXPECT_EQ(x1, end) << (int)s;
      ++seen;
    });
    EXPECT_EQ(seen, 2);
    // The same rectangle moved so that its run starts where the cut one was cut.
    cells.reset({5, 0, 20, 4}, s);
    polygon(cells, {{5, 1}, {9, 1}, {9, 3}, {5, 3}});
    cells.sweep([&](int, const Span* sp, int n) {
      const int end = sp[n - 1].x + sp[n - 1].len;
      int x0 = sp[0].x, x1 = end;
      EXPECT_EQ(x0, 5);
      cells.runBeforeCut(x0, x1);
      EXPECT_EQ(x0, 5) << (int)s;
      EXPECT_EQ(x1, end) << (int)s;
    });
  }
}

TEST(Cells, TriangleCoverageSumsToItsArea) {
  const double area = 0.5 * std::fabs((7.7 - 0.3) * (6.6 - 0.2) - (2.5 - 0.3) * (1.1 - 0.2));
  const double tolerance[] = {0.05, 0.3, 3.0};
  int i = 0;
  for (Sampling s : kAllSamplings) {
    for (bool reversed : {false, true}) {
      Cells cells;
      cells.reset({0, 0, 8, 8}, s);
      if (reversed) polygon(cells, {{2.5, 6.6}, {7.7, 1.1}, {0.3, 0.2}});
      else polygon(cells, {{0.3, 0.2}, {7.7, 1.1}, {2.5, 6.6}});
      EXPECT_NEAR(sum(coverage(cells, 8, 8)), area, tolerance[i]) << i;
    }
    ++i;
  }
}

TEST(Cells, ClippedPolygonKeepsItsInsideExact) {
  // A square far larger than the clip, from -1e6 to 1e6, must cover every clip pixel.
  Cells cells;
  cells.reset({2, 3, 10, 9}, Sampling::Exact);
  polygon(cells, {{-1e6, -1e6}, {1e6, -1e6}, {1e6, 1e6}, {-1e6, 1e6}});
  auto g = coverage(cells, 12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(g[y * 12 + x], (x >= 2 && x < 10 && y >= 3 && y < 9) ? 255 : 0) << x << "," << y;
}

TEST(Cells, EdgesOnTheRightBorderCoverLikeEdgesInside) {
  // Edges ending exactly on the clip's right side take the clamped path, the same edges in
  // a wider clip the unclamped one; shallow, steep, left- and rightward pieces over several
  // rows must give the same bytes either way, under both fill rules.
  for (bool evenOdd : {false, true}) {
    auto draw = [&](int x0, int x1) {
      Cells cells;
      cells.reset({x0, 0, x1, 10}, Sampling::Exact, evenOdd);
      polygon(cells, {{3.3, 0.4}, {12, 2.2}, {4.1, 3.05}, {12, 9.6}, {0.2, 8.7}, {7.9, 5.5},
                      {3.6, 4.9}, {9.2, 4.25}});
      return coverage(cells, 16, 10);
    };
    const auto border = draw(0, 12), inside = draw(0, 16), shifted = draw(-3, 14);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(border[y * 16 + x], inside[y * 16 + x]) << x << "," << y;
        EXPECT_EQ(shifted[y * 16 + x], inside[y * 16 + x]) << x << "," << y;
      }
    }
    EXPECT_GT(sum(inside), 20);
  }
}

TEST(Cells, SteepEdgesCoverAsWhenCutIntoSingleRows) {
  // Edges that stay within one pixel column over several rows, leaning either way, going
  // up or down, one of them straight; drawn whole they take the inside path, drawn through
  // one-row windows every edge is cut and takes the checked one. Bytes must agree.
  const std::initializer_list<Pt> shape = {{2.1, 0.3},  {2.9, 7.8}, {5.05, 8.6}, {5.05, 1.2},
                                           {7.95, 0.9}, {7.2, 9.7}, {9.6, 9.1},  {9.1, 0.6}};
  for (bool evenOdd : {false, true}) {
    Cells whole;
    whole.reset({0, 0, 12, 10}, Sampling::Exact, evenOdd);
    polygon(whole, shape);
    const auto expected = coverage(whole, 12, 10);
    for (int y = 0; y < 10; ++y) {
      Cells band;
      band.reset({0, 0, 12, 10}, Sampling::Exact, evenOdd, {0, y, 12, y + 1});
      polygon(band, shape);
      const auto got = coverage(band, 12, 10);
      for (int x = 0; x < 12; ++x)
        EXPECT_EQ(got[y * 12 + x], expected[y * 12 + x]) << evenOdd << " " << x << "," << y;
    }
    EXPECT_GT(sum(expected), 20);
  }
}

TEST(Cells, PolylineCoversLikeItsEdgesOneByOne) {
  // Points inside, outside and on the border of the clip, drawn both ways round.
  const PointF pts[] = {{1.2f, 0.7f}, {9.5f, 2.25f}, {14.f, 5.5f}, {7.3f, 9.9f}, {-2.f, 6.1f},
                        {4.4f, 4.4f}, {1.2f, 0.7f}};
  const int n = 7;
  for (Sampling s : kAllSamplings) {
    for (bool reversed : {false, true}) {
      Cells one, many;
      one.reset({0, 0, 12, 10}, s);
      many.reset({0, 0, 12, 10}, s);
      for (int i = 1; i < n; ++i) {
        const PointF& a = pts[reversed ? i : i - 1];
        const PointF& b = pts[reversed ? i - 1 : i];
        one.line(a.x, a.y, b.x, b.y);
      }
      many.polyline(pts, n, reversed);
      const auto expected = coverage(one, 12, 10);
      EXPECT_EQ(coverage(many, 12, 10), expected);
      EXPECT_GT(sum(expected), 20);
    }
  }
}

TEST(Cells, PolylineThroughAWindowKeepsOnlyItsRowsAsDrawnWhole) {
  // Edges inside the clip that reach past the window's rows, by a little or a lot, must be
  // cut to those rows; the rows kept are exactly those of the whole drawing.
  const PointF pts[] = {{1.2f, 0.7f}, {9.5f, 2.25f}, {11.6f, 5.5f}, {7.3f, 9.9f}, {0.4f, 6.1f},
                        {4.4f, 4.4f}, {3.9f, 3.02f}, {1.2f, 0.7f}};
  const int n = 8;
  for (bool reversed : {false, true}) {
    Cells whole;
    whole.reset({0, 0, 12, 10}, Sampling::Exact);
    whole.polyline(pts, n, reversed);
    const auto expected = coverage(whole, 12, 10);
    EXPECT_GT(sum(expected), 20);
    for (int y0 = 0; y0 < 10; y0 += 3) {
      Cells band;
      band.reset({0, 0, 12, 10}, Sampling::Exact, false, {0, y0, 12, y0 + 3});
      band.polyline(pts, n, reversed);
      const auto got = coverage(band, 12, 10);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
          EXPECT_EQ(got[y * 12 + x], y >= y0 && y < y0 + 3 ? expected[y * 12 + x] : 0)
              << reversed << " " << x << "," << y;
    }
  }
}

TEST(Cells, CentreSamplingDecidesNearTiesOnTheSnappedEdge) {
  // Without anti-aliasing a pixel is inside when its centre is at or right of a left edge.
  // Edge ends snap to 1/256 px first, so a crossing a hair past a centre counts as on it,
  // and one a clear 1/256 px past stays past it.
  struct Case {
    double leftX, rightX;
    int firstCol, lastCol;  // covered columns of the rows the rectangle spans
  } cases[] = {
      {2.5, 6.5, 2, 5},            // on the centres: left edge takes it, right edge leaves it
      {2.5001, 6.4999, 2, 5},      // within a snap step of the centres: the same
      {2.5045, 6.5045, 3, 6},      // a snap step further: the centres change sides
      {2.4955, 6.4955, 2, 5},
  };
  for (const Case& c : cases) {
    Cells cells;
    cells.reset({0, 0, 10, 4}, Sampling::Centre);
    polygon(cells, {{c.leftX, 1}, {c.rightX, 1}, {c.rightX, 3}, {c.leftX, 3}});
    const auto g = coverage(cells, 10, 4);
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(g[2 * 10 + x], x >= c.firstCol && x <= c.lastCol ? 255 : 0)
          << c.leftX << ".." << c.rightX << " column " << x;
  }
}

TEST(Curves, FlatteningStaysWithinTheTolerance) {
  // Both spacings: every point of the curve lies within the tolerance of the polyline, and
  // the even-error spacing uses no more pieces than the even-step one. Straight "curves"
  // (control on the chord's line, even past an end) have no parabola and still come out.
  struct Case {
    PointF p0, p1, p2;
  } cases[] = {
      {{272.95f, 93.45f}, {274.8f, 91.9f}, {276.9f, 91.85f}},  // shallow, a few pixels
      {{0, 0}, {50, 100}, {100, 0}},                         // symmetric arch
      {{0, 0}, {100, 0}, {100, 100}},                        // quarter turn
      {{0, 0}, {300, 5}, {1, 1}},                            // near cusp: bends hard at one end
      {{0, 0}, {5, 5}, {10, 10}},                            // straight
      {{0, 0}, {20, 0}, {10, 0}},                            // straight, control past the end
  };
  const RectF everywhere{-1e6f, -1e6f, 1e6f, 1e6f};
  for (float tol : {0.1f, 0.3f}) {
    for (const Case& c : cases) {
      std::vector<PointF> even{c.p0}, steps{c.p0};
      flattenQuadEven(c.p0, c.p1, c.p2, tol, everywhere, even);
      flattenQuad(c.p0, c.p1, c.p2, tol, everywhere, steps);
      ASSERT_GE(even.size(), 2u);
      EXPECT_EQ(even.back().x, c.p2.x);
      EXPECT_EQ(even.back().y, c.p2.y);
      EXPECT_LE(even.size(), steps.size() + 1);
      for (int i = 0; i <= 1000; ++i) {
        const double t = i / 1000.0, u = 1 - t;
        const double x = u * u * c.p0.x + 2 * u * t * c.p1.x + t * t * c.p2.x;
        const double y = u * u * c.p0.y + 2 * u * t * c.p1.y + t * t * c.p2.y;
        double best = 1e30;
        for (size_t k = 1; k < even.size(); ++k) {
          const double ax = even[k - 1].x, ay = even[k - 1].y, bx = even[k].x - ax, by = even[k].y - ay;
          const double len2 = bx * bx + by * by;
          const double s = len2 > 0 ? std::clamp(((x - ax) * bx + (y - ay) * by) / len2, 0.0, 1.0) : 0;
          best = std::min(best, std::hypot(x - ax - s * bx, y - ay - s * by));
        }
        EXPECT_LE(best, tol * 1.05 + 1e-3) << "curve from (" << c.p0.x << "," << c.p0.y << ") t=" << t;
      }
    }
  }
}

TEST(Cells, OverlappingContoursFillNonZero) {
  // Two squares wound the same way overlap: non-zero fills the overlap once, fully.
  Cells cells;
  cells.reset({0, 0, 10, 10}, Sampling::Exact);
  polygon(cells, {{1, 1}, {6, 1}, {6, 6}, {1, 6}});
  polygon(cells, {{3, 3}, {8, 3}, {8, 8}, {3, 8}});
  auto g = coverage(cells, 10, 10);
  EXPECT_EQ(g[4 * 10 + 4], 255);
  EXPECT_NEAR(sum(g), 25 + 25 - 9, 0.01);
}

TEST(Cells, BadEdgesAreIgnored) {
  const double nan = std::nan(""), inf = INFINITY;
  Cells cells;
  cells.reset({0, 0, 4, 4}, Sampling::Exact);
  cells.line(nan, 0, 1, 1);
  cells.line(0, inf, 1, 1);
  cells.line(1e300, -1e300, -1e300, 1e300);  // crosses everything; must not overflow
  cells.line(1, 1, 1, 1);
  coverage(cells, 4, 4);
  Cells empty;
  empty.reset({0, 0, 0, 0}, Sampling::Exact);
  empty.line(0, 0, 5, 5);
  EXPECT_TRUE(empty.empty());
}

// Collects the coverage of every fill style of a shape.
struct Grids final : StyleSink {
  int w, h;
  std::map<const FillStyle*, std::vector<int>> fills;
  std::vector<std::vector<int>> lines;
  Grids(int width, int height) : w(width), h(height) {}
  void fill(Cells& c, const FillStyle& s) override { fills[&s] = coverage(c, w, h); }
  void line(Cells& c, const LineStyle&) override { lines.push_back(coverage(c, w, h)); }
};

TEST(ShapeEdges, OppositeSidesMakeAHole) {
  // Outer square with fill1 = 1, inner square drawn the same way with fill0 = 1: a frame.
  ShapeDef s = shapeOf({solid({255, 0, 0, 255})},
                       {closedPx({{1, 1}, {9, 1}, {9, 9}, {1, 9}}, 0, 1),
                        closedPx({{3, 3}, {7, 3}, {7, 7}, {3, 7}}, 1, 0)});
  ShapeRaster r;
  Grids g(10, 10);
  r.draw(s, pxMatrix(), Quality::High, {0, 0, 10, 10}, g);
  ASSERT_EQ(g.fills.size(), 1u);
  const auto& cov = g.fills.begin()->second;
  EXPECT_EQ(cov[5 * 10 + 5], 0);
  EXPECT_EQ(cov[2 * 10 + 2], 255);
  EXPECT_NEAR(sum(cov), 64 - 16, 0.01);
}

TEST(ShapeEdges, SharedEdgeBetweenTwoStylesLeavesNoSeam) {
  // Two regions split by a slanted edge with fill0 = 1 on one side and fill1 = 2 on the
  // other; each outer boundary carries its own style.
  ShapeDef s = shapeOf({solid({255, 0, 0, 255}), solid({0, 0, 255, 255})},
                       {pathPx({{1.3, 1}, {7.6, 9}}, 1, 2),
                        pathPx({{7.6, 9}, {1, 9}, {1, 1}, {1.3, 1}}, 0, 2),
                        pathPx({{1.3, 1}, {9, 1}, {9, 9}, {7.6, 9}}, 0, 1)});
  for (Quality q : {Quality::High, Quality::Medium, Quality::Low}) {
    ShapeRaster r;
    Grids g(10, 10);
    r.draw(s, pxMatrix(), q, {0, 0, 10, 10}, g);
    ASSERT_EQ(g.fills.size(), 2u);
    const auto& a = g.fills[&s.groups[0].fills[0]];
    const auto& b = g.fills[&s.groups[0].fills[1]];
    for (int y = 1; y < 9; ++y)
      for (int x = 1; x < 9; ++x) EXPECT_NEAR(a[y * 10 + x] + b[y * 10 + x], 255, 1) << x << "," << y;
  }
}

TEST(ShapeEdges, CurvedCircleHasTheRightArea) {
  // Eight quadratic arcs approximating a circle of radius 40 px around (50, 50).
  const double r = 40;
  Path p;
  p.fill1 = 1;
  p.startX = (int32_t)((50 + r) * 20);
  p.startY = 50 * 20;
  double area = 0, px = r, py = 0;
  for (int i = 1; i <= 8; ++i) {
    double a0 = (i - 1) * std::numbers::pi / 4, a1 = i * std::numbers::pi / 4, am = (a0 + a1) / 2;
    double cx = r / std::cos(std::numbers::pi / 8) * std::cos(am), cy = r / std::cos(std::numbers::pi / 8) * std::sin(am);
    double ex = r * std::cos(a1), ey = r * std::sin(a1);
    p.edges.push_back({true, (int32_t)std::lround((50 + cx) * 20), (int32_t)std::lround((50 + cy) * 20),
                       (int32_t)std::lround((50 + ex) * 20), (int32_t)std::lround((50 + ey) * 20)});
    // Exact area of the quadratic arcs: chord triangle plus 2/3 of the control triangle.
    area += 0.5 * (px * ey - py * ex) + 2.0 / 3.0 * 0.5 * std::fabs((cx - px) * (ey - py) - (cy - py) * (ex - px));
    px = ex;
    py = ey;
  }
  ShapeDef s = shapeOf({solid({0, 0, 0, 255})}, {p});
  ShapeRaster sr;
  Grids g(100, 100);
  sr.draw(s, pxMatrix(), Quality::High, {0, 0, 100, 100}, g);
  // The polyline lies inside the curve by at most the flattening tolerance.
  const double perimeter = 2 * std::numbers::pi * r;
  EXPECT_LE(sum(g.fills.begin()->second), area + 0.05);
  EXPECT_GE(sum(g.fills.begin()->second), area - 0.25 * perimeter);
  EXPECT_NEAR(area, std::numbers::pi * r * r, std::numbers::pi * r * r * 0.01);
}

TEST(Strokes, WidthAndCapsOfASegment) {
  // 2 px wide horizontal line from (3, 5) to (11, 5): rows 4 and 5.
  struct Case {
    CapStyle cap;
    int firstFull, lastFull;  // columns fully covered on row 4
    double area;
  } cases[] = {{CapStyle::None, 3, 10, 16}, {CapStyle::Square, 2, 11, 20}, {CapStyle::Round, 3, 10, 16 + std::numbers::pi}};
  for (const Case& c : cases) {
    LineStyle ls;
    ls.width = 40;
    ls.startCap = ls.endCap = c.cap;
    ShapeDef s = shapeOf({}, {pathPx({{3, 5}, {11, 5}}, 0, 0, 1)}, {ls});
    ShapeRaster sr;
    Grids g(16, 10);
    sr.draw(s, pxMatrix(), Quality::High, {0, 0, 16, 10}, g);
    ASSERT_EQ(g.lines.size(), 1u);
    const auto& cov = g.lines[0];
    for (int x = c.firstFull; x <= c.lastFull; ++x) {
      EXPECT_EQ(cov[4 * 16 + x], 255) << x;
      EXPECT_EQ(cov[5 * 16 + x], 255) << x;
    }
    EXPECT_EQ(cov[3 * 16 + 7], 0);
    EXPECT_EQ(cov[6 * 16 + 7], 0);
    EXPECT_NEAR(sum(cov), c.area, 0.1 + c.area * 0.01) << (int)c.cap;
  }
}

TEST(Strokes, WidthFollowsTheMatrixAndHairlinesStayOnePixel) {
  struct Case {
    uint16_t width;
    bool noH, noV;
    Matrix m;
    float expect;
  } cases[] = {
      {40, false, false, Matrix::scale(0.1f, 0.1f), 4},
      {0, false, false, Matrix::scale(0.1f, 0.1f), 1},
      {4, false, false, Matrix::scale(0.05f, 0.05f), 1},  // thinner than a pixel
      {40, true, true, Matrix::scale(0.5f, 0.5f), 2},
      {40, true, false, Matrix::scale(0.5f, 0.1f), 4},
      {40, false, true, Matrix::scale(0.5f, 0.1f), 20},
  };
  for (const Case& c : cases) {
    LineStyle ls;
    ls.width = c.width;
    ls.noHScale = c.noH;
    ls.noVScale = c.noV;
    EXPECT_NEAR(ShapeRaster::strokeWidth(ls, c.m), c.expect, 1e-4);
  }
}

TEST(Strokes, ClosedPathIsJoinedNotCapped) {
  // A closed square outline with miter joins covers its corners fully and nothing beyond.
  LineStyle ls;
  ls.width = 40;
  ls.join = JoinStyle::Miter;
  ls.startCap = ls.endCap = CapStyle::None;
  ShapeDef s = shapeOf({}, {closedPx({{4, 4}, {12, 4}, {12, 12}, {4, 12}}, 0, 0, 1)}, {ls});
  ShapeRaster sr;
  Grids g(16, 16);
  sr.draw(s, pxMatrix(), Quality::High, {0, 0, 16, 16}, g);
  const auto& cov = g.lines.at(0);
  EXPECT_EQ(cov[3 * 16 + 3], 255);  // corner pixel (3..4, 3..4)
  EXPECT_EQ(cov[2 * 16 + 2], 0);
  EXPECT_EQ(cov[8 * 16 + 8], 0);    // inside stays empty
  EXPECT_NEAR(sum(cov), 10 * 10 - 6 * 6, 0.05);
}

TEST(Strokes, ThickCurvedAndZigzagLinesHaveNoHoles) {
  // A 6 px ring of 64 short segments and a sharp zigzag: every pixel on the centre line
  // is fully covered whichever way the corners turn, for every join style.
  for (JoinStyle join : {JoinStyle::Round, JoinStyle::Bevel, JoinStyle::Miter}) {
    LineStyle ls;
    ls.width = 120;
    ls.join = join;
    Path ring;
    ring.line = 1;
    ring.startX = 40 * 20;
    ring.startY = 20 * 20;
    for (int i = 1; i <= 64; ++i) {
      double a = 2 * std::numbers::pi * i / 64;
      ring.edges.push_back({false, 0, 0, (int32_t)std::lround((20 + 20 * std::cos(a)) * 20),
                            (int32_t)std::lround((20 + 20 * std::sin(a)) * 20)});
    }
    Path zig = pathPx({{45, 5}, {55, 35}, {60, 5}, {70, 35}, {58, 20}}, 0, 0, 1);
    ShapeDef s = shapeOf({}, {ring, zig}, {ls});
    ShapeRaster sr;
    Grids g(80, 42);
    sr.draw(s, pxMatrix(), Quality::High, {0, 0, 80, 42}, g);
    const auto& cov = g.lines.at(0);
    for (int i = 0; i < 256; ++i) {
      double a = 2 * std::numbers::pi * i / 256;
      int x = (int)(20 + 20 * std::cos(a)), y = (int)(20 + 20 * std::sin(a));
      EXPECT_EQ(cov[y * 80 + x], 255) << "ring " << x << "," << y << " join " << (int)join;
    }
    EXPECT_EQ(cov[20 * 80 + 20], 0);  // the ring's middle stays empty
    const Pt zz[] = {{45, 5}, {55, 35}, {60, 5}, {70, 35}, {58, 20}};
    for (int k = 0; k + 1 < 5; ++k)
      for (int t = 1; t < 16; ++t) {  // the sharp tips are cut by bevels
        double x = zz[k].x + (zz[k + 1].x - zz[k].x) * t / 16, y = zz[k].y + (zz[k + 1].y - zz[k].y) * t / 16;
        EXPECT_EQ(cov[(int)y * 80 + (int)x], 255) << "zigzag " << x << "," << y << " join " << (int)join;
      }
  }
}

}  // namespace
