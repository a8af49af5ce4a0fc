// The heap, its collector, budgets and the conversions between value types.
#include "flash/avm1/Vm.h"

#include <cmath>

#include "flash/DisplayList.h"
#include "flash/Movie.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

void ScriptHost::setPlaying(Clip& clip, bool on) { clip.playing = on; }

Vm::Vm(ScriptHost& host, const Movie& movie, TimelineEngine& engine, Clip& root, const Limits& limits)
    : host_(host), movie_(movie), engine_(engine), root_(root), limits_(limits), version_(movie.version) {
  // Movies older than SWF 4 run as SWF 4, so every version test sees at least 4.
  if (version_ < 4) version_ = 4;
  started_ = std::chrono::steady_clock::now();
  installGlobals(*this);
}

// Every object newObject made and collect has not freed is deleted here.
Vm::~Vm() {
  for (Object* o : heap_) delete o;
}

// Each distinct message reaches the host once; once more than 200 are stored, new ones are dropped
// without a search.
void Vm::warnOnce(const std::string& m) {
  if (warned_.size() > 200) return;
  for (auto& w : warned_)
    if (w == m) return;
  warned_.push_back(m);
  host_.warn(m);
}

void Vm::resetBudget() {
  actions_ = 0;
  halted_ = false;
  started_ = std::chrono::steady_clock::now();
}

// After a halt every further action throws at once until resetBudget. The clock is read only every
// 1024 actions (at 1024, 2048, ...), so a time overrun is noticed up to 1023 actions late.
void Vm::checkBudget() {
  if (halted_) throw ScriptHalt{""};
  ++actions_;
  if (actions_ > limits_.maxActionsPerTick) {
    halted_ = true;
    warnOnce("too many actions in one frame: the rest are skipped");
    throw ScriptHalt{"actions"};
  }
  if ((actions_ & 1023) == 0) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
    if (ms > (long long)limits_.maxScriptMillis) {
      halted_ = true;
      warnOnce("a script ran too long and was ended");
      throw ScriptHalt{"time"};
    }
  }
}

// An empty stack pops undefined rather than failing.
Value Vm::pop() {
  if (stack.empty()) return {};
  Value v = std::move(stack.back());
  stack.pop_back();
  return v;
}

void Vm::push(Value v) {
  // The stack holds at most 2^20 (1,048,576) values.
  if (stack.size() >= (1u << 20)) {
    halted_ = true;
    warnOnce("script stack overflow: the script was ended");
    throw ScriptHalt{"stack"};
  }
  stack.push_back(std::move(v));
}

// ---- Heap

Object* Vm::newObject(Object* proto) {
  // At the object limit a collection is tried only between scripts, since natives keep no roots;
  // inside a script the limit ends it at once.
  if (heap_.size() >= limits_.maxScriptObjects) {
    if (frames_.empty()) collect();
    if (heap_.size() >= limits_.maxScriptObjects) {
      halted_ = true;
      warnOnce("too many script objects: the script was ended");
      throw ScriptHalt{"objects"};
    }
  }
  Object* o = new Object();
  heap_.push_back(o);
  // With no proto given the object inherits from objectProto; before objectProto exists it gets no
  // __proto__ at all.
  if (proto || objectProto) setProto(o, proto ? proto : objectProto);
  return o;
}

Object* Vm::protoOf(Object* o) {
  Property* p = o->props.find("__proto__", caseSensitive());
  // A __proto__ that is an accessor, or holds no object, ends the chain.
  if (!p || p->accessor) return nullptr;
  // Version flags on __proto__ cut the chain by rules of their own: SWF 5 honours every
  // "from version N" flag, SWF 6 only the SWF 7 one, later versions none.
  const uint32_t f = p->flags;
  // For example a __proto__ flagged SWF 7 and up is cut for SWF 5 and 6, while one flagged SWF 6
  // and up is cut only below SWF 6.
  if (version_ < 6 && (f & (kOnlySwf6Up | kOnlySwf7Up | kOnlySwf8Up | kOnlySwf9Up | kOnlySwf10Up))) return nullptr;
  if (version_ == 6 && (f & kOnlySwf7Up)) return nullptr;
  return p->value.obj();
}

void Vm::setProto(Object* o, Object* proto) {
  Property& p = o->props.insert("__proto__", caseSensitive());
  p.value = Value(proto);
  // Setting the flags outright also clears any version flags an earlier __proto__ had.
  p.flags = kDontEnum | kDontDelete;
}

void Vm::markValue(const Value& v, std::vector<Object*>& work) {
  // An object is marked as it is queued, so each enters the work list once and cycles end.
  if (v.type == Type::Object && v.o && !v.o->marked) {
    v.o->marked = true;
    work.push_back(v.o);
  }
}

void Vm::markScope(const ScopePtr& s, std::vector<Object*>& work) {
  for (ScopeNode* n = s.get(); n; n = n->parent.get()) markValue(Value(n->obj), work);
}

void Vm::mark(Object* o, std::vector<Object*>& work) {
  for (const Property& p : o->props.all()) {
    markValue(p.value, work);
    if (p.getter) markValue(Value(p.getter), work);
    if (p.setter) markValue(Value(p.setter), work);
  }
  markScope(o->scope, work);
  if (o->baseClip) markValue(Value(o->baseClip), work);
  markValue(o->primitive, work);
  if (o->superProto) markValue(Value(o->superProto), work);
  if (o->superBase) markValue(Value(o->superBase), work);
  markValue(o->superThis, work);
  for (const Watch& w : o->watches) {
    markValue(Value(w.callback), work);
    markValue(w.data, work);
  }
  for (const Value& v : o->slots) markValue(v, work);
}

// Mark and sweep: roots are the built-in objects, the stack, global registers, live clips'
// objects, intervals, registered classes, loads, sockets and natives; whatever they reach
// survives.
void Vm::collect() {
  if (!frames_.empty()) return;  // only between scripts: natives keep no roots
  std::vector<Object*> work;
  for (Object* o : {global, objectProto, functionProto, arrayProto, stringProto, numberProto,
                    booleanProto, dateProto, clipProto, errorProto, objectCtor, arrayCtor, functionCtor,
                    keyObject, mouseObject, selectionObject, input.focus})
    if (o) markValue(Value(o), work);
  for (const Value& v : stack) markValue(v, work);
  for (const Value& v : globalRegs) markValue(v, work);
  for (auto it = clipObjects_.begin(); it != clipObjects_.end();) {
    // A clip object whose clip is gone leaves the map and is no root, so it is freed unless
    // something else still reaches it.
    if (it->second->clipAlive.expired()) {
      it = clipObjects_.erase(it);
      continue;
    }
    markValue(Value(it->second), work);
    ++it;
  }
  for (const Interval& i : intervals) {
    markValue(i.fn, work);
    for (const Value& v : i.args) markValue(v, work);
  }
  for (auto& [k, v] : registeredClasses) markValue(Value(v), work);
  for (auto& [id, l] : loads) {
    markValue(l.target, work);
    markValue(l.owner, work);
  }
  for (const OpenSocket& s : sockets) markValue(s.socket, work);
  for (const LoadInit& l : loadInits) {
    markValue(l.target, work);
    markValue(l.owner, work);
  }
  for (auto& [k, v] : natives_) markValue(Value(v), work);
  while (!work.empty()) {
    Object* o = work.back();
    work.pop_back();
    mark(o, work);
  }
  // Survivors are compacted in order and unmarked for the next cycle; lastLive_ sets endOfFrame's
  // next threshold.
  size_t keep = 0;
  for (Object* o : heap_) {
    if (o->marked) {
      o->marked = false;
      heap_[keep++] = o;
    } else {
      delete o;
    }
  }
  heap_.resize(keep);
  lastLive_ = keep;
}

void Vm::endOfFrame() {
  stack.clear();
  // Collects once the heap exceeds both twice the last survivor count and 20000: 15000 survivors
  // means a collection above 30000 objects, 5000 one above 20000.
  if (heap_.size() > std::max<size_t>(lastLive_ * 2, 20000)) collect();
}

// ---- Conversions

std::string Vm::toString(const Value& v) {
  // Undefined converts to "" before SWF 7; booleans read "1"/"0" when the innermost running frame
  // is SWF 4, whatever the movie's version, and "true"/"false" outside any script.
  switch (v.type) {
    case Type::Undefined: return version_ >= 7 ? "undefined" : "";
    case Type::Null: return "null";
    case Type::Bool:
      if (!frames_.empty() && frames_.back()->version <= 4) return v.b ? "1" : "0";
      return v.b ? "true" : "false";
    case Type::Number: return numberToString(v.n);
    case Type::String: return v.s;
    case Type::Object: {
      Object* o = v.o;
      // A removed clip converts to "".
      if (o->kind == Kind::Clip) {
        Clip* c = o->liveClip();
        return c ? clipPath(*c) : "";
      }
      // A String object is its text; others ask toString and take only a string from it.
      if (o->kind == Kind::String) return o->primitive.s;
      // A toString that returns anything but a string leaves the fixed "[type Object]" or "[type
      // Function]".
      Value r = callMethod(v, "toString", {});
      if (r.type == Type::String) return r.s;
      return o->isFunction() || o->kind == Kind::Super ? "[type Function]" : "[type Object]";
    }
  }
  return "";
}

std::string Vm::traceString(const Value& v) {
  if (v.type == Type::Undefined) return "undefined";
  return toString(v);
}

double Vm::toNumber(const Value& v) {
  switch (v.type) {
    case Type::Undefined:
    // Undefined and null are 0 before SWF 7 and NaN from it.
    case Type::Null: return version_ >= 7 ? NAN : 0;
    case Type::Bool: return v.b ? 1 : 0;
    case Type::Number: return v.n;
    case Type::String: return stringToNumber(v.s, version_);
    case Type::Object: {
      // A clip is no number, whatever its valueOf says.
      if (v.o->kind == Kind::Clip) return version_ <= 4 ? 0 : NAN;
      Value r = callMethod(v, "valueOf", {});
      // A valueOf returning an object gives 0 in SWF 4 and NaN later; any other result is
      // converted again, so "12" gives 12.
      if (r.type == Type::Object) return version_ <= 4 ? 0 : NAN;
      return toNumber(r);
    }
  }
  return NAN;
}

bool Vm::toBool(const Value& v) {
  switch (v.type) {
    case Type::Undefined:
    case Type::Null: return false;
    case Type::Bool: return v.b;
    case Type::Number: return !std::isnan(v.n) && v.n != 0;
    case Type::String: {
      // Before SWF 7 a string is true only when it parses to a nonzero number: "0" and "abc" are
      // false, "2" true; from SWF 7 any nonempty string, "0" included, is true.
      if (version_ >= 7) return !v.s.empty();
      double d = stringToNumber(v.s, version_);
      return !std::isnan(d) && d != 0;
    }
    case Type::Object: return true;
  }
  return false;
}

Value Vm::toPrimitive(const Value& v, bool preferString) {
  if (v.type != Type::Object) return v;
  // Movie clips are primitive values to the player.
  if (v.o->kind == Kind::Clip) return v;
  // Dates from SWF 6 convert through toString even when no string is asked for.
  if (preferString || (v.o->kind == Kind::Date && version_ >= 6)) return callMethod(v, "toString", {});
  // Only valueOf is asked; an object it returns stays an object (a number NaN, or its
  // toString once a string operand asks for one).
  return callMethod(v, "valueOf", {});
}

Object* Vm::wrapPrimitive(const Value& v, Object* proto, Kind kind) {
  Object* o = newObject(proto);
  o->kind = kind;
  o->primitive = v;
  if (kind == Kind::String) defineStringLength(*this, o);
  // The links depend on version: SWF 4 and 5 get constructor, SWF 6 both, SWF 7 on only
  // __constructor__; none when the prototype's constructor is no object.
  if (Value ctor = get(proto, "constructor"); ctor.obj()) {
    if (version_ >= 6) define(o, "__constructor__", ctor, kDontEnum);
    if (version_ <= 6) define(o, "constructor", ctor, kDontEnum);
  }
  return o;
}

Object* Vm::toObject(const Value& v) {
  switch (v.type) {
    case Type::Undefined:
    case Type::Null: return nullptr;
    case Type::Object: return v.o;
    // Primitives are wrapped by the class the global name stands for now; while that is
    // still the built-in one, as its constructor would, without running script.
    case Type::Bool: return wrapByGlobal(v, "Boolean", booleanProto, Kind::Boolean, nativeById(107, 2));
    case Type::Number: return wrapByGlobal(v, "Number", numberProto, Kind::Number, nativeById(106, 2));
    case Type::String: return wrapByGlobal(v, "String", stringProto, Kind::String, nativeById(251, 0));
  }
  return nullptr;
}

Object* Vm::wrapByGlobal(const Value& v, const char* name, Object* proto, Kind kind, Object* builtin) {
  Object* holder = nullptr;
  Property* p = findProperty(global, name, &holder);
  // A global that is absent, or still holds the built-in constructor as a plain value, wraps
  // directly and runs no script.
  if (!p || (!p->accessor && builtin && p->value.obj() == builtin)) return wrapPrimitive(v, proto, kind);
  // Replaced: its getter answers (never __resolve), and the result must be a constructor.
  Value ctor = p->value;
  if (p->accessor) {
    if (!p->getter) return nullptr;
    Object* getter = p->getter;
    SpecialCall g(*this, holder, name);
    // When the recursion guard refuses, the getter is skipped and the accessor's stored value is
    // taken as the constructor.
    if (g.ok) ctor = call(Value(getter), Value(global), {});
  }
  Object* c = ctor.obj();
  // A replacement that is no function, or a native other than the built-in without
  // nativeConstruct, gives null; so does a construct result that is no object.
  if (!c || !c->isFunction() || (c->native && c != builtin && !c->nativeConstruct)) return nullptr;
  return construct(ctor, {v}).obj();
}

std::string Vm::typeOf(const Value& v) {
  switch (v.type) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Bool: return "boolean";
    case Type::Number: return "number";
    case Type::String: return "string";
    case Type::Object:
      if (v.o->kind == Kind::Clip) {
        Clip* c = v.o->liveClip();
        // A removed clip still reports movieclip.
        if (!c) return "movieclip";
        // Text fields and buttons are objects to typeof; only sprites are movie clips.
        Instance* inst = clipInstance(*c);
        const bool other = inst && inst->character &&
                           (inst->character->kind == CharKind::EditText || inst->character->kind == CharKind::Button);
        return other ? "object" : "movieclip";
      }
      if (v.o->isFunction()) return "function";
      return "object";
  }
  return "undefined";
}

}  // namespace flash::avm1
