// Bitmap tags: DefineBits (+JPEGTables), DefineBitsJPEG2/3/4, DefineBitsLossless/2.
// JPEG decoding is the host's (ImageDecoder); everything else is decoded here into
// premultiplied 0xAARRGGBB pixels.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "flash/Limits.h"
#include "flash/Movie.h"
#include "flash/Reader.h"

namespace flash {

struct BitmapContext {
  ImageDecoder* decoder = nullptr;
  std::span<const uint8_t> jpegTables;
  const Limits* limits = nullptr;
  uint64_t pixelsUsed = 0;  // across the movie, against Limits::maxBitmapPixelsTotal
};

// Throws ReadError when the tag is damaged, undecodable or over budget. Returns null (no
// throw) when there is no image decoder for JPEG/PNG/GIF data; `note` says why. A `note`
// with a non-null result reports partial data.
std::unique_ptr<BitmapChar> parseBitmapTag(uint16_t code, Reader& r, BitmapContext& ctx,
                                           std::string* note);

// JPEG stream cleanup: drops the erroneous FF D9 FF D8 pairs (and stray SOI/EOI markers)
// found before the scan, so tables and image data join into one valid stream. Reports the
// frame size when a SOF marker is found (0 otherwise).
std::vector<uint8_t> cleanJpeg(std::span<const uint8_t> tables, std::span<const uint8_t> data,
                               int* width = nullptr, int* height = nullptr);

}  // namespace flash
