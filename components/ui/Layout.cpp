// Alignment layout arithmetic.
#include "ui/Layout.h"

#include <algorithm>

namespace ui {

// Passes run in a fixed order, and each pass goes through the items in list order. Every docked
// item keeps its size, clamped to the band that is left, and shrinks that band; alNone and hidden
// items are untouched. Several alClient items all get the same rectangle. For example, in a 100x50
// client, a top item of height 20 gets 0,0,100x20. A bottom item of height 40 is then clamped to
// 30 and placed at y 20.
void AlignItems(TRectI client, std::vector<TAlignItem>& items) {
  int left = client.Left, top = client.Top;
  int right = client.Right(), bottom = client.Bottom();
  auto place = [&](TAlign which) {
    for (auto& it : items) {
      if (!it.Visible || it.Align != which) continue;
      TRectI& r = it.Bounds;
      switch (which) {
        case TAlign::alTop:
          r = {left, top, std::max(0, right - left), std::clamp(r.Height, 0, std::max(0, bottom - top))};
          top += r.Height;
          break;
        case TAlign::alBottom:
          r.Height = std::clamp(r.Height, 0, std::max(0, bottom - top));
          r = {left, bottom - r.Height, std::max(0, right - left), r.Height};
          bottom -= r.Height;
          break;
        case TAlign::alLeft:
          r = {left, top, std::clamp(r.Width, 0, std::max(0, right - left)), std::max(0, bottom - top)};
          left += r.Width;
          break;
        case TAlign::alRight:
          r.Width = std::clamp(r.Width, 0, std::max(0, right - left));
          r = {right - r.Width, top, r.Width, std::max(0, bottom - top)};
          right -= r.Width;
          break;
        case TAlign::alClient:
          r = {left, top, std::max(0, right - left), std::max(0, bottom - top)};
          break;
        case TAlign::alNone:
          break;
      }
    }
  };
  place(TAlign::alTop);
  place(TAlign::alBottom);
  place(TAlign::alLeft);
  place(TAlign::alRight);
  place(TAlign::alClient);
}

}  // namespace ui
