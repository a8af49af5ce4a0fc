/*
 * Connects a parsed movie to the mixer. The constructor parses the DefineSound and
 * DefineButtonSound tags once and attaches the mixer to the device; when that fails, nothing is
 * ever started. Event sounds are decoded on first use and cached under one shared sample budget.
 * They start from StartSound tags in reached frames and from button transitions. Each timeline's
 * stream track is found once and played from the frame reached through a TrackFeed. The root's
 * stream is stopped on jumps that rootAt detects, so rootAt for a frame must come before
 * frameReached for it; rootFramesDue turns the heard stream audio back into timeline frames.
 */
#include "flash/audio/SoundEngine.h"

#include <algorithm>

#include "flash/DisplayList.h"

namespace flash::audio {

namespace {

// Feeds one timeline's stream blocks to a mixer voice, from a start frame to the last block.
class TrackFeed : public StreamFeed {
 public:
  TrackFeed(const StreamTrack& track, int frame, Mp3Codec* mp3, float fps)
      : track_(track), frame_(frame), decoder_(track.head, mp3) {
    const SoundFormat& f = track.head.format;
    // Silence for a frame without a block is the block size, or else the rate over the frame rate,
    // capped at 65536 frames: 22050 Hz at 12 fps with no block size gives 1837 frames.
    size_t perFrame = track.head.samplesPerBlock ? track.head.samplesPerBlock
                                                 : (size_t)(f.rate / std::max(fps, 1.0f));
    silence_ = std::min<size_t>(perFrame, 1u << 16) * (size_t)f.channels();
  }
  bool more(std::vector<int16_t>& out) override {
    const bool mp3 = track_.head.format.codec == Codec::Mp3;
    // Walks frames until one adds samples. An MP3 block may decode nothing until a whole MP3 frame
    // has arrived, and a missing MP3 block adds nothing, so both move on to the next frame. Past
    // the last block, the feed reports the end.
    while (frame_ <= track_.lastBlock) {
      const int f = frame_++;
      const size_t before = out.size();
      if (track_.hasBlock(f))
        decoder_.decode(track_.blocks[f], out);
      else if (!mp3)  // MP3 frames run across block boundaries: a frame without one adds nothing
        out.resize(out.size() + silence_, 0);
      if (out.size() > before) return true;
    }
    return false;
  }
  double rate() const override { return track_.head.format.rate; }
  int channels() const override { return track_.head.format.channels(); }

 private:
  // Refers to a StreamTrack owned by the engine's tracks_ map, which the shown code never erases
  // from.
  const StreamTrack& track_;
  int frame_;
  BlockDecoder decoder_;
  size_t silence_ = 0;
};

// Any StartSound or stream tag in any frame counts; nothing is parsed.
bool timelineHasSound(const Timeline& tl) {
  for (const Frame& f : tl.frames)
    for (const RawTag& t : f.other)
      if (t.code == kStartSound || t.code == kStartSound2 || t.code == kSoundStreamHead ||
          t.code == kSoundStreamHead2 || t.code == kSoundStreamBlock)
        return true;
  return false;
}

}  // namespace

bool hasSound(const Movie& movie) {
  if (!movie.soundTags.empty() || timelineHasSound(movie.root)) return true;
  for (const auto& [id, ch] : movie.dictionary)
    if (ch->kind == CharKind::Sprite &&
        timelineHasSound(static_cast<const SpriteChar*>(ch.get())->timeline))
      return true;
  return false;
}

SoundEngine::SoundEngine(const Movie& movie, AudioOutput* output, Mp3Codec* mp3,
                         std::function<void(const std::string&)> warn)
    : movie_(movie), output_(output), mp3_(mp3), warn_(std::move(warn)) {
  for (const RawTag& tag : movie.soundTags) {
    try {
      Reader r(tag.body);
      if (tag.code == kDefineSound) {
        SoundDef d = parseDefineSound(r);
        // For a duplicate sound id, emplace keeps the first definition; for a duplicate button,
        // the last one wins.
        defs_.emplace(d.id, d);
      } else if (tag.code == kDefineButtonSound) {
        ButtonSounds b = parseButtonSound(r);
        buttons_[b.buttonId] = b;
      }
    } catch (const ReadError& e) {
      // A damaged tag is skipped with a warning, and the other tags still load.
      warnOnce(std::string("damaged ") +
               (tag.code == kDefineSound ? "DefineSound" : "DefineButtonSound") + ": " +
               e.what());
    }
  }
  // Without a device, attached_ stays false and every call that would start sound returns early.
  if (output_) attached_ = output_->attach(&mixer_);
}

SoundEngine::~SoundEngine() {
  if (output_ && attached_) output_->detach(&mixer_);
  mixer_.stopAll();
}

void SoundEngine::warnOnce(const std::string& s) {
  // Each text is reported once; once more than 100 distinct texts have been seen, nothing more is
  // reported.
  if (warned_.size() > 100 || !warned_.emplace(s, true).second) return;
  if (warn_) warn_(s);
}

std::shared_ptr<const PcmSound> SoundEngine::sound(uint16_t id) {
  if (auto it = decoded_.find(id); it != decoded_.end()) return it->second;
  auto def = defs_.find(id);
  if (def == defs_.end()) return nullptr;
  if (!audible(def->second.format.codec))
    warnOnce("sound " + std::to_string(id) + ": this codec is not decoded; it plays as silence");
  // One budget covers every sound this engine decodes; once it is spent, later sounds get only
  // what is left, down to 0.
  const size_t budget = kMaxDecodedSamples - std::min(kMaxDecodedSamples, decodedSamples_);
  auto pcm = std::make_shared<PcmSound>(decodeSound(def->second, mp3_, budget));
  if (pcm->samples.size() >= budget)
    warnOnce("sound " + std::to_string(id) + " is longer than the sound budget: cut short");
  decodedSamples_ += pcm->samples.size();
  decoded_[id] = pcm;
  return pcm;
}

void SoundEngine::startEvent(uint16_t soundId, const SoundInfo& info) {
  if (!attached_) return;
  if (info.stop) {
    mixer_.stopSound(soundId);
    return;
  }
  // noMultiple blocks a new start only while this same sound is already playing.
  if (info.noMultiple && mixer_.soundPlaying(soundId)) return;
  auto pcm = sound(soundId);
  if (!pcm) {
    warnOnce("sound " + std::to_string(soundId) + " is not defined; not played");
    return;
  }
  mixer_.playEvent(soundId, pcm, info);
}

const StreamTrack* SoundEngine::track(const Timeline& tl) {
  auto it = tracks_.find(&tl);
  if (it == tracks_.end()) {
    std::vector<std::string> w;
    // Each timeline's track is looked up once, valid or not; an invalid track stays cached and
    // yields nullptr every time.
    it = tracks_.emplace(&tl, std::make_unique<StreamTrack>(findStream(tl, &w))).first;
    for (auto& s : w) warnOnce(s);
    if (it->second->valid() && !audible(it->second->head.format.codec))
      warnOnce("stream sound: this codec is not decoded; it plays as silence");
  }
  return it->second->valid() ? it->second.get() : nullptr;
}

void SoundEngine::startStream(Clip& clip, const Timeline& tl, int frame, bool isRoot) {
  const StreamTrack* t = track(tl);
  if (!t || !t->hasBlock(frame)) return;
  StreamState& s = isRoot ? root_ : clips_[&clip];
  // Example: a sprite stream that started at frame 3 and has ended is not restarted at frame 7,
  // but it is when the sprite is back at frame 3.
  if (!isRoot) {
    // State is keyed by the Clip's address; when the stored weak pointer no longer matches the
    // clip's alive token, the address now belongs to another clip and its state starts fresh.
    if (s.alive.expired() || s.alive.lock() != clip.alive) s = StreamState{clip.alive};
    // A sprite's stream runs on once started; it starts again only when the sprite goes back.
    if (s.voice && (mixer_.playing(s.voice) || frame > s.startFrame)) return;
  } else if (s.voice) {
    return;  // playing, or ended on its own while the timeline runs on
  }
  // startFrame anchors the clock that rootFramesDue reads for the root.
  s.voice = mixer_.playStream(std::make_unique<TrackFeed>(*t, frame, mp3_, movie_.frameRate));
  s.startFrame = frame;
}

void SoundEngine::frameReached(Clip& clip, int frame, const Frame& f, bool isRoot) {
  if (!attached_) return;
  for (const RawTag& tag : f.other) {
    if (tag.code == kStartSound || tag.code == kStartSound2) {
      try {
        StartSoundCmd c = parseStartSound(tag.code, tag.body, movie_);
        if (c.soundId) startEvent(c.soundId, c.info);
      } catch (const ReadError& e) {
        warnOnce(std::string("damaged StartSound: ") + e.what());
      }
    } else if (tag.code == kSoundStreamBlock && clip.timeline) {
      // The root's stream follows where the root ended up, not frames it passed on the way.
      if (isRoot && frame != rootLast_) continue;
      startStream(clip, *clip.timeline, frame, isRoot);
    }
  }
}

void SoundEngine::rootAt(int frame, bool playing) {
  // Stopping, or moving anywhere other than to the same frame or the next one, ends the root
  // stream; frameReached then restarts it at the new frame if that frame has a block.
  if (!playing || (frame != rootLast_ + 1 && frame != rootLast_)) {
    if (root_.voice) mixer_.stop(root_.voice);
    root_.voice = 0;
  }
  rootLast_ = frame;
  // Streams of sprite clips that no longer exist are stopped here, on each root frame.
  for (auto it = clips_.begin(); it != clips_.end();) {
    if (it->second.alive.expired()) {
      if (it->second.voice) mixer_.stop(it->second.voice);
      it = clips_.erase(it);
    } else {
      ++it;
    }
  }
}

void SoundEngine::rootResumed(int frame) {
  rootLast_ = frame;
  // A running root stream is left alone; otherwise the stream restarts at this frame if the frame
  // carries a block.
  if (!attached_ || root_.voice) return;
  const StreamTrack* t = track(movie_.root);
  if (!t || !t->hasBlock(frame)) return;
  root_.voice = mixer_.playStream(std::make_unique<TrackFeed>(*t, frame, mp3_, movie_.frameRate));
  root_.startFrame = frame;
}

void SoundEngine::buttonTransition(uint16_t buttonId, int transition) {
  auto it = buttons_.find(buttonId);
  // Button sounds cover four transitions, 0 to 3; any other value is ignored.
  if (it == buttons_.end() || transition < 0 || transition > 3) return;
  const ButtonSounds& b = it->second;
  if (b.soundId[transition]) startEvent(b.soundId[transition], b.info[transition]);
}

void SoundEngine::stopAll() {
  mixer_.stopAll();
  // Streams come back with the next frame that carries a block, as the timelines play on.
  root_.voice = 0;
  // Forgetting the sprite state lets each sprite stream start afresh.
  clips_.clear();
}

int SoundEngine::rootFramesDue(int frame, float fps) const {
  if (!attached_ || !root_.voice || !mixer_.playing(root_.voice)) return -1;
  // Mixed output frames at 44.1 kHz, minus those the device still holds, give what has been heard.
  uint64_t played = mixer_.elapsed(root_.voice);
  uint64_t late = output_ ? output_->latencyFrames() : 0;
  uint64_t heard = played > late ? played - late : 0;
  // Example: a stream started at frame 10 with 88200 frames heard at 12 fps targets 10 + 24 = 34;
  // at frame 30, four frames are due, clamped to 0..kMaxCatchUp. The -1 above means there is no
  // stream clock.
  int target = root_.startFrame + (int)((double)heard * std::max(fps, 0.01f) / kMixRate);
  return std::clamp(target - frame, 0, kMaxCatchUp);
}

}  // namespace flash::audio
