// Fonts and text: glyph outlines, DefineText glyph positioning, edit-text layout.
#include <cmath>

#include <gtest/gtest.h>

#include "SwfWriter.h"
#include "TestSupport.h"
#include "flash/TextLayout.h"

using namespace flash;
using namespace swftest;

namespace {

// Glyph outline: a w x h box standing on the baseline (y from -h to 0), in glyph units.
Bytes glyphBox(int32_t w, int32_t h) {
  ShapeW s(1, 0);
  s.style(std::make_pair(0, -h), std::nullopt, 1u, std::nullopt);
  s.line(w, 0).line(0, h).line(-w, 0).line(0, -h);
  return s.end();
}

Bytes offsetTable(const std::vector<Bytes>& glyphs, bool wide, uint32_t* codeTableOffset) {
  W w;
  size_t unit = wide ? 4 : 2;
  size_t at = glyphs.size() * unit + (codeTableOffset ? unit : 0);
  for (auto& g : glyphs) {
    wide ? w.u32((uint32_t)at) : w.u16((uint32_t)at);
    at += g.size();
  }
  if (codeTableOffset) {
    *codeTableOffset = (uint32_t)at;
    wide ? w.u32((uint32_t)at) : w.u16((uint32_t)at);
  }
  for (auto& g : glyphs) w.raw(g);
  return w.b;
}

Bytes defineFont1(uint16_t id) {
  W w;
  w.u16(id).raw(offsetTable({glyphBox(500, 700), glyphBox(300, 400)}, false, nullptr));
  return tag(10, w.b);
}

Bytes defineFontInfo(uint16_t id, const std::string& codes) {
  W w;
  w.u16(id).u8(4).raw({'T', 'e', 's', 't'}).u8(0);
  for (char c : codes) w.u8((uint8_t)c);
  return tag(13, w.b);
}

// DefineFont2 or 3 with layout: glyphs 'A' (box 600 wide, advance 700) and 'B' (advance 400).
Bytes defineFont23(uint16_t id, int version, int unit) {
  W w;
  w.u16(id).u8(0x80 | 0x04).u8(0).u8(4).raw({'S', 'a', 'n', 's'});
  w.u16(2);
  uint32_t cto = 0;
  w.raw(offsetTable({glyphBox(600 * unit, 700 * unit), glyphBox(300 * unit, 700 * unit)}, false,
                    &cto));
  w.u16('A').u16('B');
  w.u16(800 * unit).u16(200 * unit).s16(0);  // ascent, descent, leading
  w.s16(700 * unit).s16(400 * unit);
  w.rect({0, 0, 0, 0}).rect({0, 0, 0, 0});
  w.u16(0);
  return tag(version == 2 ? 48 : 75, w.b);
}

}  // namespace

TEST(Fonts, DefineFontAndInfoGiveGlyphsAndCodes) {
  MovieW m;
  m.add(defineFont1(1)).add(defineFontInfo(1, "AB"));
  m.frame();
  Loaded l = loadModel(m.build());
  ASSERT_TRUE(l.movie);
  EXPECT_TRUE(l.warnings.empty()) << testing::PrintToString(l.warnings);
  const auto* f = l.movie->findAs<FontChar>(1, CharKind::Font);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->name, "Test");
  ASSERT_EQ(f->glyphs.size(), 2u);
  EXPECT_EQ(f->glyphs[0]->bounds.xmax, 500);
  EXPECT_EQ(f->glyphs[0]->bounds.ymin, -700);
  EXPECT_EQ(f->glyphOfCode.at('B'), 1);
  EXPECT_FLOAT_EQ(f->emSize, 1024);
}

TEST(Fonts, DefineFont3IsTwentyTimesFiner) {
  MovieW m;
  m.add(defineFont23(2, 3, 20));
  m.frame();
  Loaded l = loadModel(m.build());
  const auto* f = l.movie->findAs<FontChar>(2, CharKind::Font);
  ASSERT_TRUE(f);
  EXPECT_FLOAT_EQ(f->emSize, 20480);
  EXPECT_EQ(f->ascent, 16000);
  EXPECT_EQ(f->advances.at(0), 14000);
  EXPECT_EQ(f->name, "Sans");
}

TEST(Text, GlyphsArePositionedByRecordsAndAdvances) {
  MovieW m;
  m.add(defineFont1(1)).add(defineFontInfo(1, "AB"));
  W w;
  w.u16(5).rect({0, 4000, 0, 2000}).matrix(Matrix::translate(1000, 2000));
  w.u8(1).u8(11);  // glyph bits, advance bits
  w.u8(0x8F).u16(1).rgb({255, 0, 0, 255}).s16(100).s16(300).u16(512).u8(3);
  w.ub(0, 1).sb(500, 11).ub(1, 1).sb(300, 11).ub(0, 1).sb(0, 11).align();
  w.u8(0x82).s16(800).u8(1);  // next line: y only, x carries on
  w.ub(1, 1).sb(250, 11).align();
  w.u8(0);
  m.add(tag(11, w.b));
  m.add(place({.depth = 1, .character = 5, .matrix = Matrix::scale(2, 2)}));
  m.frame();
  Stage s(m.build());
  ASSERT_TRUE(s.loaded.movie);
  EXPECT_TRUE(s.loaded.warnings.empty()) << testing::PrintToString(s.loaded.warnings);
  RecordingSink sink = s.render();
  ASSERT_EQ(sink.calls.size(), 4u);
  const float k = 512.0f / 1024;  // height / em
  struct Want {
    float x, y;
  } want[] = {{100, 300}, {600, 300}, {900, 300}, {900, 800}};
  for (int i = 0; i < 4; ++i) {
    const Matrix& gm = sink.calls[i].m;
    // placement scale(2) * text matrix translate(1000,2000) * glyph translate * scale(k)
    EXPECT_FLOAT_EQ(gm.a, 2 * k) << i;
    EXPECT_FLOAT_EQ(gm.tx, 2 * (1000 + want[i].x)) << i;
    EXPECT_FLOAT_EQ(gm.ty, 2 * (2000 + want[i].y)) << i;
    EXPECT_EQ(sink.calls[i].shape->groups[0].fills[0].color, (RGBA{255, 0, 0, 255}));
  }
  EXPECT_EQ(sink.calls[1].shape->bounds.xmax, 300);     // glyph 1
  EXPECT_EQ(sink.calls[0].shape, sink.calls[2].shape);  // one cached shape per glyph/colour
}

namespace {

// `wrap` sets word wrap; `outlines` false makes it a device-font field.
Bytes editText(uint16_t id, uint16_t fontId, RectTw bounds, const std::string& text, bool html,
               uint8_t align, bool multiline, bool wrap = false, bool outlines = true) {
  W w;
  w.u16(id).rect(bounds);
  w.u8(0x80 | (wrap ? 0x40 : 0) | (multiline ? 0x20 : 0) | 0x04 | 0x01);  // text, colour, font
  w.u8(0x20 | (html ? 0x02 : 0) | (outlines ? 0x01 : 0));  // layout, html, outlines
  w.u16(fontId).u16(20 * 20).rgba({0, 0, 255, 255});
  w.u8(align).u16(0).u16(0).u16(0).s16(40);
  w.str("").str(text);
  return tag(37, w.b);
}

}  // namespace

struct LayoutCase {
  const char* name;
  std::string text;
  bool html;
  uint8_t align;
  std::vector<std::pair<float, float>> expected;  // glyph origins
};

class EditTextLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(EditTextLayout, PlacesGlyphs) {
  const auto& c = GetParam();
  MovieW m;
  m.add(defineFont23(2, 2, 1));
  m.add(editText(6, 2, {0, 4000, 0, 2000}, c.text, c.html, c.align, true));
  m.frame();
  Loaded l = loadModel(m.build());
  ASSERT_TRUE(l.movie);
  const auto* t = l.movie->findAs<EditTextChar>(6, CharKind::EditText);
  ASSERT_TRUE(t);
  auto runs = layoutEditText(*t, *l.movie);
  std::vector<std::pair<float, float>> got;
  for (auto& r : runs) {
    EXPECT_EQ(r.color, (RGBA{0, 0, 255, 255}));
    for (auto& g : r.glyphs) got.emplace_back(g.x, g.y);
  }
  EXPECT_EQ(got, c.expected);
}

// Height 400 twips on a 1024 em: scale 0.390625; 'A' advances 273 and 'B' 156 (273.4375 and
// 156.25, kept in whole twips);
// ascent 312.5, descent 78.125, leading 40, 40 twips gutter; each baseline is the line's top
// plus the ascent, cut to whole twips (352, then 352 + 430.625 -> 782, 1212).
INSTANTIATE_TEST_SUITE_P(
    Cases, EditTextLayout,
    testing::Values(
        LayoutCase{"left", "AB", false, 0, {{40, 352}, {313, 352}}},
        LayoutCase{"right", "A", false, 1, {{3960 - 273, 352}}},
        LayoutCase{"center", "A", false, 2, {{40 + (3920 - 273) / 2.0f, 352}}},
        LayoutCase{"newline", "A\rB", false, 0, {{40, 352}, {40, 782}}},
        // "\r\n" is two breaks: an empty line between.
        LayoutCase{"crlf_is_two_breaks", "A\r\nB", false, 0, {{40, 352}, {40, 1212}}},
        // Right and centred lines leave their trailing spaces (100 twips each) out.
        LayoutCase{"right_trailing_spaces", "A  ", false, 1, {{3960 - 273, 352}}},
        LayoutCase{"center_trailing_space", "A ", false, 2, {{40 + (3920 - 273) / 2.0f, 352}}},
        LayoutCase{"right_leading_space", " A", false, 1, {{3960 - 273, 352}}},
        LayoutCase{"html_tags_and_entities",
                   "<p><b>A</b></p><p>&#66;</p>",
                   true,
                   0,
                   {{40, 352}, {40, 782}}},
        LayoutCase{"missing_glyphs_skipped", "AxB", false, 0, {{40, 352}, {313, 352}}},
        // Indent of 10 px on each paragraph's first line (<br> starts a paragraph, as the
        // player's own text does); it ends with the format.
        LayoutCase{"textformat_indent",
                   "<textformat indent=\"10\"><p>A<br>B</p></textformat><p>A</p>",
                   true,
                   0,
                   {{240, 352}, {240, 782}, {40, 1212}}},
        // Margin and block indent move every line; the format ends with its tag.
        LayoutCase{"textformat_margins",
                   "<textformat leftmargin=\"5\" blockindent=\"5\"><p>A</p><p>B</p></textformat>"
                   "<p>A</p>",
                   true,
                   0,
                   {{240, 352}, {240, 782}, {40, 1212}}},
        LayoutCase{"textformat_rightmargin_right_aligned",
                   "<textformat rightmargin=\"10\"><p align=\"right\">A</p></textformat>",
                   true,
                   0,
                   {{3760 - 273, 352}}},
        // Leading 10 px instead of the field's 2: 352 + 78.125 + 200 + 312.5, cut to 942.
        LayoutCase{"textformat_leading",
                   "<textformat leading=\"10\"><p>A</p><p>B</p></textformat>",
                   true,
                   0,
                   {{40, 352}, {40, 942}}},
        LayoutCase{"br_keeps_paragraph_alignment",
                   "<p align=\"right\">A<br>B</p>",
                   true,
                   0,
                   {{3960 - 273, 352}, {3960 - 156, 782}}},
        // 40 px text: ascent 625 twips.
        LayoutCase{"font_size", "<font size=\"40\">A</font>", true, 0, {{40, 665}}},
        LayoutCase{"letter_spacing",
                   "<font letterSpacing=\"2\">AB</font>",
                   true,
                   0,
                   {{40, 352}, {353, 352}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditText, ContentDecodesUtf8AndStripsHtml) {
  EditTextChar t;
  t.html = true;
  t.multiline = true;
  t.initialText = "<font color=\"#FF0000\">a&amp;b</font><br>\xE4\xB8\xAD";
  std::u32string s = editTextContent(t, 8);
  EXPECT_EQ(s, U"a&b\n\u4E2D");
  t.multiline = false;  // a single-line field breaks no line at <br>
  EXPECT_EQ(editTextContent(t, 8), U"a&b\u4E2D");
  t.initialText = "a\nb";  // but does at a break in its text
  EXPECT_EQ(editTextContent(t, 8), U"a\nb");
  t.initialText = "<font color=\"#FF0000\">a&amp;b</font><br>\xE4\xB8\xAD";
  t.password = true;
  t.maxLength = 2;
  EXPECT_EQ(editTextContent(t, 8), U"**");
  t.password = false;
  t.maxLength = 0;
  t.html = false;
  t.initialText = "\xE9";  // SWF 5: single-byte text
  EXPECT_EQ(editTextContent(t, 5), U"\u00E9");
}

TEST(EditText, HtmlStylesPickEmbeddedFontsByNameAndStyle) {
  MovieW m;
  m.add(defineFont23(2, 2, 1));
  Bytes bold = defineFont23(3, 2, 2);  // same name "Sans", bold flag, glyphs twice as wide
  size_t header = (bold[0] & 0x3F) == 0x3F ? 6 : 2;
  bold[header + 2] |= 0x01;  // the flags byte after the tag header and the id
  m.add(bold);
  m.add(editText(
      6, 2, {0, 8000, 0, 2000},
      "<p align=\"left\"><font face=\"Sans\" size=\"10\" color=\"#ff0000\">A<b>A</b></font></p>",
      true, 0, true));
  m.frame();
  Loaded l = loadModel(m.build());
  ASSERT_TRUE(l.movie);
  EXPECT_TRUE(l.warnings.empty()) << testing::PrintToString(l.warnings);
  const auto* t = l.movie->findAs<EditTextChar>(6, CharKind::EditText);
  ASSERT_TRUE(t);
  auto runs = layoutEditText(*t, *l.movie);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].fontId, 2);
  EXPECT_EQ(runs[1].fontId, 3);
  EXPECT_EQ(runs[0].color, (RGBA{255, 0, 0, 255}));
  EXPECT_FLOAT_EQ(runs[0].height, 200);
  // 'A' in font 2 at 200 twips advances 700 * 200 / 1024, in whole twips.
  EXPECT_FLOAT_EQ(runs[1].glyphs[0].x, 40 + std::floor(700 * 200.0f / 1024));
}

TEST(EditText, UnderlineSpansTheUnderlinedCharacters) {
  MovieW m;
  m.add(defineFont23(2, 2, 1));
  m.add(editText(6, 2, {0, 4000, 0, 2000}, "A<u>AB</u>B", true, 0, true));
  m.frame();
  Loaded l = loadModel(m.build());
  ASSERT_TRUE(l.movie);
  const auto* t = l.movie->findAs<EditTextChar>(6, CharKind::EditText);
  ASSERT_TRUE(t);
  auto runs = layoutEditText(*t, *l.movie);
  std::vector<RectTw> bars;
  for (auto& r : runs) bars.insert(bars.end(), r.underlines.begin(), r.underlines.end());
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0].xmin, 313);  // 40 + 273
  EXPECT_EQ(bars[0].xmax, 742);  // + 273 + 156
  EXPECT_GT(bars[0].ymin, 352);  // below the baseline
  EXPECT_GE(bars[0].ymax - bars[0].ymin, 20);
}

TEST(EditText, WordWrapBreaksAtSpacesAndInsideOverlongWords) {
  MovieW m;
  m.add(defineFont23(2, 2, 1));
  // 700 twips wide: 620 inside the gutters; 'A' 273.4375, space 100.
  m.add(editText(6, 2, {0, 700, 0, 4000}, "AA A AAAAA", false, 0, true, true));
  m.frame();
  Loaded l = loadModel(m.build());
  ASSERT_TRUE(l.movie);
  const auto* t = l.movie->findAs<EditTextChar>(6, CharKind::EditText);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->wordWrap);
  auto runs = layoutEditText(*t, *l.movie);
  std::vector<int> perLine;
  float lastY = -1;
  for (auto& r : runs)
    for (auto& g : r.glyphs) {
      if (g.y != lastY) perLine.push_back(0);
      ++perLine.back();
      lastY = g.y;
    }
  EXPECT_EQ(perLine, (std::vector<int>{2, 1, 2, 2, 1}));
}

TEST(EditText, DeviceFontFieldDrawsNothing) {
  MovieW m;
  W f;  // DefineFont2 without glyphs: a device font
  f.u16(2).u8(0).u8(0).u8(5).raw({'_', 's', 'a', 'n', 's'}).u16(0).u16(0);
  m.add(tag(48, f.b));
  m.add(editText(6, 2, {0, 4000, 0, 2000}, "AB", false, 0, false));
  m.add(place({.depth = 1, .character = 6}));
  m.frame();
  Stage s(m.build());
  ASSERT_TRUE(s.loaded.movie);
  EXPECT_TRUE(s.loaded.warnings.empty()) << testing::PrintToString(s.loaded.warnings);
  EXPECT_TRUE(s.render().calls.empty());
}

// A field without text measures no line; one with text, or with only a break, does. A field
// that is not multiline still breaks lines where its text has breaks.
TEST(EditText, MetricsOfEmptyAndSingleLineFields) {
  struct Row {
    const char* text;
    bool multiline;
    int lines;
    bool hasHeight;
  };
  const Row rows[] = {{"", true, 1, false}, {"A", true, 1, true}, {"\r", true, 2, true},
                      {"A\rB", false, 2, true}};
  for (const Row& r : rows) {
    MovieW m;
    m.add(defineFont23(2, 2, 1));
    m.add(editText(6, 2, {0, 4000, 0, 4000}, r.text, false, 0, r.multiline));
    m.frame();
    Loaded l = loadModel(m.build());
    ASSERT_TRUE(l.movie);
    const auto* t = l.movie->findAs<EditTextChar>(6, CharKind::EditText);
    ASSERT_TRUE(t);
    TextMetrics tm;
    layoutEditText(*t, *l.movie, nullptr, &tm);
    EXPECT_EQ((int)tm.lines.size(), r.lines) << r.text;
    EXPECT_EQ(tm.height > 0, r.hasHeight) << r.text;
  }
}

// A scrolled field draws from its first visible line, placed where the first line sits
// unscrolled and spaced as before; the lines above are not drawn. The scroll stays within
// 1..maxscroll however far it was set, and the metrics keep measuring the whole text.
TEST(EditText, ScrolledFieldDrawsFromItsFirstVisibleLine) {
  MovieW m;
  m.add(defineFont23(2, 2, 1));
  // Lines 390.625 twips tall with 40 of leading: two fit in the 920 inside the gutters, so
  // the four lines scroll at most to the third.
  m.add(editText(6, 2, {0, 4000, 0, 1000}, "A\rBB\rAAA\rBBBB", false, 0, true));
  m.frame();
  Loaded l = loadModel(m.build());
  ASSERT_TRUE(l.movie);
  const auto* field = l.movie->findAs<EditTextChar>(6, CharKind::EditText);
  ASSERT_TRUE(field);
  // Glyphs per drawn line, with each line's baseline.
  auto drawn = [&](int scroll, TextMetrics* tm) {
    EditTextChar t = *field;
    t.scrollV = scroll;
    std::vector<std::pair<float, int>> lines;
    for (auto& r : layoutEditText(t, *l.movie, nullptr, tm))
      for (auto& g : r.glyphs) {
        if (lines.empty() || lines.back().first != g.y) lines.push_back({g.y, 0});
        ++lines.back().second;
      }
    return lines;
  };
  TextMetrics whole;
  const auto unscrolled = drawn(1, &whole);
  ASSERT_EQ(unscrolled.size(), 4u);
  EXPECT_EQ(maxScrollOf(*field, whole.lines), 3);
  const struct {
    int scroll;
    std::vector<int> glyphsPerLine;
  } rows[] = {{1, {1, 2, 3, 4}}, {2, {2, 3, 4}}, {3, {3, 4}}, {4, {3, 4}}, {1000000, {3, 4}},
              {0, {1, 2, 3, 4}}, {-7, {1, 2, 3, 4}}};
  for (const auto& r : rows) {
    TextMetrics tm;
    const auto lines = drawn(r.scroll, &tm);
    std::vector<int> counts;
    for (size_t i = 0; i < lines.size(); ++i) {
      counts.push_back(lines[i].second);
      EXPECT_EQ(lines[i].first, unscrolled[i].first) << "scroll " << r.scroll << ", line " << i;
    }
    EXPECT_EQ(counts, r.glyphsPerLine) << "scroll " << r.scroll;
    ASSERT_EQ(tm.lines.size(), whole.lines.size()) << "scroll " << r.scroll;
    EXPECT_EQ(tm.lines.back().top, whole.lines.back().top) << "scroll " << r.scroll;
  }
}
