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

#if defined(__SSE2__)
namespace {

// Whether no channel of the four pixels exceeds its alpha, as premultiplied colour never
// does: only then do the sums below stay within their lanes and give blendPixel's bytes.
inline bool premultiplied4(__m128i p) {
  __m128i a = _mm_srli_epi32(p, 24);
  a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
  a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(p, a), _mm_setzero_si128())) == 0xFFFF;
}

// mul255 on 16-bit lanes of 0..255.
inline __m128i mul255x(__m128i a, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i alphas2(__m128i p) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xFF), 0xFF);
}

// blendPixel of two pixels in 16-bit lanes (b, g, r, a each), before packing.
template <BlendMode M>
inline __m128i blend2(__m128i s, __m128i d) {
  const __m128i sa = alphas2(s), da = alphas2(d);
  // The result's alpha, in every lane: s.a + d.a - s.a * d.a.
  const __m128i ra = _mm_sub_epi16(_mm_add_epi16(sa, da), mul255x(sa, da));
  __m128i c;
  if constexpr (M == BlendMode::Screen) {
    c = _mm_sub_epi16(_mm_add_epi16(s, d), mul255x(s, d));
  } else {
    const __m128i k = _mm_set1_epi16(255);
    __m128i ch;
    if constexpr (M == BlendMode::Multiply) {
      ch = mul255x(s, d);
    } else if constexpr (M == BlendMode::Lighten) {
      ch = _mm_max_epi16(mul255x(s, da), mul255x(d, sa));
    } else if constexpr (M == BlendMode::Darken) {
      ch = _mm_min_epi16(mul255x(s, da), mul255x(d, sa));
    } else {
      // Overlay decides by the parent's channel, hard light by the layer's.
      const __m128i high = M == BlendMode::Overlay ? _mm_cmpgt_epi16(_mm_add_epi16(d, d), da)
                                                  : _mm_cmpgt_epi16(_mm_add_epi16(s, s), sa);
      const __m128i m = mul255x(s, d);
      const __m128i a = _mm_add_epi16(m, m);
      const __m128i w = mul255x(_mm_sub_epi16(da, d), _mm_sub_epi16(sa, s));
      const __m128i b = _mm_sub_epi16(mul255x(sa, da), _mm_add_epi16(w, w));
      ch = _mm_or_si128(_mm_andnot_si128(high, a), _mm_and_si128(high, b));
    }
    c = _mm_add_epi16(ch, _mm_add_epi16(mul255x(s, _mm_sub_epi16(k, da)),
                                        mul255x(d, _mm_sub_epi16(k, sa))));
    // The alpha lanes take the result's alpha.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    c = _mm_or_si128(_mm_andnot_si128(alphaLanes, c), _mm_and_si128(alphaLanes, ra));
  }
  // pack(): alpha within 0..255, colour within 0..alpha.
  const __m128i a = _mm_min_epi16(_mm_max_epi16(alphas2(c), _mm_setzero_si128()),
                                  _mm_set1_epi16(255));
  return _mm_min_epi16(_mm_max_epi16(c, _mm_setzero_si128()), a);
}

// blendRow for the separable modes: four pixels at a time where both rows hold proper
// premultiplied colour, blendPixel for the rest; pixels where the layer is empty stay.
template <BlendMode M>
void blendRowOf(uint32_t* dst, const uint32_t* src, int len) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= len; i += 4) {
    const __m128i sv = _mm_loadu_si128((const __m128i*)(src + i));
    const __m128i empty = _mm_cmpeq_epi32(sv, zero);
    if (_mm_movemask_epi8(empty) == 0xFFFF) continue;
    const __m128i dv = _mm_loadu_si128((const __m128i*)(dst + i));
    if (!premultiplied4(sv) || !premultiplied4(dv)) {
      for (int k = i; k < i + 4; ++k)
        if (src[k]) dst[k] = blendPixel(dst[k], src[k], M);
      continue;
    }
    __m128i r;
    if constexpr (M == BlendMode::Normal) {
      r = over4(dv, sv);
    } else {
      const __m128i lo = blend2<M>(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
      const __m128i hi = blend2<M>(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
      r = _mm_packus_epi16(lo, hi);
    }
    r = _mm_or_si128(_mm_andnot_si128(empty, r), _mm_and_si128(empty, dv));
    _mm_storeu_si128((__m128i*)(dst + i), r);
  }
  for (; i < len; ++i)
    if (src[i]) dst[i] = blendPixel(dst[i], src[i], M);
}

}  // namespace
#endif

void blendRow(uint32_t* dst, const uint32_t* src, int len, BlendMode mode) {
#if defined(__SSE2__)
  switch (mode) {
    case BlendMode::Normal:
    case BlendMode::Layer: blendRowOf<BlendMode::Normal>(dst, src, len); return;
    case BlendMode::Screen: blendRowOf<BlendMode::Screen>(dst, src, len); return;
    case BlendMode::Multiply: blendRowOf<BlendMode::Multiply>(dst, src, len); return;
    case BlendMode::Lighten: blendRowOf<BlendMode::Lighten>(dst, src, len); return;
    case BlendMode::Darken: blendRowOf<BlendMode::Darken>(dst, src, len); return;
    case BlendMode::Overlay: blendRowOf<BlendMode::Overlay>(dst, src, len); return;
    case BlendMode::HardLight: blendRowOf<BlendMode::HardLight>(dst, src, len); return;
    default: break;
  }
#endif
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
