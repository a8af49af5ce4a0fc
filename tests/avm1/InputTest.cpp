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
  swftest::MovieW m;
  m.version = 8;
  m.add(swftest::tag(12, a.bytes()));
  m.frame();
  Lines sink;
  flash::Hosts hosts;
  hosts.trace = &sink;
  flash::Player p(hosts);
  if (!p.load(m.build())) return {"<load failed>"};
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
  swftest::MovieW m;
  m.version = 8;
  m.add(swftest::tag(12, a.bytes()));
  m.frame();
  Lines sink;
  flash::Hosts hosts;
  hosts.trace = &sink;
  flash::Player p(hosts);
  ASSERT_TRUE(p.load(m.build()));
  p.KeyDown(65, 'a');
  p.KeyUp(65, 'a');
  p.KeyDown(37);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"65 97 true", "65 97 false", "37 0 false"}));
  EXPECT_FALSE(p.KeyDown(300)) << "codes past 255 are no keys";
}
