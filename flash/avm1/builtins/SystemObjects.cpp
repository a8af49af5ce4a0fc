// Classes and objects of the player that movies mostly probe rather than use: devices
// (Camera, Microphone, Video), storage and connections (SharedObject, LocalConnection,
// RemoteLSOUsage), PrintJob, TextSnapshot, Accessibility, and the context menu classes.
// Their shapes (members, property flags, which functions carry prototypes) follow the
// player's; the device and network methods do nothing here and answer undefined.
#include <cstring>

#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

// Answers undefined; every member without a custom function gets this.
Value stub(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }
// Called without new, a class constructor made from this returns its `this`.
Value keepThis(Vm&, const Value& s, std::vector<Value>&, Object*) { return s; }

// "hp7" gives DontEnum, DontDelete and SWF 7 only; other letters add nothing.
uint32_t flagBits(const std::string& letters) {
  uint32_t f = 0;
  for (char c : letters) {
    if (c == 'h') f |= kDontEnum;
    if (c == 'p') f |= kDontDelete;
    if (c == 'c') f |= kReadOnly;
    if (c == '6') f |= kOnlySwf6Up;
    if (c == '7') f |= kOnlySwf7Up;
    if (c == '8') f |= kOnlySwf8Up;
  }
  return f;
}

// Members as "name:flags:kind" separated by spaces. Kinds: f native function, s script
// function, a accessor reading undefined and ignoring writes, u undefined, o plain object.
// `__proto__:flags` only sets the flags of the prototype link.
struct Custom {
  const char* name;
  // Replaces the stub for the member of that name, among both statics and prototype members.
  NativeFn fn;
};
void addMembers(Vm& vm, Object* o, const char* members, std::initializer_list<Custom> custom = {}) {
  const char* p = members;
  while (*p) {
    while (*p == ' ') ++p;
    if (!*p) break;
    const char* end = std::strchr(p, ' ');
    std::string tok(p, end ? (size_t)(end - p) : std::strlen(p));
    // The cursor resumes at the space after the token, or at the end of the text.
    p = end ? end : p + tok.size();
    size_t c1 = tok.find(':'), c2 = tok.find(':', c1 + 1);
    std::string name = tok.substr(0, c1);
    uint32_t flags = flagBits(tok.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
    // A token with one colon has no kind and defines an undefined value: "x:h" is a hidden
    // undefined x.
    char kind = c2 == std::string::npos ? 'u' : tok[c2 + 1];
    if (name == "__proto__") {
      // Only the flags of an existing prototype link change; if none is found nothing happens.
      if (Property* pr = o->props.find(name, vm.caseSensitive())) pr->flags = flags;
      continue;
    }
    NativeFn fn = stub;
    for (const Custom& cu : custom)
      if (name == cu.name) fn = cu.fn;
    switch (kind) {
      case 'f': vm.define(o, name, Value(vm.newNative(fn)), flags); break;
      case 's': vm.define(o, name, Value(scriptFunction(vm, fn)), flags); break;
      case 'o': vm.define(o, name, Value(vm.newObject()), flags); break;
      // An accessor whose getter and setter are both stubs, so it reads undefined and ignores
      // writes.
      case 'a': {
        Property& pr = o->props.insert(name, vm.caseSensitive());
        pr.accessor = true;
        pr.getter = vm.newNative(stub);
        pr.setter = vm.newNative(stub);
        pr.value = Value();
        pr.flags = flags;
        break;
      }
      default: vm.define(o, name, Value(), flags); break;
    }
  }
}

// A class: a constructor with static members and a prototype whose constructor link has
// `protoFlags`.
Object* addClass(Vm& vm, Object* holder, const char* name, NativeFn ctor, bool scriptCtor, const char* statics,
                 const char* protoMembers, std::initializer_list<Custom> custom = {}, uint32_t globalFlags = kDontEnum) {
  // A script-style class answers undefined when called as a function, the others return `this`;
  // `ctor`, when given, runs for new.
  Object* f = vm.newNative(scriptCtor ? stub : keepThis);
  if (ctor) f->nativeConstruct = ctor;
  Object* proto = vm.newObject();
  vm.define(proto, "constructor", Value(f), kDontEnum | kDontDelete);
  vm.define(f, "prototype", Value(proto), kDontEnum | kDontDelete);
  // Statics and prototype members share one list of custom functions, matched by name.
  addMembers(vm, f, statics, custom);
  addMembers(vm, proto, protoMembers, custom);
  // The class is not enumerable on its holder unless other flags are given.
  vm.define(holder, name, Value(f), globalFlags);
  return f;
}

// ---- Context menus (script classes of the player)
Object* builtInItems(Vm& vm, bool on) {
  // The constructor link points to the Object constructor, and all eight items take the same
  // value.
  Object* o = vm.newObject();
  vm.define(o, "constructor", Value(vm.objectCtor), kDontEnum | kDontDelete);
  for (const char* n : {"save", "zoom", "quality", "play", "loop", "rewind", "forward_back", "print"})
    vm.set(o, n, Value(on));
  return o;
}
Value menuCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  // The first argument becomes onSelect, and customItems starts as a new empty array from the
  // global Array.
  vm.setMember(s, "onSelect", arg(a, 0));
  vm.setMember(s, "builtInItems", Value(builtInItems(vm, true)));
  vm.setMember(s, "customItems", vm.construct(vm.get(vm.global, "Array"), {}));
  return s;
}
Value menuCopy(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Value copy = vm.construct(vm.get(vm.global, "ContextMenu"), {});
  vm.setMember(copy, "onSelect", vm.getMember(s, "onSelect"));
  // builtInItems is the same object as the original's, not a copy; only customItems gets fresh
  // entries.
  vm.setMember(copy, "builtInItems", vm.getMember(s, "builtInItems"));
  vm.setMember(copy, "customItems", vm.construct(vm.get(vm.global, "Array"), {}));
  // customItems and its length are read again on each pass and compared with the script's
  // less-than, with at most 65536 items; each item is copied through its own copy method.
  for (uint32_t i = 0; i < 65536; ++i) {
    Value items = vm.getMember(s, "customItems");
    if (!vm.toBool(vm.lessThan(Value((double)i), vm.getMember(items, "length")))) break;
    Value item = vm.callMethod(vm.getMember(items, std::to_string(i)), "copy", {});
    vm.callMethod(vm.getMember(copy, "customItems"), "push", {item});
  }
  return copy;
}
Value menuHideBuiltIns(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  // A new all-false object replaces the old one, so menus that shared the old one through copy
  // keep their items on.
  vm.setMember(s, "builtInItems", Value(builtInItems(vm, false)));
  return {};
}
// Loose equality with null means both null and undefined take the default, while 0 or false are
// kept.
Value orDefault(Vm& vm, const Value& v, bool def) { return vm.looseEquals(v, Value::null()) ? Value(def) : v; }
Value itemCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  vm.setMember(s, "caption", arg(a, 0));
  vm.setMember(s, "onSelect", arg(a, 1));
  vm.setMember(s, "separatorBefore", orDefault(vm, arg(a, 2), false));
  vm.setMember(s, "enabled", orDefault(vm, arg(a, 3), true));
  vm.setMember(s, "visible", orDefault(vm, arg(a, 4), true));
  return s;
}
Value itemCopy(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  // The five members are read from `this` and set on a new item made by the global
  // ContextMenuItem.
  Value copy = vm.construct(vm.get(vm.global, "ContextMenuItem"), {});
  for (const char* n : {"caption", "onSelect", "separatorBefore", "enabled", "visible"})
    vm.setMember(copy, n, vm.getMember(s, n));
  return copy;
}

// ---- PrintJob: there is no printer, so a job never starts. The page sizes appear on the
// prototype when the first job is made, and read 0 on jobs, undefined elsewhere.
constexpr int kPrintJobTag = 40;
Value printJobSize(Vm&, const Value& s, std::vector<Value>&, Object*) {
  Object* o = s.obj();
  // Jobs read 0; any other object, the prototype itself included, reads undefined.
  return o && o->classTag == kPrintJobTag ? Value(0.0) : Value();
}
Value printJobCtor(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  Object* o = s.obj();
  if (!o) return s;
  o->classTag = kPrintJobTag;
  if (Object* proto = vm.protoOf(o))
    for (const char* n : {"paperHeight", "paperWidth", "pageHeight", "pageWidth", "orientation"}) {
      // Sizes already present on the prototype are kept, so only the first job adds them.
      if (proto->props.find(n, vm.caseSensitive())) continue;
      Property& pr = proto->props.insert(n, vm.caseSensitive());
      pr.accessor = true;
      pr.getter = vm.newNative(printJobSize);
      pr.setter = vm.newNative(stub);
      pr.value = Value();
      // Flags 0: the added sizes are enumerable, deletable and writable through the stub setter.
      pr.flags = 0;
    }
  return s;
}
// Used for start and addPage, so no job ever starts or takes a page.
Value printJobFalse(Vm&, const Value&, std::vector<Value>&, Object*) { return Value(false); }

}  // namespace

void installSystemObjects(Vm& vm) {
  Object* g = vm.global;
  // "get::s" is a static script function with no flags that answers undefined.
  addClass(vm, g, "Camera", nullptr, false, "get::s",
           "setCursor:hp:f setKeyFrameInterval:hp:f setLoopback:hp:f setMode:hp:f setMotionLevel:hp:f setQuality:hp:f");
  addClass(vm, g, "Microphone", nullptr, false, "get::s",
           "setGain:hp:f setRate:hp:f setSilenceLevel:hp:f setUseEchoSuppression:hp:f");
  addClass(vm, g, "SharedObject", nullptr, false, "deleteAll:h:s getDiskUsage:h:s getLocal::s getRemote::s",
           "clear:hp:f close:hp:f connect:hp:f flush:hp:f getSize:hp:f send:hp:f setFps:hp:f");
  addClass(vm, g, "LocalConnection", nullptr, false, "", "close:hp:f connect:hp:f domain:hp:f send:hp:f");
  addClass(vm, g, "RemoteLSOUsage", nullptr, false, "getURLPageSupport:h:s", "");
  addClass(vm, g, "PrintJob", printJobCtor, false, "", "addPage:hp:f send:hp:f start:hp:f",
           {{"addPage", printJobFalse}, {"start", printJobFalse}});
  // Every TextSnapshot method exists only from SWF 6; three of them have working functions.
  addClass(vm, g, "TextSnapshot", textSnapshotCtor, false, "",
           "getCount:6:f setSelected:6:f getSelected:6:f getText:6:f getSelectedText:6:f "
           "hitTestTextNearPos:6:f findText:6:f setSelectColor:6:f getTextRunInfo:6:f",
           {{"getCount", textSnapshotGetCount}, {"getText", textSnapshotGetText},
            {"findText", textSnapshotFindText}});
  addClass(vm, g, "Video", nullptr, false, "", "attachVideo:hp:f clear:hp:f");
  // As script classes, ContextMenu and ContextMenuItem answer undefined when called without new.
  addClass(vm, g, "ContextMenu", menuCtor, true, "", "copy:hp7:s hideBuiltInItems:hp7:s",
           {{"copy", menuCopy}, {"hideBuiltInItems", menuHideBuiltIns}});
  addClass(vm, g, "ContextMenuItem", itemCtor, true, "", "copy:hp7:s", {{"copy", itemCopy}});
  if (Object* item = vm.get(g, "ContextMenuItem").obj())
    for (Object* proto : {vm.get(item, "prototype").obj(), vm.get(vm.get(g, "ContextMenu").obj(), "prototype").obj()})
      if (proto)
        for (Property& p : proto->props.all()) p.flags |= kDontEnum | kDontDelete | kOnlySwf7Up;

  Object* access = vm.newObject();
  vm.define(access, "constructor", Value(vm.objectCtor), 0);
  // Accessibility is a plain object whose three methods answer undefined.
  addMembers(vm, access, "__proto__:hpc constructor:hpc isActive:pc:f sendEvent:pc:f updateProperties:pc:f");
  // "constructor:hpc" has no kind letter, so it was just redefined as undefined; the Object
  // constructor is put back here, with its flags.
  if (Property* p = access->props.find("constructor", vm.caseSensitive())) {
    p->value = Value(vm.objectCtor);
    p->flags = kDontEnum | kDontDelete | kReadOnly;
  }
  // Unlike the classes above, Accessibility is defined on the global object with no flags.
  vm.define(g, "Accessibility", Value(access));

  // System, ExternalInterface and the net classes are installed after these objects.
  installSystem(vm);
  installExternalInterface(vm);
  installNetClasses(vm);
}

}  // namespace flash::avm1
