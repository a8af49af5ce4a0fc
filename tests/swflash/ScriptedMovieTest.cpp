// TSWFlash playing movies driven by scripts (SWF 6 actions): a button whose script jumps to
// a labelled frame, a preloader that waits for its frames and jumps on, and a clip made
// from the library by attachMovie and moved by the script.
#include <gtest/gtest.h>
#include <windows.h>

#include "Fixtures.h"
#include "SWFWriter.h"
#include "SWFlash.h"
#include "ui/Form.h"

using namespace fixtures;
using namespace swfw;
using ui::CreateForm;
using ui::TFormPtr;

namespace {

// A tiny action writer: pushes, plain actions and method calls.
class Script {
 public:
  Script& push(const std::string& s) {
    ByteWriter v;
    v.u8(0).str(s);
    return record(0x96, v.take());
  }
  Script& push(int32_t n) {
    ByteWriter v;
    v.u8(7).u32(static_cast<uint32_t>(n));
    return record(0x96, v.take());
  }
  Script& op(uint8_t code) {
    out_.u8(code);
    return *this;
  }
  Script& record(uint8_t code, const Bytes& operands) {
    out_.u8(code).u16(static_cast<uint16_t>(operands.size())).bytes(operands);
    return *this;
  }
  Script& get(const std::string& var) { return push(var).op(0x1C); }
  // target.method(args), the result dropped; args pushed last to first by the caller.
  Script& call(const std::string& target, const std::string& method, int argc) {
    push(argc).get(target).push(method).op(0x52).op(0x17);
    return *this;
  }
  Script& skipIfTrue(int16_t bytes) {
    ByteWriter v;
    v.u16(static_cast<uint16_t>(bytes));
    return record(0x9D, v.take());
  }
  Bytes done() {
    out_.u8(0);
    return out_.take();
  }

 private:
  ByteWriter out_;
};

Bytes Label(const std::string& name) {
  ByteWriter w;
  w.str(name);
  return w.take();
}

// A 100 x 100 px stage with a white background and a 40 x 40 px red square as character 1.
SWFWriter Stage() {
  SWFWriter m(6, 2000, 2000, 20);
  m.setBackground(255, 255, 255);
  ShapeBuilder square(3);
  int red = square.addFill(Fill::Solid({255, 0, 0, 255}));
  square.rect(0, 0, 800, 800, red);
  m.tag(square.tagCode(), square.defineShapeBody(1, Rect(0, 800, 0, 800)));
  return m;
}

bool IsRed(uint32_t bgra) { return (bgra & 0xFFFFFF) == 0xFF0000; }

class ScriptedMovieTest : public ::testing::Test {
 protected:
  TFormPtr<FlashForm> f = CreateForm<FlashForm>();
  TSWFlash& c = *f->flash;
  void Send(UINT msg, int x, int y, WPARAM keys = 0) {
    SendMessageW(c.Handle(), msg, keys, MAKELPARAM(x, y));
  }
};

TEST_F(ScriptedMovieTest, AScriptedButtonJumpsToALabelledFrame) {
  SWFWriter m = Stage();
  ByteWriter records;
  records.u8(0x0F).u16(1).u16(1).bytes(Matrix()).bytes(CXFormAlpha(256, 256, 256, 256)).u8(0);
  Bytes recs = records.take();
  // on (release) { _root.gotoAndStop("end"); }
  Bytes onRelease = Script().push("end").call("_root", "gotoAndStop", 1).done();
  ByteWriter button;
  button.u16(2).u8(0).u16(static_cast<uint16_t>(recs.size() + 2)).bytes(recs);
  button.u16(0).u16(0x0008).bytes(onRelease);
  m.tag(34, button.take());
  Bytes at = Matrix(1, 0, 0, 1, 400, 400);
  m.placeObject2(1, 2, &at);
  m.tag(12, Script().op(0x07).done());  // stop()
  m.showFrame();
  m.showFrame();
  m.tag(43, Label("end"));
  m.showFrame();
  m.end();
  TempFile movie(m.finish());
  f->Load(movie.Path());
  ASSERT_EQ(c.TotalFrames(), 3);
  PumpFor(100);
  EXPECT_EQ(c.FrameNum(), 0) << "the first frame's script stopped the movie";
  Send(WM_MOUSEMOVE, 40, 40);
  Send(WM_LBUTTONDOWN, 40, 40, MK_LBUTTON);
  Send(WM_LBUTTONUP, 40, 40);
  EXPECT_EQ(c.FrameNum(), 2);
  EXPECT_FALSE(c.Playing());
}

TEST_F(ScriptedMovieTest, APreloaderWaitsForItsFramesThenJumpsOn) {
  SWFWriter m = Stage();
  // Frame 1: if (_root._framesloaded >= _root._totalframes) gotoAndStop(3);
  Script check;
  check.get("_root").push("_framesloaded").op(0x4E).get("_root").push("_totalframes").op(0x4E);
  check.op(0x48);         // loaded < total
  check.skipIfTrue(6);    // ... skips the jump (GotoFrame 5 bytes + Stop 1 byte)
  check.record(0x81, {2, 0}).op(0x07);
  m.tag(12, check.done());
  m.showFrame();
  // Frame 2: gotoAndPlay(1), the loading loop.
  m.tag(12, Script().record(0x81, {0, 0}).op(0x06).done());
  m.showFrame();
  // Frame 3: the content.
  m.placeObject2(1, 1);
  m.showFrame();
  m.end();
  TempFile movie(m.finish());
  f->Load(movie.Path());
  ASSERT_EQ(c.TotalFrames(), 3);
  ASSERT_TRUE(PumpUntil([&] { return c.FrameNum() == 2; }, 3000)) << "frame " << c.FrameNum();
  PumpFor(200);
  EXPECT_EQ(c.FrameNum(), 2) << "it stays on the content";
  EXPECT_FALSE(c.Playing());
  EXPECT_TRUE(IsRed(Pixel(c, 10, 10)));
}

TEST_F(ScriptedMovieTest, AClipMadeByAttachMovieShowsWhereTheScriptPutsIt) {
  SWFWriter m = Stage();
  // Sprite 5 (exported as "box") shows the red square.
  ByteWriter sprite;
  ByteWriter place;
  place.u8(0x02).u16(1).u16(1);  // PlaceObject2: character 1 at depth 1
  sprite.u16(5).u16(1);
  sprite.u16(static_cast<uint16_t>((26 << 6) | 5)).bytes(place.take());
  sprite.u16(1 << 6).u16(0);  // ShowFrame, End
  m.tag(39, sprite.take());
  ByteWriter exports;
  exports.u16(1).u16(5).str("box");
  m.tag(56, exports.take());
  // _root.attachMovie("box", "b", 1); b._x = 50; stop();
  Script s;
  s.push(1).push("b").push("box").call("_root", "attachMovie", 3);
  s.get("b").push("_x").push(50).op(0x4F).op(0x07);
  m.tag(12, s.done());
  m.showFrame();
  m.end();
  TempFile movie(m.finish());
  f->Load(movie.Path());
  PumpFor(100);
  EXPECT_TRUE(IsRed(Pixel(c, 60, 10)));
  EXPECT_TRUE(IsRed(Pixel(c, 85, 35)));
  EXPECT_FALSE(IsRed(Pixel(c, 20, 10)));
}

}  // namespace
