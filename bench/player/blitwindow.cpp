// blitwindow: what showing a movie costs a Win32 program before any engine work. A window
// whose client area is a WIDTH x HEIGHT DIB section, repainted whole FPS times a second on
// the same clock Nimbra's control uses (a 1 ms timer period, the next tick's due time
// computed from the start). Each tick changes a band of the DIB so the copy is never idle.
//   blitwindow [WIDTH HEIGHT FPS]   (default 640 480 30); runs until closed
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FirstPaintStamp.h"

namespace {

int gWidth = 640, gHeight = 480;
double gFps = 30;
HDC gDC = nullptr;
uint32_t* gBits = nullptr;
LARGE_INTEGER gFreq, gStart;
int64_t gTicks = 0;

int64_t Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart - gStart.QuadPart;
}

void DrawBand(int64_t tick) {
  const int band = 16;
  const int y0 = static_cast<int>((tick * band) % gHeight);
  const uint32_t c = 0xFF000000u | static_cast<uint32_t>(tick * 0x010305u & 0xFFFFFFu);
  for (int y = y0; y < std::min(gHeight, y0 + band); ++y)
    std::fill_n(gBits + static_cast<size_t>(y) * gWidth, gWidth, c);
}

void Tick(HWND h) {
  const double perTick = static_cast<double>(gFreq.QuadPart) / gFps;
  const int64_t due = static_cast<int64_t>(static_cast<double>(Now()) / perTick);
  if (due > gTicks) {
    gTicks = due;
    DrawBand(gTicks);
    InvalidateRect(h, nullptr, FALSE);
  }
  const double waitMs = (static_cast<double>(gTicks + 1) * perTick - static_cast<double>(Now())) *
                        1000.0 / static_cast<double>(gFreq.QuadPart);
  SetTimer(h, 1, static_cast<UINT>(std::clamp(std::ceil(waitMs), 1.0, 1000.0)), nullptr);
}

LRESULT CALLBACK WndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      BitBlt(dc, 0, 0, gWidth, gHeight, gDC, 0, 0, SRCCOPY);
      EndPaint(h, &ps);
      WriteFirstPaintStamp();
      return 0;
    }
    case WM_TIMER:
      Tick(h);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int show) {
  if (__argc >= 4) {
    gWidth = std::clamp(_wtoi(__wargv[1]), 1, 8192);
    gHeight = std::clamp(_wtoi(__wargv[2]), 1, 8192);
    gFps = std::clamp(_wtof(__wargv[3]), 1.0, 120.0);
  }
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = gWidth;
  bi.bmiHeader.biHeight = -gHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return 1;
  gBits = static_cast<uint32_t*>(bits);
  gDC = CreateCompatibleDC(nullptr);
  SelectObject(gDC, dib);

  WNDCLASSW wc{};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"VeldrinBlitWindow";
  RegisterClassW(&wc);
  RECT r{0, 0, gWidth, gHeight};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND h = CreateWindowW(wc.lpszClassName, L"blit", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst,
                         nullptr);
  if (!h) return 1;
  ShowWindow(h, show);
  UpdateWindow(h);
  QueryPerformanceFrequency(&gFreq);
  QueryPerformanceCounter(&gStart);
  timeBeginPeriod(1);
  SetTimer(h, 1, static_cast<UINT>(1000.0 / gFps), nullptr);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  timeEndPeriod(1);
  return 0;
}
