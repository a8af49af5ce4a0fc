// Sorenson H.263, the H.263 baseline variant of Flash video: a short picture header of its
// own (custom sizes, disposable inter frames, a deblocking hint), no groups of blocks, and a
// wider escape code for large coefficients in its second version. Intra and inter
// macroblocks, four-vector inter blocks, half-pixel motion with the picture edges repeated.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "flash/video/VideoDecoder.h"

namespace flash::video {

// The fields of a picture header that matter to a caller.
struct H263Header {
  int version = 0;
  int width = 0, height = 0;
  int type = 0;  // 0 intra, 1 inter, 2 disposable inter
  bool deblocking = false;
  int quantizer = 1;
  size_t headerBits = 0;  // where the first macroblock starts
};

// Reads the picture header; false when it is not one.
bool readH263Header(std::span<const uint8_t> packet, H263Header& header);

// YCbCr 4:2:0 planes, sizes rounded up to whole macroblocks.
struct YuvPlanes {
  int width = 0, height = 0;  // luma, multiples of 16
  std::vector<uint8_t> y, cb, cr;
};

// BT.601 (studio range) to premultiplied opaque ARGB, each chroma sample repeated over its
// 2x2 luma samples; `width` x `height` from the top-left of the planes.
void yuvToArgb(const YuvPlanes& planes, int width, int height, std::vector<uint32_t>& out);
// The H.263 deblocking filter across 8x8 block edges (horizontal edges, then vertical),
// strength from each macroblock's quantizer; divisions round down, as the player's shifts.
void deblock(YuvPlanes& planes, const std::vector<uint8_t>& mbQuant);

class H263Decoder : public VideoDecoder {
 public:
  explicit H263Decoder(const DecoderOptions& options) : options_(options) {}
  bool isKeyframe(std::span<const uint8_t> packet) const override;
  bool decode(std::span<const uint8_t> packet, std::string& error) override;
  void reset() override;

 private:
  DecoderOptions options_;
  YuvPlanes current_, reference_;
  std::vector<uint8_t> mbQuant_;
};

}  // namespace flash::video
