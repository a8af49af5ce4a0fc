// Selection: the keyboard focus as scripts see and move it.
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
  return Value(c && setFocus(vm, vm.clipObject(*c)));
}

// No text field takes a selection yet: the indices report none.
Value selNoIndex(Vm&, const Value&, std::vector<Value>&, Object*) { return Value(-1.0); }
Value selNothing(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

}  // namespace

void installSelection(Vm& vm) {
  Object* sel = vm.newObject();
  vm.callMethodIfAny(vm.get(vm.global, "AsBroadcaster").obj(), "initialize", {Value(sel)});
  vm.defineNative(sel, "getBeginIndex", selNoIndex);
  vm.defineNative(sel, "getEndIndex", selNoIndex);
  vm.defineNative(sel, "getCaretIndex", selNoIndex);
  vm.defineNative(sel, "getFocus", selGetFocus);
  vm.defineNative(sel, "setFocus", selSetFocus);
  vm.defineNative(sel, "setSelection", selNothing);
  for (Property& p : sel->props.all()) p.flags |= kDontEnum | kDontDelete | kReadOnly;
  vm.define(vm.global, "Selection", Value(sel));
  vm.selectionObject = sel;
}

}  // namespace flash::avm1
