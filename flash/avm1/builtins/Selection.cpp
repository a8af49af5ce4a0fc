// Selection: the keyboard focus as scripts see and move it.
#include <algorithm>
#include <cmath>

#include "flash/DisplayList.h"
#include "flash/avm1/Focus.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

Value selGetFocus(Vm& vm, const Value&, std::vector<Value>&, Object*) {
  Object* f = focusedObject(vm);
  return f ? Value(vm.clipPath(*f->liveClip())) : Value::null();
}

Value selSetFocus(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  const Value target = arg(a, 0);
  if (target.isNullish()) return Value(setFocus(vm, nullptr));
  Clip* c = nullptr;
  if (target.isString()) {
    Frame* f = vm.currentFrame();
    Clip* base = f && f->target ? f->target->liveClip() : nullptr;
    c = vm.resolvePath(base ? base : &vm.root(), target.s, f);
  } else {
    c = vm.toClip(target);
  }
  Object* sel = vm.selectionObject;
  bool ok = c && setFocus(vm, vm.clipObject(*c));
  if (ok && sel) sel->slots.clear();  // a field given the focus starts with all selected
  return Value(ok);
}

// The selection in the focused text field: a field that gets the focus has all its text
// selected, the caret at the end, until a script sets another selection. The Selection
// object keeps it (slots: field, begin, end, caret).
struct FieldSelection {
  Object* field = nullptr;
  double length = 0;
};
FieldSelection focusedField(Vm& vm) {
  Object* f = focusedObject(vm);
  Clip* c = f ? f->liveClip() : nullptr;
  if (!c || !isTextField(*c)) return {};
  Value len;
  textFieldGet(vm, *c, "length", len);
  return {f, vm.toNumber(len)};
}

Value selIndex(Vm& vm, const Value& s, std::vector<Value>&, Object* callee) {
  FieldSelection fs = focusedField(vm);
  if (!fs.field) return Value(-1.0);
  Object* sel = s.obj();
  if (sel && sel->slots.size() == 4 && sel->slots[0].obj() == fs.field) {
    double v = vm.toNumber(sel->slots[1 + callee->nativeTag]);
    return Value(std::min(v, fs.length));
  }
  return Value(callee->nativeTag == 0 ? 0.0 : fs.length);
}

Value selSetSelection(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  FieldSelection fs = focusedField(vm);
  Object* sel = s.obj();
  if (!fs.field || !sel) return {};
  auto index = [&](size_t i) {
    double d = vm.toNumber(arg(a, i));
    return std::isfinite(d) ? std::clamp(std::trunc(d), 0.0, fs.length) : 0.0;
  };
  double b = index(0), e = index(1);
  if (e < b) std::swap(b, e);
  sel->slots = {Value(fs.field), Value(b), Value(e), Value(e)};
  return {};
}

}  // namespace

void installSelection(Vm& vm) {
  Object* sel = vm.newObject();
  vm.callMethodIfAny(vm.get(vm.global, "AsBroadcaster").obj(), "initialize", {Value(sel)});
  vm.defineNative(sel, "getBeginIndex", selIndex, 0);
  vm.defineNative(sel, "getEndIndex", selIndex, 1);
  vm.defineNative(sel, "getCaretIndex", selIndex, 2);
  vm.defineNative(sel, "getFocus", selGetFocus);
  vm.defineNative(sel, "setFocus", selSetFocus);
  vm.defineNative(sel, "setSelection", selSetSelection);
  for (Property& p : sel->props.all()) p.flags |= kDontEnum | kDontDelete | kReadOnly;
  vm.define(vm.global, "Selection", Value(sel));
  vm.selectionObject = sel;
}

}  // namespace flash::avm1
