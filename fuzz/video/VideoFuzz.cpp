// libFuzzer target for one video decoder (VIDEO_FUZZ_CODEC picks the codec id at build
// time). The input is a stream: one byte of options (deblocking level, when to start over),
// then packets, each a big-endian 16-bit length and that many bytes, decoded in order on
// top of each other as a playing video would.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "flash/video/VideoDecoder.h"

#ifndef VIDEO_FUZZ_CODEC
#error VIDEO_FUZZ_CODEC names the codec id the target decodes
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  flash::video::DecoderOptions options;
  options.maxPixels = 1u << 16;  // quick runs: 248x248 corpus pictures fit, larger are refused
  options.deblocking = data[0] & 7;
  auto decoder = flash::video::makeDecoder(VIDEO_FUZZ_CODEC, options);
  if (!decoder) return 0;
  std::span<const uint8_t> rest(data + 1, size - 1);
  int count = 0;
  while (rest.size() >= 2) {
    size_t n = std::min<size_t>(rest[0] << 8 | rest[1], rest.size() - 2);
    auto packet = rest.subspan(2, n);
    rest = rest.subspan(2 + n);
    if ((data[0] >> 3) == ++count) decoder->reset();
    std::string error;
    decoder->isKeyframe(packet);
    decoder->decode(packet, error);
    const auto& p = decoder->picture();
    // A picture is whole or absent, whatever the packet did.
    if (!p.pixels.empty() && p.pixels.size() != (size_t)p.width * p.height) __builtin_trap();
  }
  return 0;
}
