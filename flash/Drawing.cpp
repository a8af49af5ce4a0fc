#include "flash/Drawing.h"

#include <algorithm>

namespace flash {

namespace {
void grow(RectTw& r, bool& any, int32_t x, int32_t y, int32_t pad) {
  if (!any) {
    r = {x - pad, x + pad, y - pad, y + pad};
    any = true;
    return;
  }
  r.xmin = std::min(r.xmin, x - pad);
  r.xmax = std::max(r.xmax, x + pad);
  r.ymin = std::min(r.ymin, y - pad);
  r.ymax = std::max(r.ymax, y + pad);
}
}  // namespace

// Each fill run and each change of line style opens a style group of its own, so the fill
// and the strokes drawn with it keep the order they were drawn in.
void Drawing::startGroup() {
  StyleGroup g;
  if (fill_) g.fills.push_back(*fill_);
  if (line_) g.lines.push_back(*line_);
  shape_.groups.push_back(std::move(g));
  fillPath_ = -1;
  linePath_ = -1;
  if (fill_) startFillPath(penX_, penY_);
}

Path& Drawing::linePath() {
  if (linePath_ < 0) {
    Path p;
    p.startX = penX_;
    p.startY = penY_;
    p.line = 1;
    p.styleGroup = (uint32_t)shape_.groups.size() - 1;
    shape_.paths.push_back(p);
    linePath_ = (int)shape_.paths.size() - 1;
  }
  return shape_.paths[linePath_];
}

// Far past what any movie draws; a script drawing in a loop cannot grow without bound.
constexpr size_t kMaxEdges = 1u << 20;

void Drawing::addEdge(const Edge& e) {
  if (edges_ >= kMaxEdges) return;
  cached_.reset();
  if (shape_.groups.empty()) startGroup();
  if (fillPath_ >= 0) shape_.paths[fillPath_].edges.push_back(e);
  if (line_) {
    linePath().edges.push_back(e);
    grow(shape_.bounds, anyBounds_, penX_, penY_, line_->width / 2);
    if (e.curve) grow(shape_.bounds, anyBounds_, e.cx, e.cy, line_->width / 2);
    grow(shape_.bounds, anyBounds_, e.x, e.y, line_->width / 2);
  } else {
    grow(shape_.bounds, anyBounds_, penX_, penY_, 0);
    if (e.curve) grow(shape_.bounds, anyBounds_, e.cx, e.cy, 0);
    grow(shape_.bounds, anyBounds_, e.x, e.y, 0);
  }
  ++edges_;
  penX_ = e.x;
  penY_ = e.y;
}

void Drawing::startFillPath(int32_t x, int32_t y) {
  Path p;
  p.startX = x;
  p.startY = y;
  p.fill0 = 1;
  p.styleGroup = (uint32_t)shape_.groups.size() - 1;
  shape_.paths.push_back(p);
  fillPath_ = (int)shape_.paths.size() - 1;
  fillStartX_ = x;
  fillStartY_ = y;
}

void Drawing::closeFill() {
  if (fillPath_ < 0) return;
  Path& p = shape_.paths[fillPath_];
  if (!p.edges.empty() && (penX_ != fillStartX_ || penY_ != fillStartY_)) {
    Edge e;
    e.x = fillStartX_;
    e.y = fillStartY_;
    p.edges.push_back(e);
  }
  fillPath_ = -1;
}

void Drawing::lineStyle(std::optional<LineStyle> style) {
  cached_.reset();
  line_ = std::move(style);
  linePath_ = -1;
  // The open fill run goes on in the new group: its edges move along with the pen.
  std::optional<FillStyle> fill = fill_;
  int keepPath = fillPath_;
  if (keepPath >= 0) {
    StyleGroup g;
    g.fills.push_back(*fill);
    if (line_) g.lines.push_back(*line_);
    shape_.groups.push_back(std::move(g));
    shape_.paths[keepPath].styleGroup = (uint32_t)shape_.groups.size() - 1;
    // The fill path must come after the strokes drawn before it in this run: it now
    // belongs to the new group, which draws after the old one.
  } else {
    startGroup();
  }
}

void Drawing::beginFill(std::optional<FillStyle> fill) {
  cached_.reset();
  closeFill();
  fill_ = std::move(fill);
  startGroup();
}

void Drawing::endFill() {
  cached_.reset();
  closeFill();
  fill_.reset();
  startGroup();
}

void Drawing::moveTo(int32_t x, int32_t y) {
  cached_.reset();
  // Moving inside a fill run closes the sub-path drawn so far and starts another.
  if (fillPath_ >= 0) {
    closeFill();
    penX_ = x;
    penY_ = y;
    startFillPath(x, y);
  }
  penX_ = x;
  penY_ = y;
  linePath_ = -1;
}

void Drawing::lineTo(int32_t x, int32_t y) {
  Edge e;
  e.x = x;
  e.y = y;
  addEdge(e);
}

void Drawing::curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
  Edge e;
  e.curve = true;
  e.cx = cx;
  e.cy = cy;
  e.x = x;
  e.y = y;
  addEdge(e);
}

void Drawing::clear() {
  shape_ = ShapeDef{};
  cached_.reset();
  fill_.reset();
  line_.reset();
  penX_ = penY_ = 0;
  fillPath_ = linePath_ = -1;
  edges_ = 0;
  anyBounds_ = false;
}

std::shared_ptr<const ShapeDef> Drawing::shape() {
  if (shape_.paths.empty()) return nullptr;
  if (cached_) return cached_;
  auto s = std::make_shared<ShapeDef>(shape_);
  // An open fill run is drawn as if closed.
  if (fillPath_ >= 0) {
    Path& p = s->paths[fillPath_];
    if (!p.edges.empty() && (penX_ != fillStartX_ || penY_ != fillStartY_)) {
      Edge e;
      e.x = fillStartX_;
      e.y = fillStartY_;
      p.edges.push_back(e);
    }
  }
  s->edgeBounds = s->bounds;
  cached_ = s;
  return cached_;
}

}  // namespace flash
