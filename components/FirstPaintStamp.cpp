#include "FirstPaintStamp.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

// The precise clock exists from Windows 8 on; Windows 7 gets the coarse one (a few ms are
// nothing against start-up times of a second or more).
void NowAsFileTime(FILETIME* ft) {
  using PreciseFn = void(WINAPI*)(LPFILETIME);
  static const PreciseFn precise = reinterpret_cast<PreciseFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
  if (precise)
    precise(ft);
  else
    GetSystemTimeAsFileTime(ft);
}

}  // namespace

void WriteFirstPaintStamp() {
  static bool done = false;
  if (done) return;
  done = true;
  wchar_t path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"VELDRIN_FIRST_FRAME_FILE", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  FILETIME ft;
  NowAsFileTime(&ft);
  const uint64_t t = (uint64_t{ft.dwHighDateTime} << 32 | ft.dwLowDateTime) - 116444736000000000ull;
  if (FILE* f = _wfopen(path, L"w")) {
    std::fprintf(f, "%llu.%07llu\n", static_cast<unsigned long long>(t / 10000000),
                 static_cast<unsigned long long>(t % 10000000));
    std::fclose(f);
  }
}
