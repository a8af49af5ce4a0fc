// GDI outlines for the engine's device fonts: a Latin and a Chinese glyph, and a movie with
// a device-font field drawing pixels through the player.
#include <gtest/gtest.h>

#include <algorithm>

#include "GdiFontHost.h"
#include "SwfWriter.h"
#include "flash/Player.h"

using namespace swftest;

namespace {

struct GlyphCase {
  const char* name;
  flash::GenericFont kind;
  char32_t c;
};

class GdiGlyphs : public testing::TestWithParam<GlyphCase> {};

TEST_P(GdiGlyphs, GiveAnOutlineOnTheBaseline) {
  GdiFontHost host;
  auto face = host.openGeneric(GetParam().kind, false, false);
  if (!face) GTEST_SKIP() << "the system has no font of this kind";
  flash::HostGlyph g;
  if (!face->glyph(GetParam().c, g)) GTEST_SKIP() << "the system's face lacks the character";
  ASSERT_FALSE(g.outline.steps.empty());
  EXPECT_EQ(g.outline.steps.front().op, flash::HostOutline::Op::Move);
  EXPECT_GT(g.advance, face->unitsPerEm() * 0.3f);
  EXPECT_LE(g.advance, face->unitsPerEm() * 1.2f);
  float top = 0, bottom = -1e9f;
  for (const auto& s : g.outline.steps) {
    top = std::min(top, s.y);
    bottom = std::max(bottom, s.y);
  }
  EXPECT_LT(top, -face->unitsPerEm() * 0.5f);  // y grows downwards: the glyph rises above 0
  EXPECT_LT(bottom, face->unitsPerEm() * 0.3f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GdiGlyphs,
    testing::Values(GlyphCase{"sans_A", flash::GenericFont::Sans, 'A'},
                    GlyphCase{"serif_A", flash::GenericFont::Serif, 'A'},
                    GlyphCase{"chinese_zhong", flash::GenericFont::Chinese, U'\u4E2D'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GdiFontHostNames, UnknownFamilyIsNotOpened) {
  GdiFontHost host;
  EXPECT_FALSE(host.HasFamily("No Such Family Veldrin"));
  EXPECT_EQ(host.openFace("No Such Family Veldrin", false, false), nullptr);
}

// 200 x 100 px stage; a device-font (_sans) field with black 40 px text.
Bytes DeviceTextMovie() {
  MovieW m;
  m.stage = {0, 4000, 0, 2000};
  W f;
  f.u16(1).u8(0).u8(0).u8(5).raw({'_', 's', 'a', 'n', 's'}).u16(0).u16(0);
  m.add(tag(48, f.b));
  W e;
  e.u16(2).rect({0, 4000, 0, 2000});
  e.u8(0x80 | 0x04 | 0x01);  // text, colour, font
  e.u8(0x20);                // layout, device font
  e.u16(1).u16(800).rgba({0, 0, 0, 255});
  e.u8(0).u16(0).u16(0).u16(0).s16(0);
  e.str("").str("Ag");
  m.add(tag(37, e.b));
  m.add(place({.depth = 1, .character = 2}));
  m.frame();
  return m.build();
}

int DarkPixels(flash::Player& player) {
  std::vector<uint32_t> px(200 * 100);
  flash::Surface s{px.data(), 200, 100, 200};
  player.Render(s, flash::View{});
  return static_cast<int>(std::count_if(px.begin(), px.end(), [](uint32_t p) {
    return (p & 0xFF) < 128;  // blue channel: the stage is white, the text black
  }));
}

TEST(GdiDeviceText, DrawsThroughTheHost) {
  GdiFontHost host;
  if (!host.openGeneric(flash::GenericFont::Sans, false, false))
    GTEST_SKIP() << "the system has no fonts";
  const Bytes movie = DeviceTextMovie();
  flash::Hosts hosts;
  hosts.fonts = &host;
  flash::Player with(hosts);
  ASSERT_TRUE(with.load(movie));
  EXPECT_GT(DarkPixels(with), 100);

  flash::Player without;  // no font host: device text is not drawn
  ASSERT_TRUE(without.load(movie));
  EXPECT_EQ(DarkPixels(without), 0);
}

}  // namespace
