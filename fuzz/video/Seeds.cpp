// Writes seed inputs for the video fuzz targets: the packets of every embedded video in the
// movies named on the command line, grouped by codec, plus a few made by code for codecs the
// movies lack. Input format as VideoFuzz.cpp reads it.
//   video_fuzz_seeds OUTDIR MOVIE...
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flash/Loader.h"
#include "flash/Movie.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

void addPacket(Bytes& seed, std::span<const uint8_t> p) {
  size_t n = std::min<size_t>(p.size(), 0xFFFF);
  seed.push_back((uint8_t)(n >> 8));
  seed.push_back((uint8_t)n);
  seed.insert(seed.end(), p.begin(), p.begin() + n);
}

void write(const fs::path& dir, const std::string& name, const Bytes& seed) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write((const char*)seed.data(), seed.size());
}

// A 32x16 Screen Video packet of two solid blocks (version 2 adds its flag byte and a
// format byte per block).
Bytes screenPacket(int version, uint8_t shade) {
  Bytes p = {0x00, 32, 0x00, 16};
  if (version == 2) p.push_back(0);
  for (int block = 0; block < 2; ++block) {
    Bytes raw(16 * 16 * 3, (uint8_t)(shade + block * 60));
    Bytes z(compressBound(raw.size()));
    uLongf n = z.size();
    compress(z.data(), &n, raw.data(), raw.size());
    z.resize(n);
    if (version == 2) z.insert(z.begin(), 0x00);
    p.push_back((uint8_t)(z.size() >> 8));
    p.push_back((uint8_t)z.size());
    p.insert(p.end(), z.begin(), z.end());
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: video_fuzz_seeds OUTDIR MOVIE...\n");
    return 2;
  }
  fs::path out = argv[1];
  int written = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> warnings;
    std::string error;
    auto movie = flash::loadMovie(bytes, flash::LoadOptions{}, warnings, error);
    if (!movie) continue;
    for (const auto& [id, ch] : movie->dictionary) {
      if (ch->kind != flash::CharKind::Video) continue;
      const auto& v = static_cast<const flash::VideoChar&>(*ch);
      if (v.packets.empty()) continue;
      Bytes seed = {0};
      size_t total = 0;
      for (const auto& [number, packet] : v.packets) {
        if (total + packet.size() > 60000) break;  // seeds stay small
        addPacket(seed, packet);
        total += packet.size();
      }
      write(out / std::to_string(v.codec), std::to_string(written++), seed);
      // The VP6 movies hold large keyframes only. The fuzz targets refuse pictures that
      // size, so the seeds code the same data as at most 8x8 macroblocks, and a second
      // packet repeats it read as an inter frame, starting the fuzzer in the motion paths.
      if (v.codec == 4 || v.codec == 5) {
        Bytes key(v.packets.begin()->second.begin(), v.packets.begin()->second.end());
        size_t head = v.codec == 5 ? 3 : 0;
        if (key.size() < head + 8) continue;
        bool offset = (key[head] & 1) || ((key[head + 1] >> 1) & 3) == 0;
        size_t dims = head + (offset ? 4 : 2);
        for (size_t i = dims; i < dims + 4; ++i) key[i] = std::min<uint8_t>(key[i], 8);
        Bytes inter = key;
        inter[head] |= 0x80;
        Bytes small = {0};
        addPacket(small, key);
        addPacket(small, inter);
        write(out / std::to_string(v.codec), std::to_string(written++), small);
      }
    }
  }
  for (int version : {1, 2}) {
    Bytes seed = {0};
    addPacket(seed, screenPacket(version, 10));
    addPacket(seed, screenPacket(version, 90));
    write(out / std::to_string(version == 1 ? 3 : 6), "made", seed);
  }
  std::printf("video_fuzz_seeds: %d streams from %d movies\n", written, argc - 2);
  return 0;
}
