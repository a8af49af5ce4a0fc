// Curve flattening and stroke outlines. A stroke becomes one outline per line: the offset
// on one side, a cap, the offset on the other side back, another cap. Inner corners fold
// through the centre point; the non-zero fill covers such folds without gaps.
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

// The same contract, with the points spaced so that every piece's distance from the curve
// is about the same (denser where the curve bends hardest). Pictures without
// anti-aliasing are drawn this way: which pixel centres fall inside a curve depends on
// where its chords lie, not only on how far they stray.
void flattenQuadEven(PointF p0, PointF p1, PointF p2, float tolerance, const RectF& cull,
                     std::vector<PointF>& out);

struct StrokeStyle {
  float halfWidth = 0.5f;  // device pixels
  CapStyle startCap = CapStyle::Round, endCap = CapStyle::Round;
  JoinStyle join = JoinStyle::Round;
  float miterLimit = 3;
  // Pens scale with the drawing: under a transform that stretches one way more than the
  // other, the outline is built where the pen is round (halfWidth there) and then mapped
  // to the device by this 2x2 matrix (x' = a x + c y, y' = b x + d y).
  bool warped = false;
  float wa = 1, wb = 0, wc = 0, wd = 1;
};

class Stroker {
 public:
  // Adds the outline of one polyline to `cells`. Closed polylines are joined at the start
  // instead of capped.
  void stroke(const PointF* pts, int n, bool closed, const StrokeStyle& style, Cells& cells);

 private:
  // stroke's work, in a build for any processor and one for those with AVX2 (the same
  // results in fewer instructions), chosen when the program runs. The helpers are forced
  // inline so that each build has its own.
#define VELDRIN_STROKE_INLINE [[gnu::always_inline]] inline
  VELDRIN_STROKE_INLINE void strokeIn(const PointF* pts, int n, bool closed,
                                      const StrokeStyle& style, Cells& cells);
  VELDRIN_CELLS_WIDE_TARGET void strokeWide(const PointF* pts, int n, bool closed,
                                            const StrokeStyle& style, Cells& cells);
  VELDRIN_STROKE_INLINE void polygon(const PointF* p, int n, Cells& cells);
  VELDRIN_STROKE_INLINE void circle(PointF c, float r, Cells& cells);
  // Builders of the outline in ring_.
  VELDRIN_STROKE_INLINE void side(const PointF* p, int m, bool closed, const StrokeStyle& s);
  VELDRIN_STROKE_INLINE void joinPoints(PointF p, PointF d0, PointF d1, const StrokeStyle& s);
  VELDRIN_STROKE_INLINE void capPoints(PointF p, PointF v0, CapStyle cap, float hw);
  VELDRIN_STROKE_INLINE void arc(PointF c, PointF v0, float angle, float hw);
  VELDRIN_STROKE_INLINE void emitRing(Cells& cells);
  // The pen's space to the device.
  VELDRIN_STROKE_INLINE void unwarp(std::vector<PointF>& pts) const;
#undef VELDRIN_STROKE_INLINE

  bool warped_ = false;
  float wa_ = 1, wb_ = 0, wc_ = 0, wd_ = 1;

  float arcRadius_ = -1, arcStep_ = 1;  // angle per arc piece for the last radius used
  std::vector<PointF> pts_, rev_;
  std::vector<PointF> ring_;
};

}  // namespace flash::raster
