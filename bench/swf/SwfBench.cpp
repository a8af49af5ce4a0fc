// File library benchmark: header reads on small and huge compressed movies, compression
// against plain zlib level 9 on the same bytes, and projector build/extract against a
// plain file copy of the same size. Prints a table; no pass/fail.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "SWFWriter.h"
#include "swf/SWFFile.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

double MedianMs(int runs, const std::function<void()>& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto a = Clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void WriteFile(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A movie body of `size` bytes that compresses about as well as real vector movies do.
Bytes MovieBody(size_t size) {
  Bytes b = swfw::Rect(0, 11000, 0, 8000);
  const uint8_t tail[] = {0, 24, 1, 0, 0x43, 0x02, 1, 2, 3};
  b.insert(b.end(), tail, tail + sizeof tail);
  std::mt19937 rng(1);
  while (b.size() < size) {
    uint8_t v = uint8_t(rng() % 16);
    size_t run = 1 + rng() % 12;
    for (size_t i = 0; i < run && b.size() < size; ++i) b.push_back(uint8_t(v * 13 + i));
  }
  return b;
}

Bytes Cws(const Bytes& body) {
  uLongf n = compressBound(uLong(body.size()));
  Bytes z(n);
  compress2(z.data(), &n, body.data(), uLong(body.size()), 9);
  uint32_t len = uint32_t(body.size() + 8);
  Bytes f = {'C', 'W', 'S', 10, uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24)};
  f.insert(f.end(), z.begin(), z.begin() + long(n));
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "vdswf-bench";
  fs::create_directories(dir);

  std::printf("%-44s %12s %12s %8s\n", "measure", "ours ms", "reference ms", "ratio");
  // 1. Header reads: the cost must not grow with the movie.
  WriteFile(dir / "small.swf", Cws(MovieBody(1 << 20)));
  WriteFile(dir / "big.swf", Cws(MovieBody(200u << 20)));
  vd::TSWFHeader h;
  double small = MedianMs(201, [&] { vd::ReadSWFHeader(dir / "small.swf", h); });
  double big = MedianMs(201, [&] { vd::ReadSWFHeader(dir / "big.swf", h); });
  std::printf("%-44s %12.4f %12.4f %8.2f\n", "header read: 200 MB CWS vs 1 MB CWS", big, small, big / small);

  // 2. Compression: CompressSWF on a 32 MB movie vs compress2(level 9) on the same bytes.
  Bytes body = MovieBody(8u << 20);
  Bytes fws = {'F', 'W', 'S', 8, 0, 0, 0, 0};
  uint32_t len = uint32_t(body.size() + 8);
  for (int i = 0; i < 4; ++i) fws[4 + i] = uint8_t(len >> (8 * i));
  fws.insert(fws.end(), body.begin(), body.end());
  double ours = MedianMs(3, [&] {
    WriteFile(dir / "c.swf", fws);
    vd::CompressSWF(dir / "c.swf");
  });
  double write = MedianMs(3, [&] { WriteFile(dir / "c.swf", fws); });
  double zref = MedianMs(3, [&] {
    uLongf n = compressBound(uLong(body.size()));
    Bytes z(n);
    compress2(z.data(), &n, body.data(), uLong(body.size()), 9);
  });
  std::printf("%-44s %12.1f %12.1f %8.2f\n", "compress 8 MB movie vs zlib level 9", ours - write, zref,
              (ours - write) / zref);

  // 3. Projectors: build and extract a 64 MB movie vs copying a file of that size.
  Bytes stub(2u << 20, 0x90);
  WriteFile(dir / "stub.exe", stub);
  body = MovieBody(64u << 20);
  fws.assign({'F', 'W', 'S', 8, 0, 0, 0, 0});
  len = uint32_t(body.size() + 8);
  for (int i = 0; i < 4; ++i) fws[4 + i] = uint8_t(len >> (8 * i));
  fws.insert(fws.end(), body.begin(), body.end());
  WriteFile(dir / "m.swf", fws);
  double build = MedianMs(5, [&] { vd::BuildEXEFromSWF(dir / "m.swf", dir / "stub.exe", dir / "p.exe"); });
  double extract = MedianMs(5, [&] { vd::ExtractSWFFromEXE(dir / "p.exe", dir / "x.swf"); });
  double copy = MedianMs(5, [&] {
    fs::copy_file(dir / "p.exe", dir / "copy.bin", fs::copy_options::overwrite_existing);
  });
  std::printf("%-44s %12.1f %12.1f %8.2f\n", "projector build (66 MB) vs file copy", build, copy, build / copy);
  std::printf("%-44s %12.1f %12.1f %8.2f\n", "projector extract (64 MB) vs file copy", extract, copy,
              extract / copy);
  fs::remove_all(dir);
  return 0;
}
