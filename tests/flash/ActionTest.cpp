// The action runner: SWF 3 actions on frames, targets, the host seams, hostile streams.
#include <gtest/gtest.h>

#include <regex>

#include "ActionWriter.h"
#include "HostFakes.h"
#include "flash/Player.h"

using namespace flash;
using namespace swftest;

namespace {

// Five frames of a rectangle, "L3" labelling frame 3; `first` runs on frame 0.
Bytes fiveFrames(const std::vector<Bytes>& first, bool end = true) {
  MovieW m;
  m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
  m.add(place({.depth = 1, .character = 1}));
  m.add(tag(12, actions(first, end)));
  m.frame();
  for (int f = 1; f < 5; ++f) {
    if (f == 3) m.add(frameLabel("L3"));
    m.frame();
  }
  return m.build();
}

bool warned(const Player& p, const std::string& part) {
  for (auto& w : p.warnings())
    if (w.find(part) != std::string::npos) return true;
  return false;
}

// The frame a sprite instance named `name` shows, from the display-list dump.
int spriteFrame(const Player& p, const std::string& name) {
  std::smatch m;
  std::string dump = p.DisplayListForTest(3);
  std::regex re("name=" + name + " frame=(\\d+)");
  return std::regex_search(dump, m, re) ? std::stoi(m[1]) : -1;
}

struct FrameCase {
  const char* name;
  std::vector<Bytes> code;
  int frame;
  bool playing;
  std::vector<std::string> calls = {};
};

}  // namespace

TEST(Actions, EachActionOnTheFirstFrame) {
  const FrameCase cases[] = {
      {"nothing", {}, 0, true},
      {"stop", {aStop}, 0, false},
      {"stop then play", {aStop, aPlay}, 0, true},
      {"next frame stops there", {aNextFrame}, 1, false},
      {"next, next, previous", {aNextFrame, aNextFrame, aPrevFrame}, 1, false},
      {"previous on the first frame", {aPrevFrame}, 0, false},
      {"goto frame stops", {aGotoFrame(3)}, 3, false},
      {"goto and play", {aGotoFrame(3), aPlay}, 3, true},
      {"goto past the end clamps", {aGotoFrame(99)}, 4, false},
      {"goto label", {aGotoLabel("L3")}, 3, false},
      {"goto label ignores case", {aGotoLabel("l3")}, 3, false},
      {"goto a missing label: no jump", {aGotoLabel("nowhere")}, 0, true},
      {"wait for a loaded frame runs on", {aWaitForFrame(4, 1), aGotoFrame(2)}, 2, false},
      {"wait for a frame past the end skips",
       {aWaitForFrame(5, 1), aGotoFrame(2), aStop},
       0,
       false},
      {"skip count past the end ends the list", {aWaitForFrame(9, 200), aGotoFrame(2)}, 0, true},
      {"unknown actions are skipped by length",
       {action(0x55), action(0xC0, {1, 2, 3}), aStop},
       0,
       false},
      {"action end stops the list", {aEnd, aStop}, 0, true},
      {"toggle quality reaches the host",
       {aToggleQuality, aToggleQuality},
       0,
       true,
       {"quality", "quality"}},
      {"stop sounds goes on", {aStopSounds, aStop}, 0, false},
      {"jump over a stop", {aJump(1), aStop, aNextFrame}, 1, false},
  };
  for (const auto& c : cases) {
    FakeHost host;
    Player p(host.hosts());
    ASSERT_TRUE(p.load(fiveFrames(c.code))) << c.name;
    EXPECT_EQ(p.FrameNum(), c.frame) << c.name;
    EXPECT_EQ(p.IsPlaying(), c.playing) << c.name;
    EXPECT_EQ(host.calls, c.calls) << c.name;
    int before = p.FrameNum();
    p.Tick();
    EXPECT_EQ(p.FrameNum(), c.playing ? before + 1 : before) << c.name << ": after a tick";
  }
}

TEST(Actions, FrameActionsRunOnEveryVisitInOrder) {
  FakeHost host;
  MovieW m;
  m.add(doAction({aGetURL("a", "")}));
  m.add(doAction({aGetURL("b", "")}));
  m.frame();
  m.add(doAction({aGetURL("c", "")}));
  m.frame();
  Player p(host.hosts());
  ASSERT_TRUE(p.load(m.build()));
  p.Tick();
  p.Tick();  // loops back: frame 0's actions run again
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"url a|", "url b|", "url c|", "url a|", "url b|"}));
}

TEST(Actions, ActionsSeeTheFramesDisplayList) {
  // A goto in frame 1 to a frame that places a sprite: the sprite exists for SetTarget in
  // the same list, so the display list was built before the actions ran.
  MovieW m;
  m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
  m.add(sprite(2, 3, {place({.depth = 1, .character = 1}), showFrame(), showFrame(), showFrame()}));
  m.add(place({.depth = 1, .character = 2, .name = std::string("kid")}));
  m.add(doAction({aSetTarget("kid"), aGotoFrame(2)}));
  m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  EXPECT_EQ(spriteFrame(p, "kid"), 2);
}

TEST(Actions, SetTargetActsOnSprites) {
  struct Case {
    const char* name;
    std::vector<Bytes> code;
    int kidFrame, rootFrame;
    bool rootPlaying;
  } cases[] = {
      {"relative name", {aSetTarget("kid"), aGotoFrame(2)}, 2, 0, true},
      {"absolute path, any case", {aSetTarget("/KID"), aGotoFrame(1)}, 1, 0, true},
      {"nested path",
       {aSetTarget("/kid/inner"), aStop, aSetTarget("/kid"), aGotoFrame(2)},
       2,
       0,
       true},
      {"back to the main target",
       {aSetTarget("kid"), aNextFrame, aSetTarget(""), aGotoFrame(3)},
       1,
       3,
       false},
      {"root by slash", {aSetTarget("kid"), aSetTarget("/"), aStop}, 0, 0, false},
      {"a missing target makes actions do nothing",
       {aSetTarget("nobody"), aStop, aNextFrame},
       0,
       0,
       true},
      {"parent of the root names nothing", {aSetTarget(".."), aStop}, 0, 0, true},
  };
  for (const auto& c : cases) {
    MovieW m;
    m.version = 6;  // names match in any case up to SWF 6; from 7 on case counts
    m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
    m.add(sprite(3, 2, {place({.depth = 1, .character = 1}), showFrame(), showFrame()}));
    m.add(sprite(2, 3,
                 {place({.depth = 1, .character = 3, .name = std::string("inner")}), showFrame(),
                  showFrame(), showFrame()}));
    m.add(place({.depth = 1, .character = 2, .name = std::string("kid")}));
    m.add(doAction(c.code));
    m.frame();
    for (int f = 1; f < 5; ++f) m.frame();
    Player p;
    ASSERT_TRUE(p.load(m.build())) << c.name;
    EXPECT_EQ(spriteFrame(p, "kid"), c.kidFrame) << c.name;
    EXPECT_EQ(p.FrameNum(), c.rootFrame) << c.name;
    EXPECT_EQ(p.IsPlaying(), c.rootPlaying) << c.name;
  }
}

TEST(Actions, SpriteActionsTargetTheirOwnTimelineAndTheRootByPath) {
  MovieW m;
  m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
  // The sprite stops itself on its frame 1, and sends the root to frame 2.
  m.add(sprite(2, 3,
               {place({.depth = 1, .character = 1}), showFrame(),
                doAction({aStop, aSetTarget("/"), aGotoFrame(2), aSetTarget(""), aPrevFrame}),
                showFrame(), showFrame()}));
  m.add(place({.depth = 1, .character = 2, .name = std::string("kid")}));
  for (int f = 0; f < 4; ++f) m.frame();
  Player p;
  ASSERT_TRUE(p.load(m.build()));
  p.Tick();  // the root moves to 1; the sprite, made on frame 0, moves to its frame 1
  EXPECT_EQ(p.FrameNum(), 2);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_EQ(spriteFrame(p, "kid"), 0) << "PreviousFrame acted on the sprite again";
}

TEST(Actions, GetURLReachesTheRightSink) {
  struct Case {
    std::string url, target, expect;
  } cases[] = {
      {"FSCommand:quit", "true", "fs quit|true"},
      {"fscommand:fullscreen", "", "fs fullscreen|"},
      {"FSCOMMAND:", "x", "fs |x"},
      {"http://example.com/a?b=c", "_blank", "url http://example.com/a?b=c|_blank"},
      {"FSCommand", "x", "url FSCommand|x"},
      {"mailto:someone", "", "url mailto:someone|"},
  };
  for (const auto& c : cases) {
    FakeHost host;
    Player p(host.hosts());
    ASSERT_TRUE(p.load(fiveFrames({aGetURL(c.url, c.target)})));
    EXPECT_EQ(host.calls, std::vector<std::string>{c.expect}) << c.url;
  }
  Player noHosts;  // null seams drop the calls
  EXPECT_TRUE(noHosts.load(
      fiveFrames({aGetURL("FSCommand:quit", ""), aGetURL("http://x", ""), aToggleQuality, aStop})));
  EXPECT_FALSE(noHosts.IsPlaying());
}

TEST(Actions, HostileStreamsStayBounded) {
  struct Case {
    const char* name;
    Bytes code;
    const char* warning;  // nullptr: none expected
  } cases[] = {
      {"jump to itself", actions({aJump(-5)}), "too many actions"},
      {"jump far back", actions({aStop, aJump(-32768)}), nullptr},
      {"jump far ahead", actions({aJump(32767), aStop}), nullptr},
      {"record longer than the list", Bytes{0x83, 0xFF, 0x00, 'a', 0}, "truncated"},
      {"length cut off", Bytes{0x81, 0x02}, "truncated"},
      {"strings without their end", action(0x83, {'h', 't'}), "malformed"},
      {"short operands", action(0x81, {1}), "malformed"},
  };
  for (const auto& c : cases) {
    MovieW m;
    m.add(tag(12, c.code));
    m.frame();
    m.frame();
    Player p;
    Limits l;
    l.maxActionsPerTick = 5000;
    p.setLimits(l);
    ASSERT_TRUE(p.load(m.build())) << c.name;
    p.Tick();
    p.Tick();
    if (c.warning) {
      EXPECT_TRUE(warned(p, c.warning)) << c.name;
    } else {
      EXPECT_TRUE(p.warnings().empty()) << c.name;
    }
  }
}

TEST(Actions, GotoPingPongBetweenFramesStaysBounded) {
  // Each frame's actions send the timeline to the other frame, whose actions then run.
  MovieW m;
  m.add(defineRect(1, {0, 100, 0, 100}, {255, 0, 0, 255}));
  m.add(place({.depth = 1, .character = 1}));
  m.add(doAction({aGotoFrame(1), aPlay}));
  m.frame();
  m.add(remove(1));
  m.add(doAction({aGotoFrame(0), aPlay}));
  m.frame();
  Player p;
  Limits l;
  l.maxActionsPerTick = 20000;
  p.setLimits(l);
  ASSERT_TRUE(p.load(m.build()));
  for (int i = 0; i < 3; ++i) p.Tick();
  EXPECT_TRUE(warned(p, "too many actions") || warned(p, "too much timeline work"));
  EXPECT_LE(p.DisplayObjectCount(), 1u);
}
