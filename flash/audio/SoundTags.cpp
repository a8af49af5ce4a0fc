/*
 * Decodes the bodies of sound tags into the plain structs declared alongside, reading each field
 * in tag order from a Reader. soundFormat unpacks the shared format bits for both DefineSound and
 * stream heads, and parseSoundInfo serves StartSound, StartSound2 and button sounds. findStream
 * scans one timeline's frames to pair its stream head with the block of each frame; only its head
 * parsing catches ReadError, while the other parsers let it propagate.
 */
#include "flash/audio/SoundTags.h"

namespace flash::audio {

// The rate code is masked to two bits, so any value indexes the table; codecs the switch does not
// name, numbers outside the enum included, keep the table rate and the stated flags.
SoundFormat soundFormat(uint8_t codec, uint8_t rateCode, bool sixteenBit, bool stereo) {
  static constexpr double kRates[4] = {5512.5, 11025, 22050, 44100};
  SoundFormat f;
  f.codec = static_cast<Codec>(codec);
  f.rate = kRates[rateCode & 3];
  f.sixteenBit = sixteenBit;
  f.stereo = stereo;
  switch (f.codec) {
    case Codec::Nelly16k:
      f.rate = 16000;
      f.stereo = false;
      break;
    case Codec::Nelly8k:
      f.rate = 8000;
      f.stereo = false;
      break;
    case Codec::Speex:
      f.rate = 16000;
      f.stereo = false;
      break;
    case Codec::Adpcm:
    case Codec::Mp3:
    case Codec::Nelly:
      f.sixteenBit = true;  // compressed data always decodes to 16-bit samples
      break;
    default:
      break;
  }
  return f;
}

bool audible(Codec c) {
  return c == Codec::PcmNative || c == Codec::PcmLittle || c == Codec::Adpcm || c == Codec::Mp3;
}

SoundDef parseDefineSound(Reader& r) {
  SoundDef d;
  d.id = r.u16();
  uint8_t flags = r.u8();
  // Format byte: codec in the top four bits, rate code in bits 3-2, 16-bit in bit 1, stereo in bit
  // 0; 0x3F gives PcmLittle at 44100, 16-bit, stereo.
  d.format = soundFormat(flags >> 4, (flags >> 2) & 3, (flags & 2) != 0, (flags & 1) != 0);
  d.sampleCount = r.u32();
  d.data = r.rest();
  return d;
}

SoundInfo parseSoundInfo(Reader& r) {
  SoundInfo s;
  uint8_t flags = r.u8();
  s.stop = flags & 0x20;
  s.noMultiple = flags & 0x10;
  bool hasEnvelope = flags & 0x08, hasLoops = flags & 0x04;
  s.hasOut = flags & 0x02;
  s.hasIn = flags & 0x01;
  // The optional fields follow in the fixed order in point, out point, loop count, envelope;
  // without the loop flag loops stays 1.
  if (s.hasIn) s.inPoint = r.u32();
  if (s.hasOut) s.outPoint = r.u32();
  if (hasLoops) s.loops = r.u16();
  if (hasEnvelope) {
    int n = r.u8();
    s.envelope.reserve(n);
    for (int i = 0; i < n; ++i) {
      EnvelopePoint p;
      p.pos44 = r.u32();
      p.left = r.u16();
      p.right = r.u16();
      s.envelope.push_back(p);
    }
  }
  return s;
}

StreamHead parseStreamHead(Reader& r) {
  StreamHead h;
  r.u8();  // the playback format the author suggested; the stream's own format is what counts
  uint8_t f = r.u8();
  h.format = soundFormat(f >> 4, (f >> 2) & 3, (f & 2) != 0, (f & 1) != 0);
  h.samplesPerBlock = r.u16();
  // The seek field is read only for MP3 and only when two bytes remain, so a head without it keeps
  // 0 instead of throwing.
  if (h.format.codec == Codec::Mp3 && r.remaining() >= 2) h.latencySeek = r.s16();
  return h;
}

ButtonSounds parseButtonSound(Reader& r) {
  ButtonSounds b;
  b.buttonId = r.u16();
  for (int i = 0; i < 4; ++i) {
    // Authoring tools leave the trailing entries out when they are unused.
    if (r.atEnd()) break;
    b.soundId[i] = r.u16();
    // A zero id has no sound info after it.
    if (b.soundId[i]) b.info[i] = parseSoundInfo(r);
  }
  return b;
}

StartSoundCmd parseStartSound(uint16_t code, std::span<const uint8_t> body, const Movie& movie) {
  Reader r(body);
  StartSoundCmd c;
  if (code == kStartSound2) {
    std::string name = r.str();
    auto it = movie.exports.find(name);
    c.soundId = it == movie.exports.end() ? 0 : it->second;
  } else {
    c.soundId = r.u16();
  }
  c.info = parseSoundInfo(r);
  return c;
}

// Only the first head counts and blocks before it are ignored; within a frame the first non-empty
// block wins. A head in frame 0 with blocks in frames 2 and 5 gives blocks sized to the frame
// count, firstBlock 2 and lastBlock 5.
StreamTrack findStream(const Timeline& timeline, std::vector<std::string>* warnings) {
  StreamTrack t;
  bool haveHead = false;
  for (size_t f = 0; f < timeline.frames.size(); ++f) {
    for (const RawTag& tag : timeline.frames[f].other) {
      if ((tag.code == kSoundStreamHead || tag.code == kSoundStreamHead2) && !haveHead) {
        try {
          Reader r(tag.body);
          t.head = parseStreamHead(r);
          haveHead = true;
        } catch (const ReadError&) {
          if (warnings) warnings->push_back("damaged SoundStreamHead: the stream is silent");
          return {};
        }
      } else if (tag.code == kSoundStreamBlock && haveHead && !tag.body.empty()) {
        if (t.blocks.size() < timeline.frames.size()) t.blocks.resize(timeline.frames.size());
        if (t.blocks[f].empty()) t.blocks[f] = tag.body;
        if (t.firstBlock < 0) t.firstBlock = (int)f;
        t.lastBlock = (int)f;
      }
    }
  }
  return t;
}

}  // namespace flash::audio
