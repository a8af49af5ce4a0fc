// Key and Mouse: the keyboard and pointer state scripts read, and the broadcasters input
// events go through.
#include <cmath>

#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

// Codes are accepted only in 0 to 255, so NaN, infinities and out-of-range numbers give false
// before `down` is indexed. A fractional code is truncated, so 65.7 reads slot 65.
Value keyIsDown(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  double code = vm.toNumber(arg(a, 0));
  if (!std::isfinite(code) || code < 0 || code > 255) return Value(false);
  return Value(vm.input.down[(int)code]);
}

// Both report the last key the Vm's input state recorded, as a number. Neither depends on any key
// still being down.
Value keyGetCode(Vm& vm, const Value&, std::vector<Value>&, Object*) { return Value((double)vm.input.lastCode); }
Value keyGetAscii(Vm& vm, const Value&, std::vector<Value>&, Object*) { return Value((double)vm.input.lastAscii); }
// Backs both isToggled and isAccessible, which therefore always answer false.
Value keyFalse(Vm&, const Value&, std::vector<Value>&, Object*) { return Value(false); }

// Both report whether the pointer showed before the call, as 1 or 0.
Value mouseShowHide(Vm& vm, const Value&, std::vector<Value>&, Object* callee) {
  // The nativeTag picks the action: show is registered with 1, hide with 0. For example, hide
  // while the pointer shows returns 1 and leaves mouseVisible false.
  const bool was = vm.input.mouseVisible;
  vm.input.mouseVisible = callee->nativeTag == 1;
  return Value(was ? 1.0 : 0.0);
}

// Runs the global AsBroadcaster's initialize on a fresh object, so it gets broadcastMessage,
// addListener, removeListener and its own _listeners. installGlobals runs installMisc, which
// defines AsBroadcaster, before installInput.
Object* newBroadcaster(Vm& vm) {
  Object* o = vm.newObject();
  Object* bc = vm.get(vm.global, "AsBroadcaster").obj();
  vm.callMethodIfAny(bc, "initialize", {Value(o)});
  return o;
}

// The player makes every property of its input objects hidden, permanent and constant.
void lockAll(Object* o) {
  // Only properties present at the call are changed, so it must run after every define on the
  // object. That includes the key constants and the broadcaster members.
  for (Property& p : o->props.all()) p.flags |= kDontEnum | kDontDelete | kReadOnly;
}

}  // namespace

void installInput(Vm& vm) {
  Object* g = vm.global;
  Object* key = newBroadcaster(vm);
  struct {
    const char* n;
    double v;
  } keys[] = {{"ALT", 18},   {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46},
              {"DOWN", 40},  {"END", 35},      {"ENTER", 13},    {"ESCAPE", 27},  {"HOME", 36},
              {"INSERT", 45}, {"LEFT", 37},    {"PGDN", 34},     {"PGUP", 33},    {"RIGHT", 39},
              {"SHIFT", 16}, {"SPACE", 32},    {"TAB", 9},       {"UP", 38}};
  for (auto& k : keys) vm.define(key, k.n, Value(k.v));
  vm.defineNative(key, "isDown", keyIsDown);
  vm.defineNative(key, "isToggled", keyFalse);
  vm.defineNative(key, "getCode", keyGetCode);
  vm.defineNative(key, "getAscii", keyGetAscii);
  vm.defineNative(key, "isAccessible", keyFalse);
  lockAll(key);
  vm.define(g, "Key", Value(key));
  // The Vm keeps its own reference to the object, apart from the global name.
  vm.keyObject = key;

  Object* mouse = newBroadcaster(vm);
  vm.defineNative(mouse, "show", mouseShowHide, 1);
  vm.defineNative(mouse, "hide", mouseShowHide, 0);
  lockAll(mouse);
  vm.define(g, "Mouse", Value(mouse));
  vm.mouseObject = mouse;
  installSelection(vm);
}

// Sends the event with no arguments through the source's broadcastMessage, so each listener's
// method named `event` is called.
void broadcastInput(Vm& vm, Object* source, const char* event) {
  vm.callMethodIfAny(source, "broadcastMessage", {Value(event)});
}

}  // namespace flash::avm1
