// The video decoders' common face: one decoder per stream, fed packets in order, keeping
// the previous picture for the inter frames that follow. Pictures come out as premultiplied
// 0xAARRGGBB pixels, top row first, ready to be drawn as a bitmap.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace flash::video {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // premultiplied 0xAARRGGBB, width * height
  bool opaque = true;
};

struct DecoderOptions {
  uint64_t maxPixels = 1u << 22;  // pictures larger than this are refused
  // Deblocking as the stream asks: 0 leaves it to each packet, 1 turns it off, higher
  // values turn it on (levels past 2 name filters of other codecs).
  uint8_t deblocking = 0;
  // The stream's stated size, 0 when unknown: codecs that code whole macroblocks show only
  // this much of a larger coded picture.
  int width = 0, height = 0;
};

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // Whether `packet` can be decoded without any earlier picture.
  virtual bool isKeyframe(std::span<const uint8_t> packet) const = 0;
  // Decodes `packet` on top of the previous picture. Returns false, with a reason, when the
  // packet is damaged or refused; the picture then holds whatever could be decoded.
  virtual bool decode(std::span<const uint8_t> packet, std::string& error) = 0;
  // Forgets the previous picture (before decoding from a keyframe again).
  virtual void reset() = 0;
  const Picture& picture() const { return picture_; }

 protected:
  Picture picture_;
};

// A decoder for a DefineVideoStream codec id, or null for codecs not decoded here.
std::unique_ptr<VideoDecoder> makeDecoder(uint8_t codec, const DecoderOptions& options);

}  // namespace flash::video
