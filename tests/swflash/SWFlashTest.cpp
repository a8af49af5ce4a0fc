// TSWFlash on local movies: ready states, transport, drawing, events, playback clock.
#include <gtest/gtest.h>

#include <windows.h>

#include "Fixtures.h"
#include "SWFlash.h"
#include "ui/Form.h"

using namespace fixtures;
using ui::CreateForm;
using ui::TFormPtr;

namespace {

// Colours as 0xRRGGBB, the values that pixel reads in these tests are compared against.
constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF;

// Each test gets a new form with one control. c refers into the form and is valid only while f
// lives.
class SWFlashTest : public ::testing::Test {
 protected:
  TFormPtr<FlashForm> f = CreateForm<FlashForm>();
  TSWFlash& c = *f->flash;
};

// Checks the defaults of a new control: the expected window class, High quality, no movie or
// background, no frames, not playing, width 100 and the name SWFlash.
TEST_F(SWFlashTest, CreatedWithTheControlsWindowClassAndDefaults) {
  wchar_t cls[64] = {};
  GetClassNameW(c.Handle(), cls, 64);
  EXPECT_STREQ(cls, L"MacromediaFlashPlayerActiveX");
  EXPECT_EQ(c.Quality2(), L"High");
  EXPECT_EQ(c.Movie(), L"");
  EXPECT_EQ(c.BGColor(), L"");
  EXPECT_EQ(c.TotalFrames(), 0);
  EXPECT_FALSE(c.Playing());
  EXPECT_GE(c.FlashVersion(), 0x10000) << "shown as at least five hex digits";
  EXPECT_EQ(c.Width(), 100);
  EXPECT_EQ(c.Name, L"SWFlash");
}

TEST_F(SWFlashTest, ReadyStatesPerKindOfMovie) {
  TempFile good(MovingSquareMovie(3));
  TempFile garbage({'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
  TempFile empty({});
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  struct Case {
    std::wstring movie;
    std::vector<int> states;
  } cases[] = {
      {good.Path(), {3, 4}},
      {L"http://", {3}},
      {L"HTTP://", {3}},
      {std::wstring(dir) + L"no such movie.swf", {3}},
      {garbage.Path(), {3}},
      {empty.Path(), {3}},
      {L"", {3}},
      {L"file:///" + good.Path(), {3, 4}},
  };
  for (const auto& k : cases) {
    f->Load(k.movie);
    EXPECT_EQ(f->states, k.states) << "movie " << testing::PrintToString(k.movie);
    EXPECT_EQ(f->duringSet, std::vector<bool>(k.states.size(), true))
        << "every state is reported before the setter returns";
    EXPECT_EQ(c.Movie(), k.movie) << "reads back what was written";
    EXPECT_EQ(c.ReadyState(), k.states.back());
    EXPECT_EQ(c.TotalFrames(), k.states.back() == 4 ? 3 : 0);
    // 30 ms of pumping checks that no deferred state follows a synchronous load.
    PumpFor(30);
    EXPECT_EQ(f->states, k.states) << "nothing arrives later";
  }
}

TEST_F(SWFlashTest, UnloadingWithHttpDropsTheMovie) {
  TempFile good(MovingSquareMovie(3));
  f->Load(good.Path());
  ASSERT_TRUE(c.Playing());
  f->Load(L"http://");
  EXPECT_EQ(c.TotalFrames(), 0);
  EXPECT_FALSE(c.Playing());
  c.Play();  // transport on no movie does nothing
  c.GotoFrame(2);
  EXPECT_FALSE(c.IsPlaying());
  EXPECT_EQ(c.FrameNum(), 0);
}

// The handler calls SetMovie from inside the first state-3 callback. The nested load completes
// with 3 and 4 for the second movie, and the outer load reports nothing further, so the second
// movie with 7 frames is what remains.
TEST_F(SWFlashTest, AMovieSetFromTheLoadingHandlerWins) {
  TempFile first(MovingSquareMovie(3)), second(MovingSquareMovie(7));
  bool redirected = false;
  c.OnReadyStateChange = [&](int s) {
    f->states.push_back(s);
    // The flag keeps the nested load's own state 3 from redirecting again, which would recurse
    // without end.
    if (s == 3 && !redirected) {
      redirected = true;
      c.SetBGColor(L"");
      c.SetMovie(second.Path());
    }
  };
  c.SetMovie(first.Path());
  EXPECT_EQ(f->states, (std::vector<int>{3, 3, 4}));
  EXPECT_EQ(c.Movie(), second.Path());
  EXPECT_EQ(c.TotalFrames(), 7);
}

// Each step starts playback first, so the check that the move stops playback means something.
// Frames are 0-based and clamped: with 10 frames, GotoFrame(99) gives 9 and GotoFrame(-3) gives 0.
// Back at 0 and Forward at 9 stay where they are.
TEST_F(SWFlashTest, TransportMovesThroughFrames) {
  TempFile movie(MovingSquareMovie(10));
  f->Load(movie.Path());
  ASSERT_EQ(c.TotalFrames(), 10);
  EXPECT_TRUE(c.IsPlaying()) << "a loaded movie plays";
  EXPECT_EQ(c.FrameNum(), 0);
  struct Step {
    const char* what;
    void (*act)(TSWFlash&);
    int frame;
  } steps[] = {
      {"GotoFrame(5)", [](TSWFlash& x) { x.GotoFrame(5); }, 5},
      {"Forward", [](TSWFlash& x) { x.Forward(); }, 6},
      {"Back", [](TSWFlash& x) { x.Back(); }, 5},
      {"Back", [](TSWFlash& x) { x.Back(); }, 4},
      {"Rewind", [](TSWFlash& x) { x.Rewind(); }, 0},
      {"Back at 0", [](TSWFlash& x) { x.Back(); }, 0},
      {"GotoFrame past the end", [](TSWFlash& x) { x.GotoFrame(99); }, 9},
      {"Forward at the end", [](TSWFlash& x) { x.Forward(); }, 9},
      {"GotoFrame(-3)", [](TSWFlash& x) { x.GotoFrame(-3); }, 0},
  };
  for (const auto& s : steps) {
    c.Play();
    s.act(c);
    EXPECT_EQ(c.FrameNum(), s.frame) << s.what;
    EXPECT_FALSE(c.IsPlaying()) << s.what << " stops";
  }
  // SetPlaying(true) and StopPlay flip Playing directly, independent of any frame move.
  c.SetPlaying(true);
  EXPECT_TRUE(c.Playing());
  c.StopPlay();
  EXPECT_FALSE(c.Playing());
}

// Going by these checks, the square sits at the left edge on frame 0 and moves 5 px per frame. At
// frame 5 it starts at 25, so (2,2) is white and (27,2) red. Back to frame 4 puts it at 20, which
// covers (22,2).
TEST_F(SWFlashTest, FramesDrawTheirOwnContent) {
  TempFile movie(MovingSquareMovie(10));
  f->Load(movie.Path());
  c.GotoFrame(0);
  EXPECT_EQ(Pixel(c, 2, 2), kRed);
  EXPECT_EQ(Pixel(c, 27, 2), kWhite);
  c.GotoFrame(5);  // square moved 25 px right
  EXPECT_EQ(Pixel(c, 2, 2), kWhite);
  EXPECT_EQ(Pixel(c, 27, 2), kRed);
  c.Back();
  EXPECT_EQ(Pixel(c, 22, 2), kRed);
}

// Zoom multiplies the current percent, so 50 then 50 gives 25. Zoom(0) restores the exact
// whole-stage pixels. At 200 the stage shrinks, so the top-left corner falls outside it and shows
// background.
TEST_F(SWFlashTest, ZoomMagnifiesShrinksAndResets) {
  TempFile movie(MovingSquareMovie(1));
  f->Load(movie.Path());
  const auto all = Pixels(c);
  c.Zoom(50);
  EXPECT_EQ(c.ZoomPercent(), 50);
  const auto in = Pixels(c);
  EXPECT_NE(in, all);
  c.Zoom(50);
  EXPECT_EQ(c.ZoomPercent(), 25) << "zooming again magnifies further";
  EXPECT_NE(Pixels(c), in);
  c.Zoom(0);
  EXPECT_EQ(Pixels(c), all) << "0 shows all again";
  c.Zoom(200);
  EXPECT_EQ(c.ZoomPercent(), 200);
  EXPECT_NE(Pixels(c), all);
  EXPECT_EQ(Pixel(c, 2, 2), kWhite) << "the corner shows the background when shrunk";
}

// Names match case-insensitively and map onto three values: AutoLow reads Low, Best reads High,
// and unknown or empty text reads High. Each case resets to High first so the read-back reflects
// only that set.
TEST_F(SWFlashTest, QualityNamesAndDrawing) {
  struct Case {
    const wchar_t* set;
    const wchar_t* read;
  } cases[] = {{L"Low", L"Low"},         {L"medium", L"Medium"}, {L"High", L"High"},
               {L"AutoLow", L"Low"},     {L"Best", L"High"},     {L"nonsense", L"High"},
               {L"", L"High"}};
  for (const auto& k : cases) {
    c.SetQuality2(L"High");
    c.SetQuality2(k.set);
    EXPECT_EQ(c.Quality2(), k.read) << testing::PrintToString(std::wstring(k.set));
  }
  TempFile movie(MovingSquareMovie(1));
  f->Load(movie.Path());
  c.SetQuality2(L"High");
  const auto high = Pixels(c);
  // Low quality changes edge pixels while the square's solid interior at (2,2) stays red.
  c.SetQuality2(L"Low");
  EXPECT_NE(Pixels(c), high) << "the slanted edges lose their anti-aliasing";
  EXPECT_EQ(Pixel(c, 2, 2), kRed);
}

// The text is stored as given, but only six hex digits, with or without #, take effect. A name,
// five digits or empty text leave the movie's white at (60,10), a point outside the square.
TEST_F(SWFlashTest, BackgroundColourOverridesTheMovies) {
  TempFile movie(MovingSquareMovie(1));
  f->Load(movie.Path());
  struct Case {
    const wchar_t* text;
    uint32_t pixel;
  } cases[] = {{L"#00FF00", 0x00FF00}, {L"0000ff", 0x0000FF}, {L"", kWhite},
               {L"green", kWhite},     {L"#12345", kWhite},   {L"#123456", 0x123456}};
  for (const auto& k : cases) {
    c.SetBGColor(k.text);
    EXPECT_EQ(c.BGColor(), k.text);
    EXPECT_EQ(Pixel(c, 60, 10), k.pixel) << testing::PrintToString(std::wstring(k.text));
  }
}

// Resizing to 300x200 resizes the back buffer. The stage scales by 2 and is centred with 50 px
// margins left and right, so the square spans x 50 to 90: (55,5) is red and (45,5) falls in the
// left margin.
TEST_F(SWFlashTest, ResizingRedrawsAtTheNewSize) {
  TempFile movie(MovingSquareMovie(1));
  f->Load(movie.Path());
  c.SetBounds(0, 0, 300, 200);
  flash::Surface s = c.Frame();
  EXPECT_EQ(s.width, 300);
  EXPECT_EQ(s.height, 200);
  // Show all: the 100x100 stage becomes 200x200, centred; the square's 20 px become 40.
  EXPECT_EQ(Pixel(c, 55, 5), kRed);
  EXPECT_EQ(Pixel(c, 45, 5), kWhite) << "letterbox in the movie's background";
}

// alClient keeps the control equal to the form's client area, and resizing the form resizes the
// drawing surface too.
TEST(SWFlashAlign, AClientAlignedControlFollowsItsForm) {
  struct Form : ui::TForm {
    Form() : TForm({.Caption = L"aligned", .ClientWidth = 320, .ClientHeight = 240}) {
      TSWFlashArgs a;
      a.Align = ui::TAlign::alClient;
      flash = ui::Make<TSWFlash>(this, a);
    }
    TSWFlash* flash;
  };
  TFormPtr<Form> f = CreateForm<Form>();
  EXPECT_EQ(f->flash->Width(), f->ClientWidth());
  EXPECT_EQ(f->flash->Height(), f->ClientHeight());
  f->SetBounds(f->Left(), f->Top(), f->Width() + 50, f->Height() + 30);
  EXPECT_EQ(f->flash->Frame().width, f->ClientWidth()) << "the back buffer follows";
  EXPECT_EQ(f->flash->Frame().height, f->ClientHeight());
}

// A click sent straight to the control must move the keyboard focus from the form to the control.
TEST_F(SWFlashTest, ClickTakesTheKeyboardFocus) {
  f->Show();
  SetFocus(f->Handle());
  SendMessageW(c.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageW(c.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(GetFocus(), c.Handle());
}

// WM_PRINTCLIENT into a 100x100 top-down 32-bit DIB must match the control's own pixels. Alpha
// bytes are masked off both sides since only colour is compared. At frame 3 the square starts at x
// 15, so (17,2) is red.
TEST_F(SWFlashTest, PrintingTheWindowCopiesTheBackBuffer) {
  TempFile movie(MovingSquareMovie(10));
  f->Load(movie.Path());
  c.GotoFrame(3);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof bi.bmiHeader, 100, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  SendMessageW(c.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // Flushes GDI so the drawing into the DIB is complete before its bits are read.
  GdiFlush();
  const auto* p = static_cast<const uint32_t*>(bits);
  std::vector<uint32_t> printed(p, p + 100 * 100);
  for (uint32_t& px : printed) px &= 0xFFFFFF;
  auto shown = Pixels(c);
  for (uint32_t& px : shown) px &= 0xFFFFFF;
  EXPECT_EQ(printed, shown);
  EXPECT_EQ(printed[2 * 100 + 17], kRed);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
}

// With crNone, the control's WM_SETCURSOR handling leaves no cursor, so GetCursor returns null;
// crDefault brings a visible one back.
TEST_F(SWFlashTest, PointerCanBeHidden) {
  auto cursorAfterSetCursor = [&] {
    SendMessageW(c.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(c.Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  c.SetCursor(ui::TCursor::crNone);
  EXPECT_EQ(cursorAfterSetCursor(), nullptr);
  c.SetCursor(ui::TCursor::crDefault);
  EXPECT_NE(cursorAfterSetCursor(), nullptr);
}

// Both strings reach the handler unchanged, including non-ASCII text, backslashes and spaces. The
// call made before a handler is set is ignored, so only two entries arrive.
TEST_F(SWFlashTest, FSCommandReachesTheHandlerWithBothStrings) {
  std::vector<std::pair<std::wstring, std::wstring>> got;
  c.DeliverFSCommand(L"quit", L"");  // no handler yet: nothing happens
  c.OnFSCommand = [&](const std::wstring& cmd, const std::wstring& args) { got.emplace_back(cmd, args); };
  c.DeliverFSCommand(L"fullscreen", L"true");
  c.DeliverFSCommand(L"exec", L"C:\\程序\\a b.exe");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_pair(std::wstring(L"fullscreen"), std::wstring(L"true")));
  EXPECT_EQ(got[1], std::make_pair(std::wstring(L"exec"), std::wstring(L"C:\\程序\\a b.exe")));
}

// A 400-frame movie cannot reach its end within the wait. After StopPlay, 200 ms of pumping must
// leave the frame where it stopped.
TEST_F(SWFlashTest, PlaybackAdvancesWithTheClock) {
  TempFile movie(MovingSquareMovie(400, 30));
  f->Load(movie.Path());
  ASSERT_TRUE(c.Playing());
  EXPECT_TRUE(PumpUntil([&] { return c.FrameNum() >= 5; }, 3000)) << "frame " << c.FrameNum();
  c.StopPlay();
  const int stopped = c.FrameNum();
  PumpFor(200);
  EXPECT_EQ(c.FrameNum(), stopped) << "a stopped movie stays";
}

// Two forms each hold their own control, so stepping, playing or unloading one must not change the
// other's frame, frame count or states.
TEST(SWFlashPair, TwoControlsPlayIndependently) {
  TFormPtr<FlashForm> a = CreateForm<FlashForm>(), b = CreateForm<FlashForm>();
  TempFile m1(MovingSquareMovie(400, 30)), m2(MovingSquareMovie(20, 30));
  a->Load(m1.Path());
  b->Load(m2.Path());
  EXPECT_EQ(a->flash->TotalFrames(), 400);
  EXPECT_EQ(b->flash->TotalFrames(), 20);
  b->flash->GotoFrame(7);
  EXPECT_EQ(b->flash->FrameNum(), 7);
  EXPECT_TRUE(PumpUntil([&] { return a->flash->FrameNum() >= 5; }, 3000));
  EXPECT_EQ(b->flash->FrameNum(), 7) << "the stopped one did not move";
  // At frame 7 the other control's square spans x 35 to 55, so (37,2) is red.
  EXPECT_EQ(Pixel(*b->flash, 37, 2), kRed);
  a->flash->SetMovie(L"http://");
  EXPECT_EQ(b->flash->TotalFrames(), 20) << "unloading one leaves the other";
  EXPECT_EQ(b->states, (std::vector<int>{3, 4}));
}

}  // namespace
