// Number and Boolean wrappers.
#include <cfloat>
#include <cmath>

#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

Value numCtor(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  // Number called as a function returns a primitive: 0 with no argument, else the converted first
  // argument.
  return Value(a.empty() ? 0.0 : vm.toNumber(a[0]));
}
Value numConstruct(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  // new Number turns the fresh `this` into a Number wrapper whose primitive holds the value.
  o->kind = Kind::Number;
  o->primitive = Value(a.empty() ? 0.0 : vm.toNumber(a[0]));
  return s;
}
double thisNumber(Vm& vm, const Value& s) {
  // Uses the wrapper's primitive first, then a plain number, and converts anything else.
  if (Object* o = s.obj(); o && o->kind == Kind::Number) return o->primitive.n;
  if (s.isNumber()) return s.n;
  return vm.toNumber(s);
}
// The methods work on Number objects (and plain numbers) only.
bool isNumber(const Value& s) { return s.isNumber() || (s.obj() && s.o->kind == Kind::Number); }
// The Boolean methods use this test; any other `this` makes them return undefined.
bool isBoolean(const Value& s) { return s.type == Type::Bool || (s.obj() && s.o->kind == Kind::Boolean); }

Value numToString(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  if (!isNumber(s)) return {};
  double d = thisNumber(vm, s);
  // A missing or undefined radix means 10; anything else goes through toInt32, so
  // (255).toString(16.9) asks numberToRadix for base 16.
  int radix = a.empty() || a[0].isUndefined() ? 10 : toInt32(vm.toNumber(a[0]));
  return Value(numberToRadix(d, radix));
}
Value numValueOf(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  return isNumber(s) ? Value(thisNumber(vm, s)) : Value();
}

Value boolCtor(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  if (a.empty()) return {};  // Boolean() as a function gives nothing to convert
  return Value(vm.toBool(a[0]));
}
Value boolConstruct(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  o->kind = Kind::Boolean;
  // Unlike Boolean() as a function, new Boolean() has a value: a wrapper holding false.
  o->primitive = Value(a.empty() ? false : vm.toBool(a[0]));
  return s;
}
bool thisBool(Vm& vm, const Value& s) {
  // A wrapper answers its stored flag; a plain boolean goes through toBool.
  if (Object* o = s.obj(); o && o->kind == Kind::Boolean) return o->primitive.b;
  return vm.toBool(s);
}
Value boolToString(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (!isBoolean(s)) return {};
  return Value(thisBool(vm, s) ? "true" : "false");
}
Value boolValueOf(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  return isBoolean(s) ? Value(thisBool(vm, s)) : Value();
}

}  // namespace

void installNumberBoolean(Vm& vm) {
  Object* proto = vm.newObject();
  vm.numberProto = proto;
  Object* ctor = vm.newNative(numCtor);
  ctor->nativeConstruct = numConstruct;
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  // constructor is hidden from enumeration but, unlike prototype, can be deleted.
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  vm.defineNative(proto, "toString", numToString);
  vm.defineNative(proto, "valueOf", numValueOf);
  // The Number constants are hidden, undeletable and read-only; MIN_VALUE is the smallest positive
  // subnormal double.
  const uint32_t k = kDontEnum | kDontDelete | kReadOnly;
  vm.define(ctor, "MAX_VALUE", Value(DBL_MAX), k);
  vm.define(ctor, "MIN_VALUE", Value(4.9406564584124654e-324), k);
  vm.define(ctor, "NaN", Value(NAN), k);
  vm.define(ctor, "NEGATIVE_INFINITY", Value(-INFINITY), k);
  vm.define(ctor, "POSITIVE_INFINITY", Value(INFINITY), k);
  vm.define(vm.global, "Number", Value(ctor));

  Object* bproto = vm.newObject();
  // The Boolean prototype is kept on the Vm as numberProto is.
  vm.booleanProto = bproto;
  Object* bctor = vm.newNative(boolCtor);
  bctor->nativeConstruct = boolConstruct;
  vm.define(bctor, "prototype", Value(bproto), kDontEnum | kDontDelete);
  vm.define(bproto, "constructor", Value(bctor), kDontEnum);
  vm.defineNative(bproto, "toString", boolToString);
  vm.defineNative(bproto, "valueOf", boolValueOf);
  vm.define(vm.global, "Boolean", Value(bctor));
}

}  // namespace flash::avm1
