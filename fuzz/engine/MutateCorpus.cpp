// Writes damaged copies of movies for the corpus mutation run: tag-level mutations (see
// SwfMutator.h) mixed with the damage files meet in the wild: truncation, flipped bits,
// two movies spliced, huge or wrong stored lengths, recompression.
//   swf_mutate SEED COUNT OUTDIR MOVIE...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SwfMutator.h"

namespace fs = std::filesystem;
using swfmut::Bytes;

namespace {

Bytes readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes damage(const Bytes& in, const Bytes& other, swfmut::Rng& rng) {
  Bytes b = in;
  if (b.empty()) return b;
  switch (rng.below(5)) {
    case 0:  // truncated
      b.resize(rng.below(uint32_t(b.size())));
      break;
    case 1:  // a few bits flipped, anywhere including the compressed stream
      for (int i = 1 + int(rng.below(8)); i-- > 0;) b[rng.below(uint32_t(b.size()))] ^= uint8_t(1u << rng.below(8));
      break;
    case 2: {  // spliced: the head of one movie, the tail of another
      const size_t cut = rng.below(uint32_t(b.size()));
      b.resize(cut);
      if (!other.empty()) b.insert(b.end(), other.begin() + long(rng.below(uint32_t(other.size()))), other.end());
      break;
    }
    case 3:  // stored length huge or wrong
      if (b.size() >= 8) {
        const uint32_t len = rng.chance(2) ? 0xFFFFFFF0u - rng.below(64) : rng.next() % (uint32_t(b.size()) * 2 + 1);
        for (int i = 0; i < 4; ++i) b[4 + size_t(i)] = uint8_t(len >> (8 * i));
      }
      break;
    default: {  // recompressed the other way, with a tag-level change too
      if (auto m = swfmut::parse(b)) {
        m->compressed = !m->compressed;
        b = swfmut::write(*m);
        if (auto mm = swfmut::mutate(b, other, rng)) b = std::move(*mm);
      }
      break;
    }
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: swf_mutate SEED COUNT OUTDIR MOVIE...\n");
    return 2;
  }
  swfmut::Rng rng(std::strtoull(argv[1], nullptr, 10));
  const long count = std::strtol(argv[2], nullptr, 10);
  const fs::path out = argv[3];
  std::vector<fs::path> inputs(argv + 4, argv + argc);
  fs::create_directories(out);
  for (long i = 0; i < count; ++i) {
    const Bytes a = readFile(inputs[rng.below(uint32_t(inputs.size()))]);
    const Bytes b = readFile(inputs[rng.below(uint32_t(inputs.size()))]);
    Bytes m;
    if (rng.chance(2)) {
      auto t = swfmut::mutate(a, b, rng);
      m = t ? std::move(*t) : damage(a, b, rng);
    } else {
      m = damage(a, b, rng);
    }
    char name[32];
    std::snprintf(name, sizeof name, "m%06ld.swf", i);
    std::ofstream(out / name, std::ios::binary).write(reinterpret_cast<const char*>(m.data()), long(m.size()));
  }
  return 0;
}
