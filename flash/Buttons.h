// Buttons under the mouse: finds the topmost button whose hit area holds the pointer, moves
// buttons between their up, over and down states as the mouse moves, presses and releases,
// and reports each transition with its condition so the player can run the button's actions.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "flash/DisplayList.h"
#include "flash/Movie.h"

namespace flash {

// DefineButton2 condition bits (DefineButton's actions are all OverDownToOverUp).
namespace ButtonCondition {
constexpr uint16_t IdleToOverUp = 0x0001;       // roll over
constexpr uint16_t OverUpToIdle = 0x0002;       // roll out
constexpr uint16_t OverUpToOverDown = 0x0004;   // press
constexpr uint16_t OverDownToOverUp = 0x0008;   // release
constexpr uint16_t OverDownToOutDown = 0x0010;  // drag out
constexpr uint16_t OutDownToOverDown = 0x0020;  // drag over
constexpr uint16_t OutDownToIdle = 0x0040;      // release outside
constexpr uint16_t IdleToOverDown = 0x0080;     // menu: drag onto
constexpr uint16_t OverDownToIdle = 0x0100;     // menu: drag off
// Bits 9..15 hold a key code: 1-19 for the special keys, 32-126 for characters.
constexpr int keyCode(uint16_t conditions) { return conditions >> 9; }
}  // namespace ButtonCondition

// A button instance held across display-list changes that may delete it.
struct ButtonRef {
  Instance* button = nullptr;
  std::weak_ptr<const bool> alive;
  bool valid() const { return button && !alive.expired(); }
  bool is(const ButtonRef& o) const { return valid() && o.valid() && button == o.button; }
};

// One transition: run the button's actions that match `condition` (a bit, or a key code
// when `key` is set).
struct ButtonEvent {
  ButtonRef ref;
  uint16_t condition = 0;
  int key = 0;
};

class ButtonTracker {
 public:
  ButtonTracker(const Movie& movie, TimelineEngine& engine) : movie_(movie), engine_(engine) {}

  // Positions are stage twips. Each appends the transitions to `out`.
  void mouseMove(Clip& root, PointF p, std::vector<ButtonEvent>& out);
  void mouseDown(Clip& root, PointF p, std::vector<ButtonEvent>& out);
  void mouseUp(Clip& root, PointF p, std::vector<ButtonEvent>& out);
  // The topmost button whose actions wait for this key code.
  void keyPress(Clip& root, int code, std::vector<ButtonEvent>& out);
  // The pointer left the movie: as a move onto nothing.
  void leave(std::vector<ButtonEvent>& out);
  // The keyboard focus highlights `target` (a button, or a clip; anything else counts as
  // nothing): it takes the rolled-over place from what held it, rolling that out and
  // `target` over, even when they are the same. It keeps the place until the pointer moves.
  void highlight(const ButtonRef& target, std::vector<ButtonEvent>& out);

  // The pointer is over a button it could press (the hand cursor shows).
  bool overButton() const;
  // The topmost button whose hit area holds `p`, or nothing.
  ButtonRef pick(Clip& root, PointF p) const;

  // Whether a clip acts as a button (its scripts handle the mouse): it then takes the
  // mouse over everything it draws, as a button over its hit area. Unset: clips never do.
  std::function<bool(Clip&)> clipTakesMouse;
  // Whether such a clip tracks as a menu item (trackAsMenu): it reacts to a pointer that
  // arrives or leaves with the button already down.
  std::function<bool(Clip&)> clipTracksAsMenu;

 private:
  void update(const ButtonRef& now, std::vector<ButtonEvent>& out);
  void change(const ButtonRef& b, uint8_t state, uint16_t condition, std::vector<ButtonEvent>& out);
  bool isMenu(const ButtonRef& b) const;

  const Movie& movie_;
  TimelineEngine& engine_;
  ButtonRef hover_;    // the button the pointer is over, as far as its states go
  ButtonRef pressed_;  // a push button pressed and held: it tracks the mouse until release
  bool pressedOver_ = false;
  bool down_ = false;
  bool highlighted_ = false;        // hover_ came from the keyboard focus
  std::optional<PointF> pointer_;  // where the pointer last was
};

}  // namespace flash
