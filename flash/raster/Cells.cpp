// Edge-to-cell conversion, clipping and the row sweep of the coverage accumulator.
#include "flash/raster/Cells.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace flash::raster {

#if VELDRIN_CELLS_WIDE
bool wideCpu() {
  static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("bmi2");
  return have;
}
#endif

// The loops' helpers are forced inline: GCC does not inline a plain function into one
// built for another target on its own, and the calls would cost more than the build saves.
namespace {
constexpr int kShift = 8;  // sub-pixel bits of the exact mode
constexpr int kOne = 1 << kShift;
constexpr int kFullArea = 2 * kOne * kOne;  // cover * 2 * width of a fully covered cell
// Coordinates beyond this are no picture anyone can see; clamping keeps the clip maths
// inside double range instead of producing inf - inf.
constexpr double kFar = 1e30;
}  // namespace

IRect IRect::intersect(const IRect& o) const {
  const IRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  // Callers loop over rows and take x1 - x0 as a length: disjoint rectangles must not meet
  // as an inverted one whose rows look valid but whose width is negative.
  return r.empty() ? IRect{} : r;
}

IRect IRect::unite(const IRect& o) const {
  if (empty()) return o;
  if (o.empty()) return *this;
  return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

void Cells::reset(const IRect& clip, Sampling sampling, bool evenOdd, const IRect& window) {
  // A previous polygon that was never swept must not leak into this one.
  if (!empty()) sweep([](int, const Span*, int) {});
  // Fixed-point coordinates are pixels * 256 in an int; no surface is this large anyway.
  constexpr int kMaxCoord = 1 << 22;
  geo_ = clip.intersect({-kMaxCoord, -kMaxCoord, kMaxCoord, kMaxCoord});
  sampling_ = sampling;
  evenOdd_ = evenOdd;
  // Columns left of the window still feed the running sums of those inside, so all of
  // geo_'s columns are kept; rows are independent of each other.
  clip_ = geo_.intersect({geo_.x0, window.y0, geo_.x1, window.y1});
  winX0_ = std::max(window.x0, clip_.x0);
  winX1_ = std::min(window.x1, clip_.x1);
  cutX_ = winX0_ > clip_.x0 || winX1_ < clip_.x1;
  if (winX1_ <= winX0_) clip_ = {};
  if (clip_.empty()) geo_ = clip_ = {0, 0, 0, 0};
  const size_t w = (size_t)(clip_.x1 - clip_.x0), h = (size_t)(clip_.y1 - clip_.y0);
  stride_ = w + 2;
  // One word beyond the marks of a row lets markRow write eight bytes from any cell.
  sweepWords_ = (w + 2 + 63) / 64;
  words_ = sweepWords_ + 1;
  // Padding past the last row and column lets the sweep handle cells four at a time.
  if (acc_.size() < stride_ * h + 4) acc_.resize(stride_ * h + 4, 0);
  if (bits_.size() < words_ * h) bits_.resize(words_ * h, 0);
  // Room past the last column for the bytes the sweep writes four and thirty-two at a time.
  if (covRow_.size() < w + 32) covRow_.resize(w + 32);
  if (spans_.size() < w + 4) spans_.resize(w + 4);
}

void Cells::line(double x0, double y0, double x1, double y1) {
  if (clip_.empty()) return;
  const double cy0 = geo_.y0, cy1 = geo_.y1;
  const double cx0 = geo_.x0, cx1 = geo_.x1;
  // The usual case: nothing to cut. NaN fails every comparison, so only finite edges
  // inside the clip take it.
  if (x0 >= cx0 && x0 <= cx1 && x1 >= cx0 && x1 <= cx1 && y0 >= cy0 && y0 <= cy1 &&
      y1 >= cy0 && y1 <= cy1) {
    clippedLine(x0, y0, x1, y1);
    return;
  }
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    return;
  x0 = std::clamp(x0, -kFar, kFar);
  x1 = std::clamp(x1, -kFar, kFar);
  y0 = std::clamp(y0, -kFar, kFar);
  y1 = std::clamp(y1, -kFar, kFar);
  if (y0 == y1 || (y0 <= cy0 && y1 <= cy0) || (y0 >= cy1 && y1 >= cy1)) return;
  const double dxdy = (x1 - x0) / (y1 - y0);
  auto clipY = [&](double& x, double& y) {
    double ty = std::clamp(y, cy0, cy1);
    if (ty != y) {
      x += (ty - y) * dxdy;
      y = ty;
    }
  };
  double ox0 = x0, oy0 = y0;
  clipY(x0, y0);
  // The far end moves along the same line, measured from the original start.
  {
    double ty = std::clamp(y1, cy0, cy1);
    if (ty != y1) {
      x1 = ox0 + (ty - oy0) * dxdy;
      y1 = ty;
    }
  }
  if (y0 == y1) return;

  // Split where the edge leaves the clip horizontally; outside parts become vertical edges
  // on the clip border, which keeps their winding for the pixels to their right.
  double ts[4];
  int nt = 0;
  ts[nt++] = 0;
  if (x0 != x1) {
    for (double cx : {cx0, cx1}) {
      double t = (cx - x0) / (x1 - x0);
      if (t > 0 && t < 1) ts[nt++] = t;
    }
  }
  if (nt == 3 && ts[1] > ts[2]) std::swap(ts[1], ts[2]);
  ts[nt++] = 1;
  double px = x0, py = y0;
  for (int i = 1; i < nt; ++i) {
    double qx = ts[i] == 1 ? x1 : x0 + (x1 - x0) * ts[i];
    double qy = ts[i] == 1 ? y1 : y0 + (y1 - y0) * ts[i];
    clippedLine(std::clamp(px, cx0, cx1), py, std::clamp(qx, cx0, cx1), qy);
    px = qx;
    py = qy;
  }
}

void Cells::clippedLine(double x0, double y0, double x1, double y1) {
  if (sampling_ == Sampling::Exact) {
    // Clipped coordinates are never negative, so truncating x + 0.5 rounds.
    lineFixed((int)(x0 * kOne + 0.5), (int)(y0 * kOne + 0.5), (int)(x1 * kOne + 0.5),
              (int)(y1 * kOne + 0.5));
  } else {
    sampledLine(x0, y0, x1, y1);
  }
}

namespace {

// Marks cells a..b (and b's right neighbour) of a row's bits as touched.
[[gnu::always_inline]] inline void markRow(uint8_t* bits, int a, int b, int width) {
  // Cells a..b and the right neighbour of b, within the columns that exist; cells left
  // of the clip were folded into column 0, whose neighbour gets their area.
  a = std::max(a, 0);
  b = std::min(std::max(b, 0) + 1, width);
  if (a > b) return;
  const int n = b - a + 1;
  if (n <= 57) {
    // Rows carry a spare word, so one unaligned read-modify-write at a's byte covers the
    // whole run: the usual piece touches two or three cells.
    uint64_t v;
    std::memcpy(&v, bits + (a >> 3), 8);
    v |= ((uint64_t(1) << n) - 1) << (a & 7);
    std::memcpy(bits + (a >> 3), &v, 8);
    return;
  }
  uint64_t* words = reinterpret_cast<uint64_t*>(bits);
  int wa = a >> 6;
  const int wb = b >> 6;
  const uint64_t first = ~uint64_t(0) << (a & 63), last = ~uint64_t(0) >> (63 - (b & 63));
  if (wa == wb) {
    words[wa] |= first & last;
    return;
  }
  words[wa++] |= first;
  for (; wa < wb; ++wa) words[wa] = ~uint64_t(0);
  words[wb] |= last;
}

// Adds the part of a row piece that lies in cell c, from (xa, ya) to (xb, yb) in fixed
// point. Checked pieces may lie past the right border, where they affect no visible pixel,
// or a hair left of the clamped left border; unchecked ones are known to be inside, and
// an empty piece adds nothing anyway.
template <bool Checked>
inline void addPiece(int32_t* acc, int ox, int width, int sign, int c, int xa, int ya, int xb,
                     int yb) {
  const int d = yb - ya;
  const int base = c << kShift;
  int i = c - ox;
  if (Checked) {
    i = std::max(i, 0);
    if (d == 0 || i >= width) return;
  }
  const int cover = sign * d, area = cover * ((xa - base) + (xb - base));
  acc[i] += cover * 512 - area;
  acc[i + 1] += area;
}

// A row piece that crosses cells: each boundary's y is computed once and shared by the two
// cells it separates, and kept within the piece so no part runs backwards.
template <bool Checked>
void walkCells(int32_t* acc, int ox, int width, int sign, int x0, int fy0, int x1, int fy1) {
  const double dydx = (double)(fy1 - fy0) / (double)(x1 - x0);
  const int lo = fy0, hi = fy1;
  int xa = x0, ya = fy0, c = x0 >> kShift;
  if (x1 > x0) {
    for (;;) {
      const int b = (c + 1) << kShift;
      if (b >= x1) break;
      const int yb = std::clamp(fy0 + (int)((b - x0) * dydx), lo, hi);
      addPiece<Checked>(acc, ox, width, sign, c, xa, ya, b, yb);
      xa = b;
      ya = yb;
      ++c;
    }
  } else {
    for (;;) {
      const int b = c << kShift;
      if (b <= x1) break;
      const int yb = std::clamp(fy0 + (int)((b - x0) * dydx), lo, hi);
      addPiece<Checked>(acc, ox, width, sign, c, xa, ya, b, yb);
      xa = b;
      ya = yb;
      --c;
    }
  }
  addPiece<Checked>(acc, ox, width, sign, c, xa, ya, x1, fy1);
}

// A row piece inside the clip that crosses cells, with the same boundary heights as
// walkCells. The area a part gives its right neighbour is held back and added together
// with that cell's own share, one store per cell. No boundary height needs keeping within
// the piece here: a boundary lies strictly between the ends, so its exact height offset is
// below fb - fa by at least (fb - fa) / |xb - xa|, far more than the rounding of the two
// double steps, and it has the sign of fb - fa; truncated, it stays within 0..fb - fa.
template <int Sign>
[[gnu::always_inline]] inline void interiorWalk(int32_t* acc, int xa, int fa, int xb, int fb) {
  const double dydx = (double)(fb - fa) / (double)(xb - xa);
  int c = xa >> kShift, y = fa, px = xa - (c << kShift);  // px: start within cell c
  if (xb > xa) {
    int carry = 0;
    for (;;) {
      const int b = (c + 1) << kShift;
      if (b >= xb) break;
      const int yb = fa + (int)((b - xa) * dydx);
      const int cover = Sign * (yb - y), area = cover * (px + kOne);
      acc[c] += cover * 512 - area + carry;
      carry = area;
      px = 0;
      y = yb;
      ++c;
    }
    const int cover = Sign * (fb - y), area = cover * (px + (xb - (c << kShift)));
    acc[c] += cover * 512 - area + carry;
    acc[c + 1] += area;
  } else {
    int carry = 0;  // owed to cell c + 1
    for (;;) {
      const int b = c << kShift;
      if (b <= xb) break;
      const int yb = fa + (int)((b - xa) * dydx);
      const int cover = Sign * (yb - y), area = cover * px;
      acc[c + 1] += area + carry;
      carry = cover * 512 - area;
      px = kOne;
      y = yb;
      --c;
    }
    const int cover = Sign * (fb - y), area = cover * (px + (xb - (c << kShift)));
    acc[c + 1] += area + carry;
    acc[c] += cover * 512 - area;
  }
}

// One row piece of an edge known to lie inside the clip, with x relative to its left side
// so that cell numbers are column indices. Most pieces stay in one cell.
template <int Sign>
[[gnu::always_inline]] inline void interiorPiece(int32_t* acc, uint8_t* bits, int width, int xa,
                                                 int fa, int xb, int fb) {
  const int ea = xa >> kShift, eb = xb >> kShift;
  if (ea == eb) {
    uint16_t m;
    std::memcpy(&m, bits + (ea >> 3), 2);
    m |= (uint16_t)(3u << (ea & 7));
    std::memcpy(bits + (ea >> 3), &m, 2);
    const int base = ea << kShift;
    const int cover = Sign * (fb - fa), area = cover * ((xa - base) + (xb - base));
    acc[ea] += cover * 512 - area;
    acc[ea + 1] += area;
    return;
  }
  // From the piece's left end to the right neighbour of its right end, all within the
  // row's marks; the usual piece spans two or three cells.
  const int lo = std::min(ea, eb), n = std::abs(eb - ea) + 2;
  if (n <= 57) {
    uint64_t v;
    std::memcpy(&v, bits + (lo >> 3), 8);
    v |= ((uint64_t(1) << n) - 1) << (lo & 7);
    std::memcpy(bits + (lo >> 3), &v, 8);
  } else {
    markRow(bits, lo, std::max(ea, eb), width);
  }
  interiorWalk<Sign>(acc, xa, fa, xb, fb);
}

// The rows of such an edge, first and last apart so that the rows between take a whole
// row's height each without tests. These helpers are forced inline: called out of line, as
// the compiler chooses on its own, they cost more than a typical short edge's work.
template <int Sign>
[[gnu::always_inline]] inline void interiorEdge(int32_t* acc, uint8_t* bits, size_t stride,
                                                size_t pitch, int width, int x0, int y0, int x1,
                                                int y1, double dxdy) {
  const int r0 = y0 >> kShift, r1 = (y1 - 1) >> kShift;
  const int top0 = r0 << kShift;
  if (r0 == r1) {
    interiorPiece<Sign>(acc, bits, width, x0, y0 - top0, x1, y1 - top0);
    return;
  }
  int next = top0 + kOne;
  int xa = x0 + (int)((next - y0) * dxdy);
  if ((x0 >> kShift) == (x1 >> kShift)) {
    // Steep edges often stay within one column: every row's crossing lies between the
    // ends, so every piece is in that column's cell, with its marks at the same place.
    const int e = x0 >> kShift, base2 = 2 * (e << kShift);
    const size_t mb = (size_t)(e >> 3);
    const uint16_t mask = (uint16_t)(3u << (e & 7));
    auto cell = [&](int32_t* a, uint8_t* bt, int cover, int area) {
      uint16_t m;
      std::memcpy(&m, bt + mb, 2);
      m |= mask;
      std::memcpy(bt + mb, &m, 2);
      a[e] += cover * 512 - area;
      a[e + 1] += area;
    };
    int cover = Sign * (kOne - (y0 - top0));
    cell(acc, bits, cover, cover * (x0 + xa - base2));
    for (int r = r0 + 1; r < r1; ++r) {
      acc += stride;
      bits += pitch;
      next += kOne;
      const int xb = x0 + (int)((next - y0) * dxdy);
      cell(acc, bits, Sign * kOne, Sign * kOne * (xa + xb - base2));
      xa = xb;
    }
    cover = Sign * (y1 - (r1 << kShift));
    cell(acc + stride, bits + pitch, cover, cover * (xa + x1 - base2));
    return;
  }
  interiorPiece<Sign>(acc, bits, width, x0, y0 - top0, xa, kOne);
  for (int r = r0 + 1; r < r1; ++r) {
    acc += stride;
    bits += pitch;
    next += kOne;
    const int xb = x0 + (int)((next - y0) * dxdy);
    interiorPiece<Sign>(acc, bits, width, xa, 0, xb, kOne);
    xa = xb;
  }
  interiorPiece<Sign>(acc + stride, bits + pitch, width, xa, 0, x1, y1 - (r1 << kShift));
}

// One row's piece of an edge, from (xa, fa) to (xb, fb) with y from the row's top, its
// cells checked against the borders and marked in the row's bits.
inline void checkedRowPiece(int32_t* acc, uint8_t* bits, int ox, int width, int sign, int xa,
                            int fa, int xb, int fb) {
  if (fa == fb) return;
  const int ea = xa >> kShift, eb = xb >> kShift;
  markRow(bits, std::min(ea, eb) - ox, std::max(ea, eb) - ox, width);
  if (ea == eb || xa == xb) addPiece<true>(acc, ox, width, sign, ea, xa, fa, xb, fb);
  else walkCells<true>(acc, ox, width, sign, xa, fa, xb, fb);
}

}  // namespace

void Cells::lineFixed(int x0, int y0, int x1, int y1) {
  if (y0 == y1) return;
  int sign = 1;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    sign = -1;
  }
  const int r0 = y0 >> kShift, r1 = (y1 - 1) >> kShift;
  if (r0 < clip_.y0 || r1 >= clip_.y1) {
    windowedLine(x0, y0, x1, y1, sign);
    return;
  }
  minY_ = std::min(minY_, r0);
  maxY_ = std::max(maxY_, r1);
  // Short edges cross only a few rows and cells each, so the per-row set-up dominates;
  // everything the rows share lives in locals, where stores to the cells cannot alias it.
  const int ox = clip_.x0, width = clip_.x1 - clip_.x0;
  const size_t stride = stride_, pitch = words_ * 8;
  int32_t* acc = acc_.data() + (size_t)(r0 - clip_.y0) * stride;
  uint8_t* bits = reinterpret_cast<uint8_t*>(bits_.data()) + (size_t)(r0 - clip_.y0) * pitch;
  // Each row boundary is computed once from the original end points, so the pieces join
  // exactly and the winding of the rows adds up.
  const double dxdy = r0 == r1 ? 0 : (double)(x1 - x0) / (double)(y1 - y0);
  const int left = ox << kShift;
  if (std::min(x0, x1) >= left && std::max(x0, x1) < (clip_.x1 << kShift)) {
    // Most edges lie clear of the right border: no cell needs clamping, and every row
    // piece has height, since rows are taken only where the edge has some.
    if (sign > 0)
      interiorEdge<1>(acc, bits, stride, pitch, width, x0 - left, y0, x1 - left, y1, dxdy);
    else
      interiorEdge<-1>(acc, bits, stride, pitch, width, x0 - left, y0, x1 - left, y1, dxdy);
    return;
  }
  int xa = x0, ya = y0;
  for (int r = r0; r <= r1; ++r, acc += stride, bits += pitch) {
    const int top = r << kShift;
    const int yb = std::min(y1, top + kOne);
    const int xb = yb == y1 ? x1 : x0 + (int)((yb - y0) * dxdy);
    const int fa = ya - top, fb = yb - top;
    checkedRowPiece(acc, bits, ox, width, sign, xa, fa, xb, fb);
    xa = xb;
    ya = yb;
  }
}

// An edge with rows outside the window: the rows inside get the same pieces as they
// would from the whole edge, each row's ends computed from the edge's own end points.
void Cells::windowedLine(int x0, int y0, int x1, int y1, int sign) {
  const int r0 = y0 >> kShift, r1 = (y1 - 1) >> kShift;
  const int ra = std::max(r0, clip_.y0), rb = std::min(r1, clip_.y1 - 1);
  if (ra > rb) return;
  minY_ = std::min(minY_, ra);
  maxY_ = std::max(maxY_, rb);
  const int ox = clip_.x0, width = clip_.x1 - clip_.x0;
  const size_t stride = stride_, pitch = words_ * 8;
  int32_t* acc = acc_.data() + (size_t)(ra - clip_.y0) * stride;
  uint8_t* bits = reinterpret_cast<uint8_t*>(bits_.data()) + (size_t)(ra - clip_.y0) * pitch;
  const double dxdy = r0 == r1 ? 0 : (double)(x1 - x0) / (double)(y1 - y0);
  for (int r = ra; r <= rb; ++r, acc += stride, bits += pitch) {
    const int top = r << kShift;
    const int ya = std::max(y0, top);
    const int xa = ya == y0 ? x0 : x0 + (int)((ya - y0) * dxdy);
    const int yb = std::min(y1, top + kOne);
    const int xb = yb == y1 ? x1 : x0 + (int)((yb - y0) * dxdy);
    const int fa = ya - top, fb = yb - top;
    checkedRowPiece(acc, bits, ox, width, sign, xa, fa, xb, fb);
  }
}

int Cells::windowSpans(int n) {
  Span* sp = spans_.data();
  cutLeft_ = cutRight_ = {};
  int out = 0;
  for (int i = 0; i < n;) {
    // Runs of touching spans; what is kept of one run still touches, and nothing else.
    int j = i + 1;
    while (j < n && sp[j].x == sp[j - 1].x + sp[j - 1].len) ++j;
    const int r0 = sp[i].x, r1 = sp[j - 1].x + sp[j - 1].len;
    if (r0 < winX0_ && r1 > winX0_) cutLeft_ = {r0, r1};
    if (r0 < winX1_ && r1 > winX1_) cutRight_ = {r0, r1};
    for (; i < j; ++i) {
      Span s = sp[i];  // read before any write: out never passes i
      const int a = std::max(s.x, winX0_), b = std::min(s.x + s.len, winX1_);
      if (a >= b) continue;
      if (s.cov) s.cov += a - s.x;
      s.x = a;
      s.len = b - a;
      sp[out++] = s;
    }
  }
  return out;
}

void Cells::polyline(const PointF* p, int n, bool reversed) {
  if (sampling_ != Sampling::Exact || clip_.empty()) {
    for (int i = 1; i < n; ++i) {
      const PointF& a = p[reversed ? i : i - 1];
      const PointF& b = p[reversed ? i - 1 : i];
      line(a.x, a.y, b.x, b.y);
    }
    return;
  }
  // A loop for each direction: choosing the ends per edge costs registers the loop needs.
#if VELDRIN_CELLS_WIDE
  if (wideCpu()) {
    if (reversed) exactPolylineWide<true>(p, n);
    else exactPolylineWide<false>(p, n);
    return;
  }
#endif
  if (reversed) exactPolyline<true>(p, n);
  else exactPolyline<false>(p, n);
}

template <bool reversed>
[[gnu::always_inline]] inline void Cells::exactPolyline(const PointF* p, int n) {
  // The tests and conversions of line() and lineFixed() for edges inside the clip, with the
  // clip and buffers held in locals; any other edge takes the full path.
  const double cx0 = geo_.x0, cx1 = geo_.x1, cy0 = geo_.y0, cy1 = geo_.y1;
  const int left = clip_.x0 << kShift, oy = clip_.y0;
  const unsigned spanX = (unsigned)(clip_.x1 - clip_.x0) << kShift;
  const unsigned spanY = (unsigned)(clip_.y1 - clip_.y0) << kShift;
  const int top = oy << kShift;
  const int width = clip_.x1 - clip_.x0;
  const size_t stride = stride_, pitch = words_ * 8;
  int32_t* const acc = acc_.data();
  uint8_t* const bits = reinterpret_cast<uint8_t*>(bits_.data());
  int minY = INT_MAX, maxY = INT_MIN;
  // Each point is tested and converted once, for both edges that meet there: whether it
  // lies within the clip at all (kIn), and whether it also lies where an edge between two
  // such points needs neither clamping at the sides nor cutting to the rows kept (kInner):
  // columns left..right - 1 and row boundaries top..bottom, whatever the other end.
  enum : int { kIn = 1, kInner = 3 };
  struct Fixed {
    int x, y;
    int where;
  };
#if defined(__SSE2__)
  // Both coordinates of a point at once, with the same tests and roundings as below: the
  // unsigned comparisons of the offsets flip the sign bits to compare signed, and flipping
  // the sign bit of a difference is subtracting an origin whose sign bit is flipped.
  const __m128d lo = _mm_set_pd(cy0, cx0), hi = _mm_set_pd(cy1, cx1);
  const __m128d scale = _mm_set1_pd(kOne), half = _mm_set1_pd(0.5);
  const __m128i origin = _mm_set_epi32(0, 0, top ^ INT_MIN, left ^ INT_MIN);
  const __m128i limit = _mm_set_epi32(0, 0, (int)(spanY + 1) ^ INT_MIN, (int)spanX ^ INT_MIN);
  auto fix = [&](const PointF& q) {
    const __m128d v = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&q))));
    if (_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(v, lo), _mm_cmple_pd(v, hi))) != 3)
      return Fixed{0, 0, 0};
    const __m128i f = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(v, scale), half));
    const __m128i off = _mm_sub_epi32(f, origin);
    const bool inner = (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(limit, off))) & 3) == 3;
    return Fixed{_mm_cvtsi128_si32(f), _mm_cvtsi128_si32(_mm_srli_si128(f, 4)),
                 inner ? kInner : kIn};
  };
#else
  auto fix = [&](const PointF& q) {
    const double x = q.x, y = q.y;
    if (!(x >= cx0 && x <= cx1 && y >= cy0 && y <= cy1)) return Fixed{0, 0, 0};
    const int fx = (int)(x * kOne + 0.5), fy = (int)(y * kOne + 0.5);
    const bool inner = (unsigned)(fx - left) < spanX && (unsigned)(fy - top) <= spanY;
    return Fixed{fx, fy, inner ? kInner : kIn};
  };
#endif
  Fixed prev = fix(p[0]);
  for (int i = 1; i < n; ++i) {
    const Fixed cur = fix(p[i]);
    const Fixed fa = reversed ? cur : prev, fb = reversed ? prev : cur;
    prev = cur;
    const int where = fa.where & fb.where;
    if (where != kInner) {
      if (where == kIn) {
        lineFixed(fa.x, fa.y, fb.x, fb.y);
      } else {
        const PointF& a = p[reversed ? i : i - 1];
        const PointF& b = p[reversed ? i - 1 : i];
        line(a.x, a.y, b.x, b.y);
      }
      continue;
    }
    int fx0 = fa.x, fy0 = fa.y, fx1 = fb.x, fy1 = fb.y;
    if (fy0 == fy1) continue;
    const bool down = fy0 < fy1;
    if (!down) {
      std::swap(fx0, fx1);
      std::swap(fy0, fy1);
    }
    const int r0 = fy0 >> kShift, r1 = (fy1 - 1) >> kShift;
    minY = std::min(minY, r0);
    maxY = std::max(maxY, r1);
    const double dxdy = r0 == r1 ? 0 : (double)(fx1 - fx0) / (double)(fy1 - fy0);
    int32_t* const rowAcc = acc + (size_t)(r0 - oy) * stride;
    uint8_t* const rowBits = bits + (size_t)(r0 - oy) * pitch;
    if (down)
      interiorEdge<1>(rowAcc, rowBits, stride, pitch, width, fx0 - left, fy0, fx1 - left, fy1,
                      dxdy);
    else
      interiorEdge<-1>(rowAcc, rowBits, stride, pitch, width, fx0 - left, fy0, fx1 - left, fy1,
                       dxdy);
  }
  minY_ = std::min(minY_, minY);
  maxY_ = std::max(maxY_, maxY);
}

#if VELDRIN_CELLS_WIDE
template <bool reversed>
VELDRIN_CELLS_WIDE_TARGET void Cells::exactPolylineWide(const PointF* p, int n) {
  exactPolyline<reversed>(p, n);
}
#endif

void Cells::sampledLine(double x0, double y0, double x1, double y1) {
  if (sampling_ == Sampling::Centre) {
    // Ends snap to a 1/256 pixel grid first, as hardware rasterizers place vertices, so
    // which side of a crossing a pixel centre falls on is decided the same way: a centre
    // a hair from an edge goes by where the snapped edge lies.
    x0 = std::nearbyint(x0 * 256) / 256;
    y0 = std::nearbyint(y0 * 256) / 256;
    x1 = std::nearbyint(x1 * 256) / 256;
    y1 = std::nearbyint(y1 * 256) / 256;
    if (y0 == y1) return;
  }
  int sign = 1;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    sign = -1;
  }
  const bool centre = sampling_ == Sampling::Centre;
  const int lines = centre ? 1 : 4;
  const int cover = sign * (kOne / lines);
  // Sample j sits at y = (j + 0.5) / lines; take those in [y0, y1).
  const int j0 = (int)std::ceil(y0 * lines - 0.5), j1 = (int)std::ceil(y1 * lines - 0.5);
  const double dxdy = (x1 - x0) / (y1 - y0);
  for (int j = j0; j < j1; ++j) {
    double x = x0 + ((j + 0.5) / lines - y0) * dxdy;
    int row = j / lines;
    if (centre) {
      // A pixel is inside when its centre is at or right of the crossing.
      add((int)std::ceil(x - 0.5), row, cover, 0);
    } else {
      double fl = std::floor(x);
      int fx = (int)((x - fl) * kOne);
      add((int)fl, row, cover, cover * 2 * fx);
    }
  }
}

namespace {

template <bool EvenOdd>
[[gnu::always_inline]] inline int alphaOf(int v) {
  if (EvenOdd) {
    // Coverage folds back every second full turn: 0..1 up, then 1..2 down again. The fold
    // is the same for -v as for v and never exceeds one turn, so neither the sign nor the
    // clamp needs handling.
    v &= 2 * kFullArea - 1;
    v = std::min(v, 2 * kFullArea - v);
  } else {
    v = std::min(std::abs(v), kFullArea);
  }
  return (v * 255 + kFullArea / 2) >> (2 * kShift + 1);
}

#if defined(__SSE2__)
// The constants of coverageBytes. The sweep builds them once and hides their values from
// the compiler, which would otherwise build them again for every row after the row's call
// out has clobbered the vector registers; hidden, they are read from where they are kept.
struct CoverageConsts {
  __m128i full, twoFull, half, fold;
  [[gnu::always_inline]] static CoverageConsts make() {
    CoverageConsts k{_mm_set1_epi32(kFullArea), _mm_set1_epi32(2 * kFullArea),
                     _mm_set1_epi32(kFullArea / 2), _mm_set1_epi32(2 * kFullArea - 1)};
    asm("" : "+x"(k.full), "+x"(k.twoFull), "+x"(k.half), "+x"(k.fold));
    return k;
  }
};

// Four cells' values x (already summed along the row) as coverage bytes, with the same
// clamp and rounding as alphaOf, so both paths give identical bytes.
template <bool EvenOdd>
[[gnu::always_inline]] inline int32_t coverageBytes(__m128i x, const CoverageConsts& k) {
  const __m128i full = k.full, half = k.half;
  __m128i v;
  if (EvenOdd) {
    // As in alphaOf: the fold needs neither the sign nor the clamp.
    v = _mm_and_si128(x, k.fold);
    const __m128i back = _mm_sub_epi32(k.twoFull, v);
    const __m128i e = _mm_sub_epi32(v, back);
    v = _mm_add_epi32(back, _mm_and_si128(e, _mm_srai_epi32(e, 31)));
  } else {
    const __m128i sgn = _mm_srai_epi32(x, 31);
    v = _mm_sub_epi32(_mm_xor_si128(x, sgn), sgn);
    const __m128i d = _mm_sub_epi32(v, full);
    v = _mm_add_epi32(full, _mm_and_si128(d, _mm_srai_epi32(d, 31)));
  }
  v = _mm_sub_epi32(_mm_slli_epi32(v, 8), v);
  v = _mm_srli_epi32(_mm_add_epi32(v, half), 2 * kShift + 1);
  v = _mm_packs_epi32(v, v);
  return _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
}

// Adds `sum` to the prefix sum of four cells.
[[gnu::always_inline]] inline __m128i prefixSum(__m128i x, int sum) {
  x = _mm_add_epi32(x, _mm_slli_si128(x, 4));
  x = _mm_add_epi32(x, _mm_slli_si128(x, 8));
  return _mm_add_epi32(x, _mm_set1_epi32(sum));
}
#endif

// Running sum over cells [c, c1) into coverage bytes, clearing the cells; returns the sum.
// The run holds at least one cell, and the cell and byte buffers have room for three more
// past any run.
#if defined(__SSE2__)
using CellConsts = CoverageConsts;
[[gnu::always_inline]] inline CellConsts cellConsts() { return CoverageConsts::make(); }
#else
struct CellConsts {};
inline CellConsts cellConsts() { return {}; }
#endif
template <bool EvenOdd>
[[gnu::always_inline]] inline int sweepCells(int32_t* acc, uint8_t* row, int c, int c1, int sum,
                                              [[maybe_unused]] const CellConsts& k) {
#if defined(__SSE2__)
  for (; c1 - c > 4; c += 4) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + c), _mm_setzero_si128());
    x = prefixSum(x, sum);
    sum = _mm_cvtsi128_si32(_mm_shuffle_epi32(x, 0xFF));
    const int32_t bytes = coverageBytes<EvenOdd>(x, k);
    std::memcpy(row + c, &bytes, 4);
  }
  // Runs are short, so their last one to four cells always take one step of their own,
  // which is most runs' only step: the cells past the run are masked out of the sum and
  // keep their values, and their bytes land in the padding or where a later run of the
  // row writes its own.
  static constexpr int32_t kLanes[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLanes + 4 - (c1 - c)));
  const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + c));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + c), _mm_andnot_si128(keep, raw));
  const __m128i x = prefixSum(_mm_and_si128(raw, keep), sum);
  sum = _mm_cvtsi128_si32(_mm_shuffle_epi32(x, 0xFF));
  const int32_t bytes = coverageBytes<EvenOdd>(x, k);
  std::memcpy(row + c, &bytes, 4);
#else
  for (; c < c1; ++c) {
    sum += acc[c];
    acc[c] = 0;
    row[c] = (uint8_t)alphaOf<EvenOdd>(sum);
  }
#endif
  return sum;
}

// The coverage bytes of a constant span, thirty-two at a time in two stores. The last
// stores may run up to thirty-one bytes past the span: into cells that the row's later
// spans write again, into cells of no span, which nobody reads, or into the padding.
[[gnu::always_inline]] inline void fillCoverage(uint8_t* p, int a, int n) {
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi8((char)a);
  for (int i = 0; i < n; i += 32) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 16), v);
  }
#else
  std::memset(p, a, (size_t)n);
#endif
}


// What every row of a sweep shares.
struct RowSweep {
  uint8_t* row;  // coverage bytes
  Span* spans;
  size_t words;  // mark words that can hold marks
  int width, ox;
  bool fillRuns;
  CellConsts consts;
};

// The spans of the row with the given marks and cells, leaving both cleared.
template <bool EvenOdd>
[[gnu::always_inline]] inline int rowSpansOf(const RowSweep& rs, uint64_t* bits, int32_t* acc) {
  uint8_t* const row = rs.row;
  const int width = rs.width, ox = rs.ox;
  // The right neighbour of the last column only carries area, which no pixel shows; with
  // its mark gone, every run lies within the columns. No mark lies further right.
  uint8_t* edge = reinterpret_cast<uint8_t*>(bits) + (width >> 3);
  if (*edge >> (width & 7) & 1) {
    *edge &= (uint8_t)~(1u << (width & 7));
    acc[width] = 0;
  }
  // Runs of marked cells are separated by unmarked ones, so a row never holds more spans
  // than the buffer sized by reset.
  Span* const first = rs.spans;
  Span* out = first;
  int sum = 0, next = 0;  // running coverage and the first cell not yet emitted
  const size_t words = rs.words;
  const bool fillRuns = rs.fillRuns;
  // One loop over the runs of marked cells, taking the next word of marks when one runs
  // out; each run becomes one span of per-pixel coverage.
  uint64_t* w = bits;
  uint64_t* const wEnd = bits + words;
  uint64_t b = 0;
  int base = 0;  // the first cell of b's word
  for (;;) {
    if (!b) {
      while (w != wEnd && !*w) ++w;
      if (w == wEnd) break;
      b = *w;
      *w = 0;
      base = (int)(w - bits) * 64;
      ++w;
    }
    const int s = std::countr_zero(b);
    const uint64_t gap = ~(b >> s);
    const int n = gap ? std::countr_zero(gap) : 64;
    b &= b + (b & (0 - b));  // clears the lowest run
    const int c0 = base + s, c1 = c0 + n;
    if (c0 > next && sum != 0) {
      // Cells between runs hold nothing: their coverage is that of the run's last cell.
      const int a = row[next - 1];
      if (a) {
        *out++ = {ox + next, c0 - next, a, nullptr};
        if (fillRuns) fillCoverage(row + next, a, c0 - next);
      }
    }
    sum = sweepCells<EvenOdd>(acc, row, c0, c1, sum, rs.consts);
    // A run cut by a word boundary continues the span before it.
    if (c0 == next && next != 0) out[-1].len += n;
    else *out++ = {ox + c0, n, 0, row + c0};
    next = c1;
  }
  if (sum != 0 && next < width) {
    // Edges clamped onto the right border end the row with coverage still open.
    const int a = row[next - 1];
    if (a) {
      *out++ = {ox + next, width - next, a, nullptr};
      if (fillRuns) fillCoverage(row + next, a, width - next);
    }
  }
  return (int)(out - first);
}

}  // namespace

void Cells::sweepRows(RowOut out, void* ctx, bool fillRuns) {
  fillRuns_ = fillRuns;
  if (!empty()) {
#if VELDRIN_CELLS_WIDE
    if (wideCpu()) {
      if (evenOdd_) sweepRowsOfWide<true>(out, ctx);
      else sweepRowsOfWide<false>(out, ctx);
    } else
#endif
    if (evenOdd_) {
      sweepRowsOf<true>(out, ctx);
    } else {
      sweepRowsOf<false>(out, ctx);
    }
  }
  minY_ = INT_MAX;
  maxY_ = INT_MIN;
}

template <bool EvenOdd>
[[gnu::always_inline]] inline void Cells::sweepRowsOf(RowOut out, void* ctx) {
  const RowSweep rs{covRow_.data(), spans_.data(), sweepWords_, clip_.x1 - clip_.x0, clip_.x0,
                    fillRuns_, cellConsts()};
  const size_t first = (size_t)(minY_ - clip_.y0), pitch = words_, stride = stride_;
  uint64_t* bits = bits_.data() + first * pitch;
  int32_t* acc = acc_.data() + first * stride;
  const bool cut = cutX_;
  for (int y = minY_, last = maxY_; y <= last; ++y, bits += pitch, acc += stride) {
    int n = rowSpansOf<EvenOdd>(rs, bits, acc);
    if (n && cut) n = windowSpans(n);
    if (n) out(ctx, y, rs.spans, n);
  }
}

#if VELDRIN_CELLS_WIDE
template <bool EvenOdd>
VELDRIN_CELLS_WIDE_TARGET void Cells::sweepRowsOfWide(RowOut out, void* ctx) {
  sweepRowsOf<EvenOdd>(out, ctx);
}
#endif

}  // namespace flash::raster
