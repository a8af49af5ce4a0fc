// Colour reduction to at most 256 colours for GIF output.
// An image with 256 colours or fewer keeps them exactly. Otherwise the colours
// that cover large areas (the flat fills of vector art) get palette entries of
// their own and median cut shares the rest among the edge and gradient colours;
// every pixel maps to its nearest entry, without dithering, so flat areas stay flat.
#pragma once

#include "imaging/GifWriter.h"

namespace vd::imaging {

// Throws std::invalid_argument for a missing buffer or sizes outside 1..65535.
IndexedImage QuantizeColors(const BgraImage& image);

}  // namespace vd::imaging
