// The system font host: outlines for a Latin and a Chinese character where the machine has
// the fonts (set-up installs them); skipped, saying why, elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "native/SystemFontHost.h"

namespace {

struct GlyphCase {
  const char* name;
  flash::GenericFont kind;
  char32_t c;
};

class SystemFontHost : public testing::TestWithParam<GlyphCase> {};

TEST_P(SystemFontHost, GivesAnOutline) {
  auto host = vdnative::makeSystemFontHost();
  if (!host) GTEST_SKIP() << "this build or machine has no system font host";
  auto face = host->openGeneric(GetParam().kind, false, false);
  if (!face) GTEST_SKIP() << "no system font for this kind";
  flash::HostGlyph g;
  if (!face->glyph(GetParam().c, g))
    GTEST_SKIP() << "the system's face lacks the character (install fonts-wqy-microhei)";
  EXPECT_FALSE(g.outline.steps.empty());
  EXPECT_EQ(g.outline.steps.front().op, flash::HostOutline::Op::Move);
  EXPECT_GT(g.advance, face->unitsPerEm() * 0.3f);
  EXPECT_LE(g.advance, face->unitsPerEm() * 1.2f);
  EXPECT_GT(face->ascent(), 0);
  EXPECT_GT(face->descent(), 0);
  // Glyphs stand on the baseline with y downwards: most of the outline lies above it.
  float top = 0;
  for (const auto& s : g.outline.steps) top = std::min(top, s.y);
  EXPECT_LT(top, -face->unitsPerEm() * 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemFontHost,
    testing::Values(GlyphCase{"sans_A", flash::GenericFont::Sans, 'A'},
                    GlyphCase{"serif_A", flash::GenericFont::Serif, 'A'},
                    GlyphCase{"typewriter_A", flash::GenericFont::Typewriter, 'A'},
                    GlyphCase{"chinese_zhong", flash::GenericFont::Chinese, U'\u4E2D'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemFontHostNames, UnknownFamilyIsNotSubstituted) {
  auto host = vdnative::makeSystemFontHost();
  if (!host) GTEST_SKIP() << "this build or machine has no system font host";
  EXPECT_EQ(host->openFace("no such family veldrin", false, false), nullptr);
}

// A host given font files knows their families and the device names it was told, and none of
// the system's fonts.
TEST(FileFontHost, KnowsOnlyItsFiles) {
  const char* const kFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::ifstream(kFile)) GTEST_SKIP() << kFile << " not present (install fonts-dejavu-core)";
  flash::FontSet set;
  set.files.push_back({"Test Face", kFile});
  set.serif = {"No Such Face", "test face"};
  std::string err;
  auto host = vdnative::makeFileFontHost(set, &err);
  if (!host && err.find("without FreeType") != std::string::npos) GTEST_SKIP() << err;
  ASSERT_NE(host, nullptr) << err;
  auto face = host->openFace("TEST FACE", false, false);
  ASSERT_NE(face, nullptr);
  flash::HostGlyph g;
  EXPECT_TRUE(face->glyph('A', g));
  EXPECT_FALSE(g.outline.steps.empty());
  EXPECT_NE(host->openGeneric(flash::GenericFont::Serif, false, false), nullptr);
  EXPECT_NE(host->openGeneric(flash::GenericFont::Sans, true, false), nullptr);  // the fallback
  EXPECT_EQ(host->openFace("Arial", false, false), nullptr);
  EXPECT_EQ(host->openGeneric(flash::GenericFont::Chinese, false, false), nullptr);
}

TEST(FileFontHost, UnreadableFileIsAnError) {
  flash::FontSet set;
  set.files.push_back({"Gone", "/nonexistent/veldrin-font.ttf"});
  std::string err;
  EXPECT_EQ(vdnative::makeFileFontHost(set, &err), nullptr);
  EXPECT_FALSE(err.empty());
}

}  // namespace
