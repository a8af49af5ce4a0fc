// Command images, loudspeaker and logo of the player, drawn with GDI into bitmaps.
#include "NimbraImages.h"

#include <cmath>
#include <vector>

#include "ui/ComCtrls.h"

namespace {

// Magenta fills every 16-by-16 image before drawing and is given to AddMasked as the transparent
// colour. As an Ellipse fill it means "hollow".
constexpr COLORREF kMask = RGB(255, 0, 255);
constexpr COLORREF kInk = RGB(40, 72, 140);
constexpr COLORREF kAccent = RGB(46, 160, 70);
constexpr COLORREF kWarm = RGB(210, 120, 20);

// A memory DC over a new bitmap, cleared to one colour.
class TCanvas {
 public:
  // Creates a memory DC and a bitmap, both compatible with the screen, selects the bitmap into the
  // DC and fills it with the background colour.
  TCanvas(int w, int h, COLORREF background) : FWidth(w), FHeight(h) {
    HDC screen = GetDC(nullptr);
    FDC = CreateCompatibleDC(screen);
    FBitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    // FOld keeps the DC's own object so that it can be selected back before the DC is deleted.
    FOld = SelectObject(FDC, FBitmap);
    Rect(0, 0, w, h, background);
  }
  // Deletes the bitmap only when Take has not already handed it out.
  ~TCanvas() {
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
    if (FBitmap) DeleteObject(FBitmap);
  }
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  HDC DC() const { return FDC; }
  // Deselects the bitmap, because a bitmap still selected into a DC cannot be selected elsewhere,
  // and passes it to the caller.
  HBITMAP Take() {
    SelectObject(FDC, FOld);
    HBITMAP b = FBitmap;
    FBitmap = nullptr;
    // FOld now holds the brush this selection replaced, so the destructor's SelectObject puts that
    // brush back.
    FOld = SelectObject(FDC, GetStockObject(NULL_BRUSH));
    return b;
  }
  void Rect(int x, int y, int w, int h, COLORREF c) {
    RECT r{x, y, x + w, y + h};
    HBRUSH b = CreateSolidBrush(c);
    FillRect(FDC, &r, b);
    DeleteObject(b);
  }
  // The brush fills the interior and a 1-pixel pen draws the outline. The old objects are selected
  // back before the new ones are deleted, because a selected GDI object should not be deleted.
  void Polygon(std::initializer_list<POINT> pts, COLORREF fill, COLORREF edge) {
    HBRUSH b = CreateSolidBrush(fill);
    HPEN p = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ ob = SelectObject(FDC, b), op = SelectObject(FDC, p);
    std::vector<POINT> v(pts);
    ::Polygon(FDC, v.data(), static_cast<int>(v.size()));
    SelectObject(FDC, ob);
    SelectObject(FDC, op);
    DeleteObject(b);
    DeleteObject(p);
  }
  void Ellipse(int l, int t, int r, int b, COLORREF fill, COLORREF edge, int width = 1) {
    // NULL_BRUSH is a stock object, so it is used for hollow ellipses and, unlike a solid brush,
    // is never deleted.
    HBRUSH br = fill == kMask ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : CreateSolidBrush(fill);
    HPEN p = CreatePen(PS_SOLID, width, edge);
    HGDIOBJ ob = SelectObject(FDC, br), op = SelectObject(FDC, p);
    ::Ellipse(FDC, l, t, r, b);
    SelectObject(FDC, ob);
    SelectObject(FDC, op);
    if (fill != kMask) DeleteObject(br);
    DeleteObject(p);
  }
  // LineTo leaves out the end pixel. For example, the niProperties right edge Line(12, 1, 12, 15)
  // stops at row 14.
  void Line(int x0, int y0, int x1, int y1, COLORREF c, int width = 1) {
    HPEN p = CreatePen(PS_SOLID, width, c);
    HGDIOBJ op = SelectObject(FDC, p);
    MoveToEx(FDC, x0, y0, nullptr);
    LineTo(FDC, x1, y1);
    SelectObject(FDC, op);
    DeleteObject(p);
  }
  void Arc(int l, int t, int r, int b, int x0, int y0, int x1, int y1, COLORREF c, int width) {
    HPEN p = CreatePen(PS_SOLID, width, c);
    HGDIOBJ op = SelectObject(FDC, p);
    ::Arc(FDC, l, t, r, b, x0, y0, x1, y1);
    SelectObject(FDC, op);
    DeleteObject(p);
  }

 private:
  int FWidth, FHeight;
  HDC FDC;
  HBITMAP FBitmap;
  HGDIOBJ FOld;
};

// Coordinates run from 0 to 15 on the 16-by-16 canvas.
void DrawImage(TCanvas& c, int which) {
  switch (which) {
    case niOpen:
      c.Polygon({{1, 4}, {6, 4}, {7, 6}, {14, 6}, {14, 13}, {1, 13}}, RGB(240, 200, 90), RGB(150, 110, 20));
      c.Polygon({{3, 8}, {15, 8}, {13, 13}, {1, 13}}, RGB(255, 225, 130), RGB(150, 110, 20));
      break;
    case niOpenURL:
      c.Ellipse(1, 1, 15, 15, RGB(120, 180, 240), kInk);
      c.Line(1, 8, 15, 8, kInk);
      c.Line(8, 1, 8, 15, kInk);
      // With kMask as the fill, only the narrow outline is drawn over the globe.
      c.Ellipse(4, 1, 12, 15, kMask, kInk);
      break;
    case niPlayPause:
      c.Polygon({{2, 2}, {9, 8}, {2, 14}}, kAccent, RGB(20, 100, 40));
      c.Rect(10, 3, 2, 10, kInk);
      c.Rect(13, 3, 2, 10, kInk);
      break;
    case niStop:
      c.Rect(3, 3, 10, 10, kInk);
      break;
    case niRewind:
      c.Arc(2, 2, 14, 14, 14, 8, 8, 2, kAccent, 2);
      c.Polygon({{5, 0}, {10, 2}, {6, 6}}, kAccent, kAccent);
      c.Polygon({{6, 6}, {11, 9}, {6, 12}}, kInk, kInk);
      break;
    case niGotoEnd:
      c.Polygon({{2, 3}, {10, 8}, {2, 13}}, kInk, kInk);
      c.Rect(11, 3, 3, 11, kInk);
      break;
    case niBack:
      c.Polygon({{8, 3}, {1, 8}, {8, 13}}, kInk, kInk);
      c.Polygon({{15, 3}, {8, 8}, {15, 13}}, kInk, kInk);
      break;
    case niForward:
      c.Polygon({{1, 3}, {8, 8}, {1, 13}}, kInk, kInk);
      c.Polygon({{8, 3}, {15, 8}, {8, 13}}, kInk, kInk);
      break;
    case niPrevious:
      c.Rect(2, 3, 2, 11, kWarm);
      c.Polygon({{13, 3}, {5, 8}, {13, 13}}, kWarm, RGB(150, 80, 10));
      break;
    case niNext:
      c.Polygon({{3, 3}, {11, 8}, {3, 13}}, kWarm, RGB(150, 80, 10));
      c.Rect(12, 3, 2, 11, kWarm);
      break;
    case niFullScreen:
      c.Rect(1, 2, 14, 11, kInk);
      c.Rect(2, 3, 12, 9, RGB(150, 200, 250));
      c.Rect(5, 13, 6, 2, kInk);
      break;
    case niProperties:
      c.Rect(3, 1, 10, 14, RGB(250, 250, 250));
      c.Line(3, 1, 12, 1, kInk);
      c.Line(3, 14, 12, 14, kInk);
      c.Line(3, 1, 3, 14, kInk);
      c.Line(12, 1, 12, 15, kInk);
      // Draws three grey rules, at y = 4, 7 and 10.
      for (int y = 4; y <= 11; y += 3) c.Line(5, y, 11, y, RGB(120, 120, 120));
      break;
    case niHelp:
      c.Ellipse(1, 1, 15, 15, kInk, kInk);
      c.Arc(5, 3, 11, 9, 5, 6, 8, 9, RGB(255, 255, 255), 2);
      c.Line(8, 8, 8, 10, RGB(255, 255, 255), 2);
      c.Rect(7, 11, 2, 2, RGB(255, 255, 255));
      break;
    case niFavorites:
      // The ten points alternate between outer tips and inner corners, giving a five-pointed star.
      c.Polygon({{8, 1}, {10, 6}, {15, 6}, {11, 9}, {13, 15}, {8, 11}, {3, 15}, {5, 9}, {1, 6}, {6, 6}},
                RGB(255, 210, 40), RGB(180, 120, 0));
      break;
    case niSnapShot:
      c.Rect(1, 5, 14, 9, RGB(70, 70, 80));
      c.Rect(4, 3, 5, 2, RGB(70, 70, 80));
      c.Ellipse(5, 6, 12, 13, RGB(140, 190, 240), RGB(230, 230, 230));
      break;
    case niOptions:
      c.Ellipse(2, 2, 14, 14, RGB(150, 150, 160), RGB(80, 80, 90), 2);
      c.Ellipse(6, 6, 10, 10, RGB(240, 240, 240), RGB(80, 80, 90));
      // Draws eight spokes 45 degrees apart, from radius 5 to 7.5 around (8, 8). i = 0 gives (13,
      // 8) to (15, 8). For i = 4, the cast truncates -7.5 to -7, so the spoke runs from (3, 8) to
      // (1, 8).
      for (int i = 0; i < 8; ++i) {
        double a = i * 3.14159265 / 4;
        c.Line(8 + static_cast<int>(5 * std::cos(a)), 8 + static_cast<int>(5 * std::sin(a)),
               8 + static_cast<int>(7.5 * std::cos(a)), 8 + static_cast<int>(7.5 * std::sin(a)), RGB(80, 80, 90), 2);
      }
      break;
    // An unknown index leaves the image all mask colour, so it is fully transparent.
    default:
      break;
  }
}

}  // namespace

void AddNimbraImages(ui::TImageList& list) {
  // Images are appended in index order, so the i-th one added is image i.
  for (int i = 0; i < niCount; ++i) {
    TCanvas c(16, 16, kMask);
    DrawImage(c, i);
    // Take runs first, so the bitmap is no longer selected into the canvas DC when AddMasked
    // receives it.
    HBITMAP b = c.Take();
    list.AddMasked(b, kMask);
    DeleteObject(b);
  }
}

HBITMAP CreateVolumeBitmap(int width, int height, COLORREF background) {
  TCanvas c(width, height, background);
  // For example, height 20 gives cy = 10: the box covers rows 7 to 12 and the cone widens to rows
  // 3 to 17.
  int cy = height / 2;
  c.Rect(2, cy - 3, 4, 6, RGB(60, 60, 70));
  c.Polygon({{5, cy - 3}, {10, cy - 7}, {10, cy + 7}, {5, cy + 3}}, RGB(60, 60, 70), RGB(60, 60, 70));
  // The radial points sit on each box's right edge, 4 and 7 pixels below and above the centre
  // line.
  c.Arc(6, cy - 4, 14, cy + 4, 14, cy + 4, 14, cy - 4, kInk, 1);
  c.Arc(4, cy - 7, 18, cy + 7, 18, cy + 7, 18, cy - 7, kInk, 1);
  return c.Take();
}

HBITMAP CreateLogoBitmap(int width, int height) {
  TCanvas c(width, height, RGB(0, 0, 0));
  HDC dc = c.DC();
  // A soft blue disc with a stylised play mark, the product name under it.
  int cx = width / 2, cy = 62;
  // Smaller discs are painted over larger ones, and shade rises by 6 per step. r = 56 gives
  // RGB(10, 20, 40), and r = 2 gives shade 202, or RGB(10, 101, 202).
  for (int r = 56; r > 0; r -= 2) {
    int shade = 40 + (56 - r) * 3;
    c.Ellipse(cx - r, cy - r, cx + r, cy + r, RGB(10, shade / 2, shade), RGB(10, shade / 2, shade));
  }
  // A hollow 2-pixel ring outlines the outermost disc.
  c.Ellipse(cx - 56, cy - 56, cx + 56, cy + 56, kMask, RGB(120, 190, 255), 2);
  c.Polygon({{cx - 16, cy - 28}, {cx + 30, cy}, {cx - 16, cy + 28}}, RGB(240, 248, 255), RGB(120, 190, 255));
  // A negative height asks for a character height of 30 pixels.
  HFONT font = CreateFontW(-30, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(230, 240, 255));
  // The text box starts at row 122, just below the disc's bottom at cy + 56 = 118.
  RECT r{0, 122, width, height};
  DrawTextW(dc, L"Veldrin Player", -1, &r, DT_CENTER | DT_SINGLELINE | DT_TOP);
  SelectObject(dc, old);
  DeleteObject(font);
  // The caller owns the returned bitmap.
  return c.Take();
}
