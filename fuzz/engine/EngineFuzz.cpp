// Fuzz entry: any bytes go through Player::load; what loads is played for three frames
// and drawn at a small size at each quality, so parser, timeline and rasterizer all see
// the mutated data. The contract under test: no crash, no hang, no unbounded memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "flash/Player.h"
#include "native/JpegDecoderLibjpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vdnative::JpegDecoderLibjpeg jpeg;
  flash::Player player(flash::Hosts{&jpeg});
  std::string error;
  if (!player.load(std::span<const uint8_t>(data, size), &error)) return 0;
  (void)player.warnings();
  (void)player.FrameLabels();

  constexpr int kW = 64, kH = 48;
  std::array<uint32_t, kW * kH> pixels{};
  const flash::Surface surface{pixels.data(), kW, kH, kW};
  constexpr flash::Quality kQualities[] = {flash::Quality::High, flash::Quality::Low,
                                           flash::Quality::Medium};
  for (flash::Quality q : kQualities) {
    flash::View view;
    view.quality = q;
    player.Render(surface, view);
    player.Tick();
  }
  return 0;
}
