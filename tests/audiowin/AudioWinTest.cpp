// The control's sound on Windows: ACM MP3 on a tone lame encoded at build time, the wave-out
// device with or without a sound card, and a movie with sound playing in the control.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "AudioFixtures.h"
#include "Fixtures.h"
#include "Mp3Fixtures.h"
#include "SWFlash.h"
#include "SoundOut.h"
#include "ToneMp3.h"
#include "flash/Player.h"

using namespace audiotest;

namespace {

// Counts what the device pulls; fills a 1 kHz tone so a capture could hear it.
struct CountingSource : flash::AudioSource {
  std::atomic<size_t> frames{0};
  void render(int16_t* out, size_t n) override {
    for (size_t i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = 0;
    frames += n;
  }
};

Bytes pcmStreamMovie(int frames) {
  swfw::SWFWriter w(6, 2000, 2000, 10);
  w.tag(kStreamHead2, streamHead(formatByte(3, 2, true, false), 2205));
  for (int f = 0; f < frames; ++f) {
    w.tag(kStreamBlock, le16(tone(500, 22050, 2205, 1, 8000, f * 2205.0)));
    w.showFrame();
  }
  w.end();
  return w.finish();
}

}  // namespace

TEST(AcmMp3, DecodesAToneInBlocks) {
  if (kToneMp3.empty()) GTEST_SKIP() << "lame was not installed when this test was built";
  AcmMp3Codec codec;
  auto stream = codec.open(44100, 1);
  ASSERT_TRUE(stream) << "the system's ACM MP3 decoder did not open";
  std::vector<int16_t> pcm;
  // Odd slices: frames cut anywhere must wait for their rest.
  for (size_t at = 0; at < kToneMp3.size(); at += 777)
    stream->decode(
        std::span<const uint8_t>(kToneMp3).subspan(at, std::min<size_t>(777, kToneMp3.size() - at)),
        pcm);
  ASSERT_GT(pcm.size(), 30000u);
  EXPECT_NEAR(frequency(std::vector<int16_t>(pcm.begin() + 4000, pcm.begin() + 30000), 44100), 660,
              5);
  EXPECT_NEAR((double)pcm.size(), 44100, 3000) << "one second, give or take the codec's delay";
  EXPECT_FALSE(codec.open(44100, 3)) << "three channels are refused, not guessed";
}

TEST(AcmMp3, StreamDrivesTheTimeline) {
  if (kToneMp3.empty()) GTEST_SKIP() << "lame was not installed when this test was built";
  auto blocks = mp3Blocks(kToneMp3, 10, 44100);
  swfw::SWFWriter w(6, 2000, 2000, 10);
  w.tag(kStreamHead2, streamHead(formatByte(2, 3, true, false), 4410));
  for (auto& b : blocks) {
    w.tag(kStreamBlock, b);
    w.showFrame();
  }
  w.end();
  AcmMp3Codec codec;
  ManualOutput out;
  flash::Hosts h;
  h.audio = &out;
  h.mp3 = &codec;
  flash::Player p(h);
  ASSERT_TRUE(p.load(w.finish()));
  std::vector<int16_t> heard;
  for (int i = 0; i < 8; ++i) {
    auto s = channel(out.pull(4410), 0);
    heard.insert(heard.end(), s.begin(), s.end());
    p.Tick();
    EXPECT_EQ(p.FrameNum(), i + 1);
  }
  EXPECT_NEAR(frequency(std::vector<int16_t>(heard.begin() + 4410, heard.end()), 44100), 660, 5);
  EXPECT_GT(rms(heard, 4410, heard.size()), 7000) << "no gaps between blocks";
}

TEST(WaveOut, WithOrWithoutADevice) {
  WaveOutDevice device;
  CountingSource src;
  if (waveOutGetNumDevs() == 0) {
    // No sound card (these test machines, Wine without a driver): refused, quietly.
    EXPECT_FALSE(device.attach(&src));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.latencyFrames(), 0u);
    device.detach(&src);
    GTEST_SKIP() << "no wave-out device here: checked only that nothing fails without one";
  }
  ASSERT_TRUE(device.attach(&src));
  // The device thread pulls on its own, whatever this thread does.
  Sleep(400);
  EXPECT_GT(src.frames.load(), 44100u / 4);
  EXPECT_LE(device.latencyFrames(), WaveOutDevice::kBlockFrames * WaveOutDevice::kBlocks);
  device.detach(&src);
  size_t after = src.frames;
  Sleep(200);
  EXPECT_EQ(src.frames.load(), after) << "nothing is pulled from a detached source";
}

TEST(SWFlashSound, AMovieWithSoundPlaysInTheControl) {
  // With a device the sound sets the pace, without one the clock does: frames advance
  // either way and nothing fails.
  ui::TFormPtr<fixtures::FlashForm> f = ui::CreateForm<fixtures::FlashForm>();
  fixtures::TempFile movie(pcmStreamMovie(50));
  f->Load(movie.Path());
  ASSERT_EQ(f->flash->TotalFrames(), 50);
  fixtures::PumpUntil([&] { return f->flash->FrameNum() >= 8; }, 3000);
  EXPECT_GE(f->flash->FrameNum(), 8);
  f->flash->StopPlay();
  int at = f->flash->FrameNum();
  fixtures::PumpFor(300);
  EXPECT_EQ(f->flash->FrameNum(), at);
  f->flash->GotoFrame(30);
  f->flash->Play();
  fixtures::PumpUntil([&] { return f->flash->FrameNum() >= 33; }, 3000);
  EXPECT_GE(f->flash->FrameNum(), 33);
}

namespace {

// A lambda cannot be a callback on 32-bit Windows: it has the default calling convention, not
// CALLBACK's.
BOOL CALLBACK ConfirmDialog(HWND w, LPARAM) {
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  if (wcscmp(cls, L"#32770") == 0) PostMessageW(w, WM_COMMAND, IDOK, 0);
  return TRUE;
}

// Closes whatever modal window or menu this thread shows, from a timer inside its loop.
void CALLBACK CloseModal(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  EndMenu();
  EnumThreadWindows(GetCurrentThreadId(), ConfirmDialog, 0);
}

double mean(const std::vector<int16_t>& m, size_t from, size_t to) {
  double s = 0;
  for (size_t i = from; i < to; ++i) s += m[i];
  return s / (double)(to - from);
}

}  // namespace

// Run by the audiowin_capture test with a capturing ALSA device (see this folder's
// CMakeLists.txt): an MP3 stream (1 s of 440 Hz, then 880 Hz) and an event sound (a step of
// +6000 for 0.3 s from frame 5) play in the control while the window shows a menu and a
// dialog; the capture has the tones and the step at their times and no gap.
TEST(Capture, MovieSoundThroughTheDeviceWhileTheWindowIsBusy) {
  const char* capture = std::getenv("VELDRIN_AUDIO_CAPTURE");
  if (!capture || !*capture)
    GTEST_SKIP() << "needs the capturing device of the audiowin_capture test";
  if (kTwoToneMp3.empty()) GTEST_SKIP() << "lame was not installed when this test was built";
  ASSERT_GT(waveOutGetNumDevs(), 0u) << "Wine does not see the capturing device";

  swfw::SWFWriter w(6, 2000, 2000, 10);
  w.tag(kDefineSound, defineSound(1, formatByte(3, 3, true, false), 13230,
                                  le16(std::vector<int16_t>(13230, 6000))));
  w.tag(kStreamHead2, streamHead(formatByte(2, 3, true, false), 4410));
  auto blocks = mp3Blocks(kTwoToneMp3, 10, 44100);
  for (size_t f = 0; f < blocks.size() + 10; ++f) {
    if (f < blocks.size()) w.tag(kStreamBlock, blocks[f]);
    if (f == 5) w.tag(kStartSound, startSound(1));
    if (f == blocks.size() + 9) w.tag(12, Bytes{0x07, 0x00});  // stop: no second round
    w.showFrame();
  }
  w.end();
  fixtures::TempFile movie(w.finish());
  {
    ui::TFormPtr<fixtures::FlashForm> f = ui::CreateForm<fixtures::FlashForm>();
    f->Load(movie.Path());
    fixtures::PumpFor(700);
    // A menu, modal, for 300 ms.
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"item");
    SetTimer(nullptr, 0, 300, CloseModal);
    TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, f->Handle(), nullptr);
    DestroyMenu(menu);
    fixtures::PumpFor(200);
    // A dialog, modal, for 300 ms.
    SetTimer(nullptr, 0, 300, CloseModal);
    MessageBoxW(f->Handle(), L"busy", L"test", MB_OK);
    fixtures::PumpFor(1800);
  }  // the form and its device close: the capture is complete

  std::string path = capture;
  if (path[0] == '/') path = "Z:" + path;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no capture at " << path;
  Bytes raw(std::istreambuf_iterator<char>(in), {});
  std::vector<int16_t> st;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) st.push_back((int16_t)(raw[i] | raw[i + 1] << 8));
  auto left = channel(st, 0);
  size_t t0 = 0;
  while (t0 < left.size() && std::abs(left[t0]) < 1000) ++t0;
  ASSERT_LT(t0 + 2 * 44100, left.size()) << "less than two seconds of sound were captured";
  auto at = [&](double s) { return t0 + (size_t)(s * 44100); };
  auto span = [&](double a, double b) {
    return std::vector<int16_t>(left.begin() + (ptrdiff_t)at(a), left.begin() + (ptrdiff_t)at(b));
  };
  EXPECT_NEAR(frequency(span(0.1, 0.45), 44100), 440, 8) << "first tone";
  EXPECT_NEAR(frequency(span(1.2, 1.8), 44100), 880, 12) << "second tone";
  // The event sound: the 10 ms windows whose mean carries its step. It starts when the
  // timeline reaches frame 5 (0.5 s into the stream; a busy machine may draw that frame a
  // little late) and lasts 0.3 s.
  double first = -1, last = -1;
  for (double s = 0; s < 1.9; s += 0.01)
    if (mean(left, at(s), at(s + 0.01)) > 3000) {
      if (first < 0) first = s;
      last = s;
    }
  EXPECT_GE(first, 0.4) << "the event sound from frame 5";
  EXPECT_LE(first, 0.8) << "the event sound from frame 5";
  EXPECT_NEAR(last + 0.01 - first, 0.3, 0.03) << "its length";
  // No gap: every 10 ms of the stream carries sound, menu and dialog included.
  for (double s = 0.02; s < 1.9; s += 0.01)
    ASSERT_GT(rms(span(s, s + 0.01)), 3000) << "a gap at " << s << " s";
}
