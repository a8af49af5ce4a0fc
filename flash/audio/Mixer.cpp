/*
 * Mixes up to kMaxVoices voices into the device's stereo blocks. Each Voice holds either a shared
 * decoded sound, with in and out points and loops, or a StreamFeed that it pulls from on demand.
 * Both go through fetch, which yields one stereo frame at a time, into a cur/next pair; mixVoice
 * interpolates between the pair while a 32.32 position advances by the voice's rate step. Voices
 * are built outside the lock, then primed and given an id by add under it. render mixes every
 * voice into a 32-bit accumulator, removes finished ones and clamps the sum to 16 bits.
 */
#include "flash/audio/Mixer.h"

#include <algorithm>

namespace flash::audio {

struct Mixer::Voice {
  VoiceId id = 0;
  uint16_t soundId = 0;
  bool stream = false;

  // Event sound: frames [start, end) of pcm, `loopsLeft` more times after this pass.
  std::shared_ptr<const PcmSound> pcm;
  size_t pos = 0, start = 0, end = 0;
  int loopsLeft = 0;
  std::vector<EnvelopePoint> envelope;

  // Stream: samples of the blocks fed so far.
  std::unique_ptr<StreamFeed> feed;
  std::vector<int16_t> buf;
  size_t bufPos = 0;

  int channels = 1;
  uint64_t step = 1ull << 32;  // source frames per output frame, 32.32
  uint64_t frac = 0;
  int32_t curL = 0, curR = 0, nextL = 0, nextR = 0;
  bool draining = false;  // the source is spent; `next` is silence
  bool finished = false;
  uint64_t elapsed = 0;

  bool fetch(int32_t& l, int32_t& r) {
    if (stream) {
      // When less than a frame is left, the buffer is refilled from the feed; a feed call may
      // append nothing, so it is asked again until a whole frame is there or it reports the end.
      if (bufPos + (size_t)channels > buf.size()) {
        buf.clear();
        bufPos = 0;
        while (buf.size() < (size_t)channels)
          if (!feed->more(buf)) return false;
      }
      l = buf[bufPos];
      // With one channel, channels - 1 is 0, so mono sends the same sample to both sides.
      r = buf[bufPos + (size_t)channels - 1];
      bufPos += (size_t)channels;
      return true;
    }
    if (pos >= end) {
      // A loop goes back to start, the in point; an empty range never loops.
      if (loopsLeft <= 0 || start >= end) return false;
      --loopsLeft;
      pos = start;
    }
    const int16_t* s = pcm->samples.data() + pos * (size_t)channels;
    l = s[0];
    r = s[channels - 1];
    ++pos;
    return true;
  }

  void shift() {
    curL = nextL;
    curR = nextR;
    // After the source ends, next stays silent for one more source frame, so the last sample fades
    // to zero before the voice finishes.
    if (draining) {
      finished = true;
      return;
    }
    if (!fetch(nextL, nextR)) {
      nextL = nextR = 0;
      draining = true;
    }
  }

  void prime() {
    // A voice without a first frame finishes at once, and add refuses it.
    if (!fetch(curL, curR)) {
      finished = true;
      return;
    }
    if (!fetch(nextL, nextR)) draining = true;
  }

  // Envelope gains (Q15) at output position `at`.
  void envelopeAt(uint64_t at, int32_t& gl, int32_t& gr) const {
    if (envelope.empty()) {
      gl = gr = 32768;
      return;
    }
    // The first point's gains hold before it and the last point's after it. Between two points the
    // gains are linear in output frames: points at 0 (left 0) and 44100 (left 32768) give 16384 at
    // 22050.
    if (at <= envelope.front().pos44) {
      gl = envelope.front().left;
      gr = envelope.front().right;
      return;
    }
    for (size_t i = 1; i < envelope.size(); ++i) {
      const EnvelopePoint& b = envelope[i];
      if (at > b.pos44) continue;
      const EnvelopePoint& a = envelope[i - 1];
      // Two points at the same position give the later point's gains.
      double t = b.pos44 > a.pos44 ? double(at - a.pos44) / double(b.pos44 - a.pos44) : 1.0;
      gl = (int32_t)(a.left + (b.left - a.left) * t);
      gr = (int32_t)(a.right + (b.right - a.right) * t);
      return;
    }
    gl = envelope.back().left;
    gr = envelope.back().right;
  }
};

namespace {

uint64_t stepFor(double rate) {
  double s = rate / kMixRate;
  // A zero, negative or NaN rate plays at the output rate, and the ratio is capped at 16 source
  // frames per output frame. Example: 22050 Hz gives 0.5, or 2^31.
  if (!(s > 0)) s = 1;
  s = std::min(s, 16.0);
  return (uint64_t)(s * 4294967296.0 + 0.5);
}

}  // namespace

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

VoiceId Mixer::add(std::unique_ptr<Voice> v) {
  v->prime();
  if (v->finished) return 0;
  v->id = nextId_++;
  // Ids wrap around but skip 0, which means no voice.
  if (nextId_ == 0) nextId_ = 1;
  VoiceId id = v->id;
  voices_.push_back(std::move(v));
  return id;
}

VoiceId Mixer::playEvent(uint16_t soundId, std::shared_ptr<const PcmSound> pcm,
                         const SoundInfo& info) {
  if (!pcm || pcm->channels < 1 || pcm->channels > 2 || pcm->frames() == 0) return 0;
  auto v = std::make_unique<Voice>();
  v->soundId = soundId;
  v->pcm = std::move(pcm);
  v->channels = v->pcm->channels;
  v->step = stepFor(v->pcm->rate);
  const size_t frames = v->pcm->frames();
  auto toSource = [&](uint32_t pos44) {
    // In and out points count 44.1 kHz frames: 44100 on a 22050 Hz sound is source frame 22050.
    // Points past the end clamp to the sound's length.
    return std::min(frames, (size_t)((double)pos44 * v->pcm->rate / kMixRate));
  };
  v->start = info.hasIn ? toSource(info.inPoint) : 0;
  v->end = info.hasOut ? toSource(info.outPoint) : frames;
  if (v->end <= v->start) return 0;
  v->pos = v->start;
  // A loop count of 0 or 1 plays once.
  v->loopsLeft = std::max<int>(1, info.loops) - 1;
  v->envelope = info.envelope;
  std::lock_guard<std::mutex> g(lock_);
  // With every voice busy, an event sound is dropped rather than displacing another voice.
  if (voices_.size() >= kMaxVoices) return 0;
  return add(std::move(v));
}

VoiceId Mixer::playStream(std::unique_ptr<StreamFeed> feed) {
  if (!feed || feed->channels() < 1 || feed->channels() > 2) return 0;
  auto v = std::make_unique<Voice>();
  v->stream = true;
  v->channels = feed->channels();
  v->step = stepFor(feed->rate());
  v->feed = std::move(feed);
  std::lock_guard<std::mutex> g(lock_);
  if (voices_.size() >= kMaxVoices) {
    // Voices stay in start order, so the first non-stream voice is the oldest event sound; if
    // every voice is a stream, the new stream is not played.
    auto oldest = std::find_if(voices_.begin(), voices_.end(), [](auto& x) { return !x->stream; });
    if (oldest == voices_.end()) return 0;
    voices_.erase(oldest);
  }
  return add(std::move(v));
}

void Mixer::stop(VoiceId id) {
  std::lock_guard<std::mutex> g(lock_);
  std::erase_if(voices_, [id](auto& v) { return v->id == id; });
}

void Mixer::stopSound(uint16_t soundId) {
  std::lock_guard<std::mutex> g(lock_);
  std::erase_if(voices_, [soundId](auto& v) { return !v->stream && v->soundId == soundId; });
}

void Mixer::stopAll() {
  std::lock_guard<std::mutex> g(lock_);
  voices_.clear();
}

bool Mixer::playing(VoiceId id) const {
  std::lock_guard<std::mutex> g(lock_);
  return std::any_of(voices_.begin(), voices_.end(), [id](auto& v) { return v->id == id; });
}

bool Mixer::soundPlaying(uint16_t soundId) const {
  std::lock_guard<std::mutex> g(lock_);
  return std::any_of(voices_.begin(), voices_.end(),
                     [soundId](auto& v) { return !v->stream && v->soundId == soundId; });
}

uint64_t Mixer::elapsed(VoiceId id) const {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& v : voices_)
    if (v->id == id) return v->elapsed;
  return 0;
}

size_t Mixer::voiceCount() const {
  std::lock_guard<std::mutex> g(lock_);
  return voices_.size();
}

void Mixer::setVolume(int percent) {
  std::lock_guard<std::mutex> g(lock_);
  // Percent becomes Q15: 50 gives 16384.
  volume_ = std::clamp(percent, 0, 100) * 32768 / 100;
}

void Mixer::mixVoice(Voice& v, int32_t* acc, size_t frames) {
  // Envelope and volume change slowly: one gain per slice keeps the inner loop to a multiply.
  constexpr size_t kSlice = 32;
  for (size_t done = 0; done < frames && !v.finished;) {
    const size_t n = std::min(kSlice, frames - done);
    int32_t gl, gr;
    v.envelopeAt(v.elapsed, gl, gr);
    // Envelope gain times movie volume, both Q15, taken once at the slice's starting output
    // position.
    const int64_t vl = (int64_t)gl * volume_ >> 15, vr = (int64_t)gr * volume_ >> 15;
    int32_t* a = acc + 2 * done;
    size_t i = 0;
    for (; i < n; ++i) {
      // The low 32 bits of frac are the position between cur and next, and their top 15 bits give
      // the weight. A difference of two 16-bit samples times a weight below 32768 stays inside 32
      // bits.
      const int32_t t = (int32_t)(v.frac >> 17);  // 15-bit interpolation weight
      const int32_t l = v.curL + (((v.nextL - v.curL) * t) >> 15);
      const int32_t r = v.curR + (((v.nextR - v.curR) * t) >> 15);
      a[2 * i] += (int32_t)(l * vl >> 15);
      a[2 * i + 1] += (int32_t)(r * vr >> 15);
      v.frac += v.step;
      // Each whole source frame passed moves the pair on by one; with a step above 1, several
      // source frames are fetched for one output frame.
      while (v.frac >= (1ull << 32) && !v.finished) {
        v.frac -= 1ull << 32;
        v.shift();
      }
      if (v.finished) {
        // The frame just mixed still counts toward elapsed.
        ++i;
        break;
      }
    }
    v.elapsed += i;
    done += i;
  }
}

void Mixer::render(int16_t* out, size_t frames) {
  std::lock_guard<std::mutex> g(lock_);
  acc_.assign(frames * 2, 0);
  for (auto& v : voices_) mixVoice(*v, acc_.data(), frames);
  // Finished voices are removed only after every voice has been mixed.
  std::erase_if(voices_, [](auto& v) { return v->finished; });
  // The sum of up to 32 voices is held in 32 bits and clamped only here.
  for (size_t i = 0; i < frames * 2; ++i) out[i] = (int16_t)std::clamp(acc_[i], -32768, 32767);
}

}  // namespace flash::audio
