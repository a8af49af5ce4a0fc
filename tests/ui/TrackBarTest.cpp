// TXXTrackBar: user moves versus code changes, range rules and the selection range.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <stdexcept>

#include "XXTrackBar.h"
#include "ui/Application.h"
#include "ui/Form.h"

using namespace ui;

namespace {

struct BarForm : TForm {
  BarForm() : TForm({.Caption = L"bar", .ClientWidth = 300, .ClientHeight = 100}) {
    TXXTrackBarArgs a;
    a.Max = 100;
    bar = Make<TXXTrackBar>(this, a);
    bar->OnScroll = [this](TComponent*) { events += 'S'; };
    bar->OnChange = [this](TComponent*) { events += 'C'; };
  }
  TXXTrackBar* bar;
  std::string events;
};

class XXTrackBarTest : public ::testing::Test {
 protected:
  void Scroll(WORD code, int pos) {
    // What the trackbar itself does: move, then tell its parent.
    SendMessageW(f->bar->Handle(), TBM_SETPOS, TRUE, pos);
    SendMessageW(f->Handle(), WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(f->bar->Handle()));
  }
  LONG Style() { return GetWindowLongW(f->bar->Handle(), GWL_STYLE); }
  TFormPtr<BarForm> f = CreateForm<BarForm>();
};

TEST_F(XXTrackBarTest, ScrollCodesRouteToScrollOrChange) {
  struct Case {
    WORD code;
    char event;  // 0: none
  } cases[] = {{TB_LINEUP, 'S'},       {TB_LINEDOWN, 'S'}, {TB_PAGEUP, 'S'}, {TB_PAGEDOWN, 'S'},
               {TB_THUMBPOSITION, 'C'}, {TB_THUMBTRACK, 'S'}, {TB_TOP, 'S'},   {TB_BOTTOM, 'S'},
               {TB_ENDTRACK, 'C'},      {9, 0}};
  int pos = 10;
  for (const auto& c : cases) {
    f->events.clear();
    Scroll(c.code, ++pos);
    EXPECT_EQ(f->events, c.event ? std::string(1, c.event) : std::string()) << "code " << c.code;
    EXPECT_EQ(f->bar->Position(), pos) << "position is read back for every code";
  }
}

TEST_F(XXTrackBarTest, DraggingScrollsOnEachMoveAndChangesOnRelease) {
  for (int p : {5, 6, 7}) Scroll(TB_THUMBTRACK, p);
  Scroll(TB_THUMBPOSITION, 7);
  Scroll(TB_ENDTRACK, 7);
  EXPECT_EQ(f->events, "SSSCC");
}

TEST_F(XXTrackBarTest, CodeChangesFireOnlyChange) {
  f->bar->SetPosition(40);
  f->bar->SetPosition(40);
  EXPECT_EQ(f->events, "C");
  EXPECT_EQ(SendMessageW(f->bar->Handle(), TBM_GETPOS, 0, 0), 40);
}

TEST_F(XXTrackBarTest, PositionBeyondMaxStoresMaxAndFiresOnce) {
  f->bar->SetPosition(500);
  EXPECT_EQ(f->bar->Position(), 100);
  EXPECT_EQ(f->events, "C");
  f->bar->SetPosition(-3);
  EXPECT_EQ(f->bar->Position(), 0);
}

TEST_F(XXTrackBarTest, RangeRules) {
  EXPECT_THROW(f->bar->SetParams(0, 10, 5), std::logic_error);
  f->bar->SetMin(200);  // above Max: ignored
  EXPECT_EQ(f->bar->Min(), 0);
  f->bar->SetMax(-1);  // below Min: ignored
  EXPECT_EQ(f->bar->Max(), 100);
  f->bar->SetPosition(80);
  f->events.clear();
  f->bar->SetMax(50);  // shrinking the range pulls the thumb along
  EXPECT_EQ(f->bar->Position(), 50);
  EXPECT_EQ(f->events, "C");
  EXPECT_EQ(SendMessageW(f->bar->Handle(), TBM_GETRANGEMAX, 0, 0), 50);
}

TEST_F(XXTrackBarTest, AutoTicksOnlyUpToTenThousand) {
  EXPECT_TRUE(Style() & TBS_AUTOTICKS);
  f->bar->SetMax(20000);
  EXPECT_FALSE(Style() & TBS_AUTOTICKS);
  EXPECT_EQ(SendMessageW(f->bar->Handle(), TBM_GETRANGEMAX, 0, 0), 20000);
  f->bar->SetMax(10);
  EXPECT_TRUE(Style() & TBS_AUTOTICKS);
}

TEST_F(XXTrackBarTest, SelectionShowsOnlyWithSelRange) {
  f->bar->SetSelStart(10);
  f->bar->SetSelEnd(30);
  EXPECT_FALSE(Style() & TBS_ENABLESELRANGE);
  f->bar->SetSelRange(true);
  EXPECT_TRUE(Style() & TBS_ENABLESELRANGE);
  EXPECT_EQ(SendMessageW(f->bar->Handle(), TBM_GETSELSTART, 0, 0), 10);
  EXPECT_EQ(SendMessageW(f->bar->Handle(), TBM_GETSELEND, 0, 0), 30);
  f->bar->SetSelStart(0);
  f->bar->SetSelEnd(0);
  EXPECT_EQ(SendMessageW(f->bar->Handle(), TBM_GETSELSTART, 0, 0), 0);
  EXPECT_EQ(SendMessageW(f->bar->Handle(), TBM_GETSELEND, 0, 0), 0);
}

TEST_F(XXTrackBarTest, RecreatingKeepsPositionAndEvents) {
  f->bar->SetPosition(33);
  f->bar->SetSliderVisible(false);
  EXPECT_TRUE(Style() & TBS_NOTHUMB);
  EXPECT_EQ(SendMessageW(f->bar->Handle(), TBM_GETPOS, 0, 0), 33);
  f->events.clear();
  Scroll(TB_LINEDOWN, 34);
  EXPECT_EQ(f->events, "S");
}

}  // namespace
