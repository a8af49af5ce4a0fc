// Movie clips as script objects: their computed properties, paths, and MovieClip methods.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "flash/DisplayList.h"
#include "flash/Drawing.h"
#include "flash/HitTest.h"
#include "flash/Movie.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kScriptDepthBase = 16384;  // timeline depth 1 is script depth -16383

// A placed clip takes its name from its placement. A clip with neither instance nor parent is a
// root and uses rootName. An unplaced clip that has a parent gets an empty name.
std::string nameOf(Clip& c) {
  Instance* i = flash::instanceOf(c);
  return i ? i->place.name : c.parent ? std::string() : c.rootName;
}

// A clip without a timeline counts as one frame.
int totalFrames(const Clip& c) { return c.timeline ? (int)c.timeline->frames.size() : 1; }

// The position in this table is the property number that clipGetIndex and clipSetIndex switch on,
// from 0 for _x to 21 for _ymouse, so entries must not be reordered.
const char* const kPropNames[] = {"_x",       "_y",         "_xscale",     "_yscale",      "_currentframe",
                                  "_totalframes", "_alpha",  "_visible",    "_width",       "_height",
                                  "_rotation", "_target",    "_framesloaded", "_name",      "_droptarget",
                                  "_url",     "_highquality", "_focusrect", "_soundbuftime", "_quality",
                                  "_xmouse",  "_ymouse"};
constexpr int kPropCount = 22;

// Names shorter than two characters, or not starting with '_', are rejected before the table scan.
// cs selects case-sensitive comparison.
int propIndex(const std::string& name, bool cs) {
  if (name.size() < 2 || name[0] != '_') return -1;
  for (int i = 0; i < kPropCount; ++i)
    if (sameName(name, kPropNames[i], cs)) return i;
  return -1;
}

// All four corners are transformed because a rotated or skewed matrix can put any of them at an
// extreme. While `any` is false, the first point seeds r, so the initial contents of r never enter
// the union.
void growRect(RectF& r, bool& any, const Matrix& m, float x0, float y0, float x1, float y1) {
  PointF pts[4] = {m.apply({x0, y0}), m.apply({x1, y0}), m.apply({x0, y1}), m.apply({x1, y1})};
  for (auto& p : pts) {
    if (!any) {
      r = {p.x, p.y, p.x, p.y};
      any = true;
    }
    r.xmin = std::min(r.xmin, p.x);
    r.ymin = std::min(r.ymin, p.y);
    r.xmax = std::max(r.xmax, p.x);
    r.ymax = std::max(r.ymax, p.y);
  }
}

// Unites into r the bounds of every placed character in the list, under m composed with its
// placement. Nested clips recurse, and the walk stops past depth 64 so a very deep tree cannot
// recurse without end.
void listBounds(const DisplayList& list, const Matrix& m, RectF& r, bool& any, int depth) {
  if (depth > 64) return;
  for (auto& [d, inst] : list) {
    Matrix cm = m * inst->place.matrix;
    const Character* ch = inst->character;
    if (!ch) continue;
    auto rect = [&](const RectTw& b) { growRect(r, any, cm, (float)b.xmin, (float)b.ymin, (float)b.xmax, (float)b.ymax); };
    switch (ch->kind) {
      case CharKind::Shape: {
        auto* s = static_cast<const ShapeChar*>(ch);
        if (s->shape) rect(s->shape->bounds);
        break;
      }
      // A morph contributes its start bounds only, whatever its ratio.
      case CharKind::Morph: rect(static_cast<const MorphChar*>(ch)->startBounds); break;
      case CharKind::Text: {
        auto* t = static_cast<const TextChar*>(ch);
        // Static text applies its own matrix inside the placement matrix.
        Matrix tm = cm * t->matrix;
        growRect(r, any, tm, (float)t->bounds.xmin, (float)t->bounds.ymin, (float)t->bounds.xmax, (float)t->bounds.ymax);
        break;
      }
      case CharKind::EditText: rect(static_cast<const EditTextChar*>(ch)->bounds); break;
      case CharKind::Bitmap: {
        auto* b = static_cast<const BitmapChar*>(ch);
        // Each bitmap pixel is 20 twips, so a 10x5 bitmap spans 0..200 by 0..100 twips before cm
        // is applied.
        if (b->bitmap) growRect(r, any, cm, 0, 0, b->bitmap->width * 20.0f, b->bitmap->height * 20.0f);
        break;
      }
      default:
        // Other kinds count only when the instance has a clip: first its drawing's shape, then its
        // children.
        if (inst->clip) {
          if (inst->clip->drawing)
            if (auto s = inst->clip->drawing->shape()) rect(s->bounds);
          listBounds(inst->clip->list, cm, r, any, depth + 1);
        }
        break;
    }
  }
}

// Gathers bounds, in the space m maps into, from c's edit-text box, its drawing and its children.
// When nothing contributes, r is returned as default-constructed and `any` stays false, so callers
// test emptiness on the rectangle itself.
RectF boundsIn(Clip& c, const Matrix& m) {
  RectF r;
  bool any = false;
  if (const EditTextChar* t = textFieldChar(c))
    growRect(r, any, m, (float)t->bounds.xmin, (float)t->bounds.ymin, (float)t->bounds.xmax,
             (float)t->bounds.ymax);
  if (c.drawing)
    if (auto s = c.drawing->shape())
      growRect(r, any, m, (float)s->bounds.xmin, (float)s->bounds.ymin, (float)s->bounds.xmax,
               (float)s->bounds.ymax);
  listBounds(c.list, m, r, any, 0);
  return r;
}

// Rounds to the nearest 1/20: 3.14159 becomes 62.83 after the multiply, rounds to 63, and gives
// 3.15.
double round20(double v) { return std::round(v * 20) / 20; }

// Scale and rotation as the player reads them from a matrix: unsigned scales, the
// rotation of the x axis, and the skew of the y axis against it (a mirror image reads as a
// half turn with a skew).
Vm::ClipGeometry fromMatrix(const Matrix& m) {
  Vm::ClipGeometry g;
  const double a = m.a, b = m.b, c = m.c, d = m.d;
  // A quarter turn (a=0, b=1, c=-1, d=0) gives rx = ry = 90 degrees and skew 0. A mirror (a=-1,
  // d=1) gives rotation 180 with skew -pi and both scales 100.
  const double rx = std::atan2(b, a), ry = std::atan2(-c, d);
  g.xscale = std::sqrt(a * a + b * b) * 100;
  g.yscale = std::sqrt(c * c + d * d) * 100;
  g.rotation = rx * 180 / kPi;
  // Skew is kept in radians while rotation is in degrees; setGeometry adds the skew after
  // converting the rotation to radians.
  g.skew = ry - rx;
  return g;
}

// The scale and rotation a clip shows now: as scripts set them while its matrix is the one
// they made.
Vm::ClipGeometry geometryOf(Vm& vm, Clip& c, const Matrix& m) {
  // A cached entry keeps the values a script set, such as a negative _xscale that fromMatrix would
  // read back as 100 with a half turn. It is used only while the clip is alive and its matrix is
  // unchanged; otherwise it is dropped and the matrix is read afresh.
  auto it = vm.clipGeometry.find(&c);
  if (it != vm.clipGeometry.end()) {
    if (!it->second.alive.expired() && it->second.matrix == m) return it->second;
    vm.clipGeometry.erase(it);
  }
  return fromMatrix(m);
}

// A matrix entry the player can hold: its fixed-point entries stop at +-32768, and what is
// no number at all leaves nothing.
float matrixEntry(double v) {
  // NaN gives 0, and finite values are clamped to the fixed-point range.
  if (std::isnan(v)) return 0;
  return (float)std::clamp(v, -32768.0, 32768.0);
}

// Which entries a change rebuilds: the x axis (scale x), the y axis (scale y), or both.
enum Axes { kAxisX = 1, kAxisY = 2 };
// Rebuilds only the selected axes, so setting _xscale leaves c and d exactly as they were. It then
// records g with the new matrix, so geometryOf returns g until something else changes the matrix.
void setGeometry(Vm& vm, Clip& c, Matrix& m, const Vm::ClipGeometry& g, int axes) {
  const double r = g.rotation * kPi / 180;
  if (axes & kAxisX) {
    m.a = matrixEntry(g.xscale / 100 * std::cos(r));
    m.b = matrixEntry(g.xscale / 100 * std::sin(r));
  }
  if (axes & kAxisY) {
    // The y axis turns by the rotation plus the skew. With r = 0, skew 0 and yscale 50, the result
    // is c = -0 and d = 0.5.
    m.c = matrixEntry(-g.yscale / 100 * std::sin(r + g.skew));
    m.d = matrixEntry(g.yscale / 100 * std::cos(r + g.skew));
  }
  Vm::ClipGeometry kept = g;
  // The weak alive handle lets geometryOf reject an entry left by a dead clip whose address has
  // been reused.
  kept.alive = c.alive;
  kept.matrix = m;
  vm.clipGeometry[&c] = kept;
}

// Angles in (-180, 180]; -180 stays.
double normalizedDegrees(double d) {
  // fmod keeps the sign of d. So 540 gives 180, 190 gives -170, and -540 gives -180, which stays
  // because only values below -180 move.
  d = std::fmod(d, 360.0);
  if (d > 180) d -= 360;
  else if (d < -180) d += 360;
  return d;
}

// A number as the player's integer conversion gives it: out of range (or infinite) is the
// most negative int.
int32_t playerInt(double d) {
  // The negated comparison also sends NaN to INT32_MIN. Values in range are truncated toward zero,
  // so -1.9 gives -1.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return (int32_t)d;
}

// What a numeric property is set to: undefined and null leave it as it is, and so does a
// value that is no number (valueOf runs on an object all the same).
std::optional<double> propertyNumber(Vm& vm, const Value& v) {
  if (v.type == Type::Undefined || v.type == Type::Null) return std::nullopt;
  // An empty string is rejected before conversion, so it never sets a property, whatever toNumber
  // would make of it.
  if (v.type == Type::String && v.s.empty()) return std::nullopt;
  double d = vm.toNumber(v);
  if (std::isnan(d)) return std::nullopt;
  return d;
}

const char* const kQualityNames[] = {"LOW", "MEDIUM", "HIGH", "BEST"};

// The matrix a clip is placed with: its instance's, or the root's own.
Matrix* placedMatrix(Vm& vm, Clip& c) {
  // Returns null for a clip that is neither placed nor the VM's root; clipGetIndex then reads an
  // identity matrix.
  if (Instance* i = flash::instanceOf(c)) return &i->place.matrix;
  return &c == &vm.root() ? &vm.rootMatrix : nullptr;
}

Clip* self(Vm& vm, const Value& v) { return vm.toClip(v); }

}  // namespace

Instance* clipInstance(Clip& c) { return flash::instanceOf(c); }
RectF clipBounds(Clip& c, const Matrix& m) { return boundsIn(c, m); }
// Multiplies placement matrices from the clip upward, each ancestor's on the left, so the result
// maps the clip's own twips to the stage. Only clips with an instance contribute, so a root's
// rootMatrix is not included. At most 256 ancestors are walked.
Matrix clipWorldMatrix(Clip& clip) {
  Matrix m;
  int guard = 0;
  for (Clip* c = &clip; c && guard < 256; c = c->parent, ++guard)
    if (Instance* inst = flash::instanceOf(*c)) m = inst->place.matrix * m;
  return m;
}

// Keeps one script object per live clip in clipObjects_. An entry whose clip has died, or whose
// object now points at another clip, is discarded and rebuilt. The prototype is
// TextField.prototype for text fields, the prototype of a registered class exported for the clip's
// character, or else MovieClip.prototype.
Object* Vm::clipObject(Clip& clip) {
  auto it = clipObjects_.find(&clip);
  if (it != clipObjects_.end()) {
    if (!it->second->clipAlive.expired() && it->second->clip == &clip) return it->second;
    clipObjects_.erase(it);
  }
  Object* proto = clipProto;
  if (isTextField(clip)) {
    if (Object* tf = get(global, "TextField").obj())
      if (Object* p = get(tf, "prototype").obj()) proto = p;
  } else if (Instance* inst = flash::instanceOf(clip); inst && inst->character) {
    // The character is one of the movie of the timeline that placed it.
    const Movie& placer = clip.parent ? movieOf(*clip.parent) : movie_;
    // If several export names map to the character and have registered classes, the last one found
    // sets the prototype.
    for (auto& [name, id] : placer.exports) {
      if (id != inst->character->id) continue;
      auto rc = registeredClasses.find(name);
      if (rc != registeredClasses.end())
        if (Object* p = get(rc->second, "prototype").obj()) proto = p;
    }
  }
  Object* o = newObject(proto);
  o->kind = Kind::Clip;
  o->clip = &clip;
  o->clipAlive = clip.alive;
  clipObjects_[&clip] = o;
  return o;
}

// Gives null for non-objects, for objects that are not clips, and for clip objects whose clip is
// gone.
Clip* Vm::toClip(const Value& v) {
  Object* o = v.obj();
  return o && o->kind == Kind::Clip ? o->liveClip() : nullptr;
}

std::string Vm::clipPath(Clip& clip) {
  // A clip "ball" inside "box" on level 0 gives "_level0.box.ball".
  if (!clip.parent) return "_level" + std::to_string(clip.level);
  std::string p = clipPath(*clip.parent);
  return p + "." + nameOf(clip);
}

std::string Vm::clipSlashPath(Clip& clip) {
  // The same clip gives "/box/ball" in slash form; a root gives "/".
  if (!clip.parent) return "/";
  std::string p = clipSlashPath(*clip.parent);
  return (p == "/" ? p : p + "/") + nameOf(clip);
}

// Lists only named instances, in the display list's iteration order.
std::vector<std::string> clipChildNames(Vm&, Clip& clip) {
  std::vector<std::string> out;
  for (auto& [d, inst] : clip.list)
    if (!inst->place.name.empty()) out.push_back(inst->place.name);
  return out;
}

// index is a position in kPropNames. Positions are the matrix's twips divided by 20 and rounded to
// 1/20 pixel.
Value clipGetIndex(Vm& vm, Clip& c, int index) {
  Instance* inst = flash::instanceOf(c);
  const bool isRoot = &c == &vm.root();
  const Matrix* placed = placedMatrix(vm, c);
  Matrix m = placed ? *placed : Matrix{};
  switch (index) {
    case 0: return Value(round20(m.tx / 20.0));
    case 1: return Value(round20(m.ty / 20.0));
    case 2: return Value(geometryOf(vm, c, m).xscale);
    case 3: return Value(geometryOf(vm, c, m).yscale);
    // frame is zero-based, so the first frame reads as 1.
    case 4: return Value((double)(c.frame + 1));
    case 5:
    // _framesloaded reports the full frame count, so every frame reads as loaded.
    case 12: return Value((double)totalFrames(c));
    case 6: {
      const CXForm* cx = clipColor(vm, c);
      // An aMul of 256 reads as 100, so 128 reads as 50. A clip with no colour transform reads
      // 100.
      return Value(cx ? cx->aMul / 256.0 * 100 : 100.0);
    }
    case 7: return Value(inst ? inst->place.visible : isRoot ? vm.rootVisible : true);
    case 8:
    case 9: {
      // Bounds are measured through the placement matrix, so they are in the parent's space.
      // Negative extents read as 0.
      RectF r = boundsIn(c, m);
      double v = index == 8 ? r.xmax - r.xmin : r.ymax - r.ymin;
      return Value(round20(std::max(0.0, v) / 20.0));
    }
    case 10: return Value(geometryOf(vm, c, m).rotation);
    case 11: return Value(vm.clipSlashPath(c));
    case 13: return Value(nameOf(c));
    case 14: return Value("");
    case 15: return Value(vm.movieOf(c).url);
    // _highquality is derived from quality: BEST (3) reads 2, HIGH (2) reads 1, and LOW or MEDIUM
    // read 0.
    case 16: return Value(vm.quality == 3 ? 2.0 : vm.quality == 2 ? 1.0 : 0.0);
    case 17:
      // Before SWF 6, _focusrect reads as a number; from SWF 6 on it reads as a boolean.
      if (vm.version() < 6) return Value(vm.input.focusRect ? 1.0 : 0.0);
      return Value(vm.input.focusRect);
    case 18: return Value((double)vm.soundBufferSeconds);
    case 19: return Value(kQualityNames[std::clamp(vm.quality, 0, 3)]);
    case 20:
    case 21: {
      // The pointer in the clip's own coordinates.
      PointF at = clipWorldMatrix(c).inverse().apply({vm.input.mouseX, vm.input.mouseY});
      // Unlike the other positions, the mouse coordinates are rounded to whole pixels.
      return Value(std::round((index == 20 ? at.x : at.y) / 20));
    }
    default: return {};
  }
}

// Setting a property converts the value first (valueOf and toString run even when nothing
// changes); a value that is no number leaves numeric properties as they are.
void clipSetIndex(Vm& vm, Clip& c, int index, const Value& v) {
  // Name, _focusrect and _quality are handled first. The listed numeric properties fall through to
  // a shared conversion, and every other index, such as _target or _currentframe, is ignored as
  // read-only.
  switch (index) {
    case 13: {
      std::string name = vm.toString(v);
      // A clip with a parent but no instance keeps its name, though toString has already run.
      if (Instance* inst = flash::instanceOf(c)) inst->place.name = std::move(name);
      else if (!c.parent) c.rootName = std::move(name);
      return;
    }
    case 17: {
      // Objects turn the rectangle off without being asked for a value.
      if (v.isObject()) {
        vm.input.focusRect = false;
        return;
      }
      if (auto d = propertyNumber(vm, v)) vm.input.focusRect = *d != 0;
      return;
    }
    case 19: {
      std::string q = vm.toString(v);
      // Matching ignores case; a string naming no quality leaves quality unchanged.
      for (int i = 0; i < 4; ++i)
        if (sameName(q, kQualityNames[i], false)) vm.quality = i;
      return;
    }
    case 0: case 1: case 2: case 3: case 6: case 7: case 8: case 9: case 10: case 16: case 18: break;
    default: return;
  }
  std::optional<double> n = propertyNumber(vm, v);
  if (!n) return;
  const double d = *n;
  if (index == 16) {
    // A value of 2 or more gives BEST (3), any other nonzero value gives HIGH (2), and 0 gives
    // LOW. For example, 0.5 gives HIGH.
    vm.quality = d >= 2 ? 3 : d != 0 ? 2 : 0;
    return;
  }
  if (index == 18) {
    vm.soundBufferSeconds = playerInt(d);
    return;
  }
  Instance* inst = flash::instanceOf(c);
  const bool isRoot = !inst && &c == &vm.root();
  // A clip that is neither placed nor the root has no matrix to change.
  if (!inst && !isRoot) return;
  Matrix& m = inst ? inst->place.matrix : vm.rootMatrix;
  switch (index) {
    case 0:
    case 1: {
      // Positions are whole twips in an int; past its range the player's conversion gives
      // the most negative one.
      const double tw = d * 20;
      // _x = 2e8 gives 4e9 twips, beyond the int range, so INT32_MIN is stored.
      const float at = std::fabs(tw) < 2147483648.0 ? (float)tw : (float)INT32_MIN;
      (index == 0 ? m.tx : m.ty) = at;
      break;
    }
    case 2:
    case 3: {
      // Starting from geometryOf keeps the other scale, the rotation and the skew as scripts last
      // set them.
      Vm::ClipGeometry g = geometryOf(vm, c, m);
      (index == 2 ? g.xscale : g.yscale) = d;
      setGeometry(vm, c, m, g, index == 2 ? kAxisX : kAxisY);
      break;
    }
    case 10: {
      Vm::ClipGeometry g = geometryOf(vm, c, m);
      // Setting _rotation to 270 stores -90.
      g.rotation = normalizedDegrees(d);
      setGeometry(vm, c, m, g, kAxisX | kAxisY);
      break;
    }
    case 6: {
      // The multiplier is a 16-bit value: what the conversion gives is cut to its low bits.
      const int16_t mul = (int16_t)playerInt(d * 2.56);
      if (inst) inst->place.cxform.aMul = mul;
      else vm.rootColor.aMul = mul;
      break;
    }
    case 7:
      if (inst) inst->place.visible = d != 0;
      else vm.rootVisible = d != 0;
      break;
    case 8:
    case 9: {
      // Both scales are set from the box the clip takes in its parent: the one asked for
      // gives its side, the other side keeps its size (in whole twips). A turned clip's
      // sides mix its own width and height.
      const RectF own = boundsIn(c, Matrix{});
      const double w0 = own.xmax - own.xmin, h0 = own.ymax - own.ymin;
      // A clip with no extent on either side cannot be scaled to a size.
      if (w0 <= 0 || h0 <= 0) break;
      Vm::ClipGeometry g = geometryOf(vm, c, m);
      const double r = g.rotation * kPi / 180, cs = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
      const RectF shown = boundsIn(c, m);
      // across and down are the clip's own box turned by the current rotation at scale 1. For a
      // 200x100-twip box at rotation 0, setting _width to 20 gives xscale 400/200*100 = 200, while
      // yscale keeps the shown height over 100.
      const double across = w0 * cs + h0 * sn, down = w0 * sn + h0 * cs;
      if (index == 8) {
        g.xscale = d * 20 / across * 100;
        g.yscale = std::round(shown.ymax - shown.ymin) / down * 100;
      } else {
        g.yscale = d * 20 / down * 100;
        g.xscale = std::round(shown.xmax - shown.xmin) / across * 100;
      }
      setGeometry(vm, c, m, g, kAxisX | kAxisY);
      break;
    }
    default: break;
  }
}

// The lookup order is _root, _levelN, _parent and (from SWF 6) _global, then text-field
// properties, then child instance names, then the built-in properties. A child named like a
// built-in property therefore shadows it. A dead clip yields undefined and false.
bool clipGet(Vm& vm, Object* o, const std::string& name, Value& out) {
  Clip* c = o->liveClip();
  if (!c) {
    out = Value();
    return false;
  }
  const bool cs = vm.caseSensitive();
  if (!name.empty() && name[0] == '_') {
    if (sameName(name, "_root", cs)) {
      out = Value(vm.clipObject(vm.rootFor(c)));
      return true;
    }
    // A non-negative n means the name is a level; a missing level yields undefined and false.
    if (int n = Vm::levelNumber(name); n >= 0) {
      Clip* level = vm.levelClip(n);
      out = level ? Value(vm.clipObject(*level)) : Value();
      return level != nullptr;
    }
    if (sameName(name, "_parent", cs)) {
      out = c->parent ? Value(vm.clipObject(*c->parent)) : Value();
      return c->parent != nullptr;
    }
    if (vm.version() >= 6 && sameName(name, "_global", cs)) {
      out = Value(vm.global);
      return true;
    }
  }
  if (textFieldGet(vm, *c, name, out)) return true;
  for (auto& [d, inst] : c->list) {
    // Edit fields are objects from SWF 6 on.
    if (vm.version() < 6 && inst->character && inst->character->kind == CharKind::EditText) continue;
    // Only instances that have a clip of their own are found by name; shapes and static text are
    // skipped.
    if (inst->clip && sameName(inst->place.name, name, cs) && !name.empty()) {
      out = Value(vm.clipObject(*inst->clip));
      return true;
    }
  }
  int idx = propIndex(name, cs);
  if (idx >= 0) {
    out = clipGetIndex(vm, *c, idx);
    return true;
  }
  return false;
}

// Returns true for every built-in property name, even when the clip is gone and nothing is
// written, so such names never become plain fields. Other names return false.
bool clipSet(Vm& vm, Object* o, const std::string& name, const Value& v) {
  Clip* c = o->liveClip();
  if (c && textFieldSet(vm, *c, name, v)) return true;
  int idx = propIndex(name, vm.caseSensitive());
  if (idx < 0) return false;
  if (c) clipSetIndex(vm, *c, idx, v);
  return true;
}

// A string frame may carry a "path:" prefix that sends the jump to another clip. The rest is a
// frame number or, failing that, a label matched ignoring case. An unresolved path, an unknown
// label or a non-finite number does nothing.
void clipGoto(Vm& vm, Clip& clip, const Value& frame, bool play) {
  if (!clip.timeline) return;
  int target = -1;
  if (frame.type == Type::String) {
    std::string s = frame.s;
    Clip* on = &clip;
    // rfind splits at the last colon, so "_root.a:5" jumps the clip _root.a to frame 5.
    size_t colon = s.rfind(':');
    if (colon != std::string::npos) {
      Frame* f = vm.currentFrame();
      on = vm.resolvePath(&clip, s.substr(0, colon), f);
      s = s.substr(colon + 1);
      if (!on || !on->timeline) return;
    }
    double n = stringToNumber(s, 5);
    if (!std::isnan(n)) {
      target = toFrameIndex(n);
    } else {
      for (const FrameLabel& l : on->timeline->labels)
        if (sameName(l.name, s, false)) target = l.frame;
      if (target < 0) return;
    }
    if (on != &clip) {
      vm.host().setPlaying(*on, play);
      vm.engine().gotoFrame(*on, target);
      return;
    }
  } else {
    double n = vm.toNumber(frame);
    if (!std::isfinite(n)) return;
    target = toFrameIndex(n);
  }
  if (target < 0) target = 0;
  vm.host().setPlaying(clip, play);
  vm.engine().gotoFrame(clip, target);
}

// ---- MovieClip.prototype

namespace {

Value mcPlay(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (Clip* c = self(vm, s)) vm.host().setPlaying(*c, true);
  return {};
}
Value mcStop(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (Clip* c = self(vm, s)) vm.host().setPlaying(*c, false);
  return {};
}
Value mcGotoAndPlay(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  if (Clip* c = self(vm, s)) clipGoto(vm, *c, arg(a, 0), true);
  return {};
}
Value mcGotoAndStop(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  if (Clip* c = self(vm, s)) clipGoto(vm, *c, arg(a, 0), false);
  return {};
}
Value mcNextFrame(Vm& vm, const Value& s, std::vector<Value>&, Object* callee) {
  if (Clip* c = self(vm, s)) {
    vm.host().setPlaying(*c, false);
    // nativeTag 1 (prevFrame) steps back and 0 (nextFrame) steps forward. Both stop the clip first
    // and leave range checks to gotoFrame.
    vm.engine().gotoFrame(*c, c->frame + (callee->nativeTag ? -1 : 1));
  }
  return {};
}
Value mcGetDepth(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = self(vm, s);
  Instance* i = c ? flash::instanceOf(*c) : nullptr;
  // Depths are reported relative to kScriptDepthBase, so timeline depth 1 reads as -16383. An
  // unplaced clip gives undefined.
  return i ? Value((double)(i->depth - kScriptDepthBase)) : Value();
}
Value mcNextDepth(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = self(vm, s);
  if (!c) return {};
  int next = 0;
  // The list's last entry has the highest depth. The next free script depth is that depth plus
  // one, never below 0: a highest depth of 16389 gives 6, and a list holding only timeline depths
  // gives 0.
  if (!c->list.empty()) next = std::max(0, c->list.rbegin()->first - kScriptDepthBase + 1);
  return Value((double)next);
}

// Places ch at script depth `depth`; ch is null for an empty clip, and `like` gives a placement to
// copy. It copies the properties vm.enumerate lists from init onto the new clip's object. Only
// after that does it run the constructor of each registered class exported for ch, with the clip's
// object as this. Returns undefined when nothing was placed.
Value placeNew(Vm& vm, Clip& parent, int depth, const Character* ch, const std::string& name,
               Object* init, const Placement* like = nullptr) {
  Instance* inst = vm.engine().placeByScript(parent, depth + kScriptDepthBase, ch, name, like);
  if (!inst || !inst->clip) return {};
  Object* o = vm.clipObject(*inst->clip);
  if (init)
    for (auto& n : vm.enumerate(init)) vm.set(o, n, vm.get(init, n));
  // A registered class runs its constructor on the new clip.
  for (auto& [ename, id] : vm.movieOf(parent).exports) {
    if (!ch || id != ch->id) continue;
    auto rc = vm.registeredClasses.find(ename);
    if (rc != vm.registeredClasses.end()) vm.call(Value(rc->second), Value(o), {});
  }
  return Value(o);
}

Value mcCreateEmpty(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (!c) return {};
  // Arguments are createEmptyMovieClip(name, depth).
  return placeNew(vm, *c, toInt32(vm.toNumber(arg(a, 1))), nullptr, vm.toString(arg(a, 0)), nullptr);
}

Value mcAttach(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (!c) return {};
  std::string id = vm.toString(arg(a, 0));
  const Character* ch = nullptr;
  // The library is the one of the movie the clip belongs to.
  const Movie& lib = vm.movieOf(*c);
  for (auto& [name, cid] : lib.exports)
    if (sameAsciiName(name, id, vm.caseSensitive())) ch = lib.find(cid);
  // Only sprites can be attached; anything else returns undefined.
  if (!ch || ch->kind != CharKind::Sprite) return {};
  // Arguments are attachMovie(id, name, depth, initObject).
  return placeNew(vm, *c, toInt32(vm.toNumber(arg(a, 2))), ch, vm.toString(arg(a, 1)), arg(a, 3).obj());
}

Value mcDuplicate(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  Instance* src = c ? flash::instanceOf(*c) : nullptr;
  // Only a placed clip with a character and a parent can be duplicated, so a root cannot be.
  if (!src || !c->parent || !src->character) return {};
  // The copy keeps the source's looks and clip events (its handlers run for the copy).
  Placement keep = src->place;
  Clip& parent = *c->parent;
  return placeNew(vm, parent, toInt32(vm.toNumber(arg(a, 1))), src->character,
                  vm.toString(arg(a, 0)), arg(a, 2).obj(), &keep);
}

Value mcRemove(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = self(vm, s);
  Instance* i = c ? flash::instanceOf(*c) : nullptr;
  // Only clips at script depths, at or above the base, can be removed; timeline-placed clips stay.
  if (!i || !c->parent || i->depth < kScriptDepthBase) return {};
  vm.engine().removeAt(*c->parent, i->depth);
  return {};
}

Value mcSwapDepths(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  Instance* i = c ? flash::instanceOf(*c) : nullptr;
  if (!i || !c->parent) return {};
  int to;
  // The target is either a sibling clip, whose depth is used as is, or a number in script depths.
  // A clip under another parent, or a non-finite number, cancels the swap.
  if (Clip* other = vm.toClip(arg(a, 0))) {
    Instance* oi = flash::instanceOf(*other);
    if (!oi || other->parent != c->parent) return {};
    to = oi->depth;
  } else {
    double d = vm.toNumber(arg(a, 0));
    if (!std::isfinite(d)) return {};
    to = toInt32(d) + kScriptDepthBase;
  }
  vm.engine().swapDepths(*c->parent, i->depth, to);
  return {};
}

Value mcGetBytes(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = self(vm, s);
  if (!c) return {};
  const Movie& m = vm.movieOf(*c);
  // getBytesLoaded and getBytesTotal both report the movie body's size, so loading always reads as
  // complete. A movie without a body reports 0.
  return Value((double)(m.body ? m.body->size() : 0));
}

Value mcGetBounds(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (!c) return {};
  // In the coordinates of the clip given (its own when none is).
  Matrix m;
  // m maps c's twips into the target clip's space by way of the stage. Without a distinct target
  // clip, m is the identity and the bounds are in c's own coordinates.
  if (Clip* space = vm.toClip(arg(a, 0)); space && space != c)
    m = clipWorldMatrix(*space).inverse() * clipWorldMatrix(*c);
  RectF r = boundsIn(*c, m);
  Object* o = vm.newObject();
  // An empty box reports the same fixed value for all four fields.
  bool empty = r.xmax <= r.xmin && r.ymax <= r.ymin && r.xmin == 0;
  vm.set(o, "xMin", Value(empty ? 6710886.35 : round20(r.xmin / 20)));
  vm.set(o, "xMax", Value(empty ? 6710886.35 : round20(r.xmax / 20)));
  vm.set(o, "yMin", Value(empty ? 6710886.35 : round20(r.ymin / 20)));
  vm.set(o, "yMax", Value(empty ? 6710886.35 : round20(r.ymax / 20)));
  return Value(o);
}


// Whether the stage point `p` (twips) falls in what `c` draws: its drawing and every
// shape, text and clip inside it.
bool clipContains(Vm& vm, Clip& c, const Matrix& world, PointF p, int depth) {
  if (depth > 64) return false;
  if (c.drawing)
    if (auto shape = c.drawing->shape())
      if (shapeContains(*shape, world.inverse().apply(p))) return true;
  for (auto& [d, inst] : c.list) {
    if (inst->unloading || !inst->character) continue;
    Matrix m = world * inst->place.matrix;
    if (inst->clip && inst->character->kind == CharKind::Sprite) {
      if (clipContains(vm, *inst->clip, m, p, depth + 1)) return true;
    } else if (inst->character->kind == CharKind::EditText) {
      const RectTw& b = static_cast<const EditTextChar*>(inst->character)->bounds;
      PointF q = m.inverse().apply(p);
      if (q.x >= b.xmin && q.x <= b.xmax && q.y >= b.ymin && q.y <= b.ymax) return true;
    } else if (characterContains(vm.movieOf(c), *inst->character, m, p, inst->place.ratio)) {
      return true;
    }
  }
  return false;
}

// hitTest(x, y, shapeFlag) with stage coordinates, or hitTest(target): the two clips'
// bounds on the stage overlap.
Value mcHitTest(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (!c) return {};
  // With two or more arguments, the point form is used; without shapeFlag, the point is tested
  // against the world bounding box.
  if (a.size() >= 2) {
    double x = vm.toNumber(a[0]), y = vm.toNumber(a[1]);
    if (!std::isfinite(x) || !std::isfinite(y)) return Value(false);
    PointF p{(float)(x * 20), (float)(y * 20)};
    Matrix world = clipWorldMatrix(*c);
    if (vm.toBool(arg(a, 2))) return Value(clipContains(vm, *c, world, p, 0));
    RectF r = boundsIn(*c, world);
    bool empty = r.xmax < r.xmin || (r.xmax == r.xmin && r.ymax == r.ymin && r.xmin == 0);
    return Value(!empty && p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax);
  }
  Clip* other = vm.toClip(arg(a, 0));
  // A target given as a string is resolved as a path relative to c.
  if (!other && arg(a, 0).isString()) other = vm.resolvePath(c, arg(a, 0).s, vm.currentFrame());
  if (!other) return Value(false);
  RectF r1 = boundsIn(*c, clipWorldMatrix(*c));
  RectF r2 = boundsIn(*other, clipWorldMatrix(*other));
  // The comparisons are inclusive, so boxes that only touch at an edge count as overlapping.
  return Value(r1.xmin <= r2.xmax && r2.xmin <= r1.xmax && r1.ymin <= r2.ymax && r2.ymin <= r1.ymax);
}

// localToGlobal / globalToLocal: the object's x and y (pixels) move between the clip's
// coordinates and the stage's.
Value mcConvertPoint(Vm& vm, const Value& s, std::vector<Value>& a, Object* callee) {
  // nativeTag 0 (localToGlobal) uses the world matrix and 1 (globalToLocal) uses its inverse. The
  // point object is changed in place, and the call returns undefined. An object lacking x or y is
  // left untouched.
  Clip* c = self(vm, s);
  Object* pt = arg(a, 0).obj();
  if (!c || !pt || !vm.hasProperty(pt, "x") || !vm.hasProperty(pt, "y")) return {};
  double x = vm.toNumber(vm.get(pt, "x")), y = vm.toNumber(vm.get(pt, "y"));
  Matrix m = clipWorldMatrix(*c);
  if (callee->nativeTag) m = m.inverse();
  PointF q = m.apply({(float)(x * 20), (float)(y * 20)});
  vm.set(pt, "x", Value(round20(q.x / 20.0)));
  vm.set(pt, "y", Value(round20(q.y / 20.0)));
  return {};
}

Value mcGetInstanceAtDepth(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (!c || a.empty()) return {};
  double d = vm.toNumber(a[0]);
  if (!std::isfinite(d)) return {};
  // The script depth is turned into a display-list depth by adding the base.
  auto it = c->list.find(toInt32(d) + kScriptDepthBase);
  if (it == c->list.end()) return {};
  // Shapes and other objects without a script object answer with their parent.
  return Value(vm.clipObject(it->second->clip ? *it->second->clip : *c));
}

Value mcGetSwfVersion(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = self(vm, s);
  if (!c) return Value(-1.0);
  // Reports the version of the movie the clip came from; -1 when `this` is not a clip.
  return Value((double)vm.movieOf(*c).version);
}

// ---- The drawing API

Drawing& drawingOf(Clip& c) {
  // The drawing is created on first use; mcClear does not create one.
  if (!c.drawing) c.drawing = std::make_unique<Drawing>();
  return *c.drawing;
}

// Pixels to twips, as the player keeps them; NaN and infinities become 0.
int32_t twips(Vm& vm, const Value& v) {
  double d = vm.toNumber(v) * 20;
  if (!std::isfinite(d)) return 0;
  // 1.23 px becomes 24.6 twips, which the cast truncates to 24.
  return (int32_t)std::clamp(d, -2147483647.0, 2147483647.0);
}

RGBA colorOf(Vm& vm, const Value& rgb, const Value& alpha) {
  // toInt32 wraps the colour into 32 bits, and the byte casts keep only the low 24, so 0xFF0000
  // gives red 255.
  uint32_t c = (uint32_t)toInt32(vm.toNumber(rgb));
  double a = alpha.isUndefined() ? 100 : vm.toNumber(alpha);
  // An undefined alpha is 100, NaN is 0, and either infinity is 100. The 0..100 range then maps to
  // 0..255, so 50 rounds to 128.
  if (!std::isfinite(a)) a = std::isnan(a) ? 0 : 100;
  a = std::clamp(a, 0.0, 100.0);
  return RGBA{(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c, (uint8_t)std::lround(a * 255 / 100)};
}

Value mcLineStyle(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (!c) return {};
  if (a.empty() || arg(a, 0).isUndefined()) {
    drawingOf(*c).lineStyle(std::nullopt);
    return {};
  }
  double w = vm.toNumber(a[0]);
  if (!std::isfinite(w)) w = 0;
  LineStyle ls;
  // The width is clamped to 0..255 and truncated to whole pixels before the multiply, so 2.7 gives
  // 40 twips.
  ls.width = (uint16_t)std::clamp(w, 0.0, 255.0) * 20;
  ls.color = colorOf(vm, arg(a, 1), arg(a, 2));
  if (a.size() > 4 && a[4].isString()) {
    const std::string& mode = a[4].s;
    ls.noHScale = mode == "none" || mode == "vertical";
    ls.noVScale = mode == "none" || mode == "horizontal";
  }
  if (a.size() > 5 && a[5].isString()) {
    if (a[5].s == "none") ls.startCap = ls.endCap = CapStyle::None;
    if (a[5].s == "square") ls.startCap = ls.endCap = CapStyle::Square;
  }
  if (a.size() > 6 && a[6].isString()) {
    if (a[6].s == "miter") ls.join = JoinStyle::Miter;
    if (a[6].s == "bevel") ls.join = JoinStyle::Bevel;
  }
  if (a.size() > 7) {
    double m = vm.toNumber(a[7]);
    // A finite miter limit is clamped to 1..255; a non-finite one leaves the default.
    if (std::isfinite(m)) ls.miterLimit = (float)std::clamp(m, 1.0, 255.0);
  }
  drawingOf(*c).lineStyle(ls);
  return {};
}

Value mcBeginFill(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (!c) return {};
  if (a.empty() || arg(a, 0).isUndefined()) {
    drawingOf(*c).beginFill(std::nullopt);
    return {};
  }
  FillStyle f;
  f.color = colorOf(vm, a[0], arg(a, 1));
  drawingOf(*c).beginFill(f);
  return {};
}

double numberField(Vm& vm, Object* o, const char* name) {
  double d = vm.toNumber(vm.get(o, name));
  return std::isfinite(d) ? d : 0;
}

Value mcBeginGradientFill(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (!c) return {};
  std::string type = vm.toString(arg(a, 0));
  Object* colors = arg(a, 1).obj();
  Object* alphas = arg(a, 2).obj();
  Object* ratios = arg(a, 3).obj();
  Object* mo = arg(a, 4).obj();
  if ((type != "linear" && type != "radial") || !colors || !alphas || !ratios || !mo) {
    drawingOf(*c).beginFill(std::nullopt);
    return {};
  }
  FillStyle f;
  f.kind = type == "linear" ? FillStyle::Kind::LinearGradient : FillStyle::Kind::RadialGradient;
  // The shortest of the three arrays sets the stop count, which is capped at 15.
  uint32_t n = std::min({vm.lengthOf(colors), vm.lengthOf(alphas), vm.lengthOf(ratios), 15u});
  for (uint32_t i = 0; i < n; ++i) {
    GradientStop st;
    st.color = colorOf(vm, vm.arrayGet(colors, i), vm.arrayGet(alphas, i));
    double r = vm.toNumber(vm.arrayGet(ratios, i));
    // A non-finite ratio reads as 0; others are clamped to 0..255 and truncated.
    st.ratio = (uint8_t)std::clamp(std::isfinite(r) ? r : 0.0, 0.0, 255.0);
    f.stops.push_back(st);
  }
  if (f.stops.empty()) {
    drawingOf(*c).beginFill(std::nullopt);
    return {};
  }
  Matrix m;
  // The "box" form takes x, y, w and h in pixels and r in radians, and centres the gradient at (x
  // + w/2, y + h/2) converted to twips.
  if (vm.toString(vm.get(mo, "matrixType")) == "box") {
    double x = numberField(vm, mo, "x"), y = numberField(vm, mo, "y");
    double w = numberField(vm, mo, "w"), h = numberField(vm, mo, "h"), r = numberField(vm, mo, "r");
    m.a = (float)(std::cos(r) * w / 1638.4);
    m.b = (float)(std::sin(r) * h / 1638.4);
    m.c = (float)(-std::sin(r) * w / 1638.4);
    m.d = (float)(std::cos(r) * h / 1638.4);
    m.tx = (float)((x + w / 2) * 20);
    m.ty = (float)((y + h / 2) * 20);
  } else {
    // Otherwise a through d are used as given, and tx and ty are converted from pixels to twips.
    // Missing or non-finite fields read as 0.
    m.a = (float)numberField(vm, mo, "a");
    m.b = (float)numberField(vm, mo, "b");
    m.c = (float)numberField(vm, mo, "c");
    m.d = (float)numberField(vm, mo, "d");
    m.tx = (float)(numberField(vm, mo, "tx") * 20);
    m.ty = (float)(numberField(vm, mo, "ty") * 20);
  }
  f.matrix = m;
  std::string spread = a.size() > 5 ? vm.toString(a[5]) : "";
  if (spread == "reflect") f.spread = SpreadMode::Reflect;
  if (spread == "repeat") f.spread = SpreadMode::Repeat;
  if (a.size() > 6 && vm.toString(a[6]) == "linearRGB") f.interpolation = InterpolationMode::Linear;
  if (a.size() > 7 && f.kind == FillStyle::Kind::RadialGradient) {
    double fp = vm.toNumber(a[7]);
    // A focal point applies only to radial fills, and only when it is finite and nonzero; it is
    // clamped to -1..1.
    if (std::isfinite(fp) && fp != 0) {
      f.kind = FillStyle::Kind::FocalGradient;
      f.focal = (float)std::clamp(fp, -1.0, 1.0);
    }
  }
  drawingOf(*c).beginFill(f);
  return {};
}

Value mcEndFill(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (Clip* c = self(vm, s)) drawingOf(*c).endFill();
  return {};
}
Value mcMoveTo(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (c && a.size() >= 2) drawingOf(*c).moveTo(twips(vm, a[0]), twips(vm, a[1]));
  return {};
}
Value mcLineTo(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (c && a.size() >= 2) drawingOf(*c).lineTo(twips(vm, a[0]), twips(vm, a[1]));
  return {};
}
Value mcCurveTo(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (c && a.size() >= 4)
    drawingOf(*c).curveTo(twips(vm, a[0]), twips(vm, a[1]), twips(vm, a[2]), twips(vm, a[3]));
  return {};
}
Value mcClear(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (Clip* c = self(vm, s))
    if (c->drawing) c->drawing->clear();
  return {};
}

// setMask: the argument's shape masks this clip; null or undefined removes the mask.
void unlinkMask(Clip& c) {
  // The mask's back link is cleared only while the mask is alive and still points at c. c's own
  // link is cleared in every case.
  if (c.mask && !c.maskAlive.expired() && c.mask->maskee == &c) {
    c.mask->maskee = nullptr;
    c.mask->maskeeAlive.reset();
  }
  c.mask = nullptr;
  c.maskAlive.reset();
}
Value mcSetMask(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  if (!c) return {};
  Clip* m = vm.toClip(arg(a, 0));
  if (!m && arg(a, 0).isString()) m = vm.resolvePath(c, arg(a, 0).s, vm.currentFrame());
  unlinkMask(*c);
  // Passing nothing resolvable, or the clip itself, just removes the mask. Every path returns
  // true.
  if (!m || m == c) return Value(true);
  // A clip masks one clip at a time: the one it masked before is left unmasked.
  if (m->maskee && !m->maskeeAlive.expired() && m->maskee->mask == m) {
    m->maskee->mask = nullptr;
    m->maskee->maskAlive.reset();
  }
  c->mask = m;
  c->maskAlive = m->alive;
  m->maskee = c;
  m->maskeeAlive = c->alive;
  // Clips paired by script stop masking the timeline's depths above them.
  for (Clip* k : {c, m})
    if (Instance* i = flash::instanceOf(*k)) i->place.clipDepth = 0;
  return Value(true);
}

// startDrag, stopDrag, unloadMovie and getURL are bound to this and do nothing.
Value mcNothing(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }
Value mcCreateTextField(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = self(vm, s);
  return c ? createTextField(vm, *c, a) : Value();
}


// The MovieClip constructor does nothing and returns undefined.
Value mcCtor(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

}  // namespace

void installMovieClip(Vm& vm) {
  Object* proto = vm.newObject();
  vm.clipProto = proto;
  Object* ctor = vm.newNative(mcCtor);
  // The prototype is hidden from for-in and cannot be deleted.
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  vm.define(vm.global, "MovieClip", Value(ctor));
  struct {
    const char* name;
    NativeFn fn;
    int tag;
    int version;  // the first SWF version that sees it (0: all)
  } methods[] = {
      {"play", mcPlay, 0, 0},
      {"stop", mcStop, 0, 0},
      {"gotoAndPlay", mcGotoAndPlay, 0, 0},
      {"gotoAndStop", mcGotoAndStop, 0, 0},
      {"nextFrame", mcNextFrame, 0, 0},
      {"prevFrame", mcNextFrame, 1, 0},
      {"getDepth", mcGetDepth, 0, 6},
      {"getNextHighestDepth", mcNextDepth, 0, 7},
      {"createEmptyMovieClip", mcCreateEmpty, 0, 6},
      {"attachMovie", mcAttach, 0, 0},
      {"duplicateMovieClip", mcDuplicate, 0, 0},
      {"removeMovieClip", mcRemove, 0, 0},
      {"swapDepths", mcSwapDepths, 0, 0},
      {"getBytesLoaded", mcGetBytes, 0, 0},
      {"getBytesTotal", mcGetBytes, 0, 0},
      {"getBounds", mcGetBounds, 0, 0},
      {"getRect", mcGetBounds, 0, 8},
      {"hitTest", mcHitTest, 0, 0},
      {"localToGlobal", mcConvertPoint, 0, 0},
      {"globalToLocal", mcConvertPoint, 1, 0},
      {"getInstanceAtDepth", mcGetInstanceAtDepth, 0, 7},
      {"getSWFVersion", mcGetSwfVersion, 0, 6},
      {"startDrag", mcNothing, 0, 0},
      {"stopDrag", mcNothing, 0, 0},
      {"setMask", mcSetMask, 0, 6},
      {"clear", mcClear, 0, 6},
      {"moveTo", mcMoveTo, 0, 6},
      {"lineTo", mcLineTo, 0, 6},
      {"curveTo", mcCurveTo, 0, 6},
      {"lineStyle", mcLineStyle, 0, 6},
      {"beginFill", mcBeginFill, 0, 6},
      {"beginGradientFill", mcBeginGradientFill, 0, 6},
      {"endFill", mcEndFill, 0, 6},
      {"unloadMovie", mcNothing, 0, 0},
      {"getURL", mcNothing, 0, 0},
      {"createTextField", mcCreateTextField, 0, 6},
      {"getTextSnapshot", mcGetTextSnapshot, 0, 6},
  };
  for (auto& m : methods) {
    // Versions 6, 7 and 8 map to flags that hide the method from older SWFs; any other value
    // leaves it visible to all. Every method is hidden from for-in.
    uint32_t flags = kDontEnum | (m.version == 6   ? kOnlySwf6Up
                                  : m.version == 7 ? kOnlySwf7Up
                                  : m.version == 8 ? kOnlySwf8Up
                                                   : 0u);
    // The tag lets shared natives tell apart nextFrame and prevFrame, and localToGlobal and
    // globalToLocal.
    vm.defineNative(proto, m.name, m.fn, m.tag, flags);
  }
  // A plain value a clip inherits and may shadow; for-in lists it.
  vm.define(proto, "enabled", Value(true), 0);

  installTextField(vm);
}

}  // namespace flash::avm1
