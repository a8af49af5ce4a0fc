// Keyboard focus: which button, clip or text field gets the keys, how it moves (scripts,
// Tab) and the events a move sends: the old object's onKillFocus, the new one's
// onSetFocus, then Selection's listeners.
#pragma once
#include <vector>

namespace flash {
struct Clip;
}

namespace flash::avm1 {

class Vm;
struct Object;

// The focused object, or null (a removed one counts as none).
Object* focusedObject(Vm& vm);
// Whether scripts may give `clip` the focus.
bool focusable(Vm& vm, Clip& clip);
// Moves the focus to `obj` (a clip's object, or null for none). False when `obj` cannot
// take it.
bool setFocus(Vm& vm, Object* obj);
// What Tab visits, in order: objects with a tabIndex by that index when any has one,
// otherwise every tab-enabled object by its place on the stage, top row first.
std::vector<Clip*> tabOrder(Vm& vm);
// Tab (or Shift+Tab): the focus moves to the next (previous) object of the order.
void tabStep(Vm& vm, bool backwards);

}  // namespace flash::avm1
