// Flattening and stroking in device space.
#include "flash/raster/Stroke.h"

#include <algorithm>
#include <cmath>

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
  return std::clamp((int)std::ceil(n), 12, kMaxPieces);
}
}  // namespace

void flattenQuad(PointF p0, PointF p1, PointF p2, float tolerance, const RectF& cull,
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
  int n = std::isfinite(nf) ? std::clamp((int)std::ceil(nf), 1, kMaxPieces) : 1;
  float h = 1.0f / (float)n;
  for (int i = 1; i < n; ++i) {
    float t = h * (float)i, u = 1 - t;
    out.push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                   u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
  }
  out.push_back(p2);
}

void Stroker::polygon(const PointF* p, int n, Cells& cells) {
  float area = 0;
  for (int i = 0; i < n; ++i) area += cross(p[i], p[(i + 1) % n]);
  if (area >= 0) {
    for (int i = 0; i < n; ++i) {
      const PointF& a = p[i];
      const PointF& b = p[(i + 1) % n];
      cells.line(a.x, a.y, b.x, b.y);
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const PointF& a = p[(i + 1) % n];
      const PointF& b = p[i];
      cells.line(a.x, a.y, b.x, b.y);
    }
  }
}

void Stroker::circle(PointF c, float r, Cells& cells) {
  int n = circlePieces(r);
  ring_.resize(n);
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPi * (float)i / (float)n;
    ring_[i] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  polygon(ring_.data(), n, cells);
}

void Stroker::cap(PointF p, PointF dir, CapStyle cap, const StrokeStyle& s, Cells& cells) {
  // dir: unit vector pointing out of the line at this end.
  const float hw = s.halfWidth;
  if (cap == CapStyle::Round) {
    circle(p, hw, cells);
  } else if (cap == CapStyle::Square) {
    PointF n{-dir.y * hw, dir.x * hw};
    PointF e = mul(dir, hw);
    PointF q[4] = {add(p, n), add(add(p, n), e), add(sub(p, n), e), sub(p, n)};
    polygon(q, 4, cells);
  }
}

void Stroker::join(PointF p, PointF d0, PointF d1, const StrokeStyle& s, Cells& cells) {
  const float hw = s.halfWidth;
  const float cr = cross(d0, d1), dt = dot(d0, d1);
  if (std::fabs(cr) < 1e-6f && dt > 0) return;  // straight on: the quads already meet
  PointF n0{-d0.y * hw, d0.x * hw}, n1{-d1.y * hw, d1.x * hw};
  // The gap opens on the side the path turns away from.
  const float k = dot(n0, d1) < 0 ? 1.f : -1.f;
  PointF a = add(p, mul(n0, k)), b = add(p, mul(n1, k));
  // cos of half the angle between the offsets.
  const float cosHalf = std::sqrt(std::max(0.f, (1 + dt) * 0.5f));
  if (s.join == JoinStyle::Round) {
    // Small turns (flattened curves) are indistinguishable from a bevel.
    if (hw * (1 - cosHalf) > 0.1f) {
      circle(p, hw, cells);
      return;
    }
  } else if (s.join == JoinStyle::Miter && cosHalf > 1e-3f &&
             1 / cosHalf <= std::max(1.f, s.miterLimit)) {
    PointF m = add(n0, n1);
    float ml = std::sqrt(dot(m, m));
    if (ml > 1e-6f) {
      PointF tip = add(p, mul(m, k * hw / (ml * cosHalf)));
      PointF q[4] = {p, a, tip, b};
      polygon(q, 4, cells);
      return;
    }
  }
  PointF t[3] = {p, a, b};
  polygon(t, 3, cells);
}

void Stroker::stroke(const PointF* in, int n, bool closed, const StrokeStyle& s, Cells& cells) {
  pts_.clear();
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(in[i].x) || !std::isfinite(in[i].y)) return;
    if (pts_.empty() || in[i].x != pts_.back().x || in[i].y != pts_.back().y)
      pts_.push_back(in[i]);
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
      PointF q[4] = {{c.x - hw, c.y - hw}, {c.x + hw, c.y - hw}, {c.x + hw, c.y + hw},
                     {c.x - hw, c.y + hw}};
      polygon(q, 4, cells);
    }
    return;
  }
  if (m < 3) closed = false;
  auto dirOf = [&](int i) {
    PointF d = sub(pts_[(i + 1) % m], pts_[i]);
    float l = std::sqrt(dot(d, d));
    return l > 0 ? mul(d, 1 / l) : PointF{1, 0};
  };
  const int segs = closed ? m : m - 1;
  PointF first = dirOf(0), prev = first;
  for (int i = 0; i < segs; ++i) {
    PointF d = i == 0 ? first : dirOf(i);
    PointF a = pts_[i], b = pts_[(i + 1) % m];
    PointF nrm{-d.y * hw, d.x * hw};
    PointF q[4] = {add(a, nrm), add(b, nrm), sub(b, nrm), sub(a, nrm)};
    polygon(q, 4, cells);
    if (i > 0) join(a, prev, d, s, cells);
    prev = d;
  }
  if (closed) {
    join(pts_[0], prev, first, s, cells);
  } else {
    cap(pts_[0], mul(first, -1), s.startCap, s, cells);
    cap(pts_[m - 1], prev, s.endCap, s, cells);
  }
}

}  // namespace flash::raster
