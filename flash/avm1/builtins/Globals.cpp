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

bool isParseSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int digitValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 99;
}

// The player's parseInt, quirks included: a "0x" prefix counts only at the very start (before
// any space or sign) and is dropped whatever the radix; a signed "0x" is no number unless the
// radix makes "x" a digit; an unsigned-or-signed leading 0 made only of octal digits is octal
// when no radix is given, but not after spaces.
double parseIntText(const std::string& s, bool hasRadix, int radix) {
  if (hasRadix && (radix < 2 || radix > 36)) return NAN;
  size_t i = 0;
  bool ignoreSign = false;
  const bool signedHex = s.size() >= 3 && (s[0] == '+' || s[0] == '-') && s[1] == '0' && (s[2] == 'x' || s[2] == 'X');
  if (signedHex) {
    if (!hasRadix || radix <= 33) return NAN;
    ignoreSign = true;
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    i = 2;
    if (!hasRadix) radix = 16;
  } else if (!hasRadix) {
    size_t j = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    bool octal = j < s.size() && s[j] == '0';
    for (size_t k = j; octal && k < s.size(); ++k) octal = s[k] >= '0' && s[k] <= '7';
    radix = octal ? 8 : 10;
  }
  while (i < s.size() && isParseSpace(s[i])) ++i;
  double sign = 1;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) sign = s[i++] == '-' ? -1 : 1;
  double v = 0;
  bool any = false;
  for (; i < s.size(); ++i) {
    const int d = digitValue(s[i]);
    if (d >= radix) break;
    v = v * radix + d;
    any = true;
  }
  if (!any) return NAN;
  return ignoreSign ? v : sign * v;
}

Value gParseInt(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  if (a.empty()) return {};
  const std::string s = vm.toString(arg(a, 0));
  const bool hasRadix = a.size() > 1;
  const int radix = hasRadix ? toInt32(vm.toNumber(a[1])) : 0;
  return Value(parseIntText(s, hasRadix, radix));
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
  // No argument at all is NaN, whatever undefined converts to in this version.
  double d = a.empty() ? NAN : vm.toNumber(a[0]);
  return Value(callee->nativeTag ? std::isfinite(d) : std::isnan(d));
}

// Movies before SWF 6 escape and unescape code-page bytes (Latin-1 here); later ones the
// bytes of UTF-8.
std::string latin1Bytes(const std::string& utf8) {
  std::string out;
  for (char16_t c : toUtf16(utf8)) {
    if (c <= 0xFF)
      out += (char)c;
    else
      out += fromUtf16(std::u16string(1, c));
  }
  return out;
}

std::string fromLatin1(const std::string& bytes) {
  std::u16string t;
  for (unsigned char c : bytes) t += (char16_t)c;
  return fromUtf16(t);
}

Value gEscape(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  std::string s = vm.toString(arg(a, 0)), out;
  if (vm.version() < 6) s = latin1Bytes(s);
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

int hexDigit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Builds UTF-8 from unescaped bytes the way the player does: a stray continuation byte is the
// Latin-1 character of its value, a sequence cut short by another byte becomes U+FFFD (that
// byte is lost), a byte above 0xF7 ends the text, and a sequence open at the end is dropped.
struct Utf8Builder {
  std::string out;
  size_t open = 0;     // where the unfinished sequence starts
  int left = 0;        // continuation bytes it still needs
  bool ended = false;
  void add(unsigned char c) {
    if (ended) return;
    if (left) {
      if ((c & 0xC0) == 0x80) {
        out += (char)c;
        --left;
      } else {
        out.resize(open);
        out += "\xEF\xBF\xBD";
        left = 0;
      }
      return;
    }
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0xC0) {
      out += (char)0xC2;
      out += (char)c;
    } else if (c > 0xF7) {
      ended = true;
    } else {
      open = out.size();
      out += (char)c;
      left = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    }
  }
  std::string finish() {
    if (left) out.resize(open);
    return out;
  }
};

// unescape: "%XY" is a byte; a broken escape drops the percent sign and what was read of it
// (from SWF 6 a non-ASCII character that broke it stays); '+' is a space; a NUL byte ends the
// text. Before SWF 6 a result made of no bytes at all is undefined.
Value gUnescape(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  const bool old = vm.version() < 6;
  std::string s = vm.toString(arg(a, 0));
  if (old) s = latin1Bytes(s);
  std::string bytes;
  Utf8Builder utf8;
  bool stop = false, any = false;
  auto emit = [&](unsigned char c) {
    any = true;
    if (c == 0) stop = true;
    if (stop) return;
    if (old)
      bytes += (char)c;
    else
      utf8.add(c);
  };
  int decoding = 0, cur = 0;
  for (size_t i = 0; i < s.size() && !stop && !utf8.ended; ++i) {
    const char c = s[i];
    if (decoding) {
      ++decoding;
      const int d = hexDigit(c);
      if (d >= 0) {
        cur = cur * 16 + d;
      } else {
        cur = 0;
        decoding = 0;
        if (!old && (unsigned char)c > 0x7F) emit((unsigned char)c);
      }
      if (decoding == 3) {
        emit((unsigned char)cur);
        cur = 0;
        decoding = 0;
      }
    } else if (c == '%') {
      decoding = 1;
    } else if (c == '+') {
      emit(' ');
    } else {
      emit((unsigned char)c);
    }
  }
  if (old) {
    if (!any) return {};
    return Value(fromLatin1(bytes));
  }
  return Value(utf8.finish());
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

// The player's AsBroadcaster is script: initialize copies the class's current add/remove
// methods, gives each broadcaster its own broadcastMessage and a fresh listener array, and
// marks all four hidden, permanent and absent before SWF 6.
Value bcInitialize(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Object* o = arg(a, 0).obj();
  if (!o) return {};
  Property* cls = vm.global->props.find("AsBroadcaster", vm.caseSensitive());
  Object* bc = cls ? cls->value.obj() : nullptr;
  vm.set(o, "broadcastMessage", Value(vm.newNative(bcBroadcast)));
  vm.set(o, "addListener", bc ? vm.get(bc, "addListener") : Value());
  vm.set(o, "removeListener", bc ? vm.get(bc, "removeListener") : Value());
  Object* list = vm.newArray();
  vm.define(list, "constructor", Value(vm.arrayCtor), kDontEnum | kDontDelete);
  vm.set(o, "_listeners", Value(list));
  for (const char* n : {"broadcastMessage", "addListener", "removeListener", "_listeners"})
    if (Property* p = o->props.find(n, vm.caseSensitive())) p->flags |= kDontEnum | kDontDelete | kOnlySwf6Up;
  return {};
}

// Functions the player defines in script carry a prototype object.
Object* scriptLikeNative(Vm& vm, NativeFn fn) {
  Object* f = vm.newNative(fn);
  Object* proto = vm.newObject();
  vm.define(proto, "constructor", Value(f), kDontEnum | kDontDelete);
  vm.define(f, "prototype", Value(proto), kDontEnum | kDontDelete);
  return f;
}

Value bcConstruct(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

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

  Object* bc = scriptLikeNative(vm, bcConstruct);
  constexpr uint32_t kHiddenPermanent = kDontEnum | kDontDelete;
  vm.define(bc, "initialize", Value(scriptLikeNative(vm, bcInitialize)), kHiddenPermanent);
  vm.define(bc, "addListener", Value(scriptLikeNative(vm, bcAddListener)), kHiddenPermanent);
  vm.define(bc, "removeListener", Value(scriptLikeNative(vm, bcRemoveListener)), kHiddenPermanent);
  vm.defineNative(bc, "broadcastMessage", bcBroadcast, 0, kHiddenPermanent);
  vm.define(g, "AsBroadcaster", Value(bc));

  // Buttons' class: scripts cannot make buttons, but the class is there to extend.
  Object* button = scriptLikeNative(vm, bcConstruct);
  if (Object* bp = vm.get(button, "prototype").obj())
    if (Property* depth = vm.clipProto ? vm.clipProto->props.find("getDepth", vm.caseSensitive()) : nullptr)
      vm.define(bp, "getDepth", depth->value, kDontEnum | kDontDelete | kOnlySwf6Up);
  vm.define(g, "Button", Value(button));
  // A variable the player's own start-up script leaves behind.
  vm.define(g, "o", Value::null(), kDontEnum);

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
  // Built-ins use AsBroadcaster in every version; scripts see it from SWF 6.
  if (Property* p = vm.global->props.find("AsBroadcaster", vm.caseSensitive())) p->flags |= kOnlySwf6Up;
}

}  // namespace flash::avm1
