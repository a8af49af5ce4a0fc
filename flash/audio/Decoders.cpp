/*
 * Turns SWF sound data into interleaved 16-bit samples. decodePcm and decodeAdpcm work on a plain
 * byte span. BlockDecoder wraps them for stream tracks, one SoundStreamBlock at a time. It holds
 * the only state that spans blocks, the host's MP3 stream, so each track needs its own decoder fed
 * in block order. decodeSound decodes a whole DefineSound at once and bounds the result by the
 * caller's sample cap and the sound's stated sample count, always ending on a whole frame.
 */
#include "flash/audio/Decoders.h"

#include <algorithm>

namespace flash::audio {

void decodePcm(const SoundFormat& f, std::span<const uint8_t> data, std::vector<int16_t>& out) {
  const int ch = f.channels();
  const size_t bytesPerFrame = (f.sixteenBit ? 2 : 1) * (size_t)ch;
  // Counts whole frames first, then samples: 16-bit stereo has 4 bytes a frame, so 10 bytes give
  // 10 / 4 * 2 = 4 samples and the last 2 bytes are dropped.
  const size_t n = data.size() / bytesPerFrame * (size_t)ch;
  out.reserve(out.size() + n);
  if (f.sixteenBit) {
    for (size_t i = 0; i < n; ++i) out.push_back((int16_t)(data[2 * i] | (data[2 * i + 1] << 8)));
  } else {
    // 8-bit data is unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    for (size_t i = 0; i < n; ++i) out.push_back((int16_t)((data[i] - 128) << 8));
  }
}

namespace {

constexpr int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Step-index changes for each code size, looked up by the code's magnitude bits with the sign bit
// removed; kIndexTables is indexed by code size minus 2.
constexpr int8_t kIndex2[] = {-1, 2};
constexpr int8_t kIndex3[] = {-1, -1, 2, 4};
constexpr int8_t kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int8_t kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
constexpr const int8_t* kIndexTables[4] = {kIndex2, kIndex3, kIndex4, kIndex5};

// MSB-first bits over a span; reading past the end is checked by the caller.
class Bits {
 public:
  explicit Bits(std::span<const uint8_t> d) : d_(d) {}
  size_t left() const { return d_.size() * 8 - pos_; }
  uint32_t u(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos_) v = v << 1 | ((d_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1);
    return v;
  }

 private:
  std::span<const uint8_t> d_;
  size_t pos_ = 0;
};

}  // namespace

void decodeAdpcm(std::span<const uint8_t> data, int channels, std::vector<int16_t>& out,
                 size_t maxFrames) {
  if (data.empty() || channels < 1 || channels > 2) return;
  Bits bits(data);
  // The 2-bit field gives 2 to 5 bits a code, so nbits - 2 always falls inside kIndexTables.
  const int nbits = (int)bits.u(2) + 2;
  const int8_t* indexTable = kIndexTables[nbits - 2];
  const uint32_t signMask = 1u << (nbits - 1);
  const uint32_t topMagnitude = signMask >> 1;
  int predictor[2] = {0, 0}, index[2] = {0, 0};
  size_t frames = 0;
  // Each packet opens with a 16-bit first sample and a 6-bit step index per channel, 22 bits a
  // channel; if fewer bits are left, decoding ends.
  while (frames < maxFrames && bits.left() >= (size_t)(22 * channels)) {
    for (int c = 0; c < channels; ++c) {
      // The cast sign-extends the stored 16-bit sample.
      predictor[c] = (int16_t)bits.u(16);
      index[c] = (int)bits.u(6);
      if (index[c] > 88) index[c] = 88;
      out.push_back((int16_t)predictor[c]);
    }
    ++frames;
    // The header sample plus up to 4095 coded ones make a packet of 4096 frames; the loop also
    // stops at the frame cap, or when a code per channel no longer fits.
    for (int k = 0; k < 4095 && frames < maxFrames && bits.left() >= (size_t)(nbits * channels);
         ++k, ++frames) {
      for (int c = 0; c < channels; ++c) {
        uint32_t code = bits.u(nbits);
        int step = kStepTable[index[c]];
        // (magnitude + 0.5) * step / 2^(bits-2), summed bit by bit as IMA decoders do.
        int diff = 0;
        // Example with 4-bit codes: code 5 (0101) and step 16 add 16 for bit 4, skip bit 2, add 4
        // for bit 1, then 2 for the half step, so diff is 22; the sign bit 8 is clear, so the
        // predictor rises by 22, and kIndex4[5] raises the index by 4.
        for (uint32_t m = topMagnitude; m; m >>= 1) {
          if (code & m) diff += step;
          step >>= 1;
        }
        diff += step;
        predictor[c] += (code & signMask) ? -diff : diff;
        predictor[c] = std::clamp(predictor[c], -32768, 32767);
        index[c] = std::clamp(index[c] + indexTable[code & (signMask - 1)], 0, 88);
        out.push_back((int16_t)predictor[c]);
      }
    }
  }
}

BlockDecoder::BlockDecoder(const StreamHead& head, Mp3Codec* mp3) : head_(head) {
  // Without a codec, or for any other codec, mp3_ stays null and MP3 blocks decode to silence.
  if (head_.format.codec == Codec::Mp3 && mp3)
    mp3_ = mp3->open((int)head_.format.rate, head_.format.channels());
}

void BlockDecoder::decode(std::span<const uint8_t> block, std::vector<int16_t>& out) {
  const SoundFormat& f = head_.format;
  const size_t ch = (size_t)f.channels();
  switch (f.codec) {
    case Codec::PcmNative:
    case Codec::PcmLittle:
      decodePcm(f, block, out);
      return;
    case Codec::Adpcm:
      // The stated block length cuts off the padding bits of the last byte.
      decodeAdpcm(block, f.channels(), out,
                  head_.samplesPerBlock ? head_.samplesPerBlock : SIZE_MAX);
      return;
    case Codec::Mp3: {
      if (block.size() < 4) return;
      // The block opens with a 16-bit count, taken as frames for the silence below, and a signed
      // 16-bit seek count; both are little-endian.
      const size_t count = block[0] | (block[1] << 8);
      const int seek = (int16_t)(block[2] | (block[3] << 8));
      if (!mp3_) {
        out.resize(out.size() + count * ch, 0);
        return;
      }
      size_t before = out.size();
      mp3_->decode(block.subspan(4), out);
      // A stream started here begins at the frame's own first sample, not the MP3 frame's.
      if (first_ && seek > 0) {
        size_t drop = std::min(out.size() - before, (size_t)seek * ch);
        out.erase(out.begin() + (ptrdiff_t)before, out.begin() + (ptrdiff_t)(before + drop));
      }
      first_ = false;
      return;
    }
    default:
      // No decoder: silence as long as the block would have played.
      out.resize(out.size() + (size_t)head_.samplesPerBlock * ch, 0);
      return;
  }
}

PcmSound decodeSound(const SoundDef& def, Mp3Codec* mp3, size_t maxSamples) {
  PcmSound s;
  s.rate = def.format.rate;
  s.channels = def.format.channels();
  const size_t ch = (size_t)s.channels;
  // Length of the silence given when nothing is decoded: the stated frames times the channel
  // count, never above the cap.
  const size_t stated = std::min<size_t>((size_t)def.sampleCount * ch, maxSamples);
  switch (def.format.codec) {
    case Codec::PcmNative:
    case Codec::PcmLittle:
      // Two bytes per capped sample bounds the input for 16-bit data; 8-bit data may decode more
      // here and is cut by the cap at the end.
      decodePcm(def.format, def.data.subspan(0, std::min(def.data.size(), maxSamples * 2)),
                s.samples);
      break;
    case Codec::Adpcm:
      // The cap counts samples, while the ADPCM limit counts frames.
      decodeAdpcm(def.data, s.channels, s.samples, maxSamples / ch);
      break;
    case Codec::Mp3: {
      std::unique_ptr<Mp3Stream> stream =
          mp3 && def.data.size() >= 2 ? mp3->open((int)s.rate, s.channels) : nullptr;
      if (!stream) {
        s.samples.assign(stated, 0);
        break;
      }
      // A DefineSound's MP3 data starts with a signed 16-bit seek count in frames, which is
      // removed from the front after decoding.
      const int seek = (int16_t)(def.data[0] | (def.data[1] << 8));
      // Fed in slices so the cap is checked as decoding goes, not after a whole long track.
      auto rest = def.data.subspan(2);
      // The last slice may overshoot the cap; the resizes below trim the excess.
      while (!rest.empty() && s.samples.size() < maxSamples) {
        size_t n = std::min<size_t>(rest.size(), 16384);
        stream->decode(rest.subspan(0, n), s.samples);
        rest = rest.subspan(n);
      }
      if (seek > 0)
        s.samples.erase(
            s.samples.begin(),
            s.samples.begin() + (ptrdiff_t)std::min(s.samples.size(), (size_t)seek * ch));
      break;
    }
    default:
      s.samples.assign(stated, 0);
      break;
  }
  // The stated count ends the sound (decoders pad their last frame); never more than decoded.
  if (def.sampleCount && s.samples.size() > (size_t)def.sampleCount * ch)
    s.samples.resize((size_t)def.sampleCount * ch);
  // The cap is rounded down to whole frames: a cap of 1001 stereo samples keeps 1000.
  if (s.samples.size() > maxSamples) s.samples.resize(maxSamples / ch * ch);
  // Keeps whole frames only, whatever the decoder appended.
  s.samples.resize(s.samples.size() / ch * ch);
  return s;
}

}  // namespace flash::audio
