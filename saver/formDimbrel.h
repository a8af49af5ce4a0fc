// TfrmDimbrel: the full-screen window of the screen saver. Plays the movie a player made the
// screen saver, hides the taskbar while it runs and closes on the inputs the settings allow,
// asking for the saver password on the Windows 95 family.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "SWFlash.h"
#include "SaverSettings.h"
#include "ui/ComCtrls.h"
#include "ui/Form.h"

// The system calls of the saver window; tests replace them so nothing leaves the process.
struct TDimbrelServices {
  std::function<bool()> Win95Family;
  // "ScreenSaveUsePassword" of HKEY_CURRENT_USER\Control Panel\Desktop.
  std::function<bool()> ReadUsePassword;
  std::function<void(bool Shown)> ShowTaskbar;
  std::function<void(bool Running)> SetScreenSaverRunning;
  // "VerifyScreenSavePwd" of "password.cpl": true when the window may close.
  std::function<bool(HWND Window)> VerifyPassword;
  TDimbrelServices();  // the real system calls
};

// Where the first mouse movement was seen; X = -1 while none is recorded.
extern int MouseOriginX;
extern int MouseOriginY;

class TfrmDimbrel : public ui::TForm {
 public:
  explicit TfrmDimbrel(HWND Owner = nullptr, TDimbrelServices Services = {},
                       TSaverSettingsPlace Place = {});
  ~TfrmDimbrel() override;

  void FormCreate() override;
  void FormActivate();
  void FormCloseQuery(bool& CanClose) override;
  void FormDestroy() override;
  void tmDimbrelTimer(ui::TComponent* Sender);
  void aeDimbrelMessage(MSG& Msg, bool& Handled);
  bool VerifyPassword();

  TSWFlash* SWFlash;
  ui::TTimer* tmDimbrel;

  // Read in FormCreate (exposed for tests).
  bool UsePassword() const { return FUsePassword; }
  const std::wstring& MovieFile() const { return FMovieFile; }
  const TSaverOptions& Options() const { return FOptions; }
  // True once a close query has said yes.
  bool Closing() const { return FClosing; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void RequestClose();
  // The close rules of the activation messages, shared by the filter and the window.
  void DeactivationCheck(UINT msg, WPARAM wParam);

  TDimbrelServices FServices;
  TSaverSettingsPlace FPlace;
  bool FUsePassword = false;
  std::wstring FMovieFile{};
  TSaverOptions FOptions{};
  bool FWin95 = false;
  bool FClosing = false;
  bool FAsking = false;  // the password dialog is up: its own activation must not close us
  std::function<void(MSG&, bool&)> FPreviousFilter{};
};

extern TfrmDimbrel* frmDimbrel;

// The real "VerifyScreenSavePwd" call; true also when the library or the entry point is
// missing, so a system without them never traps the user behind the saver.
bool VerifyScreenSavePassword(HWND window, const wchar_t* library = L"password.cpl");
