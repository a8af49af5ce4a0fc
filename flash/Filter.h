// Bitmap filters of a display instance, as PlaceObject3 lists them and as scripts set them:
// the parameters only. The renderer applies them (flash/render/Filters.h).
#pragma once
#include <cstdint>
#include <vector>

#include "flash/Types.h"

namespace flash {

struct Filter {
  enum class Kind : uint8_t {
    DropShadow, Blur, Glow, Bevel, GradientGlow, Convolution, ColorMatrix, GradientBevel
  };
  Kind kind = Kind::Blur;
  // Blur family: sizes in stage pixels, and the number of box passes (quality).
  float blurX = 4, blurY = 4;
  int passes = 1;
  // Shadows, glows and bevels.
  RGBA color{0, 0, 0, 255};      // drop shadow / glow colour; bevel shadow colour
  RGBA highlight{255, 255, 255, 255};  // bevel highlight colour
  float angle = 0.785398f;       // radians
  float distance = 4;            // stage pixels
  float strength = 1;
  bool inner = false, knockout = false, compositeSource = true, onTop = false;
  // Gradient glow and bevel: up to 16 stops.
  std::vector<RGBA> gradientColors;
  std::vector<uint8_t> gradientRatios;
  // Colour matrix: 4 rows of 5 (r, g, b, a, offset); offsets in 0..255 units.
  float matrix[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  // Convolution.
  int matrixX = 0, matrixY = 0;
  std::vector<float> kernel;
  float divisor = 1, bias = 0;
  bool clamp = true, preserveAlpha = true;
  RGBA defaultColor{0, 0, 0, 0};

  friend bool operator==(const Filter&, const Filter&) = default;
};

using FilterList = std::vector<Filter>;

}  // namespace flash
