// Property reads and writes: the prototype walk, accessors, watchers, __resolve, arrays'
// length and the properties movie clips compute.
#include <algorithm>
#include <cmath>

#include "flash/avm1/Vm.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

constexpr int kMaxProtoDepth = 256;

// Recursion of accessors and watchers on one property stops quietly, as the player's does.
thread_local int accessorDepth = 0;
struct DepthGuard {
  bool ok;
  DepthGuard() : ok(++accessorDepth < 64) {}
  ~DepthGuard() { --accessorDepth; }
};

}  // namespace

bool Vm::visible(const Property& p) const {
  uint32_t f = p.flags;
  if (!(f & kVersionFlags)) return true;
  if ((f & kOnlySwf6Up) && version_ < 6) return false;
  if ((f & kIgnoreSwf6) && version_ == 6) return false;
  if ((f & kOnlySwf7Up) && version_ < 7) return false;
  if ((f & kOnlySwf8Up) && version_ < 8) return false;
  if ((f & kOnlySwf9Up) && version_ < 9) return false;
  if (f & kOnlySwf10Up) return false;  // no movie this player runs is that new
  return true;
}

Property* Vm::findOwn(Object* o, const std::string& name) {
  Property* p = o->props.find(name, caseSensitive());
  return p && visible(*p) ? p : nullptr;
}

Property* Vm::findProperty(Object* o, const std::string& name, Object** holder) {
  int depth = 0;
  for (Object* cur = o; cur; cur = protoOf(cur), ++depth) {
    if (depth > kMaxProtoDepth) {
      // The player gives up on the whole script once a prototype chain is this long.
      halted_ = true;
      warnOnce("prototype chain too long: scripts are ended");
      throw ScriptHalt{"prototype"};
    }
    if (Property* p = findOwn(cur, name)) {
      if (holder) *holder = cur;
      return p;
    }
  }
  return nullptr;
}

bool Vm::hasProperty(Object* o, const std::string& name) {
  if (findProperty(o, name)) return true;
  if (o->kind == Kind::Array && sameName(name, "length", caseSensitive())) return true;
  if (o->kind == Kind::Clip) {
    Value tmp;
    return clipGet(*this, o, name, tmp);
  }
  return false;
}

Value Vm::get(Object* o, const std::string& name) {
  if (!o) return {};
  if (o->kind == Kind::Super) {
    // Methods come from the super prototype; they run on the original `this`.
    return o->superProto ? get(o->superProto, name) : Value();
  }
  if (o->kind == Kind::Clip) {
    if (Property* p = findOwn(o, name); p && !p->accessor) return p->value;
    Value out;
    if (clipGet(*this, o, name, out)) return out;
  }
  Object* holder = nullptr;
  if (Property* p = findProperty(o, name, &holder)) {
    if (!p->accessor) return p->value;
    if (!p->getter) return {};
    // Cut off by recursion, a getter's property reads as the value it holds.
    SpecialCall g(*this, holder, name);
    if (!g.ok) return p->value;
    return call(Value(p->getter), Value(o), {});
  }
  if (o->kind == Kind::String && sameName(name, "length", caseSensitive())) {
    return Value((double)toUtf16(o->primitive.s).size());
  }
  if (name != "__resolve" && !name.empty() && name[0] != '_') {
    // The first __resolve up the chain answers; from SWF 7 one that holds no object (a
    // primitive, a clip, an accessor) is passed over. One that is no function answers
    // undefined.
    int depth = 0;
    for (Object* cur = o; cur && depth < kMaxProtoDepth; cur = protoOf(cur), ++depth) {
      Property* r = findOwn(cur, "__resolve");
      if (!r) continue;
      Object* fn = r->accessor ? nullptr : r->value.obj();
      if (!fn || fn->kind == Kind::Clip) {
        if (version_ >= 7) continue;
        return {};
      }
      if (!fn->isFunction()) return {};
      DepthGuard g;
      if (!g.ok) return {};
      return call(r->value, Value(o), {Value(name)});
    }
  }
  return {};
}

Value Vm::getMember(const Value& v, const std::string& name) {
  switch (v.type) {
    case Type::Object: return get(v.o, name);
    case Type::String:
      if (sameName(name, "length", caseSensitive()))
        return Value((double)toUtf16(v.s).size());
      [[fallthrough]];
    case Type::Number:
    case Type::Bool: {
      // Only the wrapper's own links need a wrapper; the rest comes from the prototype,
      // so a loop over a string's methods allocates nothing.
      const bool cs = caseSensitive();
      if (sameName(name, "__proto__", cs) || sameName(name, "__constructor__", cs) ||
          sameName(name, "constructor", cs))
        return get(toObject(v), name);
      return get(v.type == Type::String ? stringProto : v.type == Type::Number ? numberProto : booleanProto, name);
    }
    default: return {};
  }
}

void Vm::define(Object* o, const std::string& name, const Value& v, uint32_t flags) {
  Property& p = o->props.insert(name, caseSensitive());
  p.value = v;
  p.flags = flags;
  p.accessor = false;
  p.getter = p.setter = nullptr;
}

void Vm::defineNative(Object* o, const std::string& name, NativeFn fn, int tag, uint32_t flags) {
  define(o, name, Value(newNative(fn, tag)), flags);
}

void Vm::set(Object* o, const std::string& name, const Value& value) {
  if (!o) return;
  const bool cs = caseSensitive();
  Value v = value;
  if (o->kind == Kind::Clip && !findOwn(o, name)) {
    // An edit field's watchers see its built-in properties set, with no old value.
    Clip* c = o->liveClip();
    if (c && isTextField(*c) && textFieldProperty(*this, name)) {
      for (const Watch& w : o->watches) {
        if (!sameName(w.name, name, cs)) continue;
        DepthGuard g;
        if (g.ok) v = call(Value(w.callback), Value(o), {Value(name), Value(), v, w.data});
        break;
      }
    }
    if (clipSet(*this, o, name, v)) return;
  }
  if (!o->watches.empty()) {
    for (const Watch& w : o->watches) {
      if (!sameName(w.name, name, cs)) continue;
      Object* callback = w.callback;
      const Value data = w.data;
      // The watcher sees the value the property holds, never what a getter would say.
      Value old;
      if (Property* p = findProperty(o, name))
        old = p->value;
      else if (o->kind == Kind::Clip)
        old = get(o, name);
      SpecialCall g(*this, o, name);
      if (!g.ok) {
        // Past the recursion limit the store goes straight to the property: no watcher,
        // no setter.
        storeHeld(o, name, v);
        return;
      }
      v = call(Value(callback), Value(o), {Value(name), old, v, data});
      break;
    }
  }
  // Arrays keep `length` an ordinary property; storing an index or a length has side effects.
  if (o->kind == Kind::Array) arrayWillStore(*this, o, name, v);
  if (Property* p = o->props.find(name, cs)) {
    if (!visible(*p)) {
      p->flags &= ~kVersionFlags;
      p->value = v;
      p->accessor = false;
      return;
    }
    if (p->accessor) {
      if (p->setter) callSetter(o, o, name, p->setter, v);
      return;
    }
    if (p->flags & kReadOnly) return;
    p->value = v;
    return;
  }
  // A setter further up the chain runs instead of an own property being made.
  Object* holder = nullptr;
  Property* inherited = nullptr;
  int depth = 0;
  for (Object* cur = protoOf(o); cur && depth < kMaxProtoDepth; cur = protoOf(cur), ++depth) {
    if (Property* p = findOwn(cur, name)) {
      holder = cur;
      inherited = p;
      break;
    }
  }
  if (inherited && inherited->accessor) {
    if (inherited->setter) callSetter(o, holder, name, inherited->setter, v);
    return;
  }
  if (v.type == Type::String && v.s.size() > limits_.maxStringBytes) return;
  Property& p = o->props.insert(name, cs);
  p.value = v;
}

void Vm::setMember(const Value& target, const std::string& name, const Value& v) {
  if (Object* o = target.obj()) set(o, name, v);
}

bool Vm::deleteProperty(Object* o, const std::string& name) {
  Property* p = o->props.find(name, caseSensitive());
  if (!p || (p->flags & kDontDelete)) return false;
  if (!visible(*p)) return false;
  o->props.erase(name, caseSensitive());
  return true;
}

std::vector<std::string> Vm::enumerate(Object* o) {
  // Inherited keys first, then own ones, each newest first; a name is given once.
  std::vector<Object*> chain;
  int depth = 0;
  for (Object* cur = o; cur && depth < kMaxProtoDepth; cur = protoOf(cur), ++depth) chain.push_back(cur);
  std::vector<std::string> out;
  std::vector<std::string> seen;
  auto add = [&](const std::string& n) {
    std::string key = caseSensitive() ? n : foldName(n);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
    seen.push_back(key);
    out.push_back(n);
  };
  if (o->kind == Kind::Clip)
    if (Clip* c = o->liveClip())
      for (auto& n : clipChildNames(*this, *c)) add(n);
  // A name any object nearer the start of the chain has (whatever its flags) hides the
  // ones further up. DontEnum keeps a name out; properties of other versions are listed all
  // the same, except that SWF 6 leaves out the ones hidden from it alone.
  auto listed = [&](const Property& p) { return !(p.flags & kDontEnum) && !((p.flags & kIgnoreSwf6) && version_ == 6); };
  std::vector<std::string> nearer;
  std::vector<std::vector<std::string>> levels(chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    auto& all = chain[i]->props.all();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      std::string key = caseSensitive() ? it->name : foldName(it->name);
      if (listed(*it) && std::find(nearer.begin(), nearer.end(), key) == nearer.end()) levels[i].push_back(it->name);
    }
    for (auto& p : all) nearer.push_back(caseSensitive() ? p.name : foldName(p.name));
  }
  for (size_t i = chain.size(); i-- > 0;)
    for (auto& n : levels[i]) add(n);
  return out;
}

bool Vm::instanceOf(Object* o, Object* ctor) {
  if (!o || !ctor) return false;
  // A removed clip is no object on either side.
  if (ctor->kind == Kind::Clip && !ctor->liveClip()) return false;
  // Only the class's own stored `prototype` counts, whatever its version flags: no getter,
  // nothing inherited; a clip there matches nothing.
  Property* pp = ctor->props.find("prototype", caseSensitive());
  Value protoV = pp && !pp->accessor ? pp->value : Value();
  Object* proto = toObject(protoV);  // a primitive is wrapped, to match nothing
  if (!protoV.isObject() || (o->kind == Kind::Clip && !o->liveClip())) return false;
  if (!proto || proto->kind == Kind::Clip) return false;
  int depth = 0;
  for (Object* cur = protoOf(o); cur && depth < kMaxProtoDepth; cur = protoOf(cur), ++depth) {
    if (cur == proto) return true;
    // Interfaces a class implements count too, and the ones they extend.
    if (implementsInterface(cur, ctor, 0)) return true;
  }
  return false;
}

bool Vm::implementsInterface(Object* proto, Object* ctor, int depth) {
  if (!proto || depth > 32) return false;
  Property* p = proto->props.find("__implements__", true);
  Object* list = p ? p->value.obj() : nullptr;
  if (!list) return false;
  for (uint32_t i = 0; i < list->length && i < 1024; ++i) {
    Property* e = list->props.find(std::to_string(i), true);
    Object* iface = e ? e->value.obj() : nullptr;
    if (!iface) continue;
    if (iface == ctor) return true;
    Property* ip = iface->props.find("prototype", caseSensitive());
    if (ip && !ip->accessor && implementsInterface(ip->value.obj(), ctor, depth + 1)) return true;
  }
  return false;
}

void Vm::arrayPush(Object* a, const Value& v) {
  Property& p = a->props.insert(std::to_string(a->length), caseSensitive());
  p.value = v;
  arraySetLength(a, a->length + 1);
}

uint32_t Vm::lengthOf(Object* o) {
  if (!o) return 0;
  if (o->kind == Kind::Array) return o->length;
  double d = toNumber(get(o, "length"));
  return std::isfinite(d) && d > 0 ? (uint32_t)std::min(d, 4294967295.0) : 0;
}

}  // namespace flash::avm1
