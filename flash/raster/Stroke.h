// Curve flattening and stroke outlines. Strokes become a union of small convex pieces
// (one quad per segment, plus joins and caps) all wound the same way, so the non-zero
// fill of the coverage accumulator merges them without seams.
#pragma once
#include <vector>
#include "flash/Shape.h"
#include "flash/Types.h"
#include "flash/raster/Cells.h"

namespace flash::raster {

// Appends the points of a quadratic curve from p0 (excluded) to p2 so that no point of the
// curve is further than `tolerance` from the polyline. Curves whose control box misses
// `cull` collapse to their chord (their coverage to the right depends only on the ends).
void flattenQuad(PointF p0, PointF p1, PointF p2, float tolerance, const RectF& cull,
                 std::vector<PointF>& out);

struct StrokeStyle {
  float halfWidth = 0.5f;  // device pixels
  CapStyle startCap = CapStyle::Round, endCap = CapStyle::Round;
  JoinStyle join = JoinStyle::Round;
  float miterLimit = 3;
};

class Stroker {
 public:
  // Adds the outline of one polyline to `cells`. Closed polylines are joined at the start
  // instead of capped.
  void stroke(const PointF* pts, int n, bool closed, const StrokeStyle& style, Cells& cells);

 private:
  void polygon(const PointF* p, int n, Cells& cells);
  void circle(PointF c, float r, Cells& cells);
  void cap(PointF p, PointF dir, CapStyle cap, const StrokeStyle& s, Cells& cells);
  void join(PointF p, PointF d0, PointF d1, const StrokeStyle& s, Cells& cells);

  std::vector<PointF> pts_;
  std::vector<PointF> ring_;
};

}  // namespace flash::raster
