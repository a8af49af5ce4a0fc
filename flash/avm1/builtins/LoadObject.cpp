// Loading from scripts: the load/send/sendAndLoad routine LoadVars and XML share, LoadVars
// itself, loadVariables into clips, GetURL's load modes, MovieClipLoader, and what happens
// when an answer comes back between frames.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "flash/DisplayList.h"
#include "flash/avm1/ClipEvents.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

// 16 MiB (16 << 20 = 16777216 bytes). It is passed to the host as the request's maxBytes for
// variable and data loads.
constexpr size_t kMaxTextBytes = 16u << 20;    // variables, XML
// 64 MiB, the maxBytes for movie loads.
constexpr size_t kMaxMovieBytes = 64u << 20;   // movies and images

// Unlike escape(), only isalnum characters stay as they are. Bytes from 0x80 up are escaped too,
// so "a b" gives "a%20b". The 4-byte buffer fits '%', two hex digits and the terminator.
std::string escapeUrl(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c)) {
      out += (char)c;
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// The loaded bytes as script text: a byte-order mark picks UTF-16 or drops itself; bytes
// that are no UTF-8 stand for the characters of their values.
std::string textOf(const std::vector<uint8_t>& d) {
  // FF FE means little-endian UTF-16 and FE FF big-endian. Units are read in pairs after the mark,
  // so an odd last byte is dropped. For example, FF FE 41 00 becomes "A".
  if (d.size() >= 2 && ((d[0] == 0xFF && d[1] == 0xFE) || (d[0] == 0xFE && d[1] == 0xFF))) {
    const bool le = d[0] == 0xFF;
    std::u16string u;
    for (size_t i = 2; i + 1 < d.size(); i += 2)
      u += (char16_t)(le ? d[i] | d[i + 1] << 8 : d[i] << 8 | d[i + 1]);
    return fromUtf16(u);
  }
  // A UTF-8 mark is skipped and the text stops at the first NUL byte; find returning npos keeps it
  // all. The round trip through UTF-16 is what turns non-UTF-8 bytes into the characters of their
  // values.
  size_t start = d.size() >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF ? 3 : 0;
  std::string s(d.begin() + (ptrdiff_t)start, d.end());
  s = s.substr(0, s.find('\0'));
  return fromUtf16(toUtf16(s));
}

// Case-insensitive, so "get" and "Get" count. An undefined method becomes "" and so means not GET.
bool isGet(Vm& vm, const Value& method) {
  std::string m = method.isUndefined() ? "" : vm.toString(method);
  for (char& c : m) c = (char)std::toupper((unsigned char)c);
  return m == "GET";
}

// An object's enumerable variables as "name=value&...", each part escaped.
std::string encodeVariables(Vm& vm, Object* o) {
  // Names come in vm.enumerate's order and function values are left out. For example, {a: 1, b: "x
  // y"} encodes as "a=1&b=x%20y".
  std::string out;
  for (const std::string& name : vm.enumerate(o)) {
    Value v = vm.get(o, name);
    if (v.obj() && v.o->isFunction()) continue;
    if (!out.empty()) out += '&';
    out += escapeUrl(name) + "=" + escapeUrl(vm.toString(v));
  }
  return out;
}

// Headers are read from `headersOf`'s _customHeaders as alternating name and value entries. At
// most 256 entries are read, so 128 pairs, and an odd last entry is ignored. An id of 0 means the
// host did not start the load: nothing is recorded and `pending` is dropped. Otherwise
// loadFinished finds the entry by this id.
uint64_t start(Vm& vm, const std::string& url, bool post, const std::string& body, Object* headersOf,
               const std::string& contentType, size_t maxBytes, PendingLoad pending) {
  LoadRequest r;
  r.post = post;
  r.body = body;
  r.contentType = contentType;
  r.maxBytes = maxBytes;
  if (headersOf) {
    if (Object* list = vm.get(headersOf, "_customHeaders").obj()) {
      uint32_t n = std::min<uint32_t>(vm.lengthOf(list), 256);
      for (uint32_t i = 0; i + 1 < n; i += 2)
        r.headers.emplace_back(vm.toString(vm.arrayGet(list, i)), vm.toString(vm.arrayGet(list, i + 1)));
    }
  }
  uint64_t id = vm.host().startLoad(url, std::move(r));
  if (id) {
    pending.url = url;
    vm.loads[id] = std::move(pending);
  }
  return id;
}

// The byte counts of a load: scripts cannot delete them.
void setByteCount(Vm& vm, Object* o, const char* name, double n) {
  // An existing own data property keeps its other flags and gains DontDelete. An accessor or a
  // missing property is replaced by a fresh permanent data property.
  if (Property* p = vm.findOwn(o, name); p && !p->accessor) {
    p->value = Value(n);
    p->flags |= kDontDelete;
  } else {
    vm.define(o, name, Value(n), kDontDelete);
  }
}

// Text into `target`, which hears of it through onData.
void startDataLoad(Vm& vm, Object* target, const std::string& url, bool post, const std::string& body,
                   Object* from) {
  // _bytesLoaded and loaded are reset before the request starts, while _bytesTotal is only written
  // when the answer arrives. The content type and custom headers come from `from`, which may
  // differ from the target in sendAndLoad.
  setByteCount(vm, target, "_bytesLoaded", 0);
  vm.set(target, "loaded", Value(false));
  std::string type = vm.toString(vm.get(from, "contentType"));
  PendingLoad p;
  p.kind = PendingLoad::Data;
  p.target = Value(target);
  start(vm, url, post, body, from, type, kMaxTextBytes, p);
}

// The shared routine (ASnative 301): 0 load(url), 1 send(url, window, method),
// 2 sendAndLoad(url, target, method).
Value loadObject(Vm& vm, const Value& self, std::vector<Value>& a, Object* callee) {
  // load (tag 0) is always a GET with no body, answered to the object itself. send and sendAndLoad
  // take their body from the object's own toString, which a script may override. The method is the
  // third argument in both.
  Object* o = self.obj();
  if (!o || a.empty()) return Value(false);
  std::string url = vm.toString(a[0]);
  if (callee->nativeTag == 0) {
    startDataLoad(vm, o, url, false, "", o);
    return Value(true);
  }
  std::string body = vm.toString(vm.callMethod(self, "toString", {}));
  bool get = isGet(vm, arg(a, 2));
  // Joins a GET body to the URL. For example, "a.php?x=1" with body "y=2" gives "a.php?x=1&y=2",
  // and "a.php" gives "a.php?y=2".
  std::string sep = url.find('?') == std::string::npos ? "?" : "&";
  if (callee->nativeTag == 1) {
    // The window is passed as given; an empty string when it is missing.
    std::string window = a.size() > 1 ? vm.toString(a[1]) : "";
    if (get) {
      vm.host().getURL(url + (body.empty() ? "" : sep + body), window, 1);
    } else {
      vm.warnOnce("send: POST data goes only to loads, not to pages the host opens");
      vm.host().getURL(url, window, 2);
    }
    return Value(true);
  }
  // sendAndLoad needs an object to receive the answer; without one nothing is sent and false comes
  // back.
  Object* target = arg(a, 1).obj();
  if (!target) return Value(false);
  if (get)
    startDataLoad(vm, target, url + (body.empty() ? "" : sep + body), false, "", o);
  else
    startDataLoad(vm, target, url, true, body, o);
  return Value(true);
}

// Instances are plain objects; all their behaviour comes from the prototype.
Value lvCtor(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

// Each decoded pair is set on the object as a string, so "n=5" sets n to "5", not the number 5. It
// is also registered as native 301,3, so it works on any object it is called on.
Value lvDecode(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Object* o = self.obj();
  if (!o || a.empty()) return {};
  for (auto& [name, value] : decodeUrlVariables(vm.toString(a[0])))
    if (!name.empty()) vm.set(o, name, Value(value));  // "=b" names nothing
  return {};
}

// The text send and sendAndLoad post: the object's enumerable non-function variables, URL-encoded.
Value lvToString(Vm& vm, const Value& self, std::vector<Value>&, Object*) {
  Object* o = self.obj();
  return o ? Value(encodeVariables(vm, o)) : Value();
}

}  // namespace

// nativeTag 1 reads _bytesTotal and 0 reads _bytesLoaded. Each returns the stored value as is, so
// _bytesTotal is undefined until a load has finished.
Value loadObjectBytes(Vm& vm, const Value& self, std::vector<Value>&, Object* callee) {
  Object* o = self.obj();
  return o ? vm.get(o, callee->nativeTag ? "_bytesTotal" : "_bytesLoaded") : Value();
}

// The list is created on first use, hidden and permanent. It takes either one array of alternating
// names and values or a name and a value as two arguments. Pairs where either part is not a string
// are skipped silently, and an odd last array element is ignored.
Value loadObjectAddRequestHeader(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Object* o = self.obj();
  if (!o) return {};
  Object* list = vm.get(o, "_customHeaders").obj();
  if (!list) {
    list = vm.newArray();
    vm.define(o, "_customHeaders", Value(list), kDontEnum | kDontDelete);
  }
  auto add = [&](const Value& n, const Value& v) {
    if (!n.isString() || !v.isString()) return;
    vm.arrayPush(list, n);
    vm.arrayPush(list, v);
  };
  if (Object* pairs = arg(a, 0).obj(); pairs && pairs->kind == Kind::Array) {
    uint32_t n = vm.lengthOf(pairs);
    for (uint32_t i = 0; i + 1 < n; i += 2) add(vm.arrayGet(pairs, i), vm.arrayGet(pairs, i + 1));
  } else if (a.size() >= 2) {
    add(a[0], a[1]);
  }
  return {};
}

// Undefined data is how a failed load arrives from loadFinished: only onLoad(false) runs, and
// neither the reader nor the loaded flag is touched. On success the order matters: the reader
// method named by `reader` runs first, then loaded becomes true, so onLoad(true) sees the decoded
// values.
Value receiveLoadedData(Vm& vm, const Value& self, const Value& data, const char* reader) {
  Object* o = self.obj();
  if (!o) return {};
  if (data.isUndefined()) {
    vm.callMethod(self, "onLoad", {Value(false)});
    return {};
  }
  vm.callMethod(self, reader, {data});
  vm.set(o, "loaded", Value(true));
  vm.callMethod(self, "onLoad", {Value(true)});
  return {};
}

namespace {

// The default onData: decoded into the object, then onLoad(success).
Value lvOnData(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  // Uses "decode" as the reader, so the loaded text is decoded into the object's variables.
  return receiveLoadedData(vm, self, arg(a, 0), "decode");
}

// The default onLoad, which does nothing; scripts replace it.
Value lvNothing(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

// ---- Clips

// The clip a load into `target` means: a clip, a path, or a level number.
Clip* loadTarget(Vm& vm, Frame* f, const Value& target) {
  // A clip value wins first. A number is a level, truncated, with 2.5 meaning level 2, and only 0
  // up to below 1e6 is tried. Any other value is a path resolved from the frame's base clip, or
  // from the root when there is none. An empty path gives null.
  if (Clip* c = vm.toClip(target)) return c;
  if (target.isNumber()) {
    double n = target.n;
    return n >= 0 && n < 1e6 ? vm.levelClip((int)n) : nullptr;
  }
  std::string path = vm.toString(target);
  if (path.empty()) return nullptr;
  Clip* base = f && f->base ? f->base->liveClip() : nullptr;
  return vm.resolvePath(base ? base : &vm.root(), path, f);
}

// Method 0 sends no variables, 1 appends them to the URL and 2 posts them. For example, method 1
// with "v.txt" and variables a=1 requests "v.txt?a=1". The variables come from `from`'s clip
// object, and no custom headers are sent.
void startVariablesLoad(Vm& vm, Clip& clip, const std::string& url, int method, Clip* from) {
  std::string body = method && from ? encodeVariables(vm, vm.clipObject(*from)) : "";
  std::string full = url;
  if (method == 1 && !body.empty()) full += (url.find('?') == std::string::npos ? "?" : "&") + body;
  PendingLoad p;
  p.kind = PendingLoad::Variables;
  p.target = Value(vm.clipObject(clip));
  start(vm, full, method == 2, method == 2 ? body : "", nullptr, "application/x-www-form-urlencoded",
        kMaxTextBytes, p);
}

// The target is either a clip object or a "_levelN" string naming a level that may not exist yet.
// The owner is set only for a MovieClipLoader, and movieArrived broadcasts events only when an
// owner is present.
void startMovieLoad(Vm& vm, const Value& target, const std::string& url, Object* loader) {
  PendingLoad p;
  p.kind = PendingLoad::Movie;
  p.target = target;
  if (loader) p.owner = Value(loader);
  start(vm, url, false, "", nullptr, "", kMaxMovieBytes, p);
}

// The method is chosen in steps. Undefined gives 0 and any-case "GET" gives 1. A 4-character
// string is then compared, in upper case, with "POST" for 2, so "post" gives 2 while "PUTS" falls
// back to 0. Anything else gives 0.
Value mcLoadVariables(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Clip* c = vm.toClip(self);
  if (!c || a.empty()) return {};
  Value m = arg(a, 1);
  int method = m.isUndefined() ? 0 : isGet(vm, m) ? 1 : vm.toString(m).size() == 4 ? 2 : 0;
  if (method == 2) {
    std::string s = vm.toString(m);
    for (char& ch : s) ch = (char)std::toupper((unsigned char)ch);
    if (s != "POST") method = 0;
  }
  startVariablesLoad(vm, *c, vm.toString(a[0]), method, c);
  return {};
}

// The target is this clip's own value, so the answer replaces its content.
Value mcLoadMovie(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Clip* c = vm.toClip(self);
  if (!c || a.empty()) return {};
  startMovieLoad(vm, self, vm.toString(a[0]), nullptr);
  return {};
}

// The content a clip shows leaves it: an empty clip keeps its place, name and transform.
void unloadInto(Vm& vm, Clip& clip) {
  // A clip with no timeline is left alone. A top-level clip above level 0 has its whole level
  // unloaded. Any other clip, level 0 included, keeps its place and only loses its content and
  // movie.
  if (!clip.timeline) return;
  if (!clip.parent && clip.level > 0) return vm.engine().unloadLevel(clip.level);
  vm.engine().clearContent(clip);
  clip.movie.reset();
}

Value mcUnloadMovie(Vm& vm, const Value& self, std::vector<Value>&, Object*) {
  if (Clip* c = vm.toClip(self)) unloadInto(vm, *c);
  return {};
}

// ---- MovieClipLoader

Value mclCtor(Vm& vm, const Value& self, std::vector<Value>&, Object*) {
  // Each loader gets its own listener array, which shadows the one initialize put on the
  // prototype. The loader itself is its first listener, so its own onLoadStart and similar methods
  // are called.
  Object* o = self.obj();
  if (!o) return {};
  Object* list = vm.newArray();
  vm.arrayPush(list, self);
  vm.define(o, "_listeners", Value(list), kDontEnum);
  return {};
}

// A numeric target must be in 0 to below 1e6. An existing level becomes its clip object; a missing
// one becomes a "_levelN" string that movieArrived turns into a new level. Other values must
// resolve to a clip or be a level name, or false comes back. For example, "_level3" with no level
// 3 stays a string.
Value mclLoadClip(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  Object* o = self.obj();
  if (!o || a.size() < 2) return Value(false);
  Value target = a[1];
  if (target.isNumber()) {
    if (!(target.n >= 0 && target.n < 1e6)) return Value(false);
    Clip* level = vm.levelClip((int)target.n);
    target = level ? Value(vm.clipObject(*level)) : Value("_level" + std::to_string((int)target.n));
  } else if (!vm.toClip(target)) {
    Clip* c = loadTarget(vm, vm.currentFrame(), target);
    if (!c && Vm::levelNumber(vm.toString(target)) < 0) return Value(false);
    if (c) target = Value(vm.clipObject(*c));
  }
  startMovieLoad(vm, target, vm.toString(a[0]), o);
  return Value(true);
}

// `self` is not used: the clip comes only from the argument.
Value mclUnloadClip(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Clip* c = a.size() >= 1 ? loadTarget(vm, vm.currentFrame(), a[0]) : nullptr;
  if (!c) return Value(false);
  unloadInto(vm, *c);
  return Value(true);
}

// Calls the clip's own getBytesLoaded and getBytesTotal methods, so whatever those return is what
// is reported. A non-clip argument gives undefined.
Value mclGetProgress(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Clip* c = vm.toClip(arg(a, 0));
  if (!c) return {};
  Object* r = vm.newObject();
  Value clipObj(vm.clipObject(*c));
  vm.set(r, "bytesLoaded", vm.callMethod(clipObj, "getBytesLoaded", {}));
  vm.set(r, "bytesTotal", vm.callMethod(clipObj, "getBytesTotal", {}));
  return Value(r);
}

// Each broadcast catches its own script throw or halt. A throw in onLoadStart therefore still lets
// onLoadProgress and the later broadcasts run, and nothing escapes to the host.
void broadcast(Vm& vm, const Value& loader, std::vector<Value> args) {
  try {
    vm.callMethod(loader, "broadcastMessage", std::move(args));
  } catch (const ScriptThrow& t) {
    vm.warnOnce("uncaught script exception: " + vm.toString(t.value));
  } catch (const ScriptHalt&) {
  }
}

}  // namespace

// With `own`, fresh natives are made. Otherwise the ones registered as 301,0 to 301,2 are reused,
// or created and registered when absent, so every class installed this way shares the same
// function objects. Each native's tag is its index, matching loadObject's tag cases.
void installLoadMethods(Vm& vm, Object* proto, uint32_t flags, bool own) {
  static const char* const kNames[] = {"load", "send", "sendAndLoad"};
  for (int i = 0; i < 3; ++i) {
    Object* fn = own ? vm.newNative(loadObject, i) : vm.nativeById(301, i);
    if (!fn) {
      fn = vm.newNative(loadObject, i);
      vm.registerNative(301, i, fn);
    }
    vm.define(proto, kNames[i], Value(fn), flags);
  }
}

// Relies on vm.clipProto and the global AsBroadcaster, which installGlobals sets up before
// installLoading runs.
void installLoading(Vm& vm) {
  Object* proto = vm.newObject();
  Object* ctor = vm.newNative(lvCtor);
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  vm.define(proto, "contentType", Value("application/x-www-form-urlencoded"), kDontEnum);
  installLoadMethods(vm, proto);
  vm.defineNative(proto, "decode", lvDecode);
  // decode is the shared routine's fourth native: it works on any object.
  if (!vm.nativeById(301, 3)) vm.registerNative(301, 3, vm.get(proto, "decode").obj());
  vm.defineNative(proto, "toString", lvToString);
  vm.defineNative(proto, "getBytesLoaded", loadObjectBytes, 0);
  vm.defineNative(proto, "getBytesTotal", loadObjectBytes, 1);
  vm.defineNative(proto, "addRequestHeader", loadObjectAddRequestHeader);
  vm.defineNative(proto, "onData", lvOnData);
  vm.defineNative(proto, "onLoad", lvNothing);
  // Scripts see LoadVars only from SWF 6, and hidden from enumeration.
  vm.define(vm.global, "LoadVars", Value(ctor), kDontEnum | kOnlySwf6Up);

  vm.defineNative(vm.clipProto, "loadVariables", mcLoadVariables);
  vm.defineNative(vm.clipProto, "loadMovie", mcLoadMovie);
  vm.defineNative(vm.clipProto, "unloadMovie", mcUnloadMovie);

  Object* mproto = vm.newObject();
  Object* mctor = vm.newNative(mclCtor);
  vm.define(mctor, "prototype", Value(mproto), kDontEnum | kDontDelete);
  vm.define(mproto, "constructor", Value(mctor), kDontEnum);
  // The prototype becomes a broadcaster. Instances inherit its broadcastMessage and listener
  // methods but get their own _listeners from mclCtor.
  vm.callMethodIfAny(vm.get(vm.global, "AsBroadcaster").obj(), "initialize", {Value(mproto)});
  // The class is there from SWF 6, its methods from SWF 7.
  vm.defineNative(mproto, "loadClip", mclLoadClip, 0, kDontEnum | kOnlySwf7Up);
  vm.defineNative(mproto, "unloadClip", mclUnloadClip, 0, kDontEnum | kOnlySwf7Up);
  vm.defineNative(mproto, "getProgress", mclGetProgress, 0, kDontEnum | kOnlySwf7Up);
  vm.define(vm.global, "MovieClipLoader", Value(mctor), kDontEnum | kOnlySwf6Up);
}

// Returning false leaves the request to the host, for fscommand: URLs and page targets. The low
// two flag bits are the method, 0x80 marks a variables load and 0x40 a target given as an
// expression.
bool getUrlLoads(Vm& vm, Frame& f, const std::string& url, const Value& target, int flags) {
  if (url.size() >= 10 && sameName(url.substr(0, 10), "fscommand:", false)) return false;
  const int method = flags & 3;
  Clip* from = f.target ? f.target->liveClip() : nullptr;
  if (flags & 0x80) {  // loadVariables / loadVariablesNum
    // Without 0x40 only level 0 is accepted as a variables target. "_level2" then loads nothing,
    // yet true still comes back.
    Clip* c = (flags & 0x40) ? loadTarget(vm, &f, target)
                             : (Vm::levelNumber(vm.toString(target)) == 0 ? &vm.root() : nullptr);
    if (c) startVariablesLoad(vm, *c, url, method, from);
    return true;
  }
  std::string t = target.isString() ? target.s : vm.toString(target);
  // Without 0x40, a target that is not a "_levelN" name is a browser window, so the load goes back
  // to the host.
  if (!(flags & 0x40) && Vm::levelNumber(t) < 0) return false;  // a page for the host
  Clip* c = loadTarget(vm, &f, target);
  if (url.empty()) {  // unloadMovie
    if (c) unloadInto(vm, *c);
    return true;
  }
  // A target that names neither a clip nor a level is swallowed: nothing loads, but the host is
  // not asked either.
  if (!c && Vm::levelNumber(t) < 0) return true;
  startMovieLoad(vm, c ? Value(vm.clipObject(*c)) : Value(t), url, nullptr);
  return true;
}

const Movie& Vm::movieOf(const Clip& clip) const { return engine_.movieOf(clip); }

// Level 0 is always the root clip; positive levels come from the engine and may be null; negative
// numbers give null.
Clip* Vm::levelClip(int n) { return n == 0 ? &root_ : n > 0 ? engine_.level(n) : nullptr; }

// Accepts a case-insensitive "_level" prefix followed by digits only, within 7 to 16 characters.
// For example, "_level12" gives 12, while "_level" and "_level1a" give -1. The check after each
// digit stops at values above 1000000 before int could overflow.
int Vm::levelNumber(const std::string& name) {
  if (name.size() <= 6 || name.size() > 16 || !sameName(name.substr(0, 6), "_level", false)) return -1;
  int n = 0;
  for (size_t i = 6; i < name.size(); ++i) {
    if (!std::isdigit((unsigned char)name[i])) return -1;
    n = n * 10 + (name[i] - '0');
    if (n > 1000000) return -1;
  }
  return n;
}

// Walks up from `from` to the first loaded movie's root whose _lockroot is true, otherwise to the
// top clip. The 256-step guard falls back to root_, as does a null `from`.
Clip& Vm::rootFor(Clip* from) {
  if (!from) return root_;
  Clip* c = from;
  for (int guard = 0; guard < 256; ++guard) {
    // The root of a loaded movie (its parent shows another movie) may lock _root.
    if (c->parent && c->movie && c->movie != c->parent->movie) {
      if (Object* o = clipObject(*c); o && toBool(get(o, "_lockroot"))) return *c;
    }
    if (!c->parent) return *c;
    c = c->parent;
  }
  return root_;
}

namespace {

// `url` as seen from a movie at `base`: relative ones replace the base's last part.
std::string absoluteUrl(const std::string& base, const std::string& url) {
  size_t colon = url.find(':'), slash = url.find('/');
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) return url;
  size_t cut = base.find_first_of("?#");
  std::string dir = base.substr(0, cut);
  size_t last = dir.rfind('/');
  if (last == std::string::npos) return url;
  return dir.substr(0, last + 1) + url;
}

// A failure reaches listeners only through onLoadError, with the HTTP status, and only when a
// loader is listening. An object target must still be a live clip with a timeline. A string target
// must be a level name, and a missing level is made only after the bytes parse as a movie.
void movieArrived(Vm& vm, const PendingLoad& p, const LoadResponse& response) {
  const bool listening = !p.owner.isUndefined();
  auto fail = [&](const char* error) {
    if (listening)
      broadcast(vm, p.owner, {Value("onLoadError"), p.target, Value(error), Value((double)response.httpStatus)});
  };
  Object* o = p.target.obj();
  Clip* clip = o ? o->liveClip() : nullptr;
  if (!response.ok())
    return fail(response.status == LoadResponse::Status::Illegal ? "IllegalRequest" : "URLNotFound");
  int level = o ? -1 : Vm::levelNumber(vm.toString(p.target));
  if (level >= 0) clip = vm.levelClip(level);
  if ((o && !clip) || (!o && level < 0) || (clip && !clip->timeline)) return fail("URLNotFound");
  std::string error;
  const std::string url = absoluteUrl(vm.movie().url, p.url);
  std::shared_ptr<const Movie> movie = vm.host().readLoaded(response.data, url, error);
  if (!movie) {
    // The URL is cut to 200 characters in the warning.
    vm.warnOnce("loaded file not shown: " + p.url.substr(0, 200) + ": " + error);
    return fail("URLNotFound");
  }
  // The whole response is both the loaded and the total count given to onLoadProgress.
  const double bytes = (double)response.data.size();
  if (!clip) clip = &vm.engine().makeLevel(level);
  o = vm.clipObject(*clip);
  Value target = p.target.isObject() ? p.target : Value(o);
  // Taken before replaceContent runs scripts, so loadInitsDue can skip a clip destroyed in the
  // meantime.
  std::weak_ptr<const bool> alive = clip->alive;
  vm.engine().replaceContent(*clip, movie);
  vm.host().setPlaying(*clip, true);
  vm.host().contentLoaded(*clip);
  // Variables in the URL's query reach the loaded movie's timeline.
  if (size_t q = p.url.find('?'); q != std::string::npos)
    for (auto& [name, value] : decodeUrlVariables(p.url.substr(q + 1)))
      if (!name.empty()) vm.set(o, name, Value(value));
  // A level that did not exist when the load began has no clip the loader could name:
  // its listeners hear nothing of it.
  if (!listening || !p.target.isObject()) return;
  // All three events are broadcast at once, because the bytes have already arrived in full.
  broadcast(vm, p.owner, {Value("onLoadStart"), target});
  broadcast(vm, p.owner, {Value("onLoadProgress"), target, Value(bytes), Value(bytes)});
  broadcast(vm, p.owner, {Value("onLoadComplete"), target, Value((double)response.httpStatus)});
  // onLoadInit follows the loaded movie's first frame actions.
  vm.loadInits.push_back({p.owner, target, alive});
}

}  // namespace

// The list is swapped out first, so loads that finish or start in an onLoadInit handler queue for
// the next round instead of changing the list being walked.
void Vm::loadInitsDue() {
  std::vector<LoadInit> due;
  due.swap(loadInits);
  for (const LoadInit& i : due)
    if (!i.alive.expired()) broadcast(*this, i.owner, {Value("onLoadInit"), i.target});
}

// An unknown id is ignored. For a data load, failure sends undefined to onData, which the default
// onData turns into onLoad(false). On success both byte counts are set first. A failed variables
// load tells the clip nothing.
void Vm::loadFinished(uint64_t id, const LoadResponse& response) {
  auto it = loads.find(id);
  if (it == loads.end()) return;
  // The entry stays (and keeps its objects alive) until the scripts below have run.
  const PendingLoad& p = it->second;
  try {
    switch (p.kind) {
      case PendingLoad::Data: {
        Object* o = p.target.obj();
        if (!o) break;
        Value text;
        if (response.ok()) {
          double n = (double)response.data.size();
          setByteCount(*this, o, "_bytesLoaded", n);
          setByteCount(*this, o, "_bytesTotal", n);
          text = Value(textOf(response.data));
        }
        callMethod(p.target, "onData", {text});
        break;
      }
      case PendingLoad::Variables: {
        Object* o = p.target.obj();
        Clip* c = o ? o->liveClip() : nullptr;
        if (!c || !response.ok()) break;
        for (auto& [name, value] : decodeUrlVariables(textOf(response.data))) set(o, name, Value(value));
        // The clip event may remove the clip, so onData is called only if the clip is still live
        // afterwards.
        host().clipEvent(*c, kEventData);
        if (o->liveClip()) callMethodIfAny(o, "onData");
        break;
      }
      case PendingLoad::Movie:
        movieArrived(*this, p, response);
        break;
    }
  } catch (const ScriptThrow& t) {
    warnOnce("uncaught script exception: " + toString(t.value));
  } catch (const ScriptHalt&) {
  }
  // Erased by id after all scripts have run, including when they threw, so `p` stayed valid above
  // and the entry is always removed.
  loads.erase(id);
}

}  // namespace flash::avm1
