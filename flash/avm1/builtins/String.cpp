// String: methods work on UTF-16 units, as the player's strings are.
#include <algorithm>
#include <cmath>

#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

// Gives the text of `this` as UTF-16 units, so every index and length in these methods counts code
// units; a String object yields its stored primitive, and any other value goes through the VM's
// string conversion.
std::u16string thisText(Vm& vm, const Value& s) {
  if (Object* o = s.obj(); o && o->kind == Kind::String) return toUtf16(o->primitive.s);
  return toUtf16(vm.toString(s));
}

// Calling String without new returns a primitive string: no argument gives the empty string, and
// arguments after the first are ignored.
Value strCtor(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  return Value(a.empty() ? std::string() : vm.toString(a[0]));
}

}  // namespace

// A String object carries its length as an own property scripts may overwrite.
void defineStringLength(Vm& vm, Object* o) {
  // The length is computed once, in UTF-16 units, from the primitive already stored on the object,
  // and kept as a plain value rather than read on demand.
  vm.define(o, "length", Value((double)toUtf16(o->primitive.s).size()), kDontEnum | kDontDelete);
}

namespace {

// With new, turns the fresh `this` object into a String wrapper; the primitive must be stored
// before defineStringLength reads it, and the object itself is the result.
Value strConstruct(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  o->kind = Kind::String;
  o->primitive = Value(a.empty() ? std::string() : vm.toString(a[0]));
  defineStringLength(vm, o);
  return s;
}

// Shared by toString and valueOf: a wrapper returns its stored primitive as is, any other `this`
// is converted.
Value strToString(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (Object* o = s.obj(); o && o->kind == Kind::String) return o->primitive;
  return Value(vm.toString(s));
}

// Tag 0 is charAt and tag 1 is charCodeAt; an index outside 0..length-1 gives "" or NaN, so "abc"
// with index 3 or -1 is out of range.
Value strCharAt(Vm& vm, const Value& s, std::vector<Value>& a, Object* callee) {
  std::u16string t = thisText(vm, s);
  double i = toInteger(vm.toNumber(arg(a, 0)));
  if (i < 0 || i >= (double)t.size()) return callee->nativeTag ? Value(NAN) : Value("");
  if (callee->nativeTag) return Value((double)t[(size_t)i]);
  return Value(fromUtf16(t.substr((size_t)i, 1)));
}

Value strIndexOf(Vm& vm, const Value& s, std::vector<Value>& a, Object* callee) {
  std::u16string t = thisText(vm, s);
  std::u16string needle = toUtf16(vm.toString(arg(a, 0)));
  bool last = callee->nativeTag != 0;
  if (!last) {
    // The start is raised to 0, and a start past the end gives -1 even for an empty needle:
    // "abc".indexOf("", 5) is -1 while indexOf("", 3) is 3.
    double from = a.size() > 1 ? toInteger(vm.toNumber(a[1])) : 0;
    if (from < 0) from = 0;
    if (from > (double)t.size()) return Value(-1.0);
    size_t r = t.find(needle, (size_t)from);
    return Value(r == std::u16string::npos ? -1.0 : (double)r);
  }
  // lastIndexOf searches backward from `from`, which defaults to the length and is lowered to it;
  // "abcabc".lastIndexOf("c", 4) finds 2, and a negative start is -1.
  double from = a.size() > 1 ? toInteger(vm.toNumber(a[1])) : (double)t.size();
  if (from < 0) return Value(-1.0);
  size_t r = t.rfind(needle, (size_t)std::min(from, (double)t.size()));
  return Value(r == std::u16string::npos ? -1.0 : (double)r);
}

// The player reads positions and counts as 32-bit integers: infinities count as 0.
double int32Arg(Vm& vm, const Value& v) { return (double)toInt32(vm.toNumber(v)); }

Value strSlice(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  // With no arguments slice returns undefined, not the text.
  if (a.empty()) return {};
  std::u16string t = thisText(vm, s);
  double len = (double)t.size();
  // Undefined takes the default, a negative position counts from the end, and the result is
  // clamped to 0..length; "hello".slice(-3) gives from 2, to 5, so "llo".
  auto rel = [&](const Value& v, double d) {
    if (v.isUndefined()) return d;
    double x = int32Arg(vm, (v));
    if (x < 0) x += len;
    return std::clamp(x, 0.0, len);
  };
  double from = rel(arg(a, 0), 0), to = rel(arg(a, 1), len);
  if (to <= from) return Value("");
  return Value(fromUtf16(t.substr((size_t)from, (size_t)(to - from))));
}

Value strSubstring(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  std::u16string t = thisText(vm, s);
  double len = (double)t.size();
  // Negative starts become 0 here, unlike slice and substr.
  double from = std::clamp(int32Arg(vm, (arg(a, 0))), 0.0, len);
  double to = arg(a, 1).isUndefined() ? len : std::clamp(int32Arg(vm, (arg(a, 1))), 0.0, len);
  if (from >= len) return Value("");  // the player checks the start before ordering the ends
  // Reversed ends are swapped, so "hello".substring(3, 1) is "el"; but substring(5, 1) already
  // returned "" at the start check.
  if (to < from) std::swap(from, to);
  return Value(fromUtf16(t.substr((size_t)from, (size_t)(to - from))));
}

Value strSubstr(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  std::u16string t = thisText(vm, s);
  double len = (double)t.size();
  double from = int32Arg(vm, (arg(a, 0)));
  // A negative start counts from the end: "hello".substr(-2) gives from 3 and a default count of
  // 2, so "lo".
  if (from < 0) from = std::max(0.0, from + len);
  from = std::min(from, len);
  double count = arg(a, 1).isUndefined() ? len - from : int32Arg(vm, (arg(a, 1)));
  if (count < 0) {
    // A negative count counts from the end; one reaching the end gives nothing.
    count = std::max(0.0, count + len);
    // "hello".substr(1, -2) gives count 3 and "ell"; substr(2, -1) gives count 4, and 2 + 4
    // reaches 5, so "".
    if (from + count >= len) count = 0;
  }
  // The count is finally clamped to what remains after the start.
  count = std::clamp(count, 0.0, len - from);
  return Value(fromUtf16(t.substr((size_t)from, (size_t)count)));
}

// Tag 1 upper-cases and tag 0 lower-cases; only ASCII letters and Latin-1 letters move by 32,
// multiplication and division signs excluded, and 0xFF is not upper-cased because the range stops
// at 0xFE.
Value strCase(Vm& vm, const Value& s, std::vector<Value>&, Object* callee) {
  std::u16string t = thisText(vm, s);
  for (auto& c : t) {
    if (callee->nativeTag) {
      if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = (char16_t)(c - 32);
    } else {
      if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = (char16_t)(c + 32);
    }
  }
  return Value(fromUtf16(t));
}

// The first string functions, reachable only by number: they change ASCII letters only.
Value strOldCase(Vm& vm, const Value& s, std::vector<Value>&, Object* callee) {
  // Works on the bytes of the converted string, not on UTF-16 units; tag 0 upper-cases and tag 1
  // lower-cases, and only bytes in the ASCII letter ranges are changed.
  std::string t = vm.toString(s);
  for (char& c : t) {
    if (callee->nativeTag == 0 && c >= 'a' && c <= 'z') c = (char)(c - 32);
    if (callee->nativeTag == 1 && c >= 'A' && c <= 'Z') c = (char)(c + 32);
  }
  return Value(t);
}

Value strConcat(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  std::string r = fromUtf16(thisText(vm, s));
  for (auto& v : a) {
    r += vm.toString(v);
    // Appending stops once the text passes the VM's byte limit, so the result can exceed it by the
    // last piece added.
    if (r.size() > vm.limits().maxStringBytes) break;
  }
  return Value(r);
}

// A limit, when given, is a 32-bit integer and one below 1 gives no pieces (for empty text
// only before SWF 6). Movies before
// SWF 6 split only at a one-character separator: any other leaves the text whole.
Value strSplit(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  std::u16string t = thisText(vm, s);
  Object* out = vm.newArray();
  // With no separator the whole text is the only piece.
  if (arg(a, 0).isUndefined()) {
    vm.arrayPush(out, Value(fromUtf16(t)));
    return Value(out);
  }
  std::u16string sep = toUtf16(vm.toString(a[0]));
  // From SWF 6 empty text gives one empty piece (none for an empty separator), limit or not.
  if (t.empty() && vm.version() >= 6) {
    if (!sep.empty()) vm.arrayPush(out, Value(""));
    return Value(out);
  }
  // Without a limit the piece count is bounded only by this maximum.
  uint32_t max = 0xFFFFFFFFu;
  if (a.size() > 1 && !a[1].isUndefined()) {
    const int32_t limit = toInt32(vm.toNumber(a[1]));
    // A limit of 0 or below gives an empty array; from SWF 6 empty text has already returned
    // above.
    if (limit < 1) return Value(out);
    max = (uint32_t)limit;
  }
  if (vm.version() < 6 && sep.size() != 1) {
    vm.arrayPush(out, Value(fromUtf16(t)));
    return Value(out);
  }
  // Reached only before SWF 6 with a one-unit separator, so empty text gives one empty piece.
  if (t.empty()) {
    if (!sep.empty()) vm.arrayPush(out, Value(""));
    return Value(out);
  }
  // Reached only from SWF 6: each UTF-16 unit becomes a piece until the limit.
  if (sep.empty()) {
    for (size_t i = 0; i < t.size() && out->length < max; ++i) vm.arrayPush(out, Value(fromUtf16(t.substr(i, 1))));
    return Value(out);
  }
  size_t start = 0;
  // "a,b,,c" split on "," gives "a", "b", "", "c", and limit 2 gives "a", "b"; a trailing
  // separator adds a final empty piece.
  while (out->length < max) {
    size_t p = t.find(sep, start);
    if (p == std::u16string::npos) {
      vm.arrayPush(out, Value(fromUtf16(t.substr(start))));
      break;
    }
    vm.arrayPush(out, Value(fromUtf16(t.substr(start, p - start))));
    start = p + sep.size();
  }
  return Value(out);
}

Value strFromCharCode(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  std::u16string t;
  for (auto& v : a) {
    // Each argument is read as a 32-bit integer and cut to 16 bits, so 65536 becomes 0, and a zero
    // code ends the text, dropping later arguments.
    uint16_t c = (uint16_t)toInt32(vm.toNumber(v));
    if (!c) break;
    if (vm.version() <= 5 && c > 0xFF) {
      // Older movies build code-page text: a wide code is its two bytes.
      t += (char16_t)(c >> 8);
      // 0x4142 adds 0x41 and 0x42, while 0x4100 adds 0x41 and stops.
      if (!(c & 0xFF)) break;  // its low byte ends the text
      t += (char16_t)(c & 0xFF);
      continue;
    }
    t += (char16_t)c;
  }
  return Value(fromUtf16(t));
}

}  // namespace

void installString(Vm& vm) {
  Object* proto = vm.newObject();
  // The prototype is kept on the VM as its string prototype.
  vm.stringProto = proto;
  Object* ctor = vm.newNative(strCtor);
  ctor->nativeConstruct = strConstruct;
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  struct {
    const char* name;
    NativeFn fn;
    int tag;
  } methods[] = {{"toString", strToString, 0}, {"valueOf", strToString, 0},
                 {"charAt", strCharAt, 0},     {"charCodeAt", strCharAt, 1},
                 {"indexOf", strIndexOf, 0},   {"lastIndexOf", strIndexOf, 1},
                 {"slice", strSlice, 0},       {"substring", strSubstring, 0},
                 {"substr", strSubstr, 0},     {"toLowerCase", strCase, 0},
                 {"toUpperCase", strCase, 1},  {"concat", strConcat, 0},
                 {"split", strSplit, 0}};
  // The tag picks the variant inside shared functions: charCodeAt, lastIndexOf and toUpperCase use
  // tag 1.
  for (auto& m : methods) vm.defineNative(proto, m.name, m.fn, m.tag);
  vm.defineNative(ctor, "fromCharCode", strFromCharCode);
  // The old case functions are registered only under number 102, with tags 0 and 1, and appear on
  // no object.
  vm.registerNative(102, 0, vm.newNative(strOldCase, 0));
  vm.registerNative(102, 1, vm.newNative(strOldCase, 1));
  vm.define(vm.global, "String", Value(ctor));
}

}  // namespace flash::avm1
