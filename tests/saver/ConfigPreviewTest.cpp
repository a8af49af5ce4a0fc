// The settings dialog and the preview window.
#include <windows.h>

#include "Init.h"
#include "SaverFixture.h"
#include "formConfig.h"
#include "formPreview.h"
#include "ui/Application.h"

namespace {

using saver_test::SettingsTest;

using ConfigTest = SettingsTest;

// The form lives in its own block, so its destruction, which stores all four flags, happens before
// the reads. The ticks seen before that come from defaults, since HideCursor has no stored value
// yet.
TEST_F(ConfigTest, NoSettingsOpensAllTickedAndClosingWritesAllTrue) {
  {
    auto f = ui::CreateForm<TfrmConfig>(nullptr, Place);
    EXPECT_EQ(f->Caption(), L"Veldrin屏幕保护程序");
    EXPECT_TRUE(f->chkMouseDownClose->Checked());
    EXPECT_TRUE(f->chkMouseMoveClose->Checked());
    EXPECT_TRUE(f->chkKeyDownClose->Checked());
    EXPECT_TRUE(f->chkHideCursor->Checked());
    EXPECT_EQ(f->chkMouseDownClose->Caption(), L"鼠标按键关闭(&D)");
    EXPECT_EQ(f->btnClose->Caption(), L"关闭(&C)");
    EXPECT_EQ(f->lblVer->Caption(), vd::AppVersion);
    EXPECT_EQ(f->URLEmail->URL, std::wstring(L"mailto:") + kDimbrelSupportMail);
    EXPECT_FALSE(HasValue(L"HideCursor"));
  }
  // ReadInt returns -1 for a missing value, so a 1 here proves the value was written.
  for (const wchar_t* v : {L"MouseDownClose", L"MouseMoveClose", L"KeyDownClose", L"HideCursor"})
    EXPECT_EQ(ReadInt(v), 1) << v;
}

// Boxes whose flags were cleared show unticked, and boxes with no stored value stay ticked by
// default.
TEST_F(ConfigTest, StoredValuesAreShown) {
  SetFlag(L"MouseMoveClose", false);
  SetFlag(L"HideCursor", false);
  auto f = ui::CreateForm<TfrmConfig>(nullptr, Place);
  EXPECT_TRUE(f->chkMouseDownClose->Checked());
  EXPECT_FALSE(f->chkMouseMoveClose->Checked());
  EXPECT_TRUE(f->chkKeyDownClose->Checked());
  EXPECT_FALSE(f->chkHideCursor->Checked());
}

// Cancel still ends the modal loop with mrOk, and the boxes are stored as they stand: the cleared
// box gives 0 and an untouched one gives 1.
TEST_F(ConfigTest, EscapeStillStoresAClearedBox) {
  {
    auto f = ui::CreateForm<TfrmConfig>(nullptr, Place);
    f->chkKeyDownClose->SetChecked(false);
    // Esc reaches the form as a command without a sender, once the modal loop runs.
    PostMessageW(f->Handle(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(f->ShowModal(), ui::mrOk);
  }
  EXPECT_EQ(ReadInt(L"KeyDownClose"), 0);
  EXPECT_EQ(ReadInt(L"MouseDownClose"), 1);
}

// Closing through WM_CLOSE also stores the boxes; the result of ShowModal is not checked here.
TEST_F(ConfigTest, TheCloseBoxStoresToo) {
  {
    auto f = ui::CreateForm<TfrmConfig>(nullptr, Place);
    f->chkHideCursor->SetChecked(false);
    PostMessageW(f->Handle(), WM_CLOSE, 0, 0);
    f->ShowModal();
  }
  EXPECT_EQ(ReadInt(L"HideCursor"), 0);
}

// The host is a 152 by 112 popup placed at 30,40, so a preview at 0,0 of that size shows that it
// fills the host's client area whatever the host's screen position.
class PreviewTest : public SettingsTest {
 protected:
  PreviewTest() {
    host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 30, 40, 152, 112, nullptr, nullptr,
                           nullptr, nullptr);
  }
  ~PreviewTest() override {
    if (IsWindow(host)) DestroyWindow(host);
  }
  HWND host;
};

// The preview plays FlashFile, not ScrSaverFlashFile, and becomes a WS_CHILD of the host.
// rsComplete means the movie finished loading.
TEST_F(PreviewTest, PlaysTheBrowsersMovieAsAChildFillingTheHost) {
  ASSERT_TRUE(host);
  std::wstring movie = WriteMovie(L"preview.swf");
  SetString(L"FlashFile", movie);
  SetString(L"ScrSaverFlashFile", WriteMovie(L"player.swf"));
  auto f = ui::CreateForm<TfrmPreview>(host, Place);
  FitPreviewToHost(*f, host);
  EXPECT_EQ(GetParent(f->Handle()), host);
  EXPECT_TRUE(GetWindowLongW(f->Handle(), GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(f->Left(), 0);
  EXPECT_EQ(f->Top(), 0);
  EXPECT_EQ(f->Width(), 152);
  EXPECT_EQ(f->Height(), 112);
  EXPECT_EQ(f->SWFlash->Movie(), movie);
  EXPECT_EQ(f->SWFlash->ReadyState(), TSWFlash::rsComplete);
}

TEST_F(PreviewTest, PlayersChoiceAloneGivesTheUnloadAddress) {
  SetString(L"ScrSaverFlashFile", WriteMovie(L"player-only.swf"));
  auto f = ui::CreateForm<TfrmPreview>(host, Place);
  EXPECT_EQ(f->SWFlash->Movie(), L"http://");
}

// Timer callbacks carry no user data, so the host to destroy is handed over through this global.
HWND gHostToClose = nullptr;

// Kills its own timer first, so the host is destroyed only once.
void CALLBACK CloseHost(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  DestroyWindow(gHostToClose);
}

// About 50 ms into the modal loop the timer destroys the host. That ends ShowModal and leaves the
// form with no handle.
TEST_F(PreviewTest, ModalLoopEndsWhenTheHostIsDestroyed) {
  auto f = ui::CreateForm<TfrmPreview>(host, Place);
  FitPreviewToHost(*f, host);
  gHostToClose = host;
  SetTimer(nullptr, 0, 50, CloseHost);
  f->ShowModal();
  EXPECT_FALSE(IsWindow(host));
  EXPECT_EQ(f->Handle(), nullptr);
}

}  // namespace
