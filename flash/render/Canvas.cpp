// The software canvas: shapes through the coverage rasterizer, paints composited
// source-over into the current layer, 8-bit masks and blend-mode layers kept in pooled
// full-size buffers so a frame allocates nothing once warmed up.
#include "flash/render/Canvas.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "flash/raster/Cells.h"
#include "flash/raster/Compose.h"
#include "flash/raster/Paint.h"
#include "flash/raster/ShapeRaster.h"
#include "flash/render/Filters.h"

namespace flash {

using raster::IRect;
using raster::Span;

namespace {

// Offscreen buffers (masks and layers) are full-size, and a movie decides how deeply they
// nest. Past this budget a push is refused: it stays on the stack so pushes and pops still
// pair, but has no buffer, and nothing is drawn while it is in force.
constexpr size_t kMaxOffscreenBytes = size_t{512} << 20;
constexpr size_t kMaxStacked = 256;

struct Layer {
  std::vector<uint32_t> buffer;  // empty for the target itself and for a refused layer
  uint32_t* pixels = nullptr;    // null: drawing into this layer is dropped
  int stride = 0;
  int ox = 0, oy = 0;            // the surface pixel at pixels[0]
  // The pixels it holds: the canvas's window, or for a filtered layer the window grown by
  // how far its filters reach into it, so that drawing beyond the target still casts its
  // blur, shadow or glow into view.
  IRect ext;
  bool grown = false;  // the buffer is ext-sized, not from the window-sized pool

  uint32_t* at(int x, int y) const { return pixels + (size_t)(y - oy) * stride + (x - ox); }
  BlendMode mode = BlendMode::Normal;
  IRect dirty;
  FilterList filters;
  float filterScale = 1;
};

// Coverage is kept for the canvas's clip only; `bounds` is where it can be non-zero over
// the whole surface, the same whatever the clip, since it limits what later shapes are cut
// to and so decides their pixels.
struct Mask {
  std::vector<uint8_t> coverage;  // empty when refused: covers nothing
  bool building = true;
  IRect bounds;
};

}  // namespace

struct CanvasTools::Parts {
  raster::ShapeRaster shapes;
  raster::Paint paint;
  // Zeroed offscreen buffers of the canvas's window size, kept for the next frame's masks
  // and layers: a fresh one costs its allocation, the zeroing and the first touch of
  // every page, while a used one was cleared over what was drawn on it only.
  std::vector<std::vector<uint32_t>> freeLayers;
  std::vector<std::vector<uint8_t>> freeMasks;
};

CanvasTools::CanvasTools() : parts_(std::make_unique<Parts>()) {}
CanvasTools::~CanvasTools() = default;

struct Canvas::Impl final : raster::StyleSink {
  Surface target;
  Quality quality;
  IRect full;  // the target: what shapes are cut to
  IRect win;   // the pixels this canvas writes
  CanvasTools::Parts own;  // unused when tools are lent
  raster::ShapeRaster& shapes;
  raster::Paint& paint;
  CXForm cx;
  Matrix toDevice;
  std::vector<uint32_t> colors;
  std::vector<uint8_t> covTmp;
  std::vector<Layer> layers;
  std::vector<Mask> masks;
  std::vector<std::vector<uint32_t>>& freeLayers;  // kept zeroed
  std::vector<std::vector<uint8_t>>& freeMasks;    // kept zeroed
  std::vector<uint32_t> filterTmp;
  struct GrownBuffer {
    std::vector<uint32_t> pixels;  // kept zeroed
    int w = 0, h = 0;
  };
  std::vector<GrownBuffer> freeGrown;

  Impl(Surface t, Quality q, PixelRect clip, CanvasTools::Parts* lent)
      : target(t), quality(q), shapes(lent ? lent->shapes : own.shapes),
        paint(lent ? lent->paint : own.paint),
        freeLayers(lent ? lent->freeLayers : own.freeLayers),
        freeMasks(lent ? lent->freeMasks : own.freeMasks) {
    if (!t.pixels || t.width <= 0 || t.height <= 0 || t.stride < t.width) {
      target = {};
    }
    full = {0, 0, target.width, target.height};
    win = full.intersect({clip.x0, clip.y0, clip.x1, clip.y1});
    Layer base;
    if (!win.empty()) base.pixels = target.pixels;
    base.stride = target.stride;
    base.ext = win;
    layers.push_back(std::move(base));
    colors.resize(std::max(win.x1 - win.x0, 1));
    covTmp.resize(std::max(win.x1 - win.x0, 1));
  }

  ~Impl() {
    // Lent tools keep a few buffers for the next canvas; a frame that nested deeply does
    // not hold on to all of its memory.
    constexpr size_t kKept = 4;
    if (freeLayers.size() > kKept) freeLayers.resize(kKept);
    if (freeMasks.size() > kKept) freeMasks.resize(kKept);
  }

  int winWidth() const { return win.x1 - win.x0; }
  size_t area() const { return (size_t)winWidth() * (size_t)(win.y1 - win.y0); }
  // Row y of a mask's coverage, indexed by x - win.x0.
  uint8_t* maskRow(const Mask& m, int y) const {
    return const_cast<uint8_t*>(m.coverage.data()) + (size_t)(y - win.y0) * winWidth();
  }

  // Whether one more offscreen buffer of `bytes` fits the budget; the pool counts, since
  // it holds what the deepest nesting so far allocated.
  bool fits(size_t bytes) const {
    if (target.pixels == nullptr || win.empty() || masks.size() + layers.size() > kMaxStacked)
      return false;
    size_t used = 0;
    for (const Mask& m : masks) used += m.coverage.size();
    for (const Layer& l : layers) used += l.buffer.size() * sizeof(uint32_t);
    return used <= kMaxOffscreenBytes && bytes <= kMaxOffscreenBytes - used;
  }

  template <class T>
  bool take(std::vector<std::vector<T>>& pool, std::vector<T>& out) {
    while (!pool.empty()) {
      out = std::move(pool.back());
      pool.pop_back();
      if (out.size() == area()) return true;
      out = {};  // left by a canvas of another size
    }
    if (!fits(area() * sizeof(T))) return false;
    try {
      out.assign(area(), T{});
    } catch (const std::bad_alloc&) {
      out = {};
      return false;
    }
    return true;
  }

  Mask* building() { return !masks.empty() && masks.back().building ? &masks.back() : nullptr; }
  const Mask* active() const {
    return !masks.empty() && !masks.back().building ? &masks.back() : nullptr;
  }

  IRect drawClip() const {
    if (!layers.back().pixels) return {};
    const Mask* m = active();
    if (m) return full.intersect(m->bounds);
    return layers.back().grown ? full.unite(layers.back().ext) : full;
  }

  // The pixels a shape drawn now may reach: a grown layer's, unless a mask (whose coverage
  // covers the window only) is in force.
  IRect drawWindow() const {
    return layers.back().grown && !active() ? layers.back().ext : win;
  }

  // A buffer of w * h zeroed pixels for a grown layer, from the pool when one fits.
  bool takeGrown(int w, int h, std::vector<uint32_t>& out) {
    for (size_t i = 0; i < freeGrown.size(); ++i)
      if (freeGrown[i].w == w && freeGrown[i].h == h) {
        out = std::move(freeGrown[i].pixels);
        freeGrown.erase(freeGrown.begin() + (std::ptrdiff_t)i);
        return true;
      }
    const size_t n = (size_t)w * (size_t)h;
    if (n > kMaxOffscreenBytes / sizeof(uint32_t) || !fits(n * sizeof(uint32_t))) return false;
    try {
      out.assign(n, 0u);
    } catch (const std::bad_alloc&) {
      out = {};
      return false;
    }
    return true;
  }

  // Spans sp[i..n) of row y onto `row` (surface x completes the offset), through fetch and
  // the span compositor run by run; `mrow`: the active mask's row, if any. `merged`: the
  // paint blends what runs it can straight onto the row, as blendRow does.
  [[gnu::always_inline]] inline void paintSpans(raster::Cells& cells, uint32_t* row,
                                                const uint8_t* mrow, int y, const Span* sp,
                                                int n, int i, bool merged) {
    const bool solid = paint.kind() == raster::Paint::Kind::Solid;
    const uint32_t color = paint.solidColor();
    const int lox = layers.back().ox, mox = win.x0;
    while (i < n) {
      // Fetch paint once per run of touching spans.
      int j = i + 1;
      while (j < n && sp[j].x == sp[j - 1].x + sp[j - 1].len) ++j;
      const int x0 = sp[i].x, x1 = sp[j - 1].x + sp[j - 1].len;
      if (!solid) {
        raster::Paint::Run run{x0, x1};
        cells.runBeforeCut(run.x0, run.x1);
        paint.fetch(run, x0, y, x1 - x0, colors.data());
      }
      for (int k = i; k < j; ++k) {
        const Span& s = sp[k];
        const uint8_t* cov = s.cov;
        if (mrow) {
          raster::maskCoverage(covTmp.data(), s.len, s.alpha, cov, mrow + (s.x - mox));
          cov = covTmp.data();
        }
        uint32_t* const dst = row + (s.x - lox);
        if (solid) raster::blendSolid(dst, s.len, color, s.alpha, cov);
        else raster::blendColors(dst, s.len, colors.data() + (s.x - x0), s.alpha, cov);
      }
      i = j;
      if (merged && i < n) i += paint.blendRow(row, lox, y, sp + i, n - i, cells);
    }
  }

  // paintSpans of the runs a row blend left, out of the way of the rows it takes whole.
  [[gnu::noinline]] void paintSpansLeft(raster::Cells& cells, uint32_t* row, int y,
                                        const Span* sp, int n, int i) {
    paintSpans(cells, row, nullptr, y, sp, n, i, true);
  }

  // Unites row y's spans with `touched`. Most rows widen nothing: a test per side rather
  // than a store.
  static void touchRow(IRect& touched, int y, const Span* sp, int n) {
    const int x0 = sp[0].x, x1 = sp[n - 1].x + sp[n - 1].len;
    if (x0 < touched.x0) touched.x0 = x0;
    if (x1 > touched.x1) touched.x1 = x1;
    if (y < touched.y0) touched.y0 = y;
    if (y >= touched.y1) touched.y1 = y + 1;
  }

  void paintRows(raster::Cells& cells) {
    if (Mask* m = building()) {
      if (m->coverage.size() != area()) return;
      // Mask shapes are swept over the whole target, so that the bounds come out as a
      // whole-target canvas finds them; only the rows and columns of the clip are kept.
      IRect touched = m->bounds;
      cells.sweep([&](int y, const Span* sp, int n) {
        touched = touched.unite({sp[0].x, y, sp[n - 1].x + sp[n - 1].len, y + 1});
        if (y < win.y0 || y >= win.y1) return;
        uint8_t* row = maskRow(*m, y);
        for (int i = 0; i < n; ++i) {
          const int a = std::max(sp[i].x, win.x0), b = std::min(sp[i].x + sp[i].len, win.x1);
          if (a >= b) continue;
          raster::unionCoverage(row + (a - win.x0), b - a, sp[i].alpha,
                                sp[i].cov ? sp[i].cov + (a - sp[i].x) : nullptr);
        }
      });
      m->bounds = touched;
      return;
    }
    Layer& layer = layers.back();
    if (!layer.pixels) return;
    const Mask* mask = active();
    if (mask && mask->coverage.size() != area()) return;
    // Paints blended straight onto the target take a run of touching spans as one array of
    // per-pixel coverage: one pass over the run rather than one per span and its ends.
    const bool merged = !mask && paint.blendsRows();
    // Bounds of the rows painted, united with the dirty area once at the end.
    IRect touched{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    // Copies the rows can keep in registers across the calls that paint them. Rows are
    // indexed by surface x: `row` and `mrow` are offsets that the span's x completes.
    uint32_t* const pixels = layer.pixels;
    const size_t stride = layer.stride;
    const int lox = layer.ox, loy = layer.oy;
    if (merged) {
      // Most rows are taken whole by the paint: their callback does only that, and leaves
      // any runs the paint gives back to the general loop.
      cells.sweep([&, pixels, stride, lox, loy](int y, const Span* sp, int n) {
        uint32_t* const row = pixels + (size_t)(y - loy) * stride;
        const int i = paint.blendRow(row, lox, y, sp, n, cells);
        if (i < n) paintSpansLeft(cells, row, y, sp, n, i);
        touchRow(touched, y, sp, n);
      }, true);
    } else {
      cells.sweep([&, pixels, stride, loy](int y, const Span* sp, int n) {
        uint32_t* const row = pixels + (size_t)(y - loy) * stride;
        const uint8_t* mrow = mask ? maskRow(*mask, y) : nullptr;
        paintSpans(cells, row, mrow, y, sp, n, 0, false);
        touchRow(touched, y, sp, n);
      });
    }
    if (!touched.empty()) layer.dirty = layer.dirty.unite(touched);
  }

  void fill(raster::Cells& cells, const FillStyle& style) override {
    paint.setup(style, toDevice, cx, quality == Quality::High);
    if (!building() && paint.kind() == raster::Paint::Kind::None) return;
    // A mask takes the shape's coverage whatever its colour.
    if (building()) paint.setSolid(0xFF000000u);
    if (paint.kind() == raster::Paint::Kind::Solid && paint.solidColor() == 0 && !building())
      return;
    paintRows(cells);
  }

  void line(raster::Cells& cells, const LineStyle& style) override {
    // A mask is its shapes' fills: outlines add nothing to what it lets through.
    if (building()) return;
    if (style.hasFill) {
      fill(cells, style.fill);
      return;
    }
    paint.setSolid(building() ? 0xFF000000u : raster::premultiply(cx.apply(style.color)));
    if (paint.solidColor() == 0) return;
    paintRows(cells);
  }

  void popLayerBuffer(Layer& l) {
    if (l.grown) {
      const IRect b = l.dirty.intersect(l.ext);
      for (int y = b.y0; y < b.y1; ++y) std::fill_n(l.at(b.x0, y), b.x1 - b.x0, 0u);
      if (freeGrown.size() >= 4) freeGrown.erase(freeGrown.begin());
      freeGrown.push_back({std::move(l.buffer), l.ext.x1 - l.ext.x0, l.ext.y1 - l.ext.y0});
      return;
    }
    if (l.buffer.size() != area()) return;
    const IRect b = l.dirty.intersect(win);
    for (int y = b.y0; y < b.y1; ++y) std::fill_n(l.at(b.x0, y), b.x1 - b.x0, 0u);
    freeLayers.push_back(std::move(l.buffer));
  }

  // Runs a layer's filters over its drawing grown by their reach; the result stays in the
  // layer's buffer, whose dirty area grows to match.
  void filterLayer(Layer& l) {
    const FilterMargin m = filterMargin(l.filters, l.filterScale);
    const IRect d = l.dirty.intersect(l.ext);
    const IRect area = IRect{d.x0 - m.left, d.y0 - m.top, d.x1 + m.right, d.y1 + m.bottom}
                           .intersect(l.ext);
    if (area.empty()) return;
    const int w = area.x1 - area.x0, h = area.y1 - area.y0;
    try {
      filterTmp.resize((size_t)w * h);
    } catch (const std::bad_alloc&) {
      return;  // the layer shows unfiltered
    }
    for (int y = 0; y < h; ++y)
      std::copy_n(l.at(area.x0, area.y0 + y), w, filterTmp.data() + (size_t)y * w);
    applyFilters(l.filters, l.filterScale, FilterImage{filterTmp.data(), w, h});
    for (int y = 0; y < h; ++y)
      std::copy_n(filterTmp.data() + (size_t)y * w, w, l.at(area.x0, area.y0 + y));
    l.dirty = area;
  }

  void releaseMask(Mask& m) {
    if (m.coverage.size() != area()) return;
    const IRect b = m.bounds.intersect(win);
    for (int y = b.y0; y < b.y1; ++y) std::memset(maskRow(m, y) + (b.x0 - win.x0), 0, b.x1 - b.x0);
    freeMasks.push_back(std::move(m.coverage));
  }
};

Canvas::Canvas(Surface target, Quality quality)
    : impl_(std::make_unique<Impl>(target, quality, PixelRect{0, 0, target.width, target.height},
                                   nullptr)) {}

Canvas::Canvas(Surface target, Quality quality, PixelRect clip)
    : impl_(std::make_unique<Impl>(target, quality, clip, nullptr)) {}

Canvas::Canvas(Surface target, Quality quality, PixelRect clip, CanvasTools& tools)
    : impl_(std::make_unique<Impl>(target, quality, clip, tools.parts_.get())) {}
Canvas::~Canvas() = default;

Quality Canvas::quality() const { return impl_->quality; }

void Canvas::clear(RGBA color) {
  Impl& d = *impl_;
  color.a = 255;
  const uint32_t c = raster::premultiply(color);
  for (int y = d.win.y0; y < d.win.y1; ++y)
    std::fill_n(d.target.pixels + (size_t)y * d.target.stride + d.win.x0, d.win.x1 - d.win.x0, c);
}

void Canvas::drawShape(const ShapeDef& shape, const Matrix& toDevice, const CXForm& cx) {
  Impl& d = *impl_;
  const Mask* m = d.building();
  const IRect clip = m ? (m->coverage.empty() ? IRect{} : d.full) : d.drawClip();
  if (clip.empty()) return;
  d.toDevice = toDevice;
  d.cx = cx;
  d.shapes.draw(shape, toDevice, d.quality, clip, d, m ? d.full : d.drawWindow());
}

void Canvas::beginMask() {
  Impl& d = *impl_;
  Mask m;
  d.take(d.freeMasks, m.coverage);
  d.masks.push_back(std::move(m));
}

void Canvas::endMask() {
  Impl& d = *impl_;
  Mask* m = d.building();
  if (!m) return;
  m->building = false;
  // Nested masks clip each other: keep only what the enclosing mask lets through.
  const Mask* outer = nullptr;
  for (size_t i = d.masks.size() - 1; i-- > 0;)
    if (!d.masks[i].building) {
      outer = &d.masks[i];
      break;
    }
  if (!outer) return;
  if (m->coverage.empty() || outer->coverage.empty()) {
    // Inside a refused mask nothing shows; drop this one's coverage too.
    m->bounds = {};
    return;
  }
  const IRect b = m->bounds.intersect(d.full);
  const IRect kept = b.intersect(d.win);
  for (int y = kept.y0; y < kept.y1; ++y) {
    uint8_t* row = d.maskRow(*m, y) + (kept.x0 - d.win.x0);
    raster::maskCoverage(row, kept.x1 - kept.x0, 0, row,
                         d.maskRow(*outer, y) + (kept.x0 - d.win.x0));
  }
  m->bounds = b.intersect(outer->bounds);
}

void Canvas::popMask() {
  Impl& d = *impl_;
  if (d.masks.empty()) return;
  d.releaseMask(d.masks.back());
  d.masks.pop_back();
}

void Canvas::pushLayer(BlendMode mode) {
  Impl& d = *impl_;
  Layer l;
  if (d.take(d.freeLayers, l.buffer)) l.pixels = l.buffer.data();
  l.stride = d.winWidth();
  l.ox = d.win.x0;
  l.oy = d.win.y0;
  l.ext = d.win;
  l.mode = mode;
  d.layers.push_back(std::move(l));
}

void Canvas::pushLayer(BlendMode mode, const FilterList& filters, float scale) {
  Impl& d = *impl_;
  // What lies up to the filters' reach beyond the window can still show inside it.
  const FilterMargin m = filterMargin(filters, scale);
  const IRect ext{d.win.x0 - m.right, d.win.y0 - m.bottom, d.win.x1 + m.left, d.win.y1 + m.top};
  Layer l;
  if (!d.win.empty() && (m.left | m.top | m.right | m.bottom) != 0 && d.layers.back().pixels &&
      d.takeGrown(ext.x1 - ext.x0, ext.y1 - ext.y0, l.buffer)) {
    l.pixels = l.buffer.data();
    l.stride = ext.x1 - ext.x0;
    l.ox = ext.x0;
    l.oy = ext.y0;
    l.ext = ext;
    l.grown = true;
    l.mode = mode;
    d.layers.push_back(std::move(l));
  } else {
    pushLayer(mode);
  }
  d.layers.back().filters = filters;
  d.layers.back().filterScale = scale;
}

void Canvas::popLayer() {
  Impl& d = *impl_;
  if (d.layers.size() < 2) return;
  Layer l = std::move(d.layers.back());
  d.layers.pop_back();
  Layer& parent = d.layers.back();
  if (!l.pixels || !parent.pixels) {
    d.popLayerBuffer(l);
    return;
  }
  if (!l.filters.empty() && !l.dirty.empty()) d.filterLayer(l);
  const IRect b = l.dirty.intersect(l.ext).intersect(parent.ext);
  for (int y = b.y0; y < b.y1; ++y) raster::blendRow(parent.at(b.x0, y), l.at(b.x0, y), b.x1 - b.x0, l.mode);
  parent.dirty = parent.dirty.unite(b);
  d.popLayerBuffer(l);
}

}  // namespace flash
