// A movie's sound: its sounds and button sounds by id, the event sounds frames start, the
// stream sound of each timeline, and the root stream's clock that the timeline follows while
// it plays (frames follow the sound; when drawing lags, frames are skipped, not sound).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "flash/Movie.h"
#include "flash/audio/AudioHost.h"
#include "flash/audio/Mixer.h"
#include "flash/audio/SoundTags.h"

namespace flash {
struct Clip;
}

namespace flash::audio {

class SoundEngine {
 public:
  // At most this many decoded samples are kept for the event sounds of one movie.
  static constexpr size_t kMaxDecodedSamples = 64u << 20;
  // Frames the stream clock may advance the root by in one tick.
  static constexpr int kMaxCatchUp = 8;

  SoundEngine(const Movie& movie, AudioOutput* output, Mp3Codec* mp3,
              std::function<void(const std::string&)> warn);
  ~SoundEngine();  // detaches from the device first: nothing reads the movie afterwards
  SoundEngine(const SoundEngine&) = delete;
  SoundEngine& operator=(const SoundEngine&) = delete;

  // A device is pulling: sounds play and the root stream sets the pace.
  bool live() const { return attached_; }
  Mixer& mixer() { return mixer_; }

  // A frame the timeline reached while playing (its StartSound tags, its stream block).
  void frameReached(Clip& clip, int frame, const Frame& f, bool isRoot);
  // Where the root stands after a tick, an input event or a transport call.
  void rootAt(int frame, bool playing);
  // Play from the transport: the stream starts again at the frame shown.
  void rootResumed(int frame);
  // DefineButtonSound: the sound of a button's transition (ButtonSounds::Transition).
  void buttonTransition(uint16_t buttonId, int transition);
  void stopAll();

  // How many frames the root should advance now to follow its stream; -1 when no stream is
  // playing (the host clock decides).
  int rootFramesDue(int frame, float fps) const;

  // The decoded samples of a DefineSound, decoded once (null when not defined).
  std::shared_ptr<const PcmSound> sound(uint16_t id);

 private:
  struct StreamState {
    std::weak_ptr<const bool> alive;
    VoiceId voice = 0;
    int startFrame = 0;
  };
  void startEvent(uint16_t soundId, const SoundInfo& info);
  void startStream(Clip& clip, const Timeline& tl, int frame, bool isRoot);
  const StreamTrack* track(const Timeline& tl);
  void warnOnce(const std::string& s);

  const Movie& movie_;
  AudioOutput* output_ = nullptr;
  Mp3Codec* mp3_ = nullptr;
  std::function<void(const std::string&)> warn_;
  Mixer mixer_;
  bool attached_ = false;
  float fps_ = 12;

  std::unordered_map<uint16_t, SoundDef> defs_;
  std::unordered_map<uint16_t, ButtonSounds> buttons_;
  std::unordered_map<uint16_t, std::shared_ptr<const PcmSound>> decoded_;
  size_t decodedSamples_ = 0;
  std::map<const Timeline*, std::unique_ptr<StreamTrack>> tracks_;
  StreamState root_;
  int rootLast_ = -1;
  std::map<const Clip*, StreamState> clips_;
  std::map<std::string, bool> warned_;
};

// Whether a movie has any sound tag at all (no device is opened for a silent movie).
bool hasSound(const Movie& movie);

}  // namespace flash::audio
