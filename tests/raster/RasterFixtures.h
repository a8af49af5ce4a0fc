// Small builders shared by the rasterizer tests: images, shapes made in code, and a
// coverage grid filled from the accumulator.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "flash/Shape.h"
#include "flash/raster/Cells.h"
#include "flash/render/Canvas.h"

namespace rastertest {

struct Image {
  int w, h;
  std::vector<uint32_t> px;
  Image(int width, int height, uint32_t fill = 0) : w(width), h(height), px((size_t)width * height, fill) {}
  flash::Surface surface() { return {px.data(), w, h, w}; }
  uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
  int channel(int x, int y, int shift) const { return (int)(at(x, y) >> shift & 255); }
  int red(int x, int y) const { return channel(x, y, 16); }
  int alpha(int x, int y) const { return channel(x, y, 24); }
};

// Coverage (0..255) of everything the accumulator holds, swept into a w x h grid.
inline std::vector<int> coverage(flash::raster::Cells& cells, int w, int h) {
  std::vector<int> g((size_t)w * h, 0);
  cells.sweep([&](int y, const flash::raster::Span* sp, int n) {
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < sp[i].len; ++k)
        g[(size_t)y * w + sp[i].x + k] = sp[i].cov ? sp[i].cov[k] : sp[i].alpha;
  });
  return g;
}

inline double sum(const std::vector<int>& g) {
  double s = 0;
  for (int v : g) s += v / 255.0;
  return s;
}

struct Pt {
  double x, y;
};

inline void polygon(flash::raster::Cells& c, std::initializer_list<Pt> pts) {
  std::vector<Pt> p(pts);
  for (size_t i = 0; i < p.size(); ++i) {
    const Pt& a = p[i];
    const Pt& b = p[(i + 1) % p.size()];
    c.line(a.x, a.y, b.x, b.y);
  }
}

// A closed path through pixel points (converted to twips), straight edges.
inline flash::Path pathPx(std::initializer_list<Pt> pts, uint32_t fill0, uint32_t fill1,
                          uint32_t line = 0) {
  flash::Path p;
  auto it = pts.begin();
  p.startX = (int32_t)(it->x * 20);
  p.startY = (int32_t)(it->y * 20);
  for (++it; it != pts.end(); ++it) p.edges.push_back({false, 0, 0, (int32_t)(it->x * 20), (int32_t)(it->y * 20)});
  p.fill0 = fill0;
  p.fill1 = fill1;
  p.line = line;
  return p;
}

inline flash::Path closedPx(std::initializer_list<Pt> pts, uint32_t fill0, uint32_t fill1,
                            uint32_t line = 0) {
  flash::Path p = pathPx(pts, fill0, fill1, line);
  p.edges.push_back({false, 0, 0, p.startX, p.startY});
  return p;
}

inline flash::FillStyle solid(flash::RGBA c) {
  flash::FillStyle f;
  f.color = c;
  return f;
}

inline flash::ShapeDef shapeOf(std::vector<flash::FillStyle> fills, std::vector<flash::Path> paths,
                               std::vector<flash::LineStyle> lines = {}) {
  flash::ShapeDef s;
  s.groups.push_back({std::move(fills), std::move(lines)});
  s.paths = std::move(paths);
  return s;
}

inline flash::ShapeDef rectPx(double x0, double y0, double x1, double y1, flash::FillStyle f) {
  return shapeOf({std::move(f)}, {closedPx({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, 0, 1)});
}

// Twips to pixels.
inline flash::Matrix pxMatrix() { return flash::Matrix::scale(0.05f, 0.05f); }

}  // namespace rastertest
