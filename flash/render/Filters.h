// Bitmap filters on an instance's offscreen picture: box blurs with a pass count, drop
// shadows, glows, bevels (plain and gradient), convolution and colour matrices, on
// premultiplied 0xAARRGGBB pixels. Sizes are in stage pixels and scaled to device pixels.
#pragma once
#include <cstdint>
#include <vector>

#include "flash/Filter.h"

namespace flash {

// How far a filter list can draw outside the picture it is given, in device pixels.
struct FilterMargin {
  int left = 0, top = 0, right = 0, bottom = 0;
};
FilterMargin filterMargin(const FilterList& filters, float scale);

// How far the bitmap that holds a filtered object reaches beyond the object's bounds, in
// whole device pixels: every blur pass keeps its whole box size free on each side, and
// shadows and bevels add their offset on the side they move to. It is this bitmap's corner,
// not the object's, that lands on a whole pixel.
FilterMargin surfaceMargin(const FilterList& filters, float scale);

// A picture of width * height pixels, rows packed. Filters replace it with their result of
// the same size; nothing is drawn beyond its edges, so callers leave filterMargin() free.
struct FilterImage {
  uint32_t* pixels = nullptr;
  int width = 0, height = 0;
};

// Applies `filters` in order; `scale` is device pixels per stage pixel.
void applyFilters(const FilterList& filters, float scale, FilterImage image);

// One box pass of `width` samples (fractional ends) over `channels` interleaved bytes per
// pixel, along rows (vertical false) or columns. Exposed for tests.
void boxBlur(uint8_t* data, int width, int height, int channels, float boxWidth, bool vertical);

// Box blur of `passes` passes each way; `channels` is 1 (a coverage plane) or 4 (pixels).
void blur(uint8_t* data, int width, int height, int channels, float bx, float by, int passes);

}  // namespace flash
