// TSWFlash with movies that act: fscommands and URLs from actions, the quality toggle, and
// buttons clicked through window messages.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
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

using Pair = std::pair<std::wstring, std::wstring>;

Bytes GetURL(const std::string& url, const std::string& target) {
  ByteWriter op;
  op.str(url).str(target);
  return ActionRecord(0x83, op.take());
}

Bytes GotoFrame(uint16_t frame) {
  ByteWriter w;
  w.u8(0x81).u16(2).u16(frame);
  return w.take();
}

const Bytes kStop{0x07}, kToggleQuality{0x08};

Bytes DoAction(const std::vector<Bytes>& records) {
  ByteWriter w;
  for (const Bytes& r : records) w.bytes(r);
  w.u8(0);
  return w.take();
}

// A 100 x 100 px stage, `frames` frames; `first` runs on frame 0, `later` on frame 1.
Bytes ActingMovie(int frames, const std::vector<Bytes>& first, const std::vector<Bytes>& later = {},
                  uint8_t version = 8) {
  SWFWriter m(version, 2000, 2000, 30);
  for (int f = 0; f < frames; ++f) {
    if (f == 0 && !first.empty()) m.tag(12, DoAction(first));
    if (f == 1 && !later.empty()) m.tag(12, DoAction(later));
    m.showFrame();
  }
  m.end();
  return m.finish();
}

// A stopped three-frame movie with a 40 x 40 px button at (20,20) whose release runs
// gotoAndStop(2): GotoFrame + Stop.
Bytes ButtonMovie() {
  SWFWriter m(8, 2000, 2000, 12);
  m.setBackground(255, 255, 255);
  ShapeBuilder square(3);
  int red = square.addFill(Fill::Solid({255, 0, 0, 255}));
  square.rect(0, 0, 800, 800, red);
  m.tag(square.tagCode(), square.defineShapeBody(1, Rect(0, 800, 0, 800)));
  ByteWriter records;
  records.u8(0x0F).u16(1).u16(1).bytes(Matrix()).bytes(CXFormAlpha(256, 256, 256, 256)).u8(0);
  Bytes recs = records.take();
  ByteWriter button;
  button.u16(2).u8(0).u16(static_cast<uint16_t>(recs.size() + 2)).bytes(recs);
  button.u16(0).u16(0x0008).bytes(DoAction({GotoFrame(2), kStop}));  // on release
  m.tag(34, button.take());
  Bytes at = Matrix(1, 0, 0, 1, 400, 400);
  m.placeObject2(1, 2, &at);
  m.tag(12, DoAction({kStop}));
  for (int f = 0; f < 3; ++f) m.showFrame();
  m.end();
  return m.finish();
}

// Pushes strings for an ActionPush record.
Bytes PushStrings(const std::vector<std::string>& items) {
  ByteWriter op;
  for (const std::string& s : items) op.u8(0).str(s);
  return ActionRecord(0x96, op.take());
}

// A looping two-frame movie with a 100 x 60 px multiline text field "t" of 30 lines at the
// stage's corner; each loop reports t.scroll as the argument of FSCommand "s".
Bytes ScrollingTextMovie() {
  SWFWriter m(8, 4000, 4000, 30);
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r";
  ByteWriter field;
  field.u16(1).bytes(Rect(0, 2000, 0, 1200));
  field.u8(0x80 | 0x20 | 0x08).u8(0);  // text, multiline, read-only
  field.str("").str(text);
  m.tag(37, field.take());
  m.placeObject2(1, 1, nullptr, nullptr, -1, false, "t");
  ByteWriter report;
  report.bytes(PushStrings({"FSCommand:s", "t"})).u8(0x1C);  // GetVariable
  report.bytes(PushStrings({"scroll"})).u8(0x4E);            // GetMember
  report.u8(0x9A).u16(1).u8(0);                               // GetURL2
  m.tag(12, DoAction({report.take()}));
  m.showFrame();
  m.showFrame();
  m.end();
  return m.finish();
}

class SWFlashInputTest : public ::testing::Test {
 protected:
  TFormPtr<FlashForm> f = CreateForm<FlashForm>();
  TSWFlash& c = *f->flash;
  std::vector<Pair> commands, urls;

  void SetUp() override {
    c.OnFSCommand = [this](const std::wstring& a, const std::wstring& b) {
      commands.emplace_back(a, b);
    };
    c.OnGetURL = [this](const std::wstring& a, const std::wstring& b) { urls.emplace_back(a, b); };
  }
  void Send(UINT msg, int x, int y, WPARAM keys = 0) {
    SendMessageW(c.Handle(), msg, keys, MAKELPARAM(x, y));
  }
  HCURSOR CursorAfterSetCursor() {
    SendMessageW(c.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(c.Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  }
};

TEST_F(SWFlashInputTest, FSCommandFromAMovieReachesOnFSCommand) {
  TempFile movie(ActingMovie(2, {GetURL("FSCommand:quit", "now"), kStop}));
  f->Load(movie.Path());
  EXPECT_EQ(commands, std::vector<Pair>{Pair(L"quit", L"now")});
  EXPECT_TRUE(urls.empty());
  EXPECT_FALSE(c.Playing()) << "the Stop after it ran too";
}

TEST_F(SWFlashInputTest, OtherURLsReachOnGetURL) {
  TempFile movie(ActingMovie(2, {GetURL("http://example.com/f\xC3\xBCr", "_blank"),
                                 GetURL("fscommand:show", "a b"), kStop}));
  f->Load(movie.Path());
  EXPECT_EQ(urls, std::vector<Pair>{Pair(L"http://example.com/f\u00FCr", L"_blank")})
      << "UTF-8 from an SWF 8 movie";
  EXPECT_EQ(commands, std::vector<Pair>{Pair(L"show", L"a b")});
}

TEST_F(SWFlashInputTest, ToggleQualitySwitchesBetweenHighAndLow) {
  TempFile once(ActingMovie(2, {kToggleQuality, kStop}));
  f->Load(once.Path());
  EXPECT_EQ(c.Quality2(), L"Low");
  TempFile twice(ActingMovie(2, {kToggleQuality, kStop}));
  f->Load(twice.Path());
  EXPECT_EQ(c.Quality2(), L"High");
}

TEST_F(SWFlashInputTest, AHandlerMayUnloadTheMovieFromInsideATick) {
  TempFile movie(ActingMovie(3, {}, {GetURL("FSCommand:bye", "")}));
  c.OnFSCommand = [this](const std::wstring& a, const std::wstring&) {
    commands.emplace_back(a, L"");
    c.SetMovie(L"http://");
  };
  f->Load(movie.Path());
  ASSERT_TRUE(c.Playing());
  EXPECT_TRUE(PumpUntil([&] { return !commands.empty(); }, 3000));
  PumpFor(100);
  EXPECT_EQ(commands.size(), 1u);
  EXPECT_EQ(c.TotalFrames(), 0);
}

TEST_F(SWFlashInputTest, ClickingAButtonRunsGotoAndStop) {
  TempFile movie(ButtonMovie());
  f->Load(movie.Path());
  ASSERT_EQ(c.TotalFrames(), 3);
  ASSERT_FALSE(c.Playing());
  // A click beside the button does nothing.
  Send(WM_MOUSEMOVE, 10, 10);
  EXPECT_NE(CursorAfterSetCursor(), LoadCursorW(nullptr, IDC_HAND));
  Send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  Send(WM_LBUTTONUP, 10, 10);
  EXPECT_EQ(c.FrameNum(), 0);
  // Over the button the hand shows; pressing and dragging off, then releasing, is no click.
  Send(WM_MOUSEMOVE, 40, 40);
  EXPECT_EQ(CursorAfterSetCursor(), LoadCursorW(nullptr, IDC_HAND));
  Send(WM_LBUTTONDOWN, 40, 40, MK_LBUTTON);
  EXPECT_EQ(GetCapture(), c.Handle()) << "the pressed button keeps the mouse";
  Send(WM_MOUSEMOVE, 90, 90, MK_LBUTTON);
  Send(WM_LBUTTONUP, 90, 90);
  EXPECT_EQ(c.FrameNum(), 0);
  EXPECT_NE(GetCapture(), c.Handle());
  // A real click.
  Send(WM_MOUSEMOVE, 40, 40);
  Send(WM_LBUTTONDOWN, 40, 40, MK_LBUTTON);
  Send(WM_LBUTTONUP, 40, 40);
  EXPECT_EQ(c.FrameNum(), 2);
  EXPECT_FALSE(c.Playing());
  // A hidden pointer stays hidden over a button.
  c.SetCursor(ui::TCursor::crNone);
  EXPECT_EQ(CursorAfterSetCursor(), nullptr);
}

TEST_F(SWFlashInputTest, TheWheelScrollsTheTextFieldUnderThePointer) {
  TempFile movie(ScrollingTextMovie());
  f->Load(movie.Path());
  auto lastScroll = [&] { return commands.empty() ? std::wstring() : commands.back().second; };
  ASSERT_TRUE(PumpUntil([&] { return lastScroll() == L"1"; }, 3000));
  UINT perNotch = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
  if (perNotch == WHEEL_PAGESCROLL || perNotch == 0) perNotch = 3;
  const int expected = 1 + static_cast<int>(std::min<UINT>(perNotch, 10));
  auto wheel = [&](int delta, int x, int y) {
    POINT pt{x, y};
    ClientToScreen(c.Handle(), &pt);
    SendMessageW(c.Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                 MAKELPARAM(pt.x, pt.y));
  };
  // Beside the field: nothing scrolls. Half a notch twice makes one notch down.
  wheel(-WHEEL_DELTA, 150, 150);
  wheel(-WHEEL_DELTA / 2, 10, 10);
  PumpFor(100);
  EXPECT_EQ(lastScroll(), L"1");
  wheel(-WHEEL_DELTA / 2, 10, 10);
  EXPECT_TRUE(PumpUntil([&] { return lastScroll() == std::to_wstring(expected); }, 3000))
      << "scroll " << std::string(lastScroll().begin(), lastScroll().end());
  // Up past the top stops at the first line.
  wheel(WHEEL_DELTA * 5, 10, 10);
  EXPECT_TRUE(PumpUntil([&] { return lastScroll() == L"1"; }, 3000));
}

}  // namespace
