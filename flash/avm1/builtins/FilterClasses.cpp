// flash.filters: BitmapFilter and its subclasses as script objects. Each filter keeps its
// settings natively (SWF 8; older movies see the classes but get plain objects); the
// prototypes carry one accessor per setting, which converts and clamps what is stored.
#include <algorithm>
#include <cmath>

#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

constexpr int kFilterTagBase = 100;

// How a setting converts what scripts store.
enum class FieldKind : uint8_t { Number, Int, Color, Bool, Type, Array, Object, Mode };

struct Field {
  const char* name;
  FieldKind kind;
  double def;
  double lo, hi;  // clamping for numbers (lo > hi: none)
};

struct FilterClass {
  const char* name;
  std::vector<Field> fields;  // in constructor argument order
  const char* defaultType = "inner";
};

constexpr double kNone = 1, kNoneHi = 0;

const std::vector<FilterClass>& filterClasses() {
  static const std::vector<FilterClass> classes = {
      {"BlurFilter",
       {{"blurX", FieldKind::Number, 4, 0, 255},
        {"blurY", FieldKind::Number, 4, 0, 255},
        {"quality", FieldKind::Int, 1, 0, 15}}},
      {"DropShadowFilter",
       {{"distance", FieldKind::Number, 4, kNone, kNoneHi},
        {"angle", FieldKind::Number, 45, kNone, kNoneHi},
        {"color", FieldKind::Color, 0, 0, 0},
        {"alpha", FieldKind::Number, 1, 0, 1},
        {"blurX", FieldKind::Number, 4, 0, 255},
        {"blurY", FieldKind::Number, 4, 0, 255},
        {"strength", FieldKind::Number, 1, 0, 255},
        {"quality", FieldKind::Int, 1, 0, 15},
        {"inner", FieldKind::Bool, 0, 0, 0},
        {"knockout", FieldKind::Bool, 0, 0, 0},
        {"hideObject", FieldKind::Bool, 0, 0, 0}}},
      {"GlowFilter",
       {{"color", FieldKind::Color, 0xFF0000, 0, 0},
        {"alpha", FieldKind::Number, 1, 0, 1},
        {"blurX", FieldKind::Number, 6, 0, 255},
        {"blurY", FieldKind::Number, 6, 0, 255},
        {"strength", FieldKind::Number, 2, 0, 255},
        {"quality", FieldKind::Int, 1, 0, 15},
        {"inner", FieldKind::Bool, 0, 0, 0},
        {"knockout", FieldKind::Bool, 0, 0, 0}}},
      {"BevelFilter",
       {{"distance", FieldKind::Number, 4, kNone, kNoneHi},
        {"angle", FieldKind::Number, 45, kNone, kNoneHi},
        {"highlightColor", FieldKind::Color, 0xFFFFFF, 0, 0},
        {"highlightAlpha", FieldKind::Number, 1, 0, 1},
        {"shadowColor", FieldKind::Color, 0, 0, 0},
        {"shadowAlpha", FieldKind::Number, 1, 0, 1},
        {"blurX", FieldKind::Number, 4, 0, 255},
        {"blurY", FieldKind::Number, 4, 0, 255},
        {"strength", FieldKind::Number, 1, 0, 255},
        {"quality", FieldKind::Int, 1, 0, 15},
        {"type", FieldKind::Type, 0, 0, 0},
        {"knockout", FieldKind::Bool, 0, 0, 0}}},
      {"GradientGlowFilter",
       {{"distance", FieldKind::Number, 4, kNone, kNoneHi},
        {"angle", FieldKind::Number, 45, kNone, kNoneHi},
        {"colors", FieldKind::Array, 0, 0, 0},
        {"alphas", FieldKind::Array, 0, 0, 0},
        {"ratios", FieldKind::Array, 0, 0, 0},
        {"blurX", FieldKind::Number, 4, 0, 255},
        {"blurY", FieldKind::Number, 4, 0, 255},
        {"strength", FieldKind::Number, 1, 0, 255},
        {"quality", FieldKind::Int, 1, 0, 15},
        {"type", FieldKind::Type, 0, 0, 0},
        {"knockout", FieldKind::Bool, 0, 0, 0}},
       "outer"},
      {"GradientBevelFilter",
       {{"distance", FieldKind::Number, 4, kNone, kNoneHi},
        {"angle", FieldKind::Number, 45, kNone, kNoneHi},
        {"colors", FieldKind::Array, 0, 0, 0},
        {"alphas", FieldKind::Array, 0, 0, 0},
        {"ratios", FieldKind::Array, 0, 0, 0},
        {"blurX", FieldKind::Number, 4, 0, 255},
        {"blurY", FieldKind::Number, 4, 0, 255},
        {"strength", FieldKind::Number, 1, 0, 255},
        {"quality", FieldKind::Int, 1, 0, 15},
        {"type", FieldKind::Type, 0, 0, 0},
        {"knockout", FieldKind::Bool, 0, 0, 0}}},
      {"ColorMatrixFilter", {{"matrix", FieldKind::Array, 20, 0, 0}}},
      {"ConvolutionFilter",
       {{"matrixX", FieldKind::Int, 0, 0, 15},
        {"matrixY", FieldKind::Int, 0, 0, 15},
        {"matrix", FieldKind::Array, 0, 0, 0},
        {"divisor", FieldKind::Number, 1, kNone, kNoneHi},
        {"bias", FieldKind::Number, 0, kNone, kNoneHi},
        {"preserveAlpha", FieldKind::Bool, 1, 0, 0},
        {"clamp", FieldKind::Bool, 1, 0, 0},
        {"color", FieldKind::Color, 0, 0, 0},
        {"alpha", FieldKind::Number, 0, 0, 1}}},
      {"DisplacementMapFilter",
       {{"mapBitmap", FieldKind::Object, 0, 0, 0},
        {"mapPoint", FieldKind::Object, 0, 0, 0},
        {"componentX", FieldKind::Int, 0, 0, 0},
        {"componentY", FieldKind::Int, 0, 0, 0},
        {"scaleX", FieldKind::Number, 0, -65535, 65535},
        {"scaleY", FieldKind::Number, 0, -65535, 65535},
        {"mode", FieldKind::Mode, 0, 0, 0},
        {"color", FieldKind::Color, 0, 0, 0},
        {"alpha", FieldKind::Number, 0, 0, 1}}},
  };
  return classes;
}

const FilterClass* classOf(const Object* o) {
  if (!o) return nullptr;
  int i = o->classTag - kFilterTagBase;
  const auto& all = filterClasses();
  if (i < 0 || i >= (int)all.size() || o->slots.size() != all[(size_t)i].fields.size()) return nullptr;
  return &all[(size_t)i];
}

// A copy of the numbers of an array (the filter keeps its own).
Value copyArray(Vm& vm, const Value& v, bool colors) {
  Object* out = vm.newArray();
  if (Object* in = v.obj()) {
    uint32_t n = std::min<uint32_t>(vm.lengthOf(in), 65536);
    for (uint32_t i = 0; i < n; ++i) {
      Value e = vm.arrayGet(in, i);
      vm.arrayPush(out, colors ? Value((double)(toUint32(vm.toNumber(e)) & 0xFFFFFF)) : Value(vm.toNumber(e)));
    }
  }
  return Value(out);
}

Value convert(Vm& vm, const FilterClass& cls, const Field& f, const Value& v) {
  switch (f.kind) {
    case FieldKind::Number: {
      double d = vm.toNumber(v);
      if (f.lo <= f.hi && !std::isnan(d)) d = std::clamp(d, f.lo, f.hi);
      if (std::isnan(d)) d = f.lo <= f.hi ? f.lo : 0;
      return Value(d);
    }
    case FieldKind::Int: {
      double d = (double)toInt32(vm.toNumber(v));
      if (f.lo < f.hi) d = std::clamp(d, f.lo, f.hi);
      return Value(d);
    }
    case FieldKind::Color: return Value((double)(toUint32(vm.toNumber(v)) & 0xFFFFFF));
    case FieldKind::Bool: return Value(vm.toBool(v));
    case FieldKind::Type: {
      std::string s = vm.toString(v);
      if (s == "inner" || s == "outer" || s == "full") return Value(s);
      return Value(std::string(cls.defaultType));
    }
    case FieldKind::Mode: {
      std::string s = vm.toString(v);
      if (s == "wrap" || s == "clamp" || s == "ignore" || s == "color") return Value(s);
      return Value("wrap");
    }
    case FieldKind::Array: return copyArray(vm, v, std::string(f.name) == "colors");
    case FieldKind::Object: return v;
  }
  return v;
}

Value defaultOf(Vm& vm, const FilterClass& cls, const Field& f) {
  switch (f.kind) {
    case FieldKind::Bool: return Value(f.def != 0);
    case FieldKind::Type: return Value(std::string(cls.defaultType));
    case FieldKind::Mode: return Value("wrap");
    case FieldKind::Object: return Value();
    case FieldKind::Array: {
      Object* a = vm.newArray();
      if (std::string(cls.name) == "ColorMatrixFilter")
        for (int i = 0; i < 20; ++i) vm.arrayPush(a, Value(i % 6 == 0 ? 1.0 : 0.0));
      return Value(a);
    }
    default: return Value(f.def);
  }
}

Value filterCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object* callee) {
  Object* o = s.obj();
  if (!o) return s;
  // The instances of the filter classes show who made them.
  if (Property* p = o->props.find("__constructor__", vm.caseSensitive())) p->flags = 0;
  if (vm.version() < 8) return s;
  const FilterClass& cls = filterClasses()[(size_t)(callee->nativeTag - kFilterTagBase)];
  std::vector<Value> slots;
  for (size_t i = 0; i < cls.fields.size(); ++i)
    slots.push_back(i < a.size() ? convert(vm, cls, cls.fields[i], a[i]) : defaultOf(vm, cls, cls.fields[i]));
  o->classTag = callee->nativeTag;
  o->slots = std::move(slots);
  return s;
}

Value bitmapFilterCtor(Vm&, const Value& s, std::vector<Value>&, Object*) { return s; }
// Called without `new`, the classes make nothing.
Value bitmapFilterCall(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

Value fieldGet(Vm& vm, const Value& s, std::vector<Value>&, Object* callee) {
  Object* o = s.obj();
  const FilterClass* cls = classOf(o);
  if (!cls || callee->nativeTag >= (int)o->slots.size()) return {};
  const Value& v = o->slots[(size_t)callee->nativeTag];
  // Arrays come out as copies: changing one changes nothing in the filter.
  if (cls->fields[(size_t)callee->nativeTag].kind == FieldKind::Array) return copyArray(vm, v, false);
  return v;
}
Value fieldSet(Vm& vm, const Value& s, std::vector<Value>& a, Object* callee) {
  Object* o = s.obj();
  const FilterClass* cls = classOf(o);
  if (!cls || callee->nativeTag >= (int)o->slots.size()) return {};
  Value v = convert(vm, *cls, cls->fields[(size_t)callee->nativeTag], arg(a, 0));
  if (classOf(o) == cls) o->slots[(size_t)callee->nativeTag] = v;
  return {};
}

Value filterClone(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Object* o = s.obj();
  const FilterClass* cls = classOf(o);
  if (!cls) return {};
  Object* copy = vm.newObject(vm.protoOf(o));
  if (Property* p = o->props.find("__constructor__", vm.caseSensitive()))
    vm.define(copy, "__constructor__", p->value, p->flags);
  copy->classTag = o->classTag;
  copy->slots = o->slots;
  for (size_t i = 0; i < cls->fields.size(); ++i)
    if (cls->fields[i].kind == FieldKind::Array) copy->slots[i] = copyArray(vm, o->slots[i], false);
  return Value(copy);
}

}  // namespace

void installFilterClasses(Vm& vm) {
  Object* pkg = packageObject(vm, "filters");
  Object* base = vm.newNative(bitmapFilterCtor);
  Object* baseProto = vm.newObject();
  vm.define(baseProto, "constructor", Value(base), kDontEnum | kDontDelete);
  vm.define(base, "prototype", Value(baseProto), kDontEnum | kDontDelete);
  vm.define(baseProto, "clone", Value(vm.newNative(filterClone)), kOnlySwf8Up);
  vm.define(pkg, "BitmapFilter", Value(base), 0);

  const auto& all = filterClasses();
  for (size_t c = 0; c < all.size(); ++c) {
    const FilterClass& cls = all[c];
    const int tag = kFilterTagBase + (int)c;
    Object* ctor = vm.newNative(bitmapFilterCall, tag);
    ctor->nativeConstruct = filterCtor;
    // The prototype is a BitmapFilter made as SWF 8 makes objects: no `constructor`.
    Object* proto = vm.newObject(baseProto);
    vm.define(proto, "__constructor__", Value(base), kDontEnum);
    for (size_t i = 0; i < cls.fields.size(); ++i) {
      Property& p = proto->props.insert(cls.fields[i].name, vm.caseSensitive());
      p.accessor = true;
      p.getter = vm.newNative(fieldGet, (int)i);
      p.setter = vm.newNative(fieldSet, (int)i);
      p.flags = 0;
    }
    vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
    vm.define(pkg, cls.name, Value(ctor), 0);
  }
}

}  // namespace flash::avm1
