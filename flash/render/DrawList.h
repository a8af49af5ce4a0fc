// A recorded walk of the display list: the drawing calls of one frame, kept so that they
// can be replayed onto several canvases, such as the bands of a frame drawn by several
// threads at once. The walk itself fills the renderer's caches and so runs on one thread;
// the replays only read the list and the shapes it holds.
#pragma once
#include <memory>
#include <vector>

#include "flash/render/DisplayRenderer.h"

namespace flash {

class DrawList final : public RenderSink {
 public:
  void drawShape(const ShapeDef& shape, const Matrix& m, const CXForm& cx) override;
  void drawShared(const std::shared_ptr<const ShapeDef>& shape, const Matrix& m,
                  const CXForm& cx) override;
  void beginMask() override;
  void endMask() override;
  void popMask() override;
  void pushLayer(BlendMode mode) override;
  void pushFilterLayer(BlendMode mode, const FilterList& filters, float scale) override;
  void popLayer() override;

  // Issues the recorded calls, in order, to `canvas`.
  void replay(Canvas& canvas) const;
  void clear();
  // An estimate of what drawing each row y0..y1 - 1 of the columns x0..x1 costs, into
  // cost: every shape counts in the rows its bounds cover, by their width there plus a
  // share for the edges and coverage of a row. Shapes that build masks are left out: each
  // band draws them whole, wherever it lies.
  void rowCosts(int x0, int x1, int y0, int y1, std::vector<double>& cost) const;
  // Whether any layer has filters, which read pixels around what they filter: such a list
  // is replayed onto whole targets only.
  bool filtered() const { return !filters_.empty(); }

 private:
  enum class Op : uint8_t { Shape, BeginMask, EndMask, PopMask, PushLayer, PushFilterLayer, PopLayer };
  struct Call {
    explicit Call(Op o, BlendMode b = BlendMode::Normal) : op(o), mode(b) {}
    Op op;
    BlendMode mode;
    const ShapeDef* shape = nullptr;
    Matrix m;
    CXForm cx;
    size_t filters = 0;  // PushFilterLayer: index in filters_
    float scale = 1;
  };
  std::vector<Call> calls_;
  std::vector<FilterList> filters_;
  // The shapes drawn, held until the list is cleared.
  std::vector<std::shared_ptr<const ShapeDef>> kept_;
};

}  // namespace flash
