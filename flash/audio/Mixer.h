// The mixer: a fixed budget of voices, each an event sound (decoded once, with in and out
// points, loops and an envelope) or a stream fed block by block, resampled to the output
// rate and summed. The host's device pulls blocks through render() on its own thread; every
// other call comes from the player's thread, so both sides take one lock.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "flash/audio/AudioHost.h"
#include "flash/audio/Decoders.h"
#include "flash/audio/SoundTags.h"

namespace flash::audio {

using VoiceId = uint32_t;  // 0: no voice

// Where a stream voice gets its samples. Called under the mixer's lock on the device thread.
class StreamFeed {
 public:
  virtual ~StreamFeed() = default;
  // Appends the next samples (interleaved, channels()); false when the stream has ended.
  virtual bool more(std::vector<int16_t>& out) = 0;
  virtual double rate() const = 0;
  virtual int channels() const = 0;
};

class Mixer : public AudioSource {
 public:
  static constexpr size_t kMaxVoices = 32;

  Mixer();
  ~Mixer() override;

  // Starts an event sound; 0 when every voice is busy (the sound is dropped).
  VoiceId playEvent(uint16_t soundId, std::shared_ptr<const PcmSound> pcm, const SoundInfo& info);
  // Starts a stream; a full mixer gives up its oldest event sound for it.
  VoiceId playStream(std::unique_ptr<StreamFeed> feed);

  void stop(VoiceId id);
  void stopSound(uint16_t soundId);  // every voice of this DefineSound
  void stopAll();

  bool playing(VoiceId id) const;
  bool soundPlaying(uint16_t soundId) const;
  // Output frames this voice has mixed so far; 0 once it is gone.
  uint64_t elapsed(VoiceId id) const;
  size_t voiceCount() const;

  // Movie volume for every voice, 0..100 (the per-voice envelope comes on top).
  void setVolume(int percent);

  void render(int16_t* out, size_t frames) override;

 private:
  struct Voice;
  VoiceId add(std::unique_ptr<Voice> v);
  void mixVoice(Voice& v, int32_t* acc, size_t frames);

  mutable std::mutex lock_;
  std::vector<std::unique_ptr<Voice>> voices_;
  std::vector<int32_t> acc_;
  VoiceId nextId_ = 1;
  int volume_ = 32768;  // Q15
};

}  // namespace flash::audio
