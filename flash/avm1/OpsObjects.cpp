// Variables, members, calls, construction, enumeration and the class operations.
#include <cmath>

#include "flash/DisplayList.h"
#include "flash/avm1/Vm.h"

namespace flash::avm1 {

namespace {

std::vector<Value> popArgs(Vm& vm) {
  double n = vm.toNumber(vm.pop());
  size_t count = std::isfinite(n) && n > 0 ? (size_t)std::min(n, (double)vm.stack.size()) : 0;
  std::vector<Value> args;
  args.reserve(count);
  for (size_t i = 0; i < count; ++i) args.push_back(vm.pop());
  return args;
}

// Peeks at the element count of InitArray/InitObject; past the int range the count is
// replaced by undefined and nothing else is taken.
bool countInRange(Vm& vm) {
  if (vm.stack.empty() || !vm.stack.back().isNumber()) return true;
  const double n = vm.stack.back().n;
  if (n < 0 || n > 2147483647.0) {
    vm.stack.back() = Value();
    return false;
  }
  return true;
}

}  // namespace

bool Vm::opsObjects(uint8_t op, Frame& f, std::span<const uint8_t>) {
  switch (op) {
    case 0x1C: {  // GetVariable
      std::string name = toString(pop());
      push(getVariable(f, name));
      return true;
    }
    case 0x1D: {  // SetVariable
      Value v = pop();
      std::string name = toString(pop());
      setVariable(f, name, v);
      return true;
    }
    case 0x3C: {  // DefineLocal
      Value v = pop();
      std::string name = toString(pop());
      if (f.callee)
        defineLocal(f, name, v);
      else
        setVariable(f, name, v);
      return true;
    }
    case 0x41: {  // DefineLocal2
      std::string name = toString(pop());
      if (f.callee) {
        for (ScopeNode* n = f.scope.get(); n; n = n->parent.get()) {
          if (n->with || !n->obj) continue;
          if (!n->obj->props.find(name, caseSensitive())) n->obj->props.insert(name, caseSensitive());
          break;
        }
      } else {
        Object* t = f.target ? f.target : clipObject(root_);
        if (name.find_first_of(":/.") != std::string::npos) {
          // A path names the variable of another timeline.
          if (getVariable(f, name).isUndefined()) setVariable(f, name, Value());
        } else if (!hasProperty(t, name)) {
          set(t, name, Value());
        }
      }
      return true;
    }
    case 0x3A: {  // Delete
      std::string name = toString(pop());
      Object* o = toObject(pop());
      push(Value(o ? deleteProperty(o, name) : false));
      return true;
    }
    case 0x3B: {  // Delete2
      std::string name = toString(pop());
      bool done = false;
      for (ScopeNode* n = f.scope.get(); n && !done; n = n->parent.get()) {
        if (n->obj && n->obj->props.find(name, caseSensitive())) {
          push(Value(deleteProperty(n->obj, name)));
          done = true;
        }
      }
      if (!done) push(Value(false));
      return true;
    }
    case 0x3D: {  // CallFunction
      std::string name = toString(pop());
      std::vector<Value> args = popArgs(*this);
      // The function runs on the object of the scope chain it was found on.
      Object* holder = nullptr;
      Value fn = getVariable(f, name, &holder);
      if (Object* o = fn.obj(); o && o->kind == Kind::Super) {
        // super(): the constructor the class extends, on this object.
        push(callSuperConstructor(o, std::move(args)));
        return true;
      }
      if (!fn.obj() || !fn.o->isFunction()) {
        push(Value());
        return true;
      }
      Value self = holder ? Value(holder) : f.target ? Value(f.target) : Value(clipObject(root_));
      push(callPlain(fn, self, std::move(args)));
      return true;
    }
    case 0x52: {  // CallMethod
      Value nameV = pop();
      Value obj = pop();
      std::vector<Value> args = popArgs(*this);
      std::string name = nameV.isUndefined() ? std::string() : toString(nameV);
      if (name.empty()) {
        if (Object* o = obj.obj(); o && o->kind == Kind::Super) {
          push(callSuperConstructor(o, std::move(args)));
        } else {
          push(call(obj, Value(), std::move(args)));
        }
        return true;
      }
      if (obj.isNullish()) {
        push(Value());
        return true;
      }
      push(callMethodFound(obj, name, std::move(args)));
      return true;
    }
    case 0x4E: {  // GetMember
      Value name = pop();
      Value obj = pop();
      push(getMember(obj, toString(name)));
      return true;
    }
    case 0x4F: {  // SetMember
      Value v = pop();
      Value name = pop();
      Value obj = pop();
      if (Object* o = obj.obj()) set(o, toString(name), v);
      return true;
    }
    case 0x42: {  // InitArray
      // A count out of the int range takes nothing off the stack and makes nothing.
      if (!countInRange(*this)) return true;
      std::vector<Value> items = popArgs(*this);
      Object* a = newArray(items);
      // A literal is made by whatever the global Array is now: a replaced one gives its
      // prototype, a deleted one none.
      const Value ctor = get(global, "Array");
      Object* c = ctor.obj();
      if (c != arrayCtor) setProto(a, c ? get(c, "prototype").obj() : nullptr);
      if (c) define(a, "constructor", ctor, kDontEnum | kDontDelete);
      push(Value(a));
      return true;
    }
    case 0x43: {  // InitObject
      if (!countInRange(*this)) return true;
      double n = toNumber(pop());
      size_t count = std::isfinite(n) && n > 0 ? (size_t)std::min(n, (double)stack.size()) : 0;
      Object* o = newObject();
      if (objectCtor) define(o, "constructor", Value(objectCtor), kDontEnum | kDontDelete);
      for (size_t i = 0; i < count; ++i) {
        Value v = pop();
        std::string name = toString(pop());
        set(o, name, v);
      }
      push(Value(o));
      return true;
    }
    case 0x40: {  // NewObject
      std::string name = toString(pop());
      std::vector<Value> args = popArgs(*this);
      Value ctor = getVariable(f, name);
      if (!ctor.obj() || !ctor.o->isFunction()) {
        push(Value());
        return true;
      }
      push(construct(ctor, std::move(args)));
      return true;
    }
    case 0x53: {  // NewMethod
      Value nameV = pop();
      Value obj = pop();
      std::vector<Value> args = popArgs(*this);
      std::string name = nameV.isUndefined() ? std::string() : toString(nameV);
      Value ctor = name.empty() ? obj : getMember(obj, name);
      if (!ctor.obj() || !ctor.o->isFunction()) {
        push(Value());
        return true;
      }
      push(construct(ctor, std::move(args)));
      return true;
    }
    case 0x46:
    case 0x55: {  // Enumerate, Enumerate2
      Value target;
      if (op == 0x46)
        target = getVariable(f, toString(pop()));
      else
        target = pop();
      // The end marker is undefined (a for-in loop compares it with null loosely).
      push(Value());
      if (Object* o = target.obj()) {
        std::vector<std::string> names = enumerate(o);
        for (auto it = names.rbegin(); it != names.rend(); ++it) push(Value(*it));
      }
      return true;
    }
    case 0x54: {  // InstanceOf
      Value ctor = pop();
      Value obj = pop();
      // A primitive is an instance of nothing (and is not wrapped); a primitive class is.
      Object* o = obj.obj();
      push(Value(o ? instanceOf(o, toObject(ctor)) : false));
      return true;
    }
    case 0x69: {  // Extends
      Value super = pop();
      Value sub = pop();
      Object* sc = super.obj();
      Object* sb = sub.obj();
      if (!sc || !sb) return true;
      Object* proto = newObject(get(sc, "prototype").obj());
      define(proto, "__constructor__", super, kDontEnum);
      if (version_ <= 5) define(proto, "constructor", super, kDontEnum);
      set(sb, "prototype", Value(proto));
      return true;
    }
    case 0x2B: {  // CastOp
      Value obj = pop();
      Value ctor = pop();
      // The value is wrapped first (a primitive never passes), then the class.
      Object* o = toObject(obj);
      if (!obj.isObject()) o = nullptr;
      push(o && instanceOf(o, toObject(ctor)) ? obj : Value::null());
      return true;
    }
    case 0x2C: {  // ImplementsOp
      Value ctor = pop();
      std::vector<Value> ifaces = popArgs(*this);
      Object* c = ctor.obj();
      if (!c) return true;
      Object* proto = get(c, "prototype").obj();
      if (!proto) return true;
      define(proto, "__implements__", Value(newArray(ifaces)), kDontEnum | kDontDelete);
      return true;
    }
    case 0x45: {  // TargetPath
      Value v = pop();
      Clip* c = toClip(v);
      push(c ? Value(clipPath(*c)) : Value());
      return true;
    }
    default: return false;
  }
}

}  // namespace flash::avm1
