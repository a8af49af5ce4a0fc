// Color: a clip's colour transform as scripts see it. The object keeps its target (a clip or
// a path, looked up on every call); multipliers read and write as percentages.
#include <cmath>

#include "flash/DisplayList.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

CXForm* colorTarget(Vm& vm, const Value& s) {
  Object* o = s.obj();
  if (!o) return nullptr;
  Value t = vm.get(o, "target");
  Clip* c = vm.toClip(t);
  if (!c && !t.isNullish()) c = vm.resolvePath(&vm.root(), vm.toString(t), vm.currentFrame());
  return c ? clipColor(vm, *c) : nullptr;
}

bool hasTarget(Vm& vm, const Value& s) {
  Object* o = s.obj();
  if (!o) return false;
  Value t = vm.get(o, "target");
  if (vm.toClip(t)) return true;
  return !t.isNullish() && vm.resolvePath(&vm.root(), vm.toString(t), vm.currentFrame());
}

Value colorCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  if (!o) return s;
  vm.set(o, "target", arg(a, 0));
  for (Property& p : o->props.all()) p.flags |= kDontEnum | kDontDelete | kReadOnly;
  return s;
}

int16_t toFixed(double d) { return (int16_t)toInt32(d); }

Value colorSetRGB(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  CXForm* i = colorTarget(vm, s);
  if (!i || a.empty()) return {};
  uint32_t rgb = toUint32(vm.toNumber(a[0]));
  CXForm& cx = *i;
  cx.rMul = cx.gMul = cx.bMul = 0;
  cx.rAdd = (int16_t)((rgb >> 16) & 255);
  cx.gAdd = (int16_t)((rgb >> 8) & 255);
  cx.bAdd = (int16_t)(rgb & 255);
  return {};
}

Value colorGetRGB(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (!hasTarget(vm, s)) return {};
  CXForm* i = colorTarget(vm, s);
  const CXForm cx = i ? *i : CXForm{};
  const uint32_t v = (uint32_t)(int32_t)cx.rAdd << 16 | (uint32_t)(int32_t)cx.gAdd << 8 | (uint32_t)(int32_t)cx.bAdd;
  return Value((double)(int32_t)v);
}

struct Channel {
  const char* mul;
  const char* add;
  int16_t CXForm::*m;
  int16_t CXForm::*o;
};
constexpr Channel kChannels[] = {{"ra", "rb", &CXForm::rMul, &CXForm::rAdd},
                                 {"ga", "gb", &CXForm::gMul, &CXForm::gAdd},
                                 {"ba", "bb", &CXForm::bMul, &CXForm::bAdd},
                                 {"aa", "ab", &CXForm::aMul, &CXForm::aAdd}};

Value colorSetTransform(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  CXForm* i = colorTarget(vm, s);
  Object* t = arg(a, 0).obj();
  if (!i || !t) return {};
  CXForm& cx = *i;
  for (const Channel& c : kChannels) {
    Value m = vm.get(t, c.mul);
    if (!m.isUndefined()) cx.*c.m = toFixed(vm.toNumber(m) * 2.56);
    Value o = vm.get(t, c.add);
    if (!o.isUndefined()) cx.*c.o = toFixed(vm.toNumber(o));
  }
  return {};
}

Value colorGetTransform(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (!hasTarget(vm, s)) return {};
  CXForm* i = colorTarget(vm, s);
  const CXForm cx = i ? *i : CXForm{};
  Object* out = vm.newObject();
  for (const Channel& c : kChannels) {
    vm.set(out, c.mul, Value(cx.*c.m / 2.56));
    vm.set(out, c.add, Value((double)(cx.*c.o)));
  }
  return Value(out);
}

Value colorCall(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

}  // namespace

CXForm* clipColor(Vm& vm, Clip& clip) {
  if (Instance* inst = clipInstance(clip)) return &inst->place.cxform;
  return &clip == &vm.root() ? &vm.rootColor : nullptr;
}

void installColor(Vm& vm) {
  Object* proto = vm.newObject();
  Object* ctor = vm.newNative(colorCall);
  ctor->nativeConstruct = colorCtor;
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  vm.defineNative(proto, "setRGB", colorSetRGB);
  vm.defineNative(proto, "setTransform", colorSetTransform);
  vm.defineNative(proto, "getRGB", colorGetRGB);
  vm.defineNative(proto, "getTransform", colorGetTransform);
  for (Property& p : proto->props.all()) p.flags |= kDontEnum | kDontDelete | kReadOnly;
  vm.registerNative(700, 0, vm.get(proto, "setRGB").obj());
  vm.registerNative(700, 1, vm.get(proto, "setTransform").obj());
  vm.registerNative(700, 2, vm.get(proto, "getRGB").obj());
  vm.registerNative(700, 3, vm.get(proto, "getTransform").obj());
  vm.define(vm.global, "Color", Value(ctor));
}

}  // namespace flash::avm1
