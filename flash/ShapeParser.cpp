#include "flash/ShapeParser.h"

#include <algorithm>
#include <cmath>

namespace flash {
namespace {

int32_t clampPos(int64_t v) {
  return (int32_t)std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2);
}

void readGradient(Reader& r, int shapeVersion, FillStyle& f) {
  r.align();
  uint8_t head = r.u8();
  f.spread = (SpreadMode)std::min<int>((head >> 6) & 3, 2);
  f.interpolation = ((head >> 4) & 3) == 1 ? InterpolationMode::Linear : InterpolationMode::Normal;
  int n = head & 15;
  f.stops.clear();
  for (int i = 0; i < n; ++i) {
    GradientStop s;
    s.ratio = r.u8();
    s.color = shapeVersion >= 3 ? r.rgba() : r.rgb();
    f.stops.push_back(s);
  }
}

LineStyle readLineStyle(Reader& r, int shapeVersion) {
  LineStyle l;
  l.width = r.u16();
  if (shapeVersion < 4) {
    l.color = shapeVersion >= 3 ? r.rgba() : r.rgb();
    return l;
  }
  l.startCap = (CapStyle)std::min<uint32_t>(r.ubits(2), 2);
  l.join = (JoinStyle)std::min<uint32_t>(r.ubits(2), 2);
  l.hasFill = r.flag();
  l.noHScale = r.flag();
  l.noVScale = r.flag();
  l.pixelHinting = r.flag();
  r.ubits(5);
  l.noClose = r.flag();
  l.endCap = (CapStyle)std::min<uint32_t>(r.ubits(2), 2);
  r.align();
  if (l.join == JoinStyle::Miter) l.miterLimit = r.fixed8();
  if (l.hasFill) {
    l.fill = readFillStyle(r, shapeVersion);
    l.color = l.fill.kind == FillStyle::Kind::Solid ? l.fill.color : RGBA{0, 0, 0, 255};
  } else {
    l.color = r.rgba();
  }
  return l;
}

size_t readCount(Reader& r, bool extended) {
  size_t n = r.u8();
  if (n == 0xFF && extended) n = r.u16();
  return n;
}

}  // namespace

FillStyle readFillStyle(Reader& r, int shapeVersion) {
  FillStyle f;
  uint8_t type = r.u8();
  switch (type) {
    case 0x00:
      f.kind = FillStyle::Kind::Solid;
      f.color = shapeVersion >= 3 ? r.rgba() : r.rgb();
      break;
    case 0x10:
    case 0x12:
    case 0x13:
      f.kind = type == 0x10   ? FillStyle::Kind::LinearGradient
               : type == 0x12 ? FillStyle::Kind::RadialGradient
                              : FillStyle::Kind::FocalGradient;
      f.matrix = r.matrix();
      readGradient(r, shapeVersion, f);
      if (type == 0x13) f.focal = std::clamp(r.fixed8(), -1.0f, 1.0f);
      if (f.stops.empty()) {  // Flash fills a gradient without stops with solid black
        f = FillStyle{};
        f.color = RGBA{0, 0, 0, 255};
      }
      break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
      f.kind = FillStyle::Kind::Bitmap;
      f.bitmapId = r.u16();
      f.matrix = r.matrix();
      f.bitmapRepeat = type == 0x40 || type == 0x42;
      f.bitmapSmooth = type == 0x40 || type == 0x41;
      break;
    default:
      Reader::fail("unknown fill style type");
  }
  return f;
}

void readFillStyles(Reader& r, int shapeVersion, std::vector<FillStyle>& out) {
  size_t n = readCount(r, shapeVersion >= 2);
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n; ++i) out.push_back(readFillStyle(r, shapeVersion));
}

void readLineStyles(Reader& r, int shapeVersion, std::vector<LineStyle>& out) {
  size_t n = readCount(r, true);
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n; ++i) out.push_back(readLineStyle(r, shapeVersion));
}

void readShapeRecords(Reader& r, int shapeVersion, bool withStyles, ParsedShape& shape,
                      const Limits& limits) {
  r.align();
  int fillBits = (int)r.ubits(4);
  int lineBits = (int)r.ubits(4);
  int64_t x = 0, y = 0;
  while (true) {
    if (shape.records.size() >= limits.maxEdgesPerShape)
      Reader::fail("shape has more edges than the budget allows");
    bool isEdge = r.flag();
    if (!isEdge) {
      uint32_t flags = r.ubits(5);
      if (flags == 0) break;  // end of shape
      ShapeRecord rec;
      rec.type = ShapeRecord::Type::StyleChange;
      if (flags & 1) {
        int n = (int)r.ubits(5);
        rec.hasMove = true;
        rec.moveX = r.sbits(n);
        rec.moveY = r.sbits(n);
        x = rec.moveX;
        y = rec.moveY;
      }
      if (flags & 2) {
        rec.hasFill0 = true;
        rec.fill0 = r.ubits(fillBits);
      }
      if (flags & 4) {
        rec.hasFill1 = true;
        rec.fill1 = r.ubits(fillBits);
      }
      if (flags & 8) {
        rec.hasLine = true;
        rec.line = r.ubits(lineBits);
      }
      if ((flags & 16) && withStyles && shapeVersion >= 2) {
        rec.newStyles = true;
        StyleGroup g;
        readFillStyles(r, shapeVersion, g.fills);
        readLineStyles(r, shapeVersion, g.lines);
        shape.groups.push_back(std::move(g));
        r.align();
        fillBits = (int)r.ubits(4);
        lineBits = (int)r.ubits(4);
      }
      shape.records.push_back(rec);
      continue;
    }
    ShapeRecord e;
    bool straight = r.flag();
    int n = (int)r.ubits(4) + 2;
    if (straight) {
      int32_t dx = 0, dy = 0;
      if (r.flag()) {
        dx = r.sbits(n);
        dy = r.sbits(n);
      } else if (r.flag()) {
        dy = r.sbits(n);
      } else {
        dx = r.sbits(n);
      }
      x = clampPos(x + dx);
      y = clampPos(y + dy);
    } else {
      int32_t cdx = r.sbits(n), cdy = r.sbits(n);
      int32_t adx = r.sbits(n), ady = r.sbits(n);
      e.curve = true;
      e.cx = clampPos(x + cdx);
      e.cy = clampPos(y + cdy);
      x = clampPos((int64_t)e.cx + adx);
      y = clampPos((int64_t)e.cy + ady);
    }
    e.x = (int32_t)x;
    e.y = (int32_t)y;
    shape.records.push_back(e);
  }
  r.align();
}

void buildPaths(const std::vector<StyleGroup>& groups, const std::vector<ShapeRecord>& records,
                ShapeDef& out) {
  out.paths.clear();
  uint32_t group = 0;
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  int32_t x = 0, y = 0;
  Path cur;
  auto valid = [&](uint32_t idx, bool isLine) -> uint32_t {
    if (group >= groups.size()) return 0;
    size_t n = isLine ? groups[group].lines.size() : groups[group].fills.size();
    return idx <= n ? idx : 0;
  };
  auto flush = [&] {
    if (!cur.edges.empty()) out.paths.push_back(std::move(cur));
    cur = Path{};
    cur.startX = x;
    cur.startY = y;
    cur.fill0 = fill0;
    cur.fill1 = fill1;
    cur.line = line;
    cur.styleGroup = group;
  };
  flush();
  for (const ShapeRecord& r : records) {
    if (r.type == ShapeRecord::Type::StyleChange) {
      if (r.newStyles) {
        if (group + 1 < groups.size()) ++group;
        fill0 = fill1 = line = 0;
      }
      if (r.hasMove) {
        x = r.moveX;
        y = r.moveY;
      }
      if (r.hasFill0) fill0 = valid(r.fill0, false);
      if (r.hasFill1) fill1 = valid(r.fill1, false);
      if (r.hasLine) line = valid(r.line, true);
      flush();
      continue;
    }
    Edge e;
    e.curve = r.curve;
    e.cx = r.cx;
    e.cy = r.cy;
    e.x = r.x;
    e.y = r.y;
    cur.edges.push_back(e);
    x = r.x;
    y = r.y;
  }
  flush();
}

std::unique_ptr<ShapeChar> parseDefineShape(Reader& r, int version, const Limits& limits) {
  auto ch = std::make_unique<ShapeChar>();
  ch->id = r.u16();
  auto def = std::make_shared<ShapeDef>();
  def->bounds = r.rect();
  def->edgeBounds = def->bounds;
  if (version >= 4) {
    def->edgeBounds = r.rect();
    uint8_t flags = r.u8();
    def->nonZeroWinding = (flags & 4) != 0;
  }
  ParsedShape ps;
  ps.groups.emplace_back();
  readFillStyles(r, version, ps.groups[0].fills);
  readLineStyles(r, version, ps.groups[0].lines);
  readShapeRecords(r, version, true, ps, limits);
  def->groups = std::move(ps.groups);
  buildPaths(def->groups, ps.records, *def);
  ch->shape = std::move(def);
  return ch;
}

std::shared_ptr<ShapeDef> parseGlyphShape(Reader& r, const Limits& limits) {
  ParsedShape ps;
  ps.groups.emplace_back();
  FillStyle f;
  f.kind = FillStyle::Kind::Solid;
  f.color = RGBA{0, 0, 0, 255};
  ps.groups[0].fills.push_back(f);
  readShapeRecords(r, 1, false, ps, limits);
  auto def = std::make_shared<ShapeDef>();
  def->groups = std::move(ps.groups);
  // Glyphs have no line styles: a stray line index would draw nothing anyway.
  buildPaths(def->groups, ps.records, *def);
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  auto add = [&](int32_t x, int32_t y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  };
  for (const Path& p : def->paths) {
    add(p.startX, p.startY);
    for (const Edge& e : p.edges) {
      if (e.curve) add(e.cx, e.cy);
      add(e.x, e.y);
    }
  }
  if (x0 <= x1) def->bounds = RectTw{x0, x1, y0, y1};
  def->edgeBounds = def->bounds;
  return def;
}

// ---- Morph shapes -----------------------------------------------------------------------

namespace {

void readMorphGradient(Reader& r, FillStyle& s, FillStyle& e) {
  uint8_t head = r.u8();
  s.spread = e.spread = (SpreadMode)std::min<int>((head >> 6) & 3, 2);
  s.interpolation = e.interpolation =
      ((head >> 4) & 3) == 1 ? InterpolationMode::Linear : InterpolationMode::Normal;
  int n = head & 15;
  for (int i = 0; i < n; ++i) {
    GradientStop a, b;
    a.ratio = r.u8();
    a.color = r.rgba();
    b.ratio = r.u8();
    b.color = r.rgba();
    s.stops.push_back(a);
    e.stops.push_back(b);
  }
}

MorphFill readMorphFill(Reader& r) {
  MorphFill m;
  FillStyle& s = m.start;
  FillStyle& e = m.end;
  uint8_t type = r.u8();
  switch (type) {
    case 0x00:
      s.kind = e.kind = FillStyle::Kind::Solid;
      s.color = r.rgba();
      e.color = r.rgba();
      break;
    case 0x10:
    case 0x12:
    case 0x13:
      s.kind = e.kind = type == 0x10   ? FillStyle::Kind::LinearGradient
                        : type == 0x12 ? FillStyle::Kind::RadialGradient
                                       : FillStyle::Kind::FocalGradient;
      s.matrix = r.matrix();
      e.matrix = r.matrix();
      readMorphGradient(r, s, e);
      if (type == 0x13) {
        s.focal = std::clamp(r.fixed8(), -1.0f, 1.0f);
        e.focal = std::clamp(r.fixed8(), -1.0f, 1.0f);
      }
      break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
      s.kind = e.kind = FillStyle::Kind::Bitmap;
      s.bitmapId = e.bitmapId = r.u16();
      s.matrix = r.matrix();
      e.matrix = r.matrix();
      s.bitmapRepeat = e.bitmapRepeat = type == 0x40 || type == 0x42;
      s.bitmapSmooth = e.bitmapSmooth = type == 0x40 || type == 0x41;
      break;
    default:
      Reader::fail("unknown morph fill style type");
  }
  return m;
}

MorphLine readMorphLine(Reader& r, int version) {
  MorphLine m;
  m.start.width = r.u16();
  m.end.width = r.u16();
  if (version < 2) {
    m.start.color = r.rgba();
    m.end.color = r.rgba();
    return m;
  }
  LineStyle& s = m.start;
  s.startCap = (CapStyle)std::min<uint32_t>(r.ubits(2), 2);
  s.join = (JoinStyle)std::min<uint32_t>(r.ubits(2), 2);
  s.hasFill = r.flag();
  s.noHScale = r.flag();
  s.noVScale = r.flag();
  s.pixelHinting = r.flag();
  r.ubits(5);
  s.noClose = r.flag();
  s.endCap = (CapStyle)std::min<uint32_t>(r.ubits(2), 2);
  r.align();
  if (s.join == JoinStyle::Miter) s.miterLimit = r.fixed8();
  uint16_t endWidth = m.end.width;
  m.end = m.start;
  m.end.width = endWidth;
  if (s.hasFill) {
    MorphFill f = readMorphFill(r);
    m.start.fill = f.start;
    m.end.fill = f.end;
    if (f.start.kind == FillStyle::Kind::Solid) {
      m.start.color = f.start.color;
      m.end.color = f.end.color;
    }
  } else {
    m.start.color = r.rgba();
    m.end.color = r.rgba();
  }
  return m;
}

float lerpf(float a, float b, float t) { return a + (b - a) * t; }
int32_t lerpi(int32_t a, int32_t b, float t) {
  return (int32_t)std::lround(a + ((double)b - a) * t);
}
uint8_t lerp8(uint8_t a, uint8_t b, float t) { return (uint8_t)std::lround(a + (b - a) * t); }
RGBA lerpc(RGBA a, RGBA b, float t) {
  return {lerp8(a.r, b.r, t), lerp8(a.g, b.g, t), lerp8(a.b, b.b, t), lerp8(a.a, b.a, t)};
}
Matrix lerpm(const Matrix& a, const Matrix& b, float t) {
  return {lerpf(a.a, b.a, t), lerpf(a.b, b.b, t),   lerpf(a.c, b.c, t),
          lerpf(a.d, b.d, t), lerpf(a.tx, b.tx, t), lerpf(a.ty, b.ty, t)};
}
RectTw lerpr(const RectTw& a, const RectTw& b, float t) {
  return {lerpi(a.xmin, b.xmin, t), lerpi(a.xmax, b.xmax, t), lerpi(a.ymin, b.ymin, t),
          lerpi(a.ymax, b.ymax, t)};
}

FillStyle lerpFill(const FillStyle& a, const FillStyle& b, float t) {
  FillStyle f = a;
  f.color = lerpc(a.color, b.color, t);
  f.matrix = lerpm(a.matrix, b.matrix, t);
  f.focal = lerpf(a.focal, b.focal, t);
  size_t n = std::min(a.stops.size(), b.stops.size());
  f.stops.resize(n);
  for (size_t i = 0; i < n; ++i) {
    f.stops[i].ratio = lerp8(a.stops[i].ratio, b.stops[i].ratio, t);
    f.stops[i].color = lerpc(a.stops[i].color, b.stops[i].color, t);
  }
  return f;
}

}  // namespace

std::unique_ptr<MorphChar> parseDefineMorphShape(Reader& r, int version, const Limits& limits) {
  auto m = std::make_unique<MorphChar>();
  m->id = r.u16();
  m->startBounds = r.rect();
  m->endBounds = r.rect();
  m->startEdgeBounds = m->startBounds;
  m->endEdgeBounds = m->endBounds;
  if (version >= 2) {
    m->startEdgeBounds = r.rect();
    m->endEdgeBounds = r.rect();
    r.u8();
  }
  uint32_t offset = r.u32();
  size_t endStart = r.pos() + offset;
  size_t nf = readCount(r, true);
  for (size_t i = 0; i < nf; ++i) m->fills.push_back(readMorphFill(r));
  size_t nl = readCount(r, true);
  for (size_t i = 0; i < nl; ++i) m->lines.push_back(readMorphLine(r, version));
  ParsedShape start;
  readShapeRecords(r, 3, false, start, limits);
  m->startRecords = std::move(start.records);
  // The offset says where the end edges begin; trust it when it points inside the tag.
  if (offset != 0 && endStart >= r.pos() && endStart < r.size()) r.skip(endStart - r.pos());
  ParsedShape end;
  if (!r.atEnd()) readShapeRecords(r, 3, false, end, limits);
  m->endRecords = std::move(end.records);
  return m;
}

std::shared_ptr<const ShapeDef> morphShapeAt(const MorphChar& m, uint16_t ratio, size_t cacheCap) {
  auto it = m.cache.find(ratio);
  if (it != m.cache.end()) return it->second;
  float t = ratio / 65535.0f;
  auto def = std::make_shared<ShapeDef>();
  def->bounds = lerpr(m.startBounds, m.endBounds, t);
  def->edgeBounds = lerpr(m.startEdgeBounds, m.endEdgeBounds, t);
  StyleGroup g;
  for (const MorphFill& f : m.fills) g.fills.push_back(lerpFill(f.start, f.end, t));
  for (const MorphLine& l : m.lines) {
    LineStyle s = l.start;
    s.width = (uint16_t)lerpi(l.start.width, l.end.width, t);
    s.color = lerpc(l.start.color, l.end.color, t);
    if (s.hasFill) s.fill = lerpFill(l.start.fill, l.end.fill, t);
    g.lines.push_back(std::move(s));
  }
  def->groups.push_back(std::move(g));

  // Walk both record lists together. Edges pair up one to one (a straight edge facing a
  // curve becomes a curve with its control point at its middle); style changes come from
  // the start shape, and a move in only one of the shapes moves the pen of that one.
  std::vector<ShapeRecord> out;
  const auto& S = m.startRecords;
  const auto& E = m.endRecords;
  size_t i = 0, j = 0;
  int32_t sx = 0, sy = 0, ex = 0, ey = 0;
  using T = ShapeRecord::Type;
  while (i < S.size()) {
    const ShapeRecord& s = S[i];
    if (s.type == T::StyleChange) {
      ShapeRecord o = s;
      if (j < E.size() && E[j].type == T::StyleChange) {
        if (E[j].hasMove) {
          ex = E[j].moveX;
          ey = E[j].moveY;
        }
        bool moved = s.hasMove || E[j].hasMove;
        ++j;
        if (s.hasMove) {
          sx = s.moveX;
          sy = s.moveY;
        }
        o.hasMove = moved;
      } else if (s.hasMove) {
        sx = s.moveX;
        sy = s.moveY;
      }
      if (o.hasMove) {
        o.moveX = lerpi(sx, ex, t);
        o.moveY = lerpi(sy, ey, t);
      }
      out.push_back(o);
      ++i;
      continue;
    }
    // s is an edge: let the end shape's own moves happen first.
    while (j < E.size() && E[j].type == T::StyleChange) {
      if (E[j].hasMove) {
        ex = E[j].moveX;
        ey = E[j].moveY;
        ShapeRecord mv;
        mv.type = T::StyleChange;
        mv.hasMove = true;
        mv.moveX = lerpi(sx, ex, t);
        mv.moveY = lerpi(sy, ey, t);
        out.push_back(mv);
      }
      ++j;
    }
    if (j >= E.size()) break;  // the end shape has fewer edges: stop (damaged morph)
    const ShapeRecord& e = E[j];
    auto ctrl = [](const ShapeRecord& r, int32_t px, int32_t py, int32_t& cx, int32_t& cy) {
      if (r.curve) {
        cx = r.cx;
        cy = r.cy;
      } else {
        cx = (int32_t)(((int64_t)px + r.x) / 2);
        cy = (int32_t)(((int64_t)py + r.y) / 2);
      }
    };
    ShapeRecord o;
    o.type = T::Edge;
    o.curve = s.curve || e.curve;
    if (o.curve) {
      int32_t scx, scy, ecx, ecy;
      ctrl(s, sx, sy, scx, scy);
      ctrl(e, ex, ey, ecx, ecy);
      o.cx = lerpi(scx, ecx, t);
      o.cy = lerpi(scy, ecy, t);
    }
    o.x = lerpi(s.x, e.x, t);
    o.y = lerpi(s.y, e.y, t);
    out.push_back(o);
    sx = s.x;
    sy = s.y;
    ex = e.x;
    ey = e.y;
    ++i;
    ++j;
  }
  buildPaths(def->groups, out, *def);
  if (m.cache.size() >= cacheCap) m.cache.clear();
  m.cache.emplace(ratio, def);
  return def;
}

}  // namespace flash
