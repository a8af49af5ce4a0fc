// Byte-wise comparison with per-check outlier counts, and the triptych for misses.
#include "tests/fidelity/Compare.h"

#include <algorithm>
#include <cstdlib>

namespace fidelity {

Comparison compare(const vdnative::RgbaImage& expected, const vdnative::RgbaImage& actual,
                   const std::vector<Check>& checks) {
  Comparison r;
  r.totalPixels = static_cast<int64_t>(expected.width) * expected.height;
  r.sameSize = expected.width == actual.width && expected.height == actual.height;
  if (!r.sameSize) {
    r.differingPixels = r.totalPixels;
    return r;
  }
  const int pixelTolerance = checks.empty() ? 0 : checks.front().tolerance;
  std::vector<int64_t> outliers(checks.size(), 0);
  const size_t n = expected.rgba.size();
  for (size_t i = 0; i < n; i += 4) {
    bool differs = false;
    for (size_t ch = 0; ch < 4; ++ch) {
      int d = std::abs(int{expected.rgba[i + ch]} - int{actual.rgba[i + ch]});
      if (d > pixelTolerance) differs = true;
      for (size_t k = 0; k < checks.size(); ++k)
        if (d > checks[k].tolerance) ++outliers[k];
    }
    if (differs) ++r.differingPixels;
  }
  r.pass = true;
  for (size_t k = 0; k < checks.size(); ++k)
    if (outliers[k] > checks[k].maxOutliers) r.pass = false;
  return r;
}

vdnative::RgbaImage sideBySide(const vdnative::RgbaImage& expected,
                               const vdnative::RgbaImage& actual, int tolerance) {
  const int gap = 4;
  vdnative::RgbaImage out;
  const int diffW = std::max(expected.width, actual.width);
  out.width = expected.width + actual.width + diffW + 2 * gap;
  out.height = std::max(expected.height, actual.height);
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  // A mid-grey frame makes the gaps and transparent areas visible.
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = 128;
    out.rgba[i + 3] = 255;
  }
  auto blit = [&](const vdnative::RgbaImage& src, int ox) {
    for (int y = 0; y < src.height; ++y)
      for (int x = 0; x < src.width; ++x) std::copy_n(src.at(x, y), 4, out.at(ox + x, y));
  };
  blit(expected, 0);
  blit(actual, expected.width + gap);
  const int dx = expected.width + actual.width + 2 * gap;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < diffW; ++x) {
      uint8_t* o = out.at(dx + x, y);
      const bool inE = x < expected.width && y < expected.height;
      const bool inA = x < actual.width && y < actual.height;
      if (!inE || !inA) {
        o[0] = 255, o[1] = 0, o[2] = 255, o[3] = 255;  // outside one of them: magenta
        continue;
      }
      const uint8_t* e = expected.at(x, y);
      const uint8_t* a = actual.at(x, y);
      int worst = 0;
      for (int ch = 0; ch < 4; ++ch) worst = std::max(worst, std::abs(int{e[ch]} - int{a[ch]}));
      const uint8_t grey = static_cast<uint8_t>((e[0] * 77 + e[1] * 150 + e[2] * 29) >> 8);
      const uint8_t faded = static_cast<uint8_t>(192 + grey / 4);
      if (worst > tolerance) {
        // Brighter red for larger errors, so small drift and wrong shapes look different.
        o[0] = static_cast<uint8_t>(std::clamp(96 + worst, 0, 255));
        o[1] = 0;
        o[2] = 0;
      } else {
        o[0] = o[1] = o[2] = faded;
      }
      o[3] = 255;
    }
  }
  return out;
}

}  // namespace fidelity
