// A device with no clock of its own: whoever holds it pulls the mixed sound, so the sound
// (and the stream-driven timeline) advance exactly as far as the caller asks. Used to write
// a movie's soundtrack to a file and by benchmarks.
#pragma once
#include <vector>

#include "flash/audio/AudioHost.h"

namespace flash::audio {

class OfflineOutput : public AudioOutput {
 public:
  bool attach(AudioSource* s) override {
    source_ = s;
    return true;
  }
  void detach(AudioSource* s) override {
    if (source_ == s) source_ = nullptr;
  }
  size_t latencyFrames() const override { return 0; }
  // Appends `frames` stereo frames (silence when no movie sound is attached).
  void pull(size_t frames, std::vector<int16_t>& out) {
    const size_t at = out.size();
    out.resize(at + frames * kMixChannels, 0);
    if (source_) source_->render(out.data() + at, frames);
  }

 private:
  AudioSource* source_ = nullptr;
};

}  // namespace flash::audio
