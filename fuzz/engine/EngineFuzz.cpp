// Fuzz entry: any bytes go through Player::load; what loads is played for three frames,
// drawn at a small size at each quality and clicked at a few points, so parser, timeline,
// rasterizer, buttons and actions all see the mutated data. The contract under test: no crash, no hang, no unbounded memory.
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
  // A click sweep across the stage reaches buttons, their actions and the frames they go to.
  for (int i = 0; i < 4; ++i) {
    const flash::PointF at = player.WindowToStage(kW * i / 4, kH * i / 4, kW, kH, flash::View{});
    player.MouseMove(at);
    player.MouseDown(at);
    player.MouseUp(at);
    player.CharInput('a' + i);
  }
  player.KeyDown(flash::Key::Enter);
  player.MouseLeave();
  player.Tick();
  return 0;
}
