// Buttons and input: the state machine through hit tests, the hand cursor, hit areas through
// transforms, key conditions, button actions and the window-to-stage mapping.
#include <gtest/gtest.h>

#include <sstream>

#include "ActionWriter.h"
#include "HostFakes.h"
#include "flash/Player.h"

using namespace flash;
using namespace swftest;

namespace {

// Each state draws a 1000-twip square of its own colour, so a state can be identified by which of
// these four character ids is on show.
constexpr uint16_t kUpShape = 1, kOverShape = 2, kDownShape = 3, kHitShape = 4;
// kIn lies 500 twips inside the push button at (2000,2000), kMenu lies inside the menu button at
// (5000,2000), and kOut lies outside both.
const PointF kIn{2500, 2500}, kOut{100, 100}, kMenu{5500, 2500};

// Concatenates the four rectangle definitions into one byte run, so a single add() defines every
// state shape.
Bytes shapes() {
  Bytes b;
  for (auto t : {defineRect(kUpShape, {0, 1000, 0, 1000}, {255, 0, 0, 255}),
                 defineRect(kOverShape, {0, 1000, 0, 1000}, {0, 255, 0, 255}),
                 defineRect(kDownShape, {0, 1000, 0, 1000}, {0, 0, 255, 255}),
                 defineRect(kHitShape, {0, 1000, 0, 1000}, {0, 0, 0, 255})})
    b.insert(b.end(), t.begin(), t.end());
  return b;
}

// Record flags 1, 2, 4 and 8 select the up, over, down and hit states, with one shape each. `hit`
// lets a caller give the hit area its own shape.
std::vector<ButtonRec> fourStates(uint16_t hit = kHitShape) {
  return {{1, kUpShape}, {2, kOverShape}, {4, kDownShape}, {8, hit}};
}

// Every transition reports itself as an fscommand named after it.
std::vector<std::pair<uint16_t, Bytes>> reportingConditions(const std::string& prefix) {
  // Bits 0x001 to 0x100 are the nine transition conditions. Each one gets its own action list, so
  // a single transition adds exactly one entry to the host's call log.
  const std::pair<uint16_t, const char*> names[] = {
      {0x001, "over"},           {0x002, "out"},      {0x004, "press"},
      {0x008, "release"},        {0x010, "dragOut"},  {0x020, "dragOver"},
      {0x040, "releaseOutside"}, {0x080, "dragOnto"}, {0x100, "dragOff"}};
  std::vector<std::pair<uint16_t, Bytes>> out;
  for (auto [bit, name] : names)
    out.push_back({bit, actions({aGetURL("FSCommand:" + prefix + name, "")})});
  return out;
}

// A push button at (2000,2000) and a menu button at (5000,2000), each 1000 twips square.
Bytes twoButtons() {
  MovieW m;
  m.add(shapes());
  // false gives a push button, which keeps the mouse while pressed. Its events carry no prefix.
  m.add(defineButton2(10, false, fourStates(), reportingConditions("")));
  // true gives a menu button, which responds to drags onto it. The "m-" prefix keeps its events
  // apart from the push button's.
  m.add(defineButton2(11, true, fourStates(), reportingConditions("m-")));
  // Depths 1 and 2 are the keys that shown() and the tests use to find each button.
  m.add(place({.depth = 1, .character = 10, .matrix = Matrix::translate(2000, 2000)}));
  m.add(place({.depth = 2, .character = 11, .matrix = Matrix::translate(5000, 2000)}));
  m.frame();
  return m.build();
}

// The character a button at root depth `depth` shows.
int shown(const Player& p, int depth) {
  // Scans the display-list dump for the line that starts with "depth=N " and reads char= from the
  // line after it, the button's shown child. Returns -1 when the depth is absent or that line has
  // no char=.
  std::istringstream lines(p.DisplayListForTest(2));
  // The trailing space keeps depth=1 from matching depth=10 and the like.
  std::string line, want = "depth=" + std::to_string(depth) + " ";
  bool found = false;
  while (std::getline(lines, line)) {
    if (found) {
      size_t at = line.find("char=");
      return at == std::string::npos ? -1 : std::stoi(line.substr(at + 5));
    }
    // rfind(want, 0) == 0 is a starts-with test, so only a line beginning with the depth matches.
    found = line.rfind(want, 0) == 0;
  }
  return -1;
}

// Builds the expected host log for commands sent with an empty argument, e.g. {"over"} gives {"fs
// over|"}.
std::vector<std::string> fs(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (auto n : names) out.push_back(std::string("fs ") + n + "|");
  return out;
}

struct Op {
  char kind;  // 'm' move, 'd' down, 'u' up
  PointF at;
};

// Feeds the events in order and ignores their return values. The tests check the resulting state
// afterwards.
void apply(Player& p, const std::vector<Op>& ops) {
  for (const Op& o : ops) {
    if (o.kind == 'm') p.MouseMove(o.at);
    if (o.kind == 'd') p.MouseDown(o.at);
    if (o.kind == 'u') p.MouseUp(o.at);
  }
}

}  // namespace

// Each case starts from a freshly loaded movie with no earlier mouse state. Notable cases: a bare
// press first rolls over; a press begun outside and released over the button gives only "over"; a
// pressed push button ignores the menu button under the pointer; the menu button reports dragOnto
// and dragOff.
TEST(Buttons, StateMachineFollowsTheMouse) {
  struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<std::string> events;
    // Character ids shown by the buttons at depths 1 and 2, compared against shown().
    int push, menu;  // characters shown
    // Hand appears only while the pointer is over a hit area that the pointer is not captured away
    // from, as the drag-out cases show.
    Cursor cursor;
  } cases[] = {
      {"nothing yet", {}, {}, kUpShape, kUpShape, Cursor::Arrow},
      {"roll over", {{'m', kIn}}, fs({"over"}), kOverShape, kUpShape, Cursor::Hand},
      {"roll out",
       {{'m', kIn}, {'m', kOut}},
       fs({"over", "out"}),
       kUpShape,
       kUpShape,
       Cursor::Arrow},
      {"click",
       {{'m', kIn}, {'d', kIn}, {'u', kIn}},
       fs({"over", "press", "release"}),
       kOverShape,
       kUpShape,
       Cursor::Hand},
      {"press without a move first",
       {{'d', kIn}},
       fs({"over", "press"}),
       kDownShape,
       kUpShape,
       Cursor::Hand},
      {"drag out",
       {{'m', kIn}, {'d', kIn}, {'m', kOut}},
       fs({"over", "press", "dragOut"}),
       kOverShape,
       kUpShape,
       Cursor::Arrow},
      {"drag out and back",
       {{'m', kIn}, {'d', kIn}, {'m', kOut}, {'m', kIn}},
       fs({"over", "press", "dragOut", "dragOver"}),
       kDownShape,
       kUpShape,
       Cursor::Hand},
      {"release outside",
       {{'m', kIn}, {'d', kIn}, {'m', kOut}, {'u', kOut}},
       fs({"over", "press", "dragOut", "releaseOutside"}),
       kUpShape,
       kUpShape,
       Cursor::Arrow},
      {"pressed elsewhere, released over",
       {{'d', kOut}, {'m', kIn}, {'u', kIn}},
       fs({"over"}),
       kOverShape,
       kUpShape,
       Cursor::Hand},
      {"a pressed push button keeps the mouse",
       {{'m', kIn}, {'d', kIn}, {'m', kMenu}},
       fs({"over", "press", "dragOut"}),
       kOverShape,
       kUpShape,
       Cursor::Arrow},
      {"menu click",
       {{'m', kMenu}, {'d', kMenu}, {'u', kMenu}},
       fs({"m-over", "m-press", "m-release"}),
       kUpShape,
       kOverShape,
       Cursor::Hand},
      {"menu dragged onto",
       {{'d', kOut}, {'m', kMenu}},
       fs({"m-dragOnto"}),
       kUpShape,
       kDownShape,
       Cursor::Hand},
      {"menu dragged off",
       {{'d', kOut}, {'m', kMenu}, {'m', kOut}},
       fs({"m-dragOnto", "m-dragOff"}),
       kUpShape,
       kUpShape,
       Cursor::Arrow},
      {"menu released after a drag onto",
       {{'d', kOut}, {'m', kMenu}, {'u', kMenu}},
       fs({"m-dragOnto", "m-release"}),
       kUpShape,
       kOverShape,
       Cursor::Hand},
      {"from menu to push button, mouse up",
       {{'m', kMenu}, {'m', kIn}},
       fs({"m-over", "m-out", "over"}),
       kOverShape,
       kUpShape,
       Cursor::Hand},
  };
  // A new FakeHost and Player for each case keep the event logs and button states separate.
  for (const auto& c : cases) {
    FakeHost host;
    Player p(host.hosts());
    ASSERT_TRUE(p.load(twoButtons()));
    apply(p, c.ops);
    // Compares the whole ordered log, so missing, extra or reordered transitions all fail.
    EXPECT_EQ(host.calls, c.events) << c.name;
    EXPECT_EQ(shown(p, 1), c.push) << c.name;
    EXPECT_EQ(shown(p, 2), c.menu) << c.name;
    EXPECT_EQ(p.CursorShape(), c.cursor) << c.name;
  }
}

// Each input call returns true only when it caused a button transition.
TEST(Buttons, InputReportsWhetherTheMovieChanged) {
  Player p;
  ASSERT_TRUE(p.load(twoButtons()));
  // Nothing lies under kOut and nothing is pressed, so no change is reported.
  EXPECT_FALSE(p.MouseMove(kOut));
  EXPECT_TRUE(p.MouseMove(kIn));
  // (2600,2600) is still inside the same button, so no new transition happens.
  EXPECT_FALSE(p.MouseMove({2600, 2600})) << "still over the same button";
  EXPECT_TRUE(p.MouseDown(kIn));
  // Leaving the window while the button is held counts as dragging out, which is a change.
  EXPECT_TRUE(p.MouseLeave()) << "a held button is dragged out";
  EXPECT_EQ(p.CursorShape(), Cursor::Arrow);
  EXPECT_TRUE(p.MouseUp(kOut));
  // With the mouse released and nothing hovered, a second leave has nothing to change.
  EXPECT_FALSE(p.MouseLeave());
  // A player with no movie loaded reports no change and keeps the arrow cursor.
  Player empty;
  EXPECT_FALSE(empty.MouseMove(kIn));
  EXPECT_EQ(empty.CursorShape(), Cursor::Arrow);
}

// The hit bar is 1000 x 200 twips. Translated by (3000,1000) it covers x 3000..4000 and y
// 1000..1200, which the in and out points bracket.
TEST(Buttons, HitAreasThroughTransforms) {
  // A 1000 x 200 bar as the hit area.
  struct Case {
    const char* name;
    Matrix button;
    std::optional<Matrix> sprite;  // the button inside a sprite placed with this matrix
    std::vector<PointF> in, out;
  } cases[] = {
      {"translated",
       Matrix::translate(3000, 1000),
       {},
       {{3010, 1010}, {3990, 1190}},
       {{2990, 1010}, {3010, 1210}, {4010, 1100}}},
      // x' = -2y + 8000, y' = 2x + 4000: the bar stands upright, x 7600..8000, y 4000..6000.
      {"rotated and scaled",
       Matrix{0, 2, -2, 0, 8000, 4000},
       {},
       {{7800, 4100}, {7650, 5900}},
       {{8100, 5000}, {7800, 3900}, {7500, 5000}, {8500, 4100}}},
      {"inside a scaled sprite",
       Matrix::translate(1000, 0),
       Matrix{0.5f, 0, 0, 0.5f, 100, 100},
       {{620, 120}, {1080, 190}},
       {{1120, 150}, {580, 150}, {620, 220}}},
      {"collapsed to a line", Matrix{0, 0, 0, 0, 500, 500}, {}, {}, {{500, 500}}},
  };
  for (const auto& c : cases) {
    MovieW m;
    m.add(defineRect(1, {0, 1000, 0, 200}, {0, 0, 0, 255}));
    // Flags 0x0F make the bar every state, including the hit area.
    m.add(defineButton2(2, false, {{0x0F, 1}}, {}));
    // In the sprite case, button x 1000..2000 scaled by 0.5 plus 100 gives 600..1100, and y 0..200
    // gives 100..200. So (620,120) is in and (1120,150) is out.
    if (c.sprite) {
      m.add(sprite(3, 1, {place({.depth = 1, .character = 2, .matrix = c.button}), showFrame()}));
      m.add(place({.depth = 1, .character = 3, .matrix = *c.sprite}));
    } else {
      m.add(place({.depth = 1, .character = 2, .matrix = c.button}));
    }
    m.frame();
    Player p;
    ASSERT_TRUE(p.load(m.build())) << c.name;
    // Each move updates the hover state, and the cursor shows whether the point hit.
    for (PointF pt : c.in) {
      p.MouseMove(pt);
      EXPECT_EQ(p.CursorShape(), Cursor::Hand) << c.name << " at " << pt.x << "," << pt.y;
    }
    for (PointF pt : c.out) {
      p.MouseMove(pt);
      EXPECT_EQ(p.CursorShape(), Cursor::Arrow) << c.name << " at " << pt.x << "," << pt.y;
    }
  }
}

// The outline is a 1000 square whose right edge is a quadratic through control (2000,500) to
// (1000,1000). Its x is 1000 + 2000t(1 - t) at y = 1000t, peaking at 1500. The hole spans
// 300..700.
TEST(Buttons, HitAreaFollowsTheFillRule) {
  // A square with a square hole (the same fill on both outlines, even-odd), and a curved
  // edge bulging out to the right.
  ShapeW s(1, 0);
  s.style(std::make_pair(0, 0), std::nullopt, 1u, std::nullopt);
  // At y 100, t = 0.1, so the curve is at x 1180. That puts (1400,100) outside while (1400,500) is
  // inside the 1500 bulge.
  s.line(1000, 0).curve(1000, 500, -1000, 500).line(-1000, 0).line(0, -1000);
  s.style(std::make_pair(300, 300), std::nullopt, 1u, std::nullopt);
  s.line(400, 0).line(0, 400).line(-400, 0).line(0, -400);
  W shape;
  // Shape id 1 with bounds 0..2000 x 0..1000, one solid black fill, no line styles, and then the
  // records.
  shape.u16(1).rect({0, 2000, 0, 1000}).u8(1).u8(0).rgb({0, 0, 0, 255}).u8(0).raw(s.end());
  MovieW m;
  // Tag 2 is DefineShape.
  m.add(tag(2, shape.b));
  m.add(defineButton2(2, false, {{0x0F, 1}}, {}));
  m.add(place({.depth = 1, .character = 2}));
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  const std::pair<PointF, bool> points[] = {{{100, 100}, true},   {{500, 500}, false},
                                            {{1400, 500}, true},  {{1600, 500}, false},
                                            {{1400, 100}, false}, {{900, 950}, true}};
  // (500,500) falls in the hole and must miss under even-odd filling. (900,950) is inside the
  // square but outside the hole.
  for (auto [pt, in] : points) {
    p.MouseMove(pt);
    EXPECT_EQ(p.CursorShape(), in ? Cursor::Hand : Cursor::Arrow) << pt.x << "," << pt.y;
  }
}

// A DefineButton's actions run on release over the button. A press alone sends nothing and shows
// the down shape.
TEST(Buttons, DefineButtonRunsItsActionsOnRelease) {
  FakeHost host;
  MovieW m;
  m.add(shapes());
  m.add(defineButton(10, fourStates(), actions({aGetURL("FSCommand:clicked", "now")})));
  m.add(place({.depth = 1, .character = 10, .matrix = Matrix::translate(2000, 2000)}));
  m.frame();
  Player p(host.hosts());
  ASSERT_TRUE(p.load(m.build()));
  apply(p, {{'m', kIn}, {'d', kIn}});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(shown(p, 1), kDownShape);
  apply(p, {{'u', kIn}});
  EXPECT_EQ(host.calls, std::vector<std::string>{"fs clicked|now"});
  // Press, drag out, release outside: no click, so the log stays at one entry.
  apply(p, {{'d', kIn}, {'m', kOut}, {'u', kOut}});
  EXPECT_EQ(host.calls.size(), 1u) << "a release outside is no click";
}

// The key code sits in the condition bits from 9 up. 13 << 9 | 0x08 fires both for Enter and for a
// release.
TEST(Buttons, KeyConditions) {
  FakeHost host;
  MovieW m;
  m.add(shapes());
  m.add(defineButton2(10, false, fourStates(),
                      {{'a' << 9, actions({aGetURL("FSCommand:key-a", "")})},
                       {1 << 9, actions({aGetURL("FSCommand:key-left", "")})},
                       {13 << 9 | 0x08, actions({aGetURL("FSCommand:enter-or-release", "")})}}));
  m.add(place({.depth = 1, .character = 10, .matrix = Matrix::translate(2000, 2000)}));
  m.frame();
  Player p(host.hosts());
  ASSERT_TRUE(p.load(m.build()));
  // 'a' matches 'a' << 9 exactly and reports the change. 'b' and 'A' match nothing.
  EXPECT_TRUE(p.CharInput('a'));
  EXPECT_FALSE(p.CharInput('b'));
  EXPECT_FALSE(p.CharInput('A')) << "key codes match exactly";
  // Char 1 does not trigger the 1 << 9 condition. That condition is reached only through
  // KeyDown(Key::Left).
  EXPECT_FALSE(p.CharInput(1)) << "control characters are not key presses";
  EXPECT_TRUE(p.KeyDown(Key::Left));
  EXPECT_FALSE(p.KeyDown(Key::Right));
  // Enter produces code 13, which fires the combined Enter-or-release condition.
  EXPECT_TRUE(p.KeyDown(Key::Enter));
  EXPECT_EQ(host.calls, fs({"key-a", "key-left", "enter-or-release"}));
}

// Depths 1 and 3 hold button 10, which waits for 'a'. Depth 2 holds button 11, which waits for 'a'
// and 'b'. 'a' goes only to depth 3, logged "lower", and 'b' goes only to button 11.
TEST(Buttons, AKeySeveralButtonsWaitForGoesToTheTopmost) {
  FakeHost host;
  MovieW m;
  m.add(shapes());
  m.add(defineButton2(10, false, fourStates(), {{'a' << 9, actions({aGetURL("FSCommand:lower", "")})}}));
  m.add(defineButton2(11, false, fourStates(),
                      {{'a' << 9, actions({aGetURL("FSCommand:upper", "")})},
                       {'b' << 9, actions({aGetURL("FSCommand:upper-b", "")})}}));
  m.add(place({.depth = 1, .character = 10, .matrix = Matrix::translate(2000, 2000)}));
  m.add(place({.depth = 2, .character = 11, .matrix = Matrix::translate(6000, 2000)}));
  m.add(place({.depth = 3, .character = 10, .matrix = Matrix::translate(9000, 2000)}));
  m.frame();
  Player p(host.hosts());
  ASSERT_TRUE(p.load(m.build()));
  EXPECT_TRUE(p.CharInput('a'));
  EXPECT_TRUE(p.CharInput('b'));
  EXPECT_EQ(host.calls, fs({"lower", "upper-b"}))
      << "the topmost button waiting for the key takes it; one lower down takes a key only it waits for";
}

// Button 10 sits on the root and inside sprite 20, which is placed at (0,3000). The sprite copy
// therefore covers 2000..3000 x 5000..6000, where inKid lies.
TEST(Buttons, ActionsRunOnTheTimelineHoldingTheButton) {
  MovieW m;
  m.add(shapes());
  // Clicking sends the holding timeline to its frame 2 and stops it there.
  m.add(defineButton(10, fourStates(), actions({aGotoFrame(2), aStop})));
  m.add(sprite(20, 3,
               {place({.depth = 1, .character = 10, .matrix = Matrix::translate(2000, 2000)}),
                showFrame(), showFrame(), showFrame()}));
  m.add(place({.depth = 1, .character = 10, .matrix = Matrix::translate(2000, 2000)}));
  m.add(place({.depth = 2,
               .character = 20,
               .matrix = Matrix::translate(0, 3000),
               .name = std::string("kid")}));
  // Four root frames keep gotoFrame(2) within the root timeline.
  for (int f = 0; f < 4; ++f) m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  // The button in the sprite: the sprite stops at 2, the root keeps playing.
  PointF inKid{2500, 5500};
  // No tick is run, so the root stays at frame 0 while only the sprite is sent to frame 2 and
  // stopped.
  apply(p, {{'m', inKid}, {'d', inKid}, {'u', inKid}});
  EXPECT_TRUE(p.IsPlaying());
  EXPECT_EQ(p.FrameNum(), 0);
  EXPECT_NE(p.DisplayListForTest(2).find("name=kid frame=2"), std::string::npos);
  // The root's button: gotoAndStop on the root.
  apply(p, {{'m', kIn}, {'d', kIn}, {'u', kIn}});
  EXPECT_EQ(p.FrameNum(), 2);
  EXPECT_FALSE(p.IsPlaying());
}

// Pressing the button jumps the root to frame 1, which removes depth 1. The doAction stop keeps
// the root on frame 0 until then.
TEST(Buttons, AButtonRemovedByItsOwnActionsOrTheTimeline) {
  MovieW m;
  m.add(shapes());
  m.add(defineButton2(10, false, fourStates(), {{0x04, actions({aGotoFrame(1)})}}));
  m.add(place({.depth = 1, .character = 10, .matrix = Matrix::translate(2000, 2000)}));
  m.add(doAction({aStop}));
  m.frame();
  m.add(remove(1));
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  apply(p, {{'m', kIn}, {'d', kIn}});
  EXPECT_EQ(p.FrameNum(), 1) << "the press moved the timeline past the button";
  EXPECT_EQ(p.CursorShape(), Cursor::Arrow);
  // The button is gone, so moving back and releasing over its old area finds no hit.
  apply(p, {{'m', kOut}, {'m', kIn}, {'u', kIn}});
  EXPECT_EQ(p.CursorShape(), Cursor::Arrow);
  // The final tick runs with the pressed button already removed, and the test expects it to
  // finish.
  p.Tick();
}

// The button is placed only in the second frame, after the pointer has already come to rest on its
// area.
TEST(Buttons, AButtonAppearingUnderAStillPointerRollsOver) {
  FakeHost host;
  MovieW m;
  m.add(shapes());
  m.add(defineButton2(10, false, fourStates(), reportingConditions("")));
  m.frame();
  m.add(place({.depth = 1, .character = 10, .matrix = Matrix::translate(2000, 2000)}));
  m.add(doAction({aStop}));
  m.frame();
  Player p(host.hosts());
  ASSERT_TRUE(p.load(m.build()));
  p.MouseMove(kIn);
  EXPECT_EQ(p.CursorShape(), Cursor::Arrow);
  // The tick places the button under the still pointer, which logs "over" with no mouse event.
  p.Tick();
  EXPECT_EQ(host.calls, fs({"over"}));
  EXPECT_EQ(p.CursorShape(), Cursor::Hand);
}

// The 550 x 400 px stage is 11000 x 8000 twips. With zoom 0, pixel (0,0) maps to its centre (0.5 *
// 20, 0.5 * 20) = (10,10). A 1100 x 800 window has scale 2, so x 200 gives 200.5 / 2 * 20 = 2005.
TEST(Buttons, WindowPixelsToStage) {
  MovieW m;  // 550 x 400 px stage
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  struct Case {
    int x, y, w, h, zoom;
    PointF stage;
  } cases[] = {
      {0, 0, 550, 400, 0, {10, 10}},          {200, 100, 1100, 800, 0, {2005, 1005}},
      {10, 210, 550, 800, 0, {210, 210}},      // letterboxed: 200 px band above
      {275, 200, 550, 400, 50, {5505, 4005}},  // the centre stays where it is
      {0, 0, 550, 400, 50, {2755, 2005}},
  };
  for (const auto& c : cases) {
    View v;
    // With zoom 50, each pixel covers 10 twips around the stage centre. Pixel 0 gives 5500 + (0.5
    // - 275) * 10 = 2755 on x and 4000 + (0.5 - 200) * 10 = 2005 on y.
    v.zoomPercent = c.zoom;
    PointF s = p.WindowToStage(c.x, c.y, c.w, c.h, v);
    EXPECT_NEAR(s.x, c.stage.x, 0.5) << c.x << "," << c.y << " in " << c.w << "x" << c.h;
    EXPECT_NEAR(s.y, c.stage.y, 0.5) << c.x << "," << c.y << " in " << c.w << "x" << c.h;
  }
}
