// Command line and start modes of the screen saver.
#include "SaverEntry.h"

#include <shellapi.h>

#include <cerrno>
#include <cwchar>
#include <cwctype>

// These are only defaults, and ParseSaverCommandLine resets both before reading.
TSaverMode SaverMode = TSaverMode::smSaver;
HWND SaverHostWnd = nullptr;

// The system check is held as a callable so that tests can replace it.
TSaverPlatform::TSaverPlatform() : Win95Family(IsWin95Family) {}

bool IsWin95Family() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  // If GetVersionExW fails, the result is false, and no password change is offered.
  return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool ReadHostWindow(const std::vector<std::wstring>& params, HWND& host) {
  host = nullptr;
  if (params.size() < 2) return false;
  const std::wstring& s = params[1];
  // Leading blanks are refused here, because wcstoll would skip them.
  if (s.empty() || std::iswspace(s[0])) return false;
  wchar_t* end = nullptr;
  errno = 0;
  long long v = std::wcstoll(s.c_str(), &end, 10);
  // Handles are 32-bit values; the control panel writes them unsigned, so the upper half
  // of the unsigned range is accepted as well as negative numbers.
  if (errno || !end || *end || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX))
    return false;
  // The value is narrowed to 32 bits and then zero-extended. "-1" and "4294967295" both give
  // 0xFFFFFFFF.
  host = reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
  return true;
}

void ParseSaverCommandLine(const std::vector<std::wstring>& params,
                           const TSaverPlatform& platform) {
  SaverHostWnd = nullptr;
  SaverMode = TSaverMode::smSaver;
  // With no parameters at all, the settings dialog runs.
  if (params.empty()) {
    SaverMode = TSaverMode::smConfig;
    return;
  }
  std::wstring sw = params[0];
  for (wchar_t& c : sw) c = static_cast<wchar_t>(std::towupper(c));
  // Only the first character is upper-cased in effect, after one leading non-letter is dropped.
  // "/p" becomes "P" and "-c:1234" becomes "C:1234", and only sw[0] is read from then on.
  if (!sw.empty() && !(sw[0] >= L'A' && sw[0] <= L'Z')) sw.erase(0, 1);
  if (sw.empty()) {
    // A switch with no letter asks for nothing in particular: the harmless settings dialog.
    SaverMode = TSaverMode::smConfig;
    return;
  }
  HWND host = nullptr;
  switch (sw[0]) {
    case L'A':
      // Without a readable host, or off the 95 family, the mode stays smSaver.
      if (ReadHostWindow(params, host) && platform.Win95Family()) {
        SaverMode = TSaverMode::smChangePassword;
        SaverHostWnd = host;
      }
      break;
    case L'C':
      SaverMode = TSaverMode::smConfig;
      // The settings dialog takes the current foreground window as its owner, whatever parameter
      // follows.
      SaverHostWnd = platform.ForegroundWindow();
      break;
    case L'P':
      if (ReadHostWindow(params, host)) {
        SaverMode = TSaverMode::smPreview;
        SaverHostWnd = host;
      }
      break;
    // Any other letter, for example "S", leaves the full-screen saver mode.
    default:
      break;
  }
}

std::vector<std::wstring> SaverParams() {
  std::vector<std::wstring> out;
  int argc = 0;
  // argv[0] is the program name and is skipped. The array must be released with LocalFree.
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return out;
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  LocalFree(argv);
  return out;
}

bool ChangeSaverPassword(HWND owner, const wchar_t* library) {
  HMODULE lib = LoadLibraryW(library);
  if (!lib) return false;
  using PwdChangePasswordFn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
  auto fn = reinterpret_cast<PwdChangePasswordFn>(
      reinterpret_cast<void*>(GetProcAddress(lib, "PwdChangePasswordA")));
  // The return value of the call is ignored. The library is freed only after the call returns.
  if (fn) fn("SCRSAVE", owner, 0, nullptr);
  FreeLibrary(lib);
  return fn != nullptr;
}

bool RunSaverMode(TSaverMode mode, HWND host, const TSaverRunners& runners) {
  switch (mode) {
    case TSaverMode::smSaver: {
      // GetLastError must be read straight after CreateMutexW. ERROR_ALREADY_EXISTS means another
      // instance created the mutex.
      HANDLE mutex = CreateMutexW(nullptr, TRUE, runners.MutexName.c_str());
      bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
      if (!mutex || existed) {
        if (mutex) CloseHandle(mutex);
        return false;
      }
      // The handle is closed when Saver returns or throws.
      struct Closer {
        HANDLE h;
        ~Closer() { CloseHandle(h); }
      } closer{mutex};
      runners.Saver();
      return true;
    }
    case TSaverMode::smConfig:
      runners.Config(host);
      return true;
    case TSaverMode::smPreview:
      // The control panel may already have closed the window it named.
      if (!IsWindow(host)) return false;
      runners.Preview(host);
      return true;
    case TSaverMode::smChangePassword:
      runners.ChangePassword(host);
      return true;
  }
  // This is reached only by a mode value outside the four enumerators.
  return false;
}
