// MP3 through Debian's libmpg123 on a tone that lame encodes at test time: the frequency and
// the length heard, as an event sound and as the stream that drives the timeline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Mp3Fixtures.h"
#include "flash/Player.h"

#ifdef VELDRIN_HAVE_MPG123
#include "native/Mp3DecoderMpg123.h"
#endif

using namespace audiotest;

namespace {

// Encodes `seconds` of `hz` (mono, 44.1 kHz) with lame; empty when lame is not installed.
Bytes lameTone(double hz, double seconds) {
  // mkdtemp fills in the XXXXXX in place, so the template must be a writable array; if it fails,
  // the result is empty, the same as when lame is absent.
  char dir[] = "/tmp/vdaudioXXXXXX";
  if (!mkdtemp(dir)) return {};
  std::string raw = std::string(dir) + "/tone.raw", mp3 = std::string(dir) + "/tone.mp3";
  {
    // The raw file holds signed 16-bit little-endian mono at 44.1 kHz, which is exactly what
    // lame's -r flags declare.
    Bytes pcm = le16(tone(hz, 44100, (size_t)(44100 * seconds), 1, 12000));
    std::ofstream(raw, std::ios::binary)
        .write((const char*)pcm.data(), (std::streamsize)pcm.size());
  }
  // Constant 96 kbit/s gives frames of 1152 samples, each 144*96000/44100 = 313 bytes plus
  // padding, which mp3Frames splits.
  std::string cmd =
      "lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m m -b 96 "
      "--cbr -t '" +
      raw + "' '" + mp3 + "' 2>/dev/null";
  Bytes out;
  // On a nonzero exit status, out stays empty.
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream f(mp3, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(f), {});
  }
  // Both files go first, since rmdir removes only an empty directory.
  std::remove(raw.c_str());
  std::remove(mp3.c_str());
  rmdir(dir);
  return out;
}

bool haveLame() { return std::system("command -v lame >/dev/null 2>&1") == 0; }

}  // namespace

TEST(Mp3Mpg123, EventSoundToneAndLength) {
#ifndef VELDRIN_HAVE_MPG123
  GTEST_SKIP() << "built without libmpg123 (install libmpg123-dev)";
#else
  if (!haveLame()) GTEST_SKIP() << "lame is not installed: no MP3 to test with";
  Bytes mp3 = lameTone(880, 1.0);
  // One second is about 38 frames of 1152 samples, so more than 30 shows the split found them.
  ASSERT_GT(mp3Frames(mp3).size(), 30u);
  Mp3DecoderMpg123 codec;
  ManualOutput out;
  flash::Hosts h;
  h.audio = &out;
  h.mp3 = &codec;
  flash::Player p(h);
  swfw::SWFWriter w(6, 2000, 2000, 10);
  // The stated 44100 samples make the sound end after one second.
  w.tag(kDefineSound, mp3DefineSound(1, mp3, 44100, 3, false));
  w.tag(kStartSound, startSound(1));
  w.showFrame();
  w.end();
  ASSERT_TRUE(p.load(w.finish()));
  // Pulling two seconds puts the sound's end inside the capture.
  auto heard = channel(out.pull(2 * 44100), 0);
  // The first 0.1 s is skipped to clear the encoder's delay.
  EXPECT_NEAR(frequency(std::vector<int16_t>(heard.begin() + 4410, heard.begin() + 40000), 44100),
              880, 5);
  // The stated count ends it: one second, give or take the encoder's delay.
  EXPECT_NEAR((double)soundLength(heard), 44100, 1500);
  EXPECT_GT(rms(heard, 10000, 30000), 7000);
#endif
}

TEST(Mp3Mpg123, StreamDrivesTheTimeline) {
#ifndef VELDRIN_HAVE_MPG123
  GTEST_SKIP() << "built without libmpg123 (install libmpg123-dev)";
#else
  if (!haveLame()) GTEST_SKIP() << "lame is not installed: no MP3 to test with";
  Bytes mp3 = lameTone(660, 3.0);
  // At 10 fps, block k ends at (k+1)*4410 samples, so most blocks hold three or four MP3 frames.
  auto blocks = mp3Blocks(mp3, 10, 44100);
  Mp3DecoderMpg123 codec;
  ManualOutput out;
  flash::Hosts h;
  h.audio = &out;
  h.mp3 = &codec;
  flash::Player p(h);
  swfw::SWFWriter w(6, 2000, 2000, 10);
  w.tag(kStreamHead2, streamHead(formatByte(2, 3, true, false), 4410));
  for (auto& b : blocks) {
    w.tag(kStreamBlock, b);
    w.showFrame();
  }
  for (int i = 0; i < 5; ++i) w.showFrame();
  w.end();
  ASSERT_TRUE(p.load(w.finish()));
  std::vector<int16_t> all;
  // Each pull of 4410 output frames is one movie frame, so each tick must advance exactly one
  // frame.
  for (int i = 0; i < 20; ++i) {
    auto s = channel(out.pull(4410), 0);
    all.insert(all.end(), s.begin(), s.end());
    p.Tick();
    EXPECT_EQ(p.FrameNum(), i + 1);
  }
  EXPECT_NEAR(frequency(std::vector<int16_t>(all.begin() + 4410, all.end()), 44100), 660, 5);
  EXPECT_GT(rms(all, 4410, all.size()), 7000) << "no gaps between blocks";
#endif
}
