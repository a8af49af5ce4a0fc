// Throughput of the canvas on two scenes built in code: the "heavy" scene (300 instances
// of 60 gradient-filled flower shapes, 1 in 4 stroked, 5-7x overdraw at 1280x720) and a
// light animated scene at 1920x1080. Prints milliseconds per frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "flash/render/Canvas.h"

using namespace flash;

namespace {

constexpr double kPi = 3.14159265358979;

struct Rng {
  std::mt19937 gen;
  explicit Rng(unsigned seed) : gen(seed) {}
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(gen); }
  int range(int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); }
};

RGBA hsv(double h, double s, double v, uint8_t a) {
  int i = (int)(h * 6) % 6;
  double f = h * 6 - (int)(h * 6), p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  return {(uint8_t)(rgb[i][0] * 255), (uint8_t)(rgb[i][1] * 255), (uint8_t)(rgb[i][2] * 255), a};
}

ShapeDef flower(int id, Rng& rng) {
  const int lobes = rng.range(6, 16);
  const double rOut = rng.uniform(50, 160) * 20, rIn = rOut * rng.uniform(0.35, 0.75);
  const double phase = rng.uniform(0, 2 * kPi);
  Path p;
  p.fill1 = 1;
  p.line = id % 4 == 0 ? 1 : 0;
  for (int k = 0; k <= lobes; ++k) {
    double a0 = phase + 2 * kPi * k / lobes, am = a0 - kPi / lobes;
    int ax = (int)std::lround(rIn * std::cos(a0)), ay = (int)std::lround(rIn * std::sin(a0));
    if (k == 0) {
      p.startX = ax;
      p.startY = ay;
      continue;
    }
    double cr = 2 * rOut - rIn * std::cos(kPi / lobes);
    p.edges.push_back({true, (int)std::lround(cr * std::cos(am)), (int)std::lround(cr * std::sin(am)), ax, ay});
  }
  FillStyle f;
  const bool linear = rng.uniform(0, 1) < 0.5;
  const int nstops = rng.range(3, 4);
  const double h0 = rng.uniform(0, 1);
  for (int s = 0; s < nstops; ++s)
    f.stops.push_back({(uint8_t)std::lround(255.0 * s / (nstops - 1)),
                       hsv(std::fmod(h0 + 0.12 * s, 1.0), rng.uniform(0.5, 1), rng.uniform(0.6, 1),
                           (uint8_t)rng.range(0x50, 0xD0))});
  const float gs = (float)(2 * rOut / 32768);
  if (linear) {
    double ang = rng.uniform(0, kPi);
    f.kind = FillStyle::Kind::LinearGradient;
    f.matrix = {gs * (float)std::cos(ang), gs * (float)std::sin(ang), -gs * (float)std::sin(ang),
                gs * (float)std::cos(ang), 0, 0};
  } else {
    f.kind = FillStyle::Kind::RadialGradient;
    f.matrix = {gs, 0, 0, gs, (float)(rng.uniform(-0.3, 0.3) * rIn), (float)(rng.uniform(-0.3, 0.3) * rIn)};
  }
  ShapeDef s;
  StyleGroup g;
  g.fills.push_back(f);
  if (p.line) {
    LineStyle ls;
    ls.width = 40;
    ls.color = hsv(rng.uniform(0, 1), 0.3, 0.3, 0xA0);
    g.lines.push_back(ls);
  }
  s.groups.push_back(g);
  s.paths.push_back(p);
  return s;
}

struct Instance {
  int shape;
  double cx, cy, orx, ory, ph, rot0, s0, sa, sx;
  int kx, ky, krot, ks;
};

Matrix placement(const Instance& p, int frame, int frames) {
  double t = 2 * kPi * frame / frames;
  double x = p.cx + p.orx * std::cos(p.kx * t + p.ph), y = p.cy + p.ory * std::sin(p.ky * t + p.ph);
  double rot = p.rot0 + p.krot * t, s = p.s0 + p.sa * std::sin(p.ks * t + p.ph);
  double sx = s * p.sx, sy = s / p.sx, ca = std::cos(rot), sn = std::sin(rot);
  // Shape twips -> stage pixels.
  return Matrix{(float)(sx * ca), (float)(sx * sn), (float)(-sy * sn), (float)(sy * ca), (float)(x * 20),
                (float)(y * 20)};
}

// Processor time per frame: the build machine is shared, and wall time would mostly
// measure the neighbours.
template <class F>
double timeFrames(int frames, F&& frame) {
  frame(0);  // warm the buffers
  std::clock_t c0 = std::clock();
  for (int f = 0; f < frames; ++f) frame(f);
  std::clock_t c1 = std::clock();
  return 1000.0 * (double)(c1 - c0) / CLOCKS_PER_SEC / frames;
}

double heavy(Quality q, int frames) {
  const int w = 1280, h = 720;
  Rng rng(1);
  std::vector<ShapeDef> shapes;
  for (int i = 1; i <= 60; ++i) shapes.push_back(flower(i, rng));
  std::vector<Instance> inst;
  int kchoice[] = {1, 2, 3, -1, -2}, rchoice[] = {-3, -2, -1, 1, 2, 3}, schoice[] = {1, 2, 4};
  for (int i = 0; i < 300; ++i) {
    Instance p;
    p.shape = i % 60;
    p.cx = rng.uniform(0.05, 0.95) * w;
    p.cy = rng.uniform(0.05, 0.95) * h;
    p.orx = rng.uniform(20, 220);
    p.ory = rng.uniform(20, 160);
    p.kx = kchoice[rng.range(0, 4)];
    p.ky = kchoice[rng.range(0, 4)];
    p.ph = rng.uniform(0, 2 * kPi);
    p.rot0 = rng.uniform(0, 2 * kPi);
    p.krot = rchoice[rng.range(0, 5)];
    p.s0 = rng.uniform(0.6, 1.2);
    p.sa = rng.uniform(0.1, 0.4);
    p.ks = schoice[rng.range(0, 2)];
    p.sx = rng.uniform(0.8, 1.25);
    inst.push_back(p);
  }
  std::vector<uint32_t> px((size_t)w * h);
  Canvas cv({px.data(), w, h, w}, q);
  const Matrix toPx = Matrix::scale(0.05f, 0.05f);
  return timeFrames(frames, [&](int f) {
    cv.clear({0x20, 0x20, 0x30, 255});
    for (const Instance& p : inst) cv.drawShape(shapes[p.shape], toPx * placement(p, f, 200), {});
  });
}

// A typical banner: a full-stage backdrop, a dozen solid and gradient shapes moving about.
double simple(Quality q, int frames) {
  const int w = 1920, h = 1080;
  Rng rng(7);
  std::vector<ShapeDef> shapes;
  for (int i = 1; i <= 12; ++i) {
    ShapeDef s = flower(i * 4 + 1, rng);
    if (i % 2) {
      s.groups[0].fills[0].kind = FillStyle::Kind::Solid;
      s.groups[0].fills[0].color = hsv(rng.uniform(0, 1), 0.7, 0.9, 255);
    }
    shapes.push_back(s);
  }
  std::vector<uint32_t> px((size_t)w * h);
  Canvas cv({px.data(), w, h, w}, q);
  const Matrix view = Matrix::scale(1.5f * 0.05f, 1.5f * 0.05f);  // 1280x720 stage, scaled
  return timeFrames(frames, [&](int f) {
    cv.clear({0xF0, 0xF0, 0xE8, 255});
    for (size_t i = 0; i < shapes.size(); ++i) {
      double t = 2 * kPi * (f + 17 * i) / 120.0;
      Matrix m{(float)std::cos(t), (float)std::sin(t), (float)-std::sin(t), (float)std::cos(t),
               (float)((100 + 90 * i + 50 * std::cos(t)) * 20), (float)((360 + 200 * std::sin(t + i)) * 20)};
      cv.drawShape(shapes[i], view * m, {});
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const char* names[] = {"low", "medium", "high"};
  const int only = argc > 2 ? std::atoi(argv[2]) : -1;  // 0 low, 1 medium, 2 high
  for (Quality q : {Quality::High, Quality::Medium, Quality::Low}) {
    if (only >= 0 && only != (int)q) continue;
    std::printf("heavy 1280x720 (300 gradient shapes), %-6s: %7.2f ms/frame (cpu)\n", names[(int)q], heavy(q, frames));
    std::printf("simple 1920x1080 (12 shapes),         %-6s: %7.2f ms/frame (cpu)\n", names[(int)q], simple(q, frames));
  }
  return 0;
}
