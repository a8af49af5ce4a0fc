// Script-driven display: the drawing API and script masks, checked on rendered pixels.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "flash/render/Canvas.h"

using namespace avm1test;

namespace {

// obj.method(args...), its result dropped.
Asm call(const std::string& obj, const std::string& method, std::initializer_list<PV> args) {
  Asm a;
  std::vector<PV> rev(args);
  for (auto it = rev.rbegin(); it != rev.rend(); ++it) a.push({*it});
  a.push({(int)rev.size()}).getVar(obj).push({method}).op(0x52).op(0x17);
  return a;
}

// A filled rectangle drawn into `clip` (stage pixels).
Asm rect(const std::string& clip, int x0, int y0, int x1, int y1, int rgb) {
  Asm a;
  a.append(call(clip, "beginFill", {rgb}))
      .append(call(clip, "moveTo", {x0, y0}))
      .append(call(clip, "lineTo", {x1, y0}))
      .append(call(clip, "lineTo", {x1, y1}))
      .append(call(clip, "lineTo", {x0, y1}))
      .append(call(clip, "endFill", {}));
  return a;
}

// Plays `code` as frame 1 and returns the stage drawn at one pixel per stage pixel.
struct Picture {
  std::vector<uint32_t> px;
  int at(int x, int y) const { return (int)(px[(size_t)y * 550 + x] & 0xFFFFFF); }
};
Picture draw(const Asm& code, int version = 8) {
  swftest::MovieW m;
  m.version = version;
  m.add(swftest::tag(12, code.bytes()));
  m.frame();
  flash::Player p;
  EXPECT_TRUE(p.load(m.build()));
  Picture pic;
  pic.px.assign(550 * 400, 0);
  p.Render(flash::Surface{pic.px.data(), 550, 400, 550}, flash::View{});
  return pic;
}

constexpr int kRed = 0xFF0000, kWhite = 0xFFFFFF;

}  // namespace

TEST(Display, DrawingApiFillsAndClears) {
  Asm a;
  a.append(call("_root", "createEmptyMovieClip", {"a", 1})).append(rect("a", 10, 10, 60, 60, kRed));
  Picture pic = draw(a);
  EXPECT_EQ(pic.at(35, 35), kRed);
  EXPECT_EQ(pic.at(100, 100), kWhite);
  // The fill closes itself when it ends without coming back to its start.
  Asm open;
  open.append(call("_root", "createEmptyMovieClip", {"a", 1}))
      .append(call("a", "beginFill", {kRed}))
      .append(call("a", "moveTo", {10, 10}))
      .append(call("a", "lineTo", {60, 10}))
      .append(call("a", "lineTo", {60, 60}))
      .append(call("a", "endFill", {}));
  pic = draw(open);
  EXPECT_EQ(pic.at(50, 20), kRed);
  EXPECT_EQ(pic.at(20, 50), kWhite);
  // clear() takes everything away; SWF 5 has no drawing API at all.
  Asm cleared = a;
  cleared.append(call("a", "clear", {}));
  EXPECT_EQ(draw(cleared).at(35, 35), kWhite);
  Asm root = rect("_root", 10, 10, 60, 60, kRed);
  EXPECT_EQ(draw(root).at(35, 35), kRed);
  EXPECT_EQ(draw(root, 5).at(35, 35), kWhite);
}

TEST(Display, SetMaskShowsTheClipOnlyThroughTheMask) {
  Asm a;
  a.append(call("_root", "createEmptyMovieClip", {"a", 1}))
      .append(rect("a", 10, 10, 60, 60, kRed))
      .append(call("_root", "createEmptyMovieClip", {"m", 2}))
      .append(rect("m", 30, 30, 100, 100, 0x0000FF));
  Asm masked = a;
  masked.getVar("m").push({1}).getVar("a").push({"setMask"}).op(0x52).op(0x17);
  Picture pic = draw(masked);
  EXPECT_EQ(pic.at(20, 20), kWhite);  // outside the mask
  EXPECT_EQ(pic.at(45, 45), kRed);    // inside both
  EXPECT_EQ(pic.at(80, 80), kWhite);  // the mask itself is not drawn
  // setMask(null) shows both again.
  Asm unmasked = masked;
  unmasked.append(call("a", "setMask", {Null{}}));
  pic = draw(unmasked);
  EXPECT_EQ(pic.at(20, 20), kRed);
  EXPECT_EQ(pic.at(80, 80), 0x0000FF);
}

TEST(Display, TextFieldsAreObjectsWithTheirProperties) {
  Asm a;
  a.append(call("_root", "createTextField", {"t", 1, 10, 20, 100, 30}));
  a.getVar("t").push({"text", "hello"}).op(0x4F);  // t.text = "hello"
  a.getVar("t").push({"text"}).op(0x4E).trace();
  a.getVar("t").op(0x44).trace();  // typeof
  a.getVar("t").push({"_x"}).op(0x4E).trace();
  a.getVar("t").push({"_width"}).op(0x4E).trace();
  a.getVar("t").push({"border"}).op(0x4E).trace();
  a.getVar("t").push({"border", true}).op(0x4F);
  a.getVar("t").push({"border"}).op(0x4E).trace();
  a.getVar("t").push({"html"}).op(0x4E).trace();
  a.traceValue("end");
  std::vector<std::string> want{"hello", "object", "10", "100", "false", "true", "false", "end"};
  auto got = run(a, 8);
  EXPECT_EQ(got, want);
  // A background is drawn where the field is; SWF 5 makes no fields.
  Asm bg;
  bg.append(call("_root", "createTextField", {"t", 1, 10, 20, 100, 30}));
  bg.getVar("t").push({"background", true}).op(0x4F);
  bg.getVar("t").push({"backgroundColor", kRed}).op(0x4F);
  EXPECT_EQ(draw(bg).at(50, 30), kRed);
  EXPECT_EQ(draw(bg).at(50, 60), kWhite);
  EXPECT_EQ(draw(bg, 5).at(50, 30), kWhite);
}

TEST(Display, RemovedClipsRunOnUnloadAfterTheCurrentScriptThenGo) {
  Asm body;
  body.push({"unload "}).getVar("this").op(0x47).trace();
  Asm a;
  a.append(call("_root", "createEmptyMovieClip", {"a", 1}));
  a.function("f", {}, body);
  a.getVar("a").push({"onUnload"}).getVar("f").op(0x4F);
  a.append(call("a", "removeMovieClip", {}));
  a.traceValue("removed");
  a.getVar("a").trace();  // still there while it unloads
  // Frame 2 looks again: the clip is gone.
  Asm later;
  later.getVar("a").op(0x44).trace();
  swftest::MovieW m;
  m.add(swftest::tag(12, a.bytes()));
  m.frame();
  m.add(swftest::tag(12, later.bytes()));
  m.frame();
  Lines sink;
  flash::Hosts hosts;
  hosts.trace = &sink;
  flash::Player p(hosts);
  ASSERT_TRUE(p.load(m.build()));
  p.Tick();
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"removed", "_level0.a", "unload _level0.a", "undefined"}));
}

namespace {

// obj.method(args...) left on the stack.
Asm callValue(const std::string& obj, const std::string& method, std::initializer_list<PV> args) {
  Asm a;
  std::vector<PV> rev(args);
  for (auto it = rev.rbegin(); it != rev.rend(); ++it) a.push({*it});
  a.push({(int)rev.size()}).getVar(obj).push({method}).op(0x52);
  return a;
}

// obj.prop = value
Asm setProp(const std::string& obj, const std::string& prop, PV value) {
  Asm a;
  a.getVar(obj).push({prop, value}).op(0x4F);
  return a;
}

// A trace of obj.prop
Asm traceProp(const std::string& obj, const std::string& prop) {
  Asm a;
  a.getVar(obj).push({prop}).op(0x4E).trace();
  return a;
}

// PlaceObject2 of `id` at `depth` named `name`, with clip-event handlers (SWF 6+ layout).
swftest::Bytes placeWithEvents(uint16_t depth, uint16_t id, const std::string& name,
                               const std::vector<std::pair<uint32_t, Asm>>& handlers) {
  swftest::W w;
  w.u8(0x80 | 0x20 | 0x02).u16(depth).u16(id).str(name);
  uint32_t all = 0;
  for (auto& [ev, code] : handlers) all |= ev;
  w.u16(0).u32(all);
  for (auto& [ev, code] : handlers) {
    swftest::Bytes b = code.bytes();
    w.u32(ev).u32((uint32_t)b.size()).raw(b);
  }
  w.u32(0);
  return swftest::tag(26, w.b);
}

// PlaceObject2 with only a character (and the move flag).
swftest::Bytes placeChar(uint16_t depth, uint16_t id, bool move) {
  swftest::W w;
  w.u8(0x02 | (move ? 0x01 : 0)).u16(depth).u16(id);
  return swftest::tag(26, w.b);
}

swftest::Bytes removeAt(uint16_t depth) {
  swftest::W w;
  w.u16(depth);
  return swftest::tag(28, w.b);
}

swftest::Bytes doAction(const Asm& a) { return swftest::tag(12, a.bytes()); }

std::vector<std::string> play(const swftest::MovieW& m, int ticks, std::string* list = nullptr) {
  Lines sink;
  flash::Hosts hosts;
  hosts.trace = &sink;
  flash::Player p(hosts);
  if (!p.load(m.build())) return {"<load failed>"};
  for (int i = 0; i < ticks; ++i) p.Tick();
  if (list) *list = p.DisplayListForTest();
  return sink.lines;
}

constexpr uint32_t kLoad = 1u << 0, kEnterFrame = 1u << 1, kInit = 1u << 9, kConstruct = 1u << 18;

}  // namespace

// Geometry a script asks of clips: a is a 40-pixel square drawn at (10,10) in a clip moved
// to (50,50), so it covers stage pixels 60..100; b is scaled four times across.
TEST(Display, ClipGeometryMethodsWorkInStageAndClipSpaces) {
  Asm setup;
  setup.append(call("_root", "createEmptyMovieClip", {"a", 1}))
      .append(rect("a", 10, 10, 50, 50, kRed))
      .append(setProp("a", "_x", 50))
      .append(setProp("a", "_y", 50))
      .append(call("_root", "createEmptyMovieClip", {"b", 2}))
      .append(setProp("b", "_xscale", 400));
  struct Case {
    const char* what;
    Asm code;
    const char* want;
  };
  Asm pt;  // p = {x: 0, y: 0}; a.localToGlobal(p); trace(p.x + "," + p.y)
  pt.push({"p", "x", 0, "y", 0, 2}).op(0x43).op(0x3C);
  pt.append(call("a", "localToGlobal", {})).op(0x17);  // no point: nothing happens
  pt.push({"p"}).op(0x1C).push({1}).getVar("a").push({"localToGlobal"}).op(0x52).op(0x17);
  pt.getVar("p").push({"x"}).op(0x4E).push({","}).op(0x47).getVar("p").push({"y"}).op(0x4E).op(0x47).trace();
  pt.push({"p"}).op(0x1C).push({1}).getVar("a").push({"globalToLocal"}).op(0x52).op(0x17);
  pt.getVar("p").push({"x"}).op(0x4E).trace();
  Asm inB;  // a.getBounds(b).xMin and xMax
  inB.push({"r"}).getVar("b").push({1}).getVar("a").push({"getBounds"}).op(0x52).op(0x3C);
  inB.append(traceProp("r", "xMin")).append(traceProp("r", "xMax"));
  std::vector<Case> cases;
  cases.push_back({"shape hit inside", Asm().append(callValue("a", "hitTest", {80, 80, true})).trace(), "true"});
  cases.push_back({"shape hit outside", Asm().append(callValue("a", "hitTest", {20, 20, true})).trace(), "false"});
  cases.push_back({"bounds edge counts", Asm().append(callValue("a", "hitTest", {60, 60, false})).trace(), "true"});
  cases.push_back({"bounds miss", Asm().append(callValue("a", "hitTest", {59, 80, false})).trace(), "false"});
  cases.push_back({"clip overlap", Asm().append(callValue("a", "hitTest", {"_root"})).trace(), "true"});
  cases.push_back({"local to global and back", pt, "50,50"});
  cases.push_back({"", Asm(), "0"});
  cases.push_back({"bounds in b's space", inB, "15"});
  cases.push_back({"", Asm(), "25"});
  cases.push_back({"instance at depth", Asm().append(callValue("_root", "getInstanceAtDepth", {1})).trace(), "_level0.a"});
  cases.push_back({"nothing at depth", Asm().append(callValue("_root", "getInstanceAtDepth", {7})).trace(), "undefined"});
  cases.push_back({"movie version", Asm().append(callValue("a", "getSWFVersion", {})).trace(), "8"});
  Asm all;
  all.append(setup);
  std::vector<std::string> want;
  for (const Case& c : cases) {
    all.append(c.code);
    want.push_back(c.want);
  }
  auto got = run(all, 8);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i << " " << cases[i].what;
}

// The queue a frame fills: a new clip's initialize and construct outrank the DoAction queued
// before it; its load and first frame keep tag order; a clip placed after a DoAction comes
// after it.
TEST(Display, NewClipEventsQueueInThePlayersOrder) {
  Asm child;
  child.traceValue("child frame 1");
  auto handlers = [](const std::string& who) {
    std::vector<std::pair<uint32_t, Asm>> h;
    h.push_back({kInit, Asm().traceValue(who + " init")});
    h.push_back({kConstruct, Asm().traceValue(who + " construct")});
    h.push_back({kLoad, Asm().traceValue(who + " load")});
    return h;
  };
  for (int version : {6, 8}) {
    swftest::MovieW m;
    m.version = version;
    m.add(swftest::sprite(1, 1, {doAction(child), swftest::showFrame(), swftest::endTag()}));
    m.add(placeWithEvents(1, 1, "before", handlers("before")));
    m.add(doAction(Asm().traceValue("frame 1")));
    m.add(placeWithEvents(2, 1, "after", handlers("after")));
    m.frame();
    m.frame();
    std::vector<std::string> want{"before init",       "after init",   "before construct",
                                  "after construct",   "before load",  "child frame 1",
                                  "frame 1",           "after load",   "child frame 1"};
    EXPECT_EQ(play(m, 0), want) << "SWF " << version;
  }
}

// Every clip starts its frame newest first: b (made after a) before a, the root last.
TEST(Display, EnterFrameRunsNewestClipFirst) {
  Asm a;
  a.append(call("_root", "createEmptyMovieClip", {"a", 1}))
      .append(call("_root", "createEmptyMovieClip", {"b", 2}));
  for (const char* who : {"a", "b", "_root"}) {
    Asm body;
    body.traceValue(std::string("enter ") + who);
    a.push({who}).op(0x1C).push({"onEnterFrame"}).function("", {}, body).op(0x4F);
  }
  EXPECT_EQ(run(a, 8, 1), (std::vector<std::string>{"enter b", "enter a", "enter _root"}));
}

// What a PlaceObject does to a depth: a move needs something there; a new character over a
// taken depth replaces it in SWF 5 only.
TEST(Display, PlacementsOnTakenAndEmptyDepths) {
  struct Case {
    const char* what;
    int version;
    bool removeFirst;
    bool move;
    const char* want;  // what depth 1 holds after frame 2, or "" for nothing
  };
  const Case cases[] = {
      {"SWF 5 replaces", 5, false, false, "char=2"},
      {"SWF 6 keeps the first", 6, false, false, "char=1"},
      {"move onto an emptied depth makes nothing", 6, true, true, ""},
      {"place onto an emptied depth", 6, true, false, "char=2"},
  };
  for (const Case& c : cases) {
    swftest::MovieW m;
    m.version = c.version;
    m.add(swftest::sprite(1, 1, {swftest::showFrame(), swftest::endTag()}));
    m.add(swftest::sprite(2, 1, {swftest::showFrame(), swftest::endTag()}));
    m.add(placeChar(1, 1, false));
    m.frame();
    if (c.removeFirst) m.add(removeAt(1));
    m.add(placeChar(1, 2, c.move));
    m.frame();
    std::string list;
    play(m, 1, &list);
    if (*c.want)
      EXPECT_NE(list.find(std::string("depth=1 ") + c.want), std::string::npos) << c.what << "\n" << list;
    else
      EXPECT_EQ(list, "") << c.what;
  }
}

// Static text as scripts read it: glyphs become their font's characters, a new line of the
// text reads as a break only when asked, and ranges are held inside the text.
TEST(Display, TextSnapshotReadsTheClipsStaticText) {
  using namespace swftest;
  MovieW m;
  m.version = 8;
  {
    W glyphs;  // two empty outlines: only the codes matter here
    glyphs.u16(1).u16(4).u16(6).u8(0x10).u8(0).u8(0x10).u8(0);
    m.add(tag(10, glyphs.b));
    W info;
    info.u16(1).u8(4).raw({'T', 'e', 's', 't'}).u8(0).u8('A').u8('B');
    m.add(tag(13, info.b));
  }
  W w;
  w.u16(5).rect({0, 4000, 0, 2000}).matrix(flash::Matrix{});
  w.u8(1).u8(11);
  w.u8(0x8F).u16(1).rgb({0, 0, 0, 255}).s16(0).s16(300).u16(512).u8(3);  // "ABA"
  w.ub(0, 1).sb(500, 11).ub(1, 1).sb(300, 11).ub(0, 1).sb(0, 11).align();
  w.u8(0x82).s16(800).u8(1);  // "B", a line lower
  w.ub(1, 1).sb(250, 11).align();
  w.u8(0);
  m.add(tag(11, w.b));
  m.add(place({.depth = 1, .character = 5}));
  Asm a;
  a.push({"ts"}).push({0}).getVar("_root").push({"getTextSnapshot"}).op(0x52).op(0x1D);
  auto method = [&](const std::string& name, std::initializer_list<PV> args) {
    std::vector<PV> rev(args);
    for (auto it = rev.rbegin(); it != rev.rend(); ++it) a.push({*it});
    a.push({(int)rev.size()}).getVar("ts").push({name}).op(0x52).trace();
  };
  method("getCount", {});
  method("getText", {0, 10, true});
  method("getText", {0, 10});
  method("getText", {3, 1});
  method("getText", {1});
  method("findText", {1, "ab", false});
  method("findText", {1, "ab", true});
  method("findText", {0, "AB", true});
  m.add(tag(12, a.bytes()));
  m.frame();
  Lines sink;
  flash::Hosts hosts;
  hosts.trace = &sink;
  flash::Player p(hosts);
  ASSERT_TRUE(p.load(m.build()));
  std::vector<std::string> want{"4", "ABA\nB", "ABAB", "B", "undefined", "2", "-1", "0"};
  EXPECT_EQ(sink.lines, want);
}

TEST(Display, PropertySettersConvertAsThePlayerDoes) {
  // setProperty("", prop, before); setProperty("", prop, value); trace(getProperty("", prop))
  // on the root, which keeps its own placement.
  struct Row {
    int prop;
    PV before, value;
    const char* read;
    int version = 6;
  };
  const double inf = 1.0 / 0.0;
  const Row rows[] = {
      {0, 1, "10x", "1"},                {0, 1, Undef{}, "1"},          {0, 1, Null{}, "1"},
      {0, 1, "", "1"},                   {0, 1, true, "1"},             {0, 1, "10", "10"},
      {0, 1, inf, "-107374182.4"},       {0, 1, 1.5, "1.5"},
      {2, 100, -321, "-321"},            {2, 100, inf, "Infinity"},     {3, 100, "abc", "100"},
      {10, 0, 181, "-179"},              {10, 0, -180, "-180"},         {10, 0, -333, "27"},
      {10, 0, inf, "NaN"},
      {6, 100, 2, "1.953125"},           {6, 100, -5, "-4.6875"},       {6, 100, inf, "0"},
      {7, true, "abc", "true"},          {7, true, 0, "false"},         {7, false, inf, "true"},
      {13, "a", 2, "2"},
      {16, 1, -5, "1"},                  {16, 1, 2, "2"},               {16, 1, 0, "0"},
      {19, "HIGH", "low", "LOW"},        {19, "HIGH", "bogus", "HIGH"}, {19, "LOW", "Best", "BEST"},
      {18, 5, 1.5, "1"},                 {18, 5, inf, "-2147483648"},
      {17, 0, 2, "true"},                {17, 1, "x", "true"},          {17, 1, 0, "0", 5},
  };
  for (const Row& r : rows) {
    Asm a;
    a.push({"", r.prop, r.before}).op(0x23);
    a.push({"", r.prop, r.value}).op(0x23);
    a.push({"", r.prop}).op(0x22).trace();
    EXPECT_EQ(run(a, r.version), Lines_{r.read}) << "property " << r.prop << " read " << r.read;
  }
}

TEST(Display, ScaleAndRotationReadBackAsSetWhileTheMatrixStays) {
  // A clip turned half round reads as positive scales; what is set reads back as given.
  Asm a;
  a.append(call("_root", "createEmptyMovieClip", {"c", 1}));
  a.getVar("c").push({"_rotation", 180}).op(0x4F);
  a.getVar("c").push({"_yscale", -50}).op(0x4F);
  for (const char* p : {"_xscale", "_yscale", "_rotation"}) a.getVar("c").push({p}).op(0x4E).trace();
  EXPECT_EQ(run(a, 6), (Lines_{"100", "-50", "180"}));
}

TEST(Display, SetTargetWithAClipGoesToTheFirstClipAtItsPath) {
  // Two clips named "c": tellTarget(the second) runs in the first one.
  Asm a;
  a.push({"a", 6, "c", 2}).push({"_root"}).op(0x1C).push({"createEmptyMovieClip"}).op(0x52).op(0x1D);
  a.push({"b", 7, "c", 2}).push({"_root"}).op(0x1C).push({"createEmptyMovieClip"}).op(0x52).op(0x1D);
  a.getVar("a").push({"x", "first"}).op(0x4F);
  a.getVar("b").push({"x", "second"}).op(0x4F);
  a.getVar("b").op(0x20).traceVar("x").push({""}).op(0x20);
  EXPECT_EQ(run(a, 6), (Lines_{"first"}));
}
