// Scanline coverage accumulation: polygon edges are turned into signed cover/area cells
// in a dense buffer with a bit per cell marking the ones touched, then swept row by row.
// The sweep visits only marked cells (no sorting), and interiors between edges come out as
// constant-coverage runs that the compositor can fill quickly.
#pragma once
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "flash/Types.h"

// Builds of the hot loops for processors with AVX2 and BMI2, chosen when the program runs.
// Not on Windows, where GCC does not keep the stack aligned for the wider registers that
// such code may spill.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define VELDRIN_CELLS_WIDE 1
#define VELDRIN_CELLS_WIDE_TARGET __attribute__((target("avx2,bmi,bmi2")))
#else
#define VELDRIN_CELLS_WIDE_TARGET
#endif

namespace flash::raster {

#if VELDRIN_CELLS_WIDE
// Whether this processor runs the builds for AVX2 and BMI2.
bool wideCpu();
#endif

// How edges are sampled: exact area coverage, a few sample lines per pixel row with exact
// horizontal coverage, or one sample at each pixel centre (no anti-aliasing).
enum class Sampling : uint8_t { Exact, FourLines, Centre };

struct IRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  IRect intersect(const IRect& o) const;
  IRect unite(const IRect& o) const;
};

// A horizontal run of coverage in one row: either constant (`cov` null, `alpha`) or one
// value per pixel in `cov`. Alphas are 0..255.
struct Span {
  int x = 0, len = 0;
  int alpha = 0;
  const uint8_t* cov = nullptr;
};

// Row marks are written as bytes and read as 64-bit words.
static_assert(std::endian::native == std::endian::little);

class Cells {
 public:
  // Starts a new polygon clipped to `clip`; keeps the buffers of earlier ones. A tight
  // clip (the polygon's bounds) keeps the accumulation buffer small and cache-resident.
  // `evenOdd` fills where the edges wind an odd number of times, as SWF fills do unless a
  // shape asks for the non-zero rule. Only the pixels inside `window` are produced, and
  // each exactly as without a window: edges are cut by `clip` alone, and the window only
  // drops the rows and columns outside it, so a picture drawn window by window is the
  // same as one drawn whole.
  void reset(const IRect& clip, Sampling sampling, bool evenOdd = false,
             const IRect& window = kEverywhere);
  static constexpr IRect kEverywhere{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};
  // One directed edge in device pixels. Non-finite or clipped-away edges are ignored.
  void line(double x0, double y0, double x1, double y1);
  // The edges p[0] to p[1] ... p[n-2] to p[n-1], or each the other way round; the same
  // coverage as line() for each, with the set-up shared along the polyline.
  void polyline(const PointF* p, int n, bool reversed);
  bool empty() const { return maxY_ < minY_; }
  // Within sweep's callback: the run of touching spans that a window cut down to x0..x1 of
  // the row being handed out, as it was before the cut (unchanged when it was not cut).
  // Paints that step along runs start from there, so their pixels do not depend on the
  // window.
  void runBeforeCut(int& x0, int& x1) const {
    // The runs noted by the last row that a window did cut belong to another sweep.
    if (!cutX_) return;
    if (x0 == winX0_ && cutLeft_.x1 > cutLeft_.x0) {
      x0 = cutLeft_.x0;
      x1 = cutLeft_.x1;
    } else if (x1 == winX1_ && cutRight_.x1 > cutRight_.x0) {
      x0 = cutRight_.x0;
      x1 = cutRight_.x1;
    }
  }
  // Hands every row with coverage to `out(y, spans, count)` under the rule given to reset
  // and leaves the buffers cleared for the next polygon. With `fillRuns`, constant spans
  // get their coverage bytes too, so that a run of touching spans reads as one array of
  // per-pixel coverage from coverage(x) of its first pixel.
  template <class Out>
  void sweep(Out&& out, bool fillRuns = false);
  // Within sweep's callback: the coverage byte of pixel x of the row being handed out, for
  // x within its spans (any of them with fillRuns, else those with per-pixel coverage).
  const uint8_t* coverage(int x) const { return covRow_.data() + (x - clip_.x0); }

 private:
  // The edge and row loops come in two builds: for any processor, and for those with
  // AVX2 and BMI2, whose encodings take fewer instructions for the same work; which one
  // runs is chosen when the program runs. Both give the same bytes.
  template <bool Reversed>
  [[gnu::always_inline]] inline void exactPolyline(const PointF* p, int n);
  template <bool Reversed>
  VELDRIN_CELLS_WIDE_TARGET void exactPolylineWide(const PointF* p, int n);
  void lineFixed(int x0, int y0, int x1, int y1);
  void windowedLine(int x0, int y0, int x1, int y1, int sign);
  void sampledLine(double x0, double y0, double x1, double y1);
  void clippedLine(double x0, double y0, double x1, double y1);
  // A cell's cover and area go into one running-sum buffer: the cell gets
  // cover * 2 * one - area and its right neighbour the area, so a prefix sum along the row
  // yields each pixel's coverage. Bits mark the cells that hold anything.
  void add(int x, int y, int cover, int area) {
    if (x >= clip_.x1 || y < clip_.y0 || y >= clip_.y1) return;
    x = std::max(x, clip_.x0);  // rounding can land a hair left of the clamped border
    const size_t i = (size_t)(y - clip_.y0) * stride_ + (size_t)(x - clip_.x0);
    acc_[i] += cover * 512 - area;
    acc_[i + 1] += area;
    const size_t bi = (size_t)(y - clip_.y0) * words_ * 64 + (size_t)(x - clip_.x0);
    bits_[bi >> 6] |= uint64_t(1) << (bi & 63);
    bits_[(bi + 1) >> 6] |= uint64_t(1) << ((bi + 1) & 63);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
  }
  // The rows of sweep, each handed to out(ctx, ...); the row loop and what it keeps for
  // every row live in one place, away from the callers' code.
  using RowOut = void (*)(void* ctx, int y, const Span* spans, int count);
  void sweepRows(RowOut out, void* ctx, bool fillRuns);
  template <bool EvenOdd>
  [[gnu::always_inline]] inline void sweepRowsOf(RowOut out, void* ctx);
  template <bool EvenOdd>
  VELDRIN_CELLS_WIDE_TARGET void sweepRowsOfWide(RowOut out, void* ctx);
  // Trims the spans of a row to the window's columns; returns how many are left.
  int windowSpans(int n);

  IRect geo_;   // where edges are cut
  IRect clip_;  // the cells kept: geo_'s columns, its rows within the window
  int winX0_ = 0, winX1_ = 0;  // the window's columns within geo_
  bool cutX_ = false;          // whether they are fewer than geo_'s
  struct Extent {
    int x0 = 0, x1 = 0;
  };
  Extent cutLeft_, cutRight_;  // the current row's runs that cross the window's sides
  Sampling sampling_ = Sampling::Exact;
  bool evenOdd_ = false;
  bool fillRuns_ = false;  // of the current sweep
  size_t stride_ = 0, words_ = 0, sweepWords_ = 0;  // words_: the bit rows' pitch
  std::vector<int32_t> acc_;
  std::vector<uint64_t> bits_;
  std::vector<Span> spans_;
  std::vector<uint8_t> covRow_;
  int minY_ = INT_MAX, maxY_ = INT_MIN;  // rows touched since the last sweep
};

template <class Out>
void Cells::sweep(Out&& out, bool fillRuns) {
  using Fn = std::remove_reference_t<Out>;
  sweepRows([](void* ctx, int y, const Span* sp, int n) { (*static_cast<Fn*>(ctx))(y, sp, n); },
            const_cast<void*>(static_cast<const void*>(std::addressof(out))), fillRuns);
}

}  // namespace flash::raster
