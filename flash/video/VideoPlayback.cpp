/*
 * Creates the decoder for a video character's codec and serves the picture of any timeline frame
 * as a rectangle shape filled with a bitmap. frameShape finds the last packet at or before the
 * frame. It then either continues from the packet after decoded_ or resets the decoder and decodes
 * from a keyframe, both through decodeRange. The last shape is cached under its packet number in
 * shownFor_, so frames that share one packet decode it once. videoFrameShape creates the playback
 * on first use and stores it in the character.
 */
#include "flash/video/VideoPlayback.h"

#include "flash/video/H263Decoder.h"
#include "flash/video/ScreenVideoDecoder.h"
#include "flash/video/Vp6Decoder.h"

namespace flash::video {

std::unique_ptr<VideoDecoder> makeDecoder(uint8_t codec, const DecoderOptions& options) {
  switch ((VideoCodec)codec) {
    case VideoCodec::SorensonH263:
      return std::make_unique<H263Decoder>(options);
    case VideoCodec::ScreenVideo:
      return std::make_unique<ScreenVideoDecoder>(1, options);
    case VideoCodec::ScreenVideo2:
      return std::make_unique<ScreenVideoDecoder>(2, options);
    case VideoCodec::Vp6:
      return std::make_unique<Vp6Decoder>(false, options);
    case VideoCodec::Vp6Alpha:
      return std::make_unique<Vp6Decoder>(true, options);
    default:
      return nullptr;  // unknown codecs: the video shows nothing, timing is kept
  }
}

VideoPlayback::VideoPlayback(const VideoChar& video, const Limits& limits) : video_(video) {
  DecoderOptions o;
  // The options are fixed when the playback is made; the stated size lets decoders crop pictures
  // that are coded in whole macroblocks.
  o.maxPixels = limits.maxVideoPixels;
  o.deblocking = video.deblocking;
  o.width = video.width;
  o.height = video.height;
  decoder_ = makeDecoder(video.codec, o);
}

VideoPlayback::~VideoPlayback() = default;

// Decodes every packet from `from` through `to`, both included, so `to` must be reachable from
// `from`. A failure is recorded and decoding goes on on top of what was decoded, and decoded_
// advances even past packets that failed.
bool VideoPlayback::decodeRange(std::map<uint16_t, std::span<const uint8_t>>::const_iterator from,
                                std::map<uint16_t, std::span<const uint8_t>>::const_iterator to) {
  bool ok = true;
  for (auto it = from;; ++it) {
    std::string err;
    if (!decoder_->decode(it->second, err)) {
      ok = false;
      // Only the reason for the last failure survives.
      error_ = "frame " + std::to_string(it->first) + ": " + err;
    }
    decoded_ = it->first;
    if (it == to) break;
  }
  return ok;
}

std::shared_ptr<const ShapeDef> VideoPlayback::frameShape(int number) {
  if (!decoder_ || number < 0) return nullptr;
  const auto& packets = video_.packets;
  // Frame numbers past 65535 are clamped to the largest key. upper_bound followed by one step back
  // picks the packet at or before the frame: with packets at 0, 5 and 10, frame 7 picks 5.
  auto target = packets.upper_bound((uint16_t)std::min(number, 0xFFFF));
  if (target == packets.begin()) return nullptr;
  --target;
  // When the frame uses the packet already shown, the cached shape is returned without decoding;
  // that shape may be null.
  if (target->first == shownFor_) return shape_;
  error_.clear();
  // Forward from the last picture when no keyframe lies between; otherwise from the nearest
  // keyframe at or before the target (the first packet when there is none).
  bool forward = decoded_ >= 0 && decoded_ < (int)target->first;
  // The walk back stops at a keyframe, at the first packet, or, when going forward, at a packet
  // already decoded; a keyframe that lies after decoded_ therefore still causes a restart from
  // that keyframe.
  auto start = target;
  while (start != packets.begin() && !(forward && (int)start->first <= decoded_) &&
         !decoder_->isKeyframe(start->second))
    --start;
  if (forward && (int)start->first <= decoded_) {
    decodeRange(packets.upper_bound((uint16_t)decoded_), target);
  } else {
    // The previous pictures are dropped before decoding from the start point.
    decoder_->reset();
    decodeRange(start, target);
  }
  shownFor_ = target->first;
  shape_.reset();
  const Picture& pic = decoder_->picture();
  // When the decoder has no complete picture, for example because the first keyframe failed,
  // nothing is shown for this packet.
  if (pic.width <= 0 || pic.height <= 0 || pic.pixels.size() < (size_t)pic.width * pic.height)
    return nullptr;
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->width = pic.width;
  bitmap->height = pic.height;
  // The pixels are copied, so later decodes leave a shape that was already handed out unchanged.
  bitmap->pixels = pic.pixels;
  bitmap->opaque = pic.opaque;
  // The picture fills the stream's stated size; a stream without one shows it 1:1.
  int w = video_.width ? video_.width : pic.width;
  int h = video_.height ? video_.height : pic.height;
  auto def = std::make_shared<ShapeDef>();
  // Bounds are in twips, 20 to the pixel, so a 320x240 stream is 6400x4800.
  def->bounds = def->edgeBounds = RectTw{0, w * 20, 0, h * 20};
  StyleGroup g;
  FillStyle f;
  f.kind = FillStyle::Kind::Bitmap;
  f.bitmap = bitmap;
  // The bitmap is stretched to the stated size: a 336-wide picture in a 320-wide stream is scaled
  // by 20 * 320 / 336 horizontally.
  f.matrix = Matrix::scale(20.0f * w / pic.width, 20.0f * h / pic.height);
  f.bitmapRepeat = false;
  f.bitmapSmooth = video_.smoothing;
  g.fills.push_back(f);
  def->groups.push_back(g);
  Path p;
  p.fill1 = 1;
  p.edges = {Edge{false, 0, 0, w * 20, 0}, Edge{false, 0, 0, w * 20, h * 20},
             Edge{false, 0, 0, 0, h * 20}, Edge{false, 0, 0, 0, 0}};
  def->paths.push_back(p);
  shape_ = def;
  return shape_;
}

std::shared_ptr<const ShapeDef> videoFrameShape(const VideoChar& video, int number,
                                                const Limits& limits) {
  // The playback is made on the first call with that call's limits; limits passed later are not
  // used.
  if (!video.playback) video.playback = std::make_shared<VideoPlayback>(video, limits);
  return video.playback->frameShape(number);
}

}  // namespace flash::video
