// Picture comparison against reference images, and the side-by-side picture written for
// each miss so a developer can see at a glance what differs.
#pragma once
#include <cstdint>
#include <vector>
#include "native/PngIO.h"

namespace fidelity {

// One acceptance rule: a byte (R, G, B or A) further than `tolerance` from the reference
// is an outlier; the picture passes when there are at most `maxOutliers` of them.
struct Check {
  int tolerance = 0;
  int64_t maxOutliers = 0;
};

struct Comparison {
  bool sameSize = false;
  bool pass = false;
  int64_t differingPixels = 0;  // pixels with any byte beyond the first check's tolerance
  int64_t totalPixels = 0;
  double share() const {
    return totalPixels ? static_cast<double>(differingPixels) / totalPixels : 1.0;
  }
};

// All checks must hold. Pictures of different sizes never pass.
Comparison compare(const vdnative::RgbaImage& expected, const vdnative::RgbaImage& actual,
                   const std::vector<Check>& checks);

// expected | actual | difference map (differing pixels red over a faded reference),
// padded to the larger of the two heights.
vdnative::RgbaImage sideBySide(const vdnative::RgbaImage& expected,
                               const vdnative::RgbaImage& actual, int tolerance);

}  // namespace fidelity
