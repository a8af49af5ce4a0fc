// The engine's JPEG decoding seam backed by the system libjpeg.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include "flash/Player.h"

namespace vdnative {

// Decodes baseline and progressive JPEG in greyscale, YCbCr/RGB, CMYK and YCCK into the
// engine's premultiplied BGRA. SWF 8 movies may carry PNG data in the same tags, so PNG
// is recognised by its signature and decoded too. Any decoding error yields nothing;
// libjpeg's default behaviour of calling exit() is replaced by a longjmp.
class JpegDecoderLibjpeg final : public flash::ImageDecoder {
 public:
  std::optional<flash::Bitmap> decodeJpeg(std::span<const uint8_t> data) override;

  // Same, with the reason for a failure (for tools that want to say why).
  static std::optional<flash::Bitmap> decode(std::span<const uint8_t> data,
                                             std::string* error);
};

}  // namespace vdnative
