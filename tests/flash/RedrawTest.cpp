// Partial redraw: the areas reported for small movies, and on the shared corpus, frame by
// frame, a buffer kept up to date with RenderChanged equals a whole Render byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SwfWriter.h"
#include "flash/Player.h"

using namespace swftest;
using flash::PixelRect;

namespace {

// Two squares on a 400x300 stage: the first moves right 20 px a frame on frames 2-3,
// the second never moves; frame 4 removes the first.
Bytes movingSquare() {
  MovieW m;
  m.stage = {0, 8000, 0, 6000};
  m.add(background({255, 255, 255, 255}));
  m.add(defineRect(1, {0, 1000, 0, 1000}, {200, 0, 0, 255}));
  m.add(defineRect(2, {0, 1000, 0, 1000}, {0, 0, 200, 255}));
  m.add(place({.depth = 1, .character = 1, .matrix = flash::Matrix::translate(1000, 1000)}));
  m.add(place({.depth = 2, .character = 2, .matrix = flash::Matrix::translate(5000, 4000)}));
  m.frame();
  for (int i = 1; i <= 2; ++i) {
    m.add(place({.depth = 1, .move = true,
                 .matrix = flash::Matrix::translate(1000 + 400.0f * i, 1000)}));
    m.frame();
  }
  m.add(remove(1));
  m.frame();
  m.frame();  // nothing changes
  return m.build();
}

bool covers(const std::vector<PixelRect>& rects, int x, int y) {
  return std::any_of(rects.begin(), rects.end(), [&](const PixelRect& r) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
  });
}

long area(const std::vector<PixelRect>& rects) {
  long a = 0;
  for (const PixelRect& r : rects) a += long(r.x1 - r.x0) * (r.y1 - r.y0);
  return a;
}

struct Frames {
  int width, height;
  std::vector<uint32_t> partial, whole;
  explicit Frames(int w, int h) : width(w), height(h), partial(size_t(w) * h), whole(size_t(w) * h) {}
  flash::Surface partialSurface() { return {partial.data(), width, height, width}; }
  flash::Surface wholeSurface() { return {whole.data(), width, height, width}; }
};

TEST(Redraw, ReportsOnlyWhatMovedAndMatchesAWholeRender) {
  const Bytes swf = movingSquare();
  flash::Player p;
  ASSERT_TRUE(p.load(swf));
  Frames f(400, 300);
  const flash::View view;
  const std::vector<PixelRect> all{{0, 0, 400, 300}};

  EXPECT_EQ(p.RenderChanged(f.partialSurface(), view), all) << "the first frame is drawn whole";
  EXPECT_TRUE(p.RenderChanged(f.partialSurface(), view).empty()) << "nothing changed";

  for (int frame = 1; frame <= 4; ++frame) {
    p.Tick();
    const std::vector<PixelRect> expected = p.ChangedAreas(400, 300, view);
    const std::vector<PixelRect> drawn = p.RenderChanged(f.partialSurface(), view);
    EXPECT_EQ(drawn, expected) << "frame " << frame;
    p.Render(f.wholeSurface(), view);
    ASSERT_EQ(f.partial, f.whole) << "frame " << frame;
    if (frame <= 3) {
      // The red square's old place, and its new one until it is removed; the blue one's,
      // far away, is left alone.
      const int x = 50 + 20 * frame;
      EXPECT_TRUE(covers(drawn, x - 20 + 5, 55)) << "frame " << frame;
      if (frame < 3) {
        EXPECT_TRUE(covers(drawn, x + 45, 55)) << "frame " << frame;
      }
      EXPECT_FALSE(covers(drawn, 275, 225)) << "frame " << frame;
      EXPECT_LT(area(drawn), 400 * 300 / 4) << "frame " << frame;
    } else {
      EXPECT_TRUE(drawn.empty()) << "frame " << frame << " looks like the one before";
    }
  }
}

TEST(Redraw, AnotherBufferSizeOrViewIsDrawnWhole) {
  const Bytes swf = movingSquare();
  flash::Player p;
  ASSERT_TRUE(p.load(swf));
  Frames a(400, 300), b(400, 300), small(200, 150);
  flash::View view;
  const std::vector<PixelRect> all{{0, 0, 400, 300}};
  p.RenderChanged(a.partialSurface(), view);
  EXPECT_EQ(p.RenderChanged(b.partialSurface(), view), all) << "another buffer";
  EXPECT_EQ(p.RenderChanged(small.partialSurface(), view), (std::vector<PixelRect>{{0, 0, 200, 150}}));
  EXPECT_EQ(p.RenderChanged(b.partialSurface(), view), all) << "the size changed back";
  view.zoomPercent = 50;
  EXPECT_EQ(p.ChangedAreas(400, 300, view), all);
  EXPECT_EQ(p.RenderChanged(b.partialSurface(), view), all) << "zoom";
  view.background = flash::RGBA{0, 0, 0, 255};
  EXPECT_EQ(p.RenderChanged(b.partialSurface(), view), all) << "background";
  view.quality = flash::Quality::Low;
  EXPECT_EQ(p.RenderChanged(b.partialSurface(), view), all) << "quality";
  p.Render(b.wholeSurface(), view);
  EXPECT_EQ(b.partial, b.whole);
  ASSERT_TRUE(p.load(swf));
  EXPECT_EQ(p.RenderChanged(b.partialSurface(), view), all) << "a movie loaded again";
}

std::vector<std::filesystem::path> corpusMovies(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<fs::path> out;
  std::error_code ec;
  for (const char* folder : {"swfdec-image", "ruffle-visual", "ruffle-avm1"}) {
    for (const auto& e : fs::recursive_directory_iterator(dir / folder, ec))
      if (e.path().extension() == ".swf") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Every corpus movie for up to 40 frames, with the pointer swept across the stage so
// buttons change state: after each frame the partly redrawn buffer equals a whole render,
// and every pixel where the whole render differs from the frame before lies in the areas
// reported.
TEST(Redraw, CorpusFramesEqualWholeRenders) {
  const std::filesystem::path dir = VELDRIN_CORPUS_DIR;
  const std::vector<std::filesystem::path> movies = corpusMovies(dir);
  if (movies.empty()) GTEST_SKIP() << "no corpus movies under " << dir << ": nothing compared";
  int compared = 0, partial = 0, unchanged = 0;
  for (const auto& path : movies) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    flash::Player p;
    flash::Limits limits;
    limits.maxActionsPerTick = 200000;  // a looping script costs a little, not seconds
    p.setLimits(limits);
    if (!p.load(bytes)) continue;
    const flash::RectTw stage = p.StageRect();
    // Stage size, at most 320 pixels wide: the comparison, not the size, is what counts.
    int w = std::clamp((stage.xmax - stage.xmin) / 20, 16, 320);
    int h = std::clamp((stage.ymax - stage.ymin) / 20 * w / std::max(1, (stage.xmax - stage.xmin) / 20), 16, 240);
    Frames f(w, h);
    std::vector<uint32_t> before;
    const flash::View view;
    const int frames = std::min(40, std::max(2, p.TotalFrames()));
    for (int i = 0; i < frames; ++i) {
      if (i > 0) p.Tick();
      if (i % 4 == 2) p.MouseMove(p.WindowToStage(w * i / frames, h * i / frames, w, h, view));
      if (i % 10 == 5) p.MouseDown(p.WindowToStage(w / 2, h / 2, w, h, view));
      if (i % 10 == 6) p.MouseUp(p.WindowToStage(w / 2, h / 2, w, h, view));
      const std::vector<PixelRect> drawn = p.RenderChanged(f.partialSurface(), view);
      p.Render(f.wholeSurface(), view);
      if (f.partial != f.whole) {
        size_t at = 0;
        while (f.partial[at] == f.whole[at]) ++at;
        FAIL() << path << " frame " << i << ": pixel (" << at % w << ", " << at / w
               << ") differs after a partial redraw of " << drawn.size() << " areas";
      }
      for (size_t at = 0; at < before.size(); ++at)
        if (before[at] != f.whole[at] && !covers(drawn, int(at % w), int(at / w)))
          FAIL() << path << " frame " << i << ": pixel (" << at % w << ", " << at / w
                 << ") changed outside the " << drawn.size() << " areas reported";
      before = f.whole;
      ++compared;
      if (drawn.empty()) ++unchanged;
      else if (area(drawn) < long(w) * h) ++partial;
    }
  }
  std::printf("compared %d frames of %zu corpus movies: %d redrawn in part, %d unchanged\n",
              compared, movies.size(), partial, unchanged);
  EXPECT_GT(partial, 0);
}

}  // namespace
