// Resource budget: each cap skips the object over it with a warning and playing goes on.
#include <gtest/gtest.h>

#include "SwfWriter.h"
#include "flash/Player.h"

using namespace flash;
using namespace swftest;

namespace {

Bytes losslessTag(uint16_t id, int w, int h) {
  Bytes px((size_t)w * h * 4, 0xFF);
  W t;
  t.u16(id).u8(5).u16(w).u16(h).raw(zlib(px));
  return tag(20, t.b);
}

}  // namespace

struct CapCase {
  const char* name;
  void (*limit)(Limits&);
  MovieW (*movie)();
  const char* warning;
  size_t maxObjects;  // display objects allowed after load and ticks
};

class Caps : public testing::TestWithParam<CapCase> {};

TEST_P(Caps, FailCleanly) {
  const auto& c = GetParam();
  Limits limits;
  c.limit(limits);
  Player p;
  p.setLimits(limits);
  std::string err;
  ASSERT_TRUE(p.load(c.movie().build(), &err)) << err;
  for (int i = 0; i < 5; ++i) p.Tick();
  bool found = false;
  for (auto& w : p.warnings()) found |= w.find(c.warning) != std::string::npos;
  EXPECT_TRUE(found) << testing::PrintToString(p.warnings());
  EXPECT_LE(p.DisplayObjectCount(), c.maxObjects);
  p.GotoFrame(0);
  p.Play();
  p.Tick();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Caps,
    testing::Values(
        CapCase{"dictionary", [](Limits& l) { l.maxCharacters = 2; },
                [] {
                  MovieW m;
                  for (uint16_t id = 1; id <= 3; ++id)
                    m.add(defineRect(id, {0, 10, 0, 10}, {0, 0, 0, 255}));
                  m.add(place({.depth = 1, .character = 3}));
                  m.frame();
                  return m;
                },
                "dictionary full", 0},
        CapCase{"edges_per_shape", [](Limits& l) { l.maxEdgesPerShape = 3; },
                [] {
                  MovieW m;
                  m.add(defineRect(1, {0, 10, 0, 10}, {0, 0, 0, 255}));
                  m.add(place({.depth = 1, .character = 1}));
                  m.frame();
                  return m;
                },
                "more edges than the budget", 0},
        CapCase{"bitmap_side", [](Limits& l) { l.maxBitmapSide = 2; },
                [] {
                  MovieW m;
                  m.add(losslessTag(1, 3, 2));
                  m.frame();
                  return m;
                },
                "larger than the budget", 0},
        CapCase{"bitmap_pixels_total", [](Limits& l) { l.maxBitmapPixelsTotal = 10; },
                [] {
                  MovieW m;
                  m.add(losslessTag(1, 2, 2)).add(losslessTag(2, 2, 2)).add(losslessTag(3, 2, 2));
                  m.frame();
                  return m;
                },
                "pixel budget", 0},
        CapCase{"nesting", [](Limits& l) { l.maxNesting = 5; },
                [] {
                  // Sprite 2 places itself: an endless tree without the cap.
                  MovieW m;
                  m.add(sprite(2, 1, {place({.depth = 1, .character = 2}), showFrame(), endTag()}));
                  m.add(place({.depth = 1, .character = 2}));
                  m.frame();
                  return m;
                },
                "nested deeper", 6},
        CapCase{"display_objects", [](Limits& l) { l.maxDisplayObjects = 5; },
                [] {
                  MovieW m;
                  m.add(defineRect(1, {0, 10, 0, 10}, {0, 0, 0, 255}));
                  for (uint16_t d = 1; d <= 10; ++d) m.add(place({.depth = d, .character = 1}));
                  m.frame();
                  return m;
                },
                "more display objects", 5},
        CapCase{"work_per_tick", [](Limits& l) { l.maxTagsPerTick = 4; },
                [] {
                  MovieW m;
                  m.add(defineRect(1, {0, 10, 0, 10}, {0, 0, 0, 255}));
                  for (uint16_t d = 1; d <= 10; ++d) m.add(place({.depth = d, .character = 1}));
                  m.frame();
                  m.frame();
                  return m;
                },
                "too much timeline work", 4},
        CapCase{"tags", [](Limits& l) { l.maxTags = 3; },
                [] {
                  MovieW m;
                  for (uint16_t id = 1; id <= 5; ++id)
                    m.add(defineRect(id, {0, 10, 0, 10}, {0, 0, 0, 255}));
                  m.frame();
                  return m;
                },
                "more tags than the budget", 0},
        CapCase{"frames", [](Limits& l) { l.maxFramesPerTimeline = 2; },
                [] {
                  MovieW m;
                  for (int i = 0; i < 5; ++i) m.frame();
                  return m;
                },
                "more frames than the budget", 0},
        CapCase{"body_size", [](Limits& l) { l.maxBodyBytes = 40; },
                [] {
                  MovieW m;
                  for (uint16_t id = 1; id <= 5; ++id)
                    m.add(defineRect(id, {0, 10, 0, 10}, {0, 0, 0, 255}));
                  m.frame();
                  return m;
                },
                "larger than the budget", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Caps, GlyphBudgetForText) {
  Limits limits;
  limits.maxGlyphsPerText = 2;
  W w;
  w.u16(5).rect({0, 10, 0, 10}).matrix(Matrix{}).u8(1).u8(4);
  w.u8(0x88).u16(1).u16(240).u8(3).ub(0, 5).ub(0, 5).ub(0, 5).align().u8(0);
  MovieW m;
  m.add(tag(11, w.b));
  m.frame();
  Player p;
  p.setLimits(limits);
  ASSERT_TRUE(p.load(m.build()));
  ASSERT_FALSE(p.warnings().empty());
  EXPECT_NE(p.warnings()[0].find("glyphs"), std::string::npos);
}
