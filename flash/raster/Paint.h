// Source colours of a fill: solid colour, gradients through a 256-entry premultiplied
// lookup table, and bitmap sampling. A Paint is set up once per fill and then asked for
// the colours of one span at a time.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>
#include "flash/Shape.h"
#include "flash/Types.h"
#include "flash/raster/Cells.h"

namespace flash::raster {

uint32_t premultiply(RGBA c);

// Builds the premultiplied colour table of a gradient after applying `cx` to its stops.
// Returns false when there is nothing to draw (no stops).
bool buildGradientTable(const FillStyle& fill, const CXForm& cx, uint32_t table[256]);

class Paint {
 public:
  enum class Kind : uint8_t { None, Solid, Linear, Radial, Focal, Bitmap };

  // `toDevice` maps shape twips to device pixels. `highQuality`: the picture is drawn at
  // the best quality, where bitmaps may be smoothed (bilinear) and linear gradients take
  // their colours at pixels' top-left corners; other qualities, and radial gradients,
  // take them at the centres.
  void setup(const FillStyle& fill, const Matrix& toDevice, const CXForm& cx, bool highQuality);
  void setSolid(uint32_t premultipliedColor);

  Kind kind() const { return kind_; }
  uint32_t solidColor() const { return color_; }

  // Paints step along a run of pixels from its first one, so a pixel's colour depends on
  // where its run starts and how long it is. A run cut short by a clip is evaluated as the
  // whole run it was cut from, which keeps its pixels as they are without the clip.
  struct Run {
    int x0, x1;
  };
  // Colours of pixels (x..x+len-1, y) into out, as part of the run x..x+len-1 or `run`.
  void fetch(int x, int y, int len, uint32_t* out) { fetch({x, x + len}, x, y, len, out); }
  void fetch(Run run, int x, int y, int len, uint32_t* out);
  // Composites the paint source-over under touching spans sp[0..n) of row y straight onto
  // `dst` (the target pixel at sp[0].x), when the paint is a padded gradient the vector
  // path handles; false leaves it to fetch() and the span compositor, which give the same
  // pixels.
  // The spans lie within `run`, by default the run from the first span's start to the last
  // one's end.
  bool blendRun(uint32_t* dst, int y, const Span* sp, int n);
  bool blendRun(uint32_t* dst, int y, const Span* sp, int n, Run run);
  // blendRun of each run of touching spans of row y that `cells` hands out while it
  // sweeps with runs filled, each taken as one span of per-pixel coverage and as the run
  // it was before any cut (Cells::runBeforeCut); `row` holds pixel x at row[x - ox].
  // Solid paints blend as blendSolid does. Returns the first span of the first run left to
  // fetch() and the span compositor, or n when it took them all.
  int blendRow(uint32_t* row, int ox, int y, const Span* sp, int n, const Cells& cells) {
    return rowBlend_(*this, row, ox, y, sp, n, cells);
  }
  // Whether blendRow may take this paint's rows at all.
  bool blendsRows() const { return rowsBlended_; }
  // Whether blendRun may take this paint's runs at all.
  bool blendsRuns() const {
#if defined(__SSE2__)
    return spread_ == SpreadMode::Pad && (kind_ == Kind::Linear || kind_ == Kind::Radial) && wide_;
#else
    return false;
#endif
  }

 private:
  // Pixels x..x+len-1 of `run`; `skip` is x - run.x0.
  void gradientIndices(Run run, int skip, int y, int len);
  bool fetchPadded(Run run, int skip, int y, int len, uint32_t* out);
  void fetchBitmap(Run run, int skip, int y, int len, uint32_t* out);

  // Colour tables of recent gradients, found by their stops and colour transform: a frame
  // draws the same few gradients many times, frames draw the ones before them again, and
  // building a table costs more than a small shape. Kept in sets of a few entries each, so
  // that gradients whose keys share a set do not push each other out on every frame.
  struct CachedTable {
    std::array<uint64_t, 19> key{};
    bool valid = false;
    uint32_t table[256];
    // Per entry: colour, zero, and the destination weight 256 - alpha repeated in four
    // 16-bit lanes, so the vector blend of fully covered pixels reads it instead of
    // deriving it from the colour. Read with unaligned loads: 32-bit MinGW's malloc gives
    // 8-byte alignment while the compiler assumes 16 for plain new, so no alignment is
    // promised here.
    uint32_t wide[1024];
  };
  const uint32_t* gradientTable(const FillStyle& fill, const CXForm& cx);

  void setupSource(const FillStyle& fill, const Matrix& toDevice, const CXForm& cx,
                   bool highQuality);
  // Picks blendRow's way for the paint just set up, once rather than per row.
  void chooseRowBlend();
  // blendRow of the paints it does not take: every run is left to the caller.
  static int noRowBlend(Paint&, uint32_t*, int, int, const Span*, int, const Cells&);
  friend struct RowBlends;  // the processor-specific ways
  using RowBlend = int (*)(Paint&, uint32_t*, int, int, const Span*, int, const Cells&);
  RowBlend rowBlend_ = &Paint::noRowBlend;
  bool rowsBlended_ = false;

  Kind kind_ = Kind::None;
  uint32_t color_ = 0;
  const uint32_t* table_ = nullptr;
  const uint32_t* wide_ = nullptr;
  std::vector<std::unique_ptr<CachedTable>> tables_;  // made when first used
  std::vector<uint8_t> victims_;                      // per set: the entry replaced next
  SpreadMode spread_ = SpreadMode::Pad;
  // Device pixel -> paint space: u = ua*x + uc*y + ue, v = vb*x + vd*y + vf.
  double ua_ = 0, uc_ = 0, ue_ = 0, vb_ = 0, vd_ = 0, vf_ = 0;
  float focal_ = 0;
  const Bitmap* bitmap_ = nullptr;
  bool repeat_ = true, smooth_ = false;
  CXForm cx_;
  bool cxIdentity_ = true;
  std::vector<int> index_;
};

}  // namespace flash::raster
