#include "flash/render/DrawList.h"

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

void DrawList::clear() {
  calls_.clear();
  kept_.clear();
  filters_.clear();
}

}  // namespace flash
