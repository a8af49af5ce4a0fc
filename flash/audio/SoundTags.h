// Sound tags decoded: DefineSound, the sound info of StartSound/StartSound2 and button
// sounds, SoundStreamHead/SoundStreamHead2 and the stream blocks of one timeline. Parsing
// goes through the bounded Reader, so a damaged tag throws ReadError like any other tag.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "flash/Movie.h"
#include "flash/Reader.h"
#include "flash/TagCodes.h"

namespace flash::audio {

enum class Codec : uint8_t {
  PcmNative = 0,  // "native" byte order: the files come from little-endian machines
  Adpcm = 1,
  Mp3 = 2,
  PcmLittle = 3,
  Nelly16k = 4,  // Nellymoser at 16 kHz
  Nelly8k = 5,   // Nellymoser at 8 kHz
  Nelly = 6,     // Nellymoser at the stated rate
  Speex = 11
};

struct SoundFormat {
  Codec codec = Codec::PcmLittle;
  double rate = 44100;  // samples per second of the decoded data
  bool sixteenBit = true;
  bool stereo = false;
  int channels() const { return stereo ? 2 : 1; }
};

// The rate as stored (0..3) and the codec decide the decoded rate.
SoundFormat soundFormat(uint8_t codec, uint8_t rateCode, bool sixteenBit, bool stereo);
// Codecs the engine decodes to real sound (the rest play as silence of the right length).
bool audible(Codec c);

struct SoundDef {
  uint16_t id = 0;
  SoundFormat format;
  uint32_t sampleCount = 0;       // per channel
  std::span<const uint8_t> data;  // MP3: starts with the 16-bit seek count
};

struct EnvelopePoint {
  uint32_t pos44 = 0;  // position in 44.1 kHz samples from the start
  uint16_t left = 32768, right = 32768;
};

struct SoundInfo {
  bool stop = false;        // stop this sound instead of starting it
  bool noMultiple = false;  // do not start while it already plays
  bool hasIn = false, hasOut = false;
  uint32_t inPoint = 0, outPoint = 0;  // 44.1 kHz samples
  uint16_t loops = 1;
  std::vector<EnvelopePoint> envelope;
};

struct StreamHead {
  SoundFormat format;
  uint16_t samplesPerBlock = 0;
  int16_t latencySeek = 0;
};

// DefineButtonSound: the sound of each transition, 0 = none.
struct ButtonSounds {
  enum Transition {
    OverUpToIdle = 0,
    IdleToOverUp = 1,
    OverUpToOverDown = 2,
    OverDownToOverUp = 3
  };
  uint16_t buttonId = 0;
  uint16_t soundId[4] = {};
  SoundInfo info[4];
};

SoundDef parseDefineSound(Reader& r);
SoundInfo parseSoundInfo(Reader& r);
StreamHead parseStreamHead(Reader& r);
ButtonSounds parseButtonSound(Reader& r);

// A StartSound (code 15) or StartSound2 (code 89) tag: the sound named by id or by its
// exported class name (0 when the name is not exported).
struct StartSoundCmd {
  uint16_t soundId = 0;
  SoundInfo info;
};
StartSoundCmd parseStartSound(uint16_t code, std::span<const uint8_t> body, const Movie& movie);

// The stream sound of one timeline: its head and the block of each frame (empty: none).
struct StreamTrack {
  StreamHead head;
  std::vector<std::span<const uint8_t>> blocks;  // indexed by frame
  int firstBlock = -1, lastBlock = -1;
  bool valid() const { return firstBlock >= 0; }
  bool hasBlock(int frame) const {
    return frame >= 0 && frame < (int)blocks.size() && !blocks[frame].empty();
  }
};
// Reads the head and blocks of `timeline`; not valid() when it carries no stream.
StreamTrack findStream(const Timeline& timeline, std::vector<std::string>* warnings = nullptr);


}  // namespace flash::audio
