// A small, independent GIF reader for the tests: enough of GIF87a/89a to check
// what the writer produces (global table, one image, no interlace).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vd::imaging::test {

std::vector<std::uint8_t> LzwDecode(const std::vector<std::uint8_t>& data, int minCodeSize);

struct DecodedGif {
  std::string Signature;
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Palette;  // 0x00RRGGBB, as stored (power-of-two size)
  std::vector<std::uint8_t> Indices;
  std::vector<std::uint32_t> Rgb() const;
};

// Throws std::runtime_error on anything malformed.
DecodedGif DecodeGif(const std::vector<std::uint8_t>& file);

}  // namespace vd::imaging::test
