// Waits for a program's main window and closes it: the install tests use it to see that a
// program started from the installed folder really shows its window, and to end it the way
// a user would (WM_CLOSE), so that it saves its state as on a normal exit.
//
//   vd_window_probe TITLE FOLDER SECONDS
//
// TITLE may spell characters as \uXXXX, so that it reaches the probe whatever code page the
// command line passes through.
//
// Exit status: 0 a visible window with that title, owned by a program in FOLDER, appeared
// and its program ended after WM_CLOSE; 1 no such window within SECONDS; 2 bad arguments;
// 3 the program did not end within 30 seconds of WM_CLOSE (it is then terminated).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <iterator>

namespace {

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Full, long, backslash form without a trailing separator, for comparing folders.
std::wstring Canonical(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  wchar_t full[MAX_PATH * 4];
  DWORD n = GetFullPathNameW(path.c_str(), DWORD(std::size(full)), full, nullptr);
  if (n > 0 && n < std::size(full)) path.assign(full, n);
  wchar_t longer[MAX_PATH * 4];
  n = GetLongPathNameW(path.c_str(), longer, DWORD(std::size(longer)));
  if (n > 0 && n < std::size(longer)) path.assign(longer, n);
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

std::wstring Unescape(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\\' && i + 5 < text.size() && text[i + 1] == L'u') {
      wchar_t* end = nullptr;
      const std::wstring hex = text.substr(i + 2, 4);
      unsigned long code = std::wcstoul(hex.c_str(), &end, 16);
      if (end && *end == 0 && hex.size() == 4) {
        out += static_cast<wchar_t>(code);
        i += 5;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// UTF-8 on stdout whatever the C runtime's locale: test logs stay readable.
std::string Utf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring ImageOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return L"";
  wchar_t image[MAX_PATH * 4];
  DWORD size = DWORD(std::size(image));
  BOOL ok = QueryFullProcessImageNameW(process, 0, image, &size);
  CloseHandle(process);
  return ok ? std::wstring(image, size) : std::wstring();
}

// What is on the screen, for the log of a failed wait.
BOOL CALLBACK List(HWND wnd, LPARAM) {
  if (!IsWindowVisible(wnd)) return TRUE;
  wchar_t title[512];
  int len = GetWindowTextW(wnd, title, int(std::size(title)));
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  std::printf("probe:   visible window \"%s\" of %s\n", Utf8(std::wstring(title, size_t(len > 0 ? len : 0))).c_str(),
              Utf8(ImageOf(pid)).c_str());
  return TRUE;
}

struct Search {
  std::wstring Title;
  std::wstring Folder;
  HWND Found = nullptr;
  DWORD Pid = 0;
  std::wstring Image;
  bool SawOther = false;
};

BOOL CALLBACK Visit(HWND wnd, LPARAM param) {
  auto& s = *reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(wnd)) return TRUE;
  wchar_t title[512];
  int len = GetWindowTextW(wnd, title, int(std::size(title)));
  if (len <= 0 || s.Title != std::wstring(title, size_t(len))) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  const std::wstring path = ImageOf(pid);
  if (path.empty()) return TRUE;
  if (CompareStringOrdinal(Canonical(FolderOf(path)).c_str(), -1, s.Folder.c_str(), -1, TRUE) !=
      CSTR_EQUAL) {
    if (!s.SawOther) std::printf("probe: a window of that title belongs to %s\n", Utf8(path).c_str());
    s.SawOther = true;
    return TRUE;
  }
  s.Found = wnd;
  s.Pid = pid;
  s.Image = path;
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vd_window_probe TITLE FOLDER SECONDS\n");
    return 2;
  }
  Search s;
  s.Title = Unescape(argv[1]);
  s.Folder = Canonical(argv[2]);
  const int seconds = _wtoi(argv[3]);
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds > 0 ? seconds : 1) * 1000;
  while (!s.Found) {
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
    if (s.Found) break;
    if (GetTickCount64() > deadline) {
      std::printf("probe: no visible window \"%s\" of a program in %s after %d s\n", Utf8(s.Title).c_str(),
                  Utf8(s.Folder).c_str(), seconds);
      EnumWindows(List, 0);
      return 1;
    }
    Sleep(200);
  }
  std::printf("probe: window %p of %s (process %lu)\n", static_cast<void*>(s.Found), Utf8(s.Image).c_str(),
              static_cast<unsigned long>(s.Pid));
  std::fflush(stdout);
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, s.Pid);
  PostMessageW(s.Found, WM_CLOSE, 0, 0);
  if (!process) return 0;  // it has already gone
  DWORD wait = WaitForSingleObject(process, 30000);
  if (wait != WAIT_OBJECT_0) {
    std::printf("probe: the program did not end after WM_CLOSE\n");
    TerminateProcess(process, 1);
    CloseHandle(process);
    return 3;
  }
  CloseHandle(process);
  return 0;
}
