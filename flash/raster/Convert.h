// Float-to-int conversion for values computed from untrusted movie data. A plain cast of
// NaN, an infinity or anything outside int range is undefined behaviour, and a scaled or
// nested transform can produce all three.
#pragma once
#include <cmath>

namespace flash::raster {

// Truncates `v` into [lo, hi]; NaN gives `lo`.
inline int clampToInt(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (!(v < hi)) return hi;
  return (int)v;
}

}  // namespace flash::raster
