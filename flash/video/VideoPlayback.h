// Playback of one embedded video stream: picks the packet for the frame the timeline shows,
// decodes forward from the picture last decoded or, when the timeline jumps, from the
// nearest keyframe before, and hands the picture out as a shape with a bitmap fill the size
// of the stream.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "flash/Limits.h"
#include "flash/Movie.h"
#include "flash/Shape.h"
#include "flash/video/VideoDecoder.h"

namespace flash::video {

class VideoPlayback {
 public:
  VideoPlayback(const VideoChar& video, const Limits& limits);
  ~VideoPlayback();
  // The picture of frame `number`, or null when there is nothing to show (no packet yet, a
  // codec not decoded here, a picture that could not be decoded).
  std::shared_ptr<const ShapeDef> frameShape(int number);
  // The reason the last picture could not be shown in full, if any.
  const std::string& lastError() const { return error_; }

 private:
  bool decodeRange(std::map<uint16_t, std::span<const uint8_t>>::const_iterator from,
                   std::map<uint16_t, std::span<const uint8_t>>::const_iterator to);
  const VideoChar& video_;
  std::unique_ptr<VideoDecoder> decoder_;
  int decoded_ = -1;  // frame number of the packet last decoded
  int shownFor_ = -1;
  std::shared_ptr<const ShapeDef> shape_;
  std::string error_;
};

// The shape showing frame `number` of a placed video (the playback is made on first use and
// kept in the character).
std::shared_ptr<const ShapeDef> videoFrameShape(const VideoChar& video, int number,
                                                const Limits& limits);

}  // namespace flash::video
