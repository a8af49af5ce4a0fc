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
