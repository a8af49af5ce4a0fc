#include "flash/avm1/Focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flash/DisplayList.h"
#include "flash/HitTest.h"
#include "flash/Movie.h"
#include "flash/avm1/Vm.h"
#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

bool isButton(Clip& clip) {
  Instance* inst = clipInstance(clip);
  return inst && inst->character && inst->character->kind == CharKind::Button;
}

// A clip acts as a button once it has a mouse handler property: its presence counts, even
// when it holds no function.
bool buttonMode(Vm& vm, Object* o) {
  for (const char* m : {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut",
                        "onDragOver", "onDragOut"})
    if (vm.findProperty(o, m)) return true;
  return false;
}

// A stored flag, or nothing when scripts never set it.
std::optional<bool> flag(Vm& vm, Object* o, const char* name) {
  Property* p = vm.findProperty(o, name);
  if (!p || p->accessor || p->value.isUndefined()) return std::nullopt;
  return vm.toBool(p->value);
}

// A clip given a tabIndex joins the order without being asked to.
bool hasTabIndex(Vm& vm, Object* o) {
  Property* p = vm.findProperty(o, "tabIndex");
  return p && !p->accessor && !p->value.isUndefined();
}

bool inputField(Vm& vm, Clip& clip) {
  Value type;
  return textFieldGet(vm, clip, "type", type) && vm.toString(type) == "input";
}

bool tabEnabled(Vm& vm, Clip& clip) {
  Object* o = vm.clipObject(clip);
  // A field the user cannot type into is never a tab stop, whatever its flags say.
  if (isTextField(clip) && !inputField(vm, clip)) return false;
  if (auto set = flag(vm, o, "tabEnabled")) return *set;
  if (isTextField(clip)) return true;
  if (isButton(clip)) return true;
  return hasTabIndex(vm, o) || buttonMode(vm, o);
}

struct Candidate {
  Clip* clip;
  double x, y;
  int64_t tabIndex;
  bool hasIndex;
  size_t order;
};

void collect(Vm& vm, Clip& clip, std::vector<Candidate>& out, int depth) {
  if (depth > 64) return;
  for (auto& [d, inst] : clip.list) {
    if (!inst->clip || inst->unloading || !inst->place.visible) continue;
    Clip& c = *inst->clip;
    const bool field = isTextField(c), button = isButton(c);
    if (!field && !button && !c.timeline) continue;
    Object* o = vm.clipObject(c);
    if (tabEnabled(vm, c)) {
      RectF r = clipBounds(c, clipWorldMatrix(c));
      // The player places in whole twips; rounding keeps float noise from splitting a row.
      Candidate k{&c, std::round(r.xmin), std::round(r.ymin), 0, false, out.size()};
      Property* p = vm.findProperty(o, "tabIndex");
      if (p && !p->accessor && !p->value.isNullish()) {
        // Kept as a 32-bit integer; -1 stands for none.
        const int32_t i = toInt32(vm.toNumber(p->value));
        if (i != -1) {
          k.hasIndex = true;
          k.tabIndex = i;
        }
      }
      out.push_back(k);
    }
    if (c.timeline && !button && flag(vm, o, "tabChildren").value_or(true)) collect(vm, c, out, depth + 1);
  }
}

}  // namespace

Object* focusedObject(Vm& vm) {
  Object* f = vm.input.focus;
  if (f && !f->liveClip()) vm.input.focus = f = nullptr;
  return f;
}

bool focusable(Vm& vm, Clip& clip) {
  if (&clip == &vm.root() || !clip.parent) return false;
  if (isTextField(clip) || isButton(clip)) return true;
  Object* o = vm.clipObject(clip);
  if (auto fe = flag(vm, o, "focusEnabled"); fe && *fe) return true;
  if (auto te = flag(vm, o, "tabEnabled"); te && *te) return true;
  return hasTabIndex(vm, o) || buttonMode(vm, o);
}

bool setFocus(Vm& vm, Object* obj, FocusBy by) {
  Object* old = focusedObject(vm);
  Clip* target = nullptr;
  if (obj) {
    target = obj->liveClip();
    if (!target || !focusable(vm, *target)) return false;
  }
  // The highlight moves even when the focus stays: the object rolls out and over again.
  if (by == FocusBy::Script || by == FocusBy::Tab) {
    vm.input.keyHighlight = true;
    vm.host().highlight(target, by == FocusBy::Tab);
  } else if (by == FocusBy::Lost && old) {
    vm.input.keyHighlight = false;
    vm.host().highlight(nullptr, true);
  } else {
    vm.input.keyHighlight = false;
  }
  if (obj == old) return true;
  const Value oldV = old ? Value(old) : Value::null(), newV = obj ? Value(obj) : Value::null();
  // The old object still holds the focus while it hears it is losing it.
  if (old) vm.callMethodIfAny(old, "onKillFocus", {newV});
  vm.input.focus = obj;
  if (obj) vm.callMethodIfAny(obj, "onSetFocus", {oldV});
  vm.callMethodIfAny(vm.selectionObject, "broadcastMessage", {Value("onSetFocus"), oldV, newV});
  return true;
}

std::vector<Clip*> tabOrder(Vm& vm) {
  std::vector<Candidate> all;
  // The root's tabChildren rules the whole stage, as any clip's rules its own children.
  if (flag(vm, vm.clipObject(vm.root()), "tabChildren").value_or(true)) collect(vm, vm.root(), all, 0);
  const bool custom = std::any_of(all.begin(), all.end(), [](const Candidate& c) { return c.hasIndex; });
  if (custom) {
    std::erase_if(all, [](const Candidate& c) { return !c.hasIndex; });
    std::stable_sort(all.begin(), all.end(),
                     [](const Candidate& a, const Candidate& b) { return a.tabIndex < b.tabIndex; });
  } else {
    std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
      if (a.y != b.y) return a.y < b.y;
      return a.x < b.x;
    });
    // Objects whose corners meet share one stop: the first of them in display order.
    all.erase(std::unique(all.begin(), all.end(),
                          [](const Candidate& a, const Candidate& b) { return a.x == b.x && a.y == b.y; }),
              all.end());
  }
  std::vector<Clip*> out;
  for (const Candidate& c : all) out.push_back(c.clip);
  return out;
}

void tabStep(Vm& vm, bool backwards) {
  std::vector<Clip*> order = tabOrder(vm);
  if (order.empty()) return;
  Object* f = focusedObject(vm);
  Clip* now = f ? f->liveClip() : nullptr;
  auto it = std::find(order.begin(), order.end(), now);
  size_t next;
  if (it == order.end())
    next = backwards ? order.size() - 1 : 0;
  else {
    size_t i = (size_t)(it - order.begin());
    next = backwards ? (i + order.size() - 1) % order.size() : (i + 1) % order.size();
  }
  setFocus(vm, vm.clipObject(*order[next]), FocusBy::Tab);
}

void dropFocusWithin(Vm& vm, Clip& clip, bool quietly) {
  Object* f = focusedObject(vm);
  if (!f) return;
  int depth = 0;
  for (Clip* c = f->liveClip(); c && depth < 256; c = c->parent, ++depth)
    if (c == &clip) {
      if (quietly)
        vm.input.focus = nullptr;
      else
        setFocus(vm, nullptr, FocusBy::Removed);
      return;
    }
}

bool handlesMouse(Vm& vm, Clip& clip) { return buttonMode(vm, vm.clipObject(clip)); }

namespace {
void clickIn(Vm& vm, Clip& clip, const Matrix& m, PointF p, Clip*& best, int depth) {
  if (depth > 64) return;
  for (auto& [d, inst] : clip.list) {
    if (!inst->clip || inst->unloading || !inst->place.visible || inst->place.clipDepth) continue;
    Clip& c = *inst->clip;
    const Matrix world = m * inst->place.matrix;
    if (isTextField(c)) {
      RectF r = clipBounds(c, world);
      if (p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax) best = &c;
    } else if (isButton(c)) {
      if (buttonContains(vm.movie(), *static_cast<const ButtonChar*>(inst->character), world, p)) best = &c;
    } else if (c.timeline) {
      if (handlesMouse(vm, c)) {
        if (liveClipContains(vm.movie(), c, world, p)) best = &c;
      } else {
        clickIn(vm, c, world, p, best, depth + 1);
      }
    }
  }
}
}  // namespace

Clip* clickTargetAt(Vm& vm, float x, float y) {
  Clip* best = nullptr;
  clickIn(vm, vm.root(), Matrix{}, PointF{x, y}, best, 0);
  return best;
}

bool takesFocusOnClick(Vm& vm, Clip& clip) {
  if (!isTextField(clip)) return false;
  Value selectable;
  return textFieldGet(vm, clip, "selectable", selectable) && vm.toBool(selectable);
}

}  // namespace flash::avm1
