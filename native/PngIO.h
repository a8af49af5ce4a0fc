// PNG files for native tools: writing rendered frames and reading reference pictures.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include "flash/render/Canvas.h"
#include "flash/Shape.h"

namespace vdnative {

// Straight (not premultiplied) 8-bit RGBA, row-major, 4 bytes per pixel, no padding.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* at(int x, int y) const {
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
  }
};

// Largest picture either direction accepts; keeps a hostile header from asking for
// gigabytes before a single row has been read.
inline constexpr int kMaxPngSide = 16384;
inline constexpr int64_t kMaxPngPixels = int64_t{1} << 26;

// Un-premultiplies a rendered surface into straight RGBA.
RgbaImage fromSurface(const flash::Surface& surface);

// Writes straight RGBA as an 8-bit RGBA PNG. False with `error` set on failure.
bool writePng(const std::string& path, const RgbaImage& image, std::string* error);

// Convenience: un-premultiplies and writes in one go.
bool writeSurfacePng(const std::string& path, const flash::Surface& surface, std::string* error);

// Reads any PNG (palette, grey, 16-bit, interlaced) into straight 8-bit RGBA.
std::optional<RgbaImage> readPng(const std::string& path, std::string* error);
std::optional<RgbaImage> decodePng(std::span<const uint8_t> data, std::string* error);

// Premultiplied BGRA bitmap in the engine's layout, for PNG data embedded in movies.
std::optional<flash::Bitmap> toBitmap(const RgbaImage& image);

bool isPng(std::span<const uint8_t> data);

}  // namespace vdnative
