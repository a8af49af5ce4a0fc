// Gradient colour tables built from stops in file order: out-of-order and repeated ratios.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash/raster/Paint.h"

using namespace flash;

namespace {

constexpr RGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kBlack{0, 0, 0, 255};

// One letter per table entry: the stop colour it shows, or '-' for a blend of two.
std::string letters(const std::vector<GradientStop>& stops, int from, int to) {
  FillStyle f;
  f.kind = FillStyle::Kind::LinearGradient;
  f.stops = stops;
  uint32_t t[256];
  EXPECT_TRUE(raster::buildGradientTable(f, {}, t));
  std::string s;
  for (int i = from; i <= to; ++i) {
    switch (t[i]) {
      case 0xFFFF0000: s += 'R'; break;
      case 0xFF00FF00: s += 'G'; break;
      case 0xFF0000FF: s += 'B'; break;
      case 0xFF000000: s += 'K'; break;
      default: s += '-';
    }
  }
  return s;
}

}  // namespace

TEST(GradientTable, StopsInFileOrder) {
  struct Case {
    const char* what;
    std::vector<GradientStop> stops;
    int from, to;
    const char* want;
  } cases[] = {
      {"duplicated end stop shows on the last entry", {{254, kRed}, {0, kBlue}, {0, kGreen}},
       253, 255, "RRB"},
      {"a lower ratio is stepped over at once", {{127, kRed}, {0, kGreen}}, 126, 129, "RRGG"},
      {"a run of equal ratios takes one entry per stop",
       {{6, kRed}, {6, kGreen}, {6, kBlue}, {6, kBlack}, {200, kRed}}, 5, 10, "RRGB--"},
      {"the last of a run starts the next blend", {{0, kRed}, {128, kGreen}, {128, kBlue},
       {255, kBlack}}, 127, 129, "-G-"},
      {"a run at the end ends on its last stop", {{100, kRed}, {250, kGreen}, {250, kBlue},
       {250, kBlack}}, 250, 255, "GBKKKK"},
      {"a stop behind the position blends from its own ratio",
       {{0, kBlack}, {80, kGreen}, {50, kRed}, {100, kBlue}}, 80, 100, "G-------------------B"},
  };
  for (const Case& c : cases) EXPECT_EQ(letters(c.stops, c.from, c.to), c.want) << c.what;
}

TEST(GradientTable, StepOverBlendsWithTheSkippedStopsRatio) {
  // Entries past 80 blend red@50 -> blue@100, so entry 81 is already 62% blue.
  FillStyle f;
  f.kind = FillStyle::Kind::LinearGradient;
  f.stops = {{0, kBlack}, {80, kGreen}, {50, kRed}, {100, kBlue}};
  uint32_t t[256];
  ASSERT_TRUE(raster::buildGradientTable(f, {}, t));
  EXPECT_NEAR((int)(t[81] & 255), 158, 1);
  EXPECT_NEAR((int)(t[81] >> 16 & 255), 97, 1);
}
