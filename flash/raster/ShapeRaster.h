// Turns a shape's paths into coverage, style by style, following the SWF edge model: the
// region of fill style i is bounded by the edges with fill1 == i (as drawn) and the edges
// with fill0 == i (reversed), filled even-odd unless the shape asks for non-zero. Lines
// are stroked after the fills of their style group.
#pragma once
#include <vector>
#include "flash/Shape.h"
#include "flash/Types.h"
#include "flash/raster/Cells.h"
#include "flash/raster/Stroke.h"

namespace flash::raster {

// Receives each style's coverage, in drawing order, ready to sweep.
class StyleSink {
 public:
  virtual void fill(Cells& cells, const FillStyle& style) = 0;
  virtual void line(Cells& cells, const LineStyle& style) = 0;

 protected:
  ~StyleSink() = default;
};

class ShapeRaster {
 public:
  // `clip` is the device area worth drawing; nothing outside it is produced. Of that, only
  // the pixels inside `window` reach the sink, each as it would without a window (see
  // Cells::reset).
  void draw(const ShapeDef& shape, const Matrix& toDevice, Quality quality, const IRect& clip,
            StyleSink& sink, const IRect& window = Cells::kEverywhere);

  // Device width of a stroke under `toDevice`, at least one pixel.
  static float strokeWidth(const LineStyle& style, const Matrix& toDevice);
  // Sets up a pen that follows a stretching transform; returns how much wider than
  // halfWidth the outline can reach on the device (1 for a round pen).
  static float warpPen(const LineStyle& style, const Matrix& toDevice, StrokeStyle& st);

 private:
  struct Contour {
    int begin, end;  // in points_
    uint32_t fill0, fill1, line;
    RectF box;  // of its points
  };
  // Sets up the stroke of `style` under `toDevice`; returns how far from its line the
  // outline can reach.
  static float pen(const LineStyle& style, const Matrix& toDevice, StrokeStyle& st);
  // Device pixels of `box` grown by `margin`, within `clip`.
  static IRect cover(const RectF& box, float margin, const IRect& clip);
  // `evenCurves`: curves get pieces of equal error (flattenQuadEven) instead of equal steps.
  void flattenGroup(const ShapeDef& shape, uint32_t group, const Matrix& m, float tol,
                    bool evenCurves, const RectF& cull);
  // Its loop, built once for any processor and once for those with AVX2 (see Cells.h).
  [[gnu::always_inline]] inline void flattenGroupIn(const ShapeDef& shape, uint32_t group,
                                                    const Matrix& m, float tol,
                                                    bool evenCurves, const RectF& cull);
#if VELDRIN_CELLS_WIDE
  VELDRIN_CELLS_WIDE_TARGET void flattenGroupWide(const ShapeDef& shape, uint32_t group,
                                                  const Matrix& m, float tol, bool evenCurves,
                                                  const RectF& cull);
#endif

  Cells cells_;
  Stroker stroker_;
  std::vector<PointF> points_;
  std::vector<Contour> contours_;
  std::vector<PointF> chain_;
  std::vector<uint8_t> used_;
};

}  // namespace flash::raster
