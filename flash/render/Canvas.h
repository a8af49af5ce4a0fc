// The drawing surface the display list is rendered onto. The engine walks its display
// list and calls these operations in painter's order; the software rasterizer behind them
// is ours and has no platform code.
#pragma once
#include <cstdint>
#include <memory>
#include "flash/Filter.h"
#include "flash/Shape.h"
#include "flash/Types.h"

namespace flash {

// 32-bit premultiplied BGRA pixels (0xAARRGGBB in a uint32_t), rows of `stride` pixels.
struct Surface {
  uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // in pixels
};

class Canvas {
 public:
  Canvas(Surface target, Quality quality);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Fill the whole target with an opaque colour (the stage background / letterbox).
  void clear(RGBA color);

  // Draw a shape. `toDevice` maps shape twips to device pixels. Fills are drawn per style
  // by the SWF edge model (fill0/fill1 per edge), strokes on top in record order.
  void drawShape(const ShapeDef& shape, const Matrix& toDevice, const CXForm& cx);

  // Masking: everything drawn between beginMask/endMask forms a mask (its coverage only);
  // what is drawn after endMask until popMask is clipped by it. Masks nest.
  void beginMask();
  void endMask();
  void popMask();

  // Blend modes: drawing between pushLayer/popLayer goes to a transparent layer that is
  // composited onto what lies beneath with `mode` on popLayer.
  void pushLayer(BlendMode mode);
  // The same with bitmap filters: on popLayer the layer's picture, grown by the filters'
  // reach, goes through `filters` (sizes times `scale`, device pixels per stage pixel)
  // before it is composited.
  void pushLayer(BlendMode mode, const FilterList& filters, float scale);
  void popLayer();

  Quality quality() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace flash
