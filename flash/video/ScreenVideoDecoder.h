// Screen Video, versions 1 and 2: the picture is a grid of blocks (multiples of 16 pixels),
// each either unchanged since the previous frame or replaced by zlib-compressed pixels.
// Version 2 adds blocks that replace only a band of rows, blocks whose zlib stream is primed
// with another block's pixels, and 15-bit colour / 7-bit palette pixels.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "flash/video/VideoDecoder.h"

namespace flash::video {

class ScreenVideoDecoder : public VideoDecoder {
 public:
  ScreenVideoDecoder(int version, const DecoderOptions& options);
  bool isKeyframe(std::span<const uint8_t> packet) const override;
  bool decode(std::span<const uint8_t> packet, std::string& error) override;
  void reset() override;

 private:
  struct Grid {
    int blockW = 0, blockH = 0, width = 0, height = 0, cols = 0, rows = 0;
  };
  static bool readGrid(std::span<const uint8_t> packet, Grid& g);
  bool decodeBlockV2(std::span<const uint8_t> block, const Grid& g, int col, int row,
                     std::string& error);
  void storeBlock(const Grid& g, int col, int row, int firstRow, int rowCount,
                  std::span<const uint8_t> data, int format);
  int version_;
  DecoderOptions options_;
  Grid grid_;
  // Version 2: each block's last uncompressed data, the dictionary for primed blocks.
  std::vector<std::vector<uint8_t>> blockData_;
  std::array<uint32_t, 128> palette_{};
  bool paletteSet_ = false;
};

}  // namespace flash::video
