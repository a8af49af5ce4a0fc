// Tool-bar pictures drawn with GDI on a magenta key colour.
#include "ToolImages.h"

#include <windows.h>

#include <initializer_list>

namespace kovalt {
namespace {

// Magenta fills the strip first and is passed to AddMasked as the transparent colour, so only
// drawn pixels show.
constexpr COLORREF kKey = RGB(255, 0, 255);
// Each picture is 32 pixels square, so picture i starts at x = i * 32 in the strip.
constexpr int kSize = 32;

// A GDI pen and brush selected for one shape and released afterwards.
class TPaint {
 public:
  // The pen and brush are selected in the constructor, and the destructor restores the old objects
  // before deleting them. This order keeps the DC from holding a deleted object.
  TPaint(HDC dc, COLORREF line, COLORREF fill, int width = 1)
      : dc_(dc), pen_(CreatePen(PS_SOLID, width, line)), brush_(CreateSolidBrush(fill)) {
    oldPen_ = SelectObject(dc_, pen_);
    oldBrush_ = SelectObject(dc_, brush_);
  }
  ~TPaint() {
    SelectObject(dc_, oldPen_);
    SelectObject(dc_, oldBrush_);
    DeleteObject(pen_);
    DeleteObject(brush_);
  }
  // Copying a TPaint would free the same pen and brush twice.
  TPaint(const TPaint&) = delete;
  TPaint& operator=(const TPaint&) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HBRUSH brush_;
  HGDIOBJ oldPen_, oldBrush_;
};

// The edges l, t, r and b are relative to the picture origin x, y. A round value above zero gives
// corners of that ellipse size.
void Box(HDC dc, int x, int y, int l, int t, int r, int b, COLORREF line, COLORREF fill, int round = 0) {
  TPaint p(dc, line, fill);
  if (round > 0)
    RoundRect(dc, x + l, y + t, x + r, y + b, round, round);
  else
    Rectangle(dc, x + l, y + t, x + r, y + b);
}

void Poly(HDC dc, int x, int y, std::initializer_list<POINT> pts, COLORREF line, COLORREF fill) {
  // The buffer holds at most 16 points; the longest shape drawn here has 7.
  POINT buf[16];
  int n = 0;
  for (POINT pt : pts) buf[n++] = {x + pt.x, y + pt.y};
  TPaint p(dc, line, fill);
  Polygon(dc, buf, n);
}

void Text(HDC dc, int x, int y, const wchar_t* s, int height, COLORREF color, RECT r) {
  // A negative height asks GDI for that character height in pixels rather than a cell height.
  HFONT font = CreateFontW(-height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                           ANTIALIASED_QUALITY, 0, L"Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  // r is given relative to the picture and is moved here to the picture's place in the strip.
  OffsetRect(&r, x, y);
  DrawTextW(dc, s, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);
  DeleteObject(font);
}

// A movie sheet (red "f" badge) and a program window, with an arrow from one to the other.
void DrawConversion(HDC dc, int x, bool toExe) {
  const COLORREF red = RGB(200, 30, 30), blue = RGB(30, 80, 190), dark = RGB(40, 40, 40);
  // For SWF->EXE the movie sits at x 1 and the window at x 17, with the arrow pointing right.
  // EXE->SWF swaps the two and mirrors the arrow.
  int movieX = toExe ? 1 : 17, exeX = toExe ? 17 : 1;
  Box(dc, x, 0, movieX, 3, movieX + 14, 19, dark, red, 4);
  Text(dc, x, 0, L"f", 13, RGB(255, 255, 255), {movieX, 3, movieX + 14, 19});
  Box(dc, x, 0, exeX, 13, exeX + 14, 29, dark, RGB(255, 255, 255));
  // The blue title bar is drawn after the white body, so it covers the body's top four pixels.
  Box(dc, x, 0, exeX, 13, exeX + 14, 17, dark, blue);
  if (toExe)
    Poly(dc, x, 0, {{8, 22}, {14, 22}, {14, 19}, {19, 24}, {14, 29}, {14, 26}, {8, 26}}, dark, RGB(60, 170, 60));
  else
    Poly(dc, x, 0, {{24, 22}, {18, 22}, {18, 19}, {13, 24}, {18, 29}, {18, 26}, {24, 26}}, dark, RGB(60, 170, 60));
}

void DrawCompress(HDC dc, int x) {
  const COLORREF dark = RGB(40, 40, 40);
  Box(dc, x, 0, 9, 9, 23, 23, dark, RGB(200, 30, 30), 4);
  Text(dc, x, 0, L"f", 12, RGB(255, 255, 255), {9, 9, 23, 23});
  // Four orange triangles point inward at the badge, one from each of the left, right, top and
  // bottom edges.
  Poly(dc, x, 0, {{1, 12}, {6, 16}, {1, 20}}, dark, RGB(230, 160, 20));
  Poly(dc, x, 0, {{31, 12}, {26, 16}, {31, 20}}, dark, RGB(230, 160, 20));
  Poly(dc, x, 0, {{12, 1}, {20, 1}, {16, 6}}, dark, RGB(230, 160, 20));
  Poly(dc, x, 0, {{12, 31}, {20, 31}, {16, 26}}, dark, RGB(230, 160, 20));
}

void DrawProperties(HDC dc, int x) {
  const COLORREF dark = RGB(40, 40, 40);
  Box(dc, x, 0, 4, 2, 26, 30, dark, RGB(255, 255, 240));
  for (int row = 0; row < 5; ++row) {
    // Five rows 4 pixels apart, from y 6 to y 22, each made of a blue marker and a grey line.
    Box(dc, x, 0, 7, 6 + row * 4, 11, 8 + row * 4, RGB(30, 80, 190), RGB(30, 80, 190));
    Box(dc, x, 0, 13, 6 + row * 4, 23, 8 + row * 4, RGB(120, 120, 120), RGB(120, 120, 120));
  }
  Box(dc, x, 0, 17, 24, 31, 31, dark, RGB(255, 153, 0), 3);
}

void DrawPlayList(HDC dc, int x) {
  const COLORREF dark = RGB(40, 40, 40);
  Box(dc, x, 0, 2, 3, 30, 29, dark, RGB(255, 255, 255));
  for (int row = 0; row < 4; ++row) {
    // Four rows 6 pixels apart, each made of a green play triangle and a grey line.
    Poly(dc, x, 0, {{5, 6 + row * 6}, {9, 8 + row * 6}, {5, 10 + row * 6}}, RGB(0, 150, 0), RGB(0, 170, 0));
    Box(dc, x, 0, 12, 7 + row * 6, 27, 9 + row * 6, RGB(80, 80, 80), RGB(80, 80, 80));
  }
}

void DrawRoundSign(HDC dc, int x, const wchar_t* sign, COLORREF fill) {
  {
    TPaint p(dc, RGB(40, 40, 40), fill);
    Ellipse(dc, x + 2, 2, x + 30, 30);
  }
  Text(dc, x, 0, sign, 22, RGB(255, 255, 255), {2, 2, 30, 30});
}

void DrawExit(HDC dc, int x) {
  const COLORREF dark = RGB(40, 40, 40);
  Box(dc, x, 0, 3, 2, 19, 30, dark, RGB(150, 100, 50));
  Box(dc, x, 0, 14, 15, 17, 18, RGB(240, 220, 120), RGB(240, 220, 120));
  Poly(dc, x, 0, {{14, 13}, {22, 13}, {22, 8}, {30, 16}, {22, 24}, {22, 19}, {14, 19}}, dark, RGB(210, 40, 40));
}

}  // namespace

void AddToolImages(ui::TImageList& List) {
  HDC screen = GetDC(nullptr);
  // One strip 256 pixels wide (8 pictures of 32) holds all the pictures side by side, in
  // TToolImage order.
  HBITMAP strip = CreateCompatibleBitmap(screen, kSize * tiCount, kSize);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, strip);
  RECT all{0, 0, kSize * tiCount, kSize};
  HBRUSH key = CreateSolidBrush(kKey);
  FillRect(dc, &all, key);
  DeleteObject(key);
  DrawConversion(dc, tiSWF2EXE * kSize, true);
  DrawConversion(dc, tiEXE2SWF * kSize, false);
  DrawCompress(dc, tiCompress * kSize);
  DrawProperties(dc, tiProperties * kSize);
  DrawPlayList(dc, tiPlayList * kSize);
  DrawRoundSign(dc, tiHelp * kSize, L"?", RGB(30, 110, 210));
  DrawRoundSign(dc, tiAbout * kSize, L"i", RGB(0, 150, 90));
  DrawExit(dc, tiExit * kSize);
  // The bitmap is taken out of the memory DC, and both DCs are freed, before the strip is handed
  // to the image list.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  List.AddMasked(strip, kKey);
  DeleteObject(strip);
}

}  // namespace kovalt
