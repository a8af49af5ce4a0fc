#include "flash/render/DisplayRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "flash/DeviceFonts.h"
#include "flash/ShapeParser.h"
#include "flash/TextLayout.h"
#include "flash/render/Filters.h"
#include "flash/video/VideoPlayback.h"

namespace flash {

Matrix viewMatrix(const RectTw& stage, int width, int height, int zoomPercent) {
  float sw = (stage.xmax - stage.xmin) / 20.0f;
  float sh = (stage.ymax - stage.ymin) / 20.0f;
  float s = 1;
  if (sw > 0 && sh > 0 && width > 0 && height > 0) s = std::min(width / sw, height / sh);
  if (zoomPercent > 0) s *= 100.0f / zoomPercent;
  float cx = (stage.xmin + stage.xmax) / 2.0f;
  float cy = (stage.ymin + stage.ymax) / 2.0f;
  return Matrix::translate(width / 2.0f, height / 2.0f) * Matrix::scale(s / 20, s / 20) *
         Matrix::translate(-cx, -cy);
}

namespace {

// Nested scales can overflow float. A transform this large maps any twip coordinate (at
// most 2^31) far beyond every surface, and applying it could overflow to infinity.
bool finite(const Matrix& m) {
  const float lim = 1e20f;  // |component| < lim keeps lim * 2^31 well inside float range
  auto ok = [lim](float v) { return std::fabs(v) < lim; };  // false for NaN and inf too
  return ok(m.a) && ok(m.b) && ok(m.c) && ok(m.d) && ok(m.tx) && ok(m.ty);
}

// A placement's transform within its parent's: the combined translation lands on a whole
// twip of the device, as the format's matrices keep their translation in whole twips, so
// an edge that the scales put a hair from a pixel centre falls where the twip puts it.
Matrix placed(const Matrix& parentM, const Matrix& own) {
  Matrix m = parentM * own;
  m.tx = std::nearbyint(m.tx * 20) / 20;
  m.ty = std::nearbyint(m.ty * 20) / 20;
  return m;
}

std::shared_ptr<const ShapeDef> bitmapShape(const BitmapChar& b) {
  if (b.asShape) return b.asShape;
  auto def = std::make_shared<ShapeDef>();
  int w = b.bitmap ? b.bitmap->width * 20 : 0;
  int h = b.bitmap ? b.bitmap->height * 20 : 0;
  def->bounds = def->edgeBounds = RectTw{0, w, 0, h};
  StyleGroup g;
  FillStyle f;
  f.kind = FillStyle::Kind::Bitmap;
  f.bitmapId = b.id;
  f.bitmap = b.bitmap;
  f.matrix = Matrix::scale(20, 20);
  f.bitmapRepeat = false;
  f.bitmapSmooth = false;
  g.fills.push_back(f);
  def->groups.push_back(g);
  Path p;
  p.fill1 = 1;
  p.edges = {Edge{false, 0, 0, w, 0}, Edge{false, 0, 0, w, h}, Edge{false, 0, 0, 0, h},
             Edge{false, 0, 0, 0, 0}};
  def->paths.push_back(p);
  b.asShape = def;
  return def;
}

void addRect(ShapeDef& def, uint32_t fill, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Path p;
  p.startX = x0;
  p.startY = y0;
  p.fill1 = fill;
  p.edges = {Edge{false, 0, 0, x1, y0}, Edge{false, 0, 0, x1, y1}, Edge{false, 0, 0, x0, y1},
             Edge{false, 0, 0, x0, y0}};
  def.paths.push_back(p);
}

// Edit-text border: white background, black hairline frame, as Flash draws it.
std::shared_ptr<ShapeDef> borderShape(const RectTw& r, bool fill = true, RGBA fillColor = {255, 255, 255, 255},
                                       bool line = true, RGBA lineColor = {0, 0, 0, 255}) {
  auto def = std::make_shared<ShapeDef>();
  def->bounds = def->edgeBounds = r;
  StyleGroup g;
  FillStyle f;
  f.color = fillColor;
  if (fill) g.fills.push_back(f);
  LineStyle l;
  l.width = 0;
  l.color = lineColor;
  if (line) g.lines.push_back(l);
  def->groups.push_back(g);
  Path p;
  p.startX = r.xmin;
  p.startY = r.ymin;
  p.fill1 = fill ? 1 : 0;
  p.line = line ? 1 : 0;
  p.edges = {Edge{false, 0, 0, r.xmax, r.ymin}, Edge{false, 0, 0, r.xmax, r.ymax},
             Edge{false, 0, 0, r.xmin, r.ymax}, Edge{false, 0, 0, r.xmin, r.ymin}};
  def->paths.push_back(p);
  return def;
}

// The same border on an unrotated field, in device pixels: the field's edges snap to whole
// pixels and each side of the frame fills the one-pixel row or column that starts at its
// edge, so the right and bottom sides lie just outside the field's box. The outer corner
// between them is bevelled: a triangle a little short of the pixel's centre, so it stays
// empty without anti-aliasing. Coordinates are twentieths of a pixel.
std::shared_ptr<ShapeDef> pixelBorderShape(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  x0 *= 20, y0 *= 20, x1 *= 20, y1 *= 20;
  auto def = std::make_shared<ShapeDef>();
  StyleGroup g;
  FillStyle white, black;
  white.color = RGBA{255, 255, 255, 255};
  black.color = RGBA{0, 0, 0, 255};
  g.fills = {white, black};
  def->groups.push_back(g);
  addRect(*def, 1, x0, y0, x1, y1);
  addRect(*def, 2, x0, y0, x1 + 20, y0 + 20);
  addRect(*def, 2, x0, y1, x1, y1 + 20);
  addRect(*def, 2, x0, y0 + 20, x0 + 20, y1);
  addRect(*def, 2, x1, y0 + 20, x1 + 20, y1);
  Path corner;
  corner.startX = x1;
  corner.startY = y1;
  corner.fill1 = 2;
  corner.edges = {Edge{false, 0, 0, x1 + 19, y1}, Edge{false, 0, 0, x1, y1 + 19},
                  Edge{false, 0, 0, x1, y1}};
  def->paths.push_back(corner);
  def->bounds = def->edgeBounds = RectTw{x0, x1 + 20, y0, y1 + 20};
  return def;
}

// Underline of HTML text: a filled bar in the text colour.
std::shared_ptr<ShapeDef> barShape(const RectTw& r, RGBA color) {
  auto def = std::make_shared<ShapeDef>();
  def->bounds = def->edgeBounds = r;
  StyleGroup g;
  FillStyle f;
  f.color = color;
  g.fills.push_back(f);
  def->groups.push_back(g);
  Path p;
  p.startX = r.xmin;
  p.startY = r.ymin;
  p.fill1 = 1;
  p.edges = {Edge{false, 0, 0, r.xmax, r.ymin}, Edge{false, 0, 0, r.xmax, r.ymax},
             Edge{false, 0, 0, r.xmin, r.ymax}, Edge{false, 0, 0, r.xmin, r.ymin}};
  def->paths.push_back(p);
  return def;
}

}  // namespace

std::shared_ptr<const ShapeDef> DisplayRenderer::glyphShape(const FontChar* font, uint16_t index,
                                                            RGBA color) {
  uint32_t c = (uint32_t)color.r << 24 | color.g << 16 | color.b << 8 | color.a;
  auto key = std::make_tuple(font, index, c);
  auto it = cache_.glyphs.find(key);
  if (it != cache_.glyphs.end()) return it->second;
  if (!font || index >= font->glyphs.size() || !font->glyphs[index]) return nullptr;
  auto def = std::make_shared<ShapeDef>(*font->glyphs[index]);
  for (auto& g : def->groups)
    for (auto& f : g.fills) {
      f.kind = FillStyle::Kind::Solid;
      f.color = color;
    }
  if (cache_.glyphs.size() > 20000) cache_.glyphs.clear();
  cache_.glyphs.emplace(key, def);
  return def;
}

void DisplayRenderer::renderGlyphs(const std::vector<GlyphRun>& runs, const Matrix& m,
                                   const CXForm& cx) {
  for (const GlyphRun& run : runs) {
    for (const RectTw& u : run.underlines) sink_.drawShared(barShape(u, run.color), m, cx);
    const FontChar* font =
        run.device ? run.device : movie_->findAs<FontChar>(run.fontId, CharKind::Font);
    if (!font) continue;
    // Static text in a font without outlines: the glyphs' codes set in the device face.
    DeviceFont* device = nullptr;
    if (!run.device && cache_.deviceFonts && !fontHasOutlines(*font))
      device = cache_.deviceFonts->font(font->name, font->bold, font->italic);
    const FontChar* drawn = device ? &device->font() : font;
    float s = run.height / drawn->emSize;
    for (const GlyphRun::Glyph& g : run.glyphs) {
      int index = g.index;
      if (device)
        index = g.index < font->codes.size() ? device->glyphFor(font->codes[g.index]) : -1;
      if (index < 0) continue;
      auto shape = glyphShape(drawn, (uint16_t)index, run.color);
      if (!shape || shape->paths.empty()) continue;
      Matrix gm = m * Matrix::translate(g.x, g.y) * Matrix::scale(s, s);
      if (finite(gm)) sink_.drawShared(shape, gm, cx);
    }
  }
}

void DisplayRenderer::deviceBounds(const Instance& inst, const Matrix& parentM, RectF& box,
                                   bool& any, int nesting) const {
  const Character* ch = inst.character;
  if (!ch || nesting > main_->limits.maxNesting) return;
  const Matrix m = placed(parentM, inst.place.matrix);
  if (!finite(m)) return;
  auto unite = [&](const RectTw& r, const Matrix& t) {
    if (r.xmax <= r.xmin || r.ymax <= r.ymin) return;
    const PointF corners[4] = {{(float)r.xmin, (float)r.ymin}, {(float)r.xmax, (float)r.ymin},
                               {(float)r.xmin, (float)r.ymax}, {(float)r.xmax, (float)r.ymax}};
    for (const PointF& c : corners) {
      const PointF q = t.apply(c);
      if (!any) {
        box = {q.x, q.y, q.x, q.y};
        any = true;
        continue;
      }
      box = {std::min(box.xmin, q.x), std::min(box.ymin, q.y), std::max(box.xmax, q.x),
             std::max(box.ymax, q.y)};
    }
  };
  switch (ch->kind) {
    case CharKind::Shape: unite(static_cast<const ShapeChar*>(ch)->shape->bounds, m); break;
    case CharKind::Morph: unite(static_cast<const MorphChar*>(ch)->startBounds, m); break;
    case CharKind::Bitmap: {
      const auto* b = static_cast<const BitmapChar*>(ch);
      if (b->bitmap) unite({0, b->bitmap->width * 20, 0, b->bitmap->height * 20}, m);
      break;
    }
    case CharKind::Text: {
      const auto* t = static_cast<const TextChar*>(ch);
      unite(t->bounds, m * t->matrix);
      break;
    }
    case CharKind::EditText: unite(static_cast<const EditTextChar*>(ch)->bounds, m); break;
    case CharKind::Sprite:
    case CharKind::Button:
      if (inst.clip)
        for (const auto& [d, child] : inst.clip->list)
          if (child->place.clipDepth == 0) deviceBounds(*child, m, box, any, nesting + 1);
      break;
    case CharKind::Font:
    case CharKind::Video: break;
  }
}

void DisplayRenderer::drawBackground(const RectF& box, RGBA color) {
  // Whole device pixels, in twentieths so the shape model's integer coordinates hold them.
  auto px = [](float v) { return (int)std::clamp(v, -1e6f, 1e6f) * 20; };
  const RectTw r{px(std::floor(box.xmin)), px(std::ceil(box.xmax)), px(std::floor(box.ymin)),
                 px(std::ceil(box.ymax))};
  if (r.xmax <= r.xmin || r.ymax <= r.ymin) return;
  color.a = 255;
  const uint32_t c = (uint32_t)color.r << 16 | color.g << 8 | color.b;
  auto& slot = cache_.backgrounds[std::make_tuple(r.xmin, r.xmax, r.ymin, r.ymax, c)];
  if (slot) {
    sink_.drawShape(*slot, Matrix::scale(1.0f / 20, 1.0f / 20), CXForm{});
    return;
  }
  std::shared_ptr<const ShapeDef> def = barShape(r, color);
  // Moving instances make new boxes every frame: the cache starts over when it grows.
  if (cache_.backgrounds.size() > 1000) {
    cache_.backgrounds.clear();
    cache_.backgrounds[std::make_tuple(r.xmin, r.xmax, r.ymin, r.ymax, c)] = def;
  } else {
    slot = def;
  }
  sink_.drawShape(*def, Matrix::scale(1.0f / 20, 1.0f / 20), CXForm{});
}

void DisplayRenderer::renderInstance(const Instance& inst, const Matrix& parentM,
                                     const CXForm& parentCx, int nesting, bool inMask) {
  const Placement& p = inst.place;
  Matrix m = placed(parentM, p.matrix);
  CXForm cx = parentCx * p.cxform;
  const Character* ch = inst.character;
  if (!ch || !finite(m)) return;
  if (!inMask && (p.cacheAsBitmap || !p.filters.empty())) {
    // A cached bitmap (which filters imply) sits on whole device pixels: its corner moves to
    // the nearest one, halves away from zero. With filters the bitmap reaches beyond the
    // bounds, so a corner that lands above or left of the origin rounds the other way.
    RectF box;
    bool any = false;
    deviceBounds(inst, parentM, box, any, nesting);
    if (any) {
      const FilterMargin reach = surfaceMargin(p.filters, stageScale_);
      const float x = box.xmin - (float)reach.left, y = box.ymin - (float)reach.top;
      m.tx += std::round(x) - x;
      m.ty += std::round(y) - y;
    } else {
      m.tx = std::round(m.tx);
      m.ty = std::round(m.ty);
    }
  }
  if (!inMask && p.opaqueBackground) {
    // The background fills the instance's box beneath its drawing.
    RectF box;
    bool any = false;
    deviceBounds(inst, parentM, box, any, nesting);
    if (any) drawBackground(box, *p.opaqueBackground);
  }
  switch (ch->kind) {
    case CharKind::Shape:
      sink_.drawShared(static_cast<const ShapeChar*>(ch)->shape, m, cx);
      break;
    case CharKind::Morph: {
      auto shape = morphShapeAt(*static_cast<const MorphChar*>(ch), p.ratio,
                                main_->limits.maxMorphCacheEntries);
      sink_.drawShared(shape, m, cx);
      break;
    }
    case CharKind::Bitmap: {
      const auto* b = static_cast<const BitmapChar*>(ch);
      if (b->bitmap) sink_.drawShared(bitmapShape(*b), m, cx);
      break;
    }
    case CharKind::Text: {
      const auto* t = static_cast<const TextChar*>(ch);
      renderGlyphs(t->runs, m * t->matrix, cx);
      break;
    }
    case CharKind::EditText: {
      const auto* t = static_cast<const EditTextChar*>(ch);
      // A field in device fonts masks nothing in: text the system draws has no coverage
      // for a mask, nor do the field's box and border.
      if (inMask && !t->useOutlines) break;
      // Nor is a device-font field drawn mirrored: flipped on either axis, it shows nothing,
      // box and border included.
      if (!t->useOutlines && (m.a < 0 || m.d < 0) &&
          std::fabs(m.b) + std::fabs(m.c) <= 1e-4f * (std::fabs(m.a) + std::fabs(m.d)))
        break;
      if (t->scripted) {
        // The background covers the field's pixels; the border's hairline runs through the
        // centres of its edge pixels, one row and column past the background's end. Both
        // are snapped to whole pixels when the field is not rotated.
        const RectTw& b = t->bounds;
        Matrix to = m;
        RectTw box = b;
        if (m.b == 0 && m.c == 0) {
          PointF p0 = m.apply({(float)b.xmin, (float)b.ymin});
          PointF p1 = m.apply({(float)b.xmax, (float)b.ymax});
          auto px = [](float v) { return (int32_t)std::lround(v) * 20; };
          box = {px(std::min(p0.x, p1.x)), px(std::max(p0.x, p1.x)), px(std::min(p0.y, p1.y)),
                 px(std::max(p0.y, p1.y))};
          to = Matrix::scale(1 / 20.0f, 1 / 20.0f);
        }
        if (t->background)
          sink_.drawShared(borderShape(box, true, t->backgroundColor, false, {}), to, cx);
        if (t->border)
          sink_.drawShared(borderShape({box.xmin + 10, box.xmax + 10, box.ymin + 10, box.ymax + 10},
                                       false, {}, true, t->borderColor),
                           to, cx);
      } else if (t->border) {
        if (m.b == 0 && m.c == 0) {
          PointF a = m.apply({(float)t->bounds.xmin, (float)t->bounds.ymin});
          PointF z = m.apply({(float)t->bounds.xmax, (float)t->bounds.ymax});
          auto px = [](float v) { return (int32_t)std::lround(std::clamp(v, -1e7f, 1e7f)); };
          int32_t x0 = px(std::min(a.x, z.x)), x1 = px(std::max(a.x, z.x));
          int32_t y0 = px(std::min(a.y, z.y)), y1 = px(std::max(a.y, z.y));
          sink_.drawShared(pixelBorderShape(x0, y0, x1, y1), Matrix::scale(0.05f, 0.05f), cx);
        } else {
          auto& b = cache_.borders[{movie_, t->id}];
          if (!b) b = borderShape(t->bounds);
          sink_.drawShared(b, m, cx);
        }
      }
      if (!t->layout) t->layout = layoutEditText(*t, *movie_, cache_.deviceFonts);
      renderGlyphs(*t->layout, m, cx);
      break;
    }
    case CharKind::Sprite:
    case CharKind::Button:
      if (inst.clip) renderClip(*inst.clip, m, cx, nesting + 1, inMask);
      break;
    case CharKind::Video: {
      auto frame = video::videoFrameShape(*static_cast<const VideoChar*>(ch), p.ratio,
                                          main_->limits);
      if (frame) sink_.drawShared(frame, m, cx);
      break;
    }
    case CharKind::Font:
      break;
  }
}

Matrix DisplayRenderer::stageMatrix(const Clip& clip) const {
  // Composed from the root down, the way drawing composes them, so both round alike.
  std::vector<const Matrix*> chain;
  int guard = 0;
  for (const Clip* c = &clip; c->parent && guard < 256; c = c->parent, ++guard)
    if (const Instance* inst = instanceOf(*c)) chain.push_back(&inst->place.matrix);
  Matrix m = rootMatrix_;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) m = placed(m, **it);
  return m;
}

void DisplayRenderer::renderRoot(const Clip& root, const Matrix& m) {
  rootMatrix_ = m;
  renderClip(root, m, CXForm{}, 0, false);
}

void DisplayRenderer::renderClip(const Clip& clip, const Matrix& m, const CXForm& cx, int nesting,
                                 bool inMask) {
  const Movie* outer = movie_;
  if (clip.movie) movie_ = clip.movie.get();
  struct Restore {
    const Movie*& at;
    const Movie* was;
    ~Restore() { at = was; }
  } restore{movie_, outer};
  if (clip.drawing)
    if (auto shape = clip.drawing->shape()) sink_.drawShared(shape, m, cx);
  renderList(clip.list, m, cx, nesting, inMask);
}

// Instances with script masks (setMask): a clip masking a live one shows only through it;
// a masked one is drawn through its mask's shape, placed where the mask is on the stage.
void DisplayRenderer::renderMasked(const Instance& inst, const Matrix& m, const CXForm& cx,
                                   int nesting, bool inMask) {
  const Clip* clip = inst.clip.get();
  if (!clip || inMask) return renderInstance(inst, m, cx, nesting, inMask);
  if (clip->maskee && !clip->maskeeAlive.expired()) return;
  const Clip* mask = clip->mask && !clip->maskAlive.expired() ? clip->mask : nullptr;
  const Instance* maskInst = nullptr;
  if (mask && mask->parent)
    for (const auto& [d, i] : mask->parent->list)
      if (i->clip.get() == mask) maskInst = i.get();
  if (!maskInst) return renderInstance(inst, m, cx, nesting, inMask);
  sink_.beginMask();
  renderInstance(*maskInst, stageMatrix(*mask->parent), CXForm{}, nesting, true);
  sink_.endMask();
  renderInstance(inst, m, cx, nesting, inMask);
  sink_.popMask();
}

void DisplayRenderer::renderList(const DisplayList& list, const Matrix& m, const CXForm& cx,
                                 int nesting, bool inMask) {
  if (nesting > main_->limits.maxNesting) return;
  if (nesting == 0) {
    // Filters grow with the stage's scale, not with the instances' own transforms.
    const float s = std::sqrt(std::fabs(m.det())) * 20;
    stageScale_ = std::isfinite(s) && s > 0 ? s : 1;
  }
  std::vector<int> masks;  // clip depths of the masks in force, innermost last
  for (const auto& [depth, inst] : list) {
    while (!masks.empty() && depth > masks.back()) {
      sink_.popMask();
      masks.pop_back();
    }
    const Placement& p = inst->place;
    if (p.clipDepth > 0 && !inMask) {
      if (p.clipDepth <= depth) continue;  // masks nothing
      sink_.beginMask();
      renderInstance(*inst, m, cx, nesting, true);
      sink_.endMask();
      masks.push_back(p.clipDepth);
      continue;
    }
    if (p.clipDepth > 0) continue;  // a mask inside a mask adds nothing to the coverage
    if (!p.visible) continue;
    const bool filtered = !inMask && !p.filters.empty();
    bool layer = !inMask && (p.blend != BlendMode::Normal || filtered);
    // Alpha and Erase change the alpha of what lies beneath; with no layer below them that
    // is the opaque stage, where Flash shows no effect at all.
    if (layer && openLayers_ == 0 && (p.blend == BlendMode::Alpha || p.blend == BlendMode::Erase))
      continue;
    if (layer) {
      if (filtered) sink_.pushFilterLayer(p.blend, p.filters, stageScale_);
      else sink_.pushLayer(p.blend);
      ++openLayers_;
    }
    renderMasked(*inst, m, cx, nesting, inMask);
    if (layer) {
      --openLayers_;
      sink_.popLayer();
    }
  }
  while (!masks.empty()) {
    sink_.popMask();
    masks.pop_back();
  }
}

}  // namespace flash
