/*
 * Turns host font faces into glyph shapes and per-face glyph sets for text layout. normalName
 * canonicalises a movie's font name. outlineShape converts a host outline's move, line, quadratic
 * and cubic steps into closed single-fill paths, splitting each cubic into quadratics. A
 * DeviceFont loads glyphs on first request from its face, or else from a shared fallback face,
 * into a FontChar, and separately keeps each glyph's exact advance for pixel-grid spacing.
 * DeviceFonts caches one DeviceFont per normalised name and style.
 */
#include "flash/DeviceFonts.h"

#include <algorithm>
#include <cmath>

namespace flash {

bool fontHasOutlines(const FontChar& f) {
  // Null glyph slots are skipped.
  for (const auto& g : f.glyphs)
    if (g && !g->paths.empty()) return true;
  return false;
}

namespace {

// Cuts at the first NUL, trims spaces and tabs at both ends and lowercases ASCII only, so "  Arial
// \0x" becomes "arial".
std::string normalName(const std::string& name) {
  std::string s = name.substr(0, name.find('\0'));  // DefineFontInfo names may end in NUL
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t b = s.find_first_not_of(" \t");
  s = b == std::string::npos ? "" : s.substr(b);
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
  return s;
}

// The clamp keeps the rounded value inside int32 range.
int32_t clampUnit(float v) { return (int32_t)std::lround(std::clamp(v, -1e8f, 1e8f)); }

}  // namespace

std::shared_ptr<const ShapeDef> outlineShape(const HostOutline& o, float scale) {
  // A single group with one default fill; every path fills with it through fill1.
  auto def = std::make_shared<ShapeDef>();
  def->nonZeroWinding = true;  // host outlines may overlap (composite and variable glyphs)
  StyleGroup g;
  g.fills.push_back(FillStyle{});
  def->groups.push_back(g);
  // Starts inverted so the first grow sets each bound.
  int32_t xmin = INT32_MAX, ymin = INT32_MAX, xmax = INT32_MIN, ymax = INT32_MIN;
  auto grow = [&](int32_t x, int32_t y) {
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
  };
  // The current point in unscaled face units; a cubic needs its unscaled start.
  float px = 0, py = 0;
  Path* cur = nullptr;
  auto line = [&](float x, float y) {
    Edge e;
    e.x = clampUnit(x * scale);
    e.y = clampUnit(y * scale);
    grow(e.x, e.y);
    cur->edges.push_back(e);
  };
  auto quad = [&](float cx, float cy, float x, float y) {
    Edge e;
    e.curve = true;
    e.cx = clampUnit(cx * scale);
    e.cy = clampUnit(cy * scale);
    e.x = clampUnit(x * scale);
    e.y = clampUnit(y * scale);
    grow(e.cx, e.cy);
    grow(e.x, e.y);
    cur->edges.push_back(e);
  };
  // Adds a straight edge back to the start when the contour is open, so the fill is closed.
  auto close = [&] {
    if (cur && !cur->edges.empty()) {
      const Edge& last = cur->edges.back();
      if (last.x != cur->startX || last.y != cur->startY)
        cur->edges.push_back(Edge{false, 0, 0, cur->startX, cur->startY});
    }
  };
  for (const HostOutline::Step& s : o.steps) {
    // A drawing step with no path open starts one at the current point, (0,0) at first, and is
    // then drawn.
    if (s.op == HostOutline::Op::Move || !cur) {
      close();
      Path p;
      p.fill1 = 1;
      p.startX = clampUnit((s.op == HostOutline::Op::Move ? s.x : px) * scale);
      p.startY = clampUnit((s.op == HostOutline::Op::Move ? s.y : py) * scale);
      grow(p.startX, p.startY);
      def->paths.push_back(p);
      cur = &def->paths.back();
      if (s.op == HostOutline::Op::Move) {
        px = s.x;
        py = s.y;
        continue;
      }
    }
    switch (s.op) {
      case HostOutline::Op::Move: break;
      case HostOutline::Op::Line: line(s.x, s.y); break;
      case HostOutline::Op::Quad: quad(s.x1, s.y1, s.x, s.y); break;
      // Each control point averages the tangent lines extended from both span ends. With x
      // controls 0,1,2,3 the slope is always 3; span 0 gives (0+0.375+0.75−0.375)/2 = 0.375, the
      // midpoint, so a straight cubic stays straight.
      case HostOutline::Op::Cubic: {
        // Four quadratic pieces; each piece's control point is the usual mid-point estimate.
        float x0 = px, y0 = py;
        auto at = [&](float t, float a, float b, float c, float d) {
          float u = 1 - t;
          return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
        };
        auto slope = [&](float t, float a, float b, float c, float d) {
          float u = 1 - t;
          return 3 * (u * u * (b - a) + 2 * u * t * (c - b) + t * t * (d - c));
        };
        for (int k = 0; k < 4; ++k) {
          float t0 = k / 4.0f, t1 = (k + 1) / 4.0f, h = (t1 - t0) / 2;
          float ax = at(t0, x0, s.x1, s.x2, s.x), ay = at(t0, y0, s.y1, s.y2, s.y);
          float bx = at(t1, x0, s.x1, s.x2, s.x), by = at(t1, y0, s.y1, s.y2, s.y);
          float cx = (ax + h * slope(t0, x0, s.x1, s.x2, s.x) + bx -
                      h * slope(t1, x0, s.x1, s.x2, s.x)) / 2;
          float cy = (ay + h * slope(t0, y0, s.y1, s.y2, s.y) + by -
                      h * slope(t1, y0, s.y1, s.y2, s.y)) / 2;
          quad(cx, cy, bx, by);
        }
        break;
      }
    }
    // For every op, x and y are the step's end point.
    px = s.x;
    py = s.y;
  }
  close();
  // Paths opened by a lone Move have no edges.
  std::erase_if(def->paths, [](const Path& p) { return p.edges.empty(); });
  if (def->paths.empty()) xmin = ymin = xmax = ymax = 0;
  def->bounds = def->edgeBounds = RectTw{xmin, xmax, ymin, ymax};
  return def;
}

DeviceFont::DeviceFont(std::unique_ptr<HostFace> face, HostFace* fallback)
    : face_(std::move(face)), fallback_(fallback) {
  font_.id = 0;
  const float upm = face_->unitsPerEm();
  // A non-finite size gives 2048. Otherwise, inside [1, 65536], s is 1 and the metrics stay in the
  // face's own units.
  em_ = std::isfinite(upm) ? std::clamp(upm, 1.0f, 65536.0f) : 2048;
  font_.emSize = em_;
  font_.hasLayout = true;
  const float s = em_ / std::max(1.0f, upm);
  font_.ascent = (int)std::lround(face_->ascent() * s);
  font_.descent = (int)std::lround(face_->descent() * s);
  font_.leading = (int)std::lround(face_->leading() * s);
  const double em = std::max(1.0f, face_->unitsPerEm());
  ascent_ = face_->ascent() / em;
  descent_ = face_->descent() / em;
}

float DeviceFont::advance(int glyph, float height) const {
  if (glyph < 0 || (size_t)glyph >= advances_.size()) return 0;
  const auto& [units, em] = advances_[glyph];
  // The system sets device text on the pixel grid: each glyph advances a whole number of
  // pixels at the text's size. Worked out from the face's own units so that an advance
  // close to a half pixel is not pushed across by a rounded copy.
  const double px = units * height / em / 20;
  // Example: 1229 units, em 2048, 240 twips gives 7.2 px, which rounds to 7 px, or 140 twips.
  return std::isfinite(px) ? (float)(20 * std::round(std::clamp(px, -1e6, 1e6))) : 0;
}

int DeviceFont::glyphFor(char32_t c) {
  auto it = font_.glyphOfCode.find((uint32_t)c);
  if (it != font_.glyphOfCode.end()) return it->second;
  // Misses are remembered so the host is asked once. The cap keeps indices within the uint16_t
  // that glyphOfCode stores.
  if (missing_.count((uint32_t)c) || font_.glyphs.size() >= 60000) return -1;
  HostGlyph g;
  HostFace* from = face_.get();
  if (!face_->glyph(c, g)) {
    // Clears anything a failed lookup left behind before trying the fallback.
    g = HostGlyph{};
    from = fallback_ && fallback_->glyph(c, g) ? fallback_ : nullptr;
  }
  if (!from) {
    missing_[(uint32_t)c] = 1;
    return -1;
  }
  // A fallback face's glyphs are brought to this face's em.
  const float s = em_ / std::max(1.0f, from->unitsPerEm());
  int index = (int)font_.glyphs.size();
  font_.glyphs.push_back(outlineShape(g.outline, s));
  font_.codes.push_back((uint16_t)std::min<uint32_t>(c, 0xFFFF));
  // The FontChar copy is rounded and clamped to int16. advances_ keeps the source face's units and
  // em, which advance() uses.
  font_.advances.push_back((int16_t)std::clamp<long>(std::lround(g.advance * s), -32768, 32767));
  const float adv = std::isfinite(g.advance) ? std::clamp(g.advance, -1e6f, 1e6f) : 0;
  advances_.emplace_back(adv, std::max(1.0f, from->unitsPerEm()));
  font_.glyphOfCode[(uint32_t)c] = (uint16_t)index;
  return index;
}

float DeviceFont::kerning(char32_t left, char32_t right) const {
  // Always divides by this face's em, even for a glyph that came from the fallback.
  return face_->kerning(left, right) / std::max(1.0f, face_->unitsPerEm());
}

std::unique_ptr<HostFace> DeviceFonts::open(const std::string& name, bool bold, bool italic) {
  if (name == "_sans") return host_->openGeneric(GenericFont::Sans, bold, italic);
  if (name == "_serif") return host_->openGeneric(GenericFont::Serif, bold, italic);
  if (name == "_typewriter") return host_->openGeneric(GenericFont::Typewriter, bold, italic);
  if (!name.empty())
    if (auto f = host_->openFace(name, bold, italic)) return f;
  // An empty or unknown name falls back to the generic sans.
  return host_->openGeneric(GenericFont::Sans, bold, italic);
}

DeviceFont* DeviceFonts::font(const std::string& rawName, bool bold, bool italic) {
  if (!host_) return nullptr;
  std::string name = normalName(rawName);
  auto key = std::make_tuple(name, bold, italic);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second.get();
  if (fonts_.size() >= 256) return nullptr;  // a movie naming endless faces
  // The slot is made before opening, so a failed open leaves a null entry. Later calls return null
  // at once, and the entry counts toward the 256 cap.
  std::unique_ptr<DeviceFont>& slot = fonts_[key];
  std::unique_ptr<HostFace> face = open(name, bold, italic);
  if (!face) return nullptr;
  auto& cn = chinese_[{bold, italic}];
  // One Chinese face per bold and italic pair, owned here and shared by raw pointer; a failed open
  // is retried next time.
  if (!cn) cn = host_->openGeneric(GenericFont::Chinese, bold, italic);
  slot = std::make_unique<DeviceFont>(std::move(face), cn.get());
  return slot.get();
}

}  // namespace flash
