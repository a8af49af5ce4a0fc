// The full-screen saver window: settings, movie, close rules, timer and password.
#include <windows.h>

#include "SaverFixture.h"
#include "formDimbrel.h"
#include "ui/Application.h"

namespace {

using saver_test::SettingsTest;

// Every platform call of the saver goes to this state. `running` records each
// SetScreenSaverRunning argument in order, and `duringVerify` runs inside the password check so a
// test can feed messages in while the check is open.
struct Fakes {
  bool win95 = false;
  bool usePassword = false;
  bool passwordAnswer = true;
  int verifyCalls = 0;
  int taskbarShown = 0, taskbarHidden = 0;
  std::vector<bool> running{};
  std::function<void()> duringVerify{};
};

class SaverWindowTest : public SettingsTest {
 protected:
  // The mouse origin is global and shared across windows. Setting it to -1 starts each test with
  // no recorded origin.
  SaverWindowTest() { MouseOriginX = MouseOriginY = -1; }

  ui::TFormPtr<TfrmDimbrel> Create() {
    TDimbrelServices s;
    s.Win95Family = [this] { return fakes.win95; };
    s.ReadUsePassword = [this] { return fakes.usePassword; };
    s.ShowTaskbar = [this](bool shown) { ++(shown ? fakes.taskbarShown : fakes.taskbarHidden); };
    s.SetScreenSaverRunning = [this](bool r) { fakes.running.push_back(r); };
    s.VerifyPassword = [this](HWND) {
      ++fakes.verifyCalls;
      if (fakes.duringVerify) fakes.duringVerify();
      return fakes.passwordAnswer;
    };
    return ui::CreateForm<TfrmDimbrel>(nullptr, s, Place);
  }

  static MSG Message(UINT msg, WPARAM wParam = 0, POINT pt = {}) {
    MSG m{};
    m.message = msg;
    m.wParam = wParam;
    m.pt = pt;
    return m;
  }

  // Feeds the message straight to the form's filter on a copy and returns only the handled flag.
  // Whether the window decided to close is read from Closing().
  static bool Send(TfrmDimbrel& f, const MSG& m) {
    MSG copy = m;
    bool handled = false;
    f.aeDimbrelMessage(copy, handled);
    return handled;
  }

  Fakes fakes;
};

// On the default NT family the password is off and the running flag is never set; the taskbar is
// hidden once at creation.
TEST_F(SaverWindowTest, NoSettingsMeansEveryCloseInputOnAndPointerHidden) {
  auto f = Create();
  EXPECT_TRUE(f->Options().MouseDownClose);
  EXPECT_TRUE(f->Options().MouseMoveClose);
  EXPECT_TRUE(f->Options().KeyDownClose);
  EXPECT_TRUE(f->Options().HideCursor);
  EXPECT_EQ(f->SWFlash->Cursor(), ui::TCursor::crNone);
  EXPECT_FALSE(f->UsePassword());
  EXPECT_EQ(f->MovieFile(), L"http://");
  EXPECT_EQ(fakes.taskbarHidden, 1);
  EXPECT_TRUE(fakes.running.empty());
}

// The movie path is read at creation but loaded only by FormActivate. With HideCursor off, the
// cursor stays crDefault.
TEST_F(SaverWindowTest, StoredOptionsAndMovieAreRead) {
  std::wstring movie = WriteMovie(L"stored.swf");
  SetString(L"ScrSaverFlashFile", movie);
  SetFlag(L"HideCursor", false);
  SetFlag(L"KeyDownClose", false);
  auto f = Create();
  EXPECT_EQ(f->MovieFile(), movie);
  EXPECT_FALSE(f->Options().KeyDownClose);
  EXPECT_TRUE(f->Options().MouseDownClose);
  EXPECT_EQ(f->SWFlash->Cursor(), ui::TCursor::crDefault);
  f->FormActivate();
  EXPECT_EQ(f->SWFlash->Movie(), movie);
  EXPECT_EQ(f->SWFlash->ReadyState(), TSWFlash::rsComplete);
}

TEST_F(SaverWindowTest, StaleOrBrowserOnlyMovieGivesTheUnloadAddress) {
  SetString(L"ScrSaverFlashFile", L"C:\\no\\such\\movie.swf");
  SetString(L"FlashFile", WriteMovie(L"browser.swf"));
  auto f = Create();
  f->FormActivate();
  EXPECT_EQ(f->SWFlash->Movie(), L"http://");
}

// The first move only records the origin and is not marked handled. Later moves are measured from
// that origin, not from the previous point, so moves of 5 on each axis keep the saver, and
// 100,106, which is 6 away on y, closes it.
TEST_F(SaverWindowTest, MouseMovesWithinFivePixelsKeepTheSaver) {
  auto f = Create();
  EXPECT_FALSE(Send(*f, Message(WM_MOUSEMOVE, 0, {100, 100})));
  EXPECT_EQ(MouseOriginX, 100);
  Send(*f, Message(WM_MOUSEMOVE, 0, {105, 105}));
  Send(*f, Message(WM_MOUSEMOVE, 0, {95, 95}));
  EXPECT_FALSE(f->Closing());
  EXPECT_EQ(MouseOriginX, 100);
  Send(*f, Message(WM_MOUSEMOVE, 0, {100, 106}));
  EXPECT_TRUE(f->Closing());
}

// From 10 to 4 is a 6 pixel move on x alone, which is enough to close.
TEST_F(SaverWindowTest, SixPixelsSidewaysClose) {
  auto f = Create();
  Send(*f, Message(WM_MOUSEMOVE, 0, {10, 10}));
  Send(*f, Message(WM_MOUSEMOVE, 0, {4, 10}));
  EXPECT_TRUE(f->Closing());
}

// Each input closes the saver yet is left unhandled, so it still passes on.
TEST_F(SaverWindowTest, KeysAndButtonsClose) {
  for (UINT msg : {WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}) {
    auto f = Create();
    EXPECT_FALSE(Send(*f, Message(msg)));
    EXPECT_TRUE(f->Closing()) << msg;
  }
}

// With the three close flags off, keys, buttons and moves are ignored and activation keeps the
// saver. 0x100 is non-zero, but its low byte is 0, so it counts as deactivation.
TEST_F(SaverWindowTest, WithAllCloseOptionsOffOnlyDeactivationCloses) {
  SetFlag(L"MouseDownClose", false);
  SetFlag(L"MouseMoveClose", false);
  SetFlag(L"KeyDownClose", false);
  auto f = Create();
  for (UINT msg : {WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN})
    Send(*f, Message(msg));
  Send(*f, Message(WM_MOUSEMOVE, 0, {0, 0}));
  Send(*f, Message(WM_MOUSEMOVE, 0, {500, 500}));
  Send(*f, Message(WM_ACTIVATE, WA_ACTIVE));
  Send(*f, Message(WM_ACTIVATEAPP, 1));
  Send(*f, Message(WM_NCACTIVATE, 0x201));  // only the low byte counts
  EXPECT_FALSE(f->Closing());
  Send(*f, Message(WM_NCACTIVATE, 0x100));
  EXPECT_TRUE(f->Closing());
}

// A wParam of 0 means deactivation for all three messages.
TEST_F(SaverWindowTest, DeactivationMessagesClose) {
  for (UINT msg : {WM_ACTIVATE, WM_ACTIVATEAPP, WM_NCACTIVATE}) {
    auto f = Create();
    Send(*f, Message(msg, 0));
    EXPECT_TRUE(f->Closing()) << msg;
  }
}

// Only SC_SCREENSAVE is marked handled; other commands and messages pass through and do not close
// the saver.
TEST_F(SaverWindowTest, ScreenSaveCommandIsSwallowedOthersPass) {
  auto f = Create();
  EXPECT_TRUE(Send(*f, Message(WM_SYSCOMMAND, SC_SCREENSAVE)));
  EXPECT_FALSE(Send(*f, Message(WM_SYSCOMMAND, SC_CLOSE)));
  EXPECT_FALSE(Send(*f, Message(WM_PAINT)));
  EXPECT_FALSE(f->Closing());
}

// The form installs its filter as the application's OnMessage while it lives, and clears it when
// destroyed.
TEST_F(SaverWindowTest, FilterIsTheApplicationsWhileTheWindowLives) {
  {
    auto f = Create();
    MSG m = Message(WM_KEYDOWN);
    bool handled = false;
    ASSERT_TRUE(ui::Application().OnMessage);
    ui::Application().OnMessage(m, handled);
    EXPECT_TRUE(f->Closing());
  }
  EXPECT_FALSE(ui::Application().OnMessage);
}

// The four-frame movie is stopped by hand. The timer restarts it only while all close options are
// on, and turning off MouseMoveClose leaves it stopped.
TEST_F(SaverWindowTest, TimerRestartsAStoppedMovieOnlyWhenAllCloseOptionsAreOn) {
  SetString(L"ScrSaverFlashFile", WriteMovie(L"timer.swf", 4));
  {
    auto f = Create();
    f->FormActivate();
    f->SWFlash->StopPlay();
    ASSERT_FALSE(f->SWFlash->Playing());
    f->tmDimbrelTimer(nullptr);
    EXPECT_TRUE(f->SWFlash->Playing());
  }
  SetFlag(L"MouseMoveClose", false);
  auto f = Create();
  f->FormActivate();
  f->SWFlash->StopPlay();
  f->tmDimbrelTimer(nullptr);
  EXPECT_FALSE(f->SWFlash->Playing());
}

// Outside the Win95 family, UsePassword stays false even when the stored setting asks for a
// password, so a key closes the saver without a check.
TEST_F(SaverWindowTest, NtFamilyNeverAsksForThePassword) {
  fakes.usePassword = true;
  auto f = Create();
  EXPECT_FALSE(f->UsePassword());
  Send(*f, Message(WM_KEYDOWN));
  EXPECT_EQ(fakes.verifyCalls, 0);
  EXPECT_TRUE(f->Closing());
}

// Move 50 to 80 is 30 pixels, so it asks for the password. The cursor shows during the check even
// though it is normally visible here, and after the refusal it becomes crNone. Input arriving
// during the check does not ask again. The origin is cleared, so the next move only records 300. A
// later yes closes the saver, and queued input then asks no more.
TEST_F(SaverWindowTest, RefusedPasswordKeepsTheSaverWithPointerHiddenAndOriginCleared) {
  SetFlag(L"HideCursor", false);
  fakes.win95 = true;
  fakes.usePassword = true;
  fakes.passwordAnswer = false;
  auto f = Create();
  EXPECT_TRUE(f->UsePassword());
  // On the Win95 family with a password, creation marks the saver as running.
  ASSERT_EQ(fakes.running, std::vector<bool>{true});
  fakes.duringVerify = [&] {
    EXPECT_EQ(f->SWFlash->Cursor(), ui::TCursor::crDefault);
    // The password dialog takes activation and input: none of it asks again.
    Send(*f, Message(WM_ACTIVATE, WA_INACTIVE));
    Send(*f, Message(WM_KEYDOWN));
  };
  Send(*f, Message(WM_MOUSEMOVE, 0, {50, 50}));
  Send(*f, Message(WM_MOUSEMOVE, 0, {80, 50}));
  EXPECT_EQ(fakes.verifyCalls, 1);
  EXPECT_FALSE(f->Closing());
  EXPECT_EQ(f->SWFlash->Cursor(), ui::TCursor::crNone);
  EXPECT_EQ(MouseOriginX, -1);
  // The next movement only records a new origin.
  Send(*f, Message(WM_MOUSEMOVE, 0, {300, 300}));
  EXPECT_EQ(fakes.verifyCalls, 1);
  EXPECT_EQ(MouseOriginX, 300);
  fakes.duringVerify = nullptr;
  fakes.passwordAnswer = true;
  Send(*f, Message(WM_LBUTTONDOWN));
  EXPECT_EQ(fakes.verifyCalls, 2);
  EXPECT_TRUE(f->Closing());
  // Input still queued after the yes does not ask again.
  Send(*f, Message(WM_KEYDOWN));
  EXPECT_EQ(fakes.verifyCalls, 2);
}

// Destruction shows the taskbar again and records false after the true recorded at creation.
TEST_F(SaverWindowTest, DestroyShowsTheTaskbarAndClearsTheRunningFlag) {
  fakes.win95 = true;
  {
    auto f = Create();
    EXPECT_EQ(fakes.taskbarHidden, 1);
  }
  EXPECT_EQ(fakes.taskbarShown, 1);
  EXPECT_EQ(fakes.running, (std::vector<bool>{true, false}));
}

// When the library or its entry cannot be found, the check returns true, so the saver can still
// close.
TEST(VerifyScreenSavePassword, MissingLibraryOrEntryLetsTheSaverClose) {
  EXPECT_TRUE(VerifyScreenSavePassword(nullptr, L"no_such_password_dimbrel.cpl"));
  EXPECT_TRUE(VerifyScreenSavePassword(nullptr, L"kernel32.dll"));
}

}  // namespace

namespace {

HWND gSaverWindow = nullptr;

// Kills its own timer, then posts a key to the saver window, whose key-close rule ends the run.
void CALLBACK PressKey(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  PostMessageW(gSaverWindow, WM_KEYDOWN, 'A', 0);
}

class SaverLoopTest : public SaverWindowTest {};

// The form is created through the application, so Run loops until the posted key closes it. During
// loading, OnReadyStateChange captures the movie and the width, which must equal the screen width.
// The taskbar must be hidden once and shown once.
TEST_F(SaverLoopTest, MainWindowRunsFullScreenUntilAKeyEndsTheLoop) {
  TDimbrelServices s;
  s.Win95Family = [] { return false; };
  s.ReadUsePassword = [] { return false; };
  s.ShowTaskbar = [this](bool shown) { ++(shown ? fakes.taskbarShown : fakes.taskbarHidden); };
  s.SetScreenSaverRunning = [](bool) {};
  s.VerifyPassword = [](HWND) { return true; };
  std::wstring movie;
  int width = 0;
  auto* f = ui::Application().CreateForm<TfrmDimbrel>(nullptr, s, Place);
  gSaverWindow = f->Handle();
  f->SWFlash->OnReadyStateChange = [&](int) {
    movie = f->SWFlash->Movie();
    width = f->Width();
  };
  SetTimer(nullptr, 0, 100, PressKey);
  ui::Application().Run();
  // Run leaves the quit message for outer loops; this test has none.
  MSG m;
  while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  EXPECT_EQ(movie, L"http://");
  EXPECT_EQ(width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(fakes.taskbarHidden, 1);
  EXPECT_EQ(fakes.taskbarShown, 1);
}

}  // namespace
