// Where frames drawn on several threads are cut into bands: every row in exactly one band,
// no band thinner than asked, and cuts that follow the time the rows took.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "flash/render/DrawList.h"
#include "flash/render/RenderPool.h"

using flash::BandSplit;

namespace {

// The bands of a plan, checked to tile rows y0..y1 in order, each at least minRows tall.
std::vector<int> planned(BandSplit& split, int y0, int y1, int threads, int minRows) {
  const int bands = split.plan(y0, y1, threads, minRows);
  std::vector<int> cuts{split.top(0)};
  for (int i = 0; i < bands; ++i) {
    EXPECT_EQ(split.top(i), cuts.back());
    EXPECT_GE(split.bottom(i) - split.top(i), bands > 1 ? minRows : 0) << "band " << i;
    cuts.push_back(split.bottom(i));
  }
  EXPECT_EQ(cuts.front(), y0);
  EXPECT_EQ(cuts.back(), y1);
  return cuts;
}

TEST(BandSplit, EqualBandsUntilTimed) {
  BandSplit split;
  EXPECT_EQ(planned(split, 10, 410, 2, 32), (std::vector<int>{10, 110, 210, 310, 410}));
  EXPECT_EQ(planned(split, 0, 100, 1, 32), (std::vector<int>{0, 100}));
  // Too few rows for two bands per thread.
  EXPECT_EQ(planned(split, 0, 70, 2, 32).size(), 3u);
}

TEST(BandSplit, CutsMoveTowardsTheRowsThatTookLonger) {
  BandSplit split;
  planned(split, 0, 400, 2, 32);
  // All the drawing lies in the top quarter.
  const double times[] = {4.0, 0.1, 0.1, 0.1};
  for (int i = 0; i < 4; ++i) split.took(i, times[i]);
  split.learn();
  std::vector<int> cuts = planned(split, 0, 400, 2, 32);
  ASSERT_EQ(cuts.size(), 3u);  // one band per thread once timed
  EXPECT_LT(cuts[1], 100);
  EXPECT_GE(cuts[1], 32);
  // Equal times from then on pull the cut back towards the middle, frame by frame.
  int last = cuts[1];
  for (int frame = 0; frame < 20; ++frame) {
    split.took(0, 1.0 * (cuts[1] - cuts[0]));
    split.took(1, 1.0 * (cuts[2] - cuts[1]));
    split.learn();
    cuts = planned(split, 0, 400, 2, 32);
    EXPECT_GE(cuts[1], last);
    last = cuts[1];
  }
  EXPECT_NEAR(cuts[1], 200, 20);
}

TEST(BandSplit, OtherRowsOrAnUntimedBandStartAfresh) {
  BandSplit split;
  planned(split, 0, 400, 2, 32);
  for (int i = 0; i < 4; ++i) split.took(i, i == 0 ? 4.0 : 0.1);
  split.learn();
  // A different clip learns nothing from the frame before.
  EXPECT_EQ(planned(split, 0, 200, 2, 32).size(), 5u);
  for (int i = 0; i < 4; ++i) split.took(i, 1.0);
  split.learn();
  EXPECT_EQ(planned(split, 0, 200, 2, 32).size(), 3u);
  // A band that never reported (its job failed) leaves nothing learnt.
  split.took(0, 1.0);
  split.learn();
  EXPECT_EQ(planned(split, 0, 200, 2, 32).size(), 5u);
}

// A frame known before it is drawn is cut by the estimate at once, one band per thread,
// and what its bands took teaches nothing; an estimate of nothing falls back to timing.
TEST(BandSplit, CutsByAnEstimateWithoutLearning) {
  BandSplit split;
  std::vector<double> cost(400, 0.0);
  for (int y = 0; y < 100; ++y) cost[y] = 5;
  for (int y = 100; y < 400; ++y) cost[y] = 1;
  const int bands = split.plan(0, 400, 2, 32, cost);
  ASSERT_EQ(bands, 2);
  EXPECT_EQ(split.top(0), 0);
  EXPECT_EQ(split.bottom(0), 80);  // 400 of the 800 in all
  EXPECT_EQ(split.bottom(1), 400);
  split.took(0, 10.0);
  split.took(1, 0.1);
  split.learn();
  EXPECT_EQ(planned(split, 0, 400, 2, 32), (std::vector<int>{0, 100, 200, 300, 400}));
  // All the cost in a few rows still leaves every band its minimum.
  std::vector<double> spike(400, 0.0);
  spike[5] = 1;
  ASSERT_EQ(split.plan(0, 400, 3, 32, spike), 3);
  for (int i = 0; i < 3; ++i) EXPECT_GE(split.bottom(i) - split.top(i), 32) << "band " << i;
  EXPECT_EQ(split.bottom(2), 400);
  // Empty, zero or wrongly sized estimates: equal bands, as before anything is timed.
  for (const std::vector<double>& none :
       {std::vector<double>{}, std::vector<double>(400, 0.0), std::vector<double>(10, 1.0)}) {
    EXPECT_EQ(split.plan(0, 400, 2, 32, none), 4);
    EXPECT_EQ(split.bottom(0), 100);
  }
}

TEST(DrawList, RowCostsFollowTheShapesButNotTheMasks) {
  flash::ShapeDef square;
  square.bounds = {0, 20 * 100, 0, 20 * 50};  // 100 x 50 pixels at the origin
  const flash::Matrix toPixels{1.f / 20, 0, 0, 1.f / 20, 0, 0};
  flash::DrawList list;
  flash::Matrix at = toPixels;
  at.ty = 200;  // rows 200..249
  list.drawShape(square, at, {});
  list.beginMask();
  list.drawShape(square, toPixels, {});  // rows 0..49, but only a mask
  list.endMask();
  at.tx = -1e30f;  // beside the columns
  list.drawShape(square, at, {});
  std::vector<double> cost;
  list.rowCosts(0, 640, 0, 480, cost);
  ASSERT_EQ(cost.size(), 480u);
  for (int y : {0, 49, 199, 250, 479}) EXPECT_EQ(cost[y], 0.0) << "row " << y;
  for (int y : {200, 249}) EXPECT_GT(cost[y], 100.0) << "row " << y;
  EXPECT_EQ(cost[200], cost[249]);
  // Broken bounds count everywhere rather than nowhere.
  at = toPixels;
  at.a = NAN;
  list.drawShape(square, at, {});
  list.rowCosts(0, 640, 0, 480, cost);
  EXPECT_GT(cost[0], 0.0);
  EXPECT_GT(cost[479], 0.0);
}

}  // namespace
