// Span compositing and layer blend modes.
#include "flash/raster/Compose.h"

#include <algorithm>

#include "flash/raster/Simd.h"

namespace flash::raster {

namespace {

#if defined(__SSE2__)
// Source-over of per-pixel colours under per-pixel coverage; runs of full coverage skip
// the scaling and empty ones the memory traffic.
void overSpanCoverage(uint32_t* dst, int len, const uint32_t* src, const uint8_t* cov) {
  int i = 0;
  for (; i + 4 <= len; i += 4) {
    const uint32_t c4 = load4(cov + i);
    if (c4 == 0) continue;
    __m128i sv = _mm_loadu_si128((const __m128i*)(src + i));
    if (c4 != 0xFFFFFFFFu) {
      __m128i wlo, whi;
      coverageWeights(c4, wlo, whi);
      sv = scale4x(sv, wlo, whi);
    }
    __m128i dv = _mm_loadu_si128((const __m128i*)(dst + i));
    _mm_storeu_si128((__m128i*)(dst + i), over4(dv, sv));
  }
  for (; i < len; ++i) {
    const uint32_t c = cov[i];
    if (c) dst[i] = over(dst[i], scalePixel(src[i], widen(c)));
  }
}

void solidSpanCoverage(uint32_t* dst, int len, uint32_t src, const uint8_t* cov) {
  int i = 0;
  const __m128i sv = _mm_set1_epi32((int)src);
  for (; i + 4 <= len; i += 4) {
    const uint32_t c4 = load4(cov + i);
    if (c4 == 0) continue;
    __m128i s = sv;
    if (c4 != 0xFFFFFFFFu) {
      __m128i wlo, whi;
      coverageWeights(c4, wlo, whi);
      s = scale4x(sv, wlo, whi);
    }
    __m128i dv = _mm_loadu_si128((const __m128i*)(dst + i));
    _mm_storeu_si128((__m128i*)(dst + i), over4(dv, s));
  }
  for (; i < len; ++i) {
    const uint32_t c = cov[i];
    if (c) dst[i] = over(dst[i], scalePixel(src, widen(c)));
  }
}
#else
void overSpanCoverage(uint32_t* dst, int len, const uint32_t* src, const uint8_t* cov) {
  for (int i = 0; i < len; ++i) {
    const uint32_t c = cov[i];
    if (c) dst[i] = over(dst[i], scalePixel(src[i], widen(c)));
  }
}

void solidSpanCoverage(uint32_t* dst, int len, uint32_t src, const uint8_t* cov) {
  for (int i = 0; i < len; ++i) {
    const uint32_t c = cov[i];
    if (c) dst[i] = over(dst[i], scalePixel(src, widen(c)));
  }
}
#endif

// Source-over of per-pixel colours, optionally all scaled by w/256 first.
void overSpan(uint32_t* dst, int len, const uint32_t* src, uint32_t w) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i w16 = _mm_set1_epi16((short)w);
  for (; i + 4 <= len; i += 4) {
    __m128i sv = _mm_loadu_si128((const __m128i*)(src + i));
    if (w < 256) sv = scale4(sv, w16);
    __m128i dv = _mm_loadu_si128((const __m128i*)(dst + i));
    _mm_storeu_si128((__m128i*)(dst + i), over4(dv, sv));
  }
#endif
  if (w >= 256) {
    for (; i < len; ++i) dst[i] = over(dst[i], src[i]);
  } else {
    for (; i < len; ++i) dst[i] = over(dst[i], scalePixel(src[i], w));
  }
}

inline int mul255(int a, int b) {
  int t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

struct Px {
  int a, r, g, b;
};
inline Px unpack(uint32_t c) {
  return {(int)(c >> 24), (int)(c >> 16 & 255), (int)(c >> 8 & 255), (int)(c & 255)};
}
inline uint32_t pack(int a, int r, int g, int b) {
  a = std::clamp(a, 0, 255);
  // Premultiplied colour never exceeds its alpha.
  r = std::clamp(r, 0, a);
  g = std::clamp(g, 0, a);
  b = std::clamp(b, 0, a);
  return (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

// Channel formula of a separable mode on premultiplied values; the caller adds the parts
// of each side that the other does not cover.
int channel(BlendMode m, int s, int d, int sa, int da) {
  switch (m) {
    case BlendMode::Multiply: return mul255(s, d);
    case BlendMode::Lighten: return std::max(mul255(s, da), mul255(d, sa));
    case BlendMode::Darken: return std::min(mul255(s, da), mul255(d, sa));
    case BlendMode::Overlay:
      return 2 * d <= da ? 2 * mul255(s, d) : mul255(sa, da) - 2 * mul255(da - d, sa - s);
    case BlendMode::HardLight:
      return 2 * s <= sa ? 2 * mul255(s, d) : mul255(sa, da) - 2 * mul255(da - d, sa - s);
    default: return s;
  }
}

}  // namespace

void blendSolid(uint32_t* dst, int len, uint32_t src, int alpha, const uint8_t* cov) {
  if (cov) {
    solidSpanCoverage(dst, len, src, cov);
    return;
  }
  if (alpha <= 0) return;
  uint32_t s = alpha >= 255 ? src : scalePixel(src, widen(alpha));
  if ((s >> 24) == 255) {
    std::fill(dst, dst + len, s);
    return;
  }
  int i = 0;
#if defined(__SSE2__)
  const __m128i sv = _mm_set1_epi32((int)s);
  for (; i + 4 <= len; i += 4) {
    __m128i dv = _mm_loadu_si128((const __m128i*)(dst + i));
    _mm_storeu_si128((__m128i*)(dst + i), over4(dv, sv));
  }
#endif
  const uint32_t inv = 256 - widen(s >> 24);
  for (; i < len; ++i) dst[i] = s + scalePixel(dst[i], inv);
}

void blendColors(uint32_t* dst, int len, const uint32_t* src, int alpha, const uint8_t* cov) {
  if (cov) {
    overSpanCoverage(dst, len, src, cov);
    return;
  }
  if (alpha <= 0) return;
  overSpan(dst, len, src, alpha >= 255 ? 256 : widen(alpha));
}

void unionCoverage(uint8_t* mask, int len, int alpha, const uint8_t* cov) {
  for (int i = 0; i < len; ++i) {
    int c = cov ? cov[i] : alpha;
    mask[i] = (uint8_t)(mask[i] + c - mul255(mask[i], c));
  }
}

void maskCoverage(uint8_t* out, int len, int alpha, const uint8_t* cov, const uint8_t* mask) {
  for (int i = 0; i < len; ++i) out[i] = (uint8_t)mul255(cov ? cov[i] : alpha, mask[i]);
}

uint32_t blendPixel(uint32_t dst, uint32_t src, BlendMode mode) {
  if (mode == BlendMode::Normal || mode == BlendMode::Layer) return over(dst, src);
  Px s = unpack(src), d = unpack(dst);
  const int ra = s.a + d.a - mul255(s.a, d.a);
  switch (mode) {
    case BlendMode::Screen:
      return pack(ra, s.r + d.r - mul255(s.r, d.r), s.g + d.g - mul255(s.g, d.g),
                  s.b + d.b - mul255(s.b, d.b));
    case BlendMode::Difference: {
      auto f = [&](int sc, int dc) { return sc + dc - 2 * std::min(mul255(sc, d.a), mul255(dc, s.a)); };
      return pack(ra, f(s.r, d.r), f(s.g, d.g), f(s.b, d.b));
    }
    case BlendMode::Add:
      // Alpha adds up like the colours: two half-covered layers make an opaque one.
      return pack(std::min(s.a + d.a, 255), std::min(s.r + d.r, 255),
                  std::min(s.g + d.g, 255), std::min(s.b + d.b, 255));
    case BlendMode::Subtract:
      return pack(ra, std::max(d.r - s.r, 0), std::max(d.g - s.g, 0), std::max(d.b - s.b, 0));
    case BlendMode::Invert: {
      // The layer's colour is irrelevant: where it is opaque the parent is inverted, and a
      // transparent parent inverts to white, so the result covers like source-over.
      auto f = [&](int dc) { return mul255(s.a, 255 - dc) + mul255(255 - s.a, dc); };
      return pack(ra, f(d.r), f(d.g), f(d.b));
    }
    case BlendMode::Alpha:
      return pack(mul255(d.a, s.a), mul255(d.r, s.a), mul255(d.g, s.a), mul255(d.b, s.a));
    case BlendMode::Erase: {
      int k = 255 - s.a;
      return pack(mul255(d.a, k), mul255(d.r, k), mul255(d.g, k), mul255(d.b, k));
    }
    default: {
      auto f = [&](int sc, int dc) {
        return channel(mode, sc, dc, s.a, d.a) + mul255(sc, 255 - d.a) + mul255(dc, 255 - s.a);
      };
      return pack(ra, f(s.r, d.r), f(s.g, d.g), f(s.b, d.b));
    }
  }
}

void blendRow(uint32_t* dst, const uint32_t* src, int len, BlendMode mode) {
  if (mode == BlendMode::Normal || mode == BlendMode::Layer) {
    for (int i = 0; i < len; ++i)
      if (src[i]) dst[i] = over(dst[i], src[i]);
    return;
  }
  // Alpha and Erase change the parent even where the layer is empty (Alpha clears it).
  const bool emptyMatters = mode == BlendMode::Alpha;
  for (int i = 0; i < len; ++i)
    if (src[i] || emptyMatters) dst[i] = blendPixel(dst[i], src[i], mode);
}

}  // namespace flash::raster
