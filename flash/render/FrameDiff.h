// Partial redraw: a frame kept as the drawing calls its display-list traversal made, each
// shape with the device pixels it can touch, and the comparison of two such frames that
// finds where their pixels may differ.
//
// Every operation of the canvas acts per pixel, and a shape changes no pixel outside its
// bounds. So a pixel comes out the same in two frames when the draws that reach it form
// the same sequence in both, with the same structure (masks, layers) around them. Matching
// the two call lists in order and marking the bounds of every draw left unmatched covers
// each pixel that can differ, whatever changed the display list (timeline, scripts, button
// states, text). Three things reach past a draw's bounds and force a whole redraw instead:
// a mask or layer call without a partner, a changed draw inside an Alpha layer (its
// compositing clears the parent across the layer's whole painted box), and filter layers.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "flash/raster/Cells.h"
#include "flash/render/DisplayRenderer.h"

namespace flash {

struct DrawOp {
  enum class Kind : uint8_t {
    Shape, BeginMask, EndMask, PopMask, PushLayer, PushFilterLayer, PopLayer
  };
  Kind kind = Kind::Shape;
  BlendMode mode = BlendMode::Normal;  // PushLayer
  bool inAlphaLayer = false;           // Shape: drawn with an Alpha layer open
  // Held, not pointed to: a shape freed and another allocated at its address must not look
  // like the same draw.
  std::shared_ptr<const ShapeDef> shape;
  Matrix toDevice;
  CXForm cx;
  raster::IRect bounds;  // Shape: every surface pixel the draw can change
  std::shared_ptr<const FilterList> filters;  // PushFilterLayer
  float filterScale = 1;

  // Filter layers never count as the same: a filter spreads what is drawn beneath it past
  // the draws' bounds, so a frame with one is redrawn whole.
  bool sameDraw(const DrawOp& o) const {
    return kind == o.kind && kind != Kind::PushFilterLayer && mode == o.mode &&
           shape == o.shape && toDevice == o.toDevice && cx == o.cx;
  }
};

// Bounds of shapes' edges (control points included) in twips, computed once per shape. The
// bounds a file declares are not trusted: a damaged file may state them too small.
class ShapeBoundsCache {
 public:
  // Empty (xmin > xmax) for a shape without edges.
  RectF twips(const std::shared_ptr<const ShapeDef>& shape);

 private:
  struct Entry {
    std::weak_ptr<const ShapeDef> owner;  // expired: the address may hold another shape now
    RectF bounds;
  };
  std::unordered_map<const ShapeDef*, Entry> entries_;
};

// Device pixels a shape drawn with `toDevice` can change (strokes, joins and anti-aliasing
// included), within `surface`. The whole surface when the transform is not finite.
raster::IRect drawBounds(const ShapeDef& shape, const RectF& twipBounds, const Matrix& toDevice,
                         const raster::IRect& surface);

// Records the traversal's calls into `out`.
class DrawRecorder : public RenderSink {
 public:
  DrawRecorder(std::vector<DrawOp>& out, const raster::IRect& surface, ShapeBoundsCache& bounds)
      : out_(out), surface_(surface), bounds_(bounds) {}
  void drawShape(const ShapeDef& shape, const Matrix& toDevice, const CXForm& cx) override;
  void drawShared(const std::shared_ptr<const ShapeDef>& shape, const Matrix& toDevice,
                  const CXForm& cx) override;
  void beginMask() override { push(DrawOp::Kind::BeginMask); }
  void endMask() override { push(DrawOp::Kind::EndMask); }
  void popMask() override { push(DrawOp::Kind::PopMask); }
  void pushLayer(BlendMode mode) override;
  void pushFilterLayer(BlendMode mode, const FilterList& filters, float scale) override;
  void popLayer() override;

 private:
  void push(DrawOp::Kind kind, BlendMode mode = BlendMode::Normal);

  std::vector<DrawOp>& out_;
  raster::IRect surface_;
  ShapeBoundsCache& bounds_;
  std::vector<BlendMode> layers_;
  int alphaLayers_ = 0;
};

// Plays recorded calls into `sink`. With `clip`, shapes whose bounds miss it are left out:
// they change nothing there.
void replay(const std::vector<DrawOp>& ops, RenderSink& sink, const raster::IRect* clip = nullptr);

// Where a surface showing `before` must be redrawn to show `after`: a few rectangles within
// `surface`, on a 16-pixel grid; the whole surface when most of it changed or when the
// change reaches past the draws' bounds. Empty when both frames draw the same.
std::vector<raster::IRect> changedAreas(const std::vector<DrawOp>& before,
                                        const std::vector<DrawOp>& after,
                                        const raster::IRect& surface);

}  // namespace flash
