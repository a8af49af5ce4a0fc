// Where frames drawn on several threads are cut into bands: every row in exactly one band,
// no band thinner than asked, and cuts that follow the time the rows took.
#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
