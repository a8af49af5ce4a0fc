// Fuzz entry: any bytes go through Player::load; what loads is played for several frames
// and drawn between ticks at several sizes (tiny, odd, zoomed in and out, now and then a
// full-screen size) and qualities, with pointer and key input in between and jumps around
// the timeline, so parser, timeline, display list, renderer, buttons and actions all see
// the mutated data. The contract under test: no crash, no hang, no unbounded memory.
//
// The custom mutator makes half of the mutations tag-level (see SwfMutator.h) and the rest
// libFuzzer's own byte mutations; the cross-over splices tags of two movies.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "SwfMutator.h"
#include "flash/Player.h"
#include "native/JpegDecoderLibjpeg.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

struct Size {
  int w, h, zoom;
};

// Most inputs draw small; the hash of the input picks one larger or odd size, so every
// input always meets the same plan and crashes reproduce.
constexpr Size kSmall[] = {{64, 48, 0}, {48, 64, 50}, {40, 30, 200}};
constexpr Size kOdd[] = {{1, 1, 0},     {3, 97, 0},   {97, 3, 10},    {160, 120, 25},
                         {200, 150, 0}, {320, 240, 400}, {1280, 720, 0}, {1920, 1080, 0}};

uint32_t hash(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; i += 1 + size / 64) h = (h ^ data[i]) * 16777619u;
  return h ^ uint32_t(size);
}

void draw(flash::Player& player, const Size& s, flash::Quality q, std::vector<uint32_t>& pixels) {
  pixels.assign(size_t(s.w) * size_t(s.h), 0);
  flash::View view;
  view.quality = q;
  view.zoomPercent = s.zoom;
  player.Render(flash::Surface{pixels.data(), s.w, s.h, s.w}, view);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vdnative::JpegDecoderLibjpeg jpeg;
  flash::Player player(flash::Hosts{&jpeg});
  std::string error;
  if (!player.load(std::span<const uint8_t>(data, size), &error)) return 0;
  (void)player.warnings();
  (void)player.FrameLabels();

  const uint32_t h = hash(data, size);
  // Full-screen sizes cost much more than the rest: one input in 32 gets one.
  const Size odd = kOdd[(h >> 3) % ((h & 31) == 0 ? 8 : 6)];
  constexpr flash::Quality kQualities[] = {flash::Quality::High, flash::Quality::Low,
                                           flash::Quality::Medium};
  std::vector<uint32_t> pixels;
  player.Play();
  for (int frame = 0; frame < 6; ++frame) {
    const Size& s = frame == 2 ? odd : kSmall[frame % 3];
    draw(player, s, kQualities[frame % 3], pixels);
    // Input between frames: a sweep of the pointer with a click, and a key.
    const flash::PointF at =
        player.WindowToStage(s.w * frame / 6, s.h * (5 - frame) / 6, s.w, s.h, flash::View{});
    player.MouseMove(at);
    if (frame % 2 == 0) {
      player.MouseDown(at);
      player.MouseUp(at);
    }
    player.CharInput('a' + uint32_t(frame));
    player.KeyDown(frame % 2 ? flash::Key::Enter : flash::Key::Left);
    (void)player.CursorShape();
    player.Tick();
  }
  // The transport: jumps to the last frame, back and forth, and playing on from there.
  player.GotoFrame(player.TotalFrames() - 1);
  draw(player, kSmall[0], flash::Quality::High, pixels);
  player.Back();
  player.Forward();
  player.GotoFrame(int(h % 7));
  player.Play();
  player.MouseLeave();
  player.Tick();
  draw(player, kSmall[1], flash::Quality::Low, pixels);
  player.Rewind();
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  swfmut::Rng rng(seed);
  if (rng.chance(2)) {
    if (auto out = swfmut::mutate(std::span<const uint8_t>(data, size), {}, rng);
        out && !out->empty() && out->size() <= maxSize) {
      std::copy(out->begin(), out->end(), data);
      return out->size();
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* a, size_t sizeA, const uint8_t* b, size_t sizeB,
                                            uint8_t* out, size_t maxOut, unsigned seed) {
  swfmut::Rng rng(seed);
  auto m = swfmut::mutate(std::span<const uint8_t>(a, sizeA), std::span<const uint8_t>(b, sizeB), rng);
  if (!m || m->empty() || m->size() > maxOut) {
    // Not movies: a plain splice of the two.
    const size_t n = std::min(maxOut, sizeA / 2 + sizeB - sizeB / 2);
    std::vector<uint8_t> v(a, a + sizeA / 2);
    v.insert(v.end(), b + sizeB / 2, b + sizeB);
    v.resize(std::min(v.size(), n));
    std::copy(v.begin(), v.end(), out);
    return v.size();
  }
  std::copy(m->begin(), m->end(), out);
  return m->size();
}
