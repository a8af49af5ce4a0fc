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

// A rectangle of surface pixels: columns x0..x1-1, rows y0..y1-1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const PixelRect&) const = default;
};

// Working state a canvas can borrow instead of making its own: the rasterizer's buffers
// and the colour tables of the gradients drawn. Kept from one frame to the next, it spares
// each frame the allocations and the tables of the gradients it draws again. Lent to one
// canvas at a time; it does not change what a canvas draws.
class CanvasTools {
 public:
  CanvasTools();
  ~CanvasTools();
  CanvasTools(const CanvasTools&) = delete;
  CanvasTools& operator=(const CanvasTools&) = delete;

 private:
  friend class Canvas;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

class Canvas {
 public:
  Canvas(Surface target, Quality quality);
  // Clip-rect drawing: a canvas that writes only the pixels of `clip` (within the target)
  // and leaves the rest of the target untouched. Every pixel it writes is byte for byte
  // what a canvas over the whole target writes there, so a frame can be drawn in parts:
  // changed areas only, or bands on several threads, one canvas each (a canvas is not
  // shared between threads; each keeps its own mask and layer stack, sized to its clip).
  // Shapes are still cut by the whole target, so work grows with the shapes that reach
  // the clip rather than with its area alone. Filtered layers are the exception: their
  // filters see only what lies inside the clip, so frames with filters are drawn whole
  // (Player::Render does so).
  Canvas(Surface target, Quality quality, PixelRect clip);
  // The same, working with `tools` (not null) for as long as the canvas lives.
  Canvas(Surface target, Quality quality, PixelRect clip, CanvasTools& tools);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Fill the whole target (its clip) with an opaque colour (the stage background /
  // letterbox).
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
  // before it is composited. The layer reaches beyond the target by that reach, so what is
  // drawn just outside still blurs, shadows or glows into view.
  void pushLayer(BlendMode mode, const FilterList& filters, float scale);
  void popLayer();

  Quality quality() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace flash
