// GIF (87a and 89a) pictures into the engine's bitmaps: the first image of the file, on a
// transparent canvas of the logical screen's size, as scripts load them into clips.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "flash/Limits.h"
#include "flash/Shape.h"

namespace flash {

bool isGif(std::span<const uint8_t> data);
// Nothing for damaged data or a picture beyond the limits' bitmap sizes.
std::optional<Bitmap> decodeGif(std::span<const uint8_t> data, const Limits& limits);

}  // namespace flash
