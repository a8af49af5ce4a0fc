// Shape paths to per-style coverage.
#include "flash/raster/ShapeRaster.h"

#include <algorithm>
#include <cmath>

#include "flash/raster/Convert.h"

namespace flash::raster {

namespace {

bool finite(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.tx) && std::isfinite(m.ty);
}

Sampling samplingFor(Quality q) {
  switch (q) {
    case Quality::Low: return Sampling::Centre;
    case Quality::Medium: return Sampling::FourLines;
    default: return Sampling::Exact;
  }
}

}  // namespace

float ShapeRaster::strokeWidth(const LineStyle& style, const Matrix& m) {
  float scale;
  const float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
  if (style.noHScale && style.noVScale) {
    scale = 1.0f / 20;  // twips to pixels, whatever the transform says
  } else if (style.noHScale) {
    scale = sy;
  } else if (style.noVScale) {
    scale = sx;
  } else {
    scale = std::sqrt(std::fabs(m.det()));
  }
  float w = style.width * scale;
  return std::isfinite(w) ? std::max(w, 1.0f) : 1.0f;
}

// A pen of normal scaling is round in the shape's space, so a transform that stretches
// one way more than the other makes lines across that way thicker. The outline is built
// with the round pen in a space the same size on average (scaled by sqrt|det|) and mapped
// to the device. Hairlines (thinner than a pixel somewhere) keep their one-pixel pen.
float ShapeRaster::warpPen(const LineStyle& style, const Matrix& m, StrokeStyle& st) {
  if (style.noHScale || style.noVScale) return 1;
  const float e = (m.a + m.d) / 2, f = (m.a - m.d) / 2, g = (m.b + m.c) / 2,
              h = (m.b - m.c) / 2;
  const float q = std::hypot(e, h), r = std::hypot(f, g);
  const float big = q + r, small = std::fabs(q - r);
  if (!std::isfinite(big) || !(small > 0) || big - small <= 1e-3f * big) return 1;
  if (style.width * small < 1) return 1;
  const float s = std::sqrt(big * small);  // sqrt|det|
  st.warped = true;
  st.wa = m.a / s, st.wb = m.b / s, st.wc = m.c / s, st.wd = m.d / s;
  st.halfWidth = style.width * s * 0.5f;
  return big / s;  // how much wider the line gets across its most stretched direction
}

float ShapeRaster::pen(const LineStyle& style, const Matrix& m, StrokeStyle& st) {
  st = {};
  st.halfWidth = strokeWidth(style, m) * 0.5f;
  const float stretch = warpPen(style, m, st);
  st.startCap = style.startCap;
  st.endCap = style.endCap;
  st.join = style.join;
  st.miterLimit = style.miterLimit;
  return st.halfWidth * stretch *
         (style.join == JoinStyle::Miter && style.miterLimit > 1
              ? std::min(style.miterLimit, 1000.f) : 1.5f);
}

IRect ShapeRaster::cover(const RectF& b, float margin, const IRect& clip) {
  // NaN bounds give the whole clip rather than garbage; infinite or huge ones stop at its
  // far side before they are converted.
  auto lo = [](float v, int limit, int far) {
    return v > (float)limit ? clampToInt(std::floor(v), limit, far) : limit;
  };
  auto hi = [](float v, int limit, int far) {
    return v < (float)limit ? clampToInt(std::ceil(v), far, limit) : limit;
  };
  IRect r{lo(b.xmin - margin, clip.x0, clip.x1), lo(b.ymin - margin, clip.y0, clip.y1),
          hi(b.xmax + margin, clip.x1, clip.x0), hi(b.ymax + margin, clip.y1, clip.y0)};
  return r.intersect(clip);
}

void ShapeRaster::flattenGroup(const ShapeDef& shape, uint32_t group, const Matrix& m,
                               float tol, bool evenCurves, const RectF& cull) {
#if VELDRIN_CELLS_WIDE
  if (wideCpu()) {
    flattenGroupWide(shape, group, m, tol, evenCurves, cull);
    return;
  }
#endif
  flattenGroupIn(shape, group, m, tol, evenCurves, cull);
}

#if VELDRIN_CELLS_WIDE
VELDRIN_CELLS_WIDE_TARGET void ShapeRaster::flattenGroupWide(const ShapeDef& shape,
                                                             uint32_t group, const Matrix& m,
                                                             float tol, bool evenCurves,
                                                             const RectF& cull) {
  flattenGroupIn(shape, group, m, tol, evenCurves, cull);
}
#endif

[[gnu::always_inline]] inline void ShapeRaster::flattenGroupIn(const ShapeDef& shape,
                                                               uint32_t group, const Matrix& m,
                                                               float tol, bool evenCurves,
                                                               const RectF& cull) {
  points_.clear();
  contours_.clear();
  for (const Path& p : shape.paths) {
    if (p.styleGroup != group) continue;
    Contour c{(int)points_.size(), 0, p.fill0, p.fill1, p.line, {}};
    PointF cur = m.apply({(float)p.startX, (float)p.startY});
    points_.push_back(cur);
    for (const Edge& e : p.edges) {
      PointF end = m.apply({(float)e.x, (float)e.y});
      if (e.curve && evenCurves) {
        flattenQuadEven(cur, m.apply({(float)e.cx, (float)e.cy}), end, tol, cull, points_);
      } else if (e.curve) {
        flattenQuad(cur, m.apply({(float)e.cx, (float)e.cy}), end, tol, cull, points_);
      } else {
        points_.push_back(end);
      }
      cur = end;
    }
    c.end = (int)points_.size();
    c.box = {points_[c.begin].x, points_[c.begin].y, points_[c.begin].x, points_[c.begin].y};
    for (int i = c.begin + 1; i < c.end; ++i) {
      const PointF& q = points_[i];
      c.box.xmin = std::min(c.box.xmin, q.x);
      c.box.xmax = std::max(c.box.xmax, q.x);
      c.box.ymin = std::min(c.box.ymin, q.y);
      c.box.ymax = std::max(c.box.ymax, q.y);
    }
    contours_.push_back(c);
  }
}

void ShapeRaster::draw(const ShapeDef& shape, const Matrix& m, Quality quality,
                       const IRect& clip, StyleSink& sink, const IRect& window) {
  if (clip.empty() || clip.intersect(window).empty() || !finite(m)) return;
  const Sampling sampling = samplingFor(quality);
  // Without anti-aliasing every pixel centre near an edge flips with the chord error, so
  // curves are followed more closely than coverage needs, and the chords are chosen in the
  // shape's own space (a tenth of one of its pixels): a shape keeps its chords whatever
  // its size on the device, so small text follows its curves closely and a magnified
  // shape shows the same pieces magnified.
  float tol = quality == Quality::High ? 0.2f : 0.3f;
  if (sampling == Sampling::Centre) {
    const float perShapePixel = std::sqrt(std::fabs(m.det())) * 20;
    tol = std::isfinite(perShapePixel) ? std::clamp(0.1f * perShapePixel, 1e-3f, 1e4f) : 0.1f;
  }
  // Widest stroke of the shape decides how far outside the clip a curve can still matter.
  float margin = 2, reachAll = 0;
  for (const StyleGroup& g : shape.groups)
    for (const LineStyle& l : g.lines) {
      StrokeStyle probe;
      margin = std::max(margin, strokeWidth(l, m) * warpPen(l, m, probe));
      reachAll = std::max(reachAll, pen(l, m, probe) + 1);
    }
  RectF cull{clip.x0 - margin, clip.y0 - margin, clip.x1 + margin, clip.y1 + margin};
  // Rows outside the window are dropped whatever lies there, so a band of a frame lets the
  // curves that stay clear of its rows, by as far as any outline of theirs reaches, go as
  // chords too, and skips the outlines and fills that lie wholly above or below it.
  const float rowMargin = std::max(margin, reachAll);
  cull.ymin = std::max(cull.ymin, (float)window.y0 - rowMargin);
  cull.ymax = std::min(cull.ymax, (float)window.y1 + rowMargin);
  const float rowsLo = (float)window.y0 - 1, rowsHi = (float)window.y1 + 1;
  auto clearOfRows = [&](const RectF& b, float grow) {
    return b.ymax + grow < rowsLo || b.ymin - grow > rowsHi;  // NaN is never clear
  };

  for (uint32_t g = 0; g < shape.groups.size(); ++g) {
    const StyleGroup& group = shape.groups[g];
    flattenGroup(shape, g, m, tol, sampling == Sampling::Centre, cull);
    if (contours_.empty()) continue;

    const size_t nf = group.fills.size();
    used_.assign(nf + 1, 0);
    for (const Contour& c : contours_) {
      if (c.fill0 == c.fill1) continue;  // same style both sides: no boundary
      if (c.fill0 <= nf) used_[c.fill0] = 1;
      if (c.fill1 <= nf) used_[c.fill1] = 1;
    }
    for (size_t s = 1; s <= nf; ++s) {
      if (!used_[s]) continue;
      RectF box{INFINITY, INFINITY, -INFINITY, -INFINITY};
      for (const Contour& c : contours_) {
        if (c.fill0 == c.fill1 || (c.fill0 != s && c.fill1 != s)) continue;
        box = {std::min(box.xmin, c.box.xmin), std::min(box.ymin, c.box.ymin),
               std::max(box.xmax, c.box.xmax), std::max(box.ymax, c.box.ymax)};
      }
      const IRect area = cover(box, 1, clip);
      if (area.intersect(window).empty()) continue;
      cells_.reset(area, sampling, !shape.nonZeroWinding, window);
      for (const Contour& c : contours_) {
        if (c.fill0 == c.fill1 || clearOfRows(c.box, 0)) continue;
        const PointF* p = points_.data() + c.begin;
        if (c.fill1 == s) cells_.polyline(p, c.end - c.begin, false);
        if (c.fill0 == s) cells_.polyline(p, c.end - c.begin, true);
      }
      if (!cells_.empty()) sink.fill(cells_, group.fills[s - 1]);
    }

    const size_t nl = group.lines.size();
    for (size_t l = 1; l <= nl; ++l) {
      const LineStyle& ls = group.lines[l - 1];
      StrokeStyle st;
      const float reach = pen(ls, m, st);
      RectF box{INFINITY, INFINITY, -INFINITY, -INFINITY};
      for (const Contour& c : contours_) {
        if (c.line != l) continue;
        box = {std::min(box.xmin, c.box.xmin), std::min(box.ymin, c.box.ymin),
               std::max(box.xmax, c.box.xmax), std::max(box.ymax, c.box.ymax)};
      }
      const IRect area = cover(box, reach + 1, clip);
      if (area.intersect(window).empty()) continue;
      bool any = false;
      cells_.reset(area, sampling, false, window);
      for (size_t i = 0; i < contours_.size();) {
        if (contours_[i].line != l) {
          ++i;
          continue;
        }
        any = true;
        // Paths that continue one another are one line: they get joins, not caps.
        RectF chainBox = contours_[i].box;
        size_t j = i + 1;
        for (; j < contours_.size() && contours_[j].line == l; ++j) {
          const PointF& a = points_[contours_[j - 1].end - 1];
          const PointF& b = points_[contours_[j].begin];
          if (a.x != b.x || a.y != b.y) break;
          const RectF& cb = contours_[j].box;
          chainBox = {std::min(chainBox.xmin, cb.xmin), std::min(chainBox.ymin, cb.ymin),
                      std::max(chainBox.xmax, cb.xmax), std::max(chainBox.ymax, cb.ymax)};
        }
        if (clearOfRows(chainBox, reach + 1)) {
          i = j;
          continue;
        }
        chain_.assign(points_.begin() + contours_[i].begin, points_.begin() + contours_[i].end);
        for (size_t k = i + 1; k < j; ++k)
          chain_.insert(chain_.end(), points_.begin() + contours_[k].begin + 1,
                        points_.begin() + contours_[k].end);
        const bool closed = chain_.size() > 2 && !ls.noClose &&
                            chain_.front().x == chain_.back().x &&
                            chain_.front().y == chain_.back().y;
        stroker_.stroke(chain_.data(), (int)chain_.size(), closed, st, cells_);
        i = j;
      }
      if (any && !cells_.empty()) sink.line(cells_, ls);
    }
  }
}

}  // namespace flash::raster
