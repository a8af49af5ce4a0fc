/*
 * Decodes VP6 video, with or without a second alpha stream, into the shared premultiplied picture.
 * Vp6BoolDecoder is the binary arithmetic decoder that reads every header field and, unless
 * Huffman coding is chosen, every coefficient; a separate partition can instead be read with
 * BitReader through prefix codes built from the same probabilities. vp6::Stream::decode reads the
 * frame header and the model updates, then takes each macroblock in raster order: it decodes the
 * mode and vectors, parses the coefficients, adds the DC prediction and renders prediction plus
 * inverse DCT into cur_. Finally cur_ becomes the previous frame, and possibly the golden frame.
 * Vp6Decoder splits alpha packets, runs one Stream for colour and one for the mask, and converts
 * the result to ARGB.
 */
#include "flash/video/Vp6Decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "flash/video/BitReader.h"
#include "flash/video/H263Decoder.h"
#include "flash/video/Vp6Tables.h"

namespace flash::video {

// ---------------------------------------------------------------------------------------
// Boolean decoder

Vp6BoolDecoder::Vp6BoolDecoder(std::span<const uint8_t> data) : data_(data) {
  // The value window starts two bytes wide, which is why bit() compares it against split shifted
  // up by 8.
  uint32_t hi = nextByte();
  value_ = hi << 8 | nextByte();
}

uint8_t Vp6BoolDecoder::nextByte() {
  // Past the end, zero bytes are fed in and counted; callers compare overrun() against a slack
  // instead of stopping in the middle of a frame.
  if (pos_ < data_.size()) return data_[pos_++];
  ++overrun_;
  return 0;
}

int Vp6BoolDecoder::bit(int prob) {
  // The split point scales the range by prob/256: with range_ 255 and prob 128, split is 1 + (254
  // * 128 >> 8) = 128, an even split.
  uint32_t split = 1 + (((range_ - 1) * (uint32_t)prob) >> 8);
  uint32_t bigSplit = split << 8;
  int b;
  if (value_ >= bigSplit) {
    b = 1;
    range_ -= split;
    value_ -= bigSplit;
  } else {
    b = 0;
    range_ = split;
  }
  // Renormalises: range_ doubles until it is at least 128, and a new byte comes in after every
  // eight shifts, so value_ keeps its two-byte window.
  while (range_ < 128) {
    value_ <<= 1;
    range_ <<= 1;
    if (++count_ == 8) {
      count_ = 0;
      value_ |= nextByte();
    }
  }
  return b;
}

uint32_t Vp6BoolDecoder::bits(int n) {
  uint32_t v = 0;
  // Bits are read most significant first.
  for (int i = 0; i < n; ++i) v = v << 1 | (uint32_t)bit();
  return v;
}

// ---------------------------------------------------------------------------------------
// Inverse DCT: 16.16 fixed-point cosines, rows then columns, the second pass rounding to
// 1/16. Intermediate results are kept in 16 bits as the codec's own transform keeps them.

namespace {

constexpr int kC1 = 64277, kC2 = 60547, kC3 = 54491, kC4 = 46341, kC5 = 36410, kC6 = 25080,
              kC7 = 12785;

// 16.16 product; in C++20 the right shift of a negative value rounds toward minus infinity.
inline int mul(int c, int x) { return (int)(((int64_t)c * x) >> 16); }

inline uint8_t clip8(int v) { return (uint8_t)std::clamp(v, 0, 255); }

// One 1-D pass over x[0], x[s], ... x[7s]; `bias` is added to the even part before the
// butterflies (rounding and the intra offset in the second pass).
inline void idct1d(const int* x, int s, int bias, int out[8]) {
  // The odd inputs form a to d, the even inputs below form e to h, and the final butterflies
  // combine the two halves.
  int a = mul(kC1, x[1 * s]) + mul(kC7, x[7 * s]);
  int b = mul(kC7, x[1 * s]) - mul(kC1, x[7 * s]);
  int c = mul(kC3, x[3 * s]) + mul(kC5, x[5 * s]);
  int d = mul(kC3, x[5 * s]) - mul(kC5, x[3 * s]);
  int ad = mul(kC4, a - c), bd = mul(kC4, b - d);
  int cd = a + c, dd = b + d;
  // bias enters e and f, and every output contains exactly one of them, so a single addition
  // rounds all eight outputs.
  int e = mul(kC4, x[0] + x[4 * s]) + bias;
  int f = mul(kC4, x[0] - x[4 * s]) + bias;
  int g = mul(kC2, x[2 * s]) + mul(kC6, x[6 * s]);
  int h = mul(kC6, x[2 * s]) - mul(kC2, x[6 * s]);
  int ed = e - g, gd = e + g;
  int add = f + ad, bdd = bd - h, fd = f - ad, hd = bd + h;
  out[0] = gd + cd;
  out[7] = gd - cd;
  out[1] = add + hd;
  out[2] = add - hd;
  out[3] = ed + dd;
  out[4] = ed - dd;
  out[5] = fd + bdd;
  out[6] = fd - bdd;
}

}  // namespace

// With put, the block is written outright; otherwise the result is added to the prediction already
// in dst, and each pixel is clamped to 0..255.
void vp6InverseDct(const int16_t coef[64], uint8_t* dst, ptrdiff_t stride, bool put) {
  int tmp[64];
  for (int r = 0; r < 8; ++r) {
    int in[8], out[8];
    for (int k = 0; k < 8; ++k) in[k] = coef[r * 8 + k];
    idct1d(in, 1, 0, out);
    // Truncating the row pass to int16 keeps the intermediates 16 bits wide, so large sums wrap.
    for (int k = 0; k < 8; ++k) tmp[r * 8 + k] = (int16_t)out[k];
  }
  for (int c = 0; c < 8; ++c) {
    int out[8];
    // A bias of 8 rounds the final >> 4; with put, 16 * 128 more raises every result by 128 after
    // the shift, which turns signed intra values into pixels.
    idct1d(tmp + c, 8, put ? 8 + 16 * 128 : 8, out);
    for (int k = 0; k < 8; ++k) {
      uint8_t& px = dst[k * stride + c];
      px = put ? clip8(out[k] >> 4) : clip8(px + (out[k] >> 4));
    }
  }
}

// ---------------------------------------------------------------------------------------
// One VP6 stream

namespace vp6 {

namespace {

// Used after indexToPos: the reordered scan position passes through this table to give the index
// within the 8x8 coefficient block.
constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Macroblock modes, numbered as the mode statistics are.
enum Mode : uint8_t {
  kNoVecPrev = 0,
  kIntra = 1,
  kDeltaPrev = 2,
  kNearestPrev = 3,
  kNearPrev = 4,
  kNoVecGolden = 5,
  kDeltaGolden = 6,
  kFourVec = 7,
  kNearestGolden = 8,
  kNearGolden = 9,
};
// The values 0 to 2 index prevDc_; kRefNone marks a DcRef for which no block has been seen in this
// frame.
enum Ref : int8_t { kRefNone = -1, kRefCurrent = 0, kRefPrevious = 1, kRefGolden = 2 };

// Every mode except intra and the four golden modes predicts from the previous frame, and that
// includes the four-vector mode.
Ref refOf(Mode m) {
  switch (m) {
    case kIntra:
      return kRefCurrent;
    case kNoVecGolden:
    case kDeltaGolden:
    case kNearestGolden:
    case kNearGolden:
      return kRefGolden;
    default:
      return kRefPrevious;
  }
}

// Bytes a partition may be read past its end before the packet counts as cut short (the
// decoder reads two bytes ahead).
constexpr size_t kOverrunSlack = 16;

struct Mv {
  int16_t x = 0, y = 0;
  bool operator==(const Mv&) const = default;
};

struct Plane {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  // Coordinates outside the plane are clamped to the nearest edge pixel, so vectors that point off
  // the picture repeat its border.
  uint8_t at(int x, int y) const {
    return px[(size_t)std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)];
  }
};

struct Frame {
  Plane p[3];
  bool valid = false;
};

// Per-neighbour DC state: the reference that the neighbouring block used, its DC before
// dequantising, and whether its coded DC was non-zero, which sets the coefficient context.
struct DcRef {
  int8_t ref = kRefNone;
  int16_t dc = 0;
  bool notNull = false;
};

// Kept for every macroblock, so that later neighbours in the same frame can take candidate vectors
// from it.
struct MbInfo {
  Mode mode = kIntra;
  Mv mv;
};

// A prefix code built from a token tree's probabilities, as the encoder builds it: leaf
// weights from the tree, then the classic merge of the two lightest nodes, a merged node
// going before equal weights. Bit 0 follows a node's first child.
struct HuffTree {
  struct Node {
    uint32_t count = 0;
    int sym = -1;  // -1 for an inner node
    int child = -2;
  };
  Node nodes[24];
  int root = 0;

  void build(const uint8_t* probs, const uint8_t* map, int size) {
    // The root starts with weight 256 and every other node gets its weight when its parent is
    // visited, so map must list each parent before its children. Entries of map below size are
    // leaves; the others are inner nodes numbered from size.
    uint32_t inner[12] = {256};
    uint32_t leaf[12] = {};
    for (int i = 0; i < size - 1; ++i) {
      // A node of weight 256 with prob 192 gives 192 to its 0 child and 63 to its 1 child; a share
      // of zero is raised to 1.
      uint32_t a = inner[i] * probs[i] >> 8, b = inner[i] * (255u - probs[i]) >> 8;
      uint32_t* to0 = map[2 * i] < size ? &leaf[map[2 * i]] : &inner[map[2 * i] - size];
      uint32_t* to1 = map[2 * i + 1] < size ? &leaf[map[2 * i + 1]] : &inner[map[2 * i + 1] - size];
      *to0 = a ? a : 1;
      *to1 = b ? b : 1;
    }
    // Leaves are sorted lightest first, and among equal weights the higher symbol comes first.
    for (int i = 0; i < size; ++i) nodes[i] = Node{leaf[i], i, -2};
    std::sort(nodes, nodes + size, [](const Node& x, const Node& y) {
      return x.count != y.count ? x.count < y.count : x.sym > y.sym;
    });
    int used = size;
    // Each step merges the lightest remaining pair, i and i + 1. The sum is inserted into the
    // sorted tail ahead of nodes of equal weight, and child points at i, so the node's children
    // are child and child + 1.
    for (int i = 0; i + 1 < 2 * size - 1; i += 2) {
      uint32_t sum = nodes[i].count + nodes[i + 1].count;
      int j = used;
      for (; j > i + 2 && sum <= nodes[j - 1].count; --j) nodes[j] = nodes[j - 1];
      nodes[j] = Node{sum, -1, i};
      ++used;
    }
    // After size - 1 merges the array holds 2 * size - 1 nodes, and the last one carries the total
    // weight.
    root = 2 * size - 2;
  }
  // From the root, each bit picks child + bit, so 0 follows the lighter node of the merged pair,
  // until a leaf gives the symbol.
  int read(BitReader& r) const {
    int n = root;
    while (nodes[n].sym < 0) n = nodes[n].child + (int)r.bit();
    return nodes[n].sym;
  }
};

constexpr uint8_t kHuffTokenMap[22] = {13, 14, 11, 0, 1, 15, 16, 18, 2, 17, 3,
                                       4,  19, 20, 5, 6, 21, 22, 7,  8, 9,  10};
constexpr uint8_t kHuffRunMap[16] = {10, 13, 11, 12, 0, 1, 2, 3, 14, 8, 15, 16, 4, 5, 6, 7};
constexpr int kTokenEob = 11;
// The smallest magnitude of each value token; tokens above 4 add extra bits in
// parseCoefficientsHuffman.
constexpr int kTokenBase[11] = {0, 1, 2, 3, 4, 5, 7, 11, 19, 35, 67};

// The stream's probability models. They persist across frames, because inter frames send only
// updates to them.
struct Model {
  uint8_t vecDct[2], vecSig[2], vecPdv[2][7], vecFdv[2][8];
  uint8_t dccv[2][11], dcct[2][3][5], runv[2][14], ract[2][3][6][11];
  // reorder gives the band of each scan position, and indexToPos is the scan order built from it
  // by orderFromReorder.
  uint8_t reorder[64], indexToPos[64];
  uint8_t modeStats[3][10][2];
  // Derived from modeStats by parseModeModels, indexed by context, then previous mode, then tree
  // node.
  uint8_t modeProbs[3][10][10];
};

}  // namespace

class Stream {
 public:
  explicit Stream(uint64_t maxPixels) : maxPixels_(maxPixels) {}
  bool decode(std::span<const uint8_t> d, std::string& error);
  // Dropping the frames clears prev_.valid, so inter frames fail until a keyframe arrives, and the
  // next keyframe calls allocate.
  void reset() {
    prev_ = golden_ = Frame{};
    mbW_ = mbH_ = 0;
    deblock_ = true;
    filterMode_ = 0;
  }
  // The frame last decoded in full.
  const Frame& frame() const { return prev_; }

 private:
  // After any failure, an inter frame is accepted only once a keyframe has decoded.
  bool fail(std::string& error, const char* why) {
    error = why;
    needKeyframe_ = true;
    return false;
  }
  void allocate(int mbW, int mbH);
  void defaultModels();
  void orderFromReorder();
  void parseModeModels(Vp6BoolDecoder& c);
  void parseVectorModels(Vp6BoolDecoder& c);
  void parseCoeffModels(Vp6BoolDecoder& c, bool key);
  Mode decodeMode(Vp6BoolDecoder& c, int row, int col, Mv mv[6]);
  int findCandidates(int row, int col, Ref ref);
  Mv vectorDelta(Vp6BoolDecoder& c);
  void parseCoefficients(Vp6BoolDecoder& c, int16_t coef[6][64], bool hasAc[6]);
  void parseCoefficientsHuffman(BitReader& r, int16_t coef[6][64], bool hasAc[6]);
  int zeroBlockRun(BitReader& r);
  void addDcPredictors(Ref ref, int16_t coef[6][64]);
  void render(int row, int col, Mode mode, const Mv mv[6], int16_t coef[6][64],
              const bool hasAc[6]);
  void predict(const Plane& ref, int bx, int by, Mv mv, bool luma, uint8_t* dst, int stride);
  DcRef& aboveOf(int b, int col) {
    if (b < 4) return aboveY_[(size_t)2 * col + (b & 1)];
    return b == 4 ? aboveU_[col] : aboveV_[col];
  }
  DcRef& leftOf(int b) { return left_[b < 2 ? 0 : b < 4 ? 1 : b - 2]; }

  uint64_t maxPixels_;
  int mbW_ = 0, mbH_ = 0;
  int subVersion_ = 0, profile_ = 0;
  bool needKeyframe_ = true;
  bool deblock_ = true;
  int filterMode_ = 0, varianceThreshold_ = 0, maxVectorLength_ = 0, filterSelection_ = 16;
  int quant_ = 0, dequantDc_ = 0, dequantAc_ = 0;
  Model model_{};
  Frame prev_, golden_, cur_;
  std::vector<MbInfo> mbs_;
  std::vector<DcRef> aboveY_, aboveU_, aboveV_;
  DcRef left_[4];
  // Indexed by plane, then reference: the last DC for each pair, used when no neighbour shares the
  // block's reference.
  int16_t prevDc_[3][3] = {};
  Mode prevMode_ = kNoVecPrev;
  Mv cand_[2];
  // The position in the neighbour scan where findCandidates last found a first candidate.
  int candPos_ = 0;
  int curCol_ = 0;
  HuffTree dcTree_[2], runTree_[2], acTree_[2][3][6];
  int zeroBlocks_[2][2] = {};  // [DC or first AC][plane type]: blocks still to skip
};

void Stream::allocate(int mbW, int mbH) {
  mbW_ = mbW;
  mbH_ = mbH;
  // All three frames are cleared, so a change of size loses the previous and golden pictures; the
  // chroma planes are half size in each direction.
  for (Frame* f : {&prev_, &golden_, &cur_}) {
    *f = Frame{};
    for (int i = 0; i < 3; ++i) {
      f->p[i].w = i ? mbW * 8 : mbW * 16;
      f->p[i].h = i ? mbH * 8 : mbH * 16;
      f->p[i].px.assign((size_t)f->p[i].w * f->p[i].h, 0);
    }
  }
  mbs_.assign((size_t)mbW * mbH, MbInfo{});
  aboveY_.assign((size_t)mbW * 2, DcRef{});
  aboveU_.assign((size_t)mbW, DcRef{});
  aboveV_.assign((size_t)mbW, DcRef{});
}

void Stream::orderFromReorder() {
  // Scan positions sorted by band, stable within a band; the DC always comes first.
  int idx = 1;
  // If only positions 5 and 2 have band 0, indexToPos[1] is 2 and indexToPos[2] is 5, and the
  // positions of band 1 follow.
  model_.indexToPos[0] = 0;
  for (int band = 0; band < 16; ++band)
    for (int pos = 1; pos < 64; ++pos)
      if (model_.reorder[pos] == band) model_.indexToPos[idx++] = (uint8_t)pos;
}

// Keyframe defaults. dccv and ract are not set here, because parseCoeffModels sets every one of
// their nodes on a keyframe.
void Stream::defaultModels() {
  model_.vecDct[0] = 0xA2;
  model_.vecDct[1] = 0xA4;
  model_.vecSig[0] = model_.vecSig[1] = 0x80;
  std::memcpy(model_.vecFdv, kDefaultFdv, sizeof model_.vecFdv);
  std::memcpy(model_.vecPdv, kDefaultPdv, sizeof model_.vecPdv);
  std::memcpy(model_.runv, kDefaultRunv, sizeof model_.runv);
  std::memcpy(model_.reorder, kDefaultReorder, sizeof model_.reorder);
  orderFromReorder();
  std::memcpy(model_.modeStats, kDefaultModeStats, sizeof model_.modeStats);
}

// A 7-bit probability sent in the stream, never zero.
static uint8_t readProb(Vp6BoolDecoder& c) {
  // Seven bits doubled give even values from 2 to 254, and 0 becomes 1, so no probability is ever
  // zero.
  uint32_t v = c.bits(7) << 1;
  return (uint8_t)(v ? v : 1);
}

void Stream::parseModeModels(Vp6BoolDecoder& c) {
  for (int ctx = 0; ctx < 3; ++ctx) {
    // In each context a preset may first replace all the statistics, and then single deltas may
    // follow.
    if (c.bit(174)) {
      int preset = (int)c.bits(4);
      std::memcpy(model_.modeStats[ctx], kPresetModeStats[preset][ctx],
                  sizeof model_.modeStats[ctx]);
    }
    if (c.bit(254)) {
      for (int mode = 0; mode < 10; ++mode)
        for (int i = 0; i < 2; ++i) {
          if (!c.bit(205)) continue;
          bool negative = c.bit();
          const uint8_t* p = kModeDeltaProbs;
          int delta;
          // Each delta is a multiple of 4: 4 or 8 on the first branch, 4 times a 7-bit value on
          // the second, then 12, 16, 20 or 24.
          if (!c.bit(p[0])) {
            delta = c.bit(p[1]) ? 4 : 8;
          } else if (c.bit(p[2])) {
            delta = 4 * (int)c.bits(7);
          } else if (c.bit(p[3])) {
            delta = 12;
          } else if (c.bit(p[4])) {
            delta = 16;
          } else {
            delta = c.bit(p[5]) ? 20 : 24;
          }
          // The statistics are bytes: changes wrap, as the encoder's do.
          model_.modeStats[ctx][mode][i] =
              (uint8_t)(model_.modeStats[ctx][mode][i] + (negative ? -delta : delta));
        }
    }
  }
  // Each context's probabilities of each mode given the previous macroblock's mode: the
  // previous mode's own weight is left out of the tree below the first "same again" bit.
  for (int ctx = 0; ctx < 3; ++ctx) {
    int w[10];
    // The weight of each mode comes from its second statistic, times 100.
    for (int m = 0; m < 10; ++m) w[m] = 100 * model_.modeStats[ctx][m][1];
    for (int prev = 0; prev < 10; ++prev) {
      uint8_t* p = model_.modeProbs[ctx][prev];
      int same = model_.modeStats[ctx][prev][0], other = model_.modeStats[ctx][prev][1];
      // p[0] is the chance of a 0 bit, which decodeMode reads as a different mode: same 30 and
      // other 70 give 255 - 7650 / 101 = 180.
      p[0] = (uint8_t)(255 - (255 * same) / (1 + same + other));
      int saved = w[prev];
      // A repeat of the previous mode has already been coded by p[0], so that mode's weight is
      // zeroed for every node below.
      w[prev] = 0;
      int p02 = w[0] + w[2], p34 = w[3] + w[4], p0234 = p02 + p34;
      int p17 = w[1] + w[7], p56 = w[5] + w[6], p89 = w[8] + w[9];
      int p5689 = p56 + p89, p156789 = p17 + p5689;
      // Each node holds the chance of its 0 branch, kept between 1 and 255. The groups follow
      // decodeMode's tree, which first splits modes 0, 2, 3 and 4 from 1 and 5 to 9.
      p[1] = (uint8_t)(1 + 255 * p0234 / (1 + p0234 + p156789));
      p[2] = (uint8_t)(1 + 255 * p02 / (1 + p0234));
      p[3] = (uint8_t)(1 + 255 * p17 / (1 + p156789));
      p[4] = (uint8_t)(1 + 255 * w[0] / (1 + p02));
      p[5] = (uint8_t)(1 + 255 * w[3] / (1 + p34));
      p[6] = (uint8_t)(1 + 255 * w[1] / (1 + p17));
      p[7] = (uint8_t)(1 + 255 * p56 / (1 + p5689));
      p[8] = (uint8_t)(1 + 255 * w[5] / (1 + p56));
      p[9] = (uint8_t)(1 + 255 * w[8] / (1 + p89));
      w[prev] = saved;
    }
  }
}

void Stream::parseVectorModels(Vp6BoolDecoder& c) {
  for (int comp = 0; comp < 2; ++comp) {
    // A probability is replaced only when its update flag, read with that flag's probability from
    // the tables, is set.
    if (c.bit(kSigDctUpdate[comp][0])) model_.vecDct[comp] = readProb(c);
    if (c.bit(kSigDctUpdate[comp][1])) model_.vecSig[comp] = readProb(c);
  }
  for (int comp = 0; comp < 2; ++comp)
    for (int node = 0; node < 7; ++node)
      if (c.bit(kPdvUpdate[comp][node])) model_.vecPdv[comp][node] = readProb(c);
  for (int comp = 0; comp < 2; ++comp)
    for (int node = 0; node < 8; ++node)
      if (c.bit(kFdvUpdate[comp][node])) model_.vecFdv[comp][node] = readProb(c);
}

void Stream::parseCoeffModels(Vp6BoolDecoder& c, bool key) {
  // A keyframe sets every node: to the value sent, or else to the last value sent for an
  // earlier node (the even-odds value before any).
  uint8_t last[11];
  // last is never reset between the loops, so on a keyframe an AC node that is not sent takes the
  // last value sent for the same node index, even one from the DC model.
  std::memset(last, 0x80, sizeof last);
  for (int pt = 0; pt < 2; ++pt)
    for (int node = 0; node < 11; ++node) {
      if (c.bit(kDccvUpdate[pt][node])) {
        last[node] = readProb(c);
        model_.dccv[pt][node] = last[node];
      } else if (key) {
        model_.dccv[pt][node] = last[node];
      }
    }
  // A single flag guards the whole scan-order update; when it is set, the order is rebuilt from
  // the new bands.
  if (c.bit()) {
    for (int pos = 1; pos < 64; ++pos)
      if (c.bit(kReorderUpdate[pos])) model_.reorder[pos] = (uint8_t)c.bits(4);
    orderFromReorder();
  }
  for (int g = 0; g < 2; ++g)
    for (int node = 0; node < 14; ++node)
      if (c.bit(kRunvUpdate[g][node])) model_.runv[g][node] = readProb(c);
  for (int ct = 0; ct < 3; ++ct)
    for (int pt = 0; pt < 2; ++pt)
      for (int g = 0; g < 6; ++g)
        for (int node = 0; node < 11; ++node) {
          if (c.bit(kRactUpdate[ct][pt][g][node])) {
            last[node] = readProb(c);
            // The models are sent with the context outermost but stored by plane type first.
            model_.ract[pt][ct][g][node] = last[node];
          } else if (key) {
            model_.ract[pt][ct][g][node] = last[node];
          }
        }
  for (int pt = 0; pt < 2; ++pt)
    for (int ctx = 0; ctx < 3; ++ctx)
      for (int node = 0; node < 5; ++node) {
        // The DC context models come from the DC model through a linear map for each context,
        // clamped to 1..255.
        int v = ((model_.dccv[pt][node] * kDcctFromDccv[ctx][node][0] + 128) >> 8) +
                kDcctFromDccv[ctx][node][1];
        model_.dcct[pt][ctx][node] = (uint8_t)std::clamp(v, 1, 255);
      }
}

int Stream::findCandidates(int row, int col, Ref ref) {
  Mv found[2];
  int n = 0;
  // Neighbours are skipped when they lie off the picture, use another reference, have a zero
  // vector or repeat the first vector found; a second distinct vector ends the search.
  for (int pos = 0; pos < 12; ++pos) {
    int x = col + kCandidateOffsets[pos][0], y = row + kCandidateOffsets[pos][1];
    if (x < 0 || x >= mbW_ || y < 0 || y >= mbH_) continue;
    const MbInfo& mb = mbs_[(size_t)y * mbW_ + x];
    if (refOf(mb.mode) != ref) continue;
    if (mb.mv == found[0] || mb.mv == Mv{}) continue;
    found[n++] = mb.mv;
    if (n > 1) {
      // Setting n to -1 makes the returned context 0 when two vectors are found.
      n = -1;
      break;
    }
    candPos_ = pos;
  }
  // Unfilled entries of found stay zero, so a missing candidate is a zero vector.
  cand_[0] = found[0];
  cand_[1] = found[1];
  // Contexts: 0 with two distinct vectors near, 1 with none, 2 with one.
  return n + 1;
}

Mv Stream::vectorDelta(Vp6BoolDecoder& c) {
  Mv v;
  // The delta is added to the nearest candidate only when that candidate came from one of the
  // first two scan positions; otherwise it is added to zero.
  if (candPos_ < 2) v = cand_[0];
  for (int comp = 0; comp < 2; ++comp) {
    int delta = 0;
    // Long form: bits 0, 1 and 2, then 7 down to 4, each read with its own probability.
    if (c.bit(model_.vecDct[comp])) {
      static constexpr int kOrder[7] = {0, 1, 2, 7, 6, 5, 4};
      for (int j : kOrder) delta |= c.bit(model_.vecFdv[comp][j]) << j;
      // Bit 3 is implied when no higher bit is set (shorter vectors use the short code).
      if (delta & 0xF0)
        delta |= c.bit(model_.vecFdv[comp][3]) << 3;
      else
        delta |= 8;
    } else {
      const uint8_t* p = model_.vecPdv[comp];
      // Short form: p[0] splits 0..3 from 4..7, then the next bits pick a pair and a value within
      // it.
      if (!c.bit(p[0]))
        delta = !c.bit(p[1]) ? c.bit(p[2]) : 2 + c.bit(p[3]);
      else
        delta = !c.bit(p[4]) ? 4 + c.bit(p[5]) : 6 + c.bit(p[6]);
    }
    // A zero delta sends no sign bit.
    if (delta && c.bit(model_.vecSig[comp])) delta = -delta;
    // Candidate (6, -2) plus deltas -3 and +1 gives (3, -1).
    if (comp == 0)
      v.x = (int16_t)(v.x + delta);
    else
      v.y = (int16_t)(v.y + delta);
  }
  return v;
}

Mode Stream::decodeMode(Vp6BoolDecoder& c, int row, int col, Mv mv[6]) {
  // The context counts the previous-frame candidates; cand_ from this search also serves the
  // Nearest and Near previous modes and the four-vector blocks.
  int ctx = findCandidates(row, col, kRefPrevious);
  const uint8_t* p = model_.modeProbs[ctx][prevMode_];
  Mode mode = prevMode_;
  // A 1 bit at p[0] repeats the previous macroblock's mode; otherwise the tree below names the
  // mode.
  if (!c.bit(p[0])) {
    if (!c.bit(p[1])) {
      if (!c.bit(p[2]))
        mode = c.bit(p[4]) ? kDeltaPrev : kNoVecPrev;
      else
        mode = c.bit(p[5]) ? kNearPrev : kNearestPrev;
    } else if (!c.bit(p[3])) {
      mode = c.bit(p[6]) ? kFourVec : kIntra;
    } else if (!c.bit(p[7])) {
      mode = c.bit(p[8]) ? kDeltaGolden : kNoVecGolden;
    } else {
      mode = c.bit(p[9]) ? kNearGolden : kNearestGolden;
    }
  }
  prevMode_ = mode;
  MbInfo& info = mbs_[(size_t)row * mbW_ + col];
  info.mode = mode;
  Mv v;
  switch (mode) {
    case kNearestPrev:
      v = cand_[0];
      break;
    case kNearPrev:
      v = cand_[1];
      break;
    case kNearestGolden:
      // The golden modes search again, so that cand_ holds golden-frame neighbours.
      findCandidates(row, col, kRefGolden);
      v = cand_[0];
      break;
    case kNearGolden:
      findCandidates(row, col, kRefGolden);
      v = cand_[1];
      break;
    case kDeltaPrev:
      v = vectorDelta(c);
      break;
    case kDeltaGolden:
      findCandidates(row, col, kRefGolden);
      v = vectorDelta(c);
      break;
    case kFourVec: {
      int kinds[4];
      // All four kinds are read before any vector delta.
      for (int& k : kinds) k = (int)c.bits(2);
      int sx = 0, sy = 0;
      for (int b = 0; b < 4; ++b) {
        switch (kinds[b]) {
          case 0:
            mv[b] = Mv{};
            break;
          case 1:
            mv[b] = vectorDelta(c);
            break;
          case 2:
            // cand_ still holds the previous-frame candidates found at the start of this call.
            mv[b] = cand_[0];
            break;
          default:
            mv[b] = cand_[1];
            break;
        }
        sx += mv[b].x;
        sy += mv[b].y;
      }
      info.mv = mv[3];  // what later neighbours see of this macroblock
      // Chroma uses the mean of the four luma vectors, truncated toward zero: a sum of 7 gives 1
      // and a sum of -7 gives -1.
      mv[4] = mv[5] = Mv{(int16_t)(sx / 4), (int16_t)(sy / 4)};
      return mode;
    }
    default:
      break;
  }
  info.mv = v;
  // All six blocks get the same vector; the no-vector modes and intra get zero.
  for (int b = 0; b < 6; ++b) mv[b] = v;
  return mode;
}

void Stream::parseCoefficients(Vp6BoolDecoder& c, int16_t coef[6][64], bool hasAc[6]) {
  for (int b = 0; b < 6; ++b) {
    int pt = b > 3 ? 1 : 0;
    DcRef& left = leftOf(b);
    DcRef& above = aboveOf(b, curCol_);
    const uint8_t* m1 = model_.dccv[pt];
    // The DC context counts how many of the left and above blocks had a non-zero DC, from 0 to 2.
    const uint8_t* m2 = model_.dcct[pt][left.notNull + above.notNull];
    int ct = 1;
    hasAc[b] = false;
    for (int idx = 0;;) {
      int run = 1;
      // A zero token past the first AC position is never followed by another zero, so that bit is
      // not read.
      if ((idx > 1 && ct == 0) || c.bit(m2[0])) {
        int v;
        // m2[2] splits 1 from larger values and m2[3] splits 2..4 from the categories; each
        // category adds kCategoryBits extra bits to its base, most significant first.
        if (c.bit(m2[2])) {
          if (c.bit(m2[3])) {
            int cat;
            if (!c.bit(m1[6]))
              cat = c.bit(m1[7]);
            else if (!c.bit(m1[8]))
              cat = 2 + c.bit(m1[9]);
            else
              cat = 4 + c.bit(m1[10]);
            v = kCategoryBase[cat];
            int n = kCategoryBits[cat];
            for (int i = 0; i < n; ++i) v += c.bit(kCategoryProbs[cat][i]) << (n - 1 - i);
          } else if (c.bit(m2[4])) {
            v = 3 + c.bit(m1[5]);
          } else {
            v = 2;
          }
          // ct records the previous token (0 for zero, 1 for one, 2 for larger) and selects the
          // model for the next position.
          ct = 2;
        } else {
          v = 1;
          ct = 1;
        }
        if (c.bit()) v = -v;
        // Only AC values are dequantised here; the DC waits until addDcPredictors has added its
        // prediction.
        if (idx) {
          v *= dequantAc_;
          hasAc[b] = true;
        }
        coef[b][kZigzag[model_.indexToPos[idx]]] = (int16_t)v;
      } else {
        ct = 0;
        if (idx > 0) {
          // End of block is coded only after the DC; a zero DC just moves on to the next position.
          if (!c.bit(m2[1])) break;  // end of block
          // The run length is 1 to 8 from the tree, or 9 plus a six-bit value, which reaches 72 at
          // most.
          const uint8_t* m3 = model_.runv[idx >= 6 ? 1 : 0];
          if (!c.bit(m3[0]))
            run = !c.bit(m3[1]) ? 1 + c.bit(m3[2]) : 3 + c.bit(m3[3]);
          else if (c.bit(m3[4])) {
            run = 9;
            for (int i = 0; i < 6; ++i) run += c.bit(m3[8 + i]) << i;
          } else {
            run = !c.bit(m3[5]) ? 5 + c.bit(m3[6]) : 7 + c.bit(m3[7]);
          }
        }
      }
      idx += run;
      // The block also ends at position 64 without an end-of-block token.
      if (idx >= 64) break;
      // Both the token model and the value model switch to the band group of the next position.
      m1 = m2 = model_.ract[pt][ct][kCoeffGroup[idx]];
    }
    // notNull is set from the coded DC before any prediction is added.
    left.notNull = above.notNull = coef[b][0] != 0;
  }
}

// A two-bit value of 0 or 1 is the count itself; 2 gives 2 to 5; 3 gives 6 to 9, or 10 to 73 when
// the extra bit is set.
int Stream::zeroBlockRun(BitReader& r) {
  int v = (int)r.bits(2);
  if (v == 2) return 2 + (int)r.bits(2);
  if (v == 3) {
    int wide = (int)r.bit() << 2;
    return 6 + wide + (int)r.bits(2 + wide);
  }
  return v;
}

void Stream::parseCoefficientsHuffman(BitReader& r, int16_t coef[6][64], bool hasAc[6]) {
  for (int b = 0; b < 6; ++b) {
    int pt = b > 3 ? 1 : 0;
    int ct = 0;
    hasAc[b] = false;
    const HuffTree* tree = &dcTree_[pt];
    for (int idx = 0;;) {
      int run = 1;
      if (idx < 2 && zeroBlocks_[idx][pt]) {
        // Inside a run of blocks whose DC is zero, or that end after the DC.
        --zeroBlocks_[idx][pt];
        if (idx) break;
      } else {
        // Reading stops once the bit reader is past its data; decode then reports the frame as cut
        // short at the end of the row.
        if (r.overrun()) return;
        int token = tree->read(r);
        // Token 0 is a run of zeros at AC positions; at the DC it sets how many following blocks
        // of this plane type have a zero DC.
        if (token == 0) {
          if (idx) {
            run += runTree_[idx >= 6 ? 1 : 0].read(r);
            // Runs that reach 9 take six more bits, as in the arithmetic path.
            if (run >= 9) run += (int)r.bits(6);
          } else {
            zeroBlocks_[0][pt] = zeroBlockRun(r);
          }
          ct = 0;
        } else if (token == kTokenEob) {
          // An end of block right after the DC also sends how many following blocks end the same
          // way.
          if (idx == 1) zeroBlocks_[1][pt] = zeroBlockRun(r);
          break;
        } else {
          int v = kTokenBase[token];
          // Tokens 5 to 9 add token - 4 extra bits and token 10 adds 11: token 7 is 11 plus 3
          // bits, which covers 11 to 18.
          if (token > 4) v += (int)r.bits(token <= 9 ? token - 4 : 11);
          ct = v > 1 ? 2 : 1;
          if (r.bit()) v = -v;
          if (idx) {
            v *= dequantAc_;
            hasAc[b] = true;
          }
          coef[b][kZigzag[model_.indexToPos[idx]]] = (int16_t)v;
        }
      }
      idx += run;
      if (idx >= 64) break;
      // Band groups above 3 share the tree of group 3.
      tree = &acTree_[pt][ct][std::min<int>(kCoeffGroup[idx], 3)];
    }
  }
}

void Stream::addDcPredictors(Ref ref, int16_t coef[6][64]) {
  for (int b = 0; b < 6; ++b) {
    DcRef& left = leftOf(b);
    DcRef& above = aboveOf(b, curCol_);
    int plane = b < 4 ? 0 : b - 3;
    int dc = 0, n = 0;
    // Only neighbours coded from the same reference take part: the mean of both, or the one alone,
    // or else the last DC of this plane and reference.
    if (left.ref == ref) {
      dc += left.dc;
      ++n;
    }
    if (above.ref == ref) {
      dc += above.dc;
      ++n;
    }
    // With left 40 and above 45, the prediction is 85 / 2 = 42.
    if (n == 0)
      dc = prevDc_[plane][ref];
    else if (n == 2)
      dc /= 2;
    int16_t v = (int16_t)(coef[b][0] + dc);
    // The sum before dequantising feeds later predictions; only the block's own coefficient is
    // scaled.
    prevDc_[plane][ref] = v;
    // The left slot and the above slot both take the new DC, so the block to the right and the
    // block below in the next row see it.
    left.dc = above.dc = v;
    left.ref = above.ref = ref;
    coef[b][0] = (int16_t)(v * dequantDc_);
  }
}

namespace {

// The codec's filter across one 8-pixel block edge of the reference, 12 pixels long: `p`
// is the first pixel past the edge, `across` steps over it, `along` steps along it.
void edgeFilter(uint8_t* p, int across, int along, int limit) {
  for (int i = 0; i < 12; ++i, p += along) {
    // The correction uses two pixels on each side of the edge: 100, 100 | 120, 120 gives (100 + 60
    // - 120 + 4) >> 3 = 5, which makes the pair 105 and 115.
    int v = (p[-2 * across] + 3 * (p[0] - p[-across]) - p[across] + 4) >> 3;
    // Corrections between the limit and twice it fold back towards zero; smaller and
    // larger ones pass unchanged.
    int mag = std::abs(v);
    // With limit 4, a correction of 6 becomes 2, while 3 and 9 pass unchanged.
    if (mag > limit && mag < 2 * limit) v = v < 0 ? -(2 * limit - mag) : 2 * limit - mag;
    p[-across] = clip8(p[-across] + v);
    p[0] = clip8(p[0] - v);
  }
}

// Takes the 16 pixels on even rows and columns; (16 * sum of squares - sum squared) / 256 is their
// mean square minus their squared mean, so a flat block gives 0.
int blockVariance(const uint8_t* p, int stride) {
  int sum = 0, squares = 0;
  for (int y = 0; y < 8; y += 2)
    for (int x = 0; x < 8; x += 2) {
      int v = p[y * stride + x];
      sum += v;
      squares += v * v;
    }
  return (16 * squares - sum * sum) >> 8;
}

}  // namespace

void Stream::predict(const Plane& ref, int bx, int by, Mv mv, bool luma, uint8_t* dst, int stride) {
  // Vectors are in quarter pixels for luma and eighth pixels for chroma.
  const int div = luma ? 4 : 8, mask = div - 1;
  // The whole-pixel part rounds towards zero; the fraction is taken from the floor below.
  const int dx = mv.x / div, dy = mv.y / div;
  constexpr int W = 16;
  uint8_t win[W * W];
  // A 16x16 window starting two pixels above and to the left of the whole-pixel position, read
  // through Plane::at so the picture edges repeat; the 8x8 block sits at (2, 2) inside it.
  for (int j = 0; j < W; ++j)
    for (int i = 0; i < W; ++i) win[j * W + i] = ref.at(bx + dx - 2 + i, by + dy - 2 + j);
  if (deblock_) {
    // The codec smooths the reference's block edges that the displaced block straddles.
    int limit = kFilterLimit[quant_];
    // dx & 7 is the block's offset from the reference's 8-pixel grid, so the grid line falls at
    // window column 10 - (dx & 7); for example, dx = 3 filters across column 7.
    if (dx & 7) edgeFilter(win + 10 - (dx & 7), 1, W, limit);
    if (dy & 7) edgeFilter(win + W * (10 - (dy & 7)), W, 1, limit);
  }
  const uint8_t* src = win + 2 * W + 2;
  // For a luma mv.x of -3, dx is 0 and fx is 1; src then moves back one pixel below, so the result
  // lies a quarter of the way from pixel -1 to pixel 0.
  const int fx = mv.x & mask, fy = mv.y & mask;
  if (!fx && !fy) {
    for (int y = 0; y < 8; ++y) std::memcpy(dst + y * stride, src + y * W, 8);
    return;
  }
  int filter = luma ? filterMode_ : 0;
  // Mode 2 falls back to bilinear for vectors longer than the limit and for blocks whose variance
  // is below the threshold.
  if (filter == 2) {
    if (maxVectorLength_ &&
        (std::abs(mv.x) > maxVectorLength_ || std::abs(mv.y) > maxVectorLength_))
      filter = 0;
    else if (varianceThreshold_ && blockVariance(src, W) < varianceThreshold_)
      filter = 0;
  }
  if (fx && mv.x < 0) src -= 1;
  if (fy && mv.y < 0) src -= W;
  // Both planes' fractions are in eighths, so luma quarters are doubled.
  const int x8 = luma ? fx * 2 : fx, y8 = luma ? fy * 2 : fy;
  if (filter) {
    // The weights are chosen by filter selection and eighth-pixel fraction; each tap sums four
    // pixels, adds 64 and shifts right by 7.
    const int16_t* hw = kBicubic[filterSelection_][x8];
    const int16_t* vw = kBicubic[filterSelection_][y8];
    auto tap = [](const uint8_t* s, int step, const int16_t* w) {
      return clip8((s[-step] * w[0] + s[0] * w[1] + s[step] * w[2] + s[2 * step] * w[3] + 64) >> 7);
    };
    if (!y8 || !x8) {
      int step = y8 ? W : 1;
      const int16_t* w = y8 ? vw : hw;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) dst[y * stride + x] = tap(src + y * W + x, step, w);
    } else {
      // The horizontal pass covers source rows -1 to 9, so the vertical four-tap filter has input
      // for all eight output rows.
      uint8_t tmp[11 * 8];
      for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 8; ++x) tmp[y * 8 + x] = tap(src + (y - 1) * W + x, 1, hw);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) dst[y * stride + x] = tap(tmp + (y + 1) * 8 + x, 8, vw);
    }
    return;
  }
  // With one fraction zero, a single bilinear pass runs, with weights in eighths that total 64.
  if (!x8 || !y8) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint8_t* s = src + y * W + x;
        dst[y * stride + x] = (uint8_t)(((8 - x8) * (8 - y8) * s[0] + x8 * (8 - y8) * s[1] +
                                         (8 - x8) * y8 * s[W] + x8 * y8 * s[W + 1] + 32) >>
                                        6);
      }
    return;
  }
  // Both fractions: horizontal then vertical, each pass rounded.
  uint8_t tmp[9 * 8];
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t* s = src + y * W + x;
      // x8 = 4 between 10 and 13 gives (320 + 416 + 32) >> 6 = 12.
      tmp[y * 8 + x] = (uint8_t)(((8 - x8) * 8 * s[0] + x8 * 8 * s[1] + 32) >> 6);
    }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t* t = tmp + y * 8 + x;
      dst[y * stride + x] = (uint8_t)(((8 - y8) * 8 * t[0] + y8 * 8 * t[8] + 32) >> 6);
    }
}

void Stream::render(int row, int col, Mode mode, const Mv mv[6], int16_t coef[6][64],
                    const bool hasAc[6]) {
  // Intra blocks have no reference; other blocks use the golden or the previous frame, depending
  // on the mode.
  const Frame* ref = mode == kIntra ? nullptr : refOf(mode) == kRefGolden ? &golden_ : &prev_;
  for (int b = 0; b < 6; ++b) {
    int plane = b < 4 ? 0 : b - 3;
    Plane& out = cur_.p[plane];
    // Luma blocks 0 to 3 fill the 16x16 macroblock in raster order; blocks 4 and 5 are the Cb and
    // Cr 8x8 blocks.
    int bx = b < 4 ? col * 16 + (b & 1) * 8 : col * 8;
    int by = b < 4 ? row * 16 + (b >> 1) * 8 : row * 8;
    uint8_t* dst = &out.px[(size_t)by * out.w + bx];
    if (!ref) {
      // For intra blocks the inverse DCT writes the pixels outright, with the 128 offset added in
      // its second pass.
      vp6InverseDct(coef[b], dst, out.w, true);
      continue;
    }
    const Plane& src = ref->p[plane];
    // The no-vector modes copy the co-located block directly.
    if (mode == kNoVecPrev || mode == kNoVecGolden) {
      for (int y = 0; y < 8; ++y)
        std::memcpy(dst + (size_t)y * out.w, &src.px[(size_t)(by + y) * src.w + bx], 8);
    } else {
      predict(src, bx, by, mv[b], b < 4, dst, out.w);
    }
    if (hasAc[b]) {
      vp6InverseDct(coef[b], dst, out.w, false);
    } else if (coef[b][0]) {
      // A block with only its DC adds one rounded value, as the codec's shortcut does.
      int v = (coef[b][0] + 15) >> 5;
      // The value added is (dc + 15) >> 5: a DC of 320 adds 10, the same as the full transform
      // gives.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          uint8_t& p = dst[(size_t)y * out.w + x];
          p = clip8(p + v);
        }
    }
  }
}

bool Stream::decode(std::span<const uint8_t> d, std::string& error) {
  if (d.size() < 2) return fail(error, "packet too short for a VP6 frame header");
  // In byte 0, bit 7 set marks an inter frame, bits 1 to 6 hold the quantiser and bit 0 a separate
  // coefficient partition.
  const bool key = !(d[0] & 0x80);
  const int quant = (d[0] >> 1) & 63;
  const bool separate = d[0] & 1;
  size_t pos = 1;
  if (key) {
    if (d[1] & 1) return fail(error, "interlaced VP6 pictures are not supported");
    // In byte 1, the top five bits give the sub-version, bits 1 and 2 the profile, and bit 0
    // interlacing.
    int sub = d[1] >> 3;
    if (sub > 8) return fail(error, "unknown VP6 version");
    subVersion_ = sub;
    profile_ = (d[1] >> 1) & 3;
    pos = 2;
  } else if (needKeyframe_ || !prev_.valid) {
    return fail(error, "inter frame without a good keyframe before it");
  }
  size_t coeffOffset = 0;
  // profile_ is kept from the last keyframe, so inter frames follow that keyframe's layout.
  if (separate || profile_ == 0) {
    if (d.size() < pos + 2) return fail(error, "packet too short for a VP6 frame header");
    coeffOffset = (size_t)d[pos] << 8 | d[pos + 1];
    pos += 2;
  }
  if (key) {
    if (d.size() < pos + 4) return fail(error, "packet too short for a VP6 frame header");
    // Rows and columns of macroblocks coded; the display size that follows is not used
    // (the stream's own size governs what is shown).
    int rows = d[pos], cols = d[pos + 1];
    pos += 4;
    if (!rows || !cols) return fail(error, "VP6 picture without macroblocks");
    // Counted in coded pixels: 15 by 20 macroblocks is 240 by 320, which is 76800 pixels.
    if ((uint64_t)rows * 16 * cols * 16 > maxPixels_)
      return fail(error, "VP6 picture over the pixel budget");
    // A keyframe of unchanged size keeps the buffers, because every block is written again.
    if (rows != mbH_ || cols != mbW_ || !prev_.valid) allocate(cols, rows);
  }
  // The second partition must start after the header bytes already read and must lie within the
  // packet.
  if (coeffOffset && (coeffOffset <= pos || coeffOffset > d.size()))
    return fail(error, "VP6 coefficient partition outside the packet");

  // The first partition's decoder may look ahead into the bytes after it, as the codec's.
  Vp6BoolDecoder c(d.subspan(pos));
  // Keyframes always refresh the golden frame; inter frames say so with a flag.
  bool refreshGolden = key, filterInfo = false;
  if (key) {
    c.bits(2);  // scaling mode: the player shows the coded picture as it is
    filterInfo = profile_ != 0;
  } else {
    refreshGolden = c.bit();
    if (profile_ != 0) {
      deblock_ = c.bit();
      if (deblock_) c.bit();
      if (subVersion_ > 7) filterInfo = c.bit();
    }
  }
  if (filterInfo) {
    if (c.bit()) {
      filterMode_ = 2;
      // Sub-versions below 8 send the threshold in units of 32.
      varianceThreshold_ = (int)c.bits(5) << (subVersion_ < 8 ? 5 : 0);
      // A 3-bit exponent gives a limit from 2 up to 256.
      maxVectorLength_ = 2 << c.bits(3);
    } else {
      filterMode_ = c.bit() ? 1 : 0;
    }
    filterSelection_ = subVersion_ > 7 ? (int)c.bits(4) : 16;
  }
  // Huffman coding applies only to a separate coefficient partition.
  const bool huffman = c.bit() && coeffOffset;

  quant_ = quant;
  dequantDc_ = kDcQuant[quant] << 2;
  dequantAc_ = kAcQuant[quant] << 2;
  if (key) {
    defaultModels();
  } else {
    parseModeModels(c);
    parseVectorModels(c);
  }
  parseCoeffModels(c, key);
  // The first partition may run a little past its bytes; more than kOverrunSlack zero bytes means
  // the header was cut short.
  if (c.overrun() > kOverrunSlack) return fail(error, "VP6 frame header cut short");

  Vp6BoolDecoder second;
  if (coeffOffset) second = Vp6BoolDecoder(d.subspan(coeffOffset));
  // A bit reader over the second partition, or over the whole packet when there is none; it is
  // used only for Huffman coding.
  BitReader bits(d.subspan(coeffOffset));
  if (huffman) {
    for (int pt = 0; pt < 2; ++pt) {
      dcTree_[pt].build(model_.dccv[pt], kHuffTokenMap, 12);
      runTree_[pt].build(model_.runv[pt], kHuffRunMap, 9);
      for (int ct = 0; ct < 3; ++ct)
        for (int g = 0; g < 6; ++g)
          acTree_[pt][ct][g].build(model_.ract[pt][ct][g], kHuffTokenMap, 12);
    }
    // Runs of skipped blocks never carry over from one frame into the next.
    std::memset(zeroBlocks_, 0, sizeof zeroBlocks_);
  }
  // Coefficients come from the second partition when there is one, or otherwise interleaved with
  // the modes in the first.
  Vp6BoolDecoder& cc = coeffOffset ? second : c;

  // The DC state restarts with each frame: there are no above neighbours yet, and the last-DC
  // fallback is 0, except 128 for intra chroma.
  std::fill(aboveY_.begin(), aboveY_.end(), DcRef{});
  std::fill(aboveU_.begin(), aboveU_.end(), DcRef{});
  std::fill(aboveV_.begin(), aboveV_.end(), DcRef{});
  std::memset(prevDc_, 0, sizeof prevDc_);
  prevDc_[1][kRefCurrent] = prevDc_[2][kRefCurrent] = 128;
  prevMode_ = kNoVecPrev;
  for (int row = 0; row < mbH_; ++row) {
    // The left neighbours are reset at the start of each row.
    for (DcRef& l : left_) l = DcRef{};
    for (int col = 0; col < mbW_; ++col) {
      curCol_ = col;
      Mv mv[6];
      Mode mode = kIntra;
      // Keyframe macroblocks are intra, and their stored info is cleared to intra with no vector.
      if (key)
        mbs_[(size_t)row * mbW_ + col] = MbInfo{};
      else
        mode = decodeMode(c, row, col, mv);
      int16_t coef[6][64] = {};
      bool hasAc[6];
      if (huffman)
        parseCoefficientsHuffman(bits, coef, hasAc);
      else
        parseCoefficients(cc, coef, hasAc);
      addDcPredictors(refOf(mode), coef);
      render(row, col, mode, mv, coef, hasAc);
    }
    // Checked after each row has been drawn; a cut-short frame leaves prev_ and golden_ unchanged,
    // but a keyframe is required before the next inter frame.
    if (c.overrun() > kOverrunSlack || cc.overrun() > kOverrunSlack || bits.overrun())
      return fail(error, "VP6 frame data cut short");
  }
  // golden_ takes a copy; prev_ and cur_ then swap, so cur_ holds the older frame and is
  // overwritten block by block next time.
  if (refreshGolden) golden_ = cur_;
  std::swap(prev_, cur_);
  prev_.valid = true;
  needKeyframe_ = false;
  return true;
}

}  // namespace vp6

// ---------------------------------------------------------------------------------------

Vp6Decoder::Vp6Decoder(bool alpha, const DecoderOptions& options)
    : alpha_(alpha), options_(options) {
  // With alpha, a second Stream with the same pixel budget decodes the mask.
  colour_ = std::make_unique<vp6::Stream>(options.maxPixels);
  if (alpha) mask_ = std::make_unique<vp6::Stream>(options.maxPixels);
}

Vp6Decoder::~Vp6Decoder() = default;

bool Vp6Decoder::isKeyframe(std::span<const uint8_t> packet) const {
  // With alpha, the colour stream starts after the three length bytes; only that stream's first
  // byte is tested.
  size_t at = alpha_ ? 3 : 0;
  return packet.size() > at && !(packet[at] & 0x80);
}

void Vp6Decoder::reset() {
  colour_->reset();
  if (mask_) mask_->reset();
  picture_ = Picture{};
}

bool Vp6Decoder::decode(std::span<const uint8_t> packet, std::string& error) {
  std::span<const uint8_t> colour = packet, alpha;
  if (alpha_) {
    // The colour stream's length in three bytes, the colour stream, then the alpha stream.
    if (packet.size() < 3) {
      error = "VP6 alpha packet too short";
      return false;
    }
    // The colour stream's length as a 24-bit big-endian value; the alpha stream is everything
    // after the colour stream.
    size_t n = (size_t)packet[0] << 16 | (size_t)packet[1] << 8 | packet[2];
    if (n > packet.size() - 3) {
      error = "VP6 alpha offset past the end of the packet";
      return false;
    }
    colour = packet.subspan(3, n);
    alpha = packet.subspan(3 + n);
  }
  // When the colour stream fails, the alpha stream is not decoded for this packet.
  if (!colour_->decode(colour, error)) return false;
  if (mask_ && !mask_->decode(alpha, error)) return false;

  const vp6::Frame& f = colour_->frame();
  int w = f.p[0].w, h = f.p[0].h;
  // The stream's stated size crops the coded picture (whole macroblocks) to what is shown.
  if (options_.width > 0 && options_.width < w) w = options_.width;
  if (options_.height > 0 && options_.height < h) h = options_.height;
  // The planes are copied out of the frame at their full coded width, so rows step correctly even
  // when the picture is cropped.
  YuvPlanes planes;
  planes.width = f.p[0].w;
  planes.height = f.p[0].h;
  planes.y = f.p[0].px;
  planes.cb = f.p[1].px;
  planes.cr = f.p[2].px;
  picture_.width = w;
  picture_.height = h;
  yuvToArgb(planes, w, h, picture_.pixels);
  picture_.opaque = true;
  if (mask_) {
    // The player takes the converted colour as already premultiplied by the alpha plane,
    // only keeping each channel within the alpha.
    const vp6::Plane& a = mask_->frame().p[0];
    picture_.opaque = false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t& px = picture_.pixels[(size_t)y * w + x];
        // The alpha is read through Plane::at, so a mask smaller than the picture repeats its
        // edge.
        uint32_t av = a.at(x, y);
        auto ch = [av, px](int shift) {
          // With alpha 128, a red of 200 becomes 128, so no channel is larger than the alpha.
          return std::min<uint32_t>((px >> shift) & 0xFF, av) << shift;
        };
        px = av << 24 | ch(16) | ch(8) | ch(0);
      }
  }
  return true;
}

}  // namespace flash::video
