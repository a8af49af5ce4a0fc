#include "flash/render/DrawList.h"

#include <algorithm>
#include <cmath>

namespace flash {

void DrawList::drawShape(const ShapeDef& shape, const Matrix& m, const CXForm& cx) {
  drawShared(std::make_shared<const ShapeDef>(shape), m, cx);
}

void DrawList::drawShared(const std::shared_ptr<const ShapeDef>& shape, const Matrix& m,
                          const CXForm& cx) {
  if (!shape) return;
  kept_.push_back(shape);
  Call c{Op::Shape};
  c.shape = shape.get();
  c.m = m;
  c.cx = cx;
  calls_.push_back(c);
}

void DrawList::beginMask() { calls_.push_back(Call{Op::BeginMask}); }
void DrawList::endMask() { calls_.push_back(Call{Op::EndMask}); }
void DrawList::popMask() { calls_.push_back(Call{Op::PopMask}); }
void DrawList::pushLayer(BlendMode mode) { calls_.push_back(Call{Op::PushLayer, mode}); }
void DrawList::popLayer() { calls_.push_back(Call{Op::PopLayer}); }

void DrawList::pushFilterLayer(BlendMode mode, const FilterList& filters, float scale) {
  Call c{Op::PushFilterLayer, mode};
  c.filters = filters_.size();
  c.scale = scale;
  filters_.push_back(filters);
  calls_.push_back(c);
}

void DrawList::replay(Canvas& canvas) const {
  for (const Call& c : calls_) {
    switch (c.op) {
      case Op::Shape: canvas.drawShape(*c.shape, c.m, c.cx); break;
      case Op::BeginMask: canvas.beginMask(); break;
      case Op::EndMask: canvas.endMask(); break;
      case Op::PopMask: canvas.popMask(); break;
      case Op::PushLayer: canvas.pushLayer(c.mode); break;
      case Op::PushFilterLayer: canvas.pushLayer(c.mode, filters_[c.filters], c.scale); break;
      case Op::PopLayer: canvas.popLayer(); break;
    }
  }
}

void DrawList::rowCosts(int x0, int x1, int y0, int y1, std::vector<double>& cost) const {
  const int height = std::max(y1 - y0, 0);
  // A row of a shape costs its edges' set-up and the sweep of its coverage besides the
  // pixels it paints; in pixels, about this many.
  constexpr double kRowShare = 128;
  cost.assign((size_t)height + 1, 0.0);  // steps: added at a shape's top, taken at its bottom
  int building = 0;                      // masks being built
  for (const Call& c : calls_) {
    if (c.op == Op::BeginMask) ++building;
    if (c.op == Op::EndMask) building = std::max(building - 1, 0);
    if (c.op != Op::Shape || building) continue;
    const RectTw& b = c.shape->bounds;
    float lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
    const float bx[2] = {(float)b.xmin, (float)b.xmax}, by[2] = {(float)b.ymin, (float)b.ymax};
    for (int k = 0; k < 4; ++k) {
      PointF q = c.m.apply({bx[k & 1], by[k >> 1]});
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) q = {NAN, NAN};
      // NaN sticks: it fails every test below.
      lx = q.x < lx || q.x != q.x ? q.x : lx;
      hx = q.x > hx || q.x != q.x ? q.x : hx;
      ly = q.y < ly || q.y != q.y ? q.y : ly;
      hy = q.y > hy || q.y != q.y ? q.y : hy;
    }
    if (hx < (float)x0 || lx > (float)x1) continue;  // beside the columns: nothing drawn
    // Far or broken bounds (NaN fails every test) count as the whole area.
    const double top = ly > (float)y0 ? std::min((double)ly, (double)y1) : y0;
    const double bottom = hy < (float)y1 ? std::max((double)hy, (double)y0) : y1;
    const double left = lx > (float)x0 ? std::min((double)lx, (double)x1) : x0;
    const double right = hx < (float)x1 ? std::max((double)hx, (double)x0) : x1;
    const int ra = (int)std::floor(top) - y0, rb = (int)std::ceil(bottom) - y0;
    if (rb <= ra || right < left) continue;
    const double w = right - left + kRowShare;
    cost[(size_t)ra] += w;
    cost[(size_t)rb] -= w;
  }
  double run = 0;
  for (int i = 0; i < height; ++i) {
    run += cost[(size_t)i];
    cost[(size_t)i] = std::max(run, 0.0);  // sums of steps may round a hair below zero
  }
  cost.resize((size_t)height);
}

void DrawList::clear() {
  calls_.clear();
  kept_.clear();
  filters_.clear();
}

}  // namespace flash
