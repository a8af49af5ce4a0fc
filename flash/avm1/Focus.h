// Keyboard focus: which button, clip or text field gets the keys, how it moves (scripts,
// Tab) and the events a move sends: the old object's onKillFocus, the new one's
// onSetFocus, then Selection's listeners.
#pragma once
#include <cstdint>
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
// How the focus moved: it decides what else moves with it.
enum class FocusBy : uint8_t {
  Script,    // Selection.setFocus: the highlight follows, its roll events wait in the queue
  Tab,       // the highlight follows at once, before the focus events
  Mouse,     // a click: the pointer keeps the rolled-over place
  Lost,      // the window lost the keyboard: the highlighted object rolls out first
  Removed,   // the focused object left the stage
};
// Moves the focus to `obj` (a clip's object, or null for none). False when `obj` cannot
// take it.
bool setFocus(Vm& vm, Object* obj, FocusBy by = FocusBy::Script);
// `clip` is leaving the stage: the focus held by it or anything inside it goes to none,
// with the focus events unless `quietly`.
void dropFocusWithin(Vm& vm, Clip& clip, bool quietly = false);
// Whether a click on `clip` gives it the focus: a text field the user can select.
bool takesFocusOnClick(Vm& vm, Clip& clip);
// Whether the clip's scripts handle the mouse (a handler property of any value), so that it
// acts as a button.
bool handlesMouse(Vm& vm, Clip& clip);
// The topmost object a click at the stage point (twips) lands on: a text field, a button,
// or a clip acting as one; null for none.
Clip* clickTargetAt(Vm& vm, float x, float y);
// What Tab visits, in order: objects with a tabIndex by that index when any has one,
// otherwise every tab-enabled object by its place on the stage, top row first.
std::vector<Clip*> tabOrder(Vm& vm);
// Tab (or Shift+Tab): the focus moves to the next (previous) object of the order.
void tabStep(Vm& vm, bool backwards);

}  // namespace flash::avm1
