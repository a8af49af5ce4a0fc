// Alignment layout: controls docked to the edges of their parent, in creation order, and
// one control filling what is left. Pure arithmetic so it can be checked without windows.
#pragma once

#include <vector>

namespace ui {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TRectI {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
  bool operator==(const TRectI&) const = default;
};

struct TAlignItem {
  TAlign Align = TAlign::alNone;
  TRectI Bounds;  // in: current bounds (the docked size is kept); out: the new bounds
  bool Visible = true;
};

// Top and bottom controls first, then left and right ones in the band between them, then the
// client control. Sizes never go negative: a too small parent squeezes the later controls.
void AlignItems(TRectI client, std::vector<TAlignItem>& items);

}  // namespace ui
