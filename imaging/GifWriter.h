// GIF89a writer for snapshots: 32-bit BGRA pixels in, the bytes of a .gif file out.
// Portable; the Win32 side only hands over the pixels of a captured bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vd::imaging {

// A view of 32-bit pixels, bytes in the order B, G, R, A (a top-down DIB section).
// Alpha is ignored: opaque pixels and pixels premultiplied over black give their
// colour directly, and screen captures often leave alpha at 0.
struct BgraImage {
  const std::uint8_t* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
  std::size_t Stride = 0;  // bytes per row; 0 means Width * 4
};

// Palette entries are 0x00RRGGBB; Indices has one byte per pixel, rows top-down.
struct IndexedImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Palette;
  std::vector<std::uint8_t> Indices;
};

// GIF's LZW with a clear code at start and whenever the 4096-entry table fills.
// MinCodeSize is 2..8; every index must be below 1 << MinCodeSize.
std::vector<std::uint8_t> LzwEncode(const std::vector<std::uint8_t>& indices, int minCodeSize);

// Writes a single-frame GIF89a with a global colour table (1..256 entries).
// Throws std::invalid_argument for sizes outside 1..65535 or a bad palette/index.
std::vector<std::uint8_t> EncodeIndexedGif(const IndexedImage& image);

// Reduces the colours (see ColorQuantizer.h) and encodes the result.
// Throws std::invalid_argument for a missing buffer or sizes outside 1..65535.
std::vector<std::uint8_t> EncodeGif(const BgraImage& image);

}  // namespace vd::imaging
