// Sound in playing movies on a fake device clock: event sounds with their sound info, the
// voice budget, button sounds, and the stream that sets the timeline's pace.
#include <gtest/gtest.h>

#include "AudioFixtures.h"
#include "flash/Player.h"
#include "flash/audio/Mixer.h"

using namespace audiotest;

namespace {

// Every movie here runs at 10 fps, so one Tick is one frame.
constexpr int kFps = 10;

// `out` is declared before `player`, so it is destroyed after it and outlives the player that may
// hold it as its device.
struct Rig {
  ManualOutput out;
  std::unique_ptr<flash::Player> player;
  explicit Rig(const Bytes& movie, bool device = true) {
    // Set before the player is built, so load sees a device that accepts or refuses attach.
    out.available = device;
    flash::Hosts h;
    h.audio = &out;
    player = std::make_unique<flash::Player>(h);
    std::string err;
    // A failed load is reported with its message but does not stop the test.
    EXPECT_TRUE(player->load(movie, &err)) << err;
  }
};

// A movie of `frames` frames; `frame0` tags go before the first ShowFrame.
Bytes movieWith(const std::vector<std::pair<uint16_t, Bytes>>& defs,
                const std::vector<std::vector<std::pair<uint16_t, Bytes>>>& frames) {
  swfw::SWFWriter w(6, 2000, 2000, kFps);
  // Definitions come before the first frame's tags; each frame ends with its own ShowFrame.
  for (auto& [code, body] : defs) w.tag(code, body);
  for (auto& f : frames) {
    for (auto& [code, body] : f) w.tag(code, body);
    w.showFrame();
  }
  w.end();
  return w.finish();
}

// 44 kHz 16-bit mono, so one stored sample is one output frame and the level equals `value`.
Bytes constantSound(uint16_t id, int16_t value, size_t frames) {
  return defineSound(id, formatByte(3, 3, true, false), (uint32_t)frames,
                     le16(std::vector<int16_t>(frames, value)));
}

}  // namespace

TEST(EventSound, SoundInfoShapesWhatIsHeard) {
  // 0.1 s of 1 kHz at 22 kHz = 4410 output frames.
  auto pcm = le16(tone(1000, 22050, 2205));
  struct Case {
    const char* name;
    Info info;
    size_t length;  // output frames heard
  } cases[] = {
      {"plain", {}, 4410},
      {"three loops", {.loops = 3}, 13230},
      {"in and out points (44.1 kHz units)", {.in = 1000, .out = 3000}, 2000},
      {"loops of the in/out window", {.in = 1000, .out = 3000, .loops = 2}, 4000},
      {"out before in plays nothing", {.in = 3000, .out = 1000}, 0},
  };
  for (const Case& c : cases) {
    Rig rig(movieWith({{kDefineSound, defineSound(1, formatByte(3, 2, true, false), 2205, pcm)}},
                      {{{kStartSound, startSound(1, c.info)}}, {}}));
    // 20000 frames is more than the longest case (13230), so soundLength sees where the sound
    // ends.
    auto left = channel(rig.out.pull(20000), 0);
    EXPECT_NEAR((double)soundLength(left), (double)c.length, 30) << c.name;
    // A silent case has no zero crossings and frequency would return 0.
    if (c.length) {
      EXPECT_NEAR(frequency(left, 44100), 1000, 10) << c.name;
    }
  }
}

TEST(EventSound, EnvelopeAndChannels) {
  // Left fades in over 4410 frames, right is silent throughout.
  Info info{.envelope = {0, 0, 0, 4410, 32768, 0}};
  Rig rig(movieWith({{kDefineSound, constantSound(1, 10000, 44100)}},
                    {{{kStartSound, startSound(1, info)}}}));
  auto st = rig.out.pull(8820);
  auto l = channel(st, 0), r = channel(st, 1);
  EXPECT_LT(rms(l, 0, 100), 300);
  EXPECT_NEAR(rms(l, 2150, 2250), 5000, 200);
  EXPECT_NEAR(rms(l, 5000, 8820), 10000, 50);
  EXPECT_EQ(rms(r), 0);
}

TEST(EventSound, ResamplesEveryRateAndKeepsStereo) {
  struct Case {
    int rateCode;
    double rate;
  } cases[] = {{0, 5512.5}, {1, 11025}, {2, 22050}, {3, 44100}};
  for (const Case& c : cases) {
    // Half a second of 300 Hz left, 700 Hz right.
    size_t n = (size_t)(c.rate / 2);
    auto l = tone(300, c.rate, n), r = tone(700, c.rate, n);
    std::vector<int16_t> st;
    for (size_t i = 0; i < n; ++i) st.push_back(l[i]), st.push_back(r[i]);
    Rig rig(movieWith({{kDefineSound, defineSound(1, formatByte(3, c.rateCode, true, true),
                                                  (uint32_t)n, le16(st))}},
                      {{{kStartSound, startSound(1)}}}));
    auto out = rig.out.pull(44100);
    EXPECT_NEAR(frequency(channel(out, 0), 44100), 300, 3) << c.rate;
    EXPECT_NEAR(frequency(channel(out, 1), 44100), 700, 5) << c.rate;
    EXPECT_NEAR((double)soundLength(channel(out, 0)), 22050, 60) << c.rate;
  }
}

TEST(EventSound, NoMultipleStopAndStopSounds) {
  const int16_t v = 5000;
  // Each call pulls 200 more frames, so it also advances the device clock.
  auto level = [](Rig& rig) { return rms(channel(rig.out.pull(200), 0)); };
  {
    Rig rig(movieWith({{kDefineSound, constantSound(1, v, 44100)}},
                      {{{kStartSound, startSound(1)}},
                       {{kStartSound, startSound(1, {.noMultiple = true})}},
                       {{kStartSound, startSound(1)}},
                       {{kStartSound, startSound(1, {.stop = true})}},
                       {}}));
    // Frame 0 starts the sound at load. The next three Ticks reach frames 1 to 3: the no-multiple
    // start is ignored because the sound is playing, the plain start adds a second voice (2v), and
    // the stop silences both.
    EXPECT_NEAR(level(rig), v, 1);
    rig.player->Tick();
    EXPECT_NEAR(level(rig), v, 1) << "no-multiple while it plays";
    rig.player->Tick();
    EXPECT_NEAR(level(rig), 2 * v, 1) << "a second voice";
    rig.player->Tick();
    EXPECT_EQ(level(rig), 0) << "stop ends every voice of the sound";
  }
  {
    // The StopSounds action (code 0x09) silences everything.
    Rig rig(movieWith({{kDefineSound, constantSound(1, v, 44100)}},
                      {{{kStartSound, startSound(1)}}, {{12, Bytes{0x09, 0x00}}}, {}}));
    EXPECT_NEAR(level(rig), v, 1);
    rig.player->Tick();
    EXPECT_EQ(level(rig), 0);
  }
}

TEST(EventSound, VoiceBudgetDropsTheExcess) {
  std::vector<std::pair<uint16_t, Bytes>> starts;
  for (int i = 0; i < 40; ++i) starts.push_back({kStartSound, startSound(1)});
  // 40 starts of a level-100 sound in one frame; only kMaxVoices voices add up.
  Rig rig(movieWith({{kDefineSound, constantSound(1, 100, 44100)}}, {starts}));
  EXPECT_NEAR(rms(channel(rig.out.pull(100), 0)), 100.0 * flash::audio::Mixer::kMaxVoices, 1);
}

TEST(EventSound, NoDeviceMeansSilentAndTheClockAsBefore) {
  Rig rig(movieWith({{kDefineSound, constantSound(1, 5000, 44100)}},
                    {{{kStartSound, startSound(1)}}, {}, {}}),
          /*device=*/false);
  // attach was refused, so no sound is live; the frame still advances on Tick and pulls stay
  // silent.
  EXPECT_FALSE(rig.player->SoundLive());
  rig.player->Tick();
  EXPECT_EQ(rig.player->FrameNum(), 1);
  EXPECT_EQ(rms(channel(rig.out.pull(100), 0)), 0);
}

TEST(EventSound, DamagedTagsAreSkippedWithAWarning) {
  // The DefineSound body is 2 bytes and the first StartSound body is 1 byte, both too short; sound
  // 7 is never defined.
  Rig rig(movieWith({{kDefineSound, Bytes{1, 0}}},
                    {{{kStartSound, Bytes{1}}, {kStartSound, startSound(7)}}, {}}));
  rig.out.pull(100);
  rig.player->Tick();
  std::string all;
  for (auto& w : rig.player->warnings()) all += w + "\n";
  EXPECT_NE(all.find("damaged DefineSound"), std::string::npos) << all;
  EXPECT_NE(all.find("damaged StartSound"), std::string::npos) << all;
  EXPECT_NE(all.find("sound 7 is not defined"), std::string::npos) << all;
}

TEST(ButtonSound, RollOverAndPressPlayTheirSounds) {
  swfw::ShapeBuilder sb(1);
  int fill = sb.addFill(swfw::Fill::Solid({255, 0, 0}));
  sb.rect(0, 0, 2000, 2000, fill);
  swfw::ByteWriter button;
  button.u16(2).u8(0).u16(0);  // id, flags, no actions
  button.u8(0x0F).u16(1).u16(1).bytes(swfw::Matrix()).bytes(swfw::CXFormAlpha(256, 256, 256, 256));
  button.u8(0);
  swfw::ByteWriter bs;
  // Button 2's sounds in order: none, sound 10 for idle to over, sound 11 for over to down, none.
  bs.u16(2).u16(0).u16(10).bytes(soundInfo({})).u16(11).bytes(soundInfo({})).u16(0);
  Rig rig(movieWith({{(uint16_t)sb.tagCode(), sb.defineShapeBody(1, swfw::Rect(0, 2000, 0, 2000))},
                     {kDefineSound, constantSound(10, 1000, 4410)},
                     {kDefineSound, constantSound(11, 3000, 4410)},
                     {kDefineButton2, button.take()},
                     {kDefineButtonSound, bs.take()}},
                    {{{swfw::kPlaceObject2, [] {
                         swfw::ByteWriter p;
                         // Places character 2, the button, at depth 1.
                         p.u8(0x02).u16(1).u16(2);
                         return p.take();
                       }()}}}));
  // Nothing plays until the pointer moves over the button.
  EXPECT_EQ(rms(channel(rig.out.pull(100), 0)), 0);
  rig.player->MouseMove({1000, 1000});
  EXPECT_NEAR(rms(channel(rig.out.pull(100), 0)), 1000, 1) << "idle to over";
  rig.player->MouseDown({1000, 1000});
  // Sound 10 (1000) is 4410 frames long and still playing when sound 11 (3000) starts, so the two
  // add up to 4000.
  EXPECT_NEAR(rms(channel(rig.out.pull(100), 0)), 4000, 1) << "over to down, on top";
}
