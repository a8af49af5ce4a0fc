// Entry of the screen saver: the start mode read from the command line, and the dispatch to
// the saver window, the settings dialog, the preview or the password-change service. The
// windows and every process-level effect are handed in, so the dispatch runs in tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TSaverMode : uint8_t { smSaver = 0, smConfig = 1, smPreview = 2, smChangePassword = 3 };

// Set once by ParseSaverCommandLine, before any window exists.
extern TSaverMode SaverMode;
extern HWND SaverHostWnd;

inline constexpr wchar_t kSaverMutexName[] = L"Veldrin ScreenSaver";

// What the command line's reading asks of the system.
struct TSaverPlatform {
  std::function<HWND()> ForegroundWindow = [] { return GetForegroundWindow(); };
  std::function<bool()> Win95Family;  // default: the running system's platform id
  TSaverPlatform();
};

// True on the Windows 95 family (VER_PLATFORM_WIN32_WINDOWS).
bool IsWin95Family();

// Reads parameter 2 (the parameters exclude the program name) as a window handle written as
// a decimal number; false, with `host` left 0, when it is missing or not a number.
bool ReadHostWindow(const std::vector<std::wstring>& params, HWND& host);

// Fills SaverMode and SaverHostWnd from the parameters.
void ParseSaverCommandLine(const std::vector<std::wstring>& params,
                           const TSaverPlatform& platform = {});

// The parameters of this process's command line, without the program name.
std::vector<std::wstring> SaverParams();

// Calls "PwdChangePasswordA" of `library` with the provider "SCRSAVE"; false when the
// library or the entry point is missing (nothing is shown then).
bool ChangeSaverPassword(HWND owner, const wchar_t* library = L"mpr.dll");

// The windows and calls each mode runs; the program ends when the chosen one returns.
struct TSaverRunners {
  std::function<void()> Saver;             // the full-screen window and its message loop
  std::function<void(HWND host)> Config;   // the settings dialog, modal
  std::function<void(HWND host)> Preview;  // the preview inside the host window, modal
  std::function<void(HWND host)> ChangePassword;
  std::wstring MutexName = kSaverMutexName;
};

// Runs `mode`. The full-screen mode holds the single-instance mutex while it runs and does
// nothing when another instance already holds it; returns false then.
bool RunSaverMode(TSaverMode mode, HWND host, const TSaverRunners& runners);
