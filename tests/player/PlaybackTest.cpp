// The playback loop and the commands: timer steps in order, transport, clip range and its
// dialog, quality, modes, full screen in and out, the message filter and window fitting.
#include <gtest/gtest.h>

#include "NimbraFixture.h"
#include "formClip.h"
#include "formProperties.h"
#include "ui/Application.h"

using namespace nimbra_test;

namespace {

class PlaybackTest : public NimbraTest {
 protected:
  // Stopping right after loading keeps the frame where each test puts it, so it moves only when a
  // test moves it or when Tick runs the timer handler.
  void SetUp() override {
    NimbraTest::SetUp();
    // 201 frames give indices 0 to 200, which is where the 200 in the progress text and in the
    // trackbar maximum comes from.
    path = dir.Write(L"play.swf", Movie(201, 240, 160));
    f->OpenSWFFile(path);
    // The enabled timer is the sign that the movie loaded; without it the later ticks would check
    // nothing.
    ASSERT_TRUE(f->tmrNimbra->Enabled());
    f->SWFlash->StopPlay();
  }
  // Calls the timer handler directly, with the timer as sender, once per simulated tick, so no
  // test has to wait on a real timer.
  void Tick() { f->tmrNimbraTimer(f->tmrNimbra); }
  // Runs the clip command with the dialog answered by these texts; returns the messages shown.
  void Clip(const std::wstring& start, const std::wstring& end, bool ok = true) {
    // The lambda is stored in the fixture's onModal hook, which receives the dialog when it is
    // shown modally; its return value is the modal result the command sees.
    onModal = [&, start, end, ok](ui::TForm& dlg) {
      auto& clip = dynamic_cast<TfrmClip&>(dlg);
      clip.ledStart->SetText(start);
      clip.ledEnd->SetText(end);
      // Cancelling returns before OK is pressed, so the dialog's own range check never runs.
      if (!ok) return static_cast<int>(ui::mrCancel);
      // Pressing OK runs the dialog's range check; a refused range shows a message and leaves
      // ModalResult other than mrOk, which is passed back as a cancel.
      clip.btnOKClick(clip.btnOK);
      return clip.ModalResult == ui::mrOk ? static_cast<int>(ui::mrOk) : static_cast<int>(ui::mrCancel);
    };
    f->mmiPlaybackClip->Click();
  }
  std::wstring path;
};

// The tick copies the frame into the trackbar position and the progress label: frame 17 of indices
// 0 to 200 reads as 17 / 200.
TEST_F(PlaybackTest, ProgressTextAndPositionFollowTheFrame) {
  f->SWFlash->GotoFrame(17);
  Tick();
  EXPECT_EQ(f->xxtbNimbra->Position(), 17);
  EXPECT_EQ(f->lblPlayProgress1->Caption(), L"17 / 200 帧");
}

// With one frame the last index is 0, so the trackbar maximum and its page size are both 0 and the
// label reads 0 / 0.
TEST_F(PlaybackTest, OneFrameMovieHasNoPageAndZeroProgress) {
  f->OpenSWFFile(dir.Write(L"one.swf", Movie(1)));
  EXPECT_EQ(f->xxtbNimbra->Max(), 0);
  EXPECT_EQ(f->xxtbNimbra->PageSize(), 0);
  Tick();
  EXPECT_EQ(f->lblPlayProgress1->Caption(), L"0 / 0 帧");
}

// Stop goes to frame 0 without playing; the first Play/Pause plays from 0 and the second pauses.
// Go to End lands on 200 and Back and Forward step one frame. Rewind plays from the start, so the
// check allows frame 1 in case playback has already advanced.
TEST_F(PlaybackTest, StopRewindsAndPlayPauseThenPlaysFromTheStart) {
  f->SWFlash->GotoFrame(50);
  f->actPlaybackStop->Execute();
  EXPECT_EQ(f->SWFlash->FrameNum(), 0);
  EXPECT_FALSE(f->SWFlash->Playing());
  f->actPlaybackPlayPause->Execute();
  EXPECT_TRUE(f->SWFlash->Playing());
  EXPECT_EQ(f->SWFlash->FrameNum(), 0);
  f->actPlaybackPlayPause->Execute();
  EXPECT_FALSE(f->SWFlash->Playing());
  f->actPlaybackGotoEnd->Execute();
  EXPECT_EQ(f->SWFlash->FrameNum(), 200);
  f->actPlaybackBack->Execute();
  EXPECT_EQ(f->SWFlash->FrameNum(), 199);
  f->actPlaybackForward->Execute();
  EXPECT_EQ(f->SWFlash->FrameNum(), 200);
  f->actPlaybackRewind->Execute();
  EXPECT_TRUE(f->SWFlash->Playing());
  EXPECT_LE(f->SWFlash->FrameNum(), 1);
}

// The first tick syncs the trackbar at 100. While a button is held, each tick moves one page, 10
// frames for this movie, so 100 becomes 110 and then 120; after release the tick leaves 120, and
// holding Back moves 120 to 110.
TEST_F(PlaybackTest, HoldingForwardOrBackScansAPageATick) {
  f->SWFlash->GotoFrame(100);
  Tick();
  f->tbtnPlaybackForward->OnMouseDown(f->tbtnPlaybackForward);
  Tick();
  EXPECT_EQ(f->SWFlash->FrameNum(), 110);
  Tick();
  EXPECT_EQ(f->SWFlash->FrameNum(), 120);
  f->tbtnPlaybackForward->OnMouseUp(f->tbtnPlaybackForward);
  Tick();
  EXPECT_EQ(f->SWFlash->FrameNum(), 120);
  f->tbtnPlaybackBack->OnMouseDown(f->tbtnPlaybackBack);
  Tick();
  EXPECT_EQ(f->SWFlash->FrameNum(), 110);
  f->tbtnPlaybackBack->OnMouseUp(f->tbtnPlaybackBack);
  // Releasing must clear the held state, or later ticks would keep scanning.
  EXPECT_FALSE(f->BackHeld());
}

// With only 20 frames, holding Forward through a tick leaves frame 5 unchanged.
TEST_F(PlaybackTest, ShortMoviesDoNotScan) {
  f->OpenSWFFile(dir.Write(L"short.swf", Movie(20)));
  f->SWFlash->StopPlay();
  f->SWFlash->GotoFrame(5);
  Tick();
  f->tbtnPlaybackForward->OnMouseDown(f->tbtnPlaybackForward);
  Tick();
  EXPECT_EQ(f->SWFlash->FrameNum(), 5);
  f->tbtnPlaybackForward->OnMouseUp(f->tbtnPlaybackForward);
}

TEST_F(PlaybackTest, ClipRangeLoopsAndReplayStartsAtItsStart) {
  // Accepting 10 to 20 checks the menu item and turns on the trackbar's selection range with
  // exactly those bounds.
  Clip(L"10", L"20");
  EXPECT_TRUE(f->mmiPlaybackClip->Checked());
  EXPECT_TRUE(f->xxtbNimbra->SelRange());
  EXPECT_EQ(f->xxtbNimbra->SelStart(), 10);
  EXPECT_EQ(f->xxtbNimbra->SelEnd(), 20);
  // With a range set, Rewind starts at the range's start, 10, allowing one frame of playback.
  f->actPlaybackRewind->Execute();
  EXPECT_LE(f->SWFlash->FrameNum() - 10, 1);
  f->SWFlash->StopPlay();
  // Frame 19 lies inside 10..20 and stays; frame 25 is past the end, so the tick sends it back to
  // 10.
  f->SWFlash->GotoFrame(19);
  Tick();
  EXPECT_EQ(f->SWFlash->FrameNum(), 19);
  f->SWFlash->GotoFrame(25);
  Tick();
  EXPECT_EQ(f->SWFlash->FrameNum(), 10);
  // Unchecking switches the range off.
  f->mmiPlaybackClip->Click();
  EXPECT_FALSE(f->xxtbNimbra->SelRange());
  // With the range off, the tick leaves frame 25 where it is.
  f->SWFlash->GotoFrame(25);
  Tick();
  EXPECT_EQ(f->SWFlash->FrameNum(), 25);
}

TEST_F(PlaybackTest, ClipDialogRefusesBadRangesAndCancelUnchecks) {
  struct Case {
    const wchar_t* start;
    const wchar_t* end;
    bool accepted;
    int selStart, selEnd;
  };
  // The first four are refused: an empty field, a negative start, or an end of 201, past the last
  // index 200. Text that is not a number reads as 0 for the start and as the last frame, 200, for
  // the end; the table also expects 30..12 to be accepted as typed.
  const Case cases[] = {
      {L"", L"5", false, 0, 0},      {L"5", L"", false, 0, 0},     {L"-1", L"5", false, 0, 0},
      {L"0", L"201", false, 0, 0},   {L"abc", L"7", true, 0, 7},   {L"30", L"12", true, 30, 12},
      {L"3", L"xyz", true, 3, 200},  {L"0", L"200", true, 0, 200},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the size check below counts only this case's messages.
    messages.clear();
    Clip(c.start, c.end);
    std::string where = ui::WideToUtf8(std::wstring(c.start) + L".." + c.end);
    EXPECT_EQ(f->mmiPlaybackClip->Checked(), c.accepted) << where;
    EXPECT_EQ(f->xxtbNimbra->SelRange(), c.accepted) << where;
    if (c.accepted) {
      EXPECT_TRUE(messages.empty()) << where;
      EXPECT_EQ(f->xxtbNimbra->SelStart(), c.selStart) << where;
      EXPECT_EQ(f->xxtbNimbra->SelEnd(), c.selEnd) << where;
      f->mmiPlaybackClip->Click();  // off again
    } else {
      ASSERT_EQ(messages.size(), 1u) << where;
      EXPECT_EQ(messages[0].Text, L"无效范围");
      EXPECT_EQ(messages[0].Flags, UINT(MB_ICONERROR | MB_OK));
    }
  }
  // After a cancel the item is unchecked, even though it is AutoCheck and was just clicked.
  Clip(L"1", L"2", false);
  EXPECT_FALSE(f->mmiPlaybackClip->Checked());
  EXPECT_FALSE(f->xxtbNimbra->SelRange());
}

// Before anything is typed, the dialog shows the whole movie's range, 0 to the last index 200.
TEST_F(PlaybackTest, ClipDialogShowsTheRange) {
  std::wstring shown;
  onModal = [&](ui::TForm& dlg) {
    auto& clip = dynamic_cast<TfrmClip&>(dlg);
    shown = clip.stxClipRange->Caption();
    EXPECT_EQ(clip.Caption(), L"自选片段");
    return static_cast<int>(ui::mrCancel);
  };
  f->mmiPlaybackClip->Click();
  EXPECT_EQ(shown, L"0-200 帧");
}

// Each queued input answers one input box, and the box's prompt is recorded in messages. 42 jumps
// there, abc jumps to frame 0, and with nothing queued the box counts as cancelled, so frame 9
// stays.
TEST_F(PlaybackTest, GotoFrameTakesNumbersAndTreatsOtherTextAsZero) {
  inputs.push_back(L"42");
  f->mmiPlaybackGoto->Click();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().Text, L"输入要跳转到第几帧(从 0-200 帧)");
  EXPECT_EQ(f->SWFlash->FrameNum(), 42);
  inputs.push_back(L"abc");
  f->mmiPlaybackGoto->Click();
  EXPECT_EQ(f->SWFlash->FrameNum(), 0);
  f->SWFlash->GotoFrame(9);
  f->mmiPlaybackGoto->Click();  // cancelled
  EXPECT_EQ(f->SWFlash->FrameNum(), 9);
}

// In normal mode a tick leaves a stopped movie stopped. Movie mode, chosen from either menu, sets
// mode 1 and moves the check in both menus; after two Play/Pause presses leave the movie stopped,
// the next tick restarts it. Back in mode 0 a tick no longer does this.
TEST_F(PlaybackTest, MovieModeRestartsAStoppedMovieEveryTick) {
  Tick();
  EXPECT_FALSE(f->SWFlash->Playing());
  f->mmiPlaybackMovieMode2->Click();
  EXPECT_EQ(f->PlayMode(), 1);
  EXPECT_TRUE(f->mmiPlaybackMovieMode->Checked());
  EXPECT_TRUE(f->mmiPlaybackMovieMode2->Checked());
  EXPECT_FALSE(f->mmiPlaybackNormalMode->Checked());
  EXPECT_FALSE(f->mmiPlaybackNormalMode2->Checked());
  f->actPlaybackPlayPause->Execute();
  f->actPlaybackPlayPause->Execute();
  ASSERT_FALSE(f->SWFlash->Playing());
  Tick();
  EXPECT_TRUE(f->SWFlash->Playing());
  f->mmiPlaybackNormalMode->Click();
  EXPECT_EQ(f->PlayMode(), 0);
  EXPECT_TRUE(f->mmiPlaybackNormalMode2->Checked());
  f->SWFlash->StopPlay();
  Tick();
  EXPECT_FALSE(f->SWFlash->Playing());
}

TEST_F(PlaybackTest, QualityItemsCheckExactlyOne) {
  struct Case {
    ui::TMenuItem* item;
    const wchar_t* quality;
  };
  // Each item sets its quality string on the control, and after any click exactly one item in the
  // submenu may be checked.
  const Case cases[] = {{f->mmiViewQualityLow, L"Low"}, {f->mmiViewQualityMedium, L"Medium"},
                        {f->mmiViewQualityHigh, L"High"}};
  for (const Case& c : cases) {
    c.item->Click();
    EXPECT_EQ(f->SWFlash->Quality2(), c.quality);
    int checked = 0;
    for (int i = 0; i < f->mmiViewQuality->Count(); ++i) checked += f->mmiViewQuality->Items(i)->Checked();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(c.item->Checked());
  }
}

// Zoom In carries Tag 50, which reaches the control as its zoom percent; Show All brings it to 0.
TEST_F(PlaybackTest, ZoomItemsZoomByTheirTag) {
  f->mmiViewZoomIn->Click();
  EXPECT_EQ(f->SWFlash->ZoomPercent(), 50);
  f->mmiViewShowAll->Click();
  EXPECT_EQ(f->SWFlash->ZoomPercent(), 0);
}

TEST_F(PlaybackTest, FullScreenHidesPanelsAndComesBackAsItWas) {
  // Runs once with the playlist shown and once with it hidden, since leaving full screen must
  // restore whichever state it was in.
  for (bool playListShown : {true, false}) {
    if (f->mmiPlayListShow->Checked() != playListShown) f->mmiPlayListShow->Click();
    // screenSaver records each screen-saver setting call as (enabled, flags); entering full screen
    // makes one call that turns the saver off and updates the ini file.
    screenSaver.clear();
    f->actViewFullScreen->Execute();
    EXPECT_TRUE(f->actViewFullScreen->Checked());
    EXPECT_EQ(GetMenu(f->Handle()), nullptr);
    EXPECT_FALSE(f->pnlNimbra->Visible());
    EXPECT_FALSE(f->pnlPlayList->Visible());
    EXPECT_EQ(GetWindowLongW(f->Handle(), GWL_STYLE) & WS_CAPTION, 0);
    ASSERT_EQ(screenSaver.size(), 1u);
    EXPECT_FALSE(screenSaver[0].first);
    EXPECT_EQ(screenSaver[0].second, UINT(SPIF_UPDATEINIFILE));

    // Idle ticks hide the cursor on the third one; a mouse move over the movie shows it.
    for (int i = 0; i < 2; ++i) f->tmrNimbraTimer(nullptr);
    // Two idle ticks keep the default cursor; the third one hides it.
    EXPECT_EQ(ui::Application().ScreenCursor(), ui::TCursor::crDefault);
    f->tmrNimbraTimer(nullptr);
    EXPECT_EQ(ui::Application().ScreenCursor(), ui::TCursor::crNone);
    // The move targets the movie's own window; the filter lets it through unhandled, shows the
    // cursor again and resets the idle count to 0.
    MSG move{f->SWFlash->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {}};
    bool handled = false;
    f->aeNimbraMessage(move, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(ui::Application().ScreenCursor(), ui::TCursor::crDefault);
    EXPECT_EQ(f->IdleTicks(), 0);
    // The screen saver command is swallowed while full screen lasts.
    MSG saver{f->Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0, 0, {}};
    f->aeNimbraMessage(saver, handled);
    EXPECT_TRUE(handled);

    // Leaving restores the menu, the caption style and the panels, including the playlist panel
    // and its menu check as they were, and makes a second screen-saver call that turns it back on.
    f->actViewFullScreen->Execute();
    EXPECT_FALSE(f->actViewFullScreen->Checked());
    EXPECT_EQ(GetMenu(f->Handle()), f->mmNimbra->Handle());
    EXPECT_TRUE(f->pnlNimbra->Visible());
    EXPECT_EQ(f->pnlPlayList->Visible(), playListShown);
    EXPECT_EQ(f->mmiPlayListShow->Checked(), playListShown);
    EXPECT_NE(GetWindowLongW(f->Handle(), GWL_STYLE) & WS_CAPTION, 0);
    ASSERT_EQ(screenSaver.size(), 2u);
    EXPECT_TRUE(screenSaver[1].first);
    // Reset so that a false result comes from this call; once full screen is over, the
    // screen-saver command passes through.
    handled = false;
    f->aeNimbraMessage(saver, handled);
    EXPECT_FALSE(handled);
  }
}

// Opening another movie while in full screen with a range set is expected to leave full screen and
// switch the range off.
TEST_F(PlaybackTest, ANewMovieLeavesFullScreenAndSwitchesTheClipOff) {
  Clip(L"1", L"5");
  f->actViewFullScreen->Execute();
  f->OpenSWFFile(dir.Write(L"next.swf", Movie(9)));
  EXPECT_FALSE(f->actViewFullScreen->Checked());
  EXPECT_FALSE(f->mmiPlaybackClip->Checked());
  EXPECT_FALSE(f->xxtbNimbra->SelRange());
  EXPECT_TRUE(f->pnlNimbra->Visible());
  EXPECT_EQ(GetMenu(f->Handle()), f->mmNimbra->Handle());
}

// Only a right-button press on the movie's own window is eaten; the same press on the surrounding
// panel passes through.
TEST_F(PlaybackTest, RightButtonDownOnTheMovieIsEaten) {
  MSG down{f->SWFlash->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, 0, 0, {}};
  bool handled = false;
  f->aeNimbraMessage(down, handled);
  EXPECT_TRUE(handled);
  MSG other{f->pnlFlash->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, 0, 0, {}};
  handled = false;
  f->aeNimbraMessage(other, handled);
  EXPECT_FALSE(handled);
}

// A 4000 by 3000 movie is larger than the work area, so the outer window ends up exactly the size
// of the work area.
TEST_F(PlaybackTest, LargeMoviesAreClampedToTheWorkArea) {
  f->OpenSWFFile(dir.Write(L"huge.swf", Movie(2, 4000, 3000)));
  RECT work{}, outer{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(f->Handle(), &outer);
  EXPECT_EQ(outer.right - outer.left, work.right - work.left);
  EXPECT_EQ(outer.bottom - outer.top, work.bottom - work.top);
}

// The dialog shows the header's 240 X 160 size, whether the movie is compressed, and the full path
// of the open file.
TEST_F(PlaybackTest, PropertiesShowTheHeader) {
  std::wstring size, dims, compressed, name;
  onModal = [&](ui::TForm& dlg) {
    auto& p = dynamic_cast<TfrmProperties&>(dlg);
    dims = p.stxDimension->Caption();
    compressed = p.stxIsCompressed->Caption();
    name = p.lblFileName->Caption();
    return static_cast<int>(ui::mrOk);
  };
  f->actFileProperties->Execute();
  EXPECT_EQ(dims, L"240 X 160");
  EXPECT_EQ(compressed, L"否");
  EXPECT_EQ(name, path);
}

TEST_F(PlaybackTest, SaveAsCopiesTheMovie) {
  std::wstring target = dir.Path() + L"copy.swf";
  // The hook checks the filter and the overwrite prompt, then answers with the target name; the
  // copy must match the source byte for byte.
  f->Hooks.FileDialog = [&](ui::TOpenDialog& d) {
    EXPECT_EQ(d.Options.Filter, L"Flash动画(*.swf)|*.swf");
    EXPECT_TRUE(d.Options.OverwritePrompt);
    d.FileName = target;
    return true;
  };
  f->mmiFileSaveAs->Click();
  EXPECT_EQ(ReadAll(target), ReadAll(path));
}

}  // namespace
