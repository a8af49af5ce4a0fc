// Array: elements are ordinary properties named by index; `length` is kept on the object.
#include <algorithm>
#include <cmath>

#include "flash/avm1/builtins/Builtins.h"
#include "flash/avm1/builtins/Sort.h"

namespace flash::avm1 {

Object* Vm::newArray(const std::vector<Value>& items) {
  Object* a = newObject(arrayProto);
  a->kind = Kind::Array;
  define(a, "length", Value(0.0), kDontEnum | kDontDelete);
  for (const Value& v : items) arrayPush(a, v);
  return a;
}

namespace {

// The player reads an array index as a 32-bit integer that wraps: an optional minus sign and
// decimal digits, nothing else.
bool wrappedIndex(const std::string& s, int32_t& out) {
  size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
  if (i >= s.size()) return false;
  uint32_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10u + (uint32_t)(s[i] - '0');
  }
  out = s[0] == '-' ? (int32_t)(0u - v) : (int32_t)v;
  return true;
}

// The length as the player keeps it: a signed 32-bit number (indices past 2^31 wrap it).
int32_t signedLength(Object* a) {
  if (Property* p = a->props.find("length", true); p && p->value.isNumber()) return toInt32(p->value.n);
  return (int32_t)std::min<uint32_t>(a->length, 0x7fffffffu);
}

}  // namespace

namespace {

// A shorter length drops the elements between it and the old one.
void applyLength(Object* a, int32_t len) {
  const int32_t old = signedLength(a);
  if (len < old) {
    std::vector<std::string> drop;
    int32_t idx;
    for (auto& p : a->props.all())
      if (wrappedIndex(p.name, idx) && idx >= std::max(len, 0) && idx < old) drop.push_back(p.name);
    for (auto& d : drop) a->props.erase(d, true);
  }
  a->length = len > 0 ? (uint32_t)len : 0;
}

}  // namespace

void arraySetLength(Object* a, int64_t n) {
  const int32_t len = (int32_t)(uint32_t)(uint64_t)n;
  applyLength(a, len);
  if (Property* p = a->props.find("length", true)) p->value = Value((double)len);
}

void arrayWillStore(Vm& vm, Object* a, const std::string& name, const Value& v) {
  if (sameName(name, "length", vm.caseSensitive())) {
    // The store that follows keeps the value as given; the elements follow its number.
    applyLength(a, toInt32(vm.toNumber(v)));
    return;
  }
  int32_t idx;
  if (wrappedIndex(name, idx) && idx >= signedLength(a)) arraySetLength(a, (int64_t)idx + 1);
}

namespace {

Object* thisArray(const Value& s) { return s.obj(); }

std::vector<Value> elements(Vm& vm, Object* a) {
  std::vector<Value> out;
  uint32_t n = std::min<uint32_t>(vm.lengthOf(a), 1u << 22);
  out.reserve(n);
  for (uint32_t i = 0; i < n; ++i) out.push_back(vm.arrayGet(a, i));
  return out;
}

void setElements(Vm& vm, Object* a, const std::vector<Value>& items) {
  std::vector<std::string> drop;
  for (auto& p : a->props.all()) {
    if (!p.name.empty() && p.name[0] >= '0' && p.name[0] <= '9') drop.push_back(p.name);
  }
  for (auto& d : drop) a->props.erase(d, true);
  arraySetLength(a, 0);
  for (auto& v : items) vm.arrayPush(a, v);
}

Value arrCtor(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Object* arr = vm.newArray();
  if (a.size() == 1 && a[0].isNumber()) {
    double n = a[0].n;
    arraySetLength(arr, n > 0 && n < 2147483648.0 ? (int64_t)n : 0);
  } else {
    for (auto& v : a) vm.arrayPush(arr, v);
  }
  return Value(arr);
}

Value arrConstruct(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* arr = s.obj();
  arr->kind = Kind::Array;
  vm.define(arr, "length", Value(0.0), kDontEnum | kDontDelete);
  arr->length = 0;
  if (a.size() == 1 && a[0].isNumber()) {
    double n = a[0].n;
    arraySetLength(arr, n > 0 && n < 2147483648.0 ? (int64_t)n : 0);
  } else {
    for (auto& v : a) vm.arrayPush(arr, v);
  }
  return s;
}

std::string joinWith(Vm& vm, Object* a, const std::string& sep) {
  std::string out;
  uint32_t n = std::min<uint32_t>(vm.lengthOf(a), 1u << 22);
  for (uint32_t i = 0; i < n; ++i) {
    if (i) out += sep;
    // Joining an object that is no array reads only the values it holds itself: neither
    // its prototypes nor its getters.
    Value v;
    if (a->kind == Kind::Array) {
      v = vm.arrayGet(a, i);
    } else if (Property* p = vm.findOwn(a, std::to_string(i)); p && !p->accessor) {
      v = p->value;
    }
    out += vm.toString(v);
    if (out.size() > vm.limits().maxStringBytes) break;
  }
  return out;
}

thread_local int joinDepth = 0;

Value arrJoin(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* arr = thisArray(s);
  if (!arr || joinDepth > 32) return Value("");
  ++joinDepth;
  std::string sep = a.empty() ? "," : vm.toString(a[0]);
  std::string r = joinWith(vm, arr, sep);
  --joinDepth;
  return Value(r);
}

Value arrToString(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  std::vector<Value> none;
  return arrJoin(vm, s, none, nullptr);
}

Value arrPush(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* arr = thisArray(s);
  if (!arr) return {};
  uint32_t n = vm.lengthOf(arr);
  for (auto& v : a) vm.set(arr, std::to_string(n++), v);
  if (arr->kind != Kind::Array) vm.set(arr, "length", Value((double)n));
  return Value((double)n);
}

Value arrPop(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Object* arr = thisArray(s);
  if (!arr) return {};
  uint32_t n = vm.lengthOf(arr);
  if (!n) return {};
  Value v = vm.arrayGet(arr, n - 1);
  arr->props.erase(std::to_string(n - 1), true);
  vm.set(arr, "length", Value((double)(n - 1)));
  return v;
}

Value arrShift(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Object* arr = thisArray(s);
  if (!arr) return {};
  std::vector<Value> e = elements(vm, arr);
  if (e.empty()) return {};
  Value v = e.front();
  e.erase(e.begin());
  setElements(vm, arr, e);
  return v;
}

Value arrUnshift(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* arr = thisArray(s);
  if (!arr) return {};
  std::vector<Value> e = elements(vm, arr);
  e.insert(e.begin(), a.begin(), a.end());
  setElements(vm, arr, e);
  return Value((double)e.size());
}

Value arrReverse(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Object* arr = thisArray(s);
  if (!arr) return {};
  std::vector<Value> e = elements(vm, arr);
  std::reverse(e.begin(), e.end());
  setElements(vm, arr, e);
  return s;
}

int64_t relIndex(Vm& vm, const Value& v, int64_t len, int64_t dflt) {
  if (v.isUndefined()) return dflt;
  double d = toInteger(vm.toNumber(v));
  if (d < 0) d += (double)len;
  return (int64_t)std::clamp(d, 0.0, (double)len);
}

Value arrSlice(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* arr = thisArray(s);
  if (!arr) return {};
  std::vector<Value> e = elements(vm, arr);
  int64_t len = (int64_t)e.size();
  int64_t from = relIndex(vm, arg(a, 0), len, 0), to = relIndex(vm, arg(a, 1), len, len);
  std::vector<Value> out;
  for (int64_t i = from; i < to; ++i) out.push_back(e[(size_t)i]);
  return Value(vm.newArray(out));
}

Value arrSplice(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* arr = thisArray(s);
  if (!arr || a.empty()) return {};
  std::vector<Value> e = elements(vm, arr);
  int64_t len = (int64_t)e.size();
  int64_t from = relIndex(vm, a[0], len, 0);
  int64_t count = a.size() > 1 ? (int64_t)std::clamp(toInteger(vm.toNumber(a[1])), 0.0, (double)(len - from)) : len - from;
  std::vector<Value> removed(e.begin() + from, e.begin() + from + count);
  e.erase(e.begin() + from, e.begin() + from + count);
  if (a.size() > 2) e.insert(e.begin() + from, a.begin() + 2, a.end());
  setElements(vm, arr, e);
  return Value(vm.newArray(removed));
}

Value arrConcat(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* arr = thisArray(s);
  std::vector<Value> e = arr ? elements(vm, arr) : std::vector<Value>{};
  for (auto& v : a) {
    if (Object* o = v.obj(); o && o->kind == Kind::Array) {
      auto more = elements(vm, o);
      e.insert(e.end(), more.begin(), more.end());
    } else {
      e.push_back(v);
    }
  }
  return Value(vm.newArray(e));
}

enum SortFlag { kCaseInsensitive = 1, kDescending = 2, kUnique = 4, kReturnIndexed = 8, kNumeric = 16 };

int compareValues(Vm& vm, const Value& x, const Value& y, int flags) {
  // NUMERIC compares two numbers as numbers; any other pair still compares as text, which
  // puts numbers before letters.
  if ((flags & kNumeric) && x.isNumber() && y.isNumber()) {
    if (x.n < y.n) return -1;
    if (x.n > y.n) return 1;
    return 0;
  }
  std::string a = vm.toString(x), b = vm.toString(y);
  if (flags & kCaseInsensitive) {
    a = foldName(a);
    b = foldName(b);
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

Value sortImpl(Vm& vm, Object* arr, std::vector<Value>& items, Object* cmp, int flags,
               const std::vector<std::string>* fields, const std::vector<int>* fieldFlags) {
  std::vector<size_t> idx(items.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  bool equalSeen = false;
  auto compare = [&](size_t i, size_t j) -> int {
    int c;
    if (cmp) {
      // Only the sign counts; NaN (a comparator returning nothing useful) is "equal".
      const double r = vm.toNumber(vm.call(Value(cmp), Value(), {items[i], items[j]}));
      c = r < 0 ? -1 : r > 0 ? 1 : 0;
    } else if (fields) {
      c = 0;
      for (size_t k = 0; k < fields->size() && c == 0; ++k) {
        int fl = fieldFlags && k < fieldFlags->size() ? (*fieldFlags)[k] : flags;
        Value a = vm.getMember(items[i], (*fields)[k]), b = vm.getMember(items[j], (*fields)[k]);
        c = compareValues(vm, a, b, fl);
        // A field's own DESCENDING turns its comparison around; the whole sort's is applied
        // to the result.
        if (fieldFlags && (fl & kDescending)) c = -c;
      }
      return c;
    } else {
      c = compareValues(vm, items[i], items[j], flags);
    }
    return c;
  };
  auto counted = [&](size_t i, size_t j) {
    const int c = compare(i, j);
    if (c == 0) equalSeen = true;
    return c;
  };
  quickSortIndices(idx, counted);
  if (flags & kUnique) {
    // A script comparator's answers do not decide uniqueness: neighbours in the result are
    // compared again as the flags say, unseen by the script.
    if (cmp) {
      equalSeen = false;
      for (size_t k = 1; k < idx.size() && !equalSeen; ++k)
        equalSeen = compareValues(vm, items[idx[k - 1]], items[idx[k]], flags) == 0;
    }
    if (equalSeen) return Value(0.0);
  }
  // DESCENDING does not change what is compared: the ascending result is turned around.
  if (flags & kDescending) std::reverse(idx.begin(), idx.end());
  if (flags & kReturnIndexed) {
    std::vector<Value> out;
    for (size_t i : idx) out.push_back(Value((double)i));
    return Value(vm.newArray(out));
  }
  // Only the places whose element changed are stored: a comparator that emptied the array
  // leaves holes where elements stayed put, and elements it appended survive.
  for (size_t k = 0; k < idx.size(); ++k) {
    if (idx[k] != k) vm.setMember(Value(arr), std::to_string(k), items[idx[k]]);
  }
  return Value(arr);
}

Value arrSort(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* arr = thisArray(s);
  if (!arr) return {};
  Object* cmp = nullptr;
  int flags = 0;
  size_t k = 0;
  if (Object* f = arg(a, 0).obj(); f && f->isFunction()) {
    cmp = f;
    k = 1;
  }
  if (k < a.size()) flags = toInt32(vm.toNumber(a[k]));
  std::vector<Value> items = elements(vm, arr);
  return sortImpl(vm, arr, items, cmp, flags, nullptr, nullptr);
}

Value arrSortOn(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* arr = thisArray(s);
  if (!arr || a.empty()) return {};
  std::vector<std::string> fields;
  std::vector<int> fieldFlags;
  if (Object* list = arg(a, 0).obj(); list && list->kind == Kind::Array) {
    for (auto& v : elements(vm, list)) fields.push_back(vm.toString(v));
  } else {
    fields.push_back(vm.toString(arg(a, 0)));
  }
  int flags = 0;
  if (Object* fl = arg(a, 1).obj()) {
    // Flags per field count only from a real array with one entry per field; the first
    // entry's UNIQUESORT and RETURNINDEXEDARRAY then apply to the whole sort. Any other object
    // (even a String holding a number) means no flags at all.
    if (fl->kind == Kind::Array && vm.lengthOf(fl) == fields.size()) {
      for (auto& v : elements(vm, fl)) fieldFlags.push_back(toInt32(vm.toNumber(v)));
      if (!fieldFlags.empty()) flags = fieldFlags[0] & (kUnique | kReturnIndexed);
    }
  } else if (a.size() > 1) {
    flags = toInt32(vm.toNumber(a[1]));
  }
  std::vector<Value> items = elements(vm, arr);
  return sortImpl(vm, arr, items, nullptr, flags, &fields, fieldFlags.empty() ? nullptr : &fieldFlags);
}

}  // namespace

void installArray(Vm& vm) {
  Object* proto = vm.newObject();
  vm.arrayProto = proto;
  Object* ctor = vm.newNative(arrCtor);
  ctor->nativeConstruct = arrConstruct;
  vm.arrayCtor = ctor;
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"push", arrPush},       {"pop", arrPop},         {"shift", arrShift},
                 {"unshift", arrUnshift}, {"reverse", arrReverse}, {"slice", arrSlice},
                 {"splice", arrSplice},   {"concat", arrConcat},   {"join", arrJoin},
                 {"toString", arrToString}, {"sort", arrSort},     {"sortOn", arrSortOn}};
  for (auto& m : methods) vm.defineNative(proto, m.name, m.fn);
  vm.define(ctor, "CASEINSENSITIVE", Value(1.0), 0);
  vm.define(ctor, "DESCENDING", Value(2.0), 0);
  vm.define(ctor, "UNIQUESORT", Value(4.0), 0);
  vm.define(ctor, "RETURNINDEXEDARRAY", Value(8.0), 0);
  vm.define(ctor, "NUMERIC", Value(16.0), 0);
  vm.define(vm.global, "Array", Value(ctor));
}

}  // namespace flash::avm1
