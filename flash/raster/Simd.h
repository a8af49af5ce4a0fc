// Four-pixel SSE2 kernels on premultiplied 0xAARRGGBB, shared by the span compositor and
// the paints that blend straight onto the target. Each rounds exactly as the scalar
// helpers of Compose.h, so the vector and scalar paths give identical pixels.
#pragma once
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace flash::raster {

// Four pixels of premultiplied source-over with the destination weights 256 - alpha of the
// source already spread over 16-bit lanes: invLo for pixels 0 and 1, invHi for 2 and 3.
inline __m128i overWeighted(__m128i d, __m128i s, __m128i invLo, __m128i invHi) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
  lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, invLo), half), 8);
  hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, invHi), half), 8);
  return _mm_add_epi8(s, _mm_packus_epi16(lo, hi));
}

// Four pixels of premultiplied source-over at once, 16 bits per channel. Same rounding as
// scalePixel, so both paths give identical pixels.
inline __m128i over4(__m128i d, __m128i s) {
  __m128i a = _mm_srli_epi32(s, 24);
  a = _mm_add_epi32(a, _mm_srli_epi32(a, 7));
  __m128i inv = _mm_sub_epi32(_mm_set1_epi32(256), a);
  inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
  return overWeighted(d, s, _mm_unpacklo_epi32(inv, inv), _mm_unpackhi_epi32(inv, inv));
}

// Four pixels scaled by the same w/256.
inline __m128i scale4(__m128i s, __m128i w16) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  __m128i lo = _mm_unpacklo_epi8(s, zero), hi = _mm_unpackhi_epi8(s, zero);
  lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, w16), half), 8);
  hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, w16), half), 8);
  return _mm_packus_epi16(lo, hi);
}

// Four pixels each scaled by its own weight: w16lo holds the weights of pixels 0 and 1,
// w16hi those of 2 and 3, each repeated over the four channels.
inline __m128i scale4x(__m128i s, __m128i w16lo, __m128i w16hi) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  __m128i lo = _mm_unpacklo_epi8(s, zero), hi = _mm_unpackhi_epi8(s, zero);
  lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, w16lo), half), 8);
  hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, w16hi), half), 8);
  return _mm_packus_epi16(lo, hi);
}

// widen() of four coverage bytes packed in c4, laid out for scale4x.
inline void coverageWeights(uint32_t c4, __m128i& w16lo, __m128i& w16hi) {
  __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c4), _mm_setzero_si128());
  c = _mm_add_epi16(c, _mm_srli_epi16(c, 7));
  c = _mm_unpacklo_epi16(c, c);
  w16lo = _mm_unpacklo_epi32(c, c);
  w16hi = _mm_unpackhi_epi32(c, c);
}

inline uint32_t load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace flash::raster

#endif
