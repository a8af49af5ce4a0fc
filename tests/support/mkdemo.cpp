// Writes the project's demo movie: a stage whose colour drifts through the hues, gradient
// discs moving on Lissajous paths, a rotating gradient bar, a morphing star and stroked
// squares orbiting the centre. 300 frames at 30 fps, 640x480.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "SWFWriter.h"

using namespace swfw;

namespace {

constexpr int W = 640 * 20, H = 480 * 20, kFrames = 300;
constexpr double kPi = std::numbers::pi;

void Circle(ShapeBuilder& s, int32_t cx, int32_t cy, int32_t r, int fill) {
  const int n = 8;
  double k = r / std::cos(kPi / n);
  s.style(0, fill, 0).moveTo(cx + r, cy);
  for (int i = 1; i <= n; ++i) {
    double a0 = 2 * kPi * (i - 0.5) / n, a1 = 2 * kPi * i / n;
    s.curveTo(cx + int32_t(std::lround(k * std::cos(a0))), cy + int32_t(std::lround(k * std::sin(a0))),
              cx + int32_t(std::lround(r * std::cos(a1))), cy + int32_t(std::lround(r * std::sin(a1))));
  }
}

// Star outline (start) morphing to a regular polygon (end): the same number of edges.
Bytes MorphBody(uint16_t id) {
  const int points = 5, n = points * 2;
  auto edges = [&](bool star) {
    BitWriter b;
    b.ub(4, 1);
    b.ub(4, 0);
    int32_t px = 0, py = 0;
    for (int i = 0; i <= n; ++i) {
      double a = 2 * kPi * i / n - kPi / 2;
      double r = star ? (i % 2 ? 900 : 2200) : 1800;
      int32_t x = int32_t(std::lround(r * std::cos(a))), y = int32_t(std::lround(r * std::sin(a)));
      if (i == 0) {
        // style change: fill1 = 1 (start shape only), move to the first point
        b.ub(1, 0);
        b.ub(1, 0);
        b.ub(1, 0);
        b.ub(1, star ? 1 : 0);
        b.ub(1, 0);
        b.ub(1, 1);
        unsigned bits = std::max(BitWriter::sbits(x), BitWriter::sbits(y));
        b.ub(5, bits);
        b.sb(bits, x);
        b.sb(bits, y);
        if (star) b.ub(1, 1);
      } else {
        int32_t dx = x - px, dy = y - py;
        unsigned bits = std::max({BitWriter::sbits(dx), BitWriter::sbits(dy), 2u});
        b.ub(1, 1);
        b.ub(1, 1);
        b.ub(4, bits - 2);
        b.ub(1, 1);
        b.sb(bits, dx);
        b.sb(bits, dy);
      }
      px = x;
      py = y;
    }
    b.ub(6, 0);
    return b.take();
  };
  Bytes start = edges(true), end = edges(false);
  ByteWriter styles;
  // One morphing radial gradient fill, no line styles.
  styles.u8(1).u8(0x12).bytes(Matrix(0.14, 0, 0, 0.14)).bytes(Matrix(0.11, 0, 0, 0.11)).u8(2);
  styles.u8(0).u8(255).u8(240).u8(90).u8(255).u8(0).u8(255).u8(80).u8(200).u8(255);
  styles.u8(255).u8(230).u8(60).u8(20).u8(255).u8(255).u8(40).u8(40).u8(160).u8(255);
  styles.u8(0);
  Bytes s = styles.take();
  ByteWriter w;
  w.u16(id).bytes(Rect(-2200, 2200, -2200, 2200)).bytes(Rect(-1800, 1800, -1800, 1800));
  w.u32(uint32_t(s.size() + start.size())).bytes(s).bytes(start).bytes(end);
  return w.take();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo OUT.swf\n");
    return 2;
  }
  SWFWriter m(8, W, H, 30);
  m.setBackground(16, 24, 48);

  ShapeBuilder stage(3);
  stage.rect(0, 0, W, H, stage.addFill(Fill::Solid({255, 255, 255, 255})));
  m.tag(stage.tagCode(), stage.defineShapeBody(1, Rect(0, W, 0, H)));

  ShapeBuilder disc(3);
  int radial = disc.addFill(Fill::Radial(Matrix(0.12, 0, 0, 0.12, -300, -300),
                                         {{0, {255, 255, 255, 255}}, {100, {255, 180, 40, 255}},
                                          {255, {200, 30, 90, 0}}}));
  Circle(disc, 0, 0, 1800, radial);
  m.tag(disc.tagCode(), disc.defineShapeBody(2, Rect(-1800, 1800, -1800, 1800)));

  ShapeBuilder bar(3);
  int lin = bar.addFill(Fill::Linear(Matrix(0.2, 0, 0, 0.2),
                                     {{0, {40, 200, 255, 255}}, {128, {255, 255, 255, 230}},
                                      {255, {120, 40, 220, 255}}}));
  int edge = bar.addLine({60, {255, 255, 255, 200}});
  bar.style(0, lin, edge).moveTo(-3000, -500);
  bar.lineTo(3000, -500).curveTo(3500, 0, 3000, 500).lineTo(-3000, 500).curveTo(-3500, 0, -3000, -500);
  m.tag(bar.tagCode(), bar.defineShapeBody(3, Rect(-3560, 3560, -560, 560)));

  m.tag(kDefineMorphShape, MorphBody(4));

  ShapeBuilder sq(3);
  int fill = sq.addFill(Fill::Solid({255, 255, 255, 255}));
  int line = sq.addLine({40, {20, 20, 30, 255}});
  sq.style(0, fill, line).moveTo(-400, -400).lineTo(400, -400).lineTo(400, 400).lineTo(-400, 400).lineTo(-400, -400);
  m.tag(sq.tagCode(), sq.defineShapeBody(5, Rect(-420, 420, -420, 420)));

  for (int f = 0; f < kFrames; ++f) {
    double t = double(f) / kFrames;
    // Stage colour: a slow walk round the hue circle, kept dark enough for the shapes.
    auto hue = [&](double off) { return int16_t(60 + 50 * std::sin(2 * kPi * (t + off))); };
    Bytes stageCx = CXFormAlpha(0, 0, 0, 256, hue(0), hue(1.0 / 3), hue(2.0 / 3), 0);
    Bytes ident = Matrix();
    m.placeObject2(1, f == 0 ? 1 : -1, f == 0 ? &ident : nullptr, &stageCx, -1, f != 0);

    for (int k = 0; k < 3; ++k) {
      double ph = 2 * kPi * t + k * 2.1;
      int32_t x = int32_t(W / 2 + (W * 0.35) * std::sin(ph * (k + 1))),
              y = int32_t(H / 2 + (H * 0.33) * std::sin(ph * (k + 2) + 0.5));
      double sc = 0.7 + 0.3 * std::sin(ph * 3);
      Bytes mx = Matrix(sc, 0, 0, sc, x, y);
      m.placeObject2(uint16_t(2 + k), f == 0 ? 2 : -1, &mx, nullptr, -1, f != 0);
    }

    double ang = 2 * kPi * t * 2;
    Bytes barM = Matrix(std::cos(ang), std::sin(ang), -std::sin(ang), std::cos(ang), W / 2, H / 2);
    m.placeObject2(10, f == 0 ? 3 : -1, &barM, nullptr, -1, f != 0);

    Bytes starM = Matrix(1, 0, 0, 1, W / 2, H / 2);
    int ratio = int(32767.5 + 32767.5 * std::sin(2 * kPi * t * 3));
    m.placeObject2(11, f == 0 ? 4 : -1, &starM, nullptr, ratio, f != 0);

    for (int k = 0; k < 6; ++k) {
      double a = 2 * kPi * (t * 2 + k / 6.0);
      double r = W * 0.22;
      double rot = 2 * kPi * t * 4 + k;
      Bytes sm = Matrix(std::cos(rot), std::sin(rot), -std::sin(rot), std::cos(rot),
                        int32_t(W / 2 + r * std::cos(a)), int32_t(H / 2 + r * std::sin(a)));
      int16_t g = int16_t(128 + 120 * std::sin(a));
      Bytes cx = CXFormAlpha(256, 0, 0, 256, 0, g, int16_t(255 - g), 0);
      m.placeObject2(uint16_t(20 + k), f == 0 ? 5 : -1, &sm, &cx, -1, f != 0);
    }
    m.showFrame();
  }
  m.end();
  Bytes out = m.finish(true);
  FILE* fp = std::fopen(argv[1], "wb");
  if (!fp || std::fwrite(out.data(), 1, out.size(), fp) != out.size() || std::fclose(fp) != 0) {
    std::fprintf(stderr, "mkdemo: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
