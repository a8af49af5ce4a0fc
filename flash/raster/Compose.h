// Pixel arithmetic on premultiplied 0xAARRGGBB: coverage-weighted source-over for spans,
// and the separable blend modes used when a layer is composited onto its parent.
#pragma once
#include <cstdint>
#include "flash/Types.h"

namespace flash::raster {

// Multiplies all four channels by a/256 (a in 0..256, rounded), two channels per multiply.
inline uint32_t scalePixel(uint32_t c, uint32_t a) {
  uint32_t rb = (((c & 0x00FF00FFu) * a + 0x00800080u) >> 8) & 0x00FF00FFu;
  uint32_t ag = (((c >> 8) & 0x00FF00FFu) * a + 0x00800080u) & 0xFF00FF00u;
  return rb | ag;
}

// 0..255 -> 0..256 so that 255 means "all of it".
inline uint32_t widen(uint32_t a) { return a + (a >> 7); }

inline uint32_t over(uint32_t dst, uint32_t src) {
  return src + scalePixel(dst, 256 - widen(src >> 24));
}

// Source-over of a constant colour (`alpha` coverage, or per-pixel `cov` when not null).
void blendSolid(uint32_t* dst, int len, uint32_t src, int alpha, const uint8_t* cov);
// Source-over of per-pixel colours under constant or per-pixel coverage.
void blendColors(uint32_t* dst, int len, const uint32_t* src, int alpha, const uint8_t* cov);
// Union of coverage into an 8-bit mask: m + c - m*c.
void unionCoverage(uint8_t* mask, int len, int alpha, const uint8_t* cov);
// Multiplies `cov` (or the constant `alpha`) by a mask row into `out`.
void maskCoverage(uint8_t* out, int len, int alpha, const uint8_t* cov, const uint8_t* mask);
// Composites a layer row onto its parent row with a blend mode.
void blendRow(uint32_t* dst, const uint32_t* src, int len, BlendMode mode);
// One pixel of blendRow, for tests and odd cases.
uint32_t blendPixel(uint32_t dst, uint32_t src, BlendMode mode);

}  // namespace flash::raster
