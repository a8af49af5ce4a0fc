// The seams between the engine's sound and the host: the device that pulls mixed blocks, and
// the MP3 decoder the platform provides. The engine mixes to one fixed format (44.1 kHz,
// stereo, signed 16-bit, interleaved) so every host device and test sees the same blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace flash {

inline constexpr int kMixRate = 44100;
inline constexpr int kMixChannels = 2;

// What the device pulls from: the engine's mixer. render may be called on any one thread
// (the host's audio thread) while the player runs on another.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Fills `frames` stereo frames (2 * frames samples).
  virtual void render(int16_t* out, size_t frames) = 0;
};

// The host's sound device.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts pulling from `source`, replacing any earlier one. False when there is no device:
  // the movie then plays silently on its own clock.
  virtual bool attach(AudioSource* source) = 0;
  // Stops pulling from `source` (when it is the attached one); once this returns, render is
  // not called on it again.
  virtual void detach(AudioSource* source) = 0;
  // Frames handed to the device but not yet heard: the stream clock subtracts them so the
  // picture follows what is heard, not what was mixed.
  virtual size_t latencyFrames() const = 0;
};

// One MP3 stream being decoded; keeps the decoder state (bit reservoir) between calls.
class Mp3Stream {
 public:
  virtual ~Mp3Stream() = default;
  // Decodes the whole MP3 frames in `data` (a partial frame waits for the next call) and
  // appends interleaved 16-bit samples with the channel count given to open.
  virtual void decode(std::span<const uint8_t> data, std::vector<int16_t>& out) = 0;
};

// The platform's MP3 decoder.
class Mp3Codec {
 public:
  virtual ~Mp3Codec() = default;
  // Null when this rate and channel count cannot be decoded.
  virtual std::unique_ptr<Mp3Stream> open(int rate, int channels) = 0;
};

}  // namespace flash
