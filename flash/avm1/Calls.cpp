// Function objects, calls and construction, and the entry points the timeline uses.
#include <algorithm>
#include <cmath>

#include "flash/DisplayList.h"
#include "flash/avm1/Vm.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

// A function's link to Function.prototype is an SWF 6 property: SWF 5 code sees no prototype
// of a function at all.
static void markFunctionProto(Object* f, bool cs) {
  if (Property* p = f->props.find("__proto__", cs)) p->flags |= kOnlySwf6Up;
}

Object* Vm::newNative(NativeFn fn, int tag, int length) {
  Object* f = newObject(functionProto);
  markFunctionProto(f, caseSensitive());
  f->kind = Kind::Function;
  f->native = fn;
  f->nativeTag = tag;
  (void)length;
  if (functionCtor) define(f, "constructor", Value(functionCtor), kDontEnum | kDontDelete);
  return f;
}

Object* Vm::newScriptFunction(std::shared_ptr<FunctionCode> code, ScopePtr scope, Object* base) {
  Object* f = newObject(functionProto);
  markFunctionProto(f, caseSensitive());
  f->kind = Kind::Function;
  f->code = std::move(code);
  f->scope = std::move(scope);
  f->baseClip = base;
  Object* proto = newObject(objectProto);
  if (functionCtor) define(f, "constructor", Value(functionCtor), kDontEnum | kDontDelete);
  define(proto, "constructor", Value(f), kDontEnum | kDontDelete);
  define(f, "prototype", Value(proto), kDontEnum | kDontDelete);
  return f;
}

// One level of calls, native or script, counted against the call-depth budget for as long
// as the call runs; past the budget the scripts are ended.
Vm::CallLevel Vm::enterCall() {
  if (callDepth_ >= limits_.maxCallDepth) {
    halted_ = true;
    warnOnce("script calls nested too deep: scripts are ended");
    throw ScriptHalt{"depth"};
  }
  return CallLevel{callDepth_};
}

Vm::SpecialCall::SpecialCall(Vm& v, Object* holder, const std::string& name) : vm(v) {
  // The count is per property: one deleted and made anew starts from nothing.
  const Property* p = holder->props.find(name, vm.caseSensitive());
  const uint32_t serial = p ? p->serial : 0;
  int depth = 0;
  for (const auto& [o, s] : vm.specials_)
    if (o == holder && s == serial) ++depth;
  ok = depth < kMaxSpecialDepth;
  if (ok) vm.specials_.emplace_back(holder, serial);
}

Vm::SpecialCall::~SpecialCall() {
  if (ok) vm.specials_.pop_back();
}

void Vm::callSetter(Object* self, Object* holder, const std::string& name, Object* setter, const Value& v) {
  {
    SpecialCall g(*this, holder, name);
    if (g.ok) call(Value(setter), Value(self), {v});
  }
  // Called or cut off by recursion, the property keeps the value last stored through it.
  if (Property* p = holder->props.find(name, caseSensitive()); p && p->accessor) p->value = v;
}

void Vm::storeHeld(Object* o, const std::string& name, const Value& v) {
  Object* holder = nullptr;
  Property* p = findProperty(o, name, &holder);
  if (p && (holder == o || p->accessor)) {
    p->value = v;
    return;
  }
  if (o->kind == Kind::Array) arrayWillStore(*this, o, name, v);
  o->props.insert(name, caseSensitive()).value = v;
}

Value Vm::call(const Value& fn, const Value& self, std::vector<Value> args) {
  Object* f = fn.obj();
  Object* holder = callHolder;
  callHolder = nullptr;
  const bool plain = plainCallNext_;
  plainCallNext_ = false;
  if (!f || !f->isFunction()) return {};
  if (f->native) {
    const CallLevel level = enterCall();
    return f->native(*this, self, args, f);
  }
  callHolder = holder;
  plainCallNext_ = plain;
  return callScript(f, self, args);
}

Value Vm::callMethod(const Value& self, const std::string& name, std::vector<Value> args) {
  // A method called on a primitive runs on a wrapper object.
  // The class's own natives take the primitive itself, which spares a wrapper per call.
  if (self.type == Type::Bool || self.type == Type::Number || self.type == Type::String) {
    Object* proto = self.type == Type::String ? stringProto : self.type == Type::Number ? numberProto : booleanProto;
    Object* holder = nullptr;
    Property* p = findProperty(proto, name, &holder);
    if (p && !p->accessor && p->value.obj() && p->value.o->native && holder != objectProto)
      return call(p->value, self, std::move(args));
    Value wrapped(toObject(self));
    Value fn = get(wrapped.o, name);
    return call(fn, wrapped, std::move(args));
  }
  Value fn = getMember(self, name);
  // Methods of `super` (its valueOf in a conversion, say) run on the object it stands for.
  if (Object* o = self.obj(); o && o->kind == Kind::Super) return call(fn, o->superThis, std::move(args));
  return call(fn, self, std::move(args));
}

// A method's `super` starts one prototype above the object's own prototype. A method called
// through `super` gets a `super` one step further up; from SWF 7 that step skips to just
// below the prototype the method was found on.
Value Vm::callMethodFound(const Value& self, const std::string& name, std::vector<Value> args) {
  if (Object* s = self.obj(); s && s->kind == Kind::Super) {
    Object* found = nullptr;
    Value fn;
    Object* ref = s->superProto;
    if (ref) {
      if (Property* p = findProperty(ref, name, &found)) fn = p->accessor ? get(ref, name) : p->value;
      if (version_ > 6 && found && found != ref) {
        for (int depth = 0; ref && protoOf(ref) != found && depth < 256; ++depth) ref = protoOf(ref);
        if (!ref) ref = s->superProto;
      }
    }
    callHolder = ref;
    return call(fn, s->superThis, std::move(args));
  }
  return callMethod(self, name, std::move(args));
}

Value Vm::construct(const Value& ctorV, std::vector<Value> args) {
  Object* ctor = ctorV.obj();
  if (!ctor || !ctor->isFunction()) return Value(newObject());
  // Without a prototype object the new object has no __proto__ at all.
  Object* proto = get(ctor, "prototype").obj();
  Object* o = newObject(proto ? proto : objectProto);
  if (!proto) o->props.erase("__proto__", caseSensitive());
  define(o, "__constructor__", Value(ctor), kDontEnum | kOnlySwf6Up);
  if (version_ <= 6) define(o, "constructor", Value(ctor), kDontEnum);
  if (ctor->nativeConstruct) return ctor->nativeConstruct(*this, Value(o), args, ctor);
  if (ctor->native) {
    ctor->native(*this, Value(o), args, ctor);
    return Value(o);
  }
  callHolder = proto;
  constructNext_ = true;
  callScript(ctor, Value(o), args);
  return Value(o);
}

Value Vm::callScript(Object* fn, const Value& self, std::vector<Value>& args) {
  Object* holder = callHolder;
  callHolder = nullptr;
  const bool constructing = constructNext_;
  constructNext_ = false;
  const bool plain = plainCallNext_;
  plainCallNext_ = false;
  const CallLevel level = enterCall();
  const FunctionCode& code = *fn->code;
  // A function keeps the rules of the movie that defined it, whoever calls it.
  const VersionScope rules(version_, std::max(code.version, 5));
  Frame f;
  f.constructing = constructing;
  f.code = code.body;
  f.keep = code.keep;
  f.pool = code.pool;
  f.version = code.version;
  f.thisVal = self;
  f.callee = fn;
  Frame* caller = currentFrame();
  // The timeline a function acts on: where it was defined, or the caller's.
  Object* base = fn->baseClip && fn->baseClip->liveClip() ? fn->baseClip : nullptr;
  if (code.version <= 5 || !base) {
    if (Object* t = self.obj(); t && t->kind == Kind::Clip && code.version <= 5)
      base = t;
    else if (!base && caller)
      base = caller->target;
  }
  if (!base) base = clipObject(root_);
  f.target = f.base = base;

  Object* activation = newObject(nullptr);
  activation->props.erase("__proto__", caseSensitive());
  auto node = std::make_shared<ScopeNode>();
  node->obj = activation;
  if (code.version >= 6) {
    node->parent = fn->scope;
  } else {
    // SWF 5 functions keep no closure: they see the timeline they run on, then _global.
    auto g = std::make_shared<ScopeNode>();
    g->obj = global;
    auto t = std::make_shared<ScopeNode>();
    t->obj = base;
    t->parent = g;
    node->parent = t;
  }
  f.scope = node;

  Object* argsObj = nullptr;
  auto makeArgs = [&] {
    if (argsObj) return argsObj;
    argsObj = newArray(args);
    define(argsObj, "callee", Value(fn), kDontEnum);
    define(argsObj, "caller", caller && caller->callee ? Value(caller->callee) : Value::null(), kDontEnum);
    return argsObj;
  };
  auto makeSuper = [&]() -> Value {
    if (plain) return Value();
    Object* s = newObject(nullptr);
    s->props.erase("__proto__", caseSensitive());
    s->kind = Kind::Super;
    Object* h = holder;
    if (!h) h = self.obj() ? protoOf(self.obj()) : nullptr;
    s->superProto = h ? protoOf(h) : nullptr;
    // A clip in the prototype's place is no object to look methods up in.
    if (s->superProto && s->superProto->kind == Kind::Clip) s->superProto = nullptr;
    s->superThis = self;
    // super() starts at the object the method was found on, at least one prototype up.
    s->superBase = h;
    if (Object* t = self.obj(); t && h) {
      int depth = 0;
      for (Object* cur = t; cur && cur != h && depth < 256; cur = protoOf(cur)) ++depth;
      if (depth < 256) s->superDepth = std::max(depth, 1);
    }
    return Value(s);
  };
  if (code.df2) {
    f.regs.assign(code.registerCount, Value());
    size_t r = 1;
    auto put = [&](const Value& v) {
      if (r < f.regs.size()) f.regs[r] = v;
      ++r;
    };
    uint16_t fl = code.flags;
    if (fl & 0x0001) put((fl & 0x0002) ? Value() : self);
    if (fl & 0x0004) put(Value(makeArgs()));
    if (fl & 0x0010) put((fl & 0x0020) ? Value() : makeSuper());
    if (fl & 0x0040) put(Value(clipObject(rootFor(base->liveClip()))));
    if (fl & 0x0080) {
      Clip* bc = base ? base->liveClip() : nullptr;
      if (bc && bc->parent) put(Value(clipObject(*bc->parent)));
    }
    if (fl & 0x0100) put(Value(global));
    if (!(fl & 0x0008) && !(fl & 0x0004)) define(activation, "arguments", Value(makeArgs()), 0);
    if (!(fl & 0x0020) && !(fl & 0x0010)) define(activation, "super", makeSuper(), 0);
    if (!(fl & 0x0002) && !(fl & 0x0001)) define(activation, "this", self, 0);
    for (size_t i = 0; i < code.params.size(); ++i) {
      Value v = i < args.size() ? args[i] : Value();
      uint8_t reg = i < code.paramRegs.size() ? code.paramRegs[i] : 0;
      if (reg && reg < f.regs.size())
        f.regs[reg] = v;
      else if (!reg)
        define(activation, code.params[i], v, 0);
    }
  } else {
    define(activation, "arguments", Value(makeArgs()), 0);
    if (version_ >= 6) define(activation, "super", makeSuper(), 0);
    for (size_t i = 0; i < code.params.size(); ++i)
      define(activation, code.params[i], i < args.size() ? args[i] : Value(), 0);
  }
  return execute(f);
}

// super(): the __constructor__ up the chain from the super prototype (a getter answers,
// __resolve does not), run on this object. A native class's constructor sets the object up
// as `new` would.
Value Vm::callSuperConstructor(Object* s, std::vector<Value> args) {
  Object* p = s->superBase;
  if (Object* t = s->superThis.obj(); t && s->superDepth >= 0) {
    p = t;
    for (int i = 0; p && i < s->superDepth; ++i) p = protoOf(p);
  }
  if (p && p->kind == Kind::Super) {
    // A super object in the chain stands for its own prototype.
    for (int i = 0; p && p->kind == Kind::Super && i < 64; ++i) p = p->superProto;
  } else if (p && p->kind == Kind::Clip) {
    return {};
  }
  if (!p || p->kind == Kind::Super) return {};
  Object* holder = nullptr;
  Property* prop = findProperty(p, "__constructor__", &holder);
  if (!prop) return {};
  Value ctor = prop->value;
  if (prop->accessor) {
    if (!prop->getter) return {};
    Object* getter = prop->getter;
    SpecialCall g(*this, holder, "__constructor__");
    if (g.ok) ctor = call(Value(getter), Value(p), {});
  }
  Object* c = ctor.obj();
  if (!c || !c->isFunction()) return {};
  Object* self = s->superThis.obj();
  if (c->native) {
    const CallLevel level = enterCall();
    if (c->nativeConstruct && self && self->kind == Kind::Object) return c->nativeConstruct(*this, s->superThis, args, c);
    return c->native(*this, s->superThis, args, c);
  }
  callHolder = s->superProto;
  return call(ctor, s->superThis, std::move(args));
}

void Vm::callFunction(Object* fn, Object* self, std::vector<Value> args) {
  try {
    call(Value(fn), Value(self), std::move(args));
  } catch (const ScriptThrow& t) {
    warnOnce("uncaught script exception: " + toString(t.value));
  } catch (const ScriptHalt&) {
  }
}

void Vm::callMethodIfAny(Object* obj, const std::string& name, std::vector<Value> args) {
  if (!obj || halted_) return;
  try {
    Value fn = get(obj, name);
    if (fn.obj() && fn.o->isFunction()) call(fn, Value(obj), std::move(args));
  } catch (const ScriptThrow& t) {
    warnOnce("uncaught script exception: " + toString(t.value));
  } catch (const ScriptHalt&) {
  }
}

void Vm::runActions(std::span<const uint8_t> code, Clip& clip) {
  if (halted_ || clip.alive == nullptr) return;
  danglingThrow_ = false;
  // Each movie's code runs by its own file version's rules (a loaded SWF 5 movie in a
  // SWF 8 one stays SWF 5).
  const VersionScope rules(version_, std::max(engine_.movieOf(clip).version, 4));
  Frame f;
  f.code = code;
  f.keep = engine_.movieOf(clip).body;
  f.pool = pool;
  f.version = version_;
  Object* self = clipObject(clip);
  f.thisVal = Value(self);
  f.target = f.base = self;
  auto g = std::make_shared<ScopeNode>();
  g->obj = global;
  auto t = std::make_shared<ScopeNode>();
  t->obj = self;
  t->parent = g;
  f.scope = t;
  try {
    execute(f);
  } catch (const ScriptThrow& e) {
    warnOnce("uncaught script exception: " + toString(e.value));
  } catch (const ScriptHalt&) {
  }
}

void Vm::runTimers() {
  const double now = host_.timerMs();
  // Due timers fire earliest first (ties in the order they were made); timers added while
  // these run wait for the next round, and one cleared by an earlier one does not fire.
  std::vector<std::pair<double, int>> due;
  for (const Interval& iv : intervals)
    if (now >= iv.next) due.push_back({iv.next, iv.id});
  std::stable_sort(due.begin(), due.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& [when, id] : due) {
    if (halted_) break;
    auto it = std::find_if(intervals.begin(), intervals.end(), [id = id](const Interval& iv) { return iv.id == id; });
    if (it == intervals.end()) continue;
    const Interval iv = *it;
    // A timeout fires once.
    if (iv.once)
      intervals.erase(it);
    else
      it->next = now + std::max(iv.period, 10.0);
    try {
      if (iv.method.empty())
        call(iv.fn, Value(), iv.args);
      else
        callMethod(iv.fn, iv.method, iv.args);
    } catch (const ScriptThrow& e) {
      warnOnce("uncaught script exception: " + toString(e.value));
    } catch (const ScriptHalt&) {
    }
  }
}

}  // namespace flash::avm1
