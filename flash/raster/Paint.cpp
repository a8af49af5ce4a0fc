// Gradient tables, gradient and bitmap sampling for spans.
#include "flash/raster/Paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "flash/raster/Compose.h"

#include "flash/raster/Simd.h"

// Processors with AVX2 blend gradients eight pixels at a time, chosen when the program
// runs. Not on 64-bit Windows, where GCC does not keep the stack aligned for spilled AVX
// registers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define VELDRIN_RASTER_AVX2 1
#include <immintrin.h>
#endif

namespace flash::raster {

namespace {

struct DMatrix {
  double a, b, c, d, tx, ty;
};

DMatrix compose(const Matrix& outer, const Matrix& inner) {
  const double a = outer.a, b = outer.b, c = outer.c, d = outer.d;
  return {a * inner.a + c * inner.b,           b * inner.a + d * inner.b,
          a * inner.c + c * inner.d,           b * inner.c + d * inner.d,
          a * inner.tx + c * inner.ty + outer.tx, b * inner.tx + d * inner.ty + outer.ty};
}

// False when the matrix is singular or not finite: such a paint space has no inverse.
bool invert(const DMatrix& m, DMatrix& out) {
  double det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  double id = 1.0 / det;
  out = {m.d * id, -m.b * id, -m.c * id, m.a * id, (m.c * m.ty - m.d * m.tx) * id,
         (m.b * m.tx - m.a * m.ty) * id};
  return std::isfinite(out.a) && std::isfinite(out.b) && std::isfinite(out.c) &&
         std::isfinite(out.d) && std::isfinite(out.tx) && std::isfinite(out.ty);
}

const std::array<float, 256>& toLinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      double c = i / 255.0;
      t[i] = (float)(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

int fromLinear(float v) {
  double c = std::clamp((double)v, 0.0, 1.0);
  c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return (int)std::lround(c * 255);
}

// Float -> int that stays defined for NaN and huge values.
inline int toIndex(float t) {
  t = t > -1e8f ? t : -1e8f;
  t = t < 1e8f ? t : 1e8f;
  return (int)std::floor(t);
}

inline int spreadIndex(int i, SpreadMode s) {
  switch (s) {
    case SpreadMode::Repeat: return i & 255;
    case SpreadMode::Reflect: {
      int r = i & 511;
      return r > 255 ? 511 - r : r;
    }
    default: return std::clamp(i, 0, 255);
  }
}

inline int wrap(int i, int n, bool repeat) {
  if (!repeat) return std::clamp(i, 0, n - 1);
  int r = i % n;
  return r < 0 ? r + n : r;
}

uint32_t transformPixel(uint32_t p, const CXForm& cx) {
  int a = (int)(p >> 24);
  // A transparent pixel has no colour to transform: an alpha offset does not make the
  // empty parts of an image appear.
  if (!a) return 0;
  RGBA s{0, 0, 0, (uint8_t)a};
  s.r = (uint8_t)std::min(255, (int)((p >> 16 & 255) * 255 + a / 2) / a);
  s.g = (uint8_t)std::min(255, (int)((p >> 8 & 255) * 255 + a / 2) / a);
  s.b = (uint8_t)std::min(255, (int)((p & 255) * 255 + a / 2) / a);
  return premultiply(cx.apply(s));
}

}  // namespace

uint32_t premultiply(RGBA c) {
  auto m = [&](int v) { return (uint32_t)((v * c.a + 127) / 255); };
  return (uint32_t)c.a << 24 | m(c.r) << 16 | m(c.g) << 8 | m(c.b);
}

bool buildGradientTable(const FillStyle& fill, const CXForm& cx, uint32_t table[256]) {
  const auto& stops = fill.stops;
  if (stops.empty()) return false;
  const bool linear = fill.interpolation == InterpolationMode::Linear;
  const auto& lin = toLinearTable();
  RGBA cols[16];
  int ratios[16];
  const size_t n = std::min<size_t>(stops.size(), 16);
  for (size_t k = 0; k < n; ++k) {
    cols[k] = cx.apply(stops[k].color);
    ratios[k] = stops[k].ratio;
  }
  // Stops are passed in file order, never sorted: a stop whose ratio lies behind the
  // table position is stepped over at once. A run of stops sharing one ratio shows each
  // but the last of the run on a table entry of its own, one entry after another, so a
  // duplicated stop is never hidden behind its twin.
  size_t k = 0;
  for (int i = 0; i < 256; ++i) {
    while (k + 1 < n && ratios[k] < i) {
      ++k;
      if (k + 1 < n && ratios[k + 1] == ratios[k]) break;
    }
    RGBA c;
    if (k == 0 || ratios[k] <= i || ratios[k] <= ratios[k - 1]) {
      c = cols[k];
    } else {
      const RGBA& p = cols[k - 1];
      const RGBA& q = cols[k];
      const int span = ratios[k] - ratios[k - 1];
      const int d = std::clamp(i - ratios[k - 1], 0, span);
      const float t = (float)d / (float)span;
      // Entries between two stops take the whole part of the mix, not the nearest value:
      // a falling ramp sits a step lower than rounding would put it. Exact in integers.
      auto mix = [&](int x, int y) { return (uint8_t)((x * (span - d) + y * d) / span); };
      if (linear) {
        auto mixl = [&](int x, int y) {
          return (uint8_t)fromLinear(lin[x] + (lin[y] - lin[x]) * t);
        };
        c = {mixl(p.r, q.r), mixl(p.g, q.g), mixl(p.b, q.b), mix(p.a, q.a)};
      } else {
        c = {mix(p.r, q.r), mix(p.g, q.g), mix(p.b, q.b), mix(p.a, q.a)};
      }
    }
    table[i] = premultiply(c);
  }
  return true;
}

const uint32_t* Paint::gradientTable(const FillStyle& fill, const CXForm& cx) {
  constexpr size_t kSets = 64, kWays = 4;
  if (fill.stops.empty()) return nullptr;
  std::array<uint64_t, 19> key{};
  const size_t n = std::min<size_t>(fill.stops.size(), 16);  // as many as the table uses
  for (size_t k = 0; k < n; ++k) {
    const GradientStop& g = fill.stops[k];
    key[k] = (uint64_t)g.ratio << 32 | (uint32_t)g.color.r << 24 | (uint32_t)g.color.g << 16 |
             (uint32_t)g.color.b << 8 | g.color.a;
  }
  key[16] = n | (uint64_t)fill.interpolation << 8;
  static_assert(sizeof(CXForm) == 16);
  std::memcpy(&key[17], &cx, sizeof cx);
  uint64_t h = 0;
  for (uint64_t w : key) h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  if (tables_.empty()) {
    tables_.resize(kSets * kWays);
    victims_.assign(kSets, 0);
  }
  const size_t set = (size_t)(h >> 58) % kSets;
  std::unique_ptr<CachedTable>* ways = tables_.data() + set * kWays;
  CachedTable* slot = nullptr;
  for (size_t w = 0; w < kWays && !slot; ++w)
    if (ways[w] && ways[w]->key == key) slot = ways[w].get();
  if (!slot) {
    std::unique_ptr<CachedTable>& e = ways[victims_[set]];
    victims_[set] = (uint8_t)((victims_[set] + 1) % kWays);
    if (!e) e = std::make_unique<CachedTable>();
    slot = e.get();
    slot->valid = buildGradientTable(fill, cx, slot->table);
    slot->key = key;
    for (int i = 0; slot->valid && i < 256; ++i) {
      const uint32_t c = slot->table[i], inv = 256 - widen(c >> 24);
      uint32_t* w = slot->wide + 4 * i;
      w[0] = c;
      w[1] = 0;
      w[2] = w[3] = inv | inv << 16;
    }
  }
  wide_ = slot->valid ? slot->wide : nullptr;
  return slot->valid ? slot->table : nullptr;
}

void Paint::setSolid(uint32_t premultipliedColor) {
  kind_ = Kind::Solid;
  color_ = premultipliedColor;
  chooseRowBlend();
}

void Paint::setup(const FillStyle& fill, const Matrix& toDevice, const CXForm& cx,
                  bool highQuality) {
  setupSource(fill, toDevice, cx, highQuality);
  chooseRowBlend();
}

void Paint::setupSource(const FillStyle& fill, const Matrix& toDevice, const CXForm& cx,
                        bool highQuality) {
  kind_ = Kind::None;
  DMatrix inv{};
  const bool invertible = invert(compose(toDevice, fill.matrix), inv);
  switch (fill.kind) {
    case FillStyle::Kind::Solid:
      setSolid(premultiply(cx.apply(fill.color)));
      return;
    case FillStyle::Kind::LinearGradient:
    case FillStyle::Kind::RadialGradient:
    case FillStyle::Kind::FocalGradient: {
      table_ = gradientTable(fill, cx);
      if (!table_) return;
      if (!invertible) {
        // A collapsed gradient square puts every pixel far outside it.
        setSolid(table_[255]);
        return;
      }
      spread_ = fill.spread;
      if (fill.kind == FillStyle::Kind::LinearGradient) {
        kind_ = Kind::Linear;
        // Table positions 0..255 across the gradient square -16384..16384: the last entry
        // starts where the square ends, so a stop at 254 still reaches its edge.
        const double k = 255.0 / 32768.0;
        ua_ = inv.a * k;
        uc_ = inv.c * k;
        ue_ = (inv.tx + 16384) * k;
        // Pixels are evaluated at their centres; the best quality takes the colour at the
        // pixel's top-left corner, half a pixel back along both device axes.
        if (highQuality) ue_ -= 0.5 * (ua_ + uc_);
      } else {
        kind_ = fill.kind == FillStyle::Kind::RadialGradient ? Kind::Radial : Kind::Focal;
        // A focal point on the rim makes the gradient degenerate; keep it just inside.
        focal_ = std::isfinite(fill.focal) ? std::clamp(fill.focal, -0.98f, 0.98f) : 0.f;
        if (kind_ == Kind::Focal && focal_ == 0) kind_ = Kind::Radial;
        // Distances are in radii, read as table positions times 256. A centred gradient
        // spans positions 0..255 from its centre to the rim, as a linear one spans its
        // square, and takes its colours at pixel centres at every quality.
        const double k = (kind_ == Kind::Radial ? 255.0 / 256.0 : 1.0) / 16384.0;
        ua_ = inv.a * k, uc_ = inv.c * k, ue_ = inv.tx * k;
        vb_ = inv.b * k, vd_ = inv.d * k, vf_ = inv.ty * k;
      }
      return;
    }
    case FillStyle::Kind::Bitmap: {
      const Bitmap* bm = fill.bitmap.get();
      if (!bm || bm->width <= 0 || bm->height <= 0 ||
          bm->pixels.size() < (size_t)bm->width * (size_t)bm->height || !invertible)
        return;
      kind_ = Kind::Bitmap;
      bitmap_ = bm;
      repeat_ = fill.bitmapRepeat;
      smooth_ = highQuality && fill.bitmapSmooth;
      cx_ = cx;
      cxIdentity_ = cx.identity();
      ua_ = inv.a, uc_ = inv.c, ue_ = inv.tx;
      vb_ = inv.b, vd_ = inv.d, vf_ = inv.ty;
      return;
    }
  }
}

void Paint::gradientIndices(Run run, int skip, int y, int len) {
  if ((int)index_.size() < len) index_.resize(len);
  int* idx = index_.data();  // from the first pixel wanted; i counts from the run's start
  const int end = skip + len;
  const double px = run.x0 + 0.5, py = y + 0.5;
  const float u0 = (float)(ua_ * px + uc_ * py + ue_), du = (float)ua_;
  if (kind_ == Kind::Linear) {
    for (int i = skip; i < end; ++i) idx[i - skip] = toIndex(u0 + du * (float)i);
    return;
  }
  const float v0 = (float)(vb_ * px + vd_ * py + vf_), dv = (float)vb_;
  if (kind_ == Kind::Radial) {
    for (int i = skip; i < end; ++i) {
      float u = u0 + du * (float)i, v = v0 + dv * (float)i;
      idx[i - skip] = toIndex(std::sqrt(u * u + v * v) * 256.f);
    }
    return;
  }
  // Focal: t is where the point lies on the ray from the focal point to the rim.
  const float f = focal_, q = 1 - f * f;
  for (int i = skip; i < end; ++i) {
    float dx = u0 + du * (float)i - f, dy = v0 + dv * (float)i;
    float d2 = dx * dx + dy * dy, fd = f * dx;
    float den = -fd + std::sqrt(fd * fd + d2 * q);
    float t = den > 0 ? d2 / den : 0.f;
    idx[i - skip] = toIndex(t * 256.f);
  }
}

void Paint::fetch(Run run, int x, int y, int len, uint32_t* out) {
  const int skip = x - run.x0;
  switch (kind_) {
    case Kind::None: std::fill(out, out + len, 0u); return;
    case Kind::Solid: std::fill(out, out + len, color_); return;
    case Kind::Bitmap: fetchBitmap(run, skip, y, len, out); return;
    default: break;
  }
  if (spread_ == SpreadMode::Pad && fetchPadded(run, skip, y, len, out)) return;
  gradientIndices(run, skip, y, len);
  const int* idx = index_.data();
  if (spread_ == SpreadMode::Pad) {
    for (int i = 0; i < len; ++i) out[i] = table_[std::clamp(idx[i], 0, 255)];
  } else {
    for (int i = 0; i < len; ++i) out[i] = table_[spreadIndex(idx[i], spread_)];
  }
}

bool Paint::fetchPadded(Run run, int skip, int y, int len, uint32_t* out) {
  // The common case, kept free of float rounding calls: padded indices only need
  // truncation once clamped to the table.
  const double px = run.x0 + 0.5, py = y + 0.5;
  const double u0 = ua_ * px + uc_ * py + ue_;
  const uint32_t* table = table_;
  if (kind_ == Kind::Linear) {
    const double u1 = u0 + ua_ * (run.x1 - run.x0);
    // Fixed point 16.16 while both ends stay well inside int range.
    if (std::fabs(u0) < 16384 && std::fabs(u1) < 16384) {
      const int32_t dt = (int32_t)(ua_ * 65536);
      int32_t t = (int32_t)(u0 * 65536) + skip * dt;
      int i = 0;
#if defined(__SSE2__)
      // Four indices per step, clamped to 0..255 as 16-bit lanes. With len >= 4 the steps
      // below stay within the span's range and cannot overflow.
      if (len >= 4) {
      __m128i tv = _mm_setr_epi32(t, t + dt, t + 2 * dt, t + 3 * dt);
      const __m128i step = _mm_set1_epi32(4 * dt), lo = _mm_setzero_si128();
      const __m128i hi = _mm_set1_epi16(255);
      for (; i + 4 <= len; i += 4) {
        __m128i k = _mm_srai_epi32(tv, 16);
        k = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(k, k), lo), hi);
        const uint32_t k01 = (uint32_t)_mm_cvtsi128_si32(k);
        const uint32_t k23 = (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(k, 4));
        out[i] = table[k01 & 0xFFFF];
        out[i + 1] = table[k01 >> 16];
        out[i + 2] = table[k23 & 0xFFFF];
        out[i + 3] = table[k23 >> 16];
        tv = _mm_add_epi32(tv, step);
      }
      t += i * dt;
      }
#endif
      for (; i < len; ++i, t += dt) {
        int k = t >> 16;
        k = k < 0 ? 0 : (k > 255 ? 255 : k);
        out[i] = table[k];
      }
      return true;
    }
    return false;
  }
  if (kind_ != Kind::Radial) return false;
  const float fu0 = (float)u0, du = (float)ua_;
  const float v0 = (float)(vb_ * px + vd_ * py + vf_), dv = (float)vb_;
  // i counts from the run's start; out from the first pixel wanted.
  int i = skip;
  len += skip;
#if defined(__SSE2__)
  {
    const __m128 step = _mm_set_ps(3, 2, 1, 0);
    const __m128 vdu = _mm_set1_ps(du), vdv = _mm_set1_ps(dv), k = _mm_set1_ps(256.f);
    const __m128 top = _mm_set1_ps(255.f);
    alignas(16) int32_t idx[4];
    for (; i + 4 <= len; i += 4) {
      const __m128 fi = _mm_add_ps(_mm_set1_ps((float)i), step);
      const __m128 u = _mm_add_ps(_mm_set1_ps(fu0), _mm_mul_ps(vdu, fi));
      const __m128 v = _mm_add_ps(_mm_set1_ps(v0), _mm_mul_ps(vdv, fi));
      __m128 r = _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v))), k);
      r = _mm_min_ps(r, top);  // NaN takes the second operand: the rim colour
      _mm_store_si128((__m128i*)idx, _mm_cvttps_epi32(r));
      uint32_t* o = out + (i - skip);
      o[0] = table[idx[0]];
      o[1] = table[idx[1]];
      o[2] = table[idx[2]];
      o[3] = table[idx[3]];
    }
  }
#endif
  for (; i < len; ++i) {
    float u = fu0 + du * (float)i, v = v0 + dv * (float)i;
    float r = std::sqrt(u * u + v * v) * 256.f;
    int k = r < 255.f ? (int)r : 255;  // NaN falls to the rim colour too
    out[i - skip] = table[k];
  }
  return true;
}

#if defined(__SSE2__)
namespace {

// Colours of four table entries and their destination weights, laid out for overWeighted.
struct Quad4 {
  __m128i color, invLo, invHi;
};

// Byte offsets (index * 16) in the low four 16-bit lanes of k to their four entries of the
// wide table.
inline Quad4 gather4(const uint32_t* wide, __m128i k) {
  const char* base = (const char*)wide;
  const __m128i e0 = _mm_loadu_si128((const __m128i*)(base + _mm_extract_epi16(k, 0)));
  const __m128i e1 = _mm_loadu_si128((const __m128i*)(base + _mm_extract_epi16(k, 1)));
  const __m128i e2 = _mm_loadu_si128((const __m128i*)(base + _mm_extract_epi16(k, 2)));
  const __m128i e3 = _mm_loadu_si128((const __m128i*)(base + _mm_extract_epi16(k, 3)));
  return {_mm_unpacklo_epi64(_mm_unpacklo_epi32(e0, e1), _mm_unpacklo_epi32(e2, e3)),
          _mm_unpackhi_epi64(e0, e1), _mm_unpackhi_epi64(e2, e3)};
}

// Table positions along a run: `at(i)` starts a cursor at run index i, `next` gives the
// byte offsets of four pixels and moves on by four, `skip` moves on without them.
struct LinearIndices {
  int32_t t, dt;
  __m128i lanes, step;

  __m128i at(int i) const { return _mm_add_epi32(_mm_set1_epi32(t + i * dt), lanes); }
  void skip(__m128i& c) const { c = _mm_add_epi32(c, step); }
  __m128i next(__m128i& c) const {
    const __m128i k = _mm_srai_epi32(c, 16);
    skip(c);
    const __m128i k16 = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(k, k), _mm_setzero_si128()),
                                      _mm_set1_epi16(255));
    return _mm_slli_epi16(k16, 4);
  }
};

// Distances are taken in units of a 256th of the radius: scaling by a power of two before
// the squares and the root leaves every rounding step, and so every index, unchanged.
struct RadialIndices {
  __m128 u0x, dux, v0x, dvx;

  __m128 at(int i) const { return _mm_add_ps(_mm_set1_ps((float)i), _mm_set_ps(3, 2, 1, 0)); }
  void skip(__m128& c) const { c = _mm_add_ps(c, _mm_set1_ps(4.f)); }
  __m128i next(__m128& c) const {
    const __m128 u = _mm_add_ps(u0x, _mm_mul_ps(dux, c));
    const __m128 v = _mm_add_ps(v0x, _mm_mul_ps(dvx, c));
    skip(c);
    __m128 r = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v)));
    r = _mm_min_ps(r, _mm_set1_ps(255.f));  // NaN takes the second operand: the rim colour
    const __m128i k = _mm_slli_epi32(_mm_cvttps_epi32(r), 4);
    return _mm_packs_epi32(k, k);
  }
};

// Colours of the last one to three pixels of a span, from one more step of the vector
// index walk rather than a square root and a clamp per pixel.
class Tail {
 public:
  Tail(const uint32_t* wide, __m128i k) : base_((const char*)wide) {
    _mm_storel_epi64((__m128i*)off_, k);
  }
  uint32_t operator[](int e) const {
    uint32_t c;
    std::memcpy(&c, base_ + off_[e], 4);
    return c;
  }

 private:
  const char* base_;
  alignas(8) uint16_t off_[4];
};

// Source-over of the table colours at the positions of `at` under each span onto `row`
// (the pixel at sp[0].x), with the arithmetic of blendColors. Positions count from
// `anchor`, the start of the run. Fully covered pixels take
// their destination weights from the table; the others scale the colour first, and the
// weight follows from the scaled alpha.
template <class Indices>
void blendSpans(uint32_t* row, int anchor, const Span* sp, int n, const uint32_t* wide,
                const Indices& at) {
  const int x0 = sp[0].x;
  for (int k = 0; k < n; ++k) {
    const Span& s = sp[k];
    const int o = s.x - anchor, len = s.len;
    uint32_t* dst = row + (s.x - x0);
    int j = 0;
    if (s.cov) {
      const uint8_t* cov = s.cov;
      auto c = at.at(o);
      for (; j + 4 <= len; j += 4) {
        const uint32_t c4 = load4(cov + j);
        // Most blocks lie inside the shape: those are told apart first.
        if (c4 == 0xFFFFFFFFu) {
          const Quad4 q = gather4(wide, at.next(c));
          const __m128i dv = _mm_loadu_si128((const __m128i*)(dst + j));
          _mm_storeu_si128((__m128i*)(dst + j), overWeighted(dv, q.color, q.invLo, q.invHi));
          continue;
        }
        if (c4 == 0) {
          at.skip(c);
          continue;
        }
        const Quad4 q = gather4(wide, at.next(c));
        const __m128i dv = _mm_loadu_si128((const __m128i*)(dst + j));
        __m128i wlo, whi;
        coverageWeights(c4, wlo, whi);
        _mm_storeu_si128((__m128i*)(dst + j), over4(dv, scale4x(q.color, wlo, whi)));
      }
      if (j < len) {
        const Tail tail(wide, at.next(c));
        for (int e = 0; j < len; ++j, ++e)
          if (cov[j]) dst[j] = over(dst[j], scalePixel(tail[e], widen(cov[j])));
      }
      continue;
    }
    if (s.alpha <= 0) continue;
    const uint32_t w = s.alpha >= 255 ? 256 : widen((uint32_t)s.alpha);
    auto c = at.at(o);
    if (w >= 256) {
      for (; j + 4 <= len; j += 4) {
        const Quad4 q = gather4(wide, at.next(c));
        const __m128i dv = _mm_loadu_si128((const __m128i*)(dst + j));
        _mm_storeu_si128((__m128i*)(dst + j), overWeighted(dv, q.color, q.invLo, q.invHi));
      }
    } else {
      const __m128i w16 = _mm_set1_epi16((short)w);
      for (; j + 4 <= len; j += 4) {
        const __m128i sv = scale4(gather4(wide, at.next(c)).color, w16);
        const __m128i dv = _mm_loadu_si128((const __m128i*)(dst + j));
        _mm_storeu_si128((__m128i*)(dst + j), over4(dv, sv));
      }
    }
    if (j < len) {
      const Tail tail(wide, at.next(c));
      for (int e = 0; j < len; ++j, ++e)
        dst[j] = over(dst[j], w >= 256 ? tail[e] : scalePixel(tail[e], w));
    }
  }
}

// The end of the run of touching spans from sp[i]: returns the index past its last span
// and sets x1 to where it ends.
[[gnu::always_inline]] inline int runOfSpans(const Span* sp, int i, int n, int& x1) {
  const Span *p = sp + i + 1, *end = sp + n;
  int x = sp[i].x + sp[i].len;
  for (; p != end && p->x == x; ++p) x += p->len;
  x1 = x;
  return (int)(p - sp);
}

// Where the table positions of a run start, with the sums and range checks of blendRun,
// the row's share of the sums taken once per row.
struct LinearRow {
  double ua, ucy, ue;  // ucy: uc times the row's centre
  bool start(int x0, int len, int32_t& t, int32_t& dt) const {
    const double u0 = ua * (x0 + 0.5) + ucy + ue;
    const double u1 = u0 + ua * len;
    if (!(std::fabs(u0) < 16384 && std::fabs(u1) < 16384)) return false;
    t = (int32_t)(u0 * 65536);
    dt = (int32_t)(ua * 65536);
    return true;
  }
  bool at(int x0, int len, LinearIndices& out) const {
    int32_t t, dt;
    if (!start(x0, len, t, dt)) return false;
    const uint32_t u = (uint32_t)dt;
    out = {t, dt, _mm_setr_epi32(0, (int)u, (int)(2 * u), (int)(3 * u)),
           _mm_set1_epi32((int)(4 * u))};
    return true;
  }
#if defined(VELDRIN_RASTER_AVX2)
  template <class Indices8>
  [[gnu::target("avx2")]] bool at(int x0, int len, Indices8& out) const {
    return start(x0, len, out.t, out.dt);  // the lanes are those of this row already
  }
#endif
};

// The larger magnitude of two steps, which a run's reach times stays within bounds exactly
// when both do; infinite when either is NaN, which no run takes.
inline float largerStep(float du, float dv) {
  const float a = std::fabs(du), b = std::fabs(dv);
  return a >= b ? a : (b > a ? b : INFINITY);
}

struct RadialRow {
  double ua, ucy, ue, vb, vdy, vf;
  float du, dv;
  float step;  // the larger of |du| and |dv|, infinite if either is NaN
  // Distances scaled to 256ths of the radius.
  bool start(int x0, int len, float& u0, float& v0) const {
    const double px = x0 + 0.5;
    const float fu0 = (float)(ua * px + ucy + ue), fv0 = (float)(vb * px + vdy + vf);
    const float lim = 1e15f, reach = (float)len + 4;
    if (!(std::fabs(fu0) < lim && std::fabs(fv0) < lim && step * reach < lim))
      return false;
    u0 = fu0 * 256;
    v0 = fv0 * 256;
    return true;
  }
  bool at(int x0, int len, RadialIndices& out) const {
    float u0, v0;
    if (!start(x0, len, u0, v0)) return false;
    out = {_mm_set1_ps(u0), _mm_set1_ps(du * 256), _mm_set1_ps(v0), _mm_set1_ps(dv * 256)};
    return true;
  }
#if defined(VELDRIN_RASTER_AVX2)
  // Sets the start of `out`, whose steps are those of this row.
  template <class Indices8>
  [[gnu::target("avx2")]] bool at(int x0, int len, Indices8& out) const {
    return start(x0, len, out.u0, out.v0);
  }
#endif
};

// blendRun of each run of touching spans of a row, taken as one span of per-pixel coverage
// from `cells`, four pixels at a time. Returns the first span of the first run it leaves to
// the caller, or n.
template <class Indices, class Row>
int blendRow4(uint32_t* row, int ox, const Span* sp, int n, const Cells& cells,
              const uint32_t* wide, const Row& geo) {
  for (int i = 0; i < n;) {
    const int x0 = sp[i].x;
    int x1;
    const int j = runOfSpans(sp, i, n, x1);
    int r0 = x0, r1 = x1;
    cells.runBeforeCut(r0, r1);
    Indices at;
    if (!geo.at(r0, r1 - r0, at)) return i;
    const Span whole{x0, x1 - x0, 0, cells.coverage(x0)};
    blendSpans(row + (x0 - ox), r0, &whole, 1, wide, at);
    i = j;
  }
  return n;
}

}  // namespace

#if defined(VELDRIN_RASTER_AVX2)
// Eight pixels at a time where the processor has AVX2: the same sums lane for lane as the
// four-pixel kernels above, so both give identical pixels; the colours come from the plain
// table and their destination weights from their alphas, as over4 derives them.
namespace {

// Per 16-bit channel (d * w + 128) >> 8, the rounding of scalePixel: the rounding
// multiply of d * 128 by w takes the product's high part with exactly that rounding, and
// d * 128 and w (at most 256) stay within its signed range.
[[gnu::target("avx2")]] inline __m256i mulRound8(__m256i d16, __m256i w16) {
  return _mm256_mulhrs_epi16(_mm256_slli_epi16(d16, 7), w16);
}

[[gnu::target("avx2")]] inline __m256i overWeighted8(__m256i d, __m256i s, __m256i invLo,
                                                      __m256i invHi) {
  // Held in a register: left to itself the compiler loads the destination pixels twice,
  // once for each half.
  asm("" : "+x"(d));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = mulRound8(_mm256_unpacklo_epi8(d, zero), invLo);
  const __m256i hi = mulRound8(_mm256_unpackhi_epi8(d, zero), invHi);
  return _mm256_add_epi8(s, _mm256_packus_epi16(lo, hi));
}

// Per pixel v (0..256 in 32-bit lanes) spread over the four 16-bit channels of each pixel,
// laid out as the bytes of eight pixels unpack: pixels 0, 1, 4, 5 and 2, 3, 6, 7.
[[gnu::target("avx2")]] inline void spread8(__m256i v, __m256i& lo, __m256i& hi) {
  const __m256i toLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1,
                                        0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  const __m256i toHi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8,
                                        9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
  lo = _mm256_shuffle_epi8(v, toLo);
  hi = _mm256_shuffle_epi8(v, toHi);
}

[[gnu::target("avx2")]] inline __m256i over8(__m256i d, __m256i s) {
  __m256i a = _mm256_srli_epi32(s, 24);
  a = _mm256_add_epi32(a, _mm256_srli_epi32(a, 7));
  __m256i lo, hi;
  spread8(_mm256_sub_epi32(_mm256_set1_epi32(256), a), lo, hi);
  return overWeighted8(d, s, lo, hi);
}

[[gnu::target("avx2")]] inline __m256i scale8x(__m256i s, __m256i wlo, __m256i whi) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = mulRound8(_mm256_unpacklo_epi8(s, zero), wlo);
  const __m256i hi = mulRound8(_mm256_unpackhi_epi8(s, zero), whi);
  return _mm256_packus_epi16(lo, hi);
}

// Clamped: whether positions may fall outside the table. A run whose first and last
// positions lie within it needs no clamp, as the positions move one way along a run.
template <bool Clamped = true>
struct LinearIndices8 {
  int32_t t, dt;
  __m256i lanes;  // dt times the lane, worked out once per paint and row
  [[gnu::target("avx2")]] static __m256i lanesOf(int32_t dt) {
    return _mm256_mullo_epi32(_mm256_set1_epi32(dt), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }
  [[gnu::target("avx2")]] static LinearIndices8 make(int32_t t, int32_t dt) {
    return {t, dt, lanesOf(dt)};
  }
  [[gnu::target("avx2")]] __m256i at(int i) const {
    const uint32_t u = (uint32_t)dt;
    return _mm256_add_epi32(_mm256_set1_epi32((int)((uint32_t)t + (uint32_t)i * u)), lanes);
  }
  [[gnu::target("avx2")]] void skip(__m256i& c) const {
    c = _mm256_add_epi32(c, _mm256_set1_epi32((int)(8 * (uint32_t)dt)));
  }
  [[gnu::target("avx2")]] __m256i next(__m256i& c) const {
    // The clamp of the four-pixel walk, which saturates to 16 bits on the way: the same
    // 0..255 either way.
    const __m256i k = _mm256_srai_epi32(c, 16);
    skip(c);
    if (!Clamped) return k;
    return _mm256_min_epi32(_mm256_max_epi32(k, _mm256_setzero_si256()), _mm256_set1_epi32(255));
  }
};

// Distances in 256ths of the radius, as RadialIndices takes them.
// The steps du and dv are spread over the lanes once per paint and row, the start once
// per run.
struct RadialIndices8 {
  float u0, v0;
  __m256 dux, dvx;
  struct Cursor {
    __m256 c, u0x, dux, v0x, dvx;
  };
  [[gnu::target("avx2")]] static RadialIndices8 make(float u0, float du, float v0, float dv) {
    return {u0, v0, _mm256_set1_ps(du), _mm256_set1_ps(dv)};
  }
  [[gnu::target("avx2")]] Cursor at(int i) const {
    return {_mm256_add_ps(_mm256_set1_ps((float)i), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7)),
            _mm256_set1_ps(u0), dux, _mm256_set1_ps(v0), dvx};
  }
  [[gnu::target("avx2")]] void skip(Cursor& k) const {
    k.c = _mm256_add_ps(k.c, _mm256_set1_ps(8.f));
  }
  [[gnu::target("avx2")]] __m256i next(Cursor& k) const {
    const __m256 u = _mm256_add_ps(k.u0x, _mm256_mul_ps(k.dux, k.c));
    const __m256 v = _mm256_add_ps(k.v0x, _mm256_mul_ps(k.dvx, k.c));
    skip(k);
    __m256 r = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(u, u), _mm256_mul_ps(v, v)));
    r = _mm256_min_ps(r, _mm256_set1_ps(255.f));  // NaN takes the second operand
    return _mm256_cvttps_epi32(r);
  }
};

// Colours of a gradient, eight table entries at a time along a run.
template <class Indices>
struct Gradient8 {
  const uint32_t* table;
  Indices at;
  using Cursor = decltype(at.at(0));
  [[gnu::target("avx2")]] Cursor start(int i) const { return at.at(i); }
  [[gnu::target("avx2")]] void skip(Cursor& c) const { at.skip(c); }
  [[gnu::target("avx2")]] __m256i next(Cursor& c) const {
    return _mm256_i32gather_epi32((const int*)table, at.next(c), 4);
  }
  // Only the lanes of `mask`; the others read nothing and come out zero.
  [[gnu::target("avx2")]] __m256i next(Cursor& c, __m256i mask) const {
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), (const int*)table, at.next(c),
                                       mask, 4);
  }
  // Source-over of the colours under full coverage.
  [[gnu::target("avx2")]] __m256i over(__m256i d, __m256i color) const { return over8(d, color); }
  static constexpr bool hides(uint32_t) { return false; }
};

// One colour, with its destination weight worked out once.
struct Solid8 {
  __m256i color, inv;
  uint32_t alpha;
  struct Cursor {};
  [[gnu::target("avx2")]] Cursor start(int) const { return {}; }
  [[gnu::target("avx2")]] void skip(Cursor&) const {}
  [[gnu::target("avx2")]] __m256i next(Cursor&) const { return color; }
  [[gnu::target("avx2")]] __m256i next(Cursor&, __m256i) const { return color; }
  [[gnu::target("avx2")]] __m256i over(__m256i d, __m256i) const {
    return overWeighted8(d, color, inv, inv);
  }
  // Whether fully covered pixels simply take the colour: an opaque one hides what it covers.
  bool hides(uint32_t) const { return alpha == 255; }
};

// Blends span `s` (per-pixel coverage) eight pixels at a time; the last block takes only
// the span's pixels, reading and writing no others. Returns how many pixels it did.
template <class Source>
[[gnu::target("avx2"), gnu::always_inline]] inline int blendBlocks8(uint32_t* dst, int anchor,
                                                                    const Span& s,
                                                                    const Source& src) {
  const uint8_t* cov = s.cov;
  const int len = s.len;
  const bool hides = src.hides(0);
  auto c = src.start(s.x - anchor);
  int j = 0;
  for (; j + 8 <= len; j += 8) {
    uint64_t c8;
    std::memcpy(&c8, cov + j, 8);
    // Most blocks lie inside the shape: those are told apart first.
    if (c8 == ~uint64_t(0)) {
      const __m256i color = src.next(c);
      _mm256_storeu_si256(
          (__m256i*)(dst + j),
          hides ? color : src.over(_mm256_loadu_si256((const __m256i*)(dst + j)), color));
      continue;
    }
    if (c8 == 0) {
      src.skip(c);
      continue;
    }
    const __m256i color = src.next(c);
    const __m256i dv = _mm256_loadu_si256((const __m256i*)(dst + j));
    __m256i w = _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)(cov + j)));
    w = _mm256_add_epi32(w, _mm256_srli_epi32(w, 7));
    __m256i wlo, whi;
    spread8(w, wlo, whi);
    _mm256_storeu_si256((__m256i*)(dst + j), over8(dv, scale8x(color, wlo, whi)));
  }
  if (j < len) {
    // Lanes past the span have no coverage, so they would keep their pixel anyway; the
    // masked gather, load and store leave them alone.
    const int rest = len - j;
    uint64_t c8 = 0;
    if (rest >= 4) {
      uint32_t a, b;  // the first four bytes and the last four, overlapping
      std::memcpy(&a, cov + j, 4);
      std::memcpy(&b, cov + len - 4, 4);
      c8 = a | (uint64_t)b << (8 * (rest - 4));
    } else if (len >= 4) {
      uint32_t b;  // the last four bytes, of which the first 4 - rest lie before j
      std::memcpy(&b, cov + len - 4, 4);
      c8 = b >> (8 * (4 - rest));
    } else {
      for (int k = 0; k < rest; ++k) c8 |= (uint64_t)cov[j + k] << (8 * k);
    }
    if (c8 != 0) {
      const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest),
                                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      const __m256i color = src.next(c, mask);
      const __m256i dv = _mm256_maskload_epi32((const int*)(dst + j), mask);
      __m256i w = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128((long long)c8));
      w = _mm256_add_epi32(w, _mm256_srli_epi32(w, 7));
      __m256i wlo, whi;
      spread8(w, wlo, whi);
      _mm256_maskstore_epi32((int*)(dst + j), mask, over8(dv, scale8x(color, wlo, whi)));
    }
    j = len;
  }
  return j;
}

// Span s (the pixel at `row`) eight pixels at a time, its last one to seven pixels by the
// four-pixel blend.
template <class Indices, class Indices8>
[[gnu::target("avx2")]] bool blendWide(uint32_t* row, int anchor, const Span& s,
                                       const uint32_t* table, const uint32_t* wide,
                                       const Indices& at, const Indices8& at8) {
  const int done = blendBlocks8(row, anchor, s, Gradient8<Indices8>{table, at8});
  if (done < s.len) {
    const Span rest{s.x + done, s.len - done, 0, s.cov + done};
    blendSpans(row + done, anchor, &rest, 1, wide, at);
  }
  return true;
}

bool haveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

// blendRun of each run of touching spans of a row, taken as one span of per-pixel coverage
// from `cells`, eight pixels at a time. Returns the first span of the first run it leaves
// to the caller, or n.
template <class Indices8, class Row>
[[gnu::target("avx2")]] int blendRow8(uint32_t* row, int ox, const Span* sp, int n,
                                      const Cells& cells, const uint32_t* table, const Row& geo,
                                      const Indices8& steps) {
  for (int i = 0; i < n;) {
    const int x0 = sp[i].x;
    int x1;
    const int j = runOfSpans(sp, i, n, x1);
    int r0 = x0, r1 = x1;
    cells.runBeforeCut(r0, r1);
    Indices8 at = steps;
    if (!geo.at(r0, r1 - r0, at)) return i;
    blendBlocks8(row + (x0 - ox), r0, Span{x0, x1 - x0, 0, cells.coverage(x0)},
                 Gradient8<Indices8>{table, at});
    i = j;
  }
  return n;
}

// blendRow8 of a linear gradient, which takes the runs whose positions all lie within the
// table without the clamp.
template <class Row>
[[gnu::target("avx2")]] int blendRowLinear8(uint32_t* row, int ox, const Span* sp, int n,
                                            const Cells& cells, const uint32_t* table,
                                            const Row& geo) {
  // The step held to int range: one beyond it leaves every run to the caller (start()
  // fails), so its lanes go unused.
  const __m256i lanes =
      LinearIndices8<>::lanesOf((int32_t)std::clamp(geo.ua * 65536, -2e9, 2e9));
  for (int i = 0; i < n;) {
    const int x0 = sp[i].x;
    int x1;
    const int j = runOfSpans(sp, i, n, x1);
    int r0 = x0, r1 = x1;
    cells.runBeforeCut(r0, r1);
    LinearIndices8<> at{0, 0, lanes};
    if (!geo.at(r0, r1 - r0, at)) return i;
    const Span whole{x0, x1 - x0, 0, cells.coverage(x0)};
    const int64_t last = (int64_t)at.t + (int64_t)(r1 - r0 - 1) * at.dt;
    if ((uint32_t)(at.t >> 16) <= 255 && (uint64_t)(last >> 16) <= 255)
      blendBlocks8(row + (x0 - ox), r0, whole,
                   Gradient8<LinearIndices8<false>>{table, {at.t, at.dt, lanes}});
    else
      blendBlocks8(row + (x0 - ox), r0, whole, Gradient8<LinearIndices8<>>{table, at});
    i = j;
  }
  return n;
}

}  // namespace
#endif

// The row blends of the paints the vector paths take, chosen once per paint.
struct RowBlends {
  static int linear4(Paint& p, uint32_t* row, int ox, int y, const Span* sp, int n,
                     const Cells& cells) {
    return blendRow4<LinearIndices>(row, ox, sp, n, cells, p.wide_,
                                    LinearRow{p.ua_, p.uc_ * (y + 0.5), p.ue_});
  }
  static int radial4(Paint& p, uint32_t* row, int ox, int y, const Span* sp, int n,
                     const Cells& cells) {
    const double py = y + 0.5;
    return blendRow4<RadialIndices>(
        row, ox, sp, n, cells, p.wide_,
        RadialRow{p.ua_, p.uc_ * py, p.ue_, p.vb_, p.vd_ * py, p.vf_, (float)p.ua_, (float)p.vb_,
                  largerStep((float)p.ua_, (float)p.vb_)});
  }
#if defined(VELDRIN_RASTER_AVX2)
  [[gnu::target("avx2")]] static int linear(Paint& p, uint32_t* row, int ox, int y, const Span* sp,
                                            int n, const Cells& cells) {
    return blendRowLinear8(row, ox, sp, n, cells, p.table_,
                           LinearRow{p.ua_, p.uc_ * (y + 0.5), p.ue_});
  }
  [[gnu::target("avx2")]] static int radial(Paint& p, uint32_t* row, int ox, int y, const Span* sp,
                                            int n, const Cells& cells) {
    const double py = y + 0.5;
    const float du = (float)p.ua_, dv = (float)p.vb_;
    return blendRow8(row, ox, sp, n, cells, p.table_,
                     RadialRow{p.ua_, p.uc_ * py, p.ue_, p.vb_, p.vd_ * py, p.vf_, du, dv,
                               largerStep(du, dv)},
                     RadialIndices8::make(0, du * 256, 0, dv * 256));
  }
  // blendSolid of each run of touching spans of a row, with the coverage of the run from
  // `cells`.
  [[gnu::target("avx2")]] static int solid(Paint& p, uint32_t* row, int ox, int, const Span* sp,
                                           int n, const Cells& cells) {
    const uint32_t alpha = p.color_ >> 24, inv = 256 - widen(alpha);
    const Solid8 src{_mm256_set1_epi32((int)p.color_), _mm256_set1_epi16((short)inv), alpha};
    for (int i = 0; i < n;) {
      const int x0 = sp[i].x;
      int x1;
      const int j = runOfSpans(sp, i, n, x1);
      blendBlocks8(row + (x0 - ox), x0, Span{x0, x1 - x0, 0, cells.coverage(x0)}, src);
      i = j;
    }
    return n;
  }
#endif
};

bool Paint::blendRun(uint32_t* dst, int y, const Span* sp, int n) {
  return blendRun(dst, y, sp, n, {sp[0].x, sp[n - 1].x + sp[n - 1].len});
}

bool Paint::blendRun(uint32_t* row, int y, const Span* sp, int n, Run run) {
  if (spread_ != SpreadMode::Pad || (kind_ != Kind::Linear && kind_ != Kind::Radial) ||
      !wide_)
    return false;
  // The same geometry, range checks and per-pixel sums as fetchPadded over this run.
  const int x0 = run.x0, len = run.x1 - run.x0;
  const double px = x0 + 0.5, py = y + 0.5;
  const double u0 = ua_ * px + uc_ * py + ue_;
  if (kind_ == Kind::Linear) {
    const double u1 = u0 + ua_ * len;
    if (!(std::fabs(u0) < 16384 && std::fabs(u1) < 16384)) return false;
    const int32_t t = (int32_t)(u0 * 65536), dt = (int32_t)(ua_ * 65536);
    // Run indices stay below len, so t + i * dt stays within the checked range. Lanes past
    // the end of a run may wrap, unsigned and in the vector; their colours go unused.
    const uint32_t u = (uint32_t)dt;
    const LinearIndices at{t, dt, _mm_setr_epi32(0, (int)u, (int)(2 * u), (int)(3 * u)),
                           _mm_set1_epi32((int)(4 * u))};
#if defined(VELDRIN_RASTER_AVX2)
    if (n == 1 && sp[0].cov && haveAvx2())
      return blendWide(row, x0, sp[0], table_, wide_, at, LinearIndices8<>::make(t, dt));
#endif
    blendSpans(row, x0, sp, n, wide_, at);
    return true;
  }
  const float fu0 = (float)u0, du = (float)ua_;
  const float v0 = (float)(vb_ * px + vd_ * py + vf_), dv = (float)vb_;
  // Far from overflow, where the scaled distances round exactly like the plain ones; the
  // rest (and NaN) goes through fetch(), which gives the same pixels.
  const float lim = 1e15f, reach = (float)len + 4;
  if (!(std::fabs(fu0) < lim && std::fabs(v0) < lim && std::fabs(du) * reach < lim &&
        std::fabs(dv) * reach < lim))
    return false;
  const RadialIndices at{_mm_set1_ps(fu0 * 256), _mm_set1_ps(du * 256), _mm_set1_ps(v0 * 256),
                         _mm_set1_ps(dv * 256)};
#if defined(VELDRIN_RASTER_AVX2)
  if (n == 1 && sp[0].cov && haveAvx2())
    return blendWide(row, x0, sp[0], table_, wide_, at,
                     RadialIndices8::make(fu0 * 256, du * 256, v0 * 256, dv * 256));
#endif
  blendSpans(row, x0, sp, n, wide_, at);
  return true;
}
#else
bool Paint::blendRun(uint32_t*, int, const Span*, int) { return false; }
bool Paint::blendRun(uint32_t*, int, const Span*, int, Run) { return false; }
#endif

void Paint::chooseRowBlend() {
  rowBlend_ = &Paint::noRowBlend;
  rowsBlended_ = blendsRuns();
#if defined(__SSE2__)
  if (rowsBlended_) rowBlend_ = kind_ == Kind::Linear ? &RowBlends::linear4 : &RowBlends::radial4;
#endif
#if defined(VELDRIN_RASTER_AVX2)
  if (!haveAvx2()) return;
  if (kind_ == Kind::Solid) {
    rowBlend_ = &RowBlends::solid;
    rowsBlended_ = true;
  } else if (rowsBlended_) {
    rowBlend_ = kind_ == Kind::Linear ? &RowBlends::linear : &RowBlends::radial;
  }
#endif
}

int Paint::noRowBlend(Paint&, uint32_t*, int, int, const Span*, int, const Cells&) { return 0; }

void Paint::fetchBitmap(Run run, int skip, int y, int len, uint32_t* out) {
  const Bitmap& bm = *bitmap_;
  const int w = bm.width, h = bm.height;
  const uint32_t* px = bm.pixels.data();
  const double cxp = run.x0 + 0.5, cyp = y + 0.5;
  const double u0 = ua_ * cxp + uc_ * cyp + ue_, v0 = vb_ * cxp + vd_ * cyp + vf_;
  for (int i = skip; i < skip + len; ++i) {
    double u = u0 + ua_ * i, v = v0 + vb_ * i;
    uint32_t c;
    if (!smooth_) {
      int iu = wrap(toIndex((float)u), w, repeat_), iv = wrap(toIndex((float)v), h, repeat_);
      c = px[(size_t)iv * w + iu];
    } else {
      // Clamped first (NaN becomes the low end) so the weights and indices below convert
      // from small finite values only.
      auto safe = [](double t) { return t > -1e8 ? (t < 1e8 ? t : 1e8) : -1e8; };
      double fu = safe(u - 0.5), fv = safe(v - 0.5);
      double bu = std::floor(fu), bv = std::floor(fv);
      uint32_t wx = (uint32_t)((fu - bu) * 256), wy = (uint32_t)((fv - bv) * 256);
      wx = std::min(wx, 256u);
      wy = std::min(wy, 256u);
      int x0 = wrap((int)bu, w, repeat_), x1 = wrap((int)bu + 1, w, repeat_);
      int y0 = wrap((int)bv, h, repeat_), y1 = wrap((int)bv + 1, h, repeat_);
      const uint32_t* r0 = px + (size_t)y0 * w;
      const uint32_t* r1 = px + (size_t)y1 * w;
      // The four weights sum to 256 exactly and the sum is rounded once, so a flat image
      // keeps its colour on pixels a hair off the texel centres and no channel overflows.
      const uint32_t w00 = (256 - wx) * (256 - wy) >> 8, w10 = wx * (256 - wy) >> 8;
      const uint32_t w01 = (256 - wx) * wy >> 8, w11 = 256 - w00 - w10 - w01;
      const uint32_t p00 = r0[x0], p10 = r0[x1], p01 = r1[x0], p11 = r1[x1];
      constexpr uint32_t kLanes = 0x00FF00FFu, kHalf = 0x00800080u;
      const uint32_t rb = (p00 & kLanes) * w00 + (p10 & kLanes) * w10 +
                          (p01 & kLanes) * w01 + (p11 & kLanes) * w11 + kHalf;
      const uint32_t ag = (p00 >> 8 & kLanes) * w00 + (p10 >> 8 & kLanes) * w10 +
                          (p01 >> 8 & kLanes) * w01 + (p11 >> 8 & kLanes) * w11 + kHalf;
      c = (rb >> 8 & kLanes) | (ag & ~kLanes);
    }
    out[i - skip] = cxIdentity_ ? c : transformPixel(c, cx_);
  }
}

}  // namespace flash::raster
