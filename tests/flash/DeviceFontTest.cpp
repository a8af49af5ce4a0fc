// Device fonts through a fake host: which face a movie's font name opens, the Chinese
// fallback, outline conversion, and device text laid out and drawn.
#include <gtest/gtest.h>

#include "SwfWriter.h"
#include "TestSupport.h"
#include "flash/DeviceFonts.h"
#include "flash/TextLayout.h"

using namespace flash;
using namespace swftest;

namespace {

// 1024 units per em, ascent 800, descent 200; every glyph it has is a box `advance` wide.
class FakeFace : public HostFace {
 public:
  FakeFace(std::string label, std::u32string chars, float advance)
      : label(std::move(label)), chars_(std::move(chars)), advance_(advance) {}
  float unitsPerEm() const override { return 1024; }
  float ascent() const override { return 800; }
  float descent() const override { return 200; }
  float leading() const override { return 0; }
  bool glyph(char32_t c, HostGlyph& out) override {
    if (chars_.find(c) == std::u32string::npos) return false;
    out.advance = advance_;
    if (c != ' ') {
      out.outline.moveTo(0, -700);
      out.outline.lineTo(advance_ - 100, -700);
      out.outline.lineTo(advance_ - 100, 0);
      out.outline.lineTo(0, 0);
    }
    return true;
  }
  float kerning(char32_t l, char32_t r) override { return l == 'A' && r == 'V' ? -100 : 0; }
  std::string label;

 private:
  std::u32string chars_;
  float advance_;
};

class FakeHost : public FontHost {
 public:
  std::vector<std::string> opened;
  std::unique_ptr<HostFace> openFace(const std::string& family, bool bold, bool) override {
    opened.push_back("face:" + family + (bold ? ":bold" : ""));
    if (family != "arial") return nullptr;
    return std::make_unique<FakeFace>("arial", U"AV ", 600);
  }
  std::unique_ptr<HostFace> openGeneric(GenericFont kind, bool, bool) override {
    static const char* names[] = {"sans", "serif", "typewriter", "chinese"};
    opened.push_back(std::string("generic:") + names[(int)kind]);
    if (kind == GenericFont::Chinese) return std::make_unique<FakeFace>("zh", U"\u4E2D", 1024);
    return std::make_unique<FakeFace>(names[(int)kind], U"AV ", 500);
  }
};

struct NameCase {
  const char* name;
  std::string font;
  std::string opens;  // the first face opened for it
};

class DeviceFontNames : public testing::TestWithParam<NameCase> {};

TEST_P(DeviceFontNames, OpenTheFlashFallback) {
  FakeHost host;
  DeviceFonts fonts(&host);
  DeviceFont* f = fonts.font(GetParam().font, false, false);
  ASSERT_TRUE(f);
  ASSERT_FALSE(host.opened.empty());
  EXPECT_EQ(host.opened.front(), GetParam().opens);
  EXPECT_EQ(fonts.font(GetParam().font, false, false), f);  // cached
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceFontNames,
    testing::Values(NameCase{"sans", "_sans", "generic:sans"},
                    NameCase{"serif", "_serif", "generic:serif"},
                    NameCase{"typewriter", "_typewriter", "generic:typewriter"},
                    NameCase{"named_font_any_case_nul_ended", std::string("Arial\0", 6), "face:arial"},
                    NameCase{"missing_name_falls_back", "NoSuchFont", "face:nosuchfont"},
                    NameCase{"empty_name_is_sans", "", "generic:sans"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceFonts, MissingNameUsesSansAndChineseComesFromTheChineseFace) {
  FakeHost host;
  DeviceFonts fonts(&host);
  DeviceFont* f = fonts.font("NoSuchFont", true, false);
  ASSERT_TRUE(f);
  EXPECT_EQ(host.opened, (std::vector<std::string>{"face:nosuchfont:bold", "generic:sans",
                                                   "generic:chinese"}));
  int a = f->glyphFor('A');
  int zh = f->glyphFor(U'\u4E2D');
  ASSERT_GE(a, 0);
  ASSERT_GE(zh, 0);
  EXPECT_EQ(f->glyphFor(U'\u4E2E'), -1);  // in neither face
  EXPECT_EQ(f->font().emSize, 1024);  // the face's own units
  EXPECT_EQ(f->font().advances[a], 500);
  EXPECT_EQ(f->font().advances[zh], 1024);
  EXPECT_EQ(f->font().ascent, 800);
  EXPECT_EQ(f->font().descent, 200);
  EXPECT_FALSE(f->font().glyphs[a]->paths.empty());
  EXPECT_EQ(f->glyphFor('A'), a);  // loaded once
}

// A face with its own units per em whose glyphs all advance `advance` units.
class EmFace : public HostFace {
 public:
  EmFace(float em, float advance) : em_(em), advance_(advance) {}
  float unitsPerEm() const override { return em_; }
  float ascent() const override { return em_ * 1.069f; }
  float descent() const override { return em_ * 0.293f; }
  float leading() const override { return 0; }
  bool glyph(char32_t, HostGlyph& out) override {
    out.advance = advance_;
    return true;
  }

 private:
  float em_, advance_;
};

struct AdvanceCase {
  const char* name;
  float em, advance, height, twips;
};

class DeviceFontAdvances : public testing::TestWithParam<AdvanceCase> {};

// Device glyphs advance whole pixels at the text's size, worked out from the face's own
// units: Noto Sans 'K' (619 of 1000) at 29 px is 17.95 px and takes 18, ',' (268) 7.77 takes
// 8 (the movie in the filter suites places its 'I' after both).
TEST_P(DeviceFontAdvances, AreWholePixelsFromTheFacesUnits) {
  const AdvanceCase& c = GetParam();
  DeviceFont f(std::make_unique<EmFace>(c.em, c.advance), nullptr);
  int g = f.glyphFor('K');
  ASSERT_GE(g, 0);
  EXPECT_EQ(f.advance(g, c.height), c.twips);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceFontAdvances,
    testing::Values(AdvanceCase{"rounds_up_to_the_pixel", 1000, 619, 580, 360},
                    AdvanceCase{"comma_rounds_up", 1000, 268, 580, 160},
                    AdvanceCase{"exact_pixels_stay", 1000, 600, 200, 120},
                    AdvanceCase{"rounds_down_to_the_pixel", 1000, 540, 240, 120},
                    AdvanceCase{"em_2048", 2048, 1139, 240, 140},
                    AdvanceCase{"zero_width", 1000, 0, 240, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A face whose one glyph is a triangle with a curve through points that no em but its own
// holds exactly.
class PointFace : public HostFace {
 public:
  explicit PointFace(float em) : em_(em) {}
  float unitsPerEm() const override { return em_; }
  float ascent() const override { return em_; }
  float descent() const override { return 0; }
  float leading() const override { return 0; }
  bool glyph(char32_t c, HostGlyph& out) override {
    if (c != 'o') return false;
    out.advance = 555;
    out.outline.moveTo(37, -3);
    out.outline.quadTo(271, -517, 503, -3);
    out.outline.lineTo(37, -3);
    return true;
  }
  float kerning(char32_t, char32_t) override { return 50; }

 private:
  float em_;
};

struct EmCase {
  const char* name;
  float em;          // of the face asked for
  float fallbackEm;  // 0: the face has the glyph itself; else a fallback face of this em does
  Edge curve;        // the glyph's curve as stored
};

class DeviceGlyphUnits : public testing::TestWithParam<EmCase> {};

// Unsmoothed text puts a pixel in or out by where a glyph's points fall, so the stored
// glyph keeps the face's own units (1000 per em moved to 4096 would land 271 on 1110.016,
// stored 1110, a shift of 0.004 units); only a fallback face's glyphs are scaled, to the
// em of the face they are borrowed into.
TEST_P(DeviceGlyphUnits, KeepTheFacesOwnPoints) {
  const EmCase& c = GetParam();
  // A face without any glyph, so that 'o' comes from the fallback.
  class Without : public PointFace {
   public:
    using PointFace::PointFace;
    bool glyph(char32_t, HostGlyph&) override { return false; }
  };
  PointFace fallback(c.fallbackEm);
  std::unique_ptr<HostFace> own;
  if (c.fallbackEm) own = std::make_unique<Without>(c.em);
  else own = std::make_unique<PointFace>(c.em);
  DeviceFont f(std::move(own), c.fallbackEm ? &fallback : nullptr);
  EXPECT_EQ(f.font().emSize, c.em);
  int g = f.glyphFor('o');
  ASSERT_GE(g, 0);
  const Path& p = f.font().glyphs[g]->paths.at(0);
  ASSERT_GE(p.edges.size(), 1u);
  EXPECT_TRUE(p.edges[0].curve);
  EXPECT_EQ(p.edges[0].cx, c.curve.cx);
  EXPECT_EQ(p.edges[0].cy, c.curve.cy);
  EXPECT_EQ(p.edges[0].x, c.curve.x);
  EXPECT_EQ(p.edges[0].y, c.curve.y);
  EXPECT_FLOAT_EQ(f.kerning('o', 'o'), 50 / c.em);  // a share of the em
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceGlyphUnits,
    testing::Values(EmCase{"em_1000", 1000, 0, Edge{true, 271, -517, 503, -3}},
                    EmCase{"em_2048", 2048, 0, Edge{true, 271, -517, 503, -3}},
                    // 271 * 2, -517 * 2, 503 * 2, -3 * 2
                    EmCase{"fallback_of_half_the_em", 2000, 1000, Edge{true, 542, -1034, 1006, -6}},
                    // 271 / 2 = 135.5 and -517 / 2 = -258.5 round away from zero
                    EmCase{"fallback_of_twice_the_em", 1000, 2000, Edge{true, 136, -259, 252, -2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceFonts, NoHostGivesNoFont) {
  DeviceFonts fonts(nullptr);
  EXPECT_FALSE(fonts.available());
  EXPECT_EQ(fonts.font("_sans", false, false), nullptr);
}

TEST(DeviceFonts, OutlineConversionClosesContoursAndSplitsCubics) {
  HostOutline o;
  o.moveTo(0, 0);
  o.cubicTo(0, -100, 100, -100, 100, 0);  // left open: closed by a line back to the start
  auto shape = outlineShape(o, 2);
  ASSERT_EQ(shape->paths.size(), 1u);
  const Path& p = shape->paths[0];
  ASSERT_EQ(p.edges.size(), 5u);  // four quadratic pieces and the closing line
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(p.edges[i].curve);
  EXPECT_EQ(p.edges[3].x, 200);
  EXPECT_EQ(p.edges[3].y, 0);
  EXPECT_FALSE(p.edges[4].curve);
  EXPECT_EQ(p.edges[4].x, 0);
  EXPECT_EQ(p.edges[1].y, -150);  // the curve's top (t = 0.5) at 3/4 of the control height
  EXPECT_TRUE(shape->nonZeroWinding);
  EXPECT_EQ(shape->bounds.xmax, 200);
}

// A DefineFont2 without glyphs named `name`, and a device-font edit field using it.
Bytes deviceMovie(const std::string& name, const std::string& text, bool html) {
  MovieW m;
  W f;
  f.u16(2).u8(0).u8(0).u8((uint8_t)name.size());
  for (char c : name) f.u8((uint8_t)c);
  f.u16(0).u16(0);
  m.add(tag(48, f.b));
  W w;
  w.u16(6).rect({0, 4000, 0, 2000});
  w.u8(0x80 | 0x20 | 0x04 | 0x01);     // text, multiline, colour, font
  w.u8(0x20 | (html ? 0x02 : 0));      // layout, no outlines
  w.u16(2).u16(400).rgba({0, 0, 0, 255});
  w.u8(0).u16(0).u16(0).u16(0).s16(40);
  w.str("").str(text);
  m.add(tag(37, w.b));
  m.add(place({.depth = 1, .character = 6}));
  m.frame();
  return m.build();
}

TEST(DeviceText, LaysOutWithHostMetricsAndKerning) {
  FakeHost host;
  DeviceFonts fonts(&host);
  Loaded l = loadModel(deviceMovie("Arial", "<font kerning=\"1\">AV</font>A\u00A0V", true));
  ASSERT_TRUE(l.movie);
  const auto* t = l.movie->findAs<EditTextChar>(6, CharKind::EditText);
  ASSERT_TRUE(t);
  auto runs = layoutEditText(*t, *l.movie, &fonts);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_TRUE(runs[0].device);
  std::vector<float> xs;
  for (auto& g : runs[0].glyphs) {
    EXPECT_FLOAT_EQ(g.y, 40 + 312);  // ascent 800 of 1024 at 400 twips (312.5), whole twips
    xs.push_back(g.x);
  }
  // 'A' advances 600 * 400 / 1024 = 234.375 twips, 11.7 px, kept as 12 whole pixels; kerned
  // 'AV' is 100 units (39.0625) closer; the unkerned pair (after </font>) keeps its full
  // advance. The no-break space is missing in the face and takes a quarter of the height.
  ASSERT_EQ(xs.size(), 4u);
  EXPECT_FLOAT_EQ(xs[1], 40 + 240 - 39.0625f);
  EXPECT_FLOAT_EQ(xs[2], xs[1] + 240);
  EXPECT_FLOAT_EQ(xs[3], xs[2] + 240 + 100);
}

TEST(DeviceText, FieldDrawsOnlyWithAHost) {
  FakeHost host;
  DeviceFonts fonts(&host);
  Stage s(deviceMovie("_sans", "AV", false));
  ASSERT_TRUE(s.loaded.movie);
  EXPECT_TRUE(s.render().calls.empty());  // no host: nothing drawn
  const auto* t = s.loaded.movie->findAs<EditTextChar>(6, CharKind::EditText);
  t->layout.reset();
  s.cache.deviceFonts = &fonts;
  EXPECT_EQ(s.render().calls.size(), 2u);
}

TEST(DeviceText, StaticTextInAGlyphlessFontUsesItsCodes) {
  MovieW m;
  W f;  // DefineFont: two glyphs without outlines
  f.u16(1).u16(4).u16(6).u8(0x10).u8(0).u8(0x10).u8(0);
  m.add(tag(10, f.b));
  W info;  // DefineFontInfo: "_sans", codes 'V' and 'A'
  info.u16(1).u8(5).raw({'_', 's', 'a', 'n', 's'}).u8(0).u8('V').u8('A');
  m.add(tag(13, info.b));
  W w;
  w.u16(5).rect({0, 4000, 0, 2000}).matrix(Matrix{});
  w.u8(1).u8(11);  // glyph bits, advance bits
  w.u8(0x8F).u16(1).rgb({255, 0, 0, 255}).s16(100).s16(300).u16(512).u8(2);
  w.ub(1, 1).sb(500, 11).ub(0, 1).sb(300, 11).align();
  w.u8(0);
  m.add(tag(11, w.b));
  m.add(place({.depth = 1, .character = 5}));
  m.frame();
  Stage s(m.build());
  ASSERT_TRUE(s.loaded.movie);
  EXPECT_TRUE(s.loaded.warnings.empty()) << testing::PrintToString(s.loaded.warnings);
  EXPECT_TRUE(s.render().calls.empty());  // no host: nothing to draw with

  FakeHost host;
  DeviceFonts fonts(&host);
  s.cache.deviceFonts = &fonts;
  RecordingSink sink = s.render();
  ASSERT_EQ(sink.calls.size(), 2u);
  // The record's own positions; the device face's outlines at 512 twips on its own 1024-unit em.
  EXPECT_FLOAT_EQ(sink.calls[0].m.tx, 100);
  EXPECT_FLOAT_EQ(sink.calls[1].m.tx, 600);
  EXPECT_FLOAT_EQ(sink.calls[0].m.ty, 300);
  EXPECT_FLOAT_EQ(sink.calls[0].m.a, 512.0f / 1024);
  EXPECT_EQ(sink.calls[0].shape->groups[0].fills[0].color, (RGBA{255, 0, 0, 255}));
  DeviceFont* face = fonts.font("_sans", false, false);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->font().codes, (std::vector<uint16_t>{'A', 'V'}));  // loaded in drawing order
}

}  // namespace
