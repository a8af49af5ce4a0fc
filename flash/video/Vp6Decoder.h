// VP6 (the Flash variant, pictures stored top row first) and VP6 with an alpha channel,
// which carries a second, independent VP6 stream whose luma is the alpha plane. Key and
// inter frames; previous and golden reference frames; the boolean entropy coder with its
// adaptive models; the format's own integer inverse DCT; quarter-pixel motion with the
// block-edge filter applied to the reference as the codec does; bilinear or four-tap
// interpolation by profile.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "flash/video/VideoDecoder.h"

namespace flash::video {

// The boolean (binary arithmetic) decoder of the VP6 partitions. Past the end of its data it
// reads zero bytes and counts them, so a damaged partition ends decoding at the next check
// rather than reading outside the packet.
class Vp6BoolDecoder {
 public:
  Vp6BoolDecoder() = default;
  explicit Vp6BoolDecoder(std::span<const uint8_t> data);
  // One bit whose chance of being 0 is prob/256.
  int bit(int prob);
  int bit() { return bit(128); }
  // n bits (n <= 24) at even odds, most significant first.
  uint32_t bits(int n);
  // Bytes read past the end of the data.
  size_t overrun() const { return overrun_; }

 private:
  uint8_t nextByte();
  std::span<const uint8_t> data_;
  size_t pos_ = 0, overrun_ = 0;
  uint32_t value_ = 0, range_ = 255;
  int count_ = 0;
};

// The format's inverse DCT of one 8x8 block of coefficients (row-major, dequantized): `put`
// writes the picture (the intra bias of 128 included), otherwise the residual is added to
// what `dst` holds.
void vp6InverseDct(const int16_t coef[64], uint8_t* dst, ptrdiff_t stride, bool put);

namespace vp6 {
class Stream;
}

class Vp6Decoder : public VideoDecoder {
 public:
  Vp6Decoder(bool alpha, const DecoderOptions& options);
  ~Vp6Decoder() override;
  bool isKeyframe(std::span<const uint8_t> packet) const override;
  bool decode(std::span<const uint8_t> packet, std::string& error) override;
  void reset() override;

 private:
  bool alpha_;
  DecoderOptions options_;
  std::unique_ptr<vp6::Stream> colour_, mask_;
};

}  // namespace flash::video
