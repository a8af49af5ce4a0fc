// Damaged movies under load and render: each must load partly or fail with a message, and
// whatever loads must tick and draw at several frames, sizes and qualities without a crash
// (the sanitizer builds turn any memory fault into a failure here). The table covers the
// display-list shapes the renderer's layer stack cannot trust (unpaired masks, clip depths
// at or below their own depth, masks that outlive the list, nesting past any budget) and
// the damage files meet (cut short, wrong lengths, broken compression).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "SWFWriter.h"
#include "flash/Player.h"

namespace fs = std::filesystem;
using namespace swfw;

namespace {

constexpr int32_t kW = 200 * 20, kH = 150 * 20;

Bytes TagBytes(uint16_t code, const Bytes& body) {
  ByteWriter w;
  if (body.size() >= 63) w.u16(uint16_t(code << 6 | 63)).u32(uint32_t(body.size()));
  else w.u16(uint16_t(code << 6 | body.size()));
  return w.bytes(body).take();
}

Bytes Square(uint16_t id, int32_t x, int32_t y, int32_t w, int32_t h, Color c) {
  ShapeBuilder s(3);
  const int f = s.addFill(Fill::Solid(c));
  s.rect(x, y, w, h, f);
  return s.defineShapeBody(id, Rect(x, x + w, y, y + h));
}

// PlaceObject2 (or 3 with a blend mode) as bytes, for sprite timelines and odd fields.
Bytes Place(uint16_t depth, int charId, int clipDepth = -1, int blend = -1, const Bytes& matrix = {}) {
  ByteWriter w;
  uint8_t flags = uint8_t((charId >= 0 ? 0x02 : 0) | (!matrix.empty() ? 0x04 : 0) | (clipDepth >= 0 ? 0x40 : 0));
  w.u8(flags);
  if (blend >= 0) w.u8(0x02);
  w.u16(depth);
  if (charId >= 0) w.u16(uint16_t(charId));
  if (!matrix.empty()) w.bytes(matrix);
  if (clipDepth >= 0) w.u16(uint16_t(clipDepth));
  if (blend >= 0) w.u8(uint8_t(blend));
  return TagBytes(blend >= 0 ? 70 : kPlaceObject2, w.take());
}

Bytes Sprite(uint16_t id, const std::vector<Bytes>& frames) {
  ByteWriter w;
  w.u16(id).u16(uint16_t(frames.size()));
  for (const Bytes& f : frames) w.bytes(f).bytes(TagBytes(kShowFrame, {}));
  w.bytes(TagBytes(kEnd, {}));
  return w.take();
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A stage with two squares that do not meet: the left one masks, the right one is masked.
SWFWriter TwoSquares() {
  SWFWriter w(8, kW, kH, 12);
  w.setBackground(255, 255, 255);
  w.tag(kDefineShape3, Square(1, 0, 0, 1000, 3000, {255, 0, 0}));
  w.tag(kDefineShape3, Square(2, 3000, 0, 1000, 3000, {0, 0, 255}));
  w.tag(kDefineShape3, Square(3, 0, 0, 4000, 3000, {0, 128, 0}));
  return w;
}

Bytes Finish(SWFWriter& w, bool compressed = false) {
  w.showFrame();
  w.end();
  return w.finish(compressed);
}

struct Case {
  const char* name;
  std::function<Bytes()> make;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"nested masks that do not meet", [] {
         SWFWriter w = TwoSquares();
         w.placeObject2(1, 1, nullptr, nullptr, -1, false, {}, 10);
         w.placeObject2(2, 2, nullptr, nullptr, -1, false, {}, 9);
         w.placeObject2(3, 3);
         return Finish(w);
       }},
      {"clip depth equal to its own depth", [] {
         SWFWriter w = TwoSquares();
         w.placeObject2(2, 1, nullptr, nullptr, -1, false, {}, 2);
         w.placeObject2(3, 3);
         return Finish(w);
       }},
      {"clip depth below its own depth", [] {
         SWFWriter w = TwoSquares();
         w.placeObject2(5, 1, nullptr, nullptr, -1, false, {}, 1);
         w.placeObject2(6, 2, nullptr, nullptr, -1, false, {}, 3);
         w.placeObject2(7, 3);
         return Finish(w);
       }},
      {"masks that end past the list", [] {
         SWFWriter w = TwoSquares();
         w.placeObject2(1, 1, nullptr, nullptr, -1, false, {}, 65535);
         w.placeObject2(2, 2, nullptr, nullptr, -1, false, {}, 65535);
         w.placeObject2(3, 3);
         return Finish(w);
       }},
      {"hundreds of nested masks", [] {
         SWFWriter w = TwoSquares();
         for (int d = 1; d <= 400; ++d)
           w.placeObject2(uint16_t(d), 1 + d % 2, nullptr, nullptr, -1, false, {}, 65535 - d % 3);
         w.placeObject2(401, 3);
         return Finish(w);
       }},
      {"mask removed and replaced between frames", [] {
         SWFWriter w = TwoSquares();
         w.placeObject2(1, 1, nullptr, nullptr, -1, false, {}, 3);
         w.placeObject2(2, 3);
         w.showFrame();
         w.removeObject2(1);
         w.placeObject2(1, 2, nullptr, nullptr, -1, false, {}, 1);
         w.showFrame();
         w.placeObject2(1, -1, nullptr, nullptr, -1, true, {}, 70);
         return Finish(w);
       }},
      {"masks nested through sprites to the nesting limit", [] {
         SWFWriter w = TwoSquares();
         // Sprite n draws sprite n-1 under a mask of its own: 80 masks deep, past the
         // nesting limit, each clipping everything inside it.
         for (uint16_t id = 10; id < 90; ++id) {
           const int inner = id == 10 ? 2 : id - 1;
           w.tag(kDefineSprite, Sprite(id, {Cat({Place(1, 1 + id % 2, 3), Place(2, inner)})}));
         }
         w.placeObject2(1, 89, nullptr, nullptr, -1, false, {}, 5);
         w.placeObject2(2, 89);
         return Finish(w);
       }},
      {"blend layers inside masks and sprites", [] {
         SWFWriter w = TwoSquares();
         w.tag(kDefineSprite, Sprite(20, {Cat({Place(1, 1, 2), Place(2, 3, -1, 6), Place(3, 2, -1, 11)})}));
         for (uint16_t id = 21; id < 100; ++id)
           w.tag(kDefineSprite, Sprite(id, {Cat({Place(1, id - 1, -1, 2 + id % 13), Place(2, 1, 4)})}));
         w.tag(70, Bytes{0x02, 0x02, 1, 0, 99, 0, 3});  // Layer blend at the root
         w.placeObject2(2, 99, nullptr, nullptr, -1, false, {}, 65535);
         w.placeObject2(3, 99);
         return Finish(w);
       }},
      {"mask of zero size and of a huge scale", [] {
         SWFWriter w = TwoSquares();
         w.tag(kDefineShape3, Square(4, 0, 0, 0, 0, {0, 0, 0}));
         const Bytes huge = Matrix(30000, 0, 0, 30000, 1 << 29, -(1 << 29));
         const Bytes flat = Matrix(0, 0, 0, 0);
         w.placeObject2(1, 4, nullptr, nullptr, -1, false, {}, 10);
         w.placeObject2(2, 1, &huge, nullptr, -1, false, {}, 9);
         w.placeObject2(3, 2, &flat, nullptr, -1, false, {}, 8);
         w.placeObject2(4, 3);
         return Finish(w);
       }},
      {"a sprite that places itself", [] {
         SWFWriter w = TwoSquares();
         w.tag(kDefineSprite, Sprite(30, {Cat({Place(1, 30, 5), Place(2, 30), Place(3, 1)})}));
         w.placeObject2(1, 30);
         return Finish(w);
       }},
      {"one id defined as shape and sprite", [] {
         SWFWriter w = TwoSquares();
         w.tag(kDefineSprite, Sprite(1, {Place(1, 2, 3)}));
         w.placeObject2(1, 1, nullptr, nullptr, -1, false, {}, 2);
         w.placeObject2(2, 3);
         return Finish(w);
       }},
      {"stage of zero and of negative size", [] {
         SWFWriter w(8, 0, -3000, 0);
         w.tag(kDefineShape3, Square(1, 0, 0, 1000, 1000, {255, 0, 0}));
         w.placeObject2(1, 1, nullptr, nullptr, -1, false, {}, 3);
         w.placeObject2(2, 1);
         return Finish(w);
       }},
      {"cut short inside a placement", [] {
         SWFWriter w = TwoSquares();
         w.placeObject2(1, 1, nullptr, nullptr, -1, false, {}, 10);
         w.placeObject2(2, 3);
         Bytes b = Finish(w);
         b.erase(b.end() - 9, b.end());
         return b;
       }},
      {"tag length past the end", [] {
         SWFWriter w = TwoSquares();
         w.placeObject2(1, 1, nullptr, nullptr, -1, false, {}, 10);
         w.tag(kPlaceObject2, Bytes(70, 0x46), true);
         Bytes b = Finish(w);
         // The long placement's length field (the last long tag before ShowFrame, End).
         const size_t at = b.size() - 4 - 70 - 4;
         b[at] = 0xF0, b[at + 1] = 0xFF, b[at + 2] = 0xFF, b[at + 3] = 0x7F;
         return b;
       }},
      {"stored length zero and huge", [] {
         SWFWriter w = TwoSquares();
         w.placeObject2(1, 1, nullptr, nullptr, -1, false, {}, 10);
         Bytes b = Finish(w, true);
         b[4] = 0xFF, b[5] = 0xFF, b[6] = 0xFF, b[7] = 0xFF;
         return b;
       }},
      {"compressed stream broken midway", [] {
         SWFWriter w = TwoSquares();
         w.placeObject2(1, 1, nullptr, nullptr, -1, false, {}, 10);
         w.placeObject2(2, 3);
         Bytes b = Finish(w, true);
         for (size_t i = b.size() / 2; i < b.size(); i += 3) b[i] ^= 0x5A;
         return b;
       }},
      {"only a header", [] { return Bytes{'F', 'W', 'S', 8, 8, 0, 0, 0}; }},
  };
  return cases;
}

// Load, then tick to frame 50 drawing at frames 0, 3, 10 and 50 at the stage size and
// at odd sizes, zoomed, at each quality. A failed load must say why.
void LoadAndRender(const std::string& name, const Bytes& bytes) {
  SCOPED_TRACE(name);
  flash::Player player;
  std::string error;
  if (!player.load(bytes, &error)) {
    EXPECT_FALSE(error.empty()) << "a movie that does not load must say why";
    return;
  }
  const struct {
    int w, h, zoom;
    flash::Quality q;
  } views[] = {{200, 150, 0, flash::Quality::High}, {1, 1, 0, flash::Quality::Low},
               {97, 3, 50, flash::Quality::Medium}, {320, 240, 400, flash::Quality::High}};
  std::vector<uint32_t> pixels;
  player.Play();
  for (int frame = 0; frame <= 50; ++frame) {
    if (frame == 0 || frame == 3 || frame == 10 || frame == 50) {
      for (const auto& v : views) {
        pixels.assign(size_t(v.w) * size_t(v.h), 0);
        flash::View view;
        view.zoomPercent = v.zoom;
        view.quality = v.q;
        player.Render(flash::Surface{pixels.data(), v.w, v.h, v.w}, view);
      }
    }
    player.Tick();
  }
}

Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> MoviesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".swf") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Regression, DamagedMoviesLoadPartlyOrFailAndDrawSafely) {
  for (const Case& c : Cases()) LoadAndRender(c.name, c.make());
}

// The display lists of the worst cases must really reach the renderer with their masks:
// a case the loader rejected outright would prove nothing about the layer stack.
TEST(Regression, MaskCasesLoadWithTheirMasks) {
  for (const Case& c : Cases()) {
    if (std::string(c.name).find("mask") == std::string::npos) continue;
    flash::Player player;
    ASSERT_TRUE(player.load(c.make())) << c.name;
    const std::string list = player.DisplayListForTest(2);
    bool masked = false;
    for (size_t at = list.find("clip="); at != std::string::npos; at = list.find("clip=", at + 1))
      masked |= at + 5 < list.size() && list[at + 5] >= '1' && list[at + 5] <= '9';
    EXPECT_TRUE(masked) << c.name;
  }
}

TEST(Regression, MinimisedCrashInputs) {
  const auto files = MoviesIn(VELDRIN_REGRESSION_DIR);
  if (files.empty()) GTEST_SKIP() << "no minimised crash inputs in " << VELDRIN_REGRESSION_DIR;
  for (const fs::path& f : files) LoadAndRender(f.filename().string(), ReadFile(f));
}

TEST(Regression, SharedCrashers) {
  const auto files = MoviesIn(VELDRIN_CRASHERS_DIR);
  if (files.empty()) GTEST_SKIP() << "shared crashers not found at " << VELDRIN_CRASHERS_DIR;
  for (const fs::path& f : files) LoadAndRender(f.filename().string(), ReadFile(f));
}

}  // namespace
