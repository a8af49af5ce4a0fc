// A movie whose stream blocks carry a different tone per frame, played on a fake device
// clock: the frame shown and the tone heard agree through playing, seeking, pausing and
// resuming, and the pace holds over minutes.
#include <gtest/gtest.h>

#include "AudioFixtures.h"
#include "flash/Player.h"

using namespace audiotest;

namespace {

constexpr int kFps = 10;
constexpr int kFrames = 40;
constexpr double kRate = 22050;
constexpr size_t kBlock = 2205;                       // source samples per frame
constexpr size_t kFrameOut = flash::kMixRate / kFps;  // output frames per movie frame

double toneOf(int frame) { return 400 + 100 * (frame % 8); }

// Which frame's tone a stretch of output carries (-1: silence or none recognised).
int frameOfTone(const std::vector<int16_t>& stereo) {
  auto m = channel(stereo, 0);
  if (rms(m) < 1000) return -1;
  double f = frequency(m, flash::kMixRate);
  int k = (int)std::lround((f - 400) / 100);
  return k >= 0 && k < 8 && std::abs(f - toneOf(k)) < 20 ? k : -1;
}

Bytes streamMovie(int streamFrom = 0) {
  swfw::SWFWriter w(6, 2000, 2000, kFps);
  w.tag(kStreamHead2, streamHead(formatByte(3, 2, true, false), kBlock));
  for (int f = 0; f < kFrames; ++f) {
    if (f >= streamFrom)
      w.tag(kStreamBlock, le16(tone(toneOf(f), kRate, kBlock, 1, 12000, (double)f * kBlock)));
    w.showFrame();
  }
  w.end();
  return w.finish();
}

struct Rig {
  ManualOutput out;
  flash::Player player;
  explicit Rig(const Bytes& movie) : player(hosts()) {
    std::string err;
    EXPECT_TRUE(player.load(movie, &err)) << err;
  }
  flash::Hosts hosts() {
    flash::Hosts h;
    h.audio = &out;
    return h;
  }
  // The device plays `frames`; then the host's timer fires once.
  std::vector<int16_t> play(size_t frames) {
    auto heard = out.pull(frames);
    player.Tick();
    return heard;
  }
};

// The tone in the last movie frame's worth of `heard` agrees with the frame shown.
void expectInStep(Rig& rig, const std::vector<int16_t>& heard, const char* what) {
  std::vector<int16_t> tail(heard.end() - (ptrdiff_t)std::min(heard.size(), kFrameOut),
                            heard.end());
  // The last quarter frame is one tone (the block boundary may fall in the tail).
  std::vector<int16_t> last(tail.end() - (ptrdiff_t)(kFrameOut / 2), tail.end());
  int toneFrame = frameOfTone(last);
  ASSERT_GE(toneFrame, 0) << what;
  int shown = rig.player.FrameNum() % 8;
  int diff = (shown - toneFrame + 8) % 8;
  EXPECT_TRUE(diff <= 1 || diff == 7) << what << ": frame " << rig.player.FrameNum()
                                      << " shown, tone of frame " << toneFrame << " heard";
}

}  // namespace

TEST(StreamSync, FramesFollowTheSound) {
  Rig rig(streamMovie());
  EXPECT_TRUE(rig.player.SoundLive());
  EXPECT_EQ(rig.player.FrameNum(), 0);
  // The timer may fire early: the movie waits for the sound.
  rig.play(kFrameOut / 4);
  EXPECT_EQ(rig.player.FrameNum(), 0);
  for (int i = 0; i < 12; ++i) expectInStep(rig, rig.play(kFrameOut), "steady");
  EXPECT_EQ(rig.player.FrameNum(), 12);
  // Drawing that cannot keep up: three frames of sound pass before the next tick, and the
  // movie catches up at once instead of falling behind the sound.
  expectInStep(rig, rig.play(3 * kFrameOut), "after a stall");
  EXPECT_EQ(rig.player.FrameNum(), 15);
}

TEST(StreamSync, SeekPauseAndResumeRestartTheStream) {
  Rig rig(streamMovie());
  for (int i = 0; i < 5; ++i) rig.play(kFrameOut);
  // Seek: the movie stops at the frame and the stream stops with it.
  rig.player.GotoFrame(21);
  EXPECT_EQ(frameOfTone(rig.play(kFrameOut)), -1) << "silent while stopped";
  EXPECT_EQ(rig.player.FrameNum(), 21);
  rig.player.Play();
  for (int i = 0; i < 4; ++i) expectInStep(rig, rig.play(kFrameOut), "after seek and play");
  EXPECT_EQ(rig.player.FrameNum(), 25);
  // Pause and resume.
  rig.player.StopPlay();
  EXPECT_EQ(frameOfTone(rig.play(kFrameOut)), -1);
  EXPECT_EQ(rig.player.FrameNum(), 25);
  rig.player.Play();
  auto heard = rig.play(kFrameOut);
  expectInStep(rig, heard, "resumed");
  EXPECT_EQ(rig.player.FrameNum(), 26);
  // Back and Forward step and stop; Rewind too.
  rig.player.Back();
  EXPECT_EQ(frameOfTone(rig.play(kFrameOut)), -1);
  rig.player.Rewind();
  rig.player.Play();
  for (int i = 0; i < 3; ++i) expectInStep(rig, rig.play(kFrameOut), "after rewind");
  EXPECT_EQ(rig.player.FrameNum(), 3);
}

TEST(StreamSync, LoopsRestartTheStreamAtTheTop) {
  Rig rig(streamMovie());
  for (int i = 0; i < kFrames + 6; ++i) {
    auto heard = rig.play(kFrameOut);
    if (i < kFrames - 2 || i > kFrames + 1) expectInStep(rig, heard, "across the loop");
  }
  EXPECT_GE(rig.player.FrameNum(), 4);
  EXPECT_LE(rig.player.FrameNum(), 7);
}

TEST(StreamSync, NoDriftOverMinutes) {
  // Device blocks that do not divide a frame: 1000 frames per pull for almost five minutes, with
  // the latency the device reports.
  swfw::SWFWriter w(6, 2000, 2000, kFps);
  w.tag(kStreamHead2, streamHead(formatByte(3, 1, true, false), 1102));
  const int frames = 3000;
  for (int f = 0; f < frames; ++f) {
    w.tag(kStreamBlock, le16(std::vector<int16_t>(f % 2 ? 1103 : 1102, 1000)));
    w.showFrame();
  }
  w.end();
  Rig rig(w.finish());
  rig.out.latency = 2048;
  uint64_t pulled = 0;
  while (pulled < 295ull * flash::kMixRate) {
    rig.out.pull(1000);
    pulled += 1000;
    rig.player.Tick();
    int expected =
        pulled > rig.out.latency ? (int)((pulled - rig.out.latency) * kFps / flash::kMixRate) : 0;
    ASSERT_NEAR(rig.player.FrameNum(), expected, 1) << "after " << pulled << " frames";
  }
}

TEST(StreamSync, StreamStartingLaterAndNoDevice) {
  // Before the first block the host clock runs the movie; then the sound does.
  Rig rig(streamMovie(5));
  for (int i = 0; i < 5; ++i) rig.player.Tick();
  EXPECT_EQ(rig.player.FrameNum(), 5);
  rig.player.Tick();
  EXPECT_EQ(rig.player.FrameNum(), 5) << "waits for the stream started at frame 5";
  expectInStep(rig, rig.play(kFrameOut), "stream from frame 5");

  ManualOutput none;
  none.available = false;
  flash::Hosts h;
  h.audio = &none;
  flash::Player silent(h);
  ASSERT_TRUE(silent.load(streamMovie()));
  for (int i = 0; i < 7; ++i) silent.Tick();
  EXPECT_EQ(silent.FrameNum(), 7) << "no device: one frame per tick";
}
