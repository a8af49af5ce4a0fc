// Sound data to 16-bit samples: PCM in its byte orders and sizes, the SWF ADPCM codec, MP3
// through the host's decoder, and silence of the right length for codecs the engine does not
// decode (Nellymoser, Speex), so the movie's timing stays as authored.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "flash/audio/AudioHost.h"
#include "flash/audio/SoundTags.h"

namespace flash::audio {

// Decoded sound: interleaved samples at the sound's own rate.
struct PcmSound {
  double rate = 44100;
  int channels = 1;
  std::vector<int16_t> samples;
  size_t frames() const { return samples.size() / (size_t)channels; }
};

// Appends PCM data (8-bit unsigned or 16-bit little-endian, 1 or 2 channels); a trailing
// partial frame is dropped.
void decodePcm(const SoundFormat& f, std::span<const uint8_t> data, std::vector<int16_t>& out);

// Appends the samples of one ADPCM stream (the 2-bit code size, then packets of up to 4096
// samples per channel). Decodes at most `maxFrames` frames; stops quietly at the end of the
// data, mid-packet included.
void decodeAdpcm(std::span<const uint8_t> data, int channels, std::vector<int16_t>& out,
                 size_t maxFrames = SIZE_MAX);

// The decoder of one stream track: keeps MP3 decoder state from block to block.
class BlockDecoder {
 public:
  BlockDecoder(const StreamHead& head, Mp3Codec* mp3);
  // Appends the samples of one SoundStreamBlock.
  void decode(std::span<const uint8_t> block, std::vector<int16_t>& out);
  const SoundFormat& format() const { return head_.format; }

 private:
  StreamHead head_;
  std::unique_ptr<Mp3Stream> mp3_;
  bool first_ = true;
};

// Decodes a whole DefineSound, at most `maxSamples` samples; MP3 without a codec, and
// codecs the engine lacks, give silence of the stated length (also capped).
PcmSound decodeSound(const SoundDef& def, Mp3Codec* mp3, size_t maxSamples);

}  // namespace flash::audio
