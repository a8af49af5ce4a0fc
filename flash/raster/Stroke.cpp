// Flattening and stroking in device space.
#include "flash/raster/Stroke.h"

#include <algorithm>
#include <cmath>

#include "flash/raster/Convert.h"

namespace flash::raster {

namespace {
constexpr float kPi = 3.14159265358979f;
// Upper bound of pieces per curve or circle: enough for any curve that fits on a screen,
// and a hard stop for absurd sizes.
constexpr int kMaxPieces = 256;

PointF sub(PointF a, PointF b) { return {a.x - b.x, a.y - b.y}; }
PointF add(PointF a, PointF b) { return {a.x + b.x, a.y + b.y}; }
PointF mul(PointF a, float k) { return {a.x * k, a.y * k}; }
float dot(PointF a, PointF b) { return a.x * b.x + a.y * b.y; }
float cross(PointF a, PointF b) { return a.x * b.y - a.y * b.x; }

int circlePieces(float r) {
  // Chord error r * (1 - cos(pi / n)) kept near 0.05 px; small dots still need enough
  // sides to look round.
  if (!(r > 0.1f)) return 12;
  float n = kPi / std::acos(std::max(-1.f, 1.f - 0.05f / r));
  return clampToInt(std::ceil(n), 12, kMaxPieces);
}
}  // namespace

namespace {
[[gnu::always_inline]] inline void flattenQuadIn(PointF p0, PointF p1, PointF p2,
                                                 float tolerance, const RectF& cull,
                                                 std::vector<PointF>& out) {
  float minx = std::min({p0.x, p1.x, p2.x}), maxx = std::max({p0.x, p1.x, p2.x});
  float miny = std::min({p0.y, p1.y, p2.y}), maxy = std::max({p0.y, p1.y, p2.y});
  if (maxx < cull.xmin || minx > cull.xmax || maxy < cull.ymin || miny > cull.ymax) {
    out.push_back(p2);
    return;
  }
  // The distance of a quadratic from its chord over a parameter step h is |P0-2P1+P2| h^2 / 4.
  float ddx = p0.x - 2 * p1.x + p2.x, ddy = p0.y - 2 * p1.y + p2.y;
  float dd = std::sqrt(ddx * ddx + ddy * ddy);
  float nf = std::sqrt(dd / (4 * tolerance));
  int n = std::isfinite(nf) ? clampToInt(std::ceil(nf), 1, kMaxPieces) : 1;
  float h = 1.0f / (float)n;
  for (int i = 1; i < n; ++i) {
    float t = h * (float)i, u = 1 - t;
    out.push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                   u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
  }
  out.push_back(p2);
}

#if VELDRIN_CELLS_WIDE
// The same for processors with AVX2, whose encodings take fewer instructions.
VELDRIN_CELLS_WIDE_TARGET void flattenQuadWide(PointF p0, PointF p1, PointF p2, float tolerance,
                                               const RectF& cull, std::vector<PointF>& out) {
  flattenQuadIn(p0, p1, p2, tolerance, cull, out);
}
#endif
}  // namespace

void flattenQuad(PointF p0, PointF p1, PointF p2, float tolerance, const RectF& cull,
                 std::vector<PointF>& out) {
#if VELDRIN_CELLS_WIDE
  if (wideCpu()) {
    flattenQuadWide(p0, p1, p2, tolerance, cull, out);
    return;
  }
#endif
  flattenQuadIn(p0, p1, p2, tolerance, cull, out);
}

namespace {
// Integral of the basic parabola's flattening density, and its inverse, in the closed
// forms that approximate them within a fraction of a percent.
double parabolaIntegral(double x) {
  constexpr double d = 0.67;
  return x / (1 - d + std::sqrt(std::sqrt(d * d * d * d + 0.25 * x * x)));
}
double parabolaIntegralInverse(double x) {
  constexpr double b = 0.39;
  return x * (1 - b + std::sqrt(b * b + 0.25 * x * x));
}
}  // namespace

void flattenQuadEven(PointF p0, PointF p1, PointF p2, float tolerance, const RectF& cull,
                     std::vector<PointF>& out) {
  // The curve is mapped onto a piece of y = x * x; equal steps of the density integral
  // between the piece's ends give pieces of equal error.
  const double ddx = 2.0 * p1.x - p0.x - p2.x, ddy = 2.0 * p1.y - p0.y - p2.y;
  const double u0 = (double)(p1.x - p0.x) * ddx + (double)(p1.y - p0.y) * ddy;
  const double u2 = (double)(p2.x - p1.x) * ddx + (double)(p2.y - p1.y) * ddy;
  const double crs = (double)(p2.x - p0.x) * ddy - (double)(p2.y - p0.y) * ddx;
  const double x0 = u0 / crs, x2 = u2 / crs;
  const double scale = std::fabs(crs) / (std::hypot(ddx, ddy) * std::fabs(x2 - x0));
  const double a0 = parabolaIntegral(x0), a2 = parabolaIntegral(x2);
  const double count = 0.5 * std::fabs(a2 - a0) * std::sqrt(scale / tolerance);
  const double v0 = parabolaIntegralInverse(a0), v2 = parabolaIntegralInverse(a2);
  // Straight or nearly straight curves (control point on the chord's line) have no
  // parabola to map to; the even-step form handles them.
  if (!std::isfinite(count) || !std::isfinite(v2 - v0) || v2 == v0 || !(tolerance > 0)) {
    flattenQuad(p0, p1, p2, tolerance, cull, out);
    return;
  }
  float minx = std::min({p0.x, p1.x, p2.x}), maxx = std::max({p0.x, p1.x, p2.x});
  float miny = std::min({p0.y, p1.y, p2.y}), maxy = std::max({p0.y, p1.y, p2.y});
  if (maxx < cull.xmin || minx > cull.xmax || maxy < cull.ymin || miny > cull.ymax) {
    out.push_back(p2);
    return;
  }
  const int n = clampToInt(std::ceil(count), 1, kMaxPieces);
  for (int i = 1; i < n; ++i) {
    const double v = parabolaIntegralInverse(a0 + (a2 - a0) * i / n);
    const float t = (float)((v - v0) / (v2 - v0)), u = 1 - t;
    out.push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                   u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
  }
  out.push_back(p2);
}

inline void Stroker::unwarp(std::vector<PointF>& pts) const {
  if (!warped_) return;
  for (PointF& q : pts) q = {wa_ * q.x + wc_ * q.y, wb_ * q.x + wd_ * q.y};
}

inline void Stroker::polygon(const PointF* p, int n, Cells& cells) {
  if (n < 2) return;  // no edge, or one point's edge to itself
  float area = 0;
  for (int i = 0; i < n; ++i) area += cross(p[i], p[(i + 1) % n]);
  if (area >= 0) {
    cells.polyline(p, n, false);
    cells.line(p[n - 1].x, p[n - 1].y, p[0].x, p[0].y);
  } else {
    cells.polyline(p, n, true);
    cells.line(p[0].x, p[0].y, p[n - 1].x, p[n - 1].y);
  }
}

inline void Stroker::circle(PointF c, float r, Cells& cells) {
  int n = circlePieces(r);
  ring_.resize(n);
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPi * (float)i / (float)n;
    ring_[i] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  unwarp(ring_);
  polygon(ring_.data(), n, cells);
}

inline void Stroker::emitRing(Cells& cells) {
  unwarp(ring_);
  const size_t n = ring_.size();
  if (n) {
    cells.polyline(ring_.data(), (int)n, false);
    cells.line(ring_[n - 1].x, ring_[n - 1].y, ring_[0].x, ring_[0].y);
  }
  ring_.clear();
}

inline void Stroker::arc(PointF c, PointF v0, float angle, float hw) {
  // Points of the arc after its start, rotating v0 by `angle` (radians, signed).
  if (hw != arcRadius_) {
    arcRadius_ = hw;
    arcStep_ = 2 * kPi / (float)circlePieces(hw);
  }
  const float step = arcStep_;
  const int k = clampToInt(std::ceil(std::fabs(angle) / step), 1, kMaxPieces);
  for (int j = 1; j <= k; ++j) {
    float a = angle * (float)j / (float)k, ca = std::cos(a), sa = std::sin(a);
    ring_.push_back({c.x + v0.x * ca - v0.y * sa, c.y + v0.x * sa + v0.y * ca});
  }
}

inline void Stroker::joinPoints(PointF p, PointF d0, PointF d1, const StrokeStyle& s) {
  const float hw = s.halfWidth;
  PointF n0{-d0.y * hw, d0.x * hw}, n1{-d1.y * hw, d1.x * hw};
  const float dt = std::clamp(dot(d0, d1), -1.f, 1.f);
  const float cr = cross(d0, d1);
  if (std::fabs(cr) < 1e-6f && dt > 0) {
    ring_.push_back(add(p, n1));
    return;
  }
  if (dot(n0, d1) > 0) {
    // Inner side of the turn: going through the pivot folds the outline over itself with
    // the same orientation, which non-zero filling covers without a gap.
    ring_.push_back(p);
    ring_.push_back(add(p, n1));
    return;
  }
  const float cosHalf = std::sqrt((1 + dt) * 0.5f);
  if (s.join == JoinStyle::Round) {
    arc(p, n0, std::atan2(cross(n0, n1), dot(n0, n1)), hw);
    return;
  }
  if (s.join == JoinStyle::Miter && cosHalf > 1e-3f && 1 / cosHalf <= std::max(1.f, s.miterLimit)) {
    PointF m = add(n0, n1);
    float ml = std::sqrt(dot(m, m));
    if (ml > 1e-6f) ring_.push_back(add(p, mul(m, hw / (ml * cosHalf))));
  }
  ring_.push_back(add(p, n1));
}

inline void Stroker::side(const PointF* p, int m, bool closed, const StrokeStyle& s) {
  const float hw = s.halfWidth;
  const int segs = closed ? m : m - 1;
  auto dirOf = [&](int i) {
    PointF d = sub(p[(i + 1) % m], p[i]);
    float l = std::sqrt(dot(d, d));
    return l > 0 ? mul(d, 1 / l) : PointF{1, 0};
  };
  PointF prev = closed ? dirOf(segs - 1) : PointF{};
  for (int i = 0; i < segs; ++i) {
    PointF d = dirOf(i);
    PointF n{-d.y * hw, d.x * hw};
    if (i == 0 && !closed) ring_.push_back(add(p[0], n));
    else joinPoints(p[i], prev, d, s);
    ring_.push_back(add(p[(i + 1) % m], n));
    prev = d;
  }
}

inline void Stroker::capPoints(PointF p, PointF v0, CapStyle cap, float hw) {
  // v0 is the offset on the side the outline arrives from; the cap turns clockwise to -v0.
  if (cap == CapStyle::Round) {
    arc(p, v0, -kPi, hw);
  } else if (cap == CapStyle::Square) {
    PointF e{v0.y, -v0.x};
    ring_.push_back(add(add(p, v0), e));
    ring_.push_back(add(sub(p, v0), e));
  }
}

void Stroker::stroke(const PointF* in, int n, bool closed, const StrokeStyle& s, Cells& cells) {
#if VELDRIN_CELLS_WIDE
  if (wideCpu()) {
    strokeWide(in, n, closed, s, cells);
    return;
  }
#endif
  strokeIn(in, n, closed, s, cells);
}

#if VELDRIN_CELLS_WIDE
VELDRIN_CELLS_WIDE_TARGET void Stroker::strokeWide(const PointF* in, int n, bool closed,
                                                   const StrokeStyle& s, Cells& cells) {
  strokeIn(in, n, closed, s, cells);
}
#endif

inline void Stroker::strokeIn(const PointF* in, int n, bool closed, const StrokeStyle& s,
                              Cells& cells) {
  pts_.clear();
  warped_ = false;
  float ia = 1, ib = 0, ic = 0, id = 1;
  if (s.warped) {
    const float det = s.wa * s.wd - s.wb * s.wc;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return;
    warped_ = true;
    wa_ = s.wa, wb_ = s.wb, wc_ = s.wc, wd_ = s.wd;
    ia = s.wd / det, ib = -s.wb / det, ic = -s.wc / det, id = s.wa / det;
  }
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(in[i].x) || !std::isfinite(in[i].y)) return;
    const PointF q = warped_ ? PointF{ia * in[i].x + ic * in[i].y, ib * in[i].x + id * in[i].y}
                             : in[i];
    if (pts_.empty() || q.x != pts_.back().x || q.y != pts_.back().y) pts_.push_back(q);
  }
  if (closed && pts_.size() > 1 && pts_.front().x == pts_.back().x &&
      pts_.front().y == pts_.back().y)
    pts_.pop_back();
  const int m = (int)pts_.size();
  if (m == 0) return;
  const float hw = s.halfWidth;
  if (m == 1) {
    // A dot: only its caps show.
    PointF c = pts_[0];
    if (s.startCap == CapStyle::Round) {
      circle(c, hw, cells);
    } else if (s.startCap == CapStyle::Square) {
      ring_ = {{c.x - hw, c.y - hw}, {c.x + hw, c.y - hw}, {c.x + hw, c.y + hw},
               {c.x - hw, c.y + hw}};
      unwarp(ring_);
      polygon(ring_.data(), 4, cells);
      ring_.clear();
    }
    return;
  }
  if (m < 3) closed = false;
  rev_.assign(pts_.rbegin(), pts_.rend());
  // The outline is the left offset going forward and the left offset of the reversed line
  // coming back: one loop with caps for an open line, two opposite loops for a closed one.
  ring_.clear();
  side(pts_.data(), m, closed, s);
  if (closed) {
    emitRing(cells);
  } else {
    PointF d = sub(pts_[m - 1], pts_[m - 2]);
    float l = std::sqrt(dot(d, d));
    d = mul(d, 1 / l);
    capPoints(pts_[m - 1], {-d.y * hw, d.x * hw}, s.endCap, hw);
  }
  side(rev_.data(), m, closed, s);
  if (!closed) {
    PointF d = sub(pts_[0], pts_[1]);
    float l = std::sqrt(dot(d, d));
    d = mul(d, 1 / l);
    capPoints(pts_[0], {-d.y * hw, d.x * hw}, s.startCap, hw);
  }
  emitRing(cells);
}

}  // namespace flash::raster
