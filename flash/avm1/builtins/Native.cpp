// The player's table of native functions by number (ASnative, ASSetNative, ASconstructor,
// ASnew), and the property flags the built-in objects carry.
#include <map>
#include <utility>

#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

uint32_t nativeKey(int a, int b) { return (uint32_t)(a & 0xFFFF) << 16 | (uint32_t)(b & 0xFFFF); }

// The numbers of the built-ins: a group, the first index, and the names in order.
struct NativeGroup {
  const char* holder;  // "" global, else a global's name, optionally ".prototype"
  int group, first;
  const char* names;
};
constexpr NativeGroup kGroups[] = {
    {"Object.prototype", 101, 0, "watch,unwatch,addProperty,valueOf,toString,hasOwnProperty,isPrototypeOf,isPropertyEnumerable"},
    {"Function.prototype", 101, 10, "call,apply"},
    {"Boolean.prototype", 107, 0, "valueOf,toString"},
    {"Number.prototype", 106, 0, "valueOf,toString"},
    {"String.prototype", 251, 1,
     "valueOf,toString,toUpperCase,toLowerCase,charAt,charCodeAt,concat,indexOf,lastIndexOf,slice,substring,split,substr"},
    {"Math", 200, 0, "abs,min,max,sin,cos,atan2,tan,exp,log,sqrt,round,random,floor,ceil,atan,asin,acos,pow"},
    {"Date.prototype", 103, 0,
     "getFullYear,getYear,getMonth,getDate,getDay,getHours,getMinutes,getSeconds,getMilliseconds,setFullYear,"
     "setMonth,setDate,setHours,setMinutes,setSeconds,setMilliseconds,getTime,setTime,getTimezoneOffset,toString,"
     "setYear"},
    {"Date.prototype", 103, 128,
     "getUTCFullYear,getUTCYear,getUTCMonth,getUTCDate,getUTCDay,getUTCHours,getUTCMinutes,getUTCSeconds,"
     "getUTCMilliseconds,setUTCFullYear,setUTCMonth,setUTCDate,setUTCHours,setUTCMinutes,setUTCSeconds,"
     "setUTCMilliseconds"},
    {"Array.prototype", 252, 1, "push,pop,concat,shift,unshift,slice,join,splice,toString,sort,reverse,sortOn"},
};
struct NativeSingle {
  const char* holder;
  const char* name;
  int group, index;
};
constexpr NativeSingle kSingles[] = {
    {"", "ASSetPropFlags", 1, 0},    {"", "escape", 100, 0},       {"", "unescape", 100, 1},
    {"", "parseInt", 100, 2},        {"", "parseFloat", 100, 3},   {"", "isNaN", 200, 18},
    {"", "isFinite", 200, 19},       {"String", "fromCharCode", 251, 14},
    {"Date", "UTC", 103, 257},       {"Object", "registerClass", 101, 8},
    {"AsBroadcaster", "broadcastMessage", 101, 12},
    {"", "Boolean", 107, 2},         {"", "Number", 106, 2},       {"", "String", 251, 0},
    {"", "Date", 103, 256},          {"", "Array", 252, 0},        {"", "setInterval", 250, 0},
    {"", "clearInterval", 250, 1},
};

std::vector<std::string> splitNames(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t c = s.find(',', start);
    if (c == std::string::npos) c = s.size();
    out.push_back(s.substr(start, c - start));
    start = c + 1;
  }
  return out;
}

Object* holderObject(Vm& vm, const std::string& path) {
  Object* o = vm.global;
  size_t start = 0;
  while (o && start < path.size()) {
    size_t dot = path.find('.', start);
    if (dot == std::string::npos) dot = path.size();
    Property* p = o->props.find(path.substr(start, dot - start), vm.caseSensitive());
    o = p ? p->value.obj() : nullptr;
    start = dot + 1;
  }
  return o;
}

// Each look-up makes a new function object for the native code.
Object* freshNative(Vm& vm, Object* fn) {
  if (!fn || !fn->native) return fn;
  Object* f = vm.newNative(fn->native, fn->nativeTag);
  f->nativeConstruct = fn->nativeConstruct;
  return f;
}

Value asNative(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  if (a.size() < 2) return {};
  int group = toInt32(vm.toNumber(a[0])), index = toInt32(vm.toNumber(a[1]));
  if (group < 0 || index < 0) return {};
  Object* fn = vm.nativeById(group, index);
  if (!fn && group == 200) return Value(mathNativeFallback(vm));
  return fn ? Value(freshNative(vm, fn)) : Value();
}

Value asNew(Vm& vm, const Value&, std::vector<Value>&, Object*) {
  // The caller of ASnew: the frame that asks whether it was started by `new`.
  Frame* f = vm.currentFrame();
  return Value(f && f->constructing);
}

// ASSetNative(object, group, "names", first): each name takes the next native; a leading
// version digit hides the property from older movies.
Value asSetNative(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Object* o = arg(a, 0).obj();
  if (!o || a.size() < 3) return {};
  int group = toInt32(vm.toNumber(a[1]));
  int index = a.size() > 3 ? toInt32(vm.toNumber(a[3])) : 0;
  for (std::string name : splitNames(vm.toString(a[2]))) {
    uint32_t flags = kDontEnum | kDontDelete;
    if (!name.empty() && name[0] >= '5' && name[0] <= '9') {
      static const uint32_t byVersion[] = {0, kOnlySwf6Up, kOnlySwf7Up, kOnlySwf8Up, kOnlySwf9Up};
      flags |= byVersion[name[0] - '5'];
      name.erase(0, 1);
    }
    if (!name.empty())
      if (Object* fn = vm.nativeById(group, index)) vm.define(o, name, Value(fn), flags);
    ++index;
  }
  return {};
}

// ASSetNativeAccessor(object, group, "names", first): each name becomes an accessor whose
// getter is the next native and whose setter the one after it.
Value asSetNativeAccessor(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Object* o = arg(a, 0).obj();
  if (!o || a.size() < 3) return {};
  int group = toInt32(vm.toNumber(a[1]));
  int index = a.size() > 3 ? toInt32(vm.toNumber(a[3])) : 0;
  for (std::string name : splitNames(vm.toString(a[2]))) {
    // The accessors are plain enumerable properties; a leading version number (6 to 10)
    // hides them from older movies, and a leading 1 that starts no such number is dropped.
    uint32_t flags = 0;
    if (name.size() > 1 && name[0] == '1' && name[1] == '0') {
      flags = kOnlySwf10Up;
      name.erase(0, 2);
    } else if (!name.empty() && name[0] >= '6' && name[0] <= '9') {
      static const uint32_t byVersion[] = {kOnlySwf6Up, kOnlySwf7Up, kOnlySwf8Up, kOnlySwf9Up};
      flags = byVersion[name[0] - '6'];
      name.erase(0, 1);
    } else if (!name.empty() && name[0] == '1') {
      name.erase(0, 1);
    }
    // A number with no native behind it still makes the property (it reads undefined).
    if (!name.empty()) {
      Property& p = o->props.insert(name, vm.caseSensitive());
      p.accessor = true;
      p.getter = vm.nativeById(group, index);
      p.setter = vm.nativeById(group, index + 1);
      p.flags = flags;
    }
    index += 2;
  }
  return {};
}

// ASconstructor(group, index): the native as a class with a fresh prototype.
Value asConstructor(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  if (a.size() < 2) return {};
  Object* fn = vm.nativeById(toInt32(vm.toNumber(a[0])), toInt32(vm.toNumber(a[1])));
  if (!fn) return {};
  Object* ctor = vm.newNative(fn->native, fn->nativeTag);
  ctor->nativeConstruct = fn->nativeConstruct;
  Object* proto = vm.newObject();
  vm.define(proto, "constructor", Value(ctor), kDontEnum | kDontDelete);
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  return Value(ctor);
}

Value doNothing(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

Value traceFn(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  vm.host().trace(vm.traceString(arg(a, 0)));
  return {};
}

// A function of the player's own that carries no links at all.
Object* bareNative(Vm& vm, NativeFn fn) {
  Object* f = vm.newNative(fn);
  f->props.erase("__proto__", vm.caseSensitive());
  f->props.erase("constructor", vm.caseSensitive());
  return f;
}

}  // namespace

Object* Vm::nativeById(int group, int index) {
  auto it = natives_.find(nativeKey(group, index));
  return it == natives_.end() ? nullptr : it->second;
}

void Vm::registerNative(int group, int index, Object* fn) {
  if (fn && fn->isFunction()) natives_[nativeKey(group, index)] = fn;
}

void installNativeTable(Vm& vm) {
  for (const NativeGroup& g : kGroups) {
    Object* holder = holderObject(vm, g.holder);
    if (!holder) continue;
    int index = g.first;
    for (const std::string& name : splitNames(g.names)) {
      if (Property* p = holder->props.find(name, vm.caseSensitive())) vm.registerNative(g.group, index, p->value.obj());
      ++index;
    }
  }
  for (const NativeSingle& s : kSingles) {
    Object* holder = holderObject(vm, s.holder);
    if (!holder) continue;
    if (Property* p = holder->props.find(s.name, vm.caseSensitive())) vm.registerNative(s.group, s.index, p->value.obj());
  }
  Object* g = vm.global;
  vm.define(g, "ASnative", Value(bareNative(vm, asNative)));
  vm.define(g, "ASconstructor", Value(bareNative(vm, asConstructor)));
  vm.registerNative(2, 0, vm.newNative(asNew));
  vm.registerNative(100, 5, vm.newNative(xmlEscapeNative));
  Object* setNative = vm.newNative(asSetNative);
  Object* setAccessor = vm.newNative(asSetNativeAccessor);
  vm.registerNative(4, 0, setNative);
  vm.registerNative(4, 1, setAccessor);
  vm.define(g, "ASSetNative", Value(setNative));
  vm.define(g, "ASSetNativeAccessor", Value(setAccessor));
  {
    // Defined in the player's script: it carries a prototype.
    Object* setupError = vm.newNative(doNothing);
    Object* proto = vm.newObject();
    vm.define(proto, "constructor", Value(setupError), kDontEnum | kDontDelete);
    vm.define(setupError, "prototype", Value(proto), kDontEnum | kDontDelete);
    vm.define(g, "AsSetupError", Value(setupError));
  }
  vm.define(g, "enableDebugConsole", Value(bareNative(vm, doNothing)));
  if (!vm.findOwn(g, "showRedrawRegions")) vm.define(g, "showRedrawRegions", Value(vm.newNative(doNothing)));
  if (!vm.findOwn(g, "updateAfterEvent")) vm.define(g, "updateAfterEvent", Value(vm.newNative(doNothing)));
  vm.define(g, "trace", Value(vm.newNative(traceFn)));
  // The built-in prototypes' and classes' members: not enumerable, not deletable; the
  // constants of Object, Math, Number and Date also read-only.
  for (const char* name : {"Object.prototype", "Function.prototype", "Boolean.prototype", "Number.prototype",
                           "String.prototype", "Date.prototype", "Array.prototype", "String",
                           "LoadVars.prototype", "MovieClipLoader.prototype"})
    if (Object* o = holderObject(vm, name))
      for (Property& p : o->props.all()) p.flags |= kDontEnum | kDontDelete;
  for (const char* name : {"Object", "Math", "Number", "Date"})
    if (Object* o = holderObject(vm, name))
      for (Property& p : o->props.all()) p.flags |= kDontEnum | kDontDelete | kReadOnly;
}

// A function as the player's own script defines it: it carries a prototype object.
Object* scriptFunction(Vm& vm, NativeFn fn, int tag) {
  Object* f = vm.newNative(fn, tag);
  Object* proto = vm.newObject();
  vm.define(proto, "constructor", Value(f), kDontEnum | kDontDelete);
  vm.define(f, "prototype", Value(proto), kDontEnum | kDontDelete);
  return f;
}

}  // namespace flash::avm1
