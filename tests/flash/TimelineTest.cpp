// Timeline and display list: playing, goto forwards and backwards, sprites, transport.
#include <gtest/gtest.h>

#include <regex>

#include "SwfWriter.h"
#include "flash/Player.h"

using namespace flash;
using namespace swftest;

namespace {

// Six frames exercising place, move (matrix, colour, ratio), replace, remove and re-place.
MovieW busyMovie() {
  MovieW m;
  m.add(defineRect(1, {0, 200, 0, 200}, {255, 0, 0, 255}));
  m.add(defineRect(2, {0, 300, 0, 100}, {0, 255, 0, 255}));
  m.add(defineRect(3, {0, 50, 0, 50}, {0, 0, 255, 255}));
  // 0
  m.add(place({.depth = 1, .character = 1}));
  m.add(place({.depth = 5, .character = 2, .matrix = Matrix::translate(100, 100)}));
  m.frame();
  // 1
  m.add(place({.depth = 1, .move = true, .matrix = Matrix::translate(40, 0)}));
  m.add(place({.depth = 3, .character = 3, .name = std::string("third")}));
  m.frame();
  // 2
  m.add(place({.depth = 5, .move = true, .cxform = CXForm{128, 128, 128, 200, 0, 0, 0, 0}}));
  m.add(remove(3));
  m.frame();
  // 3
  m.add(place({.depth = 1, .character = 3, .move = true}));  // replace, keep the matrix
  m.add(place({.depth = 7, .character = 1, .matrix = Matrix::scale(2, 3)}));
  m.frame();
  // 4
  m.add(remove(7));
  m.add(place({.depth = 3, .character = 2}));
  m.frame();
  // 5
  m.add(place({.depth = 3, .move = true, .ratio = uint16_t(77)}));
  m.add(place({.depth = 9, .character = 1, .clipDepth = uint16_t(20)}));
  m.frame();
  return m;
}

std::vector<std::string> playedStates(const Bytes& movie) {
  Player p;
  EXPECT_TRUE(p.load(movie));
  std::vector<std::string> out;
  for (int i = 0; i < p.TotalFrames(); ++i) {
    EXPECT_EQ(p.FrameNum(), i);
    out.push_back(p.DisplayListForTest(3));
    p.Tick();
  }
  return out;
}

std::string spriteFrames(const std::string& dump) {
  std::string out;
  std::regex re("char=(\\d+) .*? frame=(\\d+)");
  for (std::sregex_iterator it(dump.begin(), dump.end(), re), end; it != end; ++it)
    out += (*it)[1].str() + ":" + (*it)[2].str() + " ";
  return out;
}

}  // namespace

TEST(Timeline, PlayingAdvancesAndLoops) {
  Bytes movie = busyMovie().build();
  Player p;
  ASSERT_TRUE(p.load(movie));
  EXPECT_EQ(p.TotalFrames(), 6);
  std::string first = p.DisplayListForTest();
  for (int i = 0; i < 6; ++i) p.Tick();
  EXPECT_EQ(p.FrameNum(), 0);  // looped
  EXPECT_EQ(p.DisplayListForTest(), first);
}

struct GotoCase {
  int from, to;
};

class GotoEqualsPlaying : public testing::TestWithParam<GotoCase> {};

TEST_P(GotoEqualsPlaying, SameDisplayList) {
  Bytes movie = busyMovie().build();
  static const std::vector<std::string> played = playedStates(busyMovie().build());
  Player p;
  ASSERT_TRUE(p.load(movie));
  p.GotoFrame(GetParam().from);
  EXPECT_EQ(p.DisplayListForTest(3), played[GetParam().from]);
  p.GotoFrame(GetParam().to);
  EXPECT_EQ(p.FrameNum(), GetParam().to);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_EQ(p.DisplayListForTest(3), played[GetParam().to]);
}

INSTANTIATE_TEST_SUITE_P(Cases, GotoEqualsPlaying,
                         testing::Values(GotoCase{0, 5}, GotoCase{0, 3}, GotoCase{5, 0},
                                         GotoCase{5, 2}, GotoCase{4, 1}, GotoCase{2, 4},
                                         GotoCase{3, 3}, GotoCase{1, 0}, GotoCase{5, 4}),
                         [](const auto& info) {
                           return std::to_string(info.param.from) + "_to_" +
                                  std::to_string(info.param.to);
                         });

TEST(Timeline, PlacingOnATakenDepthDoesNothing) {
  MovieW m;
  m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
  m.add(defineRect(2, {0, 100, 0, 100}, {0, 255, 0, 255}));
  m.add(place({.depth = 1, .character = 1, .name = std::string("first")}));
  m.add(place({.depth = 1, .character = 2}));  // ignored: depth 1 is taken
  m.frame();
  // A move cannot rename an object or make it a mask; it can change its looks.
  m.add(place({.depth = 1,
               .move = true,
               .matrix = Matrix::translate(20, 0),
               .name = std::string("second"),
               .clipDepth = uint16_t(5)}));
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  std::string dl = p.DisplayListForTest();
  EXPECT_NE(dl.find("char=1 "), std::string::npos) << dl;
  EXPECT_NE(dl.find("name=first"), std::string::npos) << dl;
  p.Tick();
  dl = p.DisplayListForTest();
  EXPECT_NE(dl.find("m=[1 0 0 1 20 0]"), std::string::npos) << dl;
  EXPECT_NE(dl.find("clip=0 "), std::string::npos) << dl;
  EXPECT_NE(dl.find("name=first"), std::string::npos) << dl;
}

TEST(Timeline, GotoClampsOutOfRange) {
  Player p;
  ASSERT_TRUE(p.load(busyMovie().build()));
  p.GotoFrame(100);
  EXPECT_EQ(p.FrameNum(), 5);
  p.GotoFrame(-4);
  EXPECT_EQ(p.FrameNum(), 0);
}

TEST(Timeline, Transport) {
  Player p;
  ASSERT_TRUE(p.load(busyMovie().build()));
  EXPECT_TRUE(p.IsPlaying());
  p.Tick();
  EXPECT_EQ(p.FrameNum(), 1);
  p.StopPlay();
  p.Tick();
  EXPECT_EQ(p.FrameNum(), 1);
  p.Forward();
  EXPECT_EQ(p.FrameNum(), 2);
  EXPECT_FALSE(p.IsPlaying());
  p.Back();
  p.Back();
  p.Back();  // stays at 0
  EXPECT_EQ(p.FrameNum(), 0);
  p.GotoFrame(5);
  p.Forward();  // stays at the last frame
  EXPECT_EQ(p.FrameNum(), 5);
  p.Play();
  p.Tick();
  EXPECT_EQ(p.FrameNum(), 0);
  p.Tick();
  p.Rewind();
  EXPECT_EQ(p.FrameNum(), 0);
  EXPECT_FALSE(p.IsPlaying());
}

namespace {

// Sprite 10: 3 frames; sprite 11: 2 frames. Each frame moves its child.
void addSprites(MovieW& m) {
  m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
  auto spriteOf = [](uint16_t id, int frames) {
    std::vector<Bytes> tags;
    tags.push_back(place({.depth = 1, .character = 1}));
    tags.push_back(showFrame());
    for (int f = 1; f < frames; ++f) {
      tags.push_back(place({.depth = 1, .move = true, .matrix = Matrix::translate(f * 20.f, 0)}));
      tags.push_back(showFrame());
    }
    tags.push_back(endTag());
    return sprite(id, (uint16_t)frames, tags);
  };
  m.add(spriteOf(10, 3));
  m.add(spriteOf(11, 2));
}

}  // namespace

TEST(Sprites, AdvanceIndependentlyAndLoop) {
  MovieW m;
  addSprites(m);
  m.add(place({.depth = 1, .character = 10}));
  m.add(place({.depth = 2, .character = 11}));
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  EXPECT_EQ(p.TotalFrames(), 1);
  for (int n = 0; n < 7; ++n) {
    EXPECT_EQ(spriteFrames(p.DisplayListForTest(2)),
              "10:" + std::to_string(n % 3) + " 11:" + std::to_string(n % 2) + " ")
        << "tick " << n;
    p.Tick();
  }
}

TEST(Sprites, KeepPlayingWhenTheRootIsStopped) {
  MovieW m;
  addSprites(m);
  m.add(place({.depth = 1, .character = 10}));
  m.frame();
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  p.StopPlay();
  p.Tick();
  p.Tick();
  EXPECT_EQ(p.FrameNum(), 0);
  EXPECT_EQ(spriteFrames(p.DisplayListForTest(2)), "10:2 ");
  // The sprite's child sits where frame 2 of the sprite put it.
  EXPECT_NE(p.DisplayListForTest(2).find("m=[1 0 0 1 40 0]"), std::string::npos);
}

TEST(Sprites, PlacedLaterStartAtTheirFirstFrame) {
  MovieW m;
  addSprites(m);
  m.add(place({.depth = 1, .character = 10}));
  m.frame();
  m.add(place({.depth = 2, .character = 10}));
  m.frame();
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  p.Tick();  // root 1: depth 2 placed now (frame 0), depth 1 advanced to 1
  EXPECT_EQ(spriteFrames(p.DisplayListForTest(2)), "10:1 10:0 ");
  p.Tick();
  EXPECT_EQ(spriteFrames(p.DisplayListForTest(2)), "10:2 10:1 ");
}

TEST(Sprites, GotoBackKeepsInstancesWhosePlacementStays) {
  MovieW m;
  addSprites(m);
  m.add(place({.depth = 1, .character = 10}));
  m.add(place({.depth = 2, .character = 11}));
  m.frame();
  m.add(place({.depth = 1, .move = true, .matrix = Matrix::translate(500, 0)}));
  m.add(remove(2));
  m.add(place({.depth = 2, .character = 10}));  // a new instance
  m.frame();
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  p.Tick();
  p.Tick();  // root frame 2: depth 1 sprite at its frame 2, depth 2 (new 10) at frame 1
  EXPECT_EQ(spriteFrames(p.DisplayListForTest(2)), "10:2 10:1 ");
  p.GotoFrame(0);
  // Depth 1 holds the same character: kept with its own frame, matrix back to frame 0's.
  // Depth 2 holds character 11 again: made anew at its first frame.
  std::string dl = p.DisplayListForTest(2);
  EXPECT_EQ(spriteFrames(dl), "10:2 11:0 ");
  EXPECT_NE(dl.find("depth=1 char=10 m=[1 0 0 1 0 0]"), std::string::npos) << dl;
}

TEST(Sprites, SpriteTimelineGotoWhenLooping) {
  // A sprite whose frame 1 adds a child that frame 0 lacks: looping removes it.
  MovieW m;
  m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
  m.add(sprite(10, 2,
               {place({.depth = 1, .character = 1}), showFrame(),
                place({.depth = 2, .character = 1}), showFrame(), endTag()}));
  m.add(place({.depth = 1, .character = 10}));
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  EXPECT_EQ(p.DisplayObjectCount(), 2u);
  p.Tick();
  EXPECT_EQ(p.DisplayObjectCount(), 3u);
  p.Tick();
  EXPECT_EQ(p.DisplayObjectCount(), 2u);
}

// A move that names another character swaps it only between graphics of one kind: a sprite
// stays the sprite, and a shape does not become a sprite.
TEST(Timeline, MoveWithAnotherCharacterReplacesOnlyLikeGraphics) {
  struct Case {
    uint16_t first, second, shown;
  } cases[] = {{1, 2, 2}, {1, 10, 1}, {10, 1, 10}, {10, 11, 10}};
  for (const Case& c : cases) {
    MovieW m;
    m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
    m.add(defineRect(2, {0, 50, 0, 50}, {0, 0, 255, 255}));
    addSprites(m);
    m.add(place({.depth = 1, .character = c.first}));
    m.frame();
    m.add(place({.depth = 1, .character = c.second, .move = true, .matrix = Matrix::translate(60, 0)}));
    m.frame();
    Player p;
    ASSERT_TRUE(p.load(m.build()));
    p.Tick();
    std::string dl = p.DisplayListForTest(1);
    EXPECT_NE(dl.find("depth=1 char=" + std::to_string(c.shown) + " m=[1 0 0 1 60 0]"), std::string::npos)
        << c.first << " -> " << c.second << ": " << dl;
  }
}
