// Keyboard input as scripts see it: Key state and listeners, and the focus moving along the
// tab order (automatic by place on the stage, or by tabIndex).
#include <gtest/gtest.h>

#include <optional>

#include "Assembler.h"

using namespace avm1test;

namespace {

// obj.name = value
Asm setMember(const std::string& obj, const std::string& name, PV value) {
  Asm a;
  a.getVar(obj).push({name, value}).op(0x4F);
  return a;
}

// obj.method(args...), its result dropped.
Asm call(const std::string& obj, const std::string& method, std::initializer_list<PV> args) {
  Asm a;
  std::vector<PV> rev(args);
  for (auto it = rev.rbegin(); it != rev.rend(); ++it) a.push({*it});
  a.push({(int)rev.size()}).getVar(obj).push({method}).op(0x52).op(0x17);
  return a;
}

// _root listens to `source`: `body` runs as its `event` method.
Asm listen(const std::string& source, const std::string& event, const Asm& body,
           const std::vector<std::string>& params = {}) {
  Asm a;
  a.getVar("_root").push({event}).function("", params, body).op(0x4F);
  a.getVar("_root").push({1}).getVar(source).push({"addListener"}).op(0x52).op(0x17);
  return a;
}

struct Clip {
  const char* path;  // "a" or "a.b": made with createEmptyMovieClip on its parent
  int x, y;
  std::optional<int> tabIndex;
  bool tabChildren = true;
  bool tabEnabled = true;  // false: left unset, so the player's default decides
};

// A movie whose frame 1 builds `clips` (each with a 10x10 square, tab-enabled) and traces
// every focus change; then `tabs` Tab presses (negative: Shift+Tab).
std::vector<std::string> tabThrough(const std::vector<Clip>& clips, int tabs, bool rootTabChildren) {
  Asm a;
  if (!rootTabChildren) a.append(setMember("_root", "tabChildren", false));
  int depth = 1;
  for (const Clip& c : clips) {
    std::string path = c.path, parent = "_root", name = path;
    if (auto dot = path.rfind('.'); dot != std::string::npos) {
      parent = path.substr(0, dot);
      name = path.substr(dot + 1);
    }
    a.append(call(parent, "createEmptyMovieClip", {name, depth++}));
    a.append(call(path, "beginFill", {0xFF0000}))
        .append(call(path, "moveTo", {0, 0}))
        .append(call(path, "lineTo", {10, 0}))
        .append(call(path, "lineTo", {10, 10}))
        .append(call(path, "lineTo", {0, 10}))
        .append(call(path, "endFill", {}));
    a.append(setMember(path, "_x", c.x)).append(setMember(path, "_y", c.y));
    if (c.tabEnabled) a.append(setMember(path, "tabEnabled", true));
    if (c.tabIndex) a.append(setMember(path, "tabIndex", *c.tabIndex));
    if (!c.tabChildren) a.append(setMember(path, "tabChildren", false));
  }
  Asm body;
  body.traceVar("n");
  a.append(listen("Selection", "onSetFocus", body, {"o", "n"}));
  ScriptedPlayer movie(a);
  if (!movie.loaded) return {"<load failed>"};
  flash::Player& p = *movie.player;
  Lines& sink = movie.sink;
  const bool back = tabs < 0;
  for (int i = 0; i < std::abs(tabs); ++i) {
    if (back) p.KeyDown(16);
    p.KeyDown(9, 9);
    p.KeyUp(9, 9);
    if (back) p.KeyUp(16);
  }
  return sink.lines;
}

}  // namespace

TEST(Input, TabMovesTheFocusInTheirOrder) {
  struct {
    const char* name;
    std::vector<Clip> clips;
    int tabs;
    std::vector<std::string> out;
    bool rootTabChildren = true;
  } cases[] = {
      {"rows top to bottom, each left to right, whatever the depths",
       {{"c", 100, 50}, {"a", 200, 10}, {"b", 10, 50}, {"d", 10, 10}},
       5,
       {"_level0.d", "_level0.a", "_level0.b", "_level0.c", "_level0.d"}},
      {"Shift+Tab goes back, from the last",
       {{"a", 10, 10}, {"b", 20, 10}, {"c", 30, 10}},
       -2,
       {"_level0.c", "_level0.b"}},
      {"tabIndex orders alone; -1 stands for none, others count as 32-bit integers",
       {{"a", 10, 10, 5}, {"b", 20, 10, -1}, {"c", 30, 10, -3}, {"d", 40, 10}, {"e", 50, 10, 0}},
       4,
       {"_level0.c", "_level0.e", "_level0.a", "_level0.c"}},
      {"children follow their place too, unless tabChildren is false",
       {{"p", 0, 0}, {"p.k", 5, 100}, {"q", 50, 50, std::nullopt, false}, {"q.k", 0, 0}},
       3,
       {"_level0.p", "_level0.q", "_level0.p.k"}},
      {"objects at one place share a stop: the first in display order keeps it",
       {{"a", 10, 10}, {"b", 10, 10}, {"c", 30, 10}, {"c.k", 0, 0}, {"d", 50, 10}},
       4,
       {"_level0.a", "_level0.c", "_level0.d", "_level0.a"}},
      {"a plain clip is no stop by default, one with a tabIndex is",
       {{"a", 10, 10, 2, true, false}, {"b", 20, 10, std::nullopt, true, false}, {"c", 30, 10, 1}},
       3,
       {"_level0.c", "_level0.a", "_level0.c"}},
      {"_root.tabChildren false leaves no stop at all", {{"a", 10, 10}, {"b", 20, 10}}, 2, {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(tabThrough(c.clips, c.tabs, c.rootTabChildren), c.out) << c.name;
}

TEST(Input, KeysReachListenersAndKeyState) {
  // Key listener traces code, ascii and whether the key is down at that moment.
  Asm trace;
  trace.push({0}).getVar("Key").push({"getCode"}).op(0x52);
  trace.push({" "}).op(0x47);
  trace.push({0}).getVar("Key").push({"getAscii"}).op(0x52).op(0x47);
  trace.push({" "}).op(0x47);
  trace.push({65, 1}).getVar("Key").push({"isDown"}).op(0x52).op(0x47).trace();
  Asm a;
  a.append(listen("Key", "onKeyDown", trace));
  a.append(listen("Key", "onKeyUp", trace));
  ScriptedPlayer movie(a);
  ASSERT_TRUE(movie.loaded);
  flash::Player& p = *movie.player;
  Lines& sink = movie.sink;
  p.KeyDown(65, 'a');
  p.KeyUp(65, 'a');
  p.KeyDown(37);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"65 97 true", "65 97 false", "37 0 false"}));
  EXPECT_FALSE(p.KeyDown(300)) << "codes past 255 are no keys";
}

namespace {

// What the user does after frame 1: Tab, a key (A), the pointer moving to (x, y) or
// clicking there, the window losing the keyboard.
struct Step {
  enum Kind { Tab, KeyA, Move, Click, WindowLost } kind;
  int x = 0, y = 0;
};

// Two 10x10 clips, a at (10,10) and b at (40,10), trace their roll, focus and key events
// as "a.onRollOver"...; an input field t sits at (100,100) 50x20; Selection's listener
// traces "focus" and the new focus. `script` runs at the end of frame 1.
std::vector<std::string> focusRun(const Asm& script, const std::vector<Step>& steps) {
  Asm a;
  int depth = 1;
  for (auto [name, x] : {std::pair<const char*, int>{"a", 10}, {"b", 40}}) {
    a.append(call("_root", "createEmptyMovieClip", {name, depth++}));
    a.append(call(name, "beginFill", {0xFF0000}))
        .append(call(name, "moveTo", {0, 0}))
        .append(call(name, "lineTo", {10, 0}))
        .append(call(name, "lineTo", {10, 10}))
        .append(call(name, "lineTo", {0, 10}))
        .append(call(name, "endFill", {}));
    a.append(setMember(name, "_x", x)).append(setMember(name, "_y", 10));
    a.append(setMember(name, "tabEnabled", true));
    for (const char* ev : {"onRollOver", "onRollOut", "onPress", "onRelease", "onKeyDown", "onSetFocus",
                           "onKillFocus"}) {
      Asm body;
      body.traceValue(std::string(name) + "." + ev);
      a.getVar(name).push({ev}).function("", {}, body).op(0x4F);
    }
  }
  a.append(call("_root", "createTextField", {"t", depth++, 100, 100, 50, 20}));
  a.append(setMember("t", "type", "input"));
  a.append(setMember("t", "tabEnabled", false));
  Asm focus;
  focus.push({"focus "}).getVar("n").op(0x21).trace();
  a.append(listen("Selection", "onSetFocus", focus, {"o", "n"}));
  a.append(script);
  ScriptedPlayer movie(a);
  if (!movie.loaded) return {"<load failed>"};
  flash::Player& p = *movie.player;
  Lines& sink = movie.sink;
  for (const Step& s : steps) {
    const flash::PointF at{s.x * 20.0f, s.y * 20.0f};
    switch (s.kind) {
      case Step::Tab:
        p.KeyDown(9, 9);
        p.KeyUp(9, 9);
        break;
      case Step::KeyA: p.KeyDown(65, 'a'); break;
      case Step::Move: p.MouseMove(at); break;
      case Step::Click:
        p.MouseDown(at);
        p.MouseUp(at);
        break;
      case Step::WindowLost: p.FocusLost(); break;
    }
  }
  return sink.lines;
}

}  // namespace

TEST(Input, FocusHighlightRollsObjectsOverAndOut) {
  Asm setA = call("Selection", "setFocus", {"a"});
  Asm setATwice;
  setATwice.append(setA).traceValue("script ends").append(setA);
  Asm setAThenRemove;
  setAThenRemove.append(setA).append(call("a", "removeMovieClip", {}));
  struct {
    const char* name;
    Asm script;
    std::vector<Step> steps;
    std::vector<std::string> out;
  } cases[] = {
      {"Tab: the focused object hears it; then the old object rolls out and the new one over, "
       "before the focus events",
       {},
       {{Step::Tab}, {Step::Tab}},
       {"a.onRollOver", "a.onSetFocus", "focus _level0.a", "a.onKeyDown", "a.onRollOut", "b.onRollOver", "a.onKillFocus",
        "b.onSetFocus", "focus _level0.b"}},
      {"a script: the focus events at once, the roll events after the script, again for the same object",
       setATwice,
       {},
       {"a.onSetFocus", "focus _level0.a", "script ends", "a.onRollOver", "a.onRollOut", "a.onRollOver"}},
      {"only the highlighted object hears keys; the pointer moving takes the highlight",
       setA,
       {{Step::KeyA}, {Step::Move, 200, 200}, {Step::KeyA}},
       {"a.onSetFocus", "focus _level0.a", "a.onRollOver", "a.onKeyDown", "a.onRollOut"}},
      {"the pointer staying on the highlighted object keeps it over",
       {},
       {{Step::Move, 15, 15}, {Step::Tab}, {Step::Move, 16, 16}, {Step::Move, 200, 200}},
       {"a.onRollOver", "a.onRollOut", "a.onRollOver", "a.onSetFocus", "focus _level0.a", "a.onRollOut"}},
      {"a clip with mouse handlers is pressed and released like a button",
       {},
       {{Step::Move, 45, 15}, {Step::Click, 45, 15}, {Step::Move, 200, 200}},
       {"b.onRollOver", "b.onPress", "b.onRelease", "b.onRollOut"}},
      {"a disabled clip answers no mouse",
       setMember("b", "enabled", false),
       {{Step::Move, 45, 15}, {Step::Click, 45, 15}, {Step::Move, 200, 200}},
       {}},
      {"a click gives the focus to a selectable field, elsewhere takes it away; clips keep none",
       {},
       {{Step::Click, 110, 110}, {Step::Click, 15, 15}, {Step::Click, 110, 110}, {Step::Click, 300, 300}},
       {"focus _level0.t", "focus null", "a.onRollOver", "a.onPress", "a.onRelease", "focus _level0.t",
        "a.onRollOut", "focus null"}},
      {"the window losing the keyboard rolls the highlighted object out, then takes the focus",
       {},
       {{Step::Tab}, {Step::WindowLost}, {Step::WindowLost}},
       {"a.onRollOver", "a.onSetFocus", "focus _level0.a", "a.onRollOut", "a.onKillFocus", "focus null"}},
      {"removing the focused clip takes the focus with it, its waiting roll events dropped",
       setAThenRemove,
       {{Step::Tab}},
       {"a.onSetFocus", "focus _level0.a", "a.onKillFocus", "focus null", "b.onRollOver", "b.onSetFocus",
        "focus _level0.b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(focusRun(c.script, c.steps), c.out) << c.name;
}

namespace {

struct Turn {
  int x, y;   // where the pointer is, stage pixels
  int lines;  // positive: up
};

// obj.name, left on the stack.
Asm member(const std::string& obj, const std::string& name) {
  Asm a;
  a.getVar(obj).push({name}).op(0x4E);
  return a;
}

// Fields t (at 10,10) and u (at 200,10), both 100x40 and multiline with six lines of text;
// `setup` runs after they are made. After each turn of the wheel a key press traces both
// fields' scroll.
std::vector<std::string> wheelRun(const Asm& setup, const std::vector<Turn>& turns) {
  Asm a;
  int depth = 1;
  for (auto [name, x] : {std::pair<const char*, int>{"t", 10}, {"u", 200}}) {
    a.append(call("_root", "createTextField", {name, depth++, x, 10, 100, 40}));
    a.append(setMember(name, "multiline", true));
    a.append(setMember(name, "text", "1\r2\r3\r4\r5\r6"));
  }
  a.append(setup);
  Asm show;
  show.append(member("t", "scroll")).push({" "}).op(0x47);
  show.append(member("u", "scroll")).op(0x47).trace();
  a.append(listen("Key", "onKeyDown", show));
  ScriptedPlayer movie(a);
  if (!movie.loaded) return {"<load failed>"};
  flash::Player& p = *movie.player;
  Lines& sink = movie.sink;
  for (const Turn& t : turns) {
    p.MouseWheel({t.x * 20.0f, t.y * 20.0f}, t.lines);
    p.KeyDown(65, 'a');
    p.KeyUp(65, 'a');
  }
  return sink.lines;
}

}  // namespace

TEST(Input, WheelScrollsTheTextFieldUnderThePointer) {
  Asm maxScroll;
  maxScroll.append(member("t", "maxscroll")).trace();
  Asm uOverT = setMember("u", "_x", 10);
  Asm disabled;
  disabled.append(member("t", "mouseWheelEnabled")).trace();
  disabled.append(setMember("t", "mouseWheelEnabled", 0));
  disabled.append(member("t", "mouseWheelEnabled")).trace();
  struct {
    const char* name;
    Asm setup;
    std::vector<Turn> turns;
    std::vector<std::string> out;
  } cases[] = {
      {"a notch down shows the next line, a notch up the one before",
       maxScroll,
       {{20, 20, -1}, {20, 20, -1}, {20, 20, 1}},
       {"4", "2 1", "3 1", "2 1"}},
      {"a turn of several lines moves that many, within the first line and maxscroll",
       {},
       {{20, 20, -2}, {20, 20, -100}, {20, 20, 2}, {20, 20, 100}},
       {"3 1", "4 1", "2 1", "1 1"}},
      {"only the field under the pointer moves; nothing does where there is none",
       {},
       {{210, 20, -1}, {150, 20, -1}, {20, 49, -1}, {20, 51, -1}},
       {"1 2", "1 2", "2 2", "2 2"}},
      {"of fields one over the other, only the topmost moves", uOverT, {{20, 20, -1}}, {"1 2"}},
      {"mouseWheelEnabled, on until a script turns it off, leaves the field to scripts",
       disabled,
       {{20, 20, -1}},
       {"true", "false", "1 1"}},
      {"a field scripts scrolled goes on from where they left it",
       setMember("t", "scroll", 3),
       {{20, 20, 1}},
       {"2 1"}},
      {"a field whose text fits has nothing to scroll",
       setMember("t", "text", "1\r2"),
       {{20, 20, -1}},
       {"1 1"}},
      {"a field that is not multiline scrolls too when its lines do not fit",
       setMember("t", "multiline", false),
       {{20, 20, -1}},
       {"2 1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(wheelRun(c.setup, c.turns), c.out) << c.name;
}
