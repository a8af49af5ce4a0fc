// The display-list traversal: walks instances in depth order, composing matrices and colour
// transforms down the sprite tree, and turns them into drawing calls: shapes, morphs at
// their ratio, bitmaps, text glyphs, masks (clip depths) and blend-mode layers.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "flash/DisplayList.h"
#include "flash/Movie.h"
#include "flash/Player.h"
#include "flash/render/Canvas.h"

namespace flash {

// What the traversal draws onto. CanvasSink forwards to the rasterizer; tests record.
class RenderSink {
 public:
  virtual ~RenderSink() = default;
  // `shape` need only live for the call: a sink that keeps calls for later copies it.
  virtual void drawShape(const ShapeDef& shape, const Matrix& toDevice, const CXForm& cx) = 0;
  // The same for a shared shape, which a sink that keeps calls holds on to instead of
  // copying; the traversal draws every shape this way.
  virtual void drawShared(const std::shared_ptr<const ShapeDef>& shape, const Matrix& toDevice,
                          const CXForm& cx) {
    if (shape) drawShape(*shape, toDevice, cx);
  }
  virtual void beginMask() = 0;
  virtual void endMask() = 0;
  virtual void popMask() = 0;
  virtual void pushLayer(BlendMode mode) = 0;
  // A layer whose picture goes through bitmap filters before it is composited; `scale` is
  // device pixels per stage pixel. Sinks that do not filter take it as a plain layer.
  virtual void pushFilterLayer(BlendMode mode, const FilterList& filters, float scale) {
    (void)filters;
    (void)scale;
    pushLayer(mode);
  }
  virtual void popLayer() = 0;
};

class CanvasSink : public RenderSink {
 public:
  explicit CanvasSink(Canvas& c) : canvas_(c) {}
  void drawShape(const ShapeDef& s, const Matrix& m, const CXForm& cx) override {
    canvas_.drawShape(s, m, cx);
  }
  void beginMask() override { canvas_.beginMask(); }
  void endMask() override { canvas_.endMask(); }
  void popMask() override { canvas_.popMask(); }
  void pushLayer(BlendMode mode) override { canvas_.pushLayer(mode); }
  void pushFilterLayer(BlendMode mode, const FilterList& filters, float scale) override {
    canvas_.pushLayer(mode, filters, scale);
  }
  void popLayer() override { canvas_.popLayer(); }

 private:
  Canvas& canvas_;
};

// Shapes the renderer derives from characters, kept between frames: coloured glyphs
// (one solid fill of the text colour) and edit-text borders.
class DeviceFonts;

struct RenderCache {
  // By font (a movie's, or a device face), glyph index and colour.
  std::map<std::tuple<const FontChar*, uint16_t, uint32_t>, std::shared_ptr<const ShapeDef>>
      glyphs;
  // By movie and character id: loaded movies number their characters on their own.
  std::map<std::pair<const Movie*, uint16_t>, std::shared_ptr<const ShapeDef>> borders;
  // Opaque backgrounds by box (twentieths of a device pixel) and colour.
  std::map<std::tuple<int, int, int, int, uint32_t>, std::shared_ptr<const ShapeDef>> backgrounds;
  DeviceFonts* deviceFonts = nullptr;  // the player's; null: device text is not drawn
};

// Stage (twips) to surface (pixels): the whole stage, aspect kept and centred; a zoom of
// p percent shows p% of the stage around its centre (50 = twice as large).
Matrix viewMatrix(const RectTw& stage, int width, int height, int zoomPercent);

class DisplayRenderer {
 public:
  DisplayRenderer(const Movie& movie, RenderCache& cache, RenderSink& sink)
      : main_(&movie), movie_(&movie), cache_(cache), sink_(sink) {}

  void renderList(const DisplayList& list, const Matrix& m, const CXForm& cx, int nesting = 0,
                  bool inMask = false);
  // The root timeline: what scripts drew into it, then its display list. `m` maps the
  // stage to the surface; script masks are placed with it.
  void renderRoot(const Clip& root, const Matrix& m);

 private:
  void renderInstance(const Instance& inst, const Matrix& m, const CXForm& cx, int nesting,
                      bool inMask);
  void renderMasked(const Instance& inst, const Matrix& m, const CXForm& cx, int nesting,
                    bool inMask);
  void renderClip(const Clip& clip, const Matrix& m, const CXForm& cx, int nesting, bool inMask);
  Matrix stageMatrix(const Clip& clip) const;  // the clip's space to the surface
  void renderGlyphs(const std::vector<GlyphRun>& runs, const Matrix& m, const CXForm& cx);
  // Device box of what an instance draws under `m`, united into `box` (`any` once it holds
  // a point).
  void deviceBounds(const Instance& inst, const Matrix& m, RectF& box, bool& any,
                    int nesting) const;
  void drawBackground(const RectF& box, RGBA color);
  std::shared_ptr<const ShapeDef> glyphShape(const FontChar* font, uint16_t index, RGBA color);

  const Movie* main_;   // the player's movie: its limits bound every walk
  const Movie* movie_;  // the movie of the clip being drawn: its fonts name glyphs
  RenderCache& cache_;
  RenderSink& sink_;
  int openLayers_ = 0;  // blend-mode layers pushed and not yet popped
  Matrix rootMatrix_;
  float stageScale_ = 1;  // device pixels per stage pixel, for filter sizes
};

}  // namespace flash
