// Object and Function: the root prototype, accessors, watchers, flags, call/apply.
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

Value objToString(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Object* o = s.obj();
  // Only functions get their own text; every other object, whatever its kind, reads "[object
  // Object]".
  if (o && o->isFunction()) return Value("[type Function]");
  (void)vm;
  return Value("[object Object]");
}

// valueOf returns `this` unchanged.
Value objValueOf(Vm&, const Value& s, std::vector<Value>&, Object*) { return s; }

Value objHasOwn(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  if (!o) return Value(false);
  // Version flags do not hide an own property from this test, except the one hiding it
  // from SWF 6, which hides it here in every version.
  Property* p = o->props.find(vm.toString(arg(a, 0)), vm.caseSensitive());
  return Value(p && !(p->flags & kIgnoreSwf6));
}

Value objIsEnumerable(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  if (!o) return Value(false);
  // Unlike hasOwnProperty, this goes through vm.findOwn and then rejects DontEnum properties.
  Property* p = vm.findOwn(o, vm.toString(arg(a, 0)));
  return Value(p && !(p->flags & kDontEnum));
}

Value objIsPrototypeOf(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  Object* other = arg(a, 0).obj();
  if (!o || !other) return Value(false);
  // The walk begins at other's prototype, so o.isPrototypeOf(o) is false unless the chain loops
  // back. It stops after 256 links and answers false.
  int depth = 0;
  for (Object* cur = vm.protoOf(other); cur && depth < 256; cur = vm.protoOf(cur), ++depth)
    if (cur == o) return Value(true);
  return Value(false);
}

Value objAddProperty(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  std::string name = vm.toString(arg(a, 0));
  Object* getter = arg(a, 1).obj();
  Value setterV = arg(a, 2);
  Object* setter = setterV.obj();
  // The name must be non-empty and the getter a function. The setter must be a function or exactly
  // null, so addProperty("x", g) with no setter returns false.
  if (!o || name.empty() || !getter || !getter->isFunction()) return Value(false);
  if (setter && !setter->isFunction()) return Value(false);
  if (!setter && setterV.type != Type::Null) return Value(false);
  Property& p = o->props.insert(name, vm.caseSensitive());
  p.accessor = true;
  p.getter = getter;
  p.setter = setter;
  // The value a plain property had stays with it: watchers see it as the old value, and a
  // getter cut off by recursion answers it.
  p.flags &= ~(uint32_t)kReadOnly;
  return Value(true);
}

Value objWatch(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  Object* cb = arg(a, 1).obj();
  if (!o || !cb || !cb->isFunction() || a.empty()) return Value(false);
  std::string name = vm.toString(a[0]);
  for (Watch& w : o->watches) {
    // Watching a name again replaces its callback and data in place, so each name keeps one entry.
    if (sameName(w.name, name, vm.caseSensitive())) {
      w.callback = cb;
      w.data = arg(a, 2);
      return Value(true);
    }
  }
  o->watches.push_back({name, cb, arg(a, 2)});
  return Value(true);
}

Value objUnwatch(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  if (!o) return Value(false);
  std::string name = vm.toString(arg(a, 0));
  // Only the first match is removed, which is the only one because watch keeps one entry per name.
  for (size_t i = 0; i < o->watches.size(); ++i) {
    if (sameName(o->watches[i].name, name, vm.caseSensitive())) {
      o->watches.erase(o->watches.begin() + (ptrdiff_t)i);
      return Value(true);
    }
  }
  return Value(false);
}

Value objRegisterClass(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  // Both the name and the second argument are required; with fewer than two arguments nothing
  // changes.
  if (a.size() < 2) return Value(false);
  std::string name = vm.toString(arg(a, 0));
  // A function registers, null unregisters; anything else is refused.
  Object* ctor = a[1].obj();
  if (ctor && !ctor->isFunction()) return Value(false);
  if (!ctor && a[1].type != Type::Null) return Value(false);
  // The key is the name string exactly as given. Unregistering an unknown name still returns true.
  if (ctor)
    vm.registeredClasses[name] = ctor;
  else
    vm.registeredClasses.erase(name);
  return Value(true);
}

Value objToLocaleString(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  // toLocaleString calls this.toString() with no arguments and returns its result.
  return vm.callMethod(s, "toString", {});
}

Value objCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  // Object(v) boxes any non-nullish argument. Called on a plain object whose prototype is
  // Object.prototype, it returns that object.
  if (!a.empty() && !a[0].isNullish()) return Value(vm.toObject(a[0]));
  if (Object* o = s.obj(); o && o->kind == Kind::Object && vm.protoOf(o) == vm.objectProto) return s;
  // Called as a function without a value, Object gives an object with no prototype at all.
  Object* bare = vm.newObject();
  bare->props.erase("__proto__", vm.caseSensitive());
  return Value(bare);
}

Value objConstruct(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  // new Object(v) returns the boxed v; otherwise it returns the fresh `this`.
  if (!a.empty() && !a[0].isNullish()) return Value(vm.toObject(a[0]));
  return s;
}

// The `this` of call and apply: an object always; without one, the global object.
Value callThis(Vm& vm, const Value& v) {
  // Null and undefined become the global object and primitives are boxed, so f.call(5) runs with a
  // Number wrapper. A value that cannot be boxed also falls back to global.
  if (v.isNullish()) return Value(vm.global);
  if (v.isObject()) return v;
  Object* o = vm.toObject(v);
  return o ? Value(o) : Value(vm.global);
}

Value fnCall(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Value self = callThis(vm, arg(a, 0));
  std::vector<Value> rest;
  // The arguments after the first are forwarded in order.
  if (a.size() > 1) rest.assign(a.begin() + 1, a.end());
  return vm.call(s, self, std::move(rest));
}

Value fnApply(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Value self = callThis(vm, arg(a, 0));
  std::vector<Value> rest;
  if (Object* list = arg(a, 1).obj()) {
    // apply reads at most 65536 elements from any object with a length. A non-object second
    // argument passes no arguments.
    uint32_t n = std::min<uint32_t>(vm.lengthOf(list), 65536);
    for (uint32_t i = 0; i < n; ++i) rest.push_back(vm.arrayGet(list, i));
  }
  return vm.call(s, self, std::move(rest));
}

// Function ignores its arguments and returns a new empty object; no code is made.
Value fnCtor(Vm& vm, const Value&, std::vector<Value>&, Object*) { return Value(vm.newObject()); }

Value asSetPropFlags(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Object* o = arg(a, 0).obj();
  if (!o) return {};
  // Each matched property becomes (flags & ~clear) | set, so a bit in both is set: flags 0b0101
  // with set 0b0010 and clear 0b0100 gives 0b0011.
  uint32_t set = (uint32_t)toInt32(vm.toNumber(arg(a, 2)));
  uint32_t clear = (uint32_t)toInt32(vm.toNumber(arg(a, 3)));
  Value which = arg(a, 1);
  auto apply = [&](Property& p) { p.flags = (p.flags & ~clear) | set; };
  // A null list applies the change to every property of the object.
  if (which.type == Type::Null) {
    for (Property& p : o->props.all()) apply(p);
    return {};
  }
  std::vector<std::string> names;
  if (Object* list = which.obj()) {
    uint32_t n = std::min<uint32_t>(vm.lengthOf(list), 65536);
    for (uint32_t i = 0; i < n; ++i) names.push_back(vm.toString(vm.arrayGet(list, i)));
  } else {
    // The string is split at commas without trimming: "a, b" gives "a" and " b", and empty parts
    // are kept.
    std::string s = vm.toString(which);
    size_t start = 0;
    while (true) {
      size_t c = s.find(',', start);
      names.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
      if (c == std::string::npos) break;
      start = c + 1;
    }
  }
  for (auto& n : names)
    if (Property* p = o->props.find(n, vm.caseSensitive())) apply(*p);
  return {};
}

}  // namespace

void installObject(Vm& vm) {
  // objectProto must already exist on the Vm. This function must run before installFunction, which
  // reads vm.objectCtor.
  Object* proto = vm.objectProto;
  Object* ctor = vm.newNative(objCtor);
  ctor->nativeConstruct = objConstruct;
  vm.objectCtor = ctor;
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete | kReadOnly);
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  vm.defineNative(proto, "toString", objToString);
  vm.defineNative(proto, "valueOf", objValueOf);
  {
    // Defined in the player's script (this.toString()): it carries a prototype.
    Object* f = vm.newNative(objToLocaleString);
    Object* fp = vm.newObject();
    vm.define(fp, "constructor", Value(f), kDontEnum | kDontDelete);
    vm.define(f, "prototype", Value(fp), kDontEnum | kDontDelete);
    vm.define(proto, "toLocaleString", Value(f), kDontEnum);
  }
  vm.defineNative(proto, "hasOwnProperty", objHasOwn, 0, kDontEnum | kOnlySwf6Up);
  vm.defineNative(proto, "isPropertyEnumerable", objIsEnumerable, 0, kDontEnum | kOnlySwf6Up);
  vm.defineNative(proto, "isPrototypeOf", objIsPrototypeOf, 0, kDontEnum | kOnlySwf6Up);
  vm.defineNative(proto, "addProperty", objAddProperty, 0, kDontEnum | kOnlySwf6Up);
  vm.defineNative(proto, "watch", objWatch, 0, kDontEnum | kOnlySwf6Up);
  vm.defineNative(proto, "unwatch", objUnwatch, 0, kDontEnum | kOnlySwf6Up);
  // registerClass is a method of the constructor, not of its prototype.
  vm.defineNative(ctor, "registerClass", objRegisterClass);
  vm.define(vm.global, "Object", Value(ctor));
  vm.defineNative(vm.global, "ASSetPropFlags", asSetPropFlags);
}

void installFunction(Vm& vm) {
  Object* proto = vm.functionProto;
  Object* ctor = vm.newNative(fnCtor);
  vm.functionCtor = ctor;
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  vm.defineNative(proto, "call", fnCall, 0, kDontEnum);
  vm.defineNative(proto, "apply", fnApply, 0, kDontEnum);
  // The global Function exists only for SWF 6 and up.
  vm.define(vm.global, "Function", Value(ctor), kDontEnum | kOnlySwf6Up);
  // The functions made before Function existed get their constructor now.
  std::vector<Object*> made{vm.objectCtor, ctor};
  // Only function values held as own properties of these four objects, plus the Object and
  // Function constructors, get a constructor here.
  for (Object* holder : {vm.objectCtor, vm.objectProto, proto, vm.global})
    for (Property& p : holder->props.all())
      if (Object* f = p.value.obj(); f && f->isFunction()) made.push_back(f);
  for (Object* f : made)
    if (!vm.findOwn(f, "constructor")) vm.define(f, "constructor", Value(ctor), kDontEnum | kDontDelete);
}

}  // namespace flash::avm1
