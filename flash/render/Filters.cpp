// Bitmap filters. Every filter works on the whole picture it is given: blurs as separable
// box passes with running sums, shadows and bevels from the blurred coverage (alpha)
// plane, colour matrices on unpremultiplied colour.
#include "flash/render/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace flash {

namespace {

constexpr float kMaxBlur = 255;  // stage pixels, as the format's authoring tools allow
constexpr int kMaxPasses = 15;

int clampPasses(int p) { return std::clamp(p, 0, kMaxPasses); }

// Device width of a blur's box; sizes of 1 or less leave the picture as it is. The box
// reaches (size - 1) / 2 stage pixels either side of its centre pixel, and that reach is
// what grows with the stage's scale.
float deviceBlur(float v, float scale) {
  const float s = std::clamp(v, 0.0f, kMaxBlur);
  if (!(s > 1)) return 0;
  const float d = (s - 1) * scale + 1;
  return std::isfinite(d) ? std::min(d, 2048.0f) : 0.0f;
}

int reach(float boxWidth) { return boxWidth <= 1 ? 0 : (int)std::ceil((boxWidth - 1) / 2); }

void offsetOf(const Filter& f, float scale, int& dx, int& dy) {
  float d = std::clamp(f.distance, -4096.0f, 4096.0f) * scale;
  float x = std::cos(f.angle) * d, y = std::sin(f.angle) * d;
  dx = std::isfinite(x) ? (int)std::lround(std::clamp(x, -4096.0f, 4096.0f)) : 0;
  dy = std::isfinite(y) ? (int)std::lround(std::clamp(y, -4096.0f, 4096.0f)) : 0;
}

bool usesOffset(Filter::Kind k) {
  return k == Filter::Kind::DropShadow || k == Filter::Kind::Bevel ||
         k == Filter::Kind::GradientGlow || k == Filter::Kind::GradientBevel;
}

inline uint32_t unpackA(uint32_t p) { return p >> 24; }

inline int mul255(int a, int b) {
  int t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// Premultiplied colour scaled by v/255.
inline uint32_t tint(const uint32_t pre[4], int v) {
  if (v <= 0) return 0;
  return (uint32_t)mul255(pre[3], v) << 24 | (uint32_t)mul255(pre[2], v) << 16 |
         (uint32_t)mul255(pre[1], v) << 8 | (uint32_t)mul255(pre[0], v);
}

inline uint32_t over(uint32_t dst, uint32_t src) {
  const int inv = 255 - (int)(src >> 24);
  if (inv == 255) return dst;
  if (inv == 0) return src;
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    int v = (int)(src >> s & 255) + mul255((int)(dst >> s & 255), inv);
    out |= (uint32_t)std::min(v, 255) << s;
  }
  return out;
}

// Scales every channel of a premultiplied pixel by v/255.
inline uint32_t scaled(uint32_t p, int v) {
  if (v >= 255) return p;
  if (v <= 0) return 0;
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) out |= (uint32_t)mul255((int)(p >> s & 255), v) << s;
  return out;
}

// `src` on `dst` where `dst` is: the result keeps dst's alpha.
inline uint32_t atop(uint32_t src, uint32_t dst) {
  const int da = (int)(dst >> 24), inv = 255 - (int)(src >> 24);
  uint32_t out = dst & 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    const int v = mul255((int)(src >> s & 255), da) + mul255((int)(dst >> s & 255), inv);
    out |= (uint32_t)std::min(v, da) << s;
  }
  return out;
}

void premultiplied(RGBA c, uint32_t out[4]) {
  out[0] = (uint32_t)mul255(c.b, c.a);
  out[1] = (uint32_t)mul255(c.g, c.a);
  out[2] = (uint32_t)mul255(c.r, c.a);
  out[3] = c.a;
}

// The alpha plane of the picture, moved by (dx, dy); what comes in from outside is 0, or
// 255 when `inverted` (an inner shadow sees the outside as covered).
std::vector<uint8_t> alphaPlane(const FilterImage& img, int dx, int dy, bool inverted) {
  const int w = img.width, h = img.height;
  std::vector<uint8_t> out((size_t)w * h, inverted ? 255 : 0);
  for (int y = 0; y < h; ++y) {
    const int sy = y - dy;
    if (sy < 0 || sy >= h) continue;
    const uint32_t* row = img.pixels + (size_t)sy * w;
    uint8_t* o = out.data() + (size_t)y * w;
    const int x0 = std::max(0, dx), x1 = std::min(w, w + dx);
    for (int x = x0; x < x1; ++x) {
      const uint8_t a = (uint8_t)unpackA(row[x - dx]);
      o[x] = inverted ? (uint8_t)(255 - a) : a;
    }
  }
  return out;
}

inline int strengthen(int v, float strength) {
  const float s = v * strength;
  return s >= 255 ? 255 : s <= 0 ? 0 : (int)(s + 0.5f);
}

// The same for a whole plane at once, through a table.
void strengthTable(float strength, uint8_t table[256]) {
  for (int v = 0; v < 256; ++v) table[v] = (uint8_t)strengthen(v, strength);
}

// 256 premultiplied colours of a gradient filter's stops.
void gradientTable(const Filter& f, uint32_t table[256]) {
  const size_t n = std::min(f.gradientColors.size(), f.gradientRatios.size());
  if (n == 0) {
    std::fill_n(table, 256, 0u);
    return;
  }
  for (int i = 0; i < 256; ++i) {
    size_t k = 0;
    while (k < n && f.gradientRatios[k] < i) ++k;
    RGBA c;
    if (k == 0) {
      c = f.gradientColors[0];
    } else if (k == n) {
      c = f.gradientColors[n - 1];
    } else {
      const int r0 = f.gradientRatios[k - 1], r1 = f.gradientRatios[k];
      const float t = r1 > r0 ? (float)(i - r0) / (float)(r1 - r0) : 1.0f;
      const RGBA a = f.gradientColors[k - 1], b = f.gradientColors[k];
      auto mix = [t](uint8_t p, uint8_t q) { return (uint8_t)std::lround(p + (q - p) * t); };
      c = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
    }
    uint32_t pre[4];
    premultiplied(c, pre);
    table[i] = pre[3] << 24 | pre[2] << 16 | pre[1] << 8 | pre[0];
  }
}

enum class Side { Inner, Outer, Both };

// Puts an effect picture (shadow, glow, bevel) together with the source. The effect is
// drawn everywhere; where it shows is the side's business: inner effects lie on the source
// and keep its alpha (source-atop), outer ones lie beneath it, full ones over it.
// Knockout keeps only the effect, cut to its side.
void compose(const Filter& f, FilterImage img, const std::vector<uint32_t>& effect, Side side) {
  const size_t n = (size_t)img.width * img.height;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t src = img.pixels[i];
    const uint32_t fx = effect[i];
    const int a = (int)unpackA(src);
    uint32_t out;
    switch (side) {
      case Side::Inner:
        if (f.knockout || !f.compositeSource) out = scaled(fx, a);
        else out = atop(fx, src);
        break;
      case Side::Outer:
        if (f.knockout) out = scaled(fx, 255 - a);
        else if (!f.compositeSource) out = fx;
        else out = over(fx, src);
        break;
      case Side::Both:
      default:
        if (f.knockout || !f.compositeSource) out = fx;
        else out = over(src, fx);
        break;
    }
    img.pixels[i] = out;
  }
}

void shadowFilter(const Filter& f, float scale, FilterImage img) {
  int dx = 0, dy = 0;
  if (f.kind == Filter::Kind::DropShadow) offsetOf(f, scale, dx, dy);
  std::vector<uint8_t> plane = alphaPlane(img, dx, dy, f.inner);
  blur(plane.data(), img.width, img.height, 1, deviceBlur(f.blurX, scale),
       deviceBlur(f.blurY, scale), f.passes);
  uint32_t pre[4];
  premultiplied(f.color, pre);
  uint8_t strong[256];
  strengthTable(f.strength, strong);
  uint32_t tinted[256];
  for (int v = 0; v < 256; ++v) tinted[v] = tint(pre, v);
  const size_t n = (size_t)img.width * img.height;
  std::vector<uint32_t> effect(n);
  for (size_t i = 0; i < n; ++i) effect[i] = tinted[strong[plane[i]]];
  compose(f, img, effect, f.inner ? Side::Inner : Side::Outer);
}

void gradientGlowFilter(const Filter& f, float scale, FilterImage img) {
  int dx = 0, dy = 0;
  offsetOf(f, scale, dx, dy);
  std::vector<uint8_t> plane = alphaPlane(img, dx, dy, f.inner);
  blur(plane.data(), img.width, img.height, 1, deviceBlur(f.blurX, scale),
       deviceBlur(f.blurY, scale), f.passes);
  uint32_t table[256];
  gradientTable(f, table);
  const size_t n = (size_t)img.width * img.height;
  std::vector<uint32_t> effect(n);
  for (size_t i = 0; i < n; ++i) effect[i] = table[strengthen(plane[i], f.strength)];
  compose(f, img, effect, f.onTop ? Side::Both : f.inner ? Side::Inner : Side::Outer);
}

// Bevels compare the blurred coverage on either side of each pixel along the light's
// direction: lit edges face the light, shaded ones face away.
void bevelFilter(const Filter& f, float scale, FilterImage img) {
  int dx = 0, dy = 0;
  offsetOf(f, scale, dx, dy);
  const int w = img.width, h = img.height;
  std::vector<uint8_t> plane = alphaPlane(img, 0, 0, false);
  blur(plane.data(), w, h, 1, deviceBlur(f.blurX, scale), deviceBlur(f.blurY, scale), f.passes);
  auto at = [&](int x, int y) -> int {
    return x < 0 || y < 0 || x >= w || y >= h ? 0 : plane[(size_t)y * w + x];
  };
  const bool gradient = f.kind == Filter::Kind::GradientBevel;
  uint32_t table[256];
  uint32_t hi[4], lo[4];
  if (gradient) gradientTable(f, table);
  premultiplied(f.highlight, hi);
  premultiplied(f.color, lo);
  const bool full = f.onTop;
  std::vector<uint32_t> effect((size_t)w * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = (size_t)y * w + x;
      // Positive where the pixel's far side (away from the light) is covered more.
      const int d = at(x + dx, y + dy) - at(x - dx, y - dy);
      uint32_t c;
      if (gradient) {
        const float s = 128 - d * f.strength / 2;
        c = table[std::clamp((int)std::lround(s), 0, 255)];
      } else if (d > 0) {
        c = tint(hi, strengthen(d, f.strength));
      } else {
        c = tint(lo, strengthen(-d, f.strength));
      }
      effect[i] = c;
    }
  }
  compose(f, img, effect, full ? Side::Both : f.inner ? Side::Inner : Side::Outer);
}

void colorMatrixFilter(const Filter& f, FilterImage img) {
  const float* m = f.matrix;
  const size_t n = (size_t)img.width * img.height;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = img.pixels[i];
    const int a = (int)(p >> 24);
    float c[4] = {0, 0, 0, (float)a};  // r, g, b, a unpremultiplied
    if (a > 0) {
      c[0] = std::min(255.0f, (float)(p >> 16 & 255) * 255.0f / a);
      c[1] = std::min(255.0f, (float)(p >> 8 & 255) * 255.0f / a);
      c[2] = std::min(255.0f, (float)(p & 255) * 255.0f / a);
    }
    float o[4];
    for (int r = 0; r < 4; ++r) {
      const float* row = m + r * 5;
      float v = row[0] * c[0] + row[1] * c[1] + row[2] * c[2] + row[3] * c[3] + row[4];
      o[r] = std::isfinite(v) ? std::clamp(v, 0.0f, 255.0f) : 0.0f;
    }
    const int oa = (int)std::lround(o[3]);
    auto ch = [&](float v) { return (uint32_t)std::lround(v * oa / 255.0f); };
    img.pixels[i] = (uint32_t)oa << 24 | ch(o[0]) << 16 | ch(o[1]) << 8 | ch(o[2]);
  }
}

void convolutionFilter(const Filter& f, FilterImage img) {
  const int mx = f.matrixX, my = f.matrixY;
  if (mx <= 0 || my <= 0 || f.kernel.size() != (size_t)mx * my) return;
  const int w = img.width, h = img.height;
  // Straight colours in, so the kernel sees what the author painted.
  std::vector<float> src((size_t)w * h * 4);
  for (size_t i = 0; i < (size_t)w * h; ++i) {
    const uint32_t p = img.pixels[i];
    const float a = (float)(p >> 24);
    float* s = &src[i * 4];
    s[3] = a;
    for (int c = 0; c < 3; ++c)
      s[c] = a > 0 ? std::min(255.0f, (float)(p >> (16 - 8 * c) & 255) * 255.0f / a) : 0;
  }
  const float def[4] = {(float)f.defaultColor.r, (float)f.defaultColor.g,
                        (float)f.defaultColor.b, (float)f.defaultColor.a};
  const float div = f.divisor != 0 && std::isfinite(f.divisor) ? f.divisor : 1.0f;
  const int ox = mx / 2, oy = my / 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int j = 0; j < my; ++j) {
        for (int i = 0; i < mx; ++i) {
          const float k = f.kernel[(size_t)j * mx + i];
          if (k == 0) continue;
          int sx = x + i - ox, sy = y + j - oy;
          const float* s;
          if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
            if (!f.clamp) {
              s = def;
            } else {
              sx = std::clamp(sx, 0, w - 1);
              sy = std::clamp(sy, 0, h - 1);
              s = &src[((size_t)sy * w + sx) * 4];
            }
          } else {
            s = &src[((size_t)sy * w + sx) * 4];
          }
          for (int c = 0; c < 4; ++c) acc[c] += s[c] * k;
        }
      }
      const float* self = &src[((size_t)y * w + x) * 4];
      float o[4];
      for (int c = 0; c < 4; ++c) {
        const float v = acc[c] / div + f.bias;
        o[c] = std::isfinite(v) ? std::clamp(v, 0.0f, 255.0f) : 0.0f;
      }
      if (f.preserveAlpha) o[3] = self[3];
      const int oa = (int)std::lround(o[3]);
      auto ch = [&](float v) { return (uint32_t)std::lround(v * oa / 255.0f); };
      img.pixels[(size_t)y * w + x] = (uint32_t)oa << 24 | ch(o[0]) << 16 | ch(o[1]) << 8 | ch(o[2]);
    }
  }
}

}  // namespace

namespace {

// Sums over a box of d pixels divided rounding down by a multiply and a shift: exact while
// sum * d < 2^shift, and sums stay below 255 * d. Narrow boxes fit 32-bit arithmetic.
template <class Wide, int Shift>
struct Divider {
  Wide mul;
  explicit Divider(uint32_t d) : mul((Wide)(((uint64_t(1) << Shift) + d - 1) / d)) {}
  uint8_t operator()(uint32_t s) const { return (uint8_t)(((Wide)s * mul) >> Shift); }
};

template <int Channels, class Div>
void boxRows(uint8_t* data, int width, int height, int r, Div divide) {
  const size_t rowBytes = (size_t)width * Channels;
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < height; ++y) {
    uint8_t* out = data + (size_t)y * rowBytes;
    std::memcpy(row.data(), out, rowBytes);
    uint32_t sum[Channels] = {};
    for (int k = 0; k <= r && k < width; ++k)
      for (int c = 0; c < Channels; ++c) sum[c] += row[(size_t)k * Channels + c];
    for (int x = 0; x < width; ++x) {
      uint8_t* o = out + (size_t)x * Channels;
      for (int c = 0; c < Channels; ++c) o[c] = divide(sum[c]);
      if (x + r + 1 < width)
        for (int c = 0; c < Channels; ++c) sum[c] += row[(size_t)(x + r + 1) * Channels + c];
      if (x - r >= 0)
        for (int c = 0; c < Channels; ++c) sum[c] -= row[(size_t)(x - r) * Channels + c];
    }
  }
}

// Columns all at once, row by row, so the pass walks memory in order.
template <class Div>
void boxColumns(uint8_t* data, size_t rowBytes, int height, int r, Div divide) {
  std::vector<uint8_t> src(data, data + rowBytes * (size_t)height);
  std::vector<uint32_t> sum(rowBytes, 0);
  uint32_t* const s = sum.data();
  for (int k = 0; k <= r && k < height; ++k) {
    const uint8_t* in = src.data() + (size_t)k * rowBytes;
    for (size_t i = 0; i < rowBytes; ++i) s[i] += in[i];
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* out = data + (size_t)y * rowBytes;
    for (size_t i = 0; i < rowBytes; ++i) out[i] = divide(s[i]);
    const uint8_t* in = y + r + 1 < height ? src.data() + (size_t)(y + r + 1) * rowBytes : nullptr;
    const uint8_t* old = y - r >= 0 ? src.data() + (size_t)(y - r) * rowBytes : nullptr;
    if (in && old) {
      for (size_t i = 0; i < rowBytes; ++i) s[i] += (uint32_t)in[i] - old[i];
    } else if (in) {
      for (size_t i = 0; i < rowBytes; ++i) s[i] += in[i];
    } else if (old) {
      for (size_t i = 0; i < rowBytes; ++i) s[i] -= old[i];
    }
  }
}

template <class Div>
void boxPass(uint8_t* data, int width, int height, int channels, int r, bool vertical, Div div) {
  if (vertical) boxColumns(data, (size_t)width * channels, height, r, div);
  else if (channels == 4) boxRows<4>(data, width, height, r, div);
  else if (channels == 1) boxRows<1>(data, width, height, r, div);
  else if (channels == 2) boxRows<2>(data, width, height, r, div);
  else boxRows<3>(data, width, height, r, div);
}

// A box whose ends are partly in: the r pixels either side of the centre count whole (256)
// and the next one on each side counts `end` 256ths; the average rounds down. Rows walk
// interleaved channels in place, columns go row by row so memory is read in order.
template <int Channels>
void fractionalRows(uint8_t* data, int width, int height, int r, uint32_t end) {
  const size_t rowBytes = (size_t)width * Channels;
  const uint32_t total = 256 * (2 * (uint32_t)r + 1) + 2 * end;
  std::vector<uint8_t> row(rowBytes);
  auto at = [&](int x, int c) -> uint32_t {
    return x < 0 || x >= width ? 0 : row[(size_t)x * Channels + c];
  };
  for (int y = 0; y < height; ++y) {
    uint8_t* out = data + (size_t)y * rowBytes;
    std::memcpy(row.data(), out, rowBytes);
    uint32_t sum[Channels] = {};
    for (int k = 0; k <= r && k < width; ++k)
      for (int c = 0; c < Channels; ++c) sum[c] += row[(size_t)k * Channels + c];
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < Channels; ++c) {
        const uint32_t acc = 256 * sum[c] + end * (at(x - r - 1, c) + at(x + r + 1, c));
        out[(size_t)x * Channels + c] = (uint8_t)(acc / total);
        sum[c] += at(x + r + 1, c);
        sum[c] -= at(x - r, c);
      }
    }
  }
}

void fractionalColumns(uint8_t* data, size_t rowBytes, int height, int r, uint32_t end) {
  const uint32_t total = 256 * (2 * (uint32_t)r + 1) + 2 * end;
  std::vector<uint8_t> src(data, data + rowBytes * (size_t)height);
  std::vector<uint32_t> sum(rowBytes, 0);
  auto rowAt = [&](int y) -> const uint8_t* {
    return y < 0 || y >= height ? nullptr : src.data() + (size_t)y * rowBytes;
  };
  for (int k = 0; k <= r && k < height; ++k) {
    const uint8_t* in = rowAt(k);
    for (size_t i = 0; i < rowBytes; ++i) sum[i] += in[i];
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* out = data + (size_t)y * rowBytes;
    const uint8_t* above = rowAt(y - r - 1);
    const uint8_t* below = rowAt(y + r + 1);
    for (size_t i = 0; i < rowBytes; ++i) {
      const uint32_t ends = (above ? above[i] : 0u) + (below ? below[i] : 0u);
      out[i] = (uint8_t)((256 * sum[i] + end * ends) / total);
    }
    const uint8_t* old = rowAt(y - r);
    for (size_t i = 0; i < rowBytes; ++i) sum[i] += (below ? below[i] : 0u) - (old ? old[i] : 0u);
  }
}

void fractionalPass(uint8_t* data, int width, int height, int channels, int r, uint32_t end,
                    bool vertical) {
  if (vertical) fractionalColumns(data, (size_t)width * channels, height, r, end);
  else if (channels == 4) fractionalRows<4>(data, width, height, r, end);
  else if (channels == 1) fractionalRows<1>(data, width, height, r, end);
  else if (channels == 2) fractionalRows<2>(data, width, height, r, end);
  else fractionalRows<3>(data, width, height, r, end);
}

}  // namespace

void boxBlur(uint8_t* data, int width, int height, int channels, float boxWidth, bool vertical) {
  if (!(boxWidth > 1) || width <= 0 || height <= 0 || channels <= 0 || channels > 4) return;
  // A box of w pixels reaches (w - 1) / 2 either side of its centre: whole pixels, then a
  // part of the next one on each side when that is not whole (2 blurs 1/4, 1/2, 1/4).
  const float half = std::min((boxWidth - 1) / 2, 2047.0f);
  int r = (int)half;
  uint32_t end = (uint32_t)std::lround((half - (float)r) * 256);
  if (end >= 256) ++r, end = 0;
  if (end > 0) {
    fractionalPass(data, width, height, channels, r, end, vertical);
    return;
  }
  if (r <= 0) return;
  const uint32_t d = 2 * (uint32_t)r + 1;
  if (d < 256) boxPass(data, width, height, channels, r, vertical, Divider<uint32_t, 24>(d));
  else boxPass(data, width, height, channels, r, vertical, Divider<uint64_t, 32>(d));
}

void blur(uint8_t* data, int width, int height, int channels, float bx, float by, int passes) {
  passes = clampPasses(passes);
  for (int p = 0; p < passes; ++p) {
    boxBlur(data, width, height, channels, bx, false);
    boxBlur(data, width, height, channels, by, true);
  }
}

namespace {
// Grows `m` by a filter's reach ex, ey on every side and by its offset on the side it
// points to; a bevel's light and shadow fall on both sides.
void growBy(FilterMargin& m, const Filter& f, float scale, int ex, int ey) {
  int dx = 0, dy = 0;
  if (usesOffset(f.kind)) offsetOf(f, scale, dx, dy);
  if (f.kind == Filter::Kind::Bevel || f.kind == Filter::Kind::GradientBevel) {
    dx = std::abs(dx);
    dy = std::abs(dy);
    m.left += dx;
    m.top += dy;
  }
  m.left += ex + std::max(0, -dx);
  m.right += ex + std::max(0, dx);
  m.top += ey + std::max(0, -dy);
  m.bottom += ey + std::max(0, dy);
}
}  // namespace

FilterMargin filterMargin(const FilterList& filters, float scale) {
  FilterMargin m;
  for (const Filter& f : filters) {
    int ex = 0, ey = 0;
    switch (f.kind) {
      case Filter::Kind::ColorMatrix:
        break;
      case Filter::Kind::Convolution:
        ex = std::clamp(f.matrixX, 0, 255) / 2 + 1;
        ey = std::clamp(f.matrixY, 0, 255) / 2 + 1;
        break;
      default: {
        const int passes = clampPasses(f.passes);
        ex = passes * reach(deviceBlur(f.blurX, scale));
        ey = passes * reach(deviceBlur(f.blurY, scale));
        break;
      }
    }
    growBy(m, f, scale, ex, ey);
  }
  return m;
}

FilterMargin surfaceMargin(const FilterList& filters, float scale) {
  FilterMargin m;
  for (const Filter& f : filters) {
    if (f.kind == Filter::Kind::ColorMatrix || f.kind == Filter::Kind::Convolution) continue;
    const int passes = clampPasses(f.passes);
    growBy(m, f, scale, passes * (int)std::ceil(deviceBlur(f.blurX, scale)),
           passes * (int)std::ceil(deviceBlur(f.blurY, scale)));
  }
  return m;
}

void applyFilters(const FilterList& filters, float scale, FilterImage img) {
  if (!img.pixels || img.width <= 0 || img.height <= 0) return;
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  for (const Filter& f : filters) {
    switch (f.kind) {
      case Filter::Kind::Blur:
        blur(reinterpret_cast<uint8_t*>(img.pixels), img.width, img.height, 4,
             deviceBlur(f.blurX, scale), deviceBlur(f.blurY, scale), f.passes);
        break;
      case Filter::Kind::DropShadow:
      case Filter::Kind::Glow:
        shadowFilter(f, scale, img);
        break;
      case Filter::Kind::GradientGlow:
        gradientGlowFilter(f, scale, img);
        break;
      case Filter::Kind::Bevel:
      case Filter::Kind::GradientBevel:
        bevelFilter(f, scale, img);
        break;
      case Filter::Kind::ColorMatrix:
        colorMatrixFilter(f, img);
        break;
      case Filter::Kind::Convolution:
        convolutionFilter(f, img);
        break;
    }
  }
}

}  // namespace flash
