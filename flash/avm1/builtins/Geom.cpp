// flash.geom: Point, Rectangle and Matrix (script classes of the player: their methods read
// and write plain properties, so every step goes through the object's own get and set, in
// the order the player's code takes), ColorTransform and Transform (native state).
#include <cmath>
#include <functional>

#include "flash/DisplayList.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

// The operators the player's script code uses, with the movie's conversions.
struct Ops {
  // Every member routes through this interpreter, so property reads, writes, conversions and calls
  // follow the movie's own rules rather than plain C++ arithmetic.
  Vm& vm;
  Value get(const Value& o, const char* n) { return vm.getMember(o, n); }
  void set(const Value& o, const char* n, const Value& v) { vm.setMember(o, n, v); }
  Value add(const Value& a, const Value& b) { return vm.add2(a, b); }
  // The left operand is converted in its own statement before the right one, so any conversion
  // work on the operands happens left to right; mul and div do the same.
  Value sub(const Value& a, const Value& b) {
    double x = vm.toNumber(a);
    return Value(x - vm.toNumber(b));
  }
  Value mul(const Value& a, const Value& b) {
    double x = vm.toNumber(a);
    return Value(x * vm.toNumber(b));
  }
  Value div(const Value& a, const Value& b) {
    double x = vm.toNumber(a);
    return Value(x / vm.toNumber(b));
  }
  Value neg(const Value& a) { return Value(-vm.toNumber(a)); }
  // a < b, a > b; a <= b and a >= b are the negations, so NaN makes them true.
  bool lt(const Value& a, const Value& b) { return vm.toBool(vm.lessThan(a, b)); }
  bool gt(const Value& a, const Value& b) { return vm.toBool(vm.lessThan(b, a)); }
  bool le(const Value& a, const Value& b) { return !gt(a, b); }
  bool ge(const Value& a, const Value& b) { return !lt(a, b); }
  bool eq(const Value& a, const Value& b) { return vm.looseEquals(a, b); }
  // The value forms of < and >, which give undefined for NaN, and of >= and <=.
  Value ltV(const Value& a, const Value& b) { return vm.lessThan(a, b); }
  Value gtV(const Value& a, const Value& b) { return vm.lessThan(b, a); }
  Value geV(const Value& a, const Value& b) { return Value(ge(a, b)); }
  Value leV(const Value& a, const Value& b) { return Value(le(a, b)); }
  // a && b && ...: the first false value, else the last.
  Value all(std::initializer_list<std::function<Value()>> terms) {
    Value v;
    for (auto& t : terms) {
      v = t();
      if (!vm.toBool(v)) return v;
    }
    return v;
  }
  // Reads "flash" straight from the global property table, so the lookup does not depend on
  // whether the movie's version shows that name to scripts.
  Value geomClass(const char* name) {
    // The package is there for the player's own code in every version, hidden or not.
    Property* fp = vm.global->props.find("flash", vm.caseSensitive());
    return get(get(fp ? fp->value : Value(), "geom"), name);
  }
  // The class is looked up on every call, so a script that replaces flash.geom.Point or Rectangle
  // changes what make and point construct.
  Value make(const char* cls, std::vector<Value> args) { return vm.construct(geomClass(cls), std::move(args)); }
  Value point(const Value& x, const Value& y) { return make("Point", {x, y}); }
  Value call(const Value& self, const char* name, std::vector<Value> args = {}) {
    return vm.callMethod(self, name, std::move(args));
  }
};

// Math is fetched from the global object on every call, so a script that redefines Math or its
// methods changes these results.
Value mathCall(Vm& vm, const char* name, std::vector<Value> args) {
  return vm.callMethod(vm.get(vm.global, "Math"), name, std::move(args));
}

// other[n] == self[n]; one stored NaN read twice equals itself, as the player compares
// the stored value.
bool sameValue(Ops& o, const Value& other, const Value& self, const char* n) {
  // Both properties are read, other's first, before anything is compared.
  Value a = o.get(other, n), b = o.get(self, n);
  // This case applies only when both sides are the same object and both reads gave NaN; in every
  // other case the loose equality decides, and NaN never equals NaN there.
  if (other.obj() && other.obj() == self.obj() && a.isNumber() && b.isNumber() && std::isnan(a.n) && std::isnan(b.n))
    return true;
  return o.eq(a, b);
}

// ---- Point
Value pointCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  if (a.empty()) {
    o.set(s, "y", Value(0));
    o.set(s, "x", Value(0));
    return {};
  }
  o.set(s, "x", arg(a, 0));
  o.set(s, "y", arg(a, 1));
  return {};
}
// Static form: returns arg0.subtract(arg1).length, so it works with any object that has subtract
// and a length property.
Value pointDistance(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value diff = o.call(arg(a, 0), "subtract", {arg(a, 1)});
  return o.get(diff, "length");
}
// polar(len, angle): y is computed before x, each from its own Math call. For example, polar(2, 0)
// gives x = 2 * cos 0 = 2 and y = 2 * sin 0 = 0.
Value pointPolar(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value y = o.mul(arg(a, 0), mathCall(vm, "sin", {arg(a, 1)}));
  Value x = o.mul(arg(a, 0), mathCall(vm, "cos", {arg(a, 1)}));
  return o.point(x, y);
}
// Computes p2 + (p1 - p2) * f, so f = 1 gives p1 and f = 0 gives p2. For p1 = (10, 0), p2 = (0, 0)
// and f = 0.25: x = 0 + (10 - 0) * 0.25 = 2.5.
Value pointInterpolate(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value p1 = arg(a, 0), p2 = arg(a, 1), f = arg(a, 2);
  Value y = o.add(o.get(p2, "y"), o.mul(o.sub(o.get(p1, "y"), o.get(p2, "y")), f));
  Value x = o.add(o.get(p2, "x"), o.mul(o.sub(o.get(p1, "x"), o.get(p2, "x")), f));
  return o.point(x, y);
}
// Getter for length: sqrt(x*x + y*y), reading each coordinate twice. For (3, 4): sqrt(9 + 16) = 5.
Value pointLength(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  Value x2 = o.mul(o.get(s, "x"), o.get(s, "x"));
  Value y2 = o.mul(o.get(s, "y"), o.get(s, "y"));
  return mathCall(vm, "sqrt", {o.add(x2, y2)});
}
// Used as the setter of read-only accessors. Writing to such a property calls this, which drops
// the value.
Value nothing(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }
// Reads y before x, then builds the copy through the current Point class.
Value pointClone(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  Value y = o.get(s, "y");
  Value x = o.get(s, "x");
  return o.point(x, y);
}
// The sums use o.add, the movie's +, unlike sub, mul and div, which convert both sides to numbers
// first.
Value pointOffset(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  o.set(s, "x", o.add(o.get(s, "x"), arg(a, 0)));
  o.set(s, "y", o.add(o.get(s, "y"), arg(a, 1)));
  return {};
}
// Returns false unless the argument is an instance of the current flash.geom.Point. Then x is
// compared before y, and y is skipped once x differs.
Value pointEquals(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value other = arg(a, 0);
  Object* ctor = o.geomClass("Point").obj();
  if (!other.obj() || !ctor || !vm.instanceOf(other.obj(), ctor)) return Value(false);
  if (!sameValue(o, other, s, "x")) return Value(false);
  return Value(sameValue(o, other, s, "y"));
}
// Returns self minus the argument as a new Point, reading the argument's y and x through its own
// properties.
Value pointSubtract(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value y = o.sub(o.get(s, "y"), o.get(arg(a, 0), "y"));
  Value x = o.sub(o.get(s, "x"), o.get(arg(a, 0), "x"));
  return o.point(x, y);
}
Value pointAdd(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value y = o.add(o.get(s, "y"), o.get(arg(a, 0), "y"));
  Value x = o.add(o.get(s, "x"), o.get(arg(a, 0), "x"));
  return o.point(x, y);
}
// normalize(thickness) scales the point so its length becomes thickness: (3, 4).normalize(10) has
// length 5 and scale 2, giving (6, 8).
Value pointNormalize(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value len = o.get(s, "length");
  // A zero, negative or NaN length leaves the point untouched, because le is true for NaN.
  if (o.le(len, Value(0))) return {};
  Value scale = o.div(arg(a, 0), len);
  o.set(s, "x", o.mul(o.get(s, "x"), scale));
  o.set(s, "y", o.mul(o.get(s, "y"), scale));
  return {};
}
// Built with the movie's +, so the coordinates are turned into text by the movie's own conversion,
// for example "(x=3, y=4)".
Value pointToString(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  Value r = o.add(Value("(x="), o.get(s, "x"));
  r = o.add(o.add(r, Value(", y=")), o.get(s, "y"));
  return o.add(r, Value(")"));
}

// ---- Rectangle
Value rectCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  if (a.empty()) {
    o.call(s, "setEmpty");
    return {};
  }
  // Any non-empty argument list writes all four fields, in the order x, y, width, height.
  o.set(s, "x", arg(a, 0));
  o.set(s, "y", arg(a, 1));
  o.set(s, "width", arg(a, 2));
  o.set(s, "height", arg(a, 3));
  return {};
}
Value rectClone(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  Value x = o.get(s, "x"), y = o.get(s, "y"), w = o.get(s, "width"), h = o.get(s, "height");
  return o.make("Rectangle", {x, y, w, h});
}
// Writes the fields in the order height, width, y, x.
Value rectSetEmpty(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  o.set(s, "height", Value(0));
  o.set(s, "width", Value(0));
  o.set(s, "y", Value(0));
  o.set(s, "x", Value(0));
  return {};
}
// A rectangle is empty when its width or its height is at most 0. A NaN size also counts as empty,
// because le is true for NaN.
bool rectEmpty(Ops& o, const Value& s) {
  return o.le(o.get(s, "width"), Value(0)) || o.le(o.get(s, "height"), Value(0));
}
Value rectIsEmpty(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  return Value(rectEmpty(o, s));
}
Value rectLeft(Vm& vm, const Value& s, std::vector<Value>&, Object*) { return Ops{vm}.get(s, "x"); }
// Moves the left edge and keeps the right edge fixed, so width must be updated while x still holds
// the old value. For x = 10, width = 20 (right edge 30), setting left to 5 gives width 20 + (10 -
// 5) = 25 and x = 5, so the right edge stays at 30.
Value rectSetLeft(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  o.set(s, "width", o.add(o.get(s, "width"), o.sub(o.get(s, "x"), arg(a, 0))));
  o.set(s, "x", arg(a, 0));
  return {};
}
Value rectRight(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  return o.add(o.get(s, "x"), o.get(s, "width"));
}
// Only the width changes, so the left edge stays where it is: for x = 10, setting right to 40
// gives width 30.
Value rectSetRight(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  o.set(s, "width", o.sub(arg(a, 0), o.get(s, "x")));
  return {};
}
Value rectTop(Vm& vm, const Value& s, std::vector<Value>&, Object*) { return Ops{vm}.get(s, "y"); }
// Same rule as setLeft on the vertical axis: height absorbs the move of the top edge, so the
// bottom edge stays fixed.
Value rectSetTop(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  o.set(s, "height", o.add(o.get(s, "height"), o.sub(o.get(s, "y"), arg(a, 0))));
  o.set(s, "y", arg(a, 0));
  return {};
}
Value rectBottom(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  return o.add(o.get(s, "y"), o.get(s, "height"));
}
Value rectSetBottom(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  o.set(s, "height", o.sub(arg(a, 0), o.get(s, "y")));
  return {};
}
Value rectTopLeft(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  return o.point(o.get(s, "x"), o.get(s, "y"));
}
// Both sizes are adjusted before x and y are overwritten, so the bottom-right corner stays fixed.
// The point's x and y are each read twice.
Value rectSetTopLeft(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value p = arg(a, 0);
  o.set(s, "width", o.add(o.get(s, "width"), o.sub(o.get(s, "x"), o.get(p, "x"))));
  o.set(s, "height", o.add(o.get(s, "height"), o.sub(o.get(s, "y"), o.get(p, "y"))));
  o.set(s, "x", o.get(p, "x"));
  o.set(s, "y", o.get(p, "y"));
  return {};
}
Value rectBottomRight(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  return o.point(o.add(o.get(s, "x"), o.get(s, "width")), o.add(o.get(s, "y"), o.get(s, "height")));
}
// Only the width and height change: the new corner minus the current x and y.
Value rectSetBottomRight(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value p = arg(a, 0);
  o.set(s, "width", o.sub(o.get(p, "x"), o.get(s, "x")));
  o.set(s, "height", o.sub(o.get(p, "y"), o.get(s, "y")));
  return {};
}
Value rectSize(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  return o.point(o.get(s, "width"), o.get(s, "height"));
}
Value rectSetSize(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  o.set(s, "width", o.get(arg(a, 0), "x"));
  o.set(s, "height", o.get(arg(a, 0), "y"));
  return {};
}
// Moves each side outward by dx or dy. For x = 10, width = 20 and dx = 5, this gives x = 5 and
// width = 30.
void inflateBy(Ops& o, const Value& s, const Value& dx, const Value& dy) {
  o.set(s, "x", o.sub(o.get(s, "x"), dx));
  o.set(s, "width", o.add(o.get(s, "width"), o.mul(dx, Value(2))));
  o.set(s, "y", o.sub(o.get(s, "y"), dy));
  o.set(s, "height", o.add(o.get(s, "height"), o.mul(dy, Value(2))));
}
Value rectInflate(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  inflateBy(o, s, arg(a, 0), arg(a, 1));
  return {};
}
// Same steps as inflateBy, but p.x and p.y are read again at each use rather than once.
Value rectInflatePoint(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value p = arg(a, 0);
  o.set(s, "x", o.sub(o.get(s, "x"), o.get(p, "x")));
  o.set(s, "width", o.add(o.get(s, "width"), o.mul(o.get(p, "x"), Value(2))));
  o.set(s, "y", o.sub(o.get(s, "y"), o.get(p, "y")));
  o.set(s, "height", o.add(o.get(s, "height"), o.mul(o.get(p, "y"), Value(2))));
  return {};
}
Value rectOffset(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  o.set(s, "x", o.add(o.get(s, "x"), arg(a, 0)));
  o.set(s, "y", o.add(o.get(s, "y"), arg(a, 1)));
  return {};
}
Value rectOffsetPoint(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  o.set(s, "x", o.add(o.get(s, "x"), o.get(arg(a, 0), "x")));
  o.set(s, "y", o.add(o.get(s, "y"), o.get(arg(a, 0), "y")));
  return {};
}
// Left and top edges count as inside and right and bottom edges do not: for (0, 0, 10, 10),
// contains(10, 5) fails at x < 10. A NaN x passes the >= test, because ge is true for NaN, and
// then makes the < test give undefined, which is returned as the result.
Value rectContains(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value x = arg(a, 0), y = arg(a, 1);
  return o.all({[&] { return o.geV(x, o.get(s, "x")); },
                [&] { return o.ltV(x, o.add(o.get(s, "x"), o.get(s, "width"))); },
                [&] { return o.geV(y, o.get(s, "y")); },
                [&] { return o.ltV(y, o.add(o.get(s, "y"), o.get(s, "height"))); }});
}
Value rectContainsPoint(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value p = arg(a, 0);
  return o.all({[&] { return o.geV(o.get(p, "x"), o.get(s, "x")); },
                [&] { return o.ltV(o.get(p, "x"), o.add(o.get(s, "x"), o.get(s, "width"))); },
                [&] { return o.geV(o.get(p, "y"), o.get(s, "y")); },
                [&] { return o.ltV(o.get(p, "y"), o.add(o.get(s, "y"), o.get(s, "height"))); }});
}
// The argument's right and bottom edges are computed before the chain, so those reads always
// happen. The chain needs the argument's left and top edges inside the half-open range, and its
// right and bottom edges in (left, right] and (top, bottom].
Value rectContainsRect(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value r = arg(a, 0);
  Value rr = o.add(o.get(r, "x"), o.get(r, "width"));
  Value rb = o.add(o.get(r, "y"), o.get(r, "height"));
  Value right = o.add(o.get(s, "x"), o.get(s, "width"));
  Value bottom = o.add(o.get(s, "y"), o.get(s, "height"));
  return o.all({[&] { return o.geV(o.get(r, "x"), o.get(s, "x")); }, [&] { return o.ltV(o.get(r, "x"), right); },
                [&] { return o.geV(o.get(r, "y"), o.get(s, "y")); }, [&] { return o.ltV(o.get(r, "y"), bottom); },
                [&] { return o.gtV(rr, o.get(s, "x")); }, [&] { return o.leV(rr, right); },
                [&] { return o.gtV(rb, o.get(s, "y")); }, [&] { return o.leV(rb, bottom); }});
}
Value mathPick(Vm& vm, const char* fn, const Value& a, const Value& b) { return mathCall(vm, fn, {a, b}); }
// The result is made first with no arguments, so the Rectangle constructor empties it. If either
// rectangle is empty, that empty result is returned.
Value rectIntersection(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value other = arg(a, 0);
  Value result = o.make("Rectangle", {});
  if (vm.toBool(o.call(s, "isEmpty")) || vm.toBool(o.call(other, "isEmpty"))) {
    o.call(result, "setEmpty");
    return result;
  }
  // The result spans from the larger left and top edges to the smaller right and bottom edges. For
  // (0, 0, 10, 10) and (5, 5, 10, 10): x = 5, y = 5, width = min(10, 15) - 5 = 5, height = 5.
  o.set(result, "x", mathPick(vm, "max", o.get(s, "x"), o.get(other, "x")));
  o.set(result, "y", mathPick(vm, "max", o.get(s, "y"), o.get(other, "y")));
  Value otherRight = o.add(o.get(other, "x"), o.get(other, "width"));
  Value right = o.add(o.get(s, "x"), o.get(s, "width"));
  o.set(result, "width", o.sub(mathPick(vm, "min", right, otherRight), o.get(result, "x")));
  Value otherBottom = o.add(o.get(other, "y"), o.get(other, "height"));
  Value bottom = o.add(o.get(s, "y"), o.get(s, "height"));
  o.set(result, "height", o.sub(mathPick(vm, "min", bottom, otherBottom), o.get(result, "y")));
  // Rectangles that do not overlap, or that give a NaN size, end with a width or height of at most
  // 0 and are emptied again.
  if (o.le(o.get(result, "width"), Value(0)) || o.le(o.get(result, "height"), Value(0))) o.call(result, "setEmpty");
  return result;
}
// True exactly when intersection() is not empty, with both calls made as methods on the objects.
Value rectIntersects(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value r = o.call(s, "intersection", {arg(a, 0)});
  return Value(!vm.toBool(o.call(r, "isEmpty")));
}
// If self is empty, a clone of the other rectangle is returned, even when that one is empty too.
// Otherwise the result spans from the smaller left and top edges to the larger right and bottom
// edges: (0, 0, 10, 10) ∪ (5, 5, 10, 10) = (0, 0, 15, 15).
Value rectUnion(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value other = arg(a, 0);
  if (vm.toBool(o.call(s, "isEmpty"))) return o.call(other, "clone");
  if (vm.toBool(o.call(other, "isEmpty"))) return o.call(s, "clone");
  Value result = o.make("Rectangle", {});
  o.set(result, "x", mathPick(vm, "min", o.get(s, "x"), o.get(other, "x")));
  o.set(result, "y", mathPick(vm, "min", o.get(s, "y"), o.get(other, "y")));
  Value otherRight = o.add(o.get(other, "x"), o.get(other, "width"));
  Value right = o.add(o.get(s, "x"), o.get(s, "width"));
  o.set(result, "width", o.sub(mathPick(vm, "max", right, otherRight), o.get(result, "x")));
  Value otherBottom = o.add(o.get(other, "y"), o.get(other, "height"));
  Value bottom = o.add(o.get(s, "y"), o.get(s, "height"));
  o.set(result, "height", o.sub(mathPick(vm, "max", bottom, otherBottom), o.get(result, "y")));
  return result;
}
// Like Point.equals, but checks x, y, width and height in that order, and stops at the first field
// that differs.
Value rectEquals(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value other = arg(a, 0);
  Object* ctor = o.geomClass("Rectangle").obj();
  if (!other.obj() || !ctor || !vm.instanceOf(other.obj(), ctor)) return Value(false);
  for (const char* n : {"x", "y", "width", "height"})
    if (!sameValue(o, other, s, n)) return Value(false);
  return Value(true);
}
Value rectToString(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  Value r = o.add(Value("(x="), o.get(s, "x"));
  r = o.add(o.add(r, Value(", y=")), o.get(s, "y"));
  r = o.add(o.add(r, Value(", w=")), o.get(s, "width"));
  r = o.add(o.add(r, Value(", h=")), o.get(s, "height"));
  return o.add(r, Value(")"));
}

// ---- Matrix
const char* const kMatrixNames[] = {"a", "b", "c", "d", "tx", "ty"};
// With no arguments, identity() is called as a method. Otherwise all six fields are written in a,
// b, c, d, tx, ty order.
Value matrixCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  if (a.empty()) {
    o.call(s, "identity");
    return {};
  }
  for (size_t i = 0; i < 6; ++i) o.set(s, kMatrixNames[i], arg(a, i));
  return {};
}
// Multiplies self by m, so a point is transformed by self and then by m: a = sa*ma + sb*mc, b =
// sa*mb + sb*md, c = sc*ma + sd*mc, d = sc*mb + sd*md, tx = stx*ma + sty*mc + mtx, ty = stx*mb +
// sty*md + mty.
Value matrixConcat(Vm& vm, const Value& s, std::vector<Value>& args, Object*) {
  Ops o{vm};
  Value m = arg(args, 0);
  Value a = o.mul(o.get(s, "a"), o.get(m, "a"));
  Value d = o.mul(o.get(s, "d"), o.get(m, "d"));
  // b and c start as the number 0 and keep that value when both matrices have zero b and c. For s
  // = (2, 0, 0, 3, 1, 0) and m a translation by (10, 0), only the first terms run: tx = 1*1 + 10 =
  // 11.
  Value b(0), c(0);
  Value tx = o.add(o.mul(o.get(s, "tx"), o.get(m, "a")), o.get(m, "tx"));
  Value ty = o.add(o.mul(o.get(s, "ty"), o.get(m, "d")), o.get(m, "ty"));
  // The cross terms are added only when some b or c is not loosely equal to 0.
  if (!o.eq(o.get(s, "b"), Value(0)) || !o.eq(o.get(s, "c"), Value(0)) || !o.eq(o.get(m, "b"), Value(0)) ||
      !o.eq(o.get(m, "c"), Value(0))) {
    a = o.add(a, o.mul(o.get(s, "b"), o.get(m, "c")));
    d = o.add(d, o.mul(o.get(s, "c"), o.get(m, "b")));
    b = o.add(b, o.add(o.mul(o.get(s, "a"), o.get(m, "b")), o.mul(o.get(s, "b"), o.get(m, "d"))));
    c = o.add(c, o.add(o.mul(o.get(s, "c"), o.get(m, "a")), o.mul(o.get(s, "d"), o.get(m, "c"))));
    tx = o.add(tx, o.mul(o.get(s, "ty"), o.get(m, "c")));
    ty = o.add(ty, o.mul(o.get(s, "tx"), o.get(m, "b")));
  }
  // All six values are computed from the old fields before any are written back, because every
  // formula reads self.
  const Value vals[] = {a, b, c, d, tx, ty};
  for (size_t i = 0; i < 6; ++i) o.set(s, kMatrixNames[i], vals[i]);
  return {};
}
// Writes the fields in the order d, a, c, b, ty, tx.
Value matrixIdentity(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  o.set(s, "d", Value(1));
  o.set(s, "a", Value(1));
  o.set(s, "c", Value(0));
  o.set(s, "b", Value(0));
  o.set(s, "ty", Value(0));
  o.set(s, "tx", Value(0));
  return {};
}
// When b and c are both 0, a and d are inverted on their own, and the translation is scaled by the
// new a and d, which have already been written. For a = 2 and tx = 10: a = 0.5 and tx = -0.5 * 10
// = -5.
Value matrixInvert(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  if (o.eq(o.get(s, "b"), Value(0)) && o.eq(o.get(s, "c"), Value(0))) {
    o.set(s, "a", o.div(Value(1), o.get(s, "a")));
    o.set(s, "d", o.div(Value(1), o.get(s, "d")));
    o.set(s, "c", Value(0));
    o.set(s, "b", Value(0));
    o.set(s, "tx", o.mul(o.neg(o.get(s, "a")), o.get(s, "tx")));
    o.set(s, "ty", o.mul(o.neg(o.get(s, "d")), o.get(s, "ty")));
    return {};
  }
  Value a = o.get(s, "a"), b = o.get(s, "b"), c = o.get(s, "c"), d = o.get(s, "d");
  // For a 90° rotation (a = 0, b = 1, c = -1, d = 0): det = 0*0 - 1*(-1) = 1, giving a = 0, b =
  // -1, c = 1, d = 0.
  Value det = o.sub(o.mul(a, d), o.mul(b, c));
  // A zero determinant cannot be inverted, so the matrix is reset to identity instead. A NaN
  // determinant does not match this test and goes on into the division.
  if (det.isNumber() && det.n == 0) {
    o.call(s, "identity");
    return {};
  }
  det = o.div(Value(1), det);
  o.set(s, "a", o.mul(d, det));
  o.set(s, "b", o.mul(o.neg(b), det));
  o.set(s, "c", o.mul(o.neg(c), det));
  o.set(s, "d", o.mul(a, det));
  Value ty = o.get(s, "ty");
  Value tx = o.get(s, "tx");
  // The new translation is the old one run through the already inverted 2x2 part
  // (deltaTransformPoint, called as a method) and then negated.
  Value pt = o.call(s, "deltaTransformPoint", {o.point(tx, ty)});
  o.set(s, "tx", o.neg(o.get(pt, "x")));
  o.set(s, "ty", o.neg(o.get(pt, "y")));
  return {};
}
// createBox(scaleX, scaleY, rotation, tx, ty): starts from identity, rotates, and then scales
// through concat, so the scale is applied after the rotation. Finally tx and ty are set directly.
Value matrixCreateBox(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  // The defaults of 0 depend only on how many arguments were passed; an undefined that is passed
  // explicitly is kept.
  Value tx = a.size() < 4 ? Value(0) : a[3];
  Value ty = a.size() < 5 ? Value(0) : a[4];
  o.call(s, "identity");
  o.call(s, "rotate", {arg(a, 2)});
  o.call(s, "scale", {arg(a, 0), arg(a, 1)});
  o.set(s, "tx", tx);
  o.set(s, "ty", ty);
  return {};
}
// Turns a width and height into the scale factors and box centre for createBox. For w = 100 and tx
// = 0: scaleX = 100 / 1638.4 ≈ 0.061 and boxX = 0 + 50 = 50. rotation, tx and ty default to 0 only
// when too few arguments are passed.
Value matrixCreateGradientBox(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value w = arg(a, 0), h = arg(a, 1);
  Value rotation = a.size() < 3 ? Value(0) : a[2];
  Value tx = a.size() < 4 ? Value(0) : a[3];
  Value ty = a.size() < 5 ? Value(0) : a[4];
  Value boxY = o.add(ty, o.div(h, Value(2)));
  Value boxX = o.add(tx, o.div(w, Value(2)));
  Value scaleY = o.div(h, Value(1638.4));
  Value scaleX = o.div(w, Value(1638.4));
  o.call(s, "createBox", {scaleX, scaleY, rotation, boxX, boxY});
  return {};
}
// Reads the fields from ty down to a, but stores each one at its own index, so the constructor
// gets them in a..ty order.
Value matrixClone(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  std::vector<Value> v(6);
  for (int i = 5; i >= 0; --i) v[(size_t)i] = o.get(s, kMatrixNames[i]);
  return o.make("Matrix", std::move(v));
}
// Concatenates a rotation matrix (cos, sin, -sin, cos, 0, 0). Because this goes through concat,
// the existing translation rotates too.
Value matrixRotate(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value cos = mathCall(vm, "cos", {arg(a, 0)});
  Value sin = mathCall(vm, "sin", {arg(a, 0)});
  o.call(s, "concat", {o.make("Matrix", {cos, sin, o.neg(sin), cos, Value(0), Value(0)})});
  return {};
}
// Unlike rotate and scale, translate adds directly to tx and ty without calling concat.
Value matrixTranslate(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  o.set(s, "tx", o.add(o.get(s, "tx"), arg(a, 0)));
  o.set(s, "ty", o.add(o.get(s, "ty"), arg(a, 1)));
  return {};
}
// Goes through concat, so the translation is scaled too: tx = 10 followed by scale(2, 2) gives tx
// = 20.
Value matrixScale(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  o.call(s, "concat", {o.make("Matrix", {arg(a, 0), Value(0), Value(0), arg(a, 1), Value(0), Value(0)})});
  return {};
}
// Applies only the 2x2 part, leaving out tx and ty; y is computed before x.
Value matrixDeltaTransform(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value p = arg(a, 0);
  Value y = o.add(o.mul(o.get(s, "d"), o.get(p, "y")), o.mul(o.get(s, "b"), o.get(p, "x")));
  Value x = o.add(o.mul(o.get(s, "a"), o.get(p, "x")), o.mul(o.get(s, "c"), o.get(p, "y")));
  return o.point(x, y);
}
// Full transform: x' = a*x + c*y + tx and y' = b*x + d*y + ty.
Value matrixTransformPoint(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Ops o{vm};
  Value p = arg(a, 0);
  Value y = o.add(o.add(o.mul(o.get(s, "d"), o.get(p, "y")), o.mul(o.get(s, "b"), o.get(p, "x"))), o.get(s, "ty"));
  Value x = o.add(o.add(o.mul(o.get(s, "a"), o.get(p, "x")), o.mul(o.get(s, "c"), o.get(p, "y"))), o.get(s, "tx"));
  return o.point(x, y);
}
// Produces text of the form "(a=1, b=0, c=0, d=1, tx=0, ty=0)", turning each value into text with
// the movie's +.
Value matrixToString(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  Value r("(");
  for (size_t i = 0; i < 6; ++i) {
    r = o.add(r, Value(std::string(i ? ", " : "") + kMatrixNames[i] + "="));
    r = o.add(r, o.get(s, kMatrixNames[i]));
  }
  return o.add(r, Value(")"));
}

// ---- ColorTransform: eight numbers kept natively (SWF 8; older movies get plain objects).
constexpr int kColorTransformTag = 1;
// The index into this table is both the slot index inside a ColorTransform and the nativeTag of
// its accessor: four multipliers, then four offsets.
const char* const kCtNames[] = {"redMultiplier",   "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                "redOffset",       "greenOffset",     "blueOffset",     "alphaOffset"};
// Only objects that ctCtor tagged, with exactly eight slots, qualify. Plain objects, including
// those built in older movies, give null.
Object* colorTransformOf(const Value& v) {
  Object* o = v.obj();
  return o && o->classTag == kColorTransformTag && o->slots.size() == 8 ? o : nullptr;
}
// Multipliers default to 1 and offsets to 0. Only eight or more arguments replace the defaults,
// all at once; new ColorTransform(1, 2, 3) keeps the defaults.
Value ctCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  if (!o) return {};
  std::vector<Value> v(8, Value(0));
  for (size_t i = 0; i < 4; ++i) v[i] = Value(1);
  if (a.size() >= 8)
    for (size_t i = 0; i < 8; ++i) v[i] = Value(vm.toNumber(a[i]));
  // Older movies see the class, but their objects keep no numbers.
  if (vm.version() < 8) return {};
  o->classTag = kColorTransformTag;
  o->slots = std::move(v);
  return {};
}
// The accessor's nativeTag picks the slot. Objects without the native numbers read as undefined.
Value ctGet(Vm&, const Value& s, std::vector<Value>&, Object* callee) {
  Object* o = colorTransformOf(s);
  return o ? o->slots[(size_t)callee->nativeTag] : Value();
}
// An object without the numbers (an older movie's) keeps what it is given as its own
// property; the prototype holding the accessors keeps nothing.
void keepPlain(Vm& vm, const Value& s, const char* name, const Value& v) {
  Object* o = s.obj();
  if (!o) return;
  Property* own = vm.findOwn(o, name);
  if (own && own->accessor) return;
  vm.define(o, name, v, 0);
}
// The value is converted with toNumber, the object is tested again, and the slot is written only
// if the object still qualifies.
Value ctSet(Vm& vm, const Value& s, std::vector<Value>& a, Object* callee) {
  Object* o = colorTransformOf(s);
  if (!o) {
    keepPlain(vm, s, kCtNames[callee->nativeTag], arg(a, 0));
    return {};
  }
  double v = vm.toNumber(arg(a, 0));
  if (colorTransformOf(s)) o->slots[(size_t)callee->nativeTag] = Value(v);
  return {};
}
// Packs the red, green and blue offsets, each converted to a 32-bit integer, as red << 16 | green
// << 8 | blue, and reads the result as signed. Offsets 255, 128 and 0 give 16744448.
Value ctGetRgb(Vm&, const Value& s, std::vector<Value>&, Object*) {
  Object* o = colorTransformOf(s);
  if (!o) return {};
  auto c = [&](size_t i) { return (uint32_t)toInt32(o->slots[i].n); };
  return Value((double)(int32_t)(c(4) << 16 | c(5) << 8 | c(6)));
}
// Splits the value into three bytes that become the red, green and blue offsets, for example
// 0x336699 → 51, 102, 153. The three colour multipliers become 0; alpha is left unchanged.
Value ctSetRgb(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = colorTransformOf(s);
  if (!o) {
    keepPlain(vm, s, "rgb", arg(a, 0));
    return {};
  }
  uint32_t rgb = toUint32(vm.toNumber(arg(a, 0)));
  if (!colorTransformOf(s)) return {};
  o->slots[4] = Value((double)(rgb >> 16 & 0xFF));
  o->slots[5] = Value((double)(rgb >> 8 & 0xFF));
  o->slots[6] = Value((double)(rgb & 0xFF));
  o->slots[0] = o->slots[1] = o->slots[2] = Value(0);
  return {};
}
// Applies m first and then this object: new offset = m.offset * mult + offset, and new mult =
// m.mult * mult. Each offset is updated before its multiplier, because it needs the old
// multiplier. For mult 0.5 and offset 10 here, with offset 20 and mult 2 in m: offset = 20*0.5 +
// 10 = 20 and mult = 1.
Value ctConcat(Vm&, const Value& s, std::vector<Value>& a, Object*) {
  Object* t = colorTransformOf(s);
  Object* m = colorTransformOf(arg(a, 0));
  if (!t || !m) return {};
  std::vector<Value>& x = t->slots;
  const std::vector<Value>& y = m->slots;
  for (size_t i = 0; i < 4; ++i) {
    x[i + 4] = Value(y[i + 4].n * x[i].n + x[i + 4].n);
    x[i] = Value(y[i].n * x[i].n);
  }
  return {};
}
// Reads every field through get, so it also prints the own properties of plain objects from older
// movies.
Value ctToString(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Ops o{vm};
  Value r("(");
  for (size_t i = 0; i < 8; ++i) {
    r = o.add(r, Value(std::string(i ? ", " : "") + kCtNames[i] + "="));
    r = o.add(r, o.get(s, kCtNames[i]));
  }
  return o.add(r, Value(")"));
}

// ---- Transform: the placement of one clip, read and written through Matrix and
// ColorTransform objects.
constexpr int kTransformTag = 2;
// Slot 0 holds the value given to the constructor, turned back into a clip through vm.toClip at
// each use.
Clip* transformClip(Vm& vm, const Value& s) {
  Object* o = s.obj();
  if (!o || o->classTag != kTransformTag || o->slots.empty()) return nullptr;
  return vm.toClip(o->slots[0]);
}
// Only SWF 8 or later, and only when the argument is a clip. Otherwise the object stays untagged
// and every Transform accessor on it returns undefined.
Value trCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  if (!o || vm.version() < 8) return {};
  if (!vm.toClip(arg(a, 0))) return {};
  o->classTag = kTransformTag;
  o->slots.assign(1, arg(a, 0));
  return {};
}
// A clip's `transform`: a new Transform on every read; a write copies another clip's
// placement and colour.
Value clipTransformGet(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  // Builds a new object through the current flash.geom.Transform on every read, so two reads never
  // give the same object.
  if (!vm.toClip(s)) return {};
  Object* geom = packageObject(vm, "geom");
  return vm.construct(vm.get(geom, "Transform"), {s});
}
// The source must be a working Transform. Its matrix and then its colorTransform are read through
// their getters and written through this clip's setters, so both are copied as new objects.
Value clipTransformSet(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  if (!vm.toClip(s) || !transformClip(vm, arg(a, 0))) return {};
  Object* geom = packageObject(vm, "geom");
  Value mine = vm.construct(vm.get(geom, "Transform"), {s});
  vm.setMember(mine, "matrix", vm.getMember(a[0], "matrix"));
  vm.setMember(mine, "colorTransform", vm.getMember(a[0], "colorTransform"));
  return {};
}
// Translation is stored in twentieths, so it is divided by 20 here and multiplied by 20 in
// trSetMatrix; a stored tx of 200 reads as 10.
Value matrixValue(Vm& vm, const Matrix& m) {
  Ops o{vm};
  return o.make("Matrix", {Value((double)m.a), Value((double)m.b), Value((double)m.c), Value((double)m.d),
                           Value(m.tx / 20.0), Value(m.ty / 20.0)});
}
// Multipliers are in 8.8 fixed point and divided by 256, so rMul 128 reads as 0.5. Offsets are
// passed through unchanged.
Value cxformValue(Vm& vm, const CXForm& c) {
  Ops o{vm};
  return o.make("ColorTransform", {Value(c.rMul / 256.0), Value(c.gMul / 256.0), Value(c.bMul / 256.0),
                                   Value(c.aMul / 256.0), Value((double)c.rAdd), Value((double)c.gAdd),
                                   Value((double)c.bAdd), Value((double)c.aAdd)});
}
// A clip without an instance reports a default-constructed Matrix.
Value trMatrix(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = transformClip(vm, s);
  if (!c) return {};
  Instance* inst = clipInstance(*c);
  return matrixValue(vm, inst ? inst->place.matrix : Matrix{});
}
// Walks from the clip up through its parents, multiplying each ancestor's matrix on the left of
// what has been collected so far. Clips without an instance are skipped.
Value trConcatMatrix(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = transformClip(vm, s);
  if (!c) return {};
  Matrix m;
  for (Clip* k = c; k; k = k->parent) {
    Instance* inst = clipInstance(*k);
    if (inst) m = inst->place.matrix * m;
  }
  return matrixValue(vm, m);
}
double clampedNumber(Vm& vm, const Value& v, double scale) {
  double d = vm.toNumber(v) * scale;
  if (!std::isfinite(d)) return 0;
  return std::max(-32768.0, std::min(32767.0, d));
}
// Any object works as the source: a..ty are read by name, non-finite values become 0, and
// everything is narrowed to float. tx and ty are converted back into twentieths.
Value trSetMatrix(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = transformClip(vm, s);
  Object* m = arg(a, 0).obj();
  if (!c || !m) return {};
  Instance* inst = clipInstance(*c);
  if (!inst) return {};
  Matrix& mx = inst->place.matrix;
  auto num = [&](const char* n) {
    double d = vm.toNumber(vm.get(m, n));
    return std::isfinite(d) ? d : 0.0;
  };
  mx.a = (float)num("a");
  mx.b = (float)num("b");
  mx.c = (float)num("c");
  mx.d = (float)num("d");
  mx.tx = (float)(num("tx") * 20.0);
  mx.ty = (float)(num("ty") * 20.0);
  return {};
}
Value trColorTransform(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = transformClip(vm, s);
  if (!c) return {};
  Instance* inst = clipInstance(*c);
  return cxformValue(vm, inst ? inst->place.cxform : CXForm{});
}
Value trConcatColorTransform(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = transformClip(vm, s);
  if (!c) return {};
  // Each parent applies its transform to the child's result, in the player's 8.8 fixed
  // point: multipliers multiply, the child's offsets scale by the parent's multipliers.
  int32_t mul[4] = {256, 256, 256, 256}, add[4] = {0, 0, 0, 0};
  // Example: a child offset of 100 under a parent with multiplier 128 and offset 10 gives add =
  // (128*100 >> 8) + 10 = 60 and mul = (128*256) >> 8 = 128. Clips for which clipColor gives null
  // are skipped.
  for (Clip* k = c; k; k = k->parent) {
    const CXForm* x = clipColor(vm, *k);
    if (!x) continue;
    const int32_t pm[4] = {x->rMul, x->gMul, x->bMul, x->aMul}, pa[4] = {x->rAdd, x->gAdd, x->bAdd, x->aAdd};
    for (int i = 0; i < 4; ++i) {
      add[i] = ((pm[i] * add[i]) >> 8) + pa[i];
      mul[i] = (pm[i] * mul[i]) >> 8;
    }
  }
  Ops o{vm};
  return o.make("ColorTransform", {Value(mul[0] / 256.0), Value(mul[1] / 256.0), Value(mul[2] / 256.0),
                                   Value(mul[3] / 256.0), Value((double)add[0]), Value((double)add[1]),
                                   Value((double)add[2]), Value((double)add[3])});
}
// Only a tagged ColorTransform is accepted, so plain objects from older movies change nothing.
// Multipliers are scaled by 256, clamped and truncated to int16: 0.5 gives 128. Offsets are
// clamped and truncated: 300.7 gives 300.
Value trSetColorTransform(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Clip* c = transformClip(vm, s);
  Object* ct = colorTransformOf(arg(a, 0));
  if (!c || !ct) return {};
  Instance* inst = clipInstance(*c);
  if (!inst) return {};
  CXForm& x = inst->place.cxform;
  auto mul = [&](size_t i) { return (int16_t)clampedNumber(vm, ct->slots[i], 256.0); };
  auto off = [&](size_t i) { return (int16_t)clampedNumber(vm, ct->slots[i], 1.0); };
  x.rMul = mul(0);
  x.gMul = mul(1);
  x.bMul = mul(2);
  x.aMul = mul(3);
  x.rAdd = off(4);
  x.gAdd = off(5);
  x.bAdd = off(6);
  x.aAdd = off(7);
  return {};
}
// For any working Transform this returns a zero rectangle at (0, 0).
Value trPixelBounds(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Clip* c = transformClip(vm, s);
  if (!c) return {};
  return Ops{vm}.make("Rectangle", {Value(0), Value(0), Value(0), Value(0)});
}

// ---- Building the classes
struct Method {
  const char* name;
  NativeFn fn;
};
// Each entry becomes a script function, defined with flags 0.
void addMethods(Vm& vm, Object* o, std::initializer_list<Method> list) {
  for (const Method& m : list) vm.define(o, m.name, Value(scriptFunction(vm, m.fn)), 0);
}
// Inserts the property into the table directly, following the movie's case rule, and replaces any
// earlier value or flags with a plain accessor.
void addAccessor(Vm& vm, Object* o, const char* name, Object* getter, Object* setter) {
  Property& p = o->props.insert(name, vm.caseSensitive());
  p.accessor = true;
  p.getter = getter;
  p.setter = setter;
  p.value = Value();
  p.flags = 0;
}
void scriptAccessor(Vm& vm, Object* o, const char* name, NativeFn get, NativeFn set) {
  addAccessor(vm, o, name, scriptFunction(vm, get), scriptFunction(vm, set));
}
// Script classes take the prototype that scriptFunction gives the function. Native classes get a
// new prototype here, linked to the constructor in both directions with DontEnum and DontDelete.
Object* makeClass(Vm& vm, Object* package, const char* name, NativeFn ctor, bool script) {
  Object* f = script ? scriptFunction(vm, ctor) : vm.newNative(ctor);
  if (!script) {
    Object* proto = vm.newObject();
    vm.define(proto, "constructor", Value(f), kDontEnum | kDontDelete);
    vm.define(f, "prototype", Value(proto), kDontEnum | kDontDelete);
  }
  vm.define(package, name, Value(f), 0);
  return f;
}
// Requires the class to have an own prototype property; both branches of makeClass provide one.
Object* protoOfClass(Vm& vm, Object* cls) { return vm.findOwn(cls, "prototype")->value.obj(); }

}  // namespace

// Creates flash (DontEnum, only SWF 8 and later) and then the named package under it, each only
// when missing. Later calls return the same objects.
Object* packageObject(Vm& vm, const std::string& name) {
  Property* fp = vm.global->props.find("flash", vm.caseSensitive());
  Object* flash = fp ? fp->value.obj() : nullptr;
  if (!flash) {
    flash = vm.newObject();
    vm.define(vm.global, "flash", Value(flash), kDontEnum | kOnlySwf8Up);
  }
  Property* pp = flash->props.find(name, vm.caseSensitive());
  Object* pkg = pp ? pp->value.obj() : nullptr;
  if (!pkg) {
    pkg = vm.newObject();
    vm.define(flash, name, Value(pkg), 0);
  }
  return pkg;
}

void installGeom(Vm& vm) {
  Object* geom = packageObject(vm, "geom");

  Object* point = makeClass(vm, geom, "Point", pointCtor, true);
  // distance, polar and interpolate go on the constructor itself, as static methods; the rest go
  // on the prototype.
  addMethods(vm, point, {{"distance", pointDistance}, {"polar", pointPolar}, {"interpolate", pointInterpolate}});
  Object* pp = protoOfClass(vm, point);
  // length is read-only: its setter is nothing, so writes to it are dropped.
  scriptAccessor(vm, pp, "length", pointLength, nothing);
  addMethods(vm, pp,
             {{"clone", pointClone},
              {"offset", pointOffset},
              {"equals", pointEquals},
              {"subtract", pointSubtract},
              {"add", pointAdd},
              {"normalize", pointNormalize},
              {"toString", pointToString}});

  Object* rect = makeClass(vm, geom, "Rectangle", rectCtor, true);
  Object* rp = protoOfClass(vm, rect);
  addMethods(vm, rp, {{"clone", rectClone}, {"setEmpty", rectSetEmpty}, {"isEmpty", rectIsEmpty}});
  scriptAccessor(vm, rp, "left", rectLeft, rectSetLeft);
  scriptAccessor(vm, rp, "right", rectRight, rectSetRight);
  scriptAccessor(vm, rp, "top", rectTop, rectSetTop);
  scriptAccessor(vm, rp, "bottom", rectBottom, rectSetBottom);
  scriptAccessor(vm, rp, "topLeft", rectTopLeft, rectSetTopLeft);
  scriptAccessor(vm, rp, "bottomRight", rectBottomRight, rectSetBottomRight);
  scriptAccessor(vm, rp, "size", rectSize, rectSetSize);
  addMethods(vm, rp,
             {{"inflate", rectInflate},
              {"inflatePoint", rectInflatePoint},
              {"offset", rectOffset},
              {"offsetPoint", rectOffsetPoint},
              {"contains", rectContains},
              {"containsPoint", rectContainsPoint},
              {"containsRectangle", rectContainsRect},
              {"intersection", rectIntersection},
              {"intersects", rectIntersects},
              {"union", rectUnion},
              {"equals", rectEquals},
              {"toString", rectToString}});

  Object* matrix = makeClass(vm, geom, "Matrix", matrixCtor, true);
  addMethods(vm, protoOfClass(vm, matrix),
             {{"concat", matrixConcat},
              {"invert", matrixInvert},
              {"createBox", matrixCreateBox},
              {"createGradientBox", matrixCreateGradientBox},
              {"clone", matrixClone},
              {"identity", matrixIdentity},
              {"rotate", matrixRotate},
              {"translate", matrixTranslate},
              {"scale", matrixScale},
              {"deltaTransformPoint", matrixDeltaTransform},
              {"transformPoint", matrixTransformPoint},
              {"toString", matrixToString}});

  // ColorTransform and Transform are native classes, because their objects keep state in classTag
  // and slots.
  Object* ct = makeClass(vm, geom, "ColorTransform", ctCtor, false);
  Object* ctp = protoOfClass(vm, ct);
  // The accessors are added in the order alpha, red, green, blue: first the multipliers, then the
  // offsets. Each accessor carries its slot index as its nativeTag.
  for (int i = 0; i < 8; ++i) {
    int order[] = {3, 0, 1, 2, 7, 4, 5, 6};
    int k = order[i];
    addAccessor(vm, ctp, kCtNames[k], vm.newNative(ctGet, k), vm.newNative(ctSet, k));
  }
  addAccessor(vm, ctp, "rgb", vm.newNative(ctGetRgb), vm.newNative(ctSetRgb));
  // concat is defined with kOnlySwf8Up, unlike toString, which is added through addMethods with
  // flags 0.
  vm.define(ctp, "concat", Value(vm.newNative(ctConcat)), kOnlySwf8Up);
  addMethods(vm, ctp, {{"toString", ctToString}});

  Object* tr = makeClass(vm, geom, "Transform", trCtor, false);
  Object* trp = protoOfClass(vm, tr);
  addAccessor(vm, trp, "matrix", vm.newNative(trMatrix), vm.newNative(trSetMatrix));
  addAccessor(vm, trp, "concatenatedMatrix", vm.newNative(trConcatMatrix), vm.newNative(nothing));
  addAccessor(vm, trp, "colorTransform", vm.newNative(trColorTransform), vm.newNative(trSetColorTransform));
  addAccessor(vm, trp, "concatenatedColorTransform", vm.newNative(trConcatColorTransform), vm.newNative(nothing));
  addAccessor(vm, trp, "pixelBounds", vm.newNative(trPixelBounds), vm.newNative(nothing));

  // The clip prototype may be absent, in which case clips get no transform. The flags are set
  // after addAccessor, because addAccessor always resets them to 0.
  if (Object* clips = vm.clipProto) {
    addAccessor(vm, clips, "transform", vm.newNative(clipTransformGet), vm.newNative(clipTransformSet));
    if (Property* p = clips->props.find("transform", vm.caseSensitive()))
      p->flags = kDontEnum | kDontDelete | kOnlySwf8Up;
  }
}

}  // namespace flash::avm1
