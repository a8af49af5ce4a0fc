// Scanline coverage accumulation: polygon edges are turned into signed cover/area cells,
// sorted per row and swept into runs of coverage. Only cells on edges are stored, so the
// cost follows the outline length, and interiors come out as constant-coverage runs that
// the compositor can fill quickly.
#pragma once
#include <cstdint>
#include <vector>

namespace flash::raster {

// How edges are sampled: exact area coverage, a few sample lines per pixel row with exact
// horizontal coverage, or one sample at each pixel centre (no anti-aliasing).
enum class Sampling : uint8_t { Exact, FourLines, Centre };

struct IRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  IRect intersect(const IRect& o) const;
  IRect unite(const IRect& o) const;
};

// A horizontal run of coverage in one row: either constant (`cov` null, `alpha`) or one
// value per pixel in `cov`. Alphas are 0..255.
struct Span {
  int x = 0, len = 0;
  int alpha = 0;
  const uint8_t* cov = nullptr;
};

class Cells {
 public:
  // Starts a new polygon clipped to `clip`; keeps the buffers of earlier ones.
  void reset(const IRect& clip, Sampling sampling);
  // One directed edge in device pixels. Non-finite or clipped-away edges are ignored.
  void line(double x0, double y0, double x1, double y1);
  bool empty() const { return cells_.empty(); }
  // Sorts the cells and hands every row with coverage to `out(y, spans, count)` under the
  // non-zero rule.
  template <class Out>
  void sweep(Out&& out);

 private:
  struct Cell {
    int x, y, cover, area;
  };
  void lineFixed(int x0, int y0, int x1, int y1);
  void rowLine(int ey, int x0, int fy0, int x1, int fy1, int sign);
  void sampledLine(double x0, double y0, double x1, double y1);
  void clippedLine(double x0, double y0, double x1, double y1);
  void add(int x, int y, int cover, int area) {
    if (x >= clip_.x1) return;
    if (!cells_.empty()) {
      Cell& c = cells_.back();
      if (c.x == x && c.y == y) {
        c.cover += cover;
        c.area += area;
        return;
      }
    }
    cells_.push_back({x, y, cover, area});
  }
  void sortCells();
  int rowSpans(const Cell* c, int n);

  IRect clip_;
  Sampling sampling_ = Sampling::Exact;
  std::vector<Cell> cells_, sorted_;
  std::vector<int> rowStart_;
  std::vector<Span> spans_;
  std::vector<uint8_t> covRow_;
  int minY_ = 0, maxY_ = -1;
};

template <class Out>
void Cells::sweep(Out&& out) {
  if (cells_.empty()) return;
  sortCells();
  for (int y = minY_; y <= maxY_; ++y) {
    int b = rowStart_[y - minY_], e = rowStart_[y - minY_ + 1];
    if (b == e) continue;
    int n = rowSpans(sorted_.data() + b, e - b);
    if (n) out(y, spans_.data(), n);
  }
}

}  // namespace flash::raster
