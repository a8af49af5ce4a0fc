// libFuzzer target for the file library: arbitrary bytes as a movie header and as a
// projector, then every in-place operation on whatever came out. Errors must be
// EVeldrinError; anything else (crash, leak, runaway allocation) is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "swf/SWFFile.h"

namespace {

namespace fs = std::filesystem;

const fs::path& ScratchDir() {
  static const fs::path dir = [] {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("vdswf-fuzz-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void Write(const fs::path& p, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const vd::EVeldrinError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path movie = ScratchDir() / "in.swf", out = ScratchDir() / "out.swf";
  Write(movie, data, size);
  std::error_code ec;
  fs::remove(out, ec);

  vd::TSWFHeader h;
  Try([&] { vd::ReadSWFHeader(movie, h); });
  Try([&] {
    bool written = false;
    vd::ExtractSWFFromEXE(movie, out, &written);
    if (written) vd::ReadSWFHeader(out, h);
  });
  Try([&] { vd::PatchMovieProperties(movie, "24", 0x123456); });
  Try([&] { vd::CompressSWF(movie); });
  Try([&] { vd::ReadSWFHeader(movie, h); });
  return 0;
}
