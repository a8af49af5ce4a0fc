// JPEG, PNG and GIF decoding for the movie engine through the Windows Imaging Component.
// The engine stays free of platform code; the control hands it this decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "flash/Player.h"

class WicImageDecoder : public flash::ImageDecoder {
 public:
  WicImageDecoder();
  ~WicImageDecoder() override;
  WicImageDecoder(const WicImageDecoder&) = delete;
  WicImageDecoder& operator=(const WicImageDecoder&) = delete;

  // Any format WIC recognises (JPEG, PNG, GIF: first frame), as premultiplied BGRA.
  // Nothing for data WIC cannot decode or images beyond the engine's size limits.
  std::optional<flash::Bitmap> decode(std::span<const uint8_t> data);
  std::optional<flash::Bitmap> decodeJpeg(std::span<const uint8_t> data) override;

 private:
  struct Impl;
  Impl* FImpl;  // null when WIC is not available: every decode then returns nothing
};
