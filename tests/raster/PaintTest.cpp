// Paints seen through the canvas: gradient geometry and spread, colour tables, bitmap
// sampling and colour transforms.
#include <gtest/gtest.h>

#include "RasterFixtures.h"
#include "flash/raster/Compose.h"
#include "flash/raster/Paint.h"

#include <random>
#include <vector>

using namespace flash;
using namespace rastertest;

namespace {

FillStyle blackToWhite(FillStyle::Kind kind, SpreadMode spread, Matrix m) {
  FillStyle f;
  f.kind = kind;
  f.spread = spread;
  f.matrix = m;
  f.stops = {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}};
  return f;
}

// Table positions 0..255 span the gradient square. The best quality takes each pixel's
// colour at its top-left corner, the others at its centre: pixel 16 reads position
// 16 / 32 * 255 = 127.5 at the best quality and 16.5 / 32 * 255 = 131.5 at low quality.
TEST(Gradients, LinearEndpointsAndSpreadModes) {
  // The gradient square spans x = 0..32 px; the rectangle goes on to 64 px.
  const Matrix g{640.f / 32768, 0, 0, 640.f / 32768, 320, 0};
  struct Case {
    Quality quality;
    SpreadMode spread;
    int at0, at16, at31;
    int at40;  // 1.25 (corner) or 1.266 (centre) gradients along: position 318 or 322
  } cases[] = {
      {Quality::High, SpreadMode::Pad, 0, 127, 247, 255},
      {Quality::High, SpreadMode::Repeat, 0, 127, 247, 318 - 256},
      {Quality::High, SpreadMode::Reflect, 0, 127, 247, 511 - 318},
      {Quality::Low, SpreadMode::Pad, 3, 131, 251, 255},
      {Quality::Low, SpreadMode::Repeat, 3, 131, 251, 322 - 256},
      {Quality::Low, SpreadMode::Reflect, 3, 131, 251, 511 - 322},
  };
  for (const Case& c : cases) {
    Image img(64, 4);
    Canvas cv(img.surface(), c.quality);
    cv.drawShape(rectPx(0, 0, 64, 4, blackToWhite(FillStyle::Kind::LinearGradient, c.spread, g)),
                 pxMatrix(), {});
    SCOPED_TRACE(testing::Message() << "quality " << (int)c.quality << " spread " << (int)c.spread);
    EXPECT_EQ(img.red(0, 1), c.at0);
    EXPECT_EQ(img.red(16, 1), c.at16);
    EXPECT_EQ(img.red(31, 1), c.at31);
    EXPECT_EQ(img.red(40, 1), c.at40);
    EXPECT_EQ(img.alpha(40, 1), 255);
  }
}

// A stop at ratio 254 followed by one at 255 (or, out of order, at 0): the last pixel
// inside a 256-pixel square (position 255 * 255 / 256 = 254.0 at its corner) still shows
// the first stop; the padding past the square shows the last.
TEST(Gradients, StopBeforeTheEndReachesTheSquaresEdge) {
  const Matrix g{5120.f / 32768, 0, 0, 5120.f / 32768, 2560, 0};  // x = 0..256 px
  for (uint8_t lastRatio : {255, 0}) {
    FillStyle f = blackToWhite(FillStyle::Kind::LinearGradient, SpreadMode::Pad, g);
    f.stops = {{254, {255, 0, 0, 255}}, {lastRatio, {0, 0, 255, 255}}};
    Image img(260, 2);
    Canvas cv(img.surface(), Quality::High);
    cv.drawShape(rectPx(0, 0, 260, 2, f), pxMatrix(), {});
    EXPECT_EQ(img.at(255, 0), 0xFFFF0000u) << (int)lastRatio;
    EXPECT_EQ(img.at(257, 0), 0xFF0000FFu) << (int)lastRatio;
  }
}

// A centred radial gradient spans table positions 0..255 from its centre to the rim,
// sampled at pixel centres: 255.5 px out on a 256 px radius is position 254.5, still the
// stop at 254, at either quality.
TEST(Gradients, RadialStopBeforeTheEndReachesTheRim) {
  const Matrix g{5120.f / 16384, 0, 0, 5120.f / 16384, 0, 0};  // radius 256 px around (0, 0)
  for (Quality q : {Quality::High, Quality::Low}) {
    FillStyle f = blackToWhite(FillStyle::Kind::RadialGradient, SpreadMode::Pad, g);
    f.stops = {{254, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}};
    Image img(260, 2);
    Canvas cv(img.surface(), q);
    cv.drawShape(rectPx(0, 0, 260, 2, f), pxMatrix(), {});
    EXPECT_EQ(img.at(255, 0), 0xFFFF0000u) << (int)q;
    EXPECT_EQ(img.at(257, 0), 0xFF0000FFu) << (int)q;
  }
}

TEST(Gradients, RadialAndFocalDistances) {
  // Radius 32 px around (32, 32).
  const Matrix g{640.f / 16384, 0, 0, 640.f / 16384, 640, 640};
  struct Case {
    FillStyle::Kind kind;
    float focal;
    int x, y, red;
  } cases[] = {
      {FillStyle::Kind::RadialGradient, 0, 31, 31, 6},
      {FillStyle::Kind::RadialGradient, 0, 62, 31, 244},
      {FillStyle::Kind::RadialGradient, 0, 0, 0, 255},
      {FillStyle::Kind::FocalGradient, 0.5f, 47, 31, 4},
      {FillStyle::Kind::FocalGradient, 0.5f, 15, 31, 173},
      {FillStyle::Kind::FocalGradient, 0.5f, 55, 31, 120},
  };
  for (const Case& c : cases) {
    FillStyle f = blackToWhite(c.kind, SpreadMode::Pad, g);
    f.focal = c.focal;
    Image img(64, 64);
    Canvas cv(img.surface(), Quality::High);
    cv.drawShape(rectPx(0, 0, 64, 64, f), pxMatrix(), {});
    EXPECT_NEAR(img.red(c.x, c.y), c.red, 6) << c.x << "," << c.y << " focal " << c.focal;
  }
}

TEST(Gradients, ColourTableInterpolationAndTransform) {
  struct Case {
    InterpolationMode mode;
    CXForm cx;
    uint32_t at0, at128, at255;
  } cases[] = {
      {InterpolationMode::Normal, {}, 0xFF000000, 0xFF808080, 0xFFFFFFFF},
      {InterpolationMode::Linear, {}, 0xFF000000, 0xFFBCBCBC, 0xFFFFFFFF},
      // Half alpha: premultiplied white becomes 0x80808080.
      {InterpolationMode::Normal, {256, 256, 256, 128, 0, 0, 0, 0}, 0x7F000000, 0x7F404040, 0x7F7F7F7F},
  };
  for (const Case& c : cases) {
    FillStyle f = blackToWhite(FillStyle::Kind::LinearGradient, SpreadMode::Pad, {});
    f.interpolation = c.mode;
    uint32_t t[256];
    ASSERT_TRUE(raster::buildGradientTable(f, c.cx, t));
    EXPECT_EQ(t[0], c.at0);
    EXPECT_NEAR((int)(t[128] & 255), (int)(c.at128 & 255), 1);
    EXPECT_EQ(t[128] >> 24, c.at128 >> 24);
    EXPECT_EQ(t[255], c.at255);
  }
  FillStyle none = blackToWhite(FillStyle::Kind::LinearGradient, SpreadMode::Pad, {});
  none.stops.clear();
  uint32_t t[256];
  EXPECT_FALSE(raster::buildGradientTable(none, {}, t));
}

// Entries between stops keep the whole part of the mix. Green 197 -> 161 over 0..255:
// entry 16 is 197 - 36 * 16 / 255 = 194.74 (194, where rounding gives 195), entry 1 is
// 196.86 (196); rising red 0 -> 255 gives each entry its own index exactly.
TEST(Gradients, ColourTableEntriesTakeTheWholePart) {
  FillStyle f = blackToWhite(FillStyle::Kind::LinearGradient, SpreadMode::Pad, {});
  f.stops = {{0, {0, 197, 0, 255}}, {255, {255, 161, 0, 255}}};
  uint32_t t[256];
  ASSERT_TRUE(raster::buildGradientTable(f, {}, t));
  struct Case {
    int index, red, green;
  } cases[] = {{0, 0, 197}, {1, 1, 196}, {16, 16, 194}, {128, 128, 178}, {254, 254, 161}, {255, 255, 161}};
  for (const Case& c : cases) {
    EXPECT_EQ((int)(t[c.index] >> 16 & 255), c.red) << c.index;
    EXPECT_EQ((int)(t[c.index] >> 8 & 255), c.green) << c.index;
  }
}

std::shared_ptr<Bitmap> twoByTwo() {
  auto b = std::make_shared<Bitmap>();
  b->width = b->height = 2;
  b->pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  return b;
}

// The direct gradient blend must give the pixels of fetch() followed by the span
// compositor, for every mix of coverage: full, partial, zero, and constant alphas; and so
// must the run taken whole as one span of per-pixel coverage, as merged runs come.
TEST(Gradients, DirectBlendMatchesFetchAndCompose) {
  std::mt19937 rng(7);
  const Matrix g{640.f / 16384 * 3, 0.01f, -0.02f, 640.f / 16384 * 2, 1900, 800};
  for (auto kind : {FillStyle::Kind::LinearGradient, FillStyle::Kind::RadialGradient}) {
    FillStyle f = blackToWhite(kind, SpreadMode::Pad, g);
    f.stops = {{0, {255, 0, 0, 90}}, {120, {0, 200, 40, 200}}, {255, {20, 30, 250, 130}}};
    raster::Paint paint;
    paint.setup(f, Matrix{}, {}, true);
    for (int trial = 0; trial < 200; ++trial) {
      const int y = (int)(rng() % 120);
      std::vector<raster::Span> spans;
      std::vector<std::vector<uint8_t>> covs(8);
      int x = (int)(rng() % 40);
      for (int k = 0; k < 8; ++k) {
        raster::Span s;
        s.x = x;
        s.len = 1 + (int)(rng() % 23);
        if (rng() % 2) {
          covs[k].resize(s.len);
          for (auto& c : covs[k]) {
            const uint32_t r = rng() % 4;
            c = r == 0 ? 0 : r == 1 ? 255 : (uint8_t)rng();
          }
          s.cov = covs[k].data();
        } else {
          const uint32_t r = rng() % 3;
          s.alpha = r == 0 ? 255 : r == 1 ? 0 : (int)(rng() % 256);
        }
        spans.push_back(s);
        x += s.len;
      }
      std::vector<uint32_t> direct(x + 4), composed(x + 4), colors(x);
      for (size_t i = 0; i < direct.size(); ++i) {
        const uint32_t a = rng() % 256;
        direct[i] = composed[i] = a << 24 | (rng() % (a + 1)) << 16 | (rng() % (a + 1)) << 8 |
                                  (rng() % (a + 1));
      }
      const std::vector<uint32_t> before = direct;
      ASSERT_TRUE(paint.blendRun(direct.data() + spans[0].x, y, spans.data(), (int)spans.size()));
      const int x0 = spans[0].x;
      paint.fetch(x0, y, x - x0, colors.data());
      for (const raster::Span& s : spans)
        raster::blendColors(composed.data() + s.x, s.len, colors.data() + (s.x - x0), s.alpha,
                            s.cov);
      ASSERT_EQ(direct, composed) << (int)kind << " trial " << trial;
      std::vector<uint8_t> merged;
      for (size_t k = 0; k < spans.size(); ++k)
        for (int i = 0; i < spans[k].len; ++i)
          merged.push_back(spans[k].cov ? spans[k].cov[i] : (uint8_t)spans[k].alpha);
      const raster::Span whole{x0, x - x0, 0, merged.data()};
      std::vector<uint32_t> once = before;
      ASSERT_TRUE(paint.blendRun(once.data() + x0, y, &whole, 1));
      ASSERT_EQ(once, composed) << (int)kind << " trial " << trial << " as one span";
    }
  }
}

// A paint blending whole rows must give the pixels of the per-span path the canvas takes
// otherwise (fetch and blendColors, or blendSolid): for solid colours, opaque and not, and
// gradients, over shapes whose rows hold several runs of edge and interior spans, drawn
// whole and through a window that cuts runs at its sides.
TEST(Gradients, RowBlendMatchesSpanCompositor) {
  const Matrix g{640.f / 16384 * 3, 0.01f, -0.02f, 640.f / 16384 * 2, 1900, 800};
  FillStyle linear = blackToWhite(FillStyle::Kind::LinearGradient, SpreadMode::Pad, g);
  linear.stops = {{0, {255, 0, 0, 90}}, {120, {0, 200, 40, 200}}, {255, {20, 30, 250, 130}}};
  FillStyle radial = linear;
  radial.kind = FillStyle::Kind::RadialGradient;
  struct Case {
    const char* name;
    const FillStyle* fill;  // null: the solid colour
    uint32_t color;
  } cases[] = {{"opaque", nullptr, 0xFF336699u},
               {"translucent", nullptr, 0x80402010u},
               {"linear", &linear, 0},
               {"radial", &radial, 0}};
  const raster::IRect clip{0, 0, 96, 48};
  int blended = 0;
  for (const raster::IRect window : {raster::Cells::kEverywhere, raster::IRect{13, 0, 70, 48}}) {
    for (const Case& c : cases) {
      raster::Paint paint;
      if (c.fill) paint.setup(*c.fill, Matrix{}, {}, true);
      else paint.setSolid(c.color);
      if (!paint.blendsRows()) continue;  // solid colours need AVX2 for it
      ++blended;
      std::vector<uint32_t> direct((size_t)clip.x1 * clip.y1), composed;
      for (size_t i = 0; i < direct.size(); ++i) {
        const uint32_t a = (uint32_t)(i * 37 % 256);
        direct[i] = a << 24 | (a * 3 / 4) << 16 | (a / 2) << 8 | (a / 3);
      }
      composed = direct;
      raster::Cells cells;
      cells.reset(clip, raster::Sampling::Exact, true, window);
      // A sawtooth band and a disc-like polygon: rows with several runs, narrow and wide.
      polygon(cells, {{2.3, 1.7}, {20.5, 40.2}, {31.1, 3.4}, {44.6, 44.9}, {58.2, 2.2},
                      {93.7, 30.5}, {60.1, 46.3}, {5.2, 45.1}});
      polygon(cells, {{70.4, 8.6}, {88.8, 12.1}, {90.3, 26.7}, {74.2, 30.9}, {66.5, 19.3}});
      const std::vector<uint32_t> before = direct;
      std::vector<uint32_t> colors(clip.x1);
      int rows = 0;
      cells.sweep([&](int y, const raster::Span* sp, int n) {
        ++rows;
        uint32_t* row = direct.data() + (size_t)y * clip.x1;
        ASSERT_EQ(paint.blendRow(row, 0, y, sp, n, cells), n) << c.name << " row " << y;
        uint32_t* ref = composed.data() + (size_t)y * clip.x1;
        for (int i = 0; i < n;) {
          int j = i + 1;
          while (j < n && sp[j].x == sp[j - 1].x + sp[j - 1].len) ++j;
          const int x0 = sp[i].x, x1 = sp[j - 1].x + sp[j - 1].len;
          raster::Paint::Run run{x0, x1};
          cells.runBeforeCut(run.x0, run.x1);
          if (c.fill) paint.fetch(run, x0, y, x1 - x0, colors.data());
          for (int k = i; k < j; ++k) {
            if (c.fill)
              raster::blendColors(ref + sp[k].x, sp[k].len, colors.data() + (sp[k].x - x0),
                                  sp[k].alpha, sp[k].cov);
            else
              raster::blendSolid(ref + sp[k].x, sp[k].len, c.color, sp[k].alpha, sp[k].cov);
          }
          i = j;
        }
      }, true);
      EXPECT_GT(rows, 40) << c.name;
      EXPECT_NE(direct, before) << c.name;
      EXPECT_EQ(direct, composed) << c.name << " window " << window.x0;
    }
  }
  if (!blended) GTEST_SKIP() << "no paint blends whole rows on this processor";
}

TEST(Bitmaps, RepeatClampAndSmoothing) {
  struct Case {
    bool repeat, smooth;
    float scale;  // twips per bitmap pixel
    int x, y;
    uint32_t expect;
  } cases[] = {
      {true, false, 20, 0, 0, 0xFFFF0000}, {true, false, 20, 2, 0, 0xFFFF0000},
      {true, false, 20, 3, 1, 0xFFFFFFFF}, {true, false, 20, 2, 3, 0xFF0000FF},
      {false, false, 20, 2, 0, 0xFF00FF00}, {false, false, 20, 5, 5, 0xFFFFFFFF},
      {false, false, 20, 0, 5, 0xFF0000FF},
      // Bilinear at 2x: pixel 1 samples a quarter of the way from red to green.
      {false, true, 40, 1, 0, 0xFFBF3F00}, {false, true, 40, 0, 0, 0xFFFF0000},
  };
  for (const Case& c : cases) {
    FillStyle f;
    f.kind = FillStyle::Kind::Bitmap;
    f.bitmap = twoByTwo();
    f.bitmapRepeat = c.repeat;
    f.bitmapSmooth = c.smooth;
    f.matrix = Matrix::scale(c.scale, c.scale);
    Image img(6, 6);
    Canvas cv(img.surface(), Quality::High);
    cv.drawShape(rectPx(0, 0, 6, 6, f), pxMatrix(), {});
    uint32_t got = img.at(c.x, c.y);
    for (int sh : {0, 8, 16, 24})
      EXPECT_NEAR((int)(got >> sh & 255), (int)(c.expect >> sh & 255), 2)
          << c.x << "," << c.y << " repeat " << c.repeat << " smooth " << c.smooth;
  }
}

TEST(Bitmaps, MissingOrDegenerateBitmapDrawsNothing) {
  FillStyle f;
  f.kind = FillStyle::Kind::Bitmap;
  f.matrix = Matrix::scale(20, 20);
  Image img(4, 4, 0xFF123456);
  Canvas cv(img.surface(), Quality::High);
  cv.drawShape(rectPx(0, 0, 4, 4, f), pxMatrix(), {});
  f.bitmap = std::make_shared<Bitmap>();  // 0 x 0
  cv.drawShape(rectPx(0, 0, 4, 4, f), pxMatrix(), {});
  auto shortData = std::make_shared<Bitmap>();
  shortData->width = shortData->height = 8;  // claims more pixels than it has
  f.bitmap = shortData;
  cv.drawShape(rectPx(0, 0, 4, 4, f), pxMatrix(), {});
  for (uint32_t p : img.px) EXPECT_EQ(p, 0xFF123456u);
}

TEST(ColourTransforms, AppliedToSolidAndBitmapPaints) {
  struct Case {
    bool bitmap;
    CXForm cx;
    uint32_t expect;  // over transparent black
  } cases[] = {
      {false, {}, 0xFFFF0000},
      {false, {256, 256, 256, 128, 0, 0, 0, 0}, 0x80800000},
      {false, {0, 256, 256, 256, 0, 100, 0, 0}, 0xFF006400},
      {false, {256, 256, 256, 0, 0, 0, 0, 0}, 0x00000000},
      {true, {0, 256, 256, 256, 0, 0, 0, 0}, 0xFF000000},
      {true, {256, 256, 256, 128, 0, 0, 0, 0}, 0x80800000},
  };
  for (const Case& c : cases) {
    FillStyle f = solid({255, 0, 0, 255});
    if (c.bitmap) {
      f.kind = FillStyle::Kind::Bitmap;
      f.bitmap = twoByTwo();
      f.matrix = Matrix::scale(20, 20);
    }
    Image img(2, 2);
    Canvas cv(img.surface(), Quality::High);
    cv.drawShape(rectPx(0, 0, 2, 2, f), pxMatrix(), c.cx);
    for (int sh : {0, 8, 16, 24})
      EXPECT_NEAR((int)(img.at(0, 0) >> sh & 255), (int)(c.expect >> sh & 255), 1) << c.bitmap;
  }
}

}  // namespace

// Layer rows composited in one go must give each pixel exactly what blendPixel gives it,
// whichever way a row is processed: proper premultiplied colours, empty layer pixels,
// opaque and faint ones, and values whose colour exceeds their alpha (which only the
// pixel-by-pixel path can take) all mixed in rows of odd lengths.
TEST(BlendRowTest, MatchesBlendPixelForEveryMode) {
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  auto pixel = [&](bool parent) {
    switch (next() % 8) {
      case 0: return parent ? 0xFF000000u | (next() & 0xFFFFFF) : 0u;  // empty layer pixel
      case 1: return next() | 0x01000000u;  // anything, colour possibly beyond alpha
      case 2: return 0xFF000000u | (next() & 0xFFFFFF);  // opaque
      default: {
        const uint32_t a = next() % 256;
        auto c = [&] { return a ? next() % (a + 1) : 0; };
        return a << 24 | c() << 16 | c() << 8 | c();
      }
    }
  };
  const BlendMode modes[] = {BlendMode::Normal,   BlendMode::Layer,      BlendMode::Multiply,
                             BlendMode::Screen,   BlendMode::Lighten,    BlendMode::Darken,
                             BlendMode::Difference, BlendMode::Add,      BlendMode::Subtract,
                             BlendMode::Invert,   BlendMode::Alpha,      BlendMode::Erase,
                             BlendMode::Overlay,  BlendMode::HardLight};
  for (BlendMode mode : modes) {
    for (int len : {1, 3, 4, 7, 64, 259, 259, 259, 259}) {
      std::vector<uint32_t> src(len), dst(len);
      for (int i = 0; i < len; ++i) {
        src[i] = pixel(false);
        dst[i] = pixel(true);
      }
      std::vector<uint32_t> want = dst;
      for (int i = 0; i < len; ++i)
        if (src[i] || mode == BlendMode::Alpha) want[i] = raster::blendPixel(dst[i], src[i], mode);
      raster::blendRow(dst.data(), src.data(), len, mode);
      for (int i = 0; i < len; ++i)
        ASSERT_EQ(dst[i], want[i]) << "mode " << (int)mode << " length " << len << " pixel " << i;
    }
  }
}
