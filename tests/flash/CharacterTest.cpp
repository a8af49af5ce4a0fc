// Characters: shapes and styles, morph interpolation, bitmaps (lossless formats, JPEG
// cleanup, alpha planes), buttons.
#include <gtest/gtest.h>

#include "SwfWriter.h"
#include "TestSupport.h"
#include "flash/BitmapParser.h"
#include "flash/ShapeParser.h"

using namespace flash;
using namespace swftest;

namespace {

// Looks up character `id` as a shape and returns its parsed ShapeDef.
const ShapeDef& shapeOf(const Loaded& l, uint16_t id) {
  const auto* s = l.movie->findAs<ShapeChar>(id, CharKind::Shape);
  EXPECT_TRUE(s);
  return *s->shape;
}

}  // namespace

// The rect is xmin, xmax, ymin, ymax. The path starts at (100,50), and each edge stores an
// absolute endpoint, so the last edge returns to (100,50). fill1 is a 1-based index into the
// group's fills.
TEST(Shapes, RectanglePathIsAbsoluteTwips) {
  MovieW m;
  m.add(defineRect(1, {100, 300, 50, 150}, {1, 2, 3, 255}));
  m.frame();
  Loaded l = loadModel(m.build());
  ASSERT_TRUE(l.movie);
  const ShapeDef& s = shapeOf(l, 1);
  ASSERT_EQ(s.groups.size(), 1u);
  ASSERT_EQ(s.groups[0].fills.size(), 1u);
  EXPECT_EQ(s.groups[0].fills[0].color, (RGBA{1, 2, 3, 255}));
  ASSERT_EQ(s.paths.size(), 1u);
  const Path& p = s.paths[0];
  EXPECT_EQ(p.startX, 100);
  EXPECT_EQ(p.startY, 50);
  EXPECT_EQ(p.fill1, 1u);
  ASSERT_EQ(p.edges.size(), 4u);
  EXPECT_EQ(p.edges[0].x, 300);
  EXPECT_EQ(p.edges[1].y, 150);
  EXPECT_EQ(p.edges[3].x, 100);
  EXPECT_EQ(p.edges[3].y, 50);
}

TEST(Shapes, StylesGradientsBitmapFillsAndNewStyles) {
  // DefineShape4: linear gradient, focal gradient, clipped unsmoothed bitmap fill,
  // LineStyle2 with square caps, miter join and a no-hscale flag; then new styles.
  W w;
  // Shape id 1, shape bounds, then edge bounds of 10..990, which edgeBounds must report.
  w.u16(1).rect({0, 1000, 0, 1000}).rect({10, 990, 10, 990}).u8(0x04);  // nonzero winding
  // Three fill styles follow.
  w.u8(3);
  // 0x10 is a linear gradient. The next byte packs spread, interpolation and the stop count of 2.
  w.u8(0x10).matrix(Matrix::scale(0.5f, 0.5f)).u8(0x40 | 0x10 | 2);  // reflect, linear RGB
  w.u8(0).rgba({255, 0, 0, 255}).u8(255).rgba({0, 0, 255, 128});
  // 0x13 is a focal gradient with identity matrix and two stops, followed by its 8.8 fixed focal
  // point.
  w.u8(0x13).matrix(Matrix{}).u8(2).u8(0).rgba({0, 0, 0, 255}).u8(255).rgba({9, 9, 9, 255});
  // -128 / 256 = -0.5.
  w.s16(-128);  // focal -0.5
  // 0x43 is a clipped, unsmoothed bitmap fill of character 5, so bitmapRepeat and bitmapSmooth are
  // both expected false.
  w.u8(0x43).u16(5).matrix(Matrix::scale(20, 20));
  w.u8(1);
  // Width 40, then bit fields: start cap 2 (square), join 2 (miter), no fill, no-hscale set,
  // no-vscale and pixel hinting clear, 5 reserved bits, no-close clear, and end cap 1 (none).
  w.u16(40).ub(2, 2).ub(2, 2).ub(0, 1).ub(1, 1).ub(0, 1).ub(0, 1).ub(0, 5).ub(0, 1).ub(1, 2);
  // The miter limit is 8.8 fixed, so 3 << 8 is 3.0. This field is present only because the join is
  // miter.
  w.u16(3 << 8).rgba({1, 2, 3, 4});
  ShapeW s(2, 1);
  s.style(std::make_pair(0, 0), 1u, std::nullopt, 1u).line(100, 0);
  // New styles: one solid fill, no lines.
  s.w.ub(0, 1).ub(0x10 | 0x04, 5).ub(1, 2);
  s.w.align();
  // The new arrays hold one solid fill of (7,8,9,255) and no line styles.
  s.w.u8(1).u8(0).rgba({7, 8, 9, 255}).u8(0);
  // New bit widths of 1 fill bit and 0 line bits. The writer is set to match so that the next edge
  // is encoded with them.
  s.w.ub(1, 4).ub(0, 4);
  s.fillBits = 1;
  s.lineBits = 0;
  // The pen is still at (100,0) after the first path, so this edge ends at y 100 in the second
  // style group.
  s.line(0, 100);
  w.raw(s.end());
  MovieW m;
  m.add(tag(83, w.b));
  m.frame();
  Loaded l = loadModel(m.build());
  ASSERT_TRUE(l.movie);
  // The missing bitmap 5 is not expected to produce a warning. The fill simply keeps a null
  // bitmap.
  EXPECT_TRUE(l.warnings.empty()) << testing::PrintToString(l.warnings);
  const ShapeDef& sh = shapeOf(l, 1);
  EXPECT_TRUE(sh.nonZeroWinding);
  EXPECT_EQ(sh.edgeBounds.xmin, 10);
  ASSERT_EQ(sh.groups.size(), 2u);
  const auto& f = sh.groups[0].fills;
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].kind, FillStyle::Kind::LinearGradient);
  EXPECT_EQ(f[0].spread, SpreadMode::Reflect);
  EXPECT_EQ(f[0].interpolation, InterpolationMode::Linear);
  EXPECT_FLOAT_EQ(f[0].matrix.a, 0.5f);
  ASSERT_EQ(f[0].stops.size(), 2u);
  EXPECT_EQ(f[0].stops[1].color, (RGBA{0, 0, 255, 128}));
  EXPECT_EQ(f[1].kind, FillStyle::Kind::FocalGradient);
  EXPECT_FLOAT_EQ(f[1].focal, -0.5f);
  EXPECT_EQ(f[2].kind, FillStyle::Kind::Bitmap);
  EXPECT_EQ(f[2].bitmapId, 5);
  EXPECT_FALSE(f[2].bitmapRepeat);
  EXPECT_FALSE(f[2].bitmapSmooth);
  EXPECT_EQ(f[2].bitmap, nullptr);  // no such bitmap: drawn as nothing
  const LineStyle& ls = sh.groups[0].lines.at(0);
  EXPECT_EQ(ls.width, 40);
  EXPECT_EQ(ls.startCap, CapStyle::Square);
  EXPECT_EQ(ls.endCap, CapStyle::None);
  EXPECT_EQ(ls.join, JoinStyle::Miter);
  EXPECT_FLOAT_EQ(ls.miterLimit, 3.0f);
  EXPECT_TRUE(ls.noHScale);
  EXPECT_EQ(ls.color, (RGBA{1, 2, 3, 4}));
  EXPECT_EQ(sh.groups[1].fills.at(0).color, (RGBA{7, 8, 9, 255}));
  ASSERT_EQ(sh.paths.size(), 2u);
  EXPECT_EQ(sh.paths[0].styleGroup, 0u);
  EXPECT_EQ(sh.paths[0].line, 1u);
  EXPECT_EQ(sh.paths[1].styleGroup, 1u);
  EXPECT_EQ(sh.paths[1].fill1, 1u);
  EXPECT_EQ(sh.paths[1].line, 0u);
  EXPECT_EQ(sh.paths[1].startX, 100);  // the pen carries over
  EXPECT_EQ(sh.paths[1].edges[0].y, 100);
}

// The bitmap fill names id 9, which is defined only after the shape. The parsed fill must still
// point at it once loading ends.
TEST(Shapes, BitmapFillResolvesABitmapDefinedLater) {
  W w;
  w.u16(1).rect({0, 400, 0, 400});
  // One fill of type 0x40, repeating and smoothed, on bitmap 9; then no line styles.
  w.u8(1).u8(0x40).u16(9).matrix(Matrix::scale(20, 20)).u8(0);
  w.raw(rectRecords(0, 0, 400, 400));
  MovieW m;
  m.add(tag(2, w.b));
  W bm;
  Bytes px = {0, 1, 2, 3, 0, 4, 5, 6};  // 2x1, format 5
  // DefineBitsLossless, format 5: four bytes per pixel, with the first byte reserved.
  bm.u16(9).u8(5).u16(2).u16(1).raw(zlib(px));
  m.add(tag(20, bm.b));
  m.frame();
  Loaded l = loadModel(m.build());
  ASSERT_TRUE(l.movie);
  const FillStyle& f = shapeOf(l, 1).groups[0].fills[0];
  ASSERT_TRUE(f.bitmap);
  EXPECT_EQ(f.bitmap->width, 2);
  EXPECT_TRUE(f.bitmapRepeat);
  EXPECT_TRUE(f.bitmapSmooth);
}

// ---- Morph shapes -------------------------------------------------------------------------

namespace {

// Start: square 0..100 red, with a straight top edge. End: square 0..200 blue, whose top
// edge is a curve. Line width 20 -> 60.
Bytes morphMovie() {
  // Tag 46 is DefineMorphShape. The u32 offset counts the bytes from after itself to the end-shape
  // records, namely the styles plus the start records.
  W w;
  w.u16(1).rect({0, 100, 0, 100}).rect({0, 200, 0, 200});
  ShapeW start(1, 1);
  start.style(std::make_pair(0, 0), std::nullopt, 1u, 1u);
  start.line(100, 0).line(0, 100).line(-100, 0).line(0, -100);
  Bytes sb = start.end();
  ShapeW end(0, 0);
  end.style(std::make_pair(0, 0), std::nullopt, std::nullopt, std::nullopt);
  // The end's top edge is a curve with control (100,-40) and anchor (200,0). The start's straight
  // top edge must be turned into a curve so that the two can be paired.
  end.curve(100, -40, 100, 40).line(0, 200).line(-200, 0).line(0, -200);
  Bytes eb = end.end();
  W styles;
  // A solid morph fill from opaque red to blue at alpha 55, followed by one morph line from width
  // 20 to 60.
  styles.u8(1).u8(0).rgba({255, 0, 0, 255}).rgba({0, 0, 255, 55});
  styles.u8(1).u16(20).u16(60).rgba({0, 0, 0, 255}).rgba({200, 200, 200, 255});
  uint32_t offset = (uint32_t)(styles.b.size() + sb.size());
  w.u32(offset).raw(styles.b).raw(sb).raw(eb);
  MovieW m;
  m.add(tag(46, w.b));
  m.add(place({.depth = 1, .character = 1, .ratio = uint16_t(0)}));
  m.frame();
  return m.build();
}

}  // namespace

struct MorphCase {
  uint16_t ratio;
  int32_t right;  // x of the top-right corner
  int32_t ctrlY;  // control point y of the top edge
  uint8_t red, blue, alpha;
  uint16_t lineWidth;
};

class Morph : public testing::TestWithParam<MorphCase> {};

TEST_P(Morph, InterpolatesEdgesAndStyles) {
  const auto& c = GetParam();
  Loaded l = loadModel(morphMovie());
  ASSERT_TRUE(l.movie);
  EXPECT_TRUE(l.warnings.empty()) << testing::PrintToString(l.warnings);
  const auto* mc = l.movie->findAs<MorphChar>(1, CharKind::Morph);
  ASSERT_TRUE(mc);
  // At ratio 32768 (half), right is 100 + 100 / 2 = 150, control y is -40 / 2 = -20, red is 127,
  // alpha is 255 - 200 / 2 = 155, and width is 40. The 8 is the bound that MorphCache checks the
  // cache against.
  auto shape = morphShapeAt(*mc, c.ratio, 8);
  ASSERT_EQ(shape->paths.size(), 1u);
  const Path& p = shape->paths[0];
  ASSERT_EQ(p.edges.size(), 4u);
  EXPECT_TRUE(p.edges[0].curve);  // straight start edge meets a curved end edge
  EXPECT_EQ(p.edges[0].x, c.right);
  EXPECT_EQ(p.edges[0].cy, c.ctrlY);
  EXPECT_EQ(p.edges[1].y, c.right);
  EXPECT_EQ(shape->bounds.xmax, c.right);
  const FillStyle& f = shape->groups[0].fills[0];
  EXPECT_EQ(f.color.r, c.red);
  EXPECT_EQ(f.color.b, c.blue);
  EXPECT_EQ(f.color.a, c.alpha);
  EXPECT_EQ(shape->groups[0].lines[0].width, c.lineWidth);
  // The same ratio must return the same cached shape pointer rather than a rebuilt one.
  EXPECT_EQ(morphShapeAt(*mc, c.ratio, 8), shape);  // cached per ratio
}

INSTANTIATE_TEST_SUITE_P(Ratios, Morph,
                         testing::Values(MorphCase{0, 100, 0, 255, 0, 255, 20},
                                         MorphCase{32768, 150, -20, 127, 128, 155, 40},
                                         MorphCase{65535, 200, -40, 0, 255, 55, 60}),
                         [](const auto& info) {
                           return "ratio_" + std::to_string(info.param.ratio);
                         });

TEST(MorphCache, IsBounded) {
  Loaded l = loadModel(morphMovie());
  const auto* mc = l.movie->findAs<MorphChar>(1, CharKind::Morph);
  ASSERT_TRUE(mc);
  // A hundred distinct ratios each try to add an entry, yet the cache must stay within 8.
  for (uint16_t r = 0; r < 100; ++r) morphShapeAt(*mc, r, 8);
  EXPECT_LE(mc->cache.size(), 8u);
}

// ---- Lossless bitmaps -----------------------------------------------------------------------

struct LosslessCase {
  const char* name;
  int version;  // 1 or 2
  uint8_t format;
  int width, height;
  Bytes header;  // colour table size byte for format 3
  Bytes data;    // palette + rows, before compression
  std::vector<uint32_t> expected;
};

class Lossless : public testing::TestWithParam<LosslessCase> {};

// Tag 20 is DefineBitsLossless and 36 is DefineBitsLossless2. The body is id 3, format, width,
// height, the optional table-size byte, and the zlib data.
TEST_P(Lossless, Decodes) {
  const auto& c = GetParam();
  W w;
  w.u16(3).u8(c.format).u16(c.width).u16(c.height).raw(c.header).raw(zlib(c.data));
  MovieW m;
  m.add(tag(c.version == 1 ? 20 : 36, w.b));
  m.frame();
  Loaded l = loadModel(m.build());
  ASSERT_TRUE(l.movie);
  EXPECT_TRUE(l.warnings.empty()) << testing::PrintToString(l.warnings);
  const auto* b = l.movie->findAs<BitmapChar>(3, CharKind::Bitmap);
  ASSERT_TRUE(b && b->bitmap);
  EXPECT_EQ(b->bitmap->width, c.width);
  EXPECT_EQ(b->bitmap->height, c.height);
  EXPECT_EQ(b->bitmap->pixels, c.expected);
  bool opaque = true;
  // The bitmap counts as opaque exactly when every expected pixel has alpha 255.
  for (uint32_t p : c.expected) opaque &= (p >> 24) == 255;
  EXPECT_EQ(b->bitmap->opaque, opaque);
}

// Table-size byte 1 means two entries. A row of 3 one-byte indices pads to 4, and index 5 outside
// the table gives 0. In 15-bit, 0x7C00 is full red. Colour above alpha is clamped, so 0xFF red at
// alpha 0x10 gives 0x10.
INSTANTIATE_TEST_SUITE_P(
    Formats, Lossless,
    testing::Values(
        // 3x2 colour-mapped: rows of 3 indices padded to 4 bytes; index 5 is past the table.
        LosslessCase{"colormapped_rgb",
                     1,
                     3,
                     3,
                     2,
                     {1},
                     {255, 0, 0, 0, 255, 0, /*rows*/ 0, 1, 0, 9, 1, 1, 5, 9},
                     {0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0}},
        LosslessCase{"colormapped_rgba_premultiplied",
                     2,
                     3,
                     2,
                     1,
                     {1},
                     {128, 0, 0, 128, 0, 0, 0, 0, /*row*/ 0, 1, 7, 7},
                     {0x80800000, 0x00000000}},
        // 15-bit: big-endian 0RRRRRGG GGGBBBBB, 3 pixels = 6 bytes padded to 8 per row.
        LosslessCase{"rgb15",
                     1,
                     4,
                     3,
                     1,
                     {},
                     {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0, 0},
                     {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}},
        LosslessCase{"rgb24_reserved_byte_ignored",
                     1,
                     5,
                     2,
                     1,
                     {},
                     {0x00, 0x10, 0x20, 0x30, 0x77, 0xAA, 0xBB, 0xCC},
                     {0xFF102030, 0xFFAABBCC}},
        LosslessCase{"argb_premultiplied",
                     2,
                     5,
                     2,
                     1,
                     {},
                     {0x80, 0x40, 0x20, 0x10, 0xFF, 1, 2, 3},
                     {0x80402010, 0xFF010203}},
        LosslessCase{"argb_colour_above_alpha_clamped",
                     2,
                     5,
                     1,
                     1,
                     {},
                     {0x10, 0xFF, 0x05, 0x20},
                     {0x10100510}}),
    [](const auto& info) { return std::string(info.param.name); });

// A 2x2 format-5 bitmap needs 16 bytes but gets 4. The one stored pixel becomes 0xFF010203, the
// rest stay 0, and a warning mentioning "incomplete" is issued.
TEST(LosslessDamage, ShortDataLeavesTransparentPixelsAndWarns) {
  W w;
  Bytes data = {0, 1, 2, 3};  // one pixel of a 2x2 format-5 bitmap
  w.u16(3).u8(5).u16(2).u16(2).raw(zlib(data));
  MovieW m;
  m.add(tag(20, w.b));
  m.frame();
  Loaded l = loadModel(m.build());
  const auto* b = l.movie->findAs<BitmapChar>(3, CharKind::Bitmap);
  ASSERT_TRUE(b && b->bitmap);
  EXPECT_EQ(b->bitmap->pixels[0], 0xFF010203u);
  EXPECT_EQ(b->bitmap->pixels[3], 0u);
  EXPECT_TRUE(l.warned("incomplete"));
}

// ---- JPEG --------------------------------------------------------------------------------

namespace {
const Bytes kTables = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xD9};
// SOI, SOF0 (height 2, width 3), SOS, scan data, EOI.
const Bytes kImage = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x07, 0x08, 0x00, 0x02, 0x00,
                      0x03, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0xFF, 0xD9};
const Bytes kJoined = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xC0, 0x00, 0x07, 0x08,
                       0x00, 0x02, 0x00, 0x03, 0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0xFF, 0xD9};
}  // namespace

// Tag 8 holds the shared tables and tag 6 holds the image for id 4. The decoder must receive a
// single stream equal to kJoined.
TEST(Jpeg, DefineBitsJoinsJpegTables) {
  MovieW m;
  m.add(tag(8, kTables));
  W w;
  w.u16(4).raw(kImage);
  m.add(tag(6, w.b));
  m.frame();
  FakeDecoder dec;
  LoadOptions o;
  o.images = &dec;
  Loaded l = loadModel(m.build(), o);
  // FakeDecoder keeps every buffer it was handed, so exactly one decode call is expected.
  ASSERT_EQ(dec.seen.size(), 1u);
  EXPECT_EQ(dec.seen[0], kJoined);
  EXPECT_TRUE(l.movie->findAs<BitmapChar>(4, CharKind::Bitmap)->bitmap);
}

// Tag 21 data starts with a bad prefix followed by its own tables. After the prefix is removed,
// the decoder still gets kJoined.
TEST(Jpeg, ErroneousPrefixIsStripped) {
  Bytes data = {0xFF, 0xD9, 0xFF, 0xD8};
  Bytes withTables = kTables;  // JPEG2 may carry its own tables in front
  data.insert(data.end(), withTables.begin(), withTables.end());
  data.insert(data.end(), kImage.begin(), kImage.end());
  MovieW m;
  W w;
  w.u16(4).raw(data);
  m.add(tag(21, w.b));
  m.frame();
  FakeDecoder dec;
  LoadOptions o;
  o.images = &dec;
  Loaded l = loadModel(m.build(), o);
  ASSERT_EQ(dec.seen.size(), 1u);
  EXPECT_EQ(dec.seen[0], kJoined);
}

// Tag 35 body: id, u32 JPEG size, JPEG, then a zlib alpha plane of one byte per pixel.
TEST(Jpeg, Jpeg3AlphaPlaneIsApplied) {
  MovieW m;
  W w;
  w.u16(4).u32((uint32_t)kImage.size()).raw(kImage).raw(zlib({255, 128, 0, 64}));
  m.add(tag(35, w.b));
  m.frame();
  FakeDecoder dec;
  dec.pixel = 0xFF804020;  // colours stored premultiplied by the plane
  LoadOptions o;
  o.images = &dec;
  Loaded l = loadModel(m.build(), o);
  const auto* b = l.movie->findAs<BitmapChar>(4, CharKind::Bitmap);
  ASSERT_TRUE(b && b->bitmap);
  // Colour channels above the plane's alpha are clamped. At alpha 0x40, red 0x80 becomes 0x40. At
  // alpha 0, the pixel becomes 0.
  EXPECT_EQ(b->bitmap->pixels, (std::vector<uint32_t>{0xFF804020, 0x80804020, 0, 0x40404020}));
  EXPECT_FALSE(b->bitmap->opaque);
}

// Without a decoder in the options, the character still exists but carries no bitmap, and a
// warning is issued.
TEST(Jpeg, WithoutDecoderTheBitmapIsSkippedWithANote) {
  MovieW m;
  W w;
  w.u16(4).raw(kImage);
  m.add(tag(21, w.b));
  m.frame();
  Loaded l = loadModel(m.build());
  EXPECT_TRUE(l.warned("no image decoder"));
  const auto* b = l.movie->findAs<BitmapChar>(4, CharKind::Bitmap);
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->bitmap);
}

// ---- Buttons -----------------------------------------------------------------------------

TEST(Buttons, ShowTheirUpStateAndKeepActions) {
  MovieW m;
  m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
  m.add(defineRect(2, {0, 100, 0, 100}, {0, 255, 0, 255}));
  W w;
  w.u16(5).u8(0);  // DefineButton2, not a menu
  W recs;
  // Up-state record: character 1 at depth 1, translated by (10,0), with the colour transform that
  // DefineButton2 records carry.
  recs.u8(0x01).u16(1).u16(1).matrix(Matrix::translate(10, 0)).cxform(CXForm{}, true);  // up
  recs.u8(0x0E).u16(2).u16(2).matrix(Matrix{}).cxform(CXForm{}, true);  // over/down/hit
  recs.u8(0);
  // The action offset counts from this field itself, hence 2 plus the record bytes.
  w.u16((uint16_t)(2 + recs.b.size())).raw(recs.b);
  // An offset of 0 marks the last condition record. Condition 0x0008 is followed by Stop (0x07)
  // and a terminating 0, which the test expects as two actions.
  w.u16(0).u16(0x0008).u8(0x07).u8(0x00);  // last condition: release -> Stop
  m.add(tag(34, w.b));
  m.add(place({.depth = 1, .character = 5}));
  m.frame();
  Stage s(m.build());
  ASSERT_TRUE(s.loaded.movie);
  const auto* b = s.loaded.movie->findAs<ButtonChar>(5, CharKind::Button);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->actions.size(), 1u);
  EXPECT_EQ(b->actions[0].conditions, 0x0008);
  EXPECT_EQ(b->actions[0].actions.size(), 2u);
  // Only the up state is drawn: red, and shifted by its record's 10 twips.
  RecordingSink sink = s.render();
  ASSERT_EQ(sink.calls.size(), 1u);
  EXPECT_EQ(sink.calls[0].shape->groups[0].fills[0].color, (RGBA{255, 0, 0, 255}));
  EXPECT_FLOAT_EQ(sink.calls[0].m.tx, 10);
}
