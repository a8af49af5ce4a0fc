/*
 * Finds the topmost button under the pointer and moves buttons between their up, over and down
 * states as the mouse moves, presses and releases. pick walks the display tree in drawing order
 * and returns a ButtonRef. update compares that result with hover_ and pressed_ and emits
 * transitions through change, which shows the new state on real buttons and appends an event.
 * down_, pressedOver_ and highlighted_ persist between calls. A key press instead searches from
 * the top for a button whose action waits on that key code.
 */
#include "flash/Buttons.h"

#include "flash/HitTest.h"

namespace flash {

namespace {

// Single bits, tested against each button record's states mask when the engine shows a state.
constexpr uint8_t kUp = 1, kOver = 2, kDown = 4;

// Returns a button only when the instance also has a clip, which showButtonState and refTo both
// need.
const ButtonChar* asButton(const Instance& inst) {
  if (!inst.character || inst.character->kind != CharKind::Button || !inst.clip) return nullptr;
  return static_cast<const ButtonChar*>(inst.character);
}

// Ties the ref to the clip's alive token, so ButtonRef::valid turns false once the clip is
// destroyed; inst.clip must be non-null.
ButtonRef refTo(Instance& inst) { return {&inst, inst.clip->alive}; }

// Visits buttons in drawing order, so the last one that holds the point is the topmost.
void pickIn(const Movie& movie, Clip& clip, const Matrix& m, PointF p,
            const std::function<bool(Clip&)>& clipTakesMouse, ButtonRef& best) {
  if (clip.nesting > movie.limits.maxNesting) return;
  for (auto& [depth, inst] : clip.list) {
    // Masks (clipDepth set) are never hit-tested, and neither are their contents.
    if (!inst->place.visible || inst->place.clipDepth || inst->unloading) continue;
    Matrix world = m * inst->place.matrix;
    if (const ButtonChar* b = asButton(*inst)) {
      // A button's hit shapes are characters of the movie it belongs to.
      const Movie& own = clip.movie ? *clip.movie : movie;
      if (buttonContains(own, *b, world, p)) best = refTo(*inst);
    } else if (inst->clip && inst->clip->timeline) {
      // A clip that takes the mouse is hit as a whole and its children are not searched, so a
      // button inside it cannot be picked.
      if (clipTakesMouse && clipTakesMouse(*inst->clip)) {
        if (liveClipContains(movie, *inst->clip, world, p)) best = refTo(*inst);
      } else {
        // Later hits overwrite best, so a child of a later sibling beats earlier siblings.
        pickIn(movie, *inst->clip, world, p, clipTakesMouse, best);
      }
    }
  }
}

// One button takes a key: the topmost that waits for it, so the search runs from the top.
bool keyIn(const Movie& movie, Clip& clip, int code, std::vector<ButtonEvent>& out) {
  if (clip.nesting > movie.limits.maxNesting) return false;
  // Highest depth first; the first match ends the whole search.
  for (auto it = clip.list.rbegin(); it != clip.list.rend(); ++it) {
    Instance& inst = *it->second;
    if (inst.unloading) continue;
    if (const ButtonChar* b = asButton(inst)) {
      for (const ButtonAction& a : b->actions) {
        // Only the first matching action is reported, with condition 0 and the key set.
        if (ButtonCondition::keyCode(a.conditions) == code) {
          out.push_back({refTo(inst), 0, code});
          return true;
        }
      }
    } else if (inst.clip && keyIn(movie, *inst.clip, code, out)) {
      return true;
    }
  }
  return false;
}

}  // namespace

ButtonRef ButtonTracker::pick(Clip& root, PointF p) const {
  ButtonRef best;
  pickIn(movie_, root, Matrix{}, p, clipTakesMouse, best);
  return best;
}

bool ButtonTracker::isMenu(const ButtonRef& b) const {
  // For clips, an unset clipTracksAsMenu means push-button tracking.
  if (!b.valid()) return false;
  if (const ButtonChar* button = asButton(*b.button)) return button->trackAsMenu;
  return b.button->clip && clipTracksAsMenu && clipTracksAsMenu(*b.button->clip);
}

bool ButtonTracker::overButton() const { return pressed_.valid() ? pressedOver_ : hover_.valid(); }

void ButtonTracker::change(const ButtonRef& b, uint8_t state, uint16_t condition,
                           std::vector<ButtonEvent>& out) {
  // Clips get the event only; their visible state is left to their scripts.
  if (!b.valid()) return;
  if (asButton(*b.button)) engine_.showButtonState(*b.button, state);
  out.push_back({b, condition, 0});
}

void ButtonTracker::update(const ButtonRef& now, std::vector<ButtonEvent>& out) {
  // While a push button is held, no other button gets events.
  if (pressed_.valid()) {
    // A pressed push button keeps the mouse to itself until the release.
    bool over = now.is(pressed_);
    if (over != pressedOver_) {
      pressedOver_ = over;
      if (over)
        change(pressed_, kDown, ButtonCondition::OutDownToOverDown, out);
      else
        change(pressed_, kOver, ButtonCondition::OverDownToOutDown, out);
    }
    hover_ = over ? pressed_ : ButtonRef{};
    return;
  }
  // Drops a pressed ref whose clip has gone.
  pressed_ = {};
  // is() is false when both refs are invalid, so nothing-to-nothing falls through and ends at the
  // validity check below.
  if (now.is(hover_)) return;
  if (hover_.valid()) {
    // Leaving with the mouse down sends a menu item drag-off but a push button a plain roll-out.
    if (down_ && isMenu(hover_))
      change(hover_, kUp, ButtonCondition::OverDownToIdle, out);
    else
      change(hover_, kUp, ButtonCondition::OverUpToIdle, out);
  }
  hover_ = {};
  if (!now.valid()) return;
  if (!down_) {
    change(now, kOver, ButtonCondition::IdleToOverUp, out);
    hover_ = now;
  } else if (isMenu(now)) {
    change(now, kDown, ButtonCondition::IdleToOverDown, out);
    hover_ = now;
  }
  // A push button reached with the mouse already down (pressed elsewhere) stays up; it
  // rolls over once the mouse is released.
}

void ButtonTracker::mouseMove(Clip& root, PointF p, std::vector<ButtonEvent>& out) {
  // The keyboard's highlight stays until the pointer goes somewhere else.
  if (highlighted_ && pointer_ && pointer_->x == p.x && pointer_->y == p.y) return;
  highlighted_ = false;
  pointer_ = p;
  update(pick(root, p), out);
}

void ButtonTracker::mouseDown(Clip& root, PointF p, std::vector<ButtonEvent>& out) {
  highlighted_ = false;
  pointer_ = p;
  update(pick(root, p), out);
  // A repeated down without an up changes nothing more.
  if (down_) return;
  down_ = true;
  if (!hover_.valid()) return;
  // Menu items are not captured, so they keep tracking the pointer freely.
  if (!isMenu(hover_)) {
    pressed_ = hover_;
    pressedOver_ = true;
  }
  change(hover_, kDown, ButtonCondition::OverUpToOverDown, out);
}

void ButtonTracker::mouseUp(Clip& root, PointF p, std::vector<ButtonEvent>& out) {
  highlighted_ = false;
  pointer_ = p;
  // Runs update before down_ is cleared, so while a button is still held only it reacts.
  update(pick(root, p), out);
  if (!down_) return;
  down_ = false;
  if (pressed_.valid()) {
    ButtonRef released = pressed_;
    pressed_ = {};
    if (pressedOver_) {
      change(released, kOver, ButtonCondition::OverDownToOverUp, out);
      hover_ = released;
    } else {
      change(released, kUp, ButtonCondition::OutDownToIdle, out);
      hover_ = {};
    }
  } else if (hover_.valid() && hover_.button->buttonState == kDown) {
    change(hover_, kOver, ButtonCondition::OverDownToOverUp, out);
  }
  pressedOver_ = false;
  // Picks again with the capture gone. After a release outside, the button now under the pointer
  // rolls over here.
  update(pick(root, p), out);
}

void ButtonTracker::leave(std::vector<ButtonEvent>& out) {
  highlighted_ = false;
  pointer_.reset();
  update(ButtonRef{}, out);
}

void ButtonTracker::highlight(const ButtonRef& target, std::vector<ButtonEvent>& out) {
  // A button held down keeps the mouse to itself.
  if (pressed_.valid()) return;
  if (hover_.valid()) change(hover_, kUp, ButtonCondition::OverUpToIdle, out);
  hover_ = {};
  highlighted_ = true;
  if (!target.valid() || !target.button->clip) return;
  // An edit field has a clip but no timeline, so it is not highlighted; the old hover has still
  // been rolled out.
  if (!asButton(*target.button) && !target.button->clip->timeline) return;
  change(target, kOver, ButtonCondition::IdleToOverUp, out);
  hover_ = target;
}

void ButtonTracker::keyPress(Clip& root, int code, std::vector<ButtonEvent>& out) {
  // The key event changes no button state.
  keyIn(movie_, root, code, out);
}

}  // namespace flash
