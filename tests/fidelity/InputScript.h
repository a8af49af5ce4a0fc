// Scripted input of the Ruffle suite (input.json): mouse, keyboard and text events fed to a
// player between ticks. After each tick the harness plays events up to the next Wait (a
// Wait ends the batch of that tick); the movie's first frame counts as the first tick.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace flash {
class Player;
}

namespace fidelity {

struct InputEvent {
  enum Kind : uint8_t {
    Wait,
    MouseMove,
    MouseDown,
    MouseUp,
    KeyDown,
    KeyUp,
    TextInput,
    TextControl,
    Clipboard,
    FocusLost,  // the window lost the keyboard
    MouseWheel,
    Other  // known to the suite but meaningless here (window focus gained, pixel scrolls)
  } kind = Other;
  double x = 0, y = 0;   // stage pixels (a wheel's: where the pointer last went)
  bool leftButton = true;
  int wheelLines = 0;    // notches, positive up
  int keyCode = 0;       // as Key.getCode reports it
  uint32_t ascii = 0;    // as Key.getAscii reports it
  uint32_t codepoint = 0;
  std::string text;      // clipboard text, or the TextControl command name
};

// False with `error` set when the text is not an event list.
bool parseInputScript(const std::string& json, std::vector<InputEvent>& out, std::string* error);

// Plays events from `next` until a Wait (consumed) or the end.
void playInputBatch(flash::Player& player, const std::vector<InputEvent>& events, size_t& next);

}  // namespace fidelity
