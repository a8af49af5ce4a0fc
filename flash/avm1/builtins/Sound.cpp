// Sound objects: the volume, pan and channel transform scripts give a clip's sounds (or,
// without a target, the whole movie's). The engine plays no sound from scripts; the values
// are kept and read back as the player does.
#include <cstdlib>

#include "flash/DisplayList.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

constexpr int kSoundTag = 3;

bool isSound(const Value& s) {
  Object* o = s.obj();
  return o && o->classTag == kSoundTag && !o->slots.empty();
}

// The transform a Sound object acts on: its target clip's, or the movie's; null when the
// target names no clip.
Vm::SoundTransform* soundTransform(Vm& vm, const Value& s) {
  Object* o = s.obj();
  const Value& target = o->slots[0];
  if (target.isUndefined()) return &vm.movieSound;
  Clip* c = target.isObject() ? vm.toClip(target) : nullptr;
  if (!c) {
    std::string path = vm.toString(target);
    c = path.empty() ? &vm.root() : vm.resolvePath(&vm.root(), path, vm.currentFrame());
  }
  if (!c) return nullptr;
  if (vm.clipSounds.size() > 1024)
    std::erase_if(vm.clipSounds, [](const auto& e) { return e.second.alive.expired(); });
  auto& entry = vm.clipSounds[c];
  if (entry.alive.expired() || entry.alive.lock() != c->alive) {
    entry = {};
    entry.alive = c->alive;
  }
  return &entry.transform;
}

// A Sound that loaded a sound file has that sound's own settings (slots 1-5: ll, lr, rl, rr,
// volume), apart from its target's; the access writes them back when done.
constexpr size_t kOwnSlots = 6;
class TransformAccess {
 public:
  TransformAccess(Vm& vm, const Value& s) : o_(s.obj()) {
    if (o_->slots.size() >= kOwnSlots) {
      int* f[] = {&own_.ll, &own_.lr, &own_.rl, &own_.rr, &own_.volume};
      for (size_t i = 0; i < 5; ++i) *f[i] = toInt32(vm.toNumber(o_->slots[i + 1]));
      ptr_ = &own_;
    } else {
      ptr_ = soundTransform(vm, s);
    }
  }
  ~TransformAccess() {
    if (ptr_ != &own_) return;
    const int f[] = {own_.ll, own_.lr, own_.rl, own_.rr, own_.volume};
    for (size_t i = 0; i < 5; ++i) o_->slots[i + 1] = Value(f[i]);
  }
  TransformAccess(const TransformAccess&) = delete;
  TransformAccess& operator=(const TransformAccess&) = delete;
  Vm::SoundTransform* get() { return ptr_; }

 private:
  Object* o_;
  Vm::SoundTransform own_;
  Vm::SoundTransform* ptr_ = nullptr;
};

// Each load starts a new sound with default settings; the target keeps its own. A target
// naming no clip loads nothing.
Value loadSound(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (!isSound(s)) return {};
  Object* o = s.obj();
  if (o->slots.size() < kOwnSlots && !soundTransform(vm, s)) return {};
  const Vm::SoundTransform fresh;
  o->slots.resize(kOwnSlots);
  const int f[] = {fresh.ll, fresh.lr, fresh.rl, fresh.rr, fresh.volume};
  for (size_t i = 0; i < 5; ++i) o->slots[i + 1] = Value(f[i]);
  return {};
}

int integerArg(Vm& vm, const std::vector<Value>& a, size_t i) { return toInt32(vm.toNumber(arg(a, i))); }

Value soundCtor(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  if (!o) return s;
  o->classTag = kSoundTag;
  // A clip keeps its path: a removed clip's sounds are looked up again by name.
  Value target = arg(a, 0);
  if (!target.isUndefined()) target = Value(vm.toString(target));
  o->slots = {target};
  return s;
}
Value soundCall(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

Value getPan(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (!isSound(s)) return {};
  TransformAccess access(vm, s);
  Vm::SoundTransform* t = access.get();
  if (!t) return {};
  int pan = t->ll == 100 ? std::abs(t->rr) - 100 : 100 - std::abs(t->ll);
  return Value(pan);
}
Value setPan(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  if (!isSound(s)) return {};
  int pan = integerArg(vm, a, 0);
  TransformAccess access(vm, s);
  Vm::SoundTransform* t = access.get();
  if (!t) return {};
  if (pan > 0) {
    t->rr = 100;
    t->ll = 100 - pan;
  } else {
    t->ll = 100;
    t->rr = 100 + pan;
  }
  t->lr = t->rl = 0;
  return {};
}
Value getVolume(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (!isSound(s)) return {};
  TransformAccess access(vm, s);
  Vm::SoundTransform* t = access.get();
  return t ? Value(t->volume) : Value();
}
Value setVolume(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  if (!isSound(s)) return {};
  int v = integerArg(vm, a, 0);
  TransformAccess access(vm, s);
  if (Vm::SoundTransform* t = access.get()) t->volume = v;
  return {};
}
Value getTransform(Vm& vm, const Value& s, std::vector<Value>&, Object*) {
  if (!isSound(s)) return {};
  TransformAccess access(vm, s);
  Vm::SoundTransform* t = access.get();
  if (!t) return {};
  Object* out = vm.newObject();
  vm.set(out, "ll", Value(t->ll));
  vm.set(out, "lr", Value(t->lr));
  vm.set(out, "rl", Value(t->rl));
  vm.set(out, "rr", Value(t->rr));
  return Value(out);
}
Value setTransform(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  if (!isSound(s)) return {};
  Object* from = arg(a, 0).obj();
  if (!from) return {};
  TransformAccess access(vm, s);
  Vm::SoundTransform* t = access.get();
  if (!t) return {};
  // Only the object's own settings count; one given by accessors reads as 0.
  auto take = [&](const char* name, int& field) {
    Property* p = vm.findOwn(from, name);
    if (!p) return;
    field = p->accessor ? 0 : toInt32(vm.toNumber(p->value));
  };
  take("ll", t->ll);
  take("lr", t->lr);
  take("rr", t->rr);
  take("rl", t->rl);
  return {};
}
Value nothing(Vm&, const Value&, std::vector<Value>&, Object*) { return {}; }

}  // namespace

void installSound(Vm& vm) {
  Object* proto = vm.newObject();
  Object* ctor = vm.newNative(soundCall);
  ctor->nativeConstruct = soundCtor;
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  struct {
    const char* name;
    NativeFn fn;
    int index;
  } methods[] = {{"getPan", getPan, 0},       {"getTransform", getTransform, 1}, {"getVolume", getVolume, 2},
                 {"setPan", setPan, 3},       {"setTransform", setTransform, 4}, {"setVolume", setVolume, 5},
                 {"stop", nothing, 6},        {"attachSound", nothing, 7},       {"start", nothing, 8},
                 {"getDuration", nothing, 9}, {"setDuration", nothing, 10},      {"getPosition", nothing, 11},
                 {"setPosition", nothing, 12}, {"loadSound", loadSound, 13},       {"getBytesLoaded", nothing, 14},
                 {"getBytesTotal", nothing, 15}};
  for (auto& m : methods) {
    Object* fn = vm.newNative(m.fn);
    // Streaming and timing came with SWF 6.
    vm.define(proto, m.name, Value(fn), m.index >= 9 ? kDontEnum | kOnlySwf6Up : kDontEnum);
    vm.registerNative(500, m.index, fn);
  }
  Object* inaccessible = vm.newNative(nothing);
  vm.define(proto, "areSoundsInaccessible", Value(inaccessible), kDontEnum | kOnlySwf9Up);
  vm.registerNative(500, 16, inaccessible);
  Property& policy = proto->props.insert("checkPolicyFile", vm.caseSensitive());
  policy.accessor = true;
  policy.getter = vm.newNative(nothing);
  policy.setter = vm.newNative(nothing);
  for (Property& p : proto->props.all()) p.flags |= kDontEnum | kDontDelete | kReadOnly;
  vm.define(vm.global, "Sound", Value(ctor));
}

}  // namespace flash::avm1
