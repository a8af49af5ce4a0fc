// File picking (flash.net.FileReference, FileReferenceList) and NetConnection/NetStream.
// Nothing here opens a dialog or a connection: a browse ends as a cancelled dialog, and
// the only connection that succeeds is the null one (no server), which streams use for
// files. Stream playback is not done here; streams keep their settings and answer scripts.
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

// Objects built by ncCtor carry this class tag. Each NetConnection native checks the tag and a
// non-empty slot list before touching slots[0], so a method copied onto another object returns
// undefined or false and never reads that object's slots.
constexpr int kNetConnectionTag = 41;
// This tag marks NetStream objects. nsGet and nsSetBufferTime check it before they read or write
// slots[0].
constexpr int kNetStreamTag = 42;

// These are shared stub natives. nothing returns undefined; falseFn answers cancel, download and
// upload; keepThis is the body of each class function, so calling a class without new returns its
// `this` unchanged.
Value nothing(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }
Value falseFn(Vm&, const Value&, std::vector<Value>&, Object*) { return Value(false); }
Value keepThis(Vm&, const Value& s, std::vector<Value>&, Object*) { return s; }

// Defines an accessor whose setter is a no-op, so scripts can assign to it but reads always come
// from get. The tag is given to the getter's native, which lets one getter serve several
// properties. Clearing value stops a plain value from an earlier definition from lingering.
void readOnlyAccessor(Vm& vm, Object* o, const char* name, NativeFn get, uint32_t flags, int tag = 0) {
  Property& p = o->props.insert(name, vm.caseSensitive());
  p.accessor = true;
  p.getter = vm.newNative(get, tag);
  p.setter = vm.newNative(nothing);
  p.value = Value();
  p.flags = flags;
}

// Returns the constructor and writes its new prototype through proto: nativeConstruct runs on new
// and keepThis on a plain call. installNetClasses reuses one proto variable, so each class must be
// finished before the next call.
Object* newClass(Vm& vm, NativeFn ctor, Object*& proto) {
  Object* f = vm.newNative(keepThis);
  f->nativeConstruct = ctor;
  proto = vm.newObject();
  vm.define(proto, "constructor", Value(f), kDontEnum | kDontDelete);
  vm.define(f, "prototype", Value(proto), kDontEnum | kDontDelete);
  return f;
}

// The listener methods the player's broadcaster gives a class's prototype.
void makeBroadcaster(Vm& vm, Object* proto) {
  const uint32_t hp = kDontEnum | kDontDelete;
  // AsBroadcaster is looked up once, here; if that global is missing, the prototype gets no
  // listener methods at all.
  Object* bc = vm.get(vm.global, "AsBroadcaster").obj();
  if (!bc) return;
  // This array sits on the prototype, so every instance would share it; the constructors give each
  // instance its own.
  vm.define(proto, "_listeners", Value(vm.newArray()), hp);
  vm.define(proto, "addListener", vm.get(bc, "addListener"), hp);
  vm.define(proto, "removeListener", vm.get(bc, "removeListener"), hp);
  vm.define(proto, "broadcastMessage",
            Value(vm.newNative([](Vm& vm, const Value& s, std::vector<Value>& a, Object*) -> Value {
              // The lookup is repeated on every call, so replacing AsBroadcaster changes later
              // broadcasts; without it the call returns undefined.
              Object* bc = vm.get(vm.global, "AsBroadcaster").obj();
              return bc ? vm.call(vm.get(bc, "broadcastMessage"), s, a) : Value();
            })),
            hp);
}

// ---- FileReference: no file is ever chosen, so the details stay undefined.
Value undefinedGet(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

// The native half of the constructor: it dresses its argument, or `this` without one.
Value fileRefInit(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  // Dresses the object passed as the first argument, which is how native 2204,200 is used;
  // otherwise it dresses `this`. The six details become accessors that return undefined and ignore
  // writes.
  Object* o = arg(a, 0).isObject() ? a[0].obj() : s.obj();
  if (!o) return {};
  for (const char* n : {"creationDate", "creator", "modificationDate", "name", "size", "type"})
    readOnlyAccessor(vm, o, n, undefinedGet, 0);
  vm.set(o, "postData", Value(vm.toString(Value())));
  return {};
}

Value fileRefCtor(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (Object* o = s.obj()) {
    // An instance array here shadows the prototype's shared _listeners, so listeners added to one
    // reference do not reach the others.
    vm.set(o, "_listeners", Value(vm.newArray()));
    std::vector<Value> none;
    // An empty argument list makes fileRefInit dress `this`.
    fileRefInit(vm, s, none, nullptr);
  }
  return s;
}

Value fileListCtor(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (Object* o = s.obj()) {
    vm.set(o, "_listeners", Value(vm.newArray()));
    // fileList comes from constructing whatever global Array is at that moment.
    vm.set(o, "fileList", vm.construct(vm.get(vm.global, "Array"), {}));
  }
  return s;
}

// No dialog can open: the browse ends at once as if the person cancelled it.
Value browse(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  // Listeners get onCancel with the reference itself as their only argument, and browse still
  // returns true, as if a dialog had opened.
  std::vector<Value> args{Value("onCancel"), s};
  vm.callMethod(s, "broadcastMessage", args);
  return Value(true);
}

// ---- NetConnection
Value statusObject(Vm& vm, const char* code, const char* level) {
  Object* info = vm.newObject();
  vm.set(info, "code", Value(code));
  vm.set(info, "level", Value(level));
  return Value(info);
}

Value ncCtor(Vm&, const Value& s, std::vector<Value>&, Object*) {
  if (Object* o = s.obj()) {
    o->classTag = kNetConnectionTag;
    // Slot 0 is the connected flag, false until connect succeeds.
    o->slots.assign(1, Value(false));
  }
  return s;
}

Value ncConnected(Vm&, const Value& s, std::vector<Value>&, Object*) {
  Object* o = s.obj();
  if (!o || o->classTag != kNetConnectionTag || o->slots.empty()) return {};
  return o->slots[0];
}

// Only a null address connects (local files); a server would need the network.
Value ncConnect(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  if (!o || o->classTag != kNetConnectionTag || o->slots.empty()) return Value(false);
  // Only no argument or an explicit null counts as local; connect(undefined) fails. connect(null)
  // sets the flag to true and uri to "null", sends Connect.Success with level "status" and returns
  // true; connect("x") sets uri "x", sends Connect.Failed with level "error" and returns false.
  const bool local = a.empty() || arg(a, 0).type == Type::Null;
  o->slots[0] = Value(local);
  vm.set(o, "uri", local ? Value("null") : arg(a, 0));
  std::vector<Value> args{local ? statusObject(vm, "NetConnection.Connect.Success", "status")
                                : statusObject(vm, "NetConnection.Connect.Failed", "error")};
  // onStatus runs after the flag and uri are stored, so a handler reading isConnected sees the new
  // state.
  vm.callMethod(s, "onStatus", args);
  return Value(local);
}

Value ncClose(Vm&, const Value& s, std::vector<Value>&, Object*) {
  Object* o = s.obj();
  // close clears only the flag; uri keeps its last value.
  if (o && o->classTag == kNetConnectionTag && !o->slots.empty()) o->slots[0] = Value(false);
  return {};
}

// ---- NetStream: slots hold the buffer time.
Value nsCtor(Vm&, const Value& s, std::vector<Value>&, Object*) {
  if (Object* o = s.obj()) {
    o->classTag = kNetStreamTag;
    // Slot 0 holds bufferTime, which is 0 until setBufferTime.
    o->slots.assign(1, Value(0.0));
  }
  return s;
}

Value nsGet(Vm&, const Value& s, std::vector<Value>&, Object* callee) {
  Object* o = s.obj();
  if (!o || o->classTag != kNetStreamTag) return {};
  // The tag is the property's position in installNetClasses' list, and bufferTime is 1; every
  // other property, such as time or bytesLoaded, reads 0.
  if (callee->nativeTag == 1 && !o->slots.empty()) return o->slots[0];
  return Value(0.0);
}

Value nsSetBufferTime(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  // The first argument is stored after number conversion, with no range check.
  if (o && o->classTag == kNetStreamTag && !o->slots.empty()) o->slots[0] = Value(vm.toNumber(arg(a, 0)));
  return {};
}

}  // namespace

void installNetClasses(Vm& vm) {
  const uint32_t hp = kDontEnum | kDontDelete;
  // FileReference and FileReferenceList go into the net package; NetConnection and NetStream are
  // defined on the global object.
  Object* net = packageObject(vm, "net");

  Object* proto = nullptr;
  Object* fr = newClass(vm, fileRefCtor, proto);
  makeBroadcaster(vm, proto);
  vm.defineNative(proto, "browse", browse, 0, hp);
  for (const char* n : {"cancel", "download", "upload"}) vm.defineNative(proto, n, falseFn, 0, hp);
  vm.define(net, "FileReference", Value(fr), 0);
  vm.registerNative(2204, 200, vm.newNative(fileRefInit));

  Object* fl = newClass(vm, fileListCtor, proto);
  makeBroadcaster(vm, proto);
  // FileReferenceList's browse exists only for SWF 8 and up; FileReference's has no version flag.
  vm.defineNative(proto, "browse", browse, 0, hp | kOnlySwf8Up);
  vm.define(net, "FileReferenceList", Value(fl), 0);

  Object* nc = newClass(vm, ncCtor, proto);
  for (const char* n : {"addHeader", "call"}) vm.defineNative(proto, n, nothing, 0, hp);
  vm.defineNative(proto, "connect", ncConnect, 0, hp);
  vm.defineNative(proto, "close", ncClose, 0, hp);
  readOnlyAccessor(vm, proto, "isConnected", ncConnected, hp);
  vm.define(vm.global, "NetConnection", Value(nc));

  Object* ns = newClass(vm, nsCtor, proto);
  for (const char* n : {"attachAudio", "attachVideo", "close", "pause", "play", "publish", "receiveAudio",
                        "receiveVideo", "seek", "send"})
    vm.defineNative(proto, n, nothing, 0, hp);
  vm.defineNative(proto, "setBufferTime", nsSetBufferTime, 0, hp);
  // Tags follow the order of the names below, so bufferTime must stay second for nsGet to return
  // the stored value.
  int tag = 0;
  for (const char* n : {"time", "bufferTime", "bufferLength", "bytesLoaded", "bytesTotal", "currentFps"})
    readOnlyAccessor(vm, proto, n, nsGet, hp, tag++);
  vm.define(vm.global, "NetStream", Value(ns));
}

}  // namespace flash::avm1
