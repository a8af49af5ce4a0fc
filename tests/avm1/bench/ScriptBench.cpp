// Script engine benchmark: a loop of function calls, object property work and string
// concatenation, run as one frame's DoAction; prints actions per second.
#include <chrono>
#include <cstdio>

#include "Assembler.h"

using namespace avm1test;

int main() {
  const int iterations = 200000;
  // function f(a, b) { return a + b; }
  Asm fbody;
  fbody.getVar("a").getVar("b").op(0x47).op(0x3E);
  Asm body;
  body.push({"o"}).op(0x1C).push({"n"}).getVar("i").push({1, "i", 2, "f"}).op(0x3D).op(0x47).op(0x4F);  // o.n = i + f(1, i)
  body.push({"s"}).getVar("s").push({"x"}).op(0x47).op(0x1D);                                               // s = s + "x"
  body.push({"s"}).getVar("s").op(0x14).push({64}).op(0x67).op(0x12).ifTrue("keep").push({"s", ""}).op(0x1D).label("keep");
  body.push({"i"}).getVar("i").op(0x50).op(0x1D);
  Asm loop;
  loop.function("f", {"a", "b"}, fbody).push({"o", 0, "Object"}).op(0x40).op(0x1D).push({"s", "", "i", 0}).op(0x1D).op(0x1D);
  loop.label("top").getVar("i").push({iterations}).op(0x48).op(0x12).ifTrue("end");
  loop.append(body).jump("top").label("end").traceVar("i");
  const double perIteration = (double)body.records() + 8 + 4;  // loop test, jump, and f's body
  flash::Limits limits;
  limits.maxActionsPerTick = 1ull << 40;
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::string> lines = run(loop, 8, 0, limits);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("script loop: %d iterations, %.0f actions in %.3f s: %.2f M actions/s (trace: %s)\n", iterations,
              perIteration * iterations, s, perIteration * iterations / s / 1e6,
              lines.empty() ? "none" : lines[0].c_str());
  return 0;
}
