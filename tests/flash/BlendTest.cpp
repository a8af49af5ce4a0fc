// Blend modes where a layer meets a partly transparent parent.
#include <gtest/gtest.h>

#include "flash/raster/Compose.h"

using namespace flash;

TEST(BlendModes, PartlyTransparentParents) {
  struct Case {
    const char* what;
    BlendMode mode;
    uint32_t dst, src, want;
  } cases[] = {
      {"add sums alpha too", BlendMode::Add, 0x88888800, 0x88008888, 0xFF88FF88},
      {"add saturates", BlendMode::Add, 0xFFFFFF00, 0xFF00FFFF, 0xFFFFFFFF},
      {"invert of nothing is white", BlendMode::Invert, 0x00000000, 0xFF00FFFF, 0xFFFFFFFF},
      {"invert of opaque yellow is blue", BlendMode::Invert, 0xFFFFFF00, 0xFFFF00FF, 0xFF0000FF},
      {"invert through a transparent layer keeps the parent", BlendMode::Invert, 0xFFFFFF00,
       0x00000000, 0xFFFFFF00},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raster::blendPixel(c.dst, c.src, c.mode), c.want) << c.what;
}

TEST(BlendModes, InvertOfHalfCoveredParentsCoversLikeSourceOver) {
  // Half-covered yellow under half-covered cyan: inverted channels, union alpha.
  const uint32_t p = raster::blendPixel(0x88888800, 0x88008888, BlendMode::Invert);
  EXPECT_NEAR((int)(p >> 24), 200, 1);
  EXPECT_NEAR((int)(p >> 16 & 255), 127, 1);
  EXPECT_NEAR((int)(p & 255), 136, 1);
}
