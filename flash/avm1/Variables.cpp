// Variables through the scope chain, and target paths in slash and dot syntax.
#include "flash/DisplayList.h"
#include "flash/avm1/Vm.h"

namespace flash::avm1 {

namespace {

// A slash or colon always ends a path segment; a dot does only when `dots` is set, which
// resolvePathValue sets from SWF 5 on.
bool isSep(char c, bool dots) { return c == '/' || c == ':' || (dots && c == '.'); }

// Splits "path:var" / "path.var" at the variable. False when the name holds no path.
bool splitVariable(const std::string& name, int version, std::string& path, std::string& var) {
  // The last colon wins in every version: "/a/b:c:d" gives path "/a/b:c" and variable "d".
  size_t colon = name.rfind(':');
  if (colon != std::string::npos) {
    path = name.substr(0, colon);
    var = name.substr(colon + 1);
    return true;
  }
  // Only the last dot is tried: "a.b.c" splits into "a.b" and "c", but a doubled dot, a slash
  // anywhere after it, or a leading dot (".x") means no split at all.
  if (version >= 5) {
    for (size_t i = name.size(); i-- > 0;) {
      if (name[i] != '.') continue;
      bool dotdot = (i > 0 && name[i - 1] == '.') || (i + 1 < name.size() && name[i + 1] == '.');
      if (dotdot) break;
      if (name.find('/', i) != std::string::npos) break;
      if (i == 0) break;
      path = name.substr(0, i);
      var = name.substr(i + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

// Steps from `start` (the root clip's object when null) through each segment; a segment that reads
// no object, a `..` from a clip with no parent, or more than 256 passes makes the whole path
// undefined.
Value Vm::resolvePathValue(Frame& f, Object* start, const std::string& path) {
  if (!start) start = clipObject(root_);
  Object* rootObj = clipObject(rootFor(start->liveClip()));
  Value cur(start);
  if (path.empty()) return cur;
  const bool dots = f.version >= 5;
  size_t i = 0;
  bool first = true;
  if (path[0] == '/') {
    cur = Value(rootObj);
    i = 1;
    first = false;
  }
  int guard = 0;
  while (i < path.size()) {
    if (++guard > 256) return {};
    // `..` counts only as a whole segment, ended by the string's end, a slash or a colon; it moves
    // to the parent clip and skips the separator after it.
    if (path.compare(i, 2, "..") == 0 && (i + 2 == path.size() || isSep(path[i + 2], false))) {
      Clip* c = toClip(cur);
      if (!c || !c->parent) return {};
      cur = Value(clipObject(*c->parent));
      i += 2;
      if (i < path.size()) ++i;
      first = false;
      continue;
    }
    size_t j = i;
    while (j < path.size() && !isSep(path[j], dots)) ++j;
    std::string seg = path.substr(i, j - i);
    i = j < path.size() ? j + 1 : j;
    if (seg.empty()) continue;
    Value v;
    // Only the first segment may name `this` or fall back to a variable in scope, and only when
    // the current object has no such member.
    if (first) {
      if (sameName(seg, "this", caseSensitive())) {
        v = f.thisVal;
      } else {
        v = getMember(cur, seg);
        if (v.isUndefined()) v = getVariable(f, seg);
      }
    } else {
      v = getMember(cur, seg);
    }
    first = false;
    if (!v.isObject()) return {};
    cur = v;
  }
  return cur;
}

Clip* Vm::resolvePath(Clip* base, const std::string& path, Frame* f) {
  Frame tmp;
  tmp.version = version_;
  Frame& fr = f ? *f : tmp;
  Object* start = base ? clipObject(*base) : nullptr;
  return toClip(resolvePathValue(fr, start, path));
}

// Tries, in order: a path with a variable, a plain slash path, `this`, `_global`, the scope chain
// from innermost out, `_root` and `_levelN`; `holder` gets the object a found variable lives on.
Value Vm::getVariable(Frame& f, const std::string& name, Object** holder) {
  std::string path, var;
  if (splitVariable(name, f.version, path, var)) {
    Value o = resolvePathValue(f, f.target, path);
    if (holder) *holder = o.obj();
    return o.isObject() ? getMember(o, var) : Value();
  }
  // A slash with no variable to split off makes the name a target path, so "/a/b" reads clip b
  // itself.
  if (name.find('/') != std::string::npos) return resolvePathValue(f, f.target, name);
  const bool cs = caseSensitive();
  if (sameName(name, "this", cs)) {
    // A function that preloads or suppresses `this` has no variable of that name: SWF 6
    // and later movies get the timeline it runs on instead, older ones nothing.
    if (f.callee && f.callee->code && f.callee->code->df2 && (f.callee->code->flags & 0x0003))
      return f.version >= 6 && f.base ? Value(f.base) : Value();
    return f.thisVal;
  }
  if (f.version >= 6 && sameName(name, "_global", cs)) return Value(global);
  for (ScopeNode* n = f.scope.get(); n; n = n->parent.get()) {
    if (!n->obj) continue;
    // SWF 4 code sees no globals (NaN and Infinity read as undefined there).
    if (n->obj == global && f.version < 5) continue;
    if (hasProperty(n->obj, name)) {
      if (holder) *holder = n->obj;
      return get(n->obj, name);
    }
    // An object of a with block answers misses through its __resolve.
    if (n->with && n->obj->kind != Kind::Clip)
      if (Value fn = get(n->obj, "__resolve"); fn.obj() && fn.o->isFunction()) {
        if (holder) *holder = n->obj;
        return get(n->obj, name);
      }
  }
  // These answer only after every scope misses, so a variable named _root or _level0 shadows them;
  // a missing level reads undefined.
  if (sameName(name, "_root", cs)) return Value(clipObject(rootFor(f.base ? f.base->liveClip() : nullptr)));
  if (int n = levelNumber(name); n >= 0) {
    Clip* level = levelClip(n);
    return level ? Value(clipObject(*level)) : Value();
  }
  return {};
}

void Vm::setVariable(Frame& f, const std::string& name, const Value& v) {
  std::string path, var;
  if (splitVariable(name, f.version, path, var)) {
    Value o = resolvePathValue(f, f.target, path);
    if (o.isObject()) set(o.o, var, v);
    return;
  }
  // The first scope that has the name takes it; otherwise the innermost timeline does.
  ScopeNode* last = nullptr;
  // The walk stops at global or at a scope with no object, so a plain assignment never writes a
  // global; `last` ends as the outermost scope passed.
  for (ScopeNode* n = f.scope.get(); n; n = n->parent.get()) {
    if (!n->obj || n->obj == global) break;
    if (hasProperty(n->obj, name)) {
      set(n->obj, name, v);
      return;
    }
    last = n;
  }
  // On a miss a function's store goes to that outermost scope and other code's to the current
  // target; each falls back to the other, and finally to the root clip.
  Object* t = f.target ? f.target : nullptr;
  if (!t && last) t = last->obj;
  if (f.callee && last) t = last->obj;
  if (!t) t = clipObject(root_);
  set(t, name, v);
}

// Only the innermost scope that is not a with block takes the name; with no such scope nothing is
// defined. On a clip the store goes through set so watchers see it.
void Vm::defineLocal(Frame& f, const std::string& name, const Value& v) {
  for (ScopeNode* n = f.scope.get(); n; n = n->parent.get()) {
    if (n->with || !n->obj) continue;
    Property& p = n->obj->props.insert(name, caseSensitive());
    if (n->obj->kind == Kind::Clip) {
      set(n->obj, name, v);
      return;
    }
    p.value = v;
    return;
  }
}

void Vm::setTarget(Frame& f, Object* target) {
  f.target = target;
  if (f.callee) return;
  // Outside a function the chain is rebuilt as open with blocks over the new timeline over global;
  // inside one only the target changes.
  auto g = std::make_shared<ScopeNode>();
  g->obj = global;
  auto t = std::make_shared<ScopeNode>();
  t->obj = target ? target : clipObject(root_);
  t->parent = g;
  // Open `with` scopes stay above the new timeline.
  std::vector<ScopePtr> withs;
  for (ScopePtr n = f.scope; n && n->with; n = n->parent) withs.push_back(n);
  ScopePtr top = t;
  for (auto it = withs.rbegin(); it != withs.rend(); ++it) {
    // The with nodes are copied rather than relinked, so anything sharing the old chain keeps its
    // parents; walking them in reverse keeps the innermost on top.
    auto w = std::make_shared<ScopeNode>(**it);
    w->parent = top;
    top = w;
  }
  f.scope = top;
}

}  // namespace flash::avm1
