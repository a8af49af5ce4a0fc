#include "flash/render/FrameDiff.h"

#include <algorithm>
#include <cmath>

namespace flash {

using raster::IRect;

namespace {

// How far ahead the matcher looks for a draw of the new frame among the old one's: enough
// for the instances a frame adds or removes at once; beyond it the draws count as changed.
constexpr size_t kLookahead = 64;
// Changed areas are gathered on a grid of tiles this size (doubled while they come out as
// more rectangles than a redraw should make passes for).
constexpr int kTile = 16;
constexpr size_t kMaxRects = 16;
// Past this share of the surface one whole redraw is cheaper than many parts.
constexpr double kWholeShare = 0.7;

bool finiteMatrix(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Rectangles covering the tiles the areas touch, in pixels within `surface`.
std::vector<IRect> tiles(const std::vector<IRect>& areas, const IRect& surface, int tile,
                         size_t& markedPixels) {
  const int w = surface.x1 - surface.x0, h = surface.y1 - surface.y0;
  const int tw = (w + tile - 1) / tile, th = (h + tile - 1) / tile;
  std::vector<uint8_t> grid(static_cast<size_t>(tw) * th, 0);
  for (const IRect& a : areas) {
    const IRect r = a.intersect(surface);
    if (r.empty()) continue;
    const int tx0 = (r.x0 - surface.x0) / tile, tx1 = (r.x1 - 1 - surface.x0) / tile;
    const int ty0 = (r.y0 - surface.y0) / tile, ty1 = (r.y1 - 1 - surface.y0) / tile;
    for (int ty = ty0; ty <= ty1; ++ty)
      std::fill(grid.begin() + static_cast<size_t>(ty) * tw + tx0,
                grid.begin() + static_cast<size_t>(ty) * tw + tx1 + 1, uint8_t{1});
  }
  // Runs of marked tiles per row; a run exactly under one of the row above extends it.
  std::vector<IRect> out;  // in tiles
  std::vector<size_t> open, next;
  for (int ty = 0; ty < th; ++ty) {
    next.clear();
    const uint8_t* row = grid.data() + static_cast<size_t>(ty) * tw;
    for (int tx = 0; tx < tw;) {
      if (!row[tx]) {
        ++tx;
        continue;
      }
      int end = tx;
      while (end < tw && row[end]) ++end;
      size_t hit = out.size();
      for (size_t o : open)
        if (out[o].x0 == tx && out[o].x1 == end) hit = o;
      if (hit < out.size()) {
        out[hit].y1 = ty + 1;
      } else {
        hit = out.size();
        out.push_back({tx, ty, end, ty + 1});
      }
      next.push_back(hit);
      tx = end;
    }
    open.swap(next);
  }
  markedPixels = 0;
  for (IRect& r : out) {
    r = IRect{surface.x0 + r.x0 * tile, surface.y0 + r.y0 * tile, surface.x0 + r.x1 * tile,
              surface.y0 + r.y1 * tile}
            .intersect(surface);
    markedPixels += static_cast<size_t>(r.x1 - r.x0) * (r.y1 - r.y0);
  }
  return out;
}

}  // namespace

RectF ShapeBoundsCache::twips(const std::shared_ptr<const ShapeDef>& shape) {
  auto it = entries_.find(shape.get());
  if (it != entries_.end() && !it->second.owner.expired()) return it->second.bounds;
  if (entries_.size() >= 8192)
    std::erase_if(entries_, [](const auto& e) { return e.second.owner.expired(); });
  RectF b{INFINITY, INFINITY, -INFINITY, -INFINITY};
  auto add = [&b](int32_t x, int32_t y) {
    b.xmin = std::min(b.xmin, static_cast<float>(x));
    b.xmax = std::max(b.xmax, static_cast<float>(x));
    b.ymin = std::min(b.ymin, static_cast<float>(y));
    b.ymax = std::max(b.ymax, static_cast<float>(y));
  };
  for (const Path& p : shape->paths) {
    if (p.edges.empty()) continue;
    add(p.startX, p.startY);
    for (const Edge& e : p.edges) {
      if (e.curve) add(e.cx, e.cy);  // a quadratic stays inside its control triangle
      add(e.x, e.y);
    }
  }
  entries_[shape.get()] = Entry{shape, b};
  return b;
}

IRect drawBounds(const ShapeDef& shape, const RectF& tw, const Matrix& m, const IRect& surface) {
  if (!(tw.xmin <= tw.xmax && tw.ymin <= tw.ymax)) return {};
  if (!finiteMatrix(m)) return surface;
  const PointF corners[4] = {m.apply({tw.xmin, tw.ymin}), m.apply({tw.xmax, tw.ymin}),
                             m.apply({tw.xmin, tw.ymax}), m.apply({tw.xmax, tw.ymax})};
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const PointF& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  // Anti-aliasing and pixel hinting reach a pixel or so past the edges; strokes reach half
  // their width, and miter joins up to their limit times that. A stroke is at least one
  // pixel wide and never wider than its width under the transform's largest axis scale.
  const float axis = std::max({std::hypot(m.a, m.b), std::hypot(m.c, m.d), 1.0f / 20});
  float margin = 3;
  for (const StyleGroup& g : shape.groups)
    for (const LineStyle& l : g.lines) {
      const float half = std::max(l.width * axis, 1.0f) * 0.5f;
      float reach = 1.5f;
      if (l.join == JoinStyle::Miter)
        reach = std::max(reach, l.miterLimit <= 1000 ? l.miterLimit : 1000.0f);
      margin = std::max(margin, half * reach + 3);
    }
  x0 -= margin;
  y0 -= margin;
  x1 += margin;
  y1 += margin;
  if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)))
    return surface;
  auto clampTo = [](float v, int lo, int hi) {
    return v <= lo ? lo : v >= hi ? hi : static_cast<int>(v);
  };
  const IRect r{clampTo(std::floor(x0), surface.x0, surface.x1),
                clampTo(std::floor(y0), surface.y0, surface.y1),
                clampTo(std::ceil(x1), surface.x0, surface.x1),
                clampTo(std::ceil(y1), surface.y0, surface.y1)};
  return r.intersect(surface);
}

void DrawRecorder::drawShape(const ShapeDef& shape, const Matrix& toDevice, const CXForm& cx) {
  // Only reached by callers that do not own the shape: keep a copy so it stays comparable.
  drawShared(std::make_shared<const ShapeDef>(shape), toDevice, cx);
}

void DrawRecorder::drawShared(const std::shared_ptr<const ShapeDef>& shape,
                              const Matrix& toDevice, const CXForm& cx) {
  if (!shape) return;
  DrawOp op;
  op.shape = shape;
  op.toDevice = toDevice;
  op.cx = cx;
  op.inAlphaLayer = alphaLayers_ > 0;
  op.bounds = drawBounds(*shape, bounds_.twips(shape), toDevice, surface_);
  out_.push_back(std::move(op));
}

void DrawRecorder::push(DrawOp::Kind kind, BlendMode mode) {
  DrawOp op;
  op.kind = kind;
  op.mode = mode;
  op.inAlphaLayer = alphaLayers_ > 0;
  out_.push_back(std::move(op));
}

void DrawRecorder::pushLayer(BlendMode mode) {
  push(DrawOp::Kind::PushLayer, mode);
  layers_.push_back(mode);
  if (mode == BlendMode::Alpha) ++alphaLayers_;
}

void DrawRecorder::pushFilterLayer(BlendMode mode, const FilterList& filters, float scale) {
  push(DrawOp::Kind::PushFilterLayer, mode);
  out_.back().filters = std::make_shared<const FilterList>(filters);
  out_.back().filterScale = scale;
  layers_.push_back(mode);
  if (mode == BlendMode::Alpha) ++alphaLayers_;
}

void DrawRecorder::popLayer() {
  push(DrawOp::Kind::PopLayer);
  if (layers_.empty()) return;
  if (layers_.back() == BlendMode::Alpha) --alphaLayers_;
  layers_.pop_back();
}

void replay(const std::vector<DrawOp>& ops, RenderSink& sink, const IRect* clip) {
  for (const DrawOp& op : ops) {
    switch (op.kind) {
      case DrawOp::Kind::Shape:
        if (clip && op.bounds.intersect(*clip).empty()) break;
        sink.drawShared(op.shape, op.toDevice, op.cx);
        break;
      case DrawOp::Kind::BeginMask: sink.beginMask(); break;
      case DrawOp::Kind::EndMask: sink.endMask(); break;
      case DrawOp::Kind::PopMask: sink.popMask(); break;
      case DrawOp::Kind::PushLayer: sink.pushLayer(op.mode); break;
      case DrawOp::Kind::PushFilterLayer:
        sink.pushFilterLayer(op.mode, *op.filters, op.filterScale);
        break;
      case DrawOp::Kind::PopLayer: sink.popLayer(); break;
    }
  }
}

std::vector<IRect> changedAreas(const std::vector<DrawOp>& before,
                                const std::vector<DrawOp>& after, const IRect& surface) {
  if (surface.empty()) return {};
  std::vector<IRect> areas;
  bool whole = false;
  auto mark = [&](const DrawOp& op) {
    if (op.kind != DrawOp::Kind::Shape || op.inAlphaLayer) whole = true;
    else if (!op.bounds.empty()) areas.push_back(op.bounds);
  };
  // Matches the frames' calls in order: the common start and end, then each new call with
  // the next equal old one a little ahead. Any matching in order is a sound one.
  size_t head = 0;
  while (head < before.size() && head < after.size() && before[head].sameDraw(after[head])) ++head;
  size_t endB = before.size(), endA = after.size();
  while (endB > head && endA > head && before[endB - 1].sameDraw(after[endA - 1])) --endB, --endA;
  size_t i = head;
  for (size_t j = head; j < endA && !whole; ++j) {
    const size_t limit = std::min(endB, i + kLookahead);
    size_t k = i;
    while (k < limit && !before[k].sameDraw(after[j])) ++k;
    if (k < limit) {
      for (; i < k; ++i) mark(before[i]);
      i = k + 1;
    } else {
      mark(after[j]);
    }
  }
  for (; i < endB && !whole; ++i) mark(before[i]);
  if (whole) return {surface};
  if (areas.empty()) return {};

  const size_t total = static_cast<size_t>(surface.x1 - surface.x0) * (surface.y1 - surface.y0);
  size_t marked = 0;
  std::vector<IRect> rects;
  for (int tile = kTile;; tile *= 2) {
    rects = tiles(areas, surface, tile, marked);
    if (rects.size() <= kMaxRects) break;
  }
  if (static_cast<double>(marked) >= kWholeShare * static_cast<double>(total)) return {surface};
  return rects;
}

}  // namespace flash
