// The full-screen saver window.
#include "formDimbrel.h"

#include <cstdlib>

#include "SaverEntry.h"
#include "ui/Application.h"

using namespace ui;

// The destructor clears this pointer only when it still points at the instance being destroyed.
TfrmDimbrel* frmDimbrel = nullptr;
// -1 means no origin yet. A refused close query resets it, so the next movement sets a fresh
// origin instead of closing at once.
int MouseOriginX = -1;
int MouseOriginY = -1;

namespace {

bool ReadDesktopUsePassword() {
  vd::TRegIniFile panel(HKEY_CURRENT_USER, L"Control Panel");
  return panel.ReadBool(L"Desktop", L"ScreenSaveUsePassword", false);
}

// The shell's tray window is found by its class name; nothing happens if none exists.
void ShowSystemTaskbar(bool shown) {
  if (HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr))
    ShowWindow(tray, shown ? SW_SHOW : SW_HIDE);
}

// The previous value that the call reports is discarded.
void SetSystemSaverRunning(bool running) {
  BOOL previous = FALSE;
  SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? 1 : 0, &previous, 0);
}

}  // namespace

TDimbrelServices::TDimbrelServices()
    : Win95Family(IsWin95Family),
      ReadUsePassword(ReadDesktopUsePassword),
      ShowTaskbar(ShowSystemTaskbar),
      SetScreenSaverRunning(SetSystemSaverRunning),
      VerifyPassword([](HWND w) { return VerifyScreenSavePassword(w); }) {}

bool VerifyScreenSavePassword(HWND window, const wchar_t* library) {
  HMODULE lib = LoadLibraryW(library);
  if (!lib) return true;
  using VerifyFn = BOOL(WINAPI*)(HWND);
  auto fn = reinterpret_cast<VerifyFn>(
      reinterpret_cast<void*>(GetProcAddress(lib, "VerifyScreenSavePwd")));
  // Only the low byte of the BOOL is tested, so a return of 0x100 counts as refused. A missing
  // entry point counts as allowed.
  bool answer = fn ? (fn(window) & 0xFF) != 0 : true;
  FreeLibrary(lib);
  return answer;
}

TfrmDimbrel::TfrmDimbrel(HWND Owner, TDimbrelServices Services, TSaverSettingsPlace Place)
    : TForm({.BorderStyle = TBorderStyle::bsNone, .OwnerWindow = Owner}),
      FServices(std::move(Services)),
      FPlace(std::move(Place)) {
  // Always on top, and never a taskbar button.
  SetWindowLongW(Handle(), GWL_EXSTYLE, GetWindowLongW(Handle(), GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
  // This only raises the window to the top. FormActivate later sizes it to the screen.
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TSWFlashArgs sw;
  sw.Align = TAlign::alClient;
  SWFlash = Make<TSWFlash>(this, sw);
  SWFlash->Name = L"SWFlash";
  tmDimbrel = Make<TTimer>(this, 1000u, true);
  tmDimbrel->OnTimer = Event(this, &TfrmDimbrel::tmDimbrelTimer);
  // The previous application filter is saved and put back by the destructor. aeDimbrelMessage does
  // not call it, so while this window lives it replaces that filter.
  FPreviousFilter = Application().OnMessage;
  Application().OnMessage = [this](MSG& Msg, bool& Handled) { aeDimbrelMessage(Msg, Handled); };
}

TfrmDimbrel::~TfrmDimbrel() {
  Application().OnMessage = FPreviousFilter;
  if (frmDimbrel == this) frmDimbrel = nullptr;
}

void TfrmDimbrel::FormCreate() {
  FServices.ShowTaskbar(false);
  FWin95 = FServices.Win95Family();
  FUsePassword = false;
  // The saver-running flag and the password check apply only to the Windows 95 family. Elsewhere
  // FUsePassword stays false, so a close never asks for a password.
  if (FWin95) {
    FServices.SetScreenSaverRunning(true);
    FUsePassword = FServices.ReadUsePassword();
  }
  FMovieFile = ReadSaverMovie(FPlace, L"ScrSaverFlashFile");
  FOptions = ReadSaverOptions(FPlace);
  // Hiding applies to the player control, which fills the whole client area.
  if (FOptions.HideCursor) SWFlash->SetCursor(TCursor::crNone);
}

void TfrmDimbrel::FormActivate() {
  // Borderless, on top and with the taskbar hidden: the whole primary screen.
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN),
               GetSystemMetrics(SM_CYSCREEN), SWP_NOACTIVATE);
  // The movie is set again on every activation, not only the first.
  SWFlash->SetMovie(FMovieFile);
  SWFlash->SetFocus();
}

void TfrmDimbrel::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  if (FUsePassword) {
    // The cursor is shown while the password dialog is up. If the close is refused, the cursor is
    // hidden again and the mouse origin is reset.
    SWFlash->SetCursor(TCursor::crDefault);
    CanClose = VerifyPassword();
  }
  if (!CanClose) {
    SWFlash->SetCursor(TCursor::crNone);
    MouseOriginX = -1;
  }
  // Input queued before the window goes away must not ask for the password again.
  FClosing = CanClose;
}

bool TfrmDimbrel::VerifyPassword() {
  FAsking = true;
  // The guard clears FAsking when the call returns or throws, so RequestClose ignores events only
  // while the dialog is really up.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FAsking};
  return FServices.VerifyPassword(Handle());
}

void TfrmDimbrel::FormDestroy() {
  FServices.ShowTaskbar(true);
  // The running flag is cleared only where FormCreate set it.
  if (FWin95) FServices.SetScreenSaverRunning(false);
}

void TfrmDimbrel::tmDimbrelTimer(TComponent*) {
  // Playback restarts only when all three close options are on.
  if (!SWFlash->Playing() && FOptions.MouseDownClose && FOptions.MouseMoveClose &&
      FOptions.KeyDownClose)
    SWFlash->Play();
}

void TfrmDimbrel::RequestClose() {
  // The password dialog deactivates this window and takes input; none of that closes it.
  if (FAsking || FClosing) return;
  Close();
}

void TfrmDimbrel::DeactivationCheck(UINT msg, WPARAM wParam) {
  // WM_ACTIVATE carries WA_INACTIVE in its low word. WM_ACTIVATEAPP and WM_NCACTIVATE signal
  // deactivation with a zero wParam, and only the low byte is tested.
  if (msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) RequestClose();
  if ((msg == WM_ACTIVATEAPP || msg == WM_NCACTIVATE) && (wParam & 0xFF) == 0) RequestClose();
}

void TfrmDimbrel::aeDimbrelMessage(MSG& Msg, bool& Handled) {
  switch (Msg.message) {
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      DeactivationCheck(Msg.message, Msg.wParam);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (FOptions.KeyDownClose) RequestClose();
      break;
    case WM_SYSCOMMAND:
      // Swallowing SC_SCREENSAVE stops the system from starting another saver over this one.
      if ((Msg.wParam & 0xFFF0) == SC_SCREENSAVE) Handled = true;
      break;
    case WM_MOUSEMOVE:
      // The first movement only records the origin. A close needs more than 5 pixels on either
      // axis: from (100,100), a move to (106,100) closes, but (105,105) does not.
      if (MouseOriginX == -1) {
        MouseOriginX = Msg.pt.x;
        MouseOriginY = Msg.pt.y;
      } else if ((std::abs(Msg.pt.x - MouseOriginX) > 5 || std::abs(Msg.pt.y - MouseOriginY) > 5) &&
                 FOptions.MouseMoveClose) {
        RequestClose();
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (FOptions.MouseDownClose) RequestClose();
      break;
    default:
      break;
  }
}

LRESULT TfrmDimbrel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ACTIVATE: {
      // The base handler runs first. Activation then runs FormActivate, deactivation runs the
      // close rules, and the base result is returned.
      LRESULT r = TForm::WndProc(msg, wParam, lParam);
      if (LOWORD(wParam) != WA_INACTIVE) {
        FormActivate();
      } else {
        DeactivationCheck(msg, wParam);
      }
      return r;
    }
    case WM_ACTIVATEAPP:
      // Sent, never queued: the filter alone would not see another program taking over.
      DeactivationCheck(msg, wParam);
      break;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    default:
      break;
  }
  return TForm::WndProc(msg, wParam, lParam);
}
