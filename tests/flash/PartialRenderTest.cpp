// Frames drawn in parts, as clip rects or as bands on several threads, are byte for byte the
// frame drawn whole: checked on shared-corpus movies with masks, blend modes, gradients,
// strokes, morphs and text, a few frames each, the first at every quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flash/Player.h"

using namespace flash;
namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 4;

bool interesting(const std::string& name) {
  static const char* const kWords[] = {"mask", "blend", "gradient", "morph", "stroke",
                                       "edittext_border", "clip", "focal", "Filter",
                                       "filters__blur", "filters__glow"};
  for (const char* w : kWords)
    if (name.find(w) != std::string::npos) return true;
  return false;
}

std::vector<fs::path> corpusMovies() {
  std::vector<fs::path> out;
  const fs::path dir = VELDRIN_CORPUS_DIR;
  std::error_code ec;
  for (const char* folder : {"swfdec-image", "ruffle-visual", "ruffle-visual-v11plus-nonavm2"}) {
    for (const auto& e : fs::directory_iterator(dir / folder, ec)) {
      const std::string name = e.path().filename().string();
      if (!interesting(name)) continue;
      if (e.path().extension() == ".swf") out.push_back(e.path());
      else if (fs::exists(e.path() / "test.swf")) out.push_back(e.path() / "test.swf");
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Frame {
  int w, h;
  std::vector<uint32_t> px;
  Surface surface() { return {px.data(), w, h, w}; }
};

// The first frame that differs from `want`, as text for the failure message.
std::string firstDifference(const Frame& want, const Frame& got) {
  for (size_t i = 0; i < want.px.size(); ++i)
    if (want.px[i] != got.px[i])
      return "pixel (" + std::to_string(i % want.w) + "," + std::to_string(i / want.w) + ")";
  return "";
}

}  // namespace

TEST(PartialRender, CorpusFramesDrawnInPartsMatchWholeFrames) {
  const std::vector<fs::path> movies = corpusMovies();
  if (movies.empty()) GTEST_SKIP() << "no corpus movies found under " << VELDRIN_CORPUS_DIR;
  int checked = 0;
  for (const fs::path& path : movies) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    Player player;
    if (!player.load(bytes)) continue;
    const RectTw stage = player.StageRect();
    // Larger than the stage, so that bands are tall enough to be used and the view scales.
    const int w = std::clamp((stage.xmax - stage.xmin) * 3 / 40, 16, 1200);
    const int h = std::clamp((stage.ymax - stage.ymin) * 3 / 40, 64, 900);
    // Uneven tiles: cuts off any grid a renderer might favour.
    const int xs[] = {0, w / 3 + 1, 2 * w / 3 - 5, w};
    const int ys[] = {0, 17, h / 2 + 3, h};
    for (int f = 0; f < std::min(kFrames, player.TotalFrames()); ++f) {
      if (f) player.Tick();
      // The first frame at every quality too, each after the parts drawn before it: each
      // samples edges and follows curves its own way, a part leaves out what lies outside
      // it by how far that can reach, and nothing a part leaves behind may reach the next
      // whole frame.
      for (Quality quality : {Quality::High, Quality::Medium, Quality::Low}) {
        if (f && quality != Quality::High) break;
        SCOPED_TRACE(path.string() + " frame " + std::to_string(f) + " quality " +
                     std::to_string((int)quality));
        View view;
        view.quality = quality;
        Frame whole{w, h, std::vector<uint32_t>((size_t)w * h, 0)};
        player.SetRenderThreads(1);
        player.Render(whole.surface(), view);

        Frame tiles{w, h, std::vector<uint32_t>((size_t)w * h, 0xDEADBEEFu)};
        for (int ty = 0; ty < 3; ++ty)
          for (int tx = 0; tx < 3; ++tx)
            player.Render(tiles.surface(), view, PixelRect{xs[tx], ys[ty], xs[tx + 1], ys[ty + 1]});
        ASSERT_EQ(firstDifference(whole, tiles), "") << "drawn as clip rects";

        for (int threads : {2, 3}) {
          Frame banded{w, h, std::vector<uint32_t>((size_t)w * h, 0xDEADBEEFu)};
          player.SetRenderThreads(threads);
          player.Render(banded.surface(), view);
          ASSERT_EQ(firstDifference(whole, banded), "") << "drawn by " << threads << " threads";
        }
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
}

TEST(PartialRender, ClipRectLeavesTheRestOfTheSurface) {
  Player player;  // no movie: the stage background only
  std::vector<uint32_t> px(40 * 30, 0x12345678u);
  player.Render({px.data(), 40, 30, 40}, View{}, PixelRect{5, 6, 25, 16});
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 5 && x < 25 && y >= 6 && y < 16;
      ASSERT_EQ(px[(size_t)y * 40 + x] == 0x12345678u, !inside) << x << "," << y;
    }
  // Rectangles reaching past the surface are cut to it; empty ones draw nothing.
  player.Render({px.data(), 40, 30, 40}, View{}, PixelRect{-10, -10, 100, 100});
  EXPECT_NE(px[0], 0x12345678u);
  std::fill(px.begin(), px.end(), 0x12345678u);
  player.Render({px.data(), 40, 30, 40}, View{}, PixelRect{20, 10, 20, 30});
  EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t p) { return p == 0x12345678u; }));
}
