// The global object: functions (timers, parsing, escaping), Error, AsBroadcaster, and the
// input and stage objects.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "flash/DisplayList.h"
#include "flash/Movie.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

Value gSetInterval(Vm& vm, const Value&, std::vector<Value>& a, Object* callee) {
  Vm::Interval iv;
  size_t k;
  if (Object* f = arg(a, 0).obj(); f && f->isFunction()) {
    iv.fn = a[0];
    k = 1;
  } else if (arg(a, 0).isObject() && a.size() >= 2) {
    iv.fn = a[0];
    iv.method = vm.toString(a[1]);
    k = 2;
  } else {
    return {};
  }
  if (k >= a.size()) return {};
  iv.period = vm.toNumber(a[k]);
  if (!std::isfinite(iv.period) || iv.period < 0) iv.period = 0;
  iv.args.assign(a.begin() + (ptrdiff_t)k + 1, a.end());
  iv.next = vm.host().timerMs() + std::max(iv.period, 10.0);
  iv.once = callee->nativeTag == 1;
  iv.id = vm.nextIntervalId++;
  if (vm.intervals.size() >= 10000) return {};
  vm.intervals.push_back(iv);
  return Value((double)iv.id);
}

Value gClearInterval(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  int id = toInt32(vm.toNumber(arg(a, 0)));
  for (size_t i = 0; i < vm.intervals.size(); ++i)
    if (vm.intervals[i].id == id) {
      vm.intervals.erase(vm.intervals.begin() + (ptrdiff_t)i);
      break;
    }
  return {};
}

Value gGetTimer(Vm& vm, const Value&, std::vector<Value>&, Object*) {
  return Value(std::floor(vm.host().timerMs()));
}

Value gParseInt(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  std::string s = vm.toString(arg(a, 0));
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int radix = a.size() > 1 ? toInt32(vm.toNumber(a[1])) : 0;
  if (radix == 0) {
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
      radix = 16;
      i += 2;
    } else if (i + 1 < s.size() && s[i] == '0') {
      radix = 8;
    } else {
      radix = 10;
    }
  } else if (radix == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    i += 2;
  }
  if (radix < 2 || radix > 36) return Value(NAN);
  double v = 0;
  bool any = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 99;
    if (d >= radix) break;
    v = v * radix + d;
    any = true;
  }
  if (!any) return Value(NAN);
  return Value(neg ? -v : v);
}

Value gParseFloat(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  std::string s = vm.toString(arg(a, 0));
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  const char* p = s.c_str() + i;
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  bool digits = false;
  while (*q >= '0' && *q <= '9') ++q, digits = true;
  if (*q == '.') {
    ++q;
    while (*q >= '0' && *q <= '9') ++q, digits = true;
  }
  if (!digits) return Value(NAN);
  if (*q == 'e' || *q == 'E') {
    const char* e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') ++e;
      q = e;
    }
  }
  return Value(std::strtod(std::string(p, q).c_str(), nullptr));
}

Value gIsNaN(Vm& vm, const Value&, std::vector<Value>& a, Object* callee) {
  double d = vm.toNumber(arg(a, 0));
  return Value(callee->nativeTag ? std::isfinite(d) : std::isnan(d));
}

Value gEscape(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  std::string s = vm.toString(arg(a, 0)), out;
  for (unsigned char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += (char)c;
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return Value(out);
}

Value gUnescape(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  std::string s = vm.toString(arg(a, 0)), out;
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      // A broken escape loses the percent sign and the characters read up to the fault.
      if (i + 1 >= s.size()) break;
      if (hex(s[i + 1]) < 0) {
        ++i;
        continue;
      }
      if (i + 2 >= s.size()) break;
      if (hex(s[i + 2]) >= 0) {
        const char c = (char)(hex(s[i + 1]) * 16 + hex(s[i + 2]));
        if (c == 0) break;  // an escaped NUL ends the text
        out += c;
      }
      i += 2;
    } else if (s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  // Escaped bytes that are no UTF-8 sequence stand for the characters of their values.
  return Value(fromUtf16(toUtf16(out)));
}

Value errCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  if (Object* o = s.obj(); o && !a.empty() && !a[0].isUndefined()) vm.set(o, "message", a[0]);
  return {};
}

Value errToString(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  return Value(vm.toString(vm.getMember(s, "message")));
}

// AsBroadcaster
Value bcAddListener(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  Object* list = o ? vm.get(o, "_listeners").obj() : nullptr;
  if (!list) return Value(false);
  uint32_t n = vm.lengthOf(list);
  for (uint32_t i = 0; i < n; ++i)
    if (vm.arrayGet(list, i).obj() == arg(a, 0).obj() && arg(a, 0).obj()) return Value(true);
  vm.arrayPush(list, arg(a, 0));
  return Value(true);
}

Value bcRemoveListener(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  Object* list = o ? vm.get(o, "_listeners").obj() : nullptr;
  if (!list) return Value(false);
  std::vector<Value> keep;
  bool removed = false;
  uint32_t n = vm.lengthOf(list);
  for (uint32_t i = 0; i < n; ++i) {
    Value v = vm.arrayGet(list, i);
    if (!removed && v.obj() && v.obj() == arg(a, 0).obj()) {
      removed = true;
      continue;
    }
    keep.push_back(v);
  }
  if (removed) {
    vm.set(list, "length", Value(0.0));
    for (auto& v : keep) vm.arrayPush(list, v);
  }
  return Value(removed);
}

Value bcBroadcast(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  Object* list = o ? vm.get(o, "_listeners").obj() : nullptr;
  if (!list || a.empty()) return {};
  std::string name = vm.toString(a[0]);
  std::vector<Value> rest(a.begin() + 1, a.end());
  uint32_t n = vm.lengthOf(list);
  std::vector<Value> targets;
  for (uint32_t i = 0; i < n; ++i) targets.push_back(vm.arrayGet(list, i));
  bool any = false;
  for (auto& t : targets) {
    if (t.isNullish()) continue;
    any = true;
    vm.callMethod(t, name, rest);
  }
  return any ? Value(true) : Value();
}

Value bcInitialize(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Object* o = arg(a, 0).obj();
  if (!o) return {};
  Object* bc = vm.get(vm.global, "AsBroadcaster").obj();
  if (!bc) return {};
  for (const char* m : {"addListener", "removeListener", "broadcastMessage"})
    vm.define(o, m, vm.get(bc, m), kDontEnum);
  vm.define(o, "_listeners", Value(vm.newArray()), kDontEnum);
  return {};
}


Value stageSize(Vm& vm, const Value&, std::vector<Value>&, Object* callee) {
  const RectTw& r = vm.movie().stage;
  return Value(std::round((callee->nativeTag ? r.ymax - r.ymin : r.xmax - r.xmin) / 20.0));
}

Object* broadcaster(Vm& vm) {
  Object* o = vm.newObject();
  std::vector<Value> args{Value(o)};
  bcInitialize(vm, Value(), args, nullptr);
  return o;
}

}  // namespace

void installMisc(Vm& vm) {
  Object* g = vm.global;
  vm.defineNative(g, "setInterval", gSetInterval, 0);
  vm.defineNative(g, "setTimeout", gSetInterval, 1, kDontEnum);
  vm.defineNative(g, "clearInterval", gClearInterval);
  vm.define(g, "clearTimeout", vm.get(g, "clearInterval"), kDontEnum);
  vm.defineNative(g, "getTimer", gGetTimer);
  vm.defineNative(g, "parseInt", gParseInt);
  vm.defineNative(g, "parseFloat", gParseFloat);
  vm.defineNative(g, "isNaN", gIsNaN, 0);
  vm.defineNative(g, "isFinite", gIsNaN, 1);
  vm.defineNative(g, "escape", gEscape);
  vm.defineNative(g, "unescape", gUnescape);
  vm.define(g, "NaN", Value(NAN));
  vm.define(g, "Infinity", Value(INFINITY));

  Object* eproto = vm.newObject();
  vm.errorProto = eproto;
  Object* ector = vm.newNative(errCtor);
  vm.define(ector, "prototype", Value(eproto), kDontEnum | kDontDelete);
  vm.define(eproto, "constructor", Value(ector), kDontEnum | kDontDelete);
  vm.define(eproto, "message", Value("Error"), 0);
  vm.define(eproto, "name", Value("Error"), 0);
  {
    // The player defines toString in script: it carries a prototype.
    Object* ts = vm.newNative(errToString);
    Object* tsProto = vm.newObject();
    vm.define(tsProto, "constructor", Value(ts), kDontEnum | kDontDelete);
    vm.define(ts, "prototype", Value(tsProto), kDontEnum | kDontDelete);
    vm.define(eproto, "toString", Value(ts), 0);
  }
  vm.define(g, "Error", Value(ector));

  Object* bc = vm.newObject();
  vm.defineNative(bc, "initialize", bcInitialize);
  vm.defineNative(bc, "addListener", bcAddListener);
  vm.defineNative(bc, "removeListener", bcRemoveListener);
  vm.defineNative(bc, "broadcastMessage", bcBroadcast);
  vm.define(g, "AsBroadcaster", Value(bc));

  Object* stage = broadcaster(vm);
  Property& w = stage->props.insert("width", vm.caseSensitive());
  w.accessor = true;
  w.getter = vm.newNative(stageSize, 0);
  w.flags = kDontEnum | kDontDelete;
  Property& h = stage->props.insert("height", vm.caseSensitive());
  h.accessor = true;
  h.getter = vm.newNative(stageSize, 1);
  h.flags = kDontEnum | kDontDelete;
  vm.define(stage, "scaleMode", Value("showAll"), kDontEnum);
  vm.define(stage, "align", Value(""), kDontEnum);
  vm.define(g, "Stage", Value(stage));
}

void installGlobals(Vm& vm) {
  vm.objectProto = vm.newObject(nullptr);
  vm.functionProto = vm.newObject(vm.objectProto);
  // The global object inherits nothing: it has no valueOf or toString of its own.
  vm.global = vm.newObject(vm.objectProto);
  vm.global->props.erase("__proto__", vm.caseSensitive());
  installObject(vm);
  installFunction(vm);
  installArray(vm);
  installString(vm);
  installNumberBoolean(vm);
  installMath(vm);
  installDate(vm);
  installMovieClip(vm);
  installMisc(vm);
  installColor(vm);
  installSound(vm);
  installGeom(vm);
  installFilterClasses(vm);
  installSystemObjects(vm);
  installInput(vm);
  installXml(vm);
  installLoading(vm);
  installNativeTable(vm);
}

}  // namespace flash::avm1
