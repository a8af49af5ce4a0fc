// System (capabilities, security, IME, Product) and the Stage's display settings. This
// player reports itself as a stand-alone player on a 1024x768 screen; nothing here reaches a
// clipboard, a settings dialog, the network or a real window: full screen is a state that
// scripts see (sizes, listeners), not a change of the host's window.
#include <cctype>
#include <cmath>

#include "flash/Movie.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

// Returns undefined; used for every method here that has no effect.
Value nothing(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

// insert reuses or creates the named property, honouring the VM's case rule; getter and setter
// receive the same tag, so one native function can serve several properties, and a null set leaves
// the property without a setter.
void accessor(Vm& vm, Object* o, const char* name, NativeFn get, NativeFn set, uint32_t flags, int tag = 0) {
  Property& p = o->props.insert(name, vm.caseSensitive());
  p.accessor = true;
  p.getter = vm.newNative(get, tag);
  p.setter = set ? vm.newNative(set, tag) : nullptr;
  p.value = Value();
  p.flags = flags;
}

// ---- capabilities

struct Capability {
  const char* name;
  // Bool and Num read `num`, with Bool true when it is nonzero; Str reads `str`.
  enum { Bool, Num, Str } kind;
  double num;
  const char* str;
};
// Also the stage's size in full screen without scaling.
constexpr int kScreenWidth = 1024, kScreenHeight = 768;
// Each entry's index becomes the tag of its getter at install, and Query walks the same array.
constexpr Capability kCapabilities[] = {
    {"avHardwareDisable", Capability::Bool, 0, nullptr},
    {"hasAccessibility", Capability::Bool, 0, nullptr},
    {"hasAudio", Capability::Bool, 1, nullptr},
    {"hasAudioEncoder", Capability::Bool, 0, nullptr},
    {"hasEmbeddedVideo", Capability::Bool, 1, nullptr},
    {"hasIME", Capability::Bool, 0, nullptr},
    {"hasMP3", Capability::Bool, 1, nullptr},
    {"hasPrinting", Capability::Bool, 0, nullptr},
    {"hasScreenBroadcast", Capability::Bool, 0, nullptr},
    {"hasScreenPlayback", Capability::Bool, 0, nullptr},
    {"hasStreamingAudio", Capability::Bool, 1, nullptr},
    {"hasStreamingVideo", Capability::Bool, 1, nullptr},
    {"hasTLS", Capability::Bool, 0, nullptr},
    {"hasVideoEncoder", Capability::Bool, 0, nullptr},
    {"isDebugger", Capability::Bool, 0, nullptr},
    {"language", Capability::Str, 0, "en"},
    {"localFileReadDisable", Capability::Bool, 0, nullptr},
    {"manufacturer", Capability::Str, 0, "Macromedia Windows"},
    {"os", Capability::Str, 0, "Windows XP"},
    {"pixelAspectRatio", Capability::Num, 1, nullptr},
    {"playerType", Capability::Str, 0, "StandAlone"},
    {"screenColor", Capability::Str, 0, "color"},
    {"screenDPI", Capability::Num, 96, nullptr},
    {"screenResolutionX", Capability::Num, kScreenWidth, nullptr},
    {"screenResolutionY", Capability::Num, kScreenHeight, nullptr},
    {"serverString", Capability::Str, 0,
     "A=t&SA=t&SV=t&EV=t&MP3=t&AE=f&VE=f&ACC=f&PR=f&SP=f&SB=f&DEB=f&V=WIN%209%2C0%2C999%2C0&M=Adobe%20Windows&"
     "R=1024x768&DP=96&COL=color&AR=1.0&OS=Windows%20XP&L=en&IME=f&PT=StandAlone&AVD=f&LFD=f&WD=f&TLS=f"},
    {"version", Capability::Str, 0, "WIN 9,0,999,0"},
    {"windowlessDisable", Capability::Bool, 0, nullptr},
};

Value capabilityValue(const Capability& c) {
  switch (c.kind) {
    case Capability::Bool: return Value(c.num != 0);
    case Capability::Num: return Value(c.num);
    default: return Value(c.str);
  }
}

// The tag is the entry's index in the capability table, set when the getter was made.
Value capabilityGet(Vm&, const Value&, std::vector<Value>&, Object* callee) {
  return capabilityValue(kCapabilities[callee->nativeTag]);
}

// Query copies every capability onto `this` as plain values.
Value capabilitiesQuery(Vm& vm, const Value& self, std::vector<Value>&, Object*) {
  // A `this` that is no object is ignored; otherwise each value is written as an ordinary
  // property.
  if (Object* o = self.obj())
    for (const Capability& c : kCapabilities) vm.set(o, c.name, capabilityValue(c));
  return {};
}

// ---- security

// A local movie that asked for network access (FileAttributes) may not read files.
bool usesNetwork(const Movie& m) {
  // The first tag of code 69 with a body decides, by the low bit of its first byte; loose tags are
  // searched before each frame's tags, and none found means file access.
  for (const RawTag& t : m.unknownTags)
    if (t.code == 69 && !t.body.empty()) return t.body[0] & 1;
  for (const auto& f : m.root.frames)
    for (const RawTag& t : f.other)
      if (t.code == 69 && !t.body.empty()) return t.body[0] & 1;
  return false;
}

Value sandboxType(Vm& vm, const Value&, std::vector<Value>&, Object*) {
  return Value(usesNetwork(vm.movie()) ? "localWithNetwork" : "localWithFile");
}

// ---- settings that only keep a value

Value exactSettingsGet(Vm& vm, const Value& self, std::vector<Value>&, Object*) {
  Object* o = self.obj();
  // Slot 0 holds a value once either setter has run; until then the default is true from SWF 7, so
  // false in a SWF 6 movie.
  if (o && !o->slots.empty()) return o->slots[0];
  return Value(vm.version() >= 7);
}
Value exactSettingsSet(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  if (Object* o = self.obj()) {
    // Both settings share two slots, so the array is grown to hold both whichever setter runs
    // first.
    if (o->slots.size() < 2) o->slots.resize(2);
    o->slots[0] = Value(vm.toBool(arg(a, 0)));
  }
  return {};
}
Value useCodepageGet(Vm&, const Value& self, std::vector<Value>&, Object*) {
  Object* o = self.obj();
  // Slot 1 is set only by the useCodepage setter; until then the value is false.
  if (o && o->slots.size() >= 2 && !o->slots[1].isUndefined()) return o->slots[1];
  return Value(false);
}
Value useCodepageSet(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  if (Object* o = self.obj()) {
    if (o->slots.size() < 2) o->slots.resize(2);
    // Growing the slots left slot 0 undefined, and the exactSettings getter checks only that slots
    // exist, so without this default it would read undefined.
    if (o->slots[0].isUndefined()) o->slots[0] = Value(vm.version() >= 7);
    o->slots[1] = Value(vm.toBool(arg(a, 0)));
  }
  return {};
}

// System.Product: a product the player could launch; there is none.
Value productCtor(Vm& vm, const Value& self, std::vector<Value>& a, Object*) {
  // The first argument is stored as name; Product methods all answer false.
  if (Object* o = self.obj()) vm.set(o, "name", arg(a, 0));
  return {};
}
Value productFalse(Vm&, const Value&, std::vector<Value>&, Object*) { return Value(false); }

// ---- Stage

// Stage settings: slots hold the scale mode, the alignment letters and full screen.
enum StageSlot { kScaleMode, kAlign, kFullScreen, kStageSlots };

// Looks up the global Stage on each call, so it follows whatever that name holds; the first use
// gives its slots their defaults, and a Stage that is no object yields null.
Object* stageObject(Vm& vm) {
  Object* s = vm.get(vm.global, "Stage").obj();
  if (s && s->slots.size() < kStageSlots) {
    s->slots.resize(kStageSlots);
    s->slots[kScaleMode] = Value("showAll");
    s->slots[kAlign] = Value("");
    s->slots[kFullScreen] = Value(false);
  }
  return s;
}

// Full, ASCII case-insensitive equality: "NOSCALE" matches "noScale", "noScal" does not.
bool sameText(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return i == a.size() && !b[i];
}

bool fullScreen(Vm& vm) {
  Object* s = stageObject(vm);
  return s && vm.toBool(s->slots[kFullScreen]);
}
bool noScale(Vm& vm) {
  Object* s = stageObject(vm);
  return s && vm.toString(s->slots[kScaleMode]) == "noScale";
}

// Without scaling the stage is the window: the screen in full screen, else the movie's size.
Value stageSize(Vm& vm, const Value&, std::vector<Value>&, Object* callee) {
  // Tag 1 is height and tag 0 width.
  if (noScale(vm) && fullScreen(vm)) return Value((double)(callee->nativeTag ? kScreenHeight : kScreenWidth));
  const RectTw& r = vm.movie().stage;
  // The movie's stage rectangle is in twips, twenty to a pixel, so 11000 twips round to 550.
  return Value(std::round((callee->nativeTag ? r.ymax - r.ymin : r.xmax - r.xmin) / 20.0));
}

Value stageGet(Vm& vm, const Value&, std::vector<Value>&, Object* callee) {
  Object* s = stageObject(vm);
  // The getter's tag is the slot index it reads.
  return s ? s->slots[(size_t)callee->nativeTag] : Value();
}

void broadcast(Vm& vm, Object* stage, const char* event, std::vector<Value> args) {
  // The event name goes first, so listeners receive it as the broadcast's message.
  args.insert(args.begin(), Value(event));
  vm.callMethod(Value(stage), "broadcastMessage", std::move(args));
}

Value scaleModeSet(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Object* s = stageObject(vm);
  // A call with no value leaves the mode unchanged.
  if (!s || a.empty()) return {};
  const std::string v = vm.toString(arg(a, 0));
  const char* mode = "showAll";
  for (const char* m : {"noBorder", "exactFit", "showAll", "noScale"})
    if (sameText(v, m)) mode = m;
  const bool wasNoScale = noScale(vm);
  s->slots[kScaleMode] = Value(mode);
  // The stage's size changes only where the window differs from the movie.
  if (wasNoScale != noScale(vm) && fullScreen(vm)) broadcast(vm, s, "onResize", {});
  return {};
}

// Alignment keeps the letters L, T, R and B it finds, in that order, whatever their case.
Value alignSet(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Object* s = stageObject(vm);
  if (!s) return {};
  const std::string v = vm.toString(arg(a, 0));
  std::string out;
  // "br t" keeps T, R and B and stores "TRB"; a repeated letter is kept once.
  for (char c : std::string("LTRB"))
    for (char x : v)
      if (std::toupper((unsigned char)x) == c) {
        out += c;
        break;
      }
  s->slots[kAlign] = Value(out);
  return {};
}

Value displayStateGet(Vm& vm, const Value&, std::vector<Value>&, Object*) {
  return Value(fullScreen(vm) ? "fullScreen" : "normal");
}
Value displayStateSet(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  Object* s = stageObject(vm);
  if (!s) return {};
  const std::string v = vm.toString(arg(a, 0));
  bool on;
  // Only the two names, in any case, are accepted; anything else changes nothing.
  if (sameText(v, "fullScreen")) on = true;
  else if (sameText(v, "normal")) on = false;
  else return {};
  // Setting the current state again sends no events.
  if (on == fullScreen(vm)) return {};
  // The state is stored before broadcasting, so listeners already read the new size and
  // displayState; onResize comes first, then onFullScreen with the new state.
  s->slots[kFullScreen] = Value(on);
  if (noScale(vm)) broadcast(vm, s, "onResize", {});
  broadcast(vm, s, "onFullScreen", {Value(on)});
  return {};
}

void installStage(Vm& vm) {
  Object* s = stageObject(vm);
  // Without a global Stage object none of the Stage members are added.
  if (!s) return;
  const uint32_t f = kDontEnum | kDontDelete;
  accessor(vm, s, "scaleMode", stageGet, scaleModeSet, f, kScaleMode);
  accessor(vm, s, "align", stageGet, alignSet, f, kAlign);
  accessor(vm, s, "width", stageSize, nullptr, f, 0);
  accessor(vm, s, "height", stageSize, nullptr, f, 1);
  // Unlike the others, displayState exists only from SWF 7.
  accessor(vm, s, "displayState", displayStateGet, displayStateSet, f | kOnlySwf7Up);
  // An existing showMenu is kept.
  if (!s->props.find("showMenu", vm.caseSensitive())) vm.define(s, "showMenu", Value(true), f);
  // The player's numbers for the accessors' halves.
  int index = 1;
  // Each property takes two numbers, getter then setter, and a missing setter still uses its
  // number: scaleMode 1 and 2, align 3 and 4, width 5, height 7.
  for (const char* n : {"scaleMode", "align", "width", "height"})
    if (Property* p = s->props.find(n, vm.caseSensitive())) {
      vm.registerNative(666, index++, p->getter);
      if (p->setter) vm.registerNative(666, index, p->setter);
      ++index;
    }
}

}  // namespace

void installSystem(Vm& vm) {
  Object* sys = vm.newObject();
  const uint32_t hp = kDontEnum | kDontDelete;

  Object* caps = vm.newObject();
  // Each getter's tag is its table index; the properties are read-only and undeletable but
  // enumerable.
  for (size_t i = 0; i < std::size(kCapabilities); ++i)
    accessor(vm, caps, kCapabilities[i].name, capabilityGet, nullptr, kDontDelete | kReadOnly, (int)i);
  vm.defineNative(caps, "Query", capabilitiesQuery, 0, hp);
  // Query is also reachable as native 11, 0.
  vm.registerNative(11, 0, vm.get(caps, "Query").obj());
  vm.define(sys, "capabilities", Value(caps), hp);

  Object* sec = vm.newObject();
  for (const char* n : {"allowDomain", "allowInsecureDomain", "loadPolicyFile"}) vm.defineNative(sec, n, nothing, 0, hp);
  accessor(vm, sec, "sandboxType", sandboxType, nullptr, hp);
  vm.define(sys, "security", Value(sec), hp);

  Object* ime = vm.newObject();
  for (const char* n : {"getEnabled", "setEnabled", "getConversionMode", "setConversionMode", "setCompositionString",
                        "doConversion"})
    vm.defineNative(ime, n, productFalse, 0, hp);
  // Each conversion constant's value is its own name.
  for (const char* n : {"ALPHANUMERIC_FULL", "ALPHANUMERIC_HALF", "CHINESE", "JAPANESE_HIRAGANA", "JAPANESE_KATAKANA_FULL",
                        "JAPANESE_KATAKANA_HALF", "KOREAN", "UNKNOWN"})
    vm.define(ime, n, Value(n), hp | kReadOnly);
  {
    std::vector<Value> args{Value(ime)};
    // AsBroadcaster's initialize is called on IME, so it relies on the global AsBroadcaster being
    // installed first.
    vm.callMethod(vm.get(vm.global, "AsBroadcaster"), "initialize", args);
  }
  vm.define(sys, "IME", Value(ime), hp);

  // Calling Product as a function does nothing; new runs productCtor.
  Object* product = vm.newNative(nothing);
  product->nativeConstruct = productCtor;
  Object* pproto = vm.newObject();
  vm.define(pproto, "constructor", Value(product), hp);
  vm.define(product, "prototype", Value(pproto), hp);
  for (const char* n : {"isRunning", "isInstalled", "launch", "download", "installedVersion"})
    vm.defineNative(pproto, n, productFalse, 0, hp);
  vm.define(sys, "Product", Value(product), hp);

  for (const char* n : {"setClipboard", "showSettings"}) vm.defineNative(sys, n, nothing, 0, hp);
  accessor(vm, sys, "exactSettings", exactSettingsGet, exactSettingsSet, hp);
  accessor(vm, sys, "useCodepage", useCodepageGet, useCodepageSet, hp);
  vm.defineNative(sys, "onStatus", nothing, 0, hp);
  vm.define(vm.global, "System", Value(sys));

  // The Stage is set up last, through the global Stage.
  installStage(vm);
}

}  // namespace flash::avm1
