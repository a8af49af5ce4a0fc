#include "flash/HitTest.h"

#include <map>
#include <variant>

#include "flash/DisplayList.h"
#include "flash/Drawing.h"
#include "flash/ShapeParser.h"

namespace flash {

namespace {

// Enough for a hit test: a quadratic this finely cut is within a fraction of a pixel of the
// curve at the sizes buttons have.
constexpr int kCurveSteps = 16;

bool inRect(PointF p, float x0, float y0, float x1, float y1) {
  return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
}

// A point's local coordinates, or nothing when the transform collapses the character.
bool toLocal(const Matrix& toStage, PointF p, PointF& local) {
  if (toStage.det() == 0) return false;
  local = toStage.inverse().apply(p);
  return true;
}

}  // namespace

bool shapeContains(const ShapeDef& shape, PointF p) {
  const RectTw& b = shape.bounds;
  if (!inRect(p, (float)b.xmin, (float)b.ymin, (float)b.xmax + 1, (float)b.ymax + 1)) return false;
  // Winding of a ray to the right of p, per fill style: an edge bounds fill1 on one side and
  // fill0 on the other, so the two count with opposite signs.
  std::map<uint64_t, int> winding;
  auto cross = [&](const Path& path, float x0, float y0, float x1, float y1) {
    if ((y0 <= p.y) == (y1 <= p.y)) return;
    float x = x0 + (p.y - y0) * (x1 - x0) / (y1 - y0);
    if (x <= p.x) return;
    int dir = y1 > y0 ? 1 : -1;
    uint64_t group = (uint64_t)path.styleGroup << 32;
    if (path.fill1) winding[group | path.fill1] += dir;
    if (path.fill0) winding[group | path.fill0] -= dir;
  };
  for (const Path& path : shape.paths) {
    if (!path.fill0 && !path.fill1) continue;
    float x = (float)path.startX, y = (float)path.startY;
    for (const Edge& e : path.edges) {
      if (!e.curve) {
        cross(path, x, y, (float)e.x, (float)e.y);
      } else {
        float px = x, py = y;
        for (int i = 1; i <= kCurveSteps; ++i) {
          float t = (float)i / kCurveSteps, u = 1 - t;
          float qx = u * u * x + 2 * u * t * e.cx + t * t * e.x;
          float qy = u * u * y + 2 * u * t * e.cy + t * t * e.y;
          cross(path, px, py, qx, qy);
          px = qx;
          py = qy;
        }
      }
      x = (float)e.x;
      y = (float)e.y;
    }
  }
  for (const auto& [style, w] : winding)
    if (shape.nonZeroWinding ? w != 0 : (w & 1) != 0) return true;
  return false;
}

bool characterContains(const Movie& movie, const Character& ch, const Matrix& toStage, PointF p,
                       uint16_t ratio, int nesting) {
  if (nesting > movie.limits.maxNesting) return false;
  PointF l;
  switch (ch.kind) {
    case CharKind::Shape:
      return toLocal(toStage, p, l) && shapeContains(*static_cast<const ShapeChar&>(ch).shape, l);
    case CharKind::Morph: {
      if (!toLocal(toStage, p, l)) return false;
      auto shape =
          morphShapeAt(static_cast<const MorphChar&>(ch), ratio, movie.limits.maxMorphCacheEntries);
      return shape && shapeContains(*shape, l);
    }
    case CharKind::Bitmap: {
      const auto& b = static_cast<const BitmapChar&>(ch);
      return b.bitmap && toLocal(toStage, p, l) &&
             inRect(l, 0, 0, b.bitmap->width * 20.0f, b.bitmap->height * 20.0f);
    }
    case CharKind::Text: {
      const RectTw& r = static_cast<const TextChar&>(ch).bounds;
      return toLocal(toStage, p, l) &&
             inRect(l, (float)r.xmin, (float)r.ymin, (float)r.xmax, (float)r.ymax);
    }
    case CharKind::EditText: {
      const RectTw& r = static_cast<const EditTextChar&>(ch).bounds;
      return toLocal(toStage, p, l) &&
             inRect(l, (float)r.xmin, (float)r.ymin, (float)r.xmax, (float)r.ymax);
    }
    case CharKind::Sprite: {
      const Timeline& tl = static_cast<const SpriteChar&>(ch).timeline;
      if (tl.frames.empty()) return false;
      for (const ControlCmd& cmd : tl.frames[0].commands) {
        const auto* place = std::get_if<PlaceCmd>(&cmd);
        if (!place || !place->hasCharacter || place->clipDepth) continue;
        const Character* child = movie.find(place->characterId);
        if (child &&
            characterContains(movie, *child, toStage * place->matrix, p, place->ratio, nesting + 1))
          return true;
      }
      return false;
    }
    case CharKind::Button:
      return buttonContains(movie, static_cast<const ButtonChar&>(ch), toStage, p, nesting + 1);
    case CharKind::Font:
    case CharKind::Video:
      return false;
  }
  return false;
}

bool buttonContains(const Movie& movie, const ButtonChar& button, const Matrix& toStage, PointF p,
                    int nesting) {
  if (nesting > movie.limits.maxNesting) return false;
  for (const ButtonRecord& r : button.records) {
    if (!(r.states & 8)) continue;
    const Character* ch = movie.find(r.characterId);
    if (ch && characterContains(movie, *ch, toStage * r.matrix, p, 0, nesting + 1)) return true;
  }
  return false;
}

bool liveClipContains(const Movie& movie, const Clip& clip, const Matrix& toStage, PointF p,
                      int nesting) {
  if (nesting > movie.limits.maxNesting) return false;
  PointF l;
  if (clip.drawing)
    if (auto shape = clip.drawing->shape())
      if (toLocal(toStage, p, l) && shapeContains(*shape, l)) return true;
  for (auto& [depth, inst] : clip.list) {
    if (inst->unloading || !inst->character || !inst->place.visible || inst->place.clipDepth) continue;
    const Matrix m = toStage * inst->place.matrix;
    if (inst->clip && inst->clip->timeline) {
      if (liveClipContains(movie, *inst->clip, m, p, nesting + 1)) return true;
    } else if (characterContains(movie, *inst->character, m, p, inst->place.ratio, nesting + 1)) {
      return true;
    }
  }
  return false;
}

}  // namespace flash
