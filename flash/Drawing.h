// Shapes scripts draw into a clip (lineStyle, beginFill, moveTo, lineTo, curveTo, endFill,
// clear): the pen and styles, turned into an engine shape the renderer draws beneath the
// clip's children.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "flash/Shape.h"

namespace flash {

class Drawing {
 public:
  // Coordinates in twips. A fill run is closed back to where it started when it ends.
  void lineStyle(std::optional<LineStyle> style);
  void beginFill(std::optional<FillStyle> fill);
  void endFill();
  void moveTo(int32_t x, int32_t y);
  void lineTo(int32_t x, int32_t y);
  void curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
  void clear();

  // The shape drawn so far (open fills shown closed); null when nothing was drawn.
  std::shared_ptr<const ShapeDef> shape();
  bool empty() const { return shape_.paths.empty() && !fill_; }
  size_t edgeCount() const { return edges_; }

 private:
  void startGroup();
  void addEdge(const Edge& e);
  Path& linePath();
  void closeFill();
  // Opens the path the current fill's edges go into, starting at (x, y).
  void startFillPath(int32_t x, int32_t y);

  ShapeDef shape_;
  std::shared_ptr<const ShapeDef> cached_;
  std::optional<FillStyle> fill_;
  std::optional<LineStyle> line_;
  int32_t penX_ = 0, penY_ = 0;
  int32_t fillStartX_ = 0, fillStartY_ = 0;
  int fillPath_ = -1;  // index of the open fill run's path
  int linePath_ = -1;  // index of the stroke path being extended
  size_t edges_ = 0;
  bool anyBounds_ = false;
};

}  // namespace flash
