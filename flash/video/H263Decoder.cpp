/*
 * Decodes H.263-style video pictures from packets. readH263Header parses the picture header, and
 * H263Decoder::decode checks it against a pixel budget and the reference it needs, then runs a
 * PictureDecoder over the macroblocks in raster order. Variable-length codes are read through Vlc
 * lookup tables, each built once on first use. Coefficient blocks are dequantised, placed in
 * zigzag order and passed through a float inverse DCT; inter macroblocks add them to a half-pixel
 * motion-compensated copy of the reference. decode keeps two padded YUV planes, and current_
 * becomes the next reference unless the picture is disposable. The shown picture goes through
 * yuvToArgb, optionally after deblock filters a copy using each macroblock's quantizer.
 */
#include "flash/video/H263Decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "flash/video/BitReader.h"

namespace flash::video {

namespace {

// ---- Variable-length codes ------------------------------------------------------------

// A prefix code read through one lookup of `maxBits` bits. Codes are written as the
// recommendation lists them, as strings of '0' and '1'.
struct VlcEntry {
  // Slots that no listed code covers keep -1, so read() can report bits that start no code.
  int16_t value = -1;  // -1: no code starts this way
  uint8_t length = 0;
};

class Vlc {
 public:
  struct Code {
    const char* bits;
    int value;
  };
  // A code of len bits fills the 2^(maxBits - len) slots whose top len bits equal it, so one peek
  // of maxBits bits indexes its entry directly. For "1" with maxBits 9 that gives v = 1, first =
  // 256 and count = 256: slots 256..511. Codes must be no longer than maxBits and must form a
  // prefix code; a later code that overlaps an earlier one overwrites its slots.
  Vlc(std::initializer_list<Code> codes, int maxBits) : maxBits_(maxBits), table_(1u << maxBits) {
    for (const Code& c : codes) {
      int len = 0;
      uint32_t v = 0;
      for (const char* p = c.bits; *p; ++p) {
        // Spaces only group the digits for reading and add nothing to the code.
        if (*p == ' ') continue;
        v = v << 1 | (*p == '1');
        ++len;
      }
      uint32_t first = v << (maxBits - len), count = 1u << (maxBits - len);
      for (uint32_t i = 0; i < count; ++i)
        table_[first + i] = VlcEntry{(int16_t)c.value, (uint8_t)len};
    }
  }
  // The value, or -1 for a code not in the table.
  int read(BitReader& r) const {
    // peek yields zeros past the packet's end, so the index stays inside the table; only the
    // matched code's length is consumed.
    const VlcEntry& e = table_[r.peek(maxBits_)];
    if (e.value < 0) return -1;
    r.skip(e.length);
    return e.value;
  }

 private:
  int maxBits_;
  std::vector<VlcEntry> table_;
};

// Not a macroblock value; macroblock() reads the next code when it sees this.
constexpr int kStuffing = 255;

// MCBPC of intra pictures: macroblock type (3 intra, 4 intra with quantizer change) and the
// chroma coded-block bits, as type * 4 + cbpc.
const Vlc& intraMcbpc() {
  // A function-local static builds the table once, on the first call.
  static const Vlc v({{"1", 12},
                      {"001", 13},
                      {"010", 14},
                      {"011", 15},
                      {"0001", 16},
                      {"0000 01", 17},
                      {"0000 10", 18},
                      {"0000 11", 19},
                      {"0000 0000 1", kStuffing}},
                     9);
  return v;
}

// MCBPC of inter pictures: types 0 inter, 1 inter with quantizer change, 2 four vectors.
const Vlc& interMcbpc() {
  static const Vlc v({{"1", 0},
                      {"0011", 1},
                      {"0010", 2},
                      {"0001 01", 3},
                      {"011", 4},
                      {"0000 111", 5},
                      {"0000 110", 6},
                      {"0000 0010 1", 7},
                      {"010", 8},
                      {"0000 101", 9},
                      {"0000 100", 10},
                      {"0000 0101", 11},
                      {"0001 1", 12},
                      {"0000 0100", 13},
                      {"0000 0011", 14},
                      {"0000 011", 15},
                      {"0001 00", 16},
                      {"0000 0010 0", 17},
                      {"0000 0001 1", 18},
                      {"0000 0001 0", 19},
                      {"0000 0000 1", kStuffing}},
                     9);
  return v;
}

// CBPY: luma coded-block bits as intra macroblocks state them (inter ones invert them).
const Vlc& cbpy() {
  static const Vlc v({{"0011", 0},
                      {"0010 1", 1},
                      {"0010 0", 2},
                      {"1001", 3},
                      {"0001 1", 4},
                      {"0111", 5},
                      {"0000 10", 6},
                      {"1011", 7},
                      {"0001 0", 8},
                      {"0000 11", 9},
                      {"0101", 10},
                      {"1010", 11},
                      {"0100", 12},
                      {"1000", 13},
                      {"0110", 14},
                      {"11", 15}},
                     6);
  return v;
}

// Motion vector differences: magnitude in half pixels; a sign bit follows all but zero.
const Vlc& mvd() {
  static const Vlc v({{"1", 0},
                      {"01", 1},
                      {"001", 2},
                      {"0001", 3},
                      {"0000 11", 4},
                      {"0000 101", 5},
                      {"0000 100", 6},
                      {"0000 011", 7},
                      {"0000 0101 1", 8},
                      {"0000 0101 0", 9},
                      {"0000 0100 1", 10},
                      {"0000 0100 01", 11},
                      {"0000 0100 00", 12},
                      {"0000 0011 11", 13},
                      {"0000 0011 10", 14},
                      {"0000 0011 01", 15},
                      {"0000 0011 00", 16},
                      {"0000 0010 11", 17},
                      {"0000 0010 10", 18},
                      {"0000 0010 01", 19},
                      {"0000 0010 00", 20},
                      {"0000 0001 11", 21},
                      {"0000 0001 10", 22},
                      {"0000 0001 01", 23},
                      {"0000 0001 00", 24},
                      {"0000 0000 111", 25},
                      {"0000 0000 110", 26},
                      {"0000 0000 101", 27},
                      {"0000 0000 100", 28},
                      {"0000 0000 011", 29},
                      {"0000 0000 010", 30},
                      {"0000 0000 0011", 31},
                      {"0000 0000 0010", 32}},
                     13);
  return v;
}

// Transform coefficient events (LAST, RUN, LEVEL), packed as last << 12 | run << 4 | level;
// a sign bit follows each code. kEscape introduces a fixed-length event.
constexpr int kEscape = 0x7FFF;
// Level uses the low 4 bits and run the 8 bits above them; the largest listed level (12) and run
// (40) fit, and readBlock unpacks with the same shifts.
constexpr int ev(int last, int run, int level) { return last << 12 | run << 4 | level; }

const Vlc& tcoef() {
  static const Vlc v(
      {
          // LAST 0
          {"10", ev(0, 0, 1)},
          {"1111", ev(0, 0, 2)},
          {"0101 01", ev(0, 0, 3)},
          {"0010 111", ev(0, 0, 4)},
          {"0001 1111", ev(0, 0, 5)},
          {"0001 0010 1", ev(0, 0, 6)},
          {"0001 0010 0", ev(0, 0, 7)},
          {"0000 1000 01", ev(0, 0, 8)},
          {"0000 1000 00", ev(0, 0, 9)},
          {"0000 0000 111", ev(0, 0, 10)},
          {"0000 0000 110", ev(0, 0, 11)},
          {"0000 0100 000", ev(0, 0, 12)},
          {"110", ev(0, 1, 1)},
          {"0101 00", ev(0, 1, 2)},
          {"0001 1110", ev(0, 1, 3)},
          {"0000 0011 11", ev(0, 1, 4)},
          {"0000 0100 001", ev(0, 1, 5)},
          {"0000 0101 0000", ev(0, 1, 6)},
          {"1110", ev(0, 2, 1)},
          {"0001 1101", ev(0, 2, 2)},
          {"0000 0011 10", ev(0, 2, 3)},
          {"0000 0101 0001", ev(0, 2, 4)},
          {"0110 1", ev(0, 3, 1)},
          {"0001 0001 1", ev(0, 3, 2)},
          {"0000 0011 01", ev(0, 3, 3)},
          {"0110 0", ev(0, 4, 1)},
          {"0001 0001 0", ev(0, 4, 2)},
          {"0000 0101 0010", ev(0, 4, 3)},
          {"0101 1", ev(0, 5, 1)},
          {"0000 0011 00", ev(0, 5, 2)},
          {"0000 0101 0011", ev(0, 5, 3)},
          {"0100 11", ev(0, 6, 1)},
          {"0000 0010 11", ev(0, 6, 2)},
          {"0000 0101 0100", ev(0, 6, 3)},
          {"0100 10", ev(0, 7, 1)},
          {"0000 0010 10", ev(0, 7, 2)},
          {"0100 01", ev(0, 8, 1)},
          {"0000 0010 01", ev(0, 8, 2)},
          {"0100 00", ev(0, 9, 1)},
          {"0000 0010 00", ev(0, 9, 2)},
          {"0010 110", ev(0, 10, 1)},
          {"0000 0101 0101", ev(0, 10, 2)},
          {"0010 101", ev(0, 11, 1)},
          {"0010 100", ev(0, 12, 1)},
          {"0001 1100", ev(0, 13, 1)},
          {"0001 1011", ev(0, 14, 1)},
          {"0001 0000 1", ev(0, 15, 1)},
          {"0001 0000 0", ev(0, 16, 1)},
          {"0000 1111 1", ev(0, 17, 1)},
          {"0000 1111 0", ev(0, 18, 1)},
          {"0000 1110 1", ev(0, 19, 1)},
          {"0000 1110 0", ev(0, 20, 1)},
          {"0000 1101 1", ev(0, 21, 1)},
          {"0000 1101 0", ev(0, 22, 1)},
          {"0000 0100 010", ev(0, 23, 1)},
          {"0000 0100 011", ev(0, 24, 1)},
          {"0000 0101 0110", ev(0, 25, 1)},
          {"0000 0101 0111", ev(0, 26, 1)},
          // LAST 1
          {"0111", ev(1, 0, 1)},
          {"0000 1100 1", ev(1, 0, 2)},
          {"0000 0000 101", ev(1, 0, 3)},
          {"0011 11", ev(1, 1, 1)},
          {"0000 0000 100", ev(1, 1, 2)},
          {"0011 10", ev(1, 2, 1)},
          {"0011 01", ev(1, 3, 1)},
          {"0011 00", ev(1, 4, 1)},
          {"0010 011", ev(1, 5, 1)},
          {"0010 010", ev(1, 6, 1)},
          {"0010 001", ev(1, 7, 1)},
          {"0010 000", ev(1, 8, 1)},
          {"0001 1010", ev(1, 9, 1)},
          {"0001 1001", ev(1, 10, 1)},
          {"0001 1000", ev(1, 11, 1)},
          {"0001 0111", ev(1, 12, 1)},
          {"0001 0110", ev(1, 13, 1)},
          {"0001 0101", ev(1, 14, 1)},
          {"0001 0100", ev(1, 15, 1)},
          {"0001 0011", ev(1, 16, 1)},
          {"0000 1100 0", ev(1, 17, 1)},
          {"0000 1011 1", ev(1, 18, 1)},
          {"0000 1011 0", ev(1, 19, 1)},
          {"0000 1010 1", ev(1, 20, 1)},
          {"0000 1010 0", ev(1, 21, 1)},
          {"0000 1001 1", ev(1, 22, 1)},
          {"0000 1001 0", ev(1, 23, 1)},
          {"0000 1000 1", ev(1, 24, 1)},
          {"0000 0001 11", ev(1, 25, 1)},
          {"0000 0001 10", ev(1, 26, 1)},
          {"0000 0001 01", ev(1, 27, 1)},
          {"0000 0001 00", ev(1, 28, 1)},
          {"0000 0100 100", ev(1, 29, 1)},
          {"0000 0100 101", ev(1, 30, 1)},
          {"0000 0100 110", ev(1, 31, 1)},
          {"0000 0100 111", ev(1, 32, 1)},
          {"0000 0101 1000", ev(1, 33, 1)},
          {"0000 0101 1001", ev(1, 34, 1)},
          {"0000 0101 1010", ev(1, 35, 1)},
          {"0000 0101 1011", ev(1, 36, 1)},
          {"0000 0101 1100", ev(1, 37, 1)},
          {"0000 0101 1101", ev(1, 38, 1)},
          {"0000 0101 1110", ev(1, 39, 1)},
          {"0000 0101 1111", ev(1, 40, 1)},
          {"0000 011", kEscape},
      },
      12);
  return v;
}

// Maps each coefficient's position in transmission order to its row-major index in the 8x8 block;
// readBlock stores every level through it.
constexpr std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

uint8_t clip8(int v) { return (uint8_t)std::clamp(v, 0, 255); }

// ---- Inverse transform ----------------------------------------------------------------

struct CosTable {
  float c[8][8];  // c[x][u] = C(u)/2 * cos((2x+1)u pi/16)
  CosTable() {
    for (int x = 0; x < 8; ++x)
      for (int u = 0; u < 8; ++u)
        c[x][u] = (u == 0 ? std::sqrt(0.5f) : 1.f) / 2 *
                  std::cos((2 * x + 1) * u * 3.14159265358979f / 16);
  }
};

// Separable float inverse DCT, rounded to the nearest integer.
void idct(const int (&in)[64], int (&out)[64]) {
  static const CosTable t;
  float tmp[64];
  for (int y = 0; y < 8; ++y) {
    const int* row = &in[y * 8];
    // A row whose AC terms are all zero skips the inner loop: its output is row[0] * c[x][0] at
    // every x.
    bool acZero = true;
    for (int u = 1; u < 8 && acZero; ++u) acZero = row[u] == 0;
    for (int x = 0; x < 8; ++x) {
      float s = t.c[x][0] * row[0];
      if (!acZero)
        for (int u = 1; u < 8; ++u) s += t.c[x][u] * row[u];
      tmp[y * 8 + x] = s;
    }
  }
  // The second pass runs down the columns of the row results, so the transform is two 1-D passes;
  // rounding happens only once, at the end.
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      float s = 0;
      for (int v = 0; v < 8; ++v) s += t.c[y][v] * tmp[v * 8 + x];
      out[y * 8 + x] = (int)std::lround(s);
    }
}

// ---- Picture decoding -----------------------------------------------------------------

struct Mv {
  int x = 0, y = 0;  // half pixels
};

// For example (4, -2, 1) gives max(min(4, -2), min(4, 1)) = max(-2, 1) = 1.
int median3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

class PictureDecoder {
 public:
  PictureDecoder(BitReader& r, const H263Header& h, YuvPlanes& cur, const YuvPlanes& ref,
                 std::vector<uint8_t>& mbQuant)
      : r_(r), h_(h), cur_(cur), ref_(ref), mbQuant_(mbQuant) {
    // These divisions are exact because decode pads both sizes to multiples of 16.
    mbW_ = cur.width / 16;
    mbH_ = cur.height / 16;
    // Holds one vector per 8x8 luma block, two per macroblock each way, so predict() can reach the
    // neighbours of a single block.
    mvs_.assign((size_t)mbW_ * 2 * mbH_ * 2, Mv{});
    quant_ = h.quantizer;
  }

  bool run(std::string& error) {
    for (int my = 0; my < mbH_; ++my)
      for (int mx = 0; mx < mbW_; ++mx) {
        if (!macroblock(mx, my, error)) {
          // What is left keeps the previous picture (or grey on an intra picture).
          return false;
        }
        // Recorded after each macroblock, including any quantizer change it made, so deblock can
        // pick its strength.
        mbQuant_[(size_t)my * mbW_ + mx] = (uint8_t)quant_;
      }
    return true;
  }

 private:
  Mv& mvAt(int bx, int by) { return mvs_[(size_t)by * mbW_ * 2 + bx]; }

  // The predictor of the vector of 8x8 block (bx, by); `cOffset` is the column offset of the
  // above-right candidate (2 for a whole macroblock from its first block).
  Mv predict(int bx, int by, int cOffset) {
    int bw = mbW_ * 2;
    auto get = [&](int x, int y, bool& inside) {
      // Only the left, top and right edges are tested, because predict never looks below the
      // current row. Candidates outside count as zero vectors.
      inside = x >= 0 && x < bw && y >= 0;
      return inside ? mvAt(x, y) : Mv{};
    };
    bool ia, ib, ic;
    Mv a = get(bx - 1, by, ia), b = get(bx, by - 1, ib), c = get(bx + cOffset, by - 1, ic);
    // On the top row both upper candidates are outside, so the left vector is the prediction; it
    // is zero at the left edge.
    if (!ib && !ic) return a;  // first row: the left vector alone
    return Mv{median3(a.x, b.x, c.x), median3(a.y, b.y, c.y)};
  }

  bool readMv(Mv pred, Mv& out) {
    int comps[2] = {pred.x, pred.y};
    for (int& c : comps) {
      // For each component, a magnitude code comes first, then a sign bit unless the magnitude is
      // zero.
      int code = mvd().read(r_);
      if (code < 0) return false;
      if (code != 0 && r_.bit()) code = -code;
      int v = c + code;
      // Vectors wrap into [-32, 31] half pixels.
      v = ((v + 32) & 63) - 32;
      c = v;
    }
    out = Mv{comps[0], comps[1]};
    return true;
  }

  bool readBlock(int (&coef)[64], bool intra, int version, std::string& error) {
    int i = 0;
    if (intra) {
      // Code 255 gives 1024, the same as code 128; every other value is multiplied by 8.
      int dc = (int)r_.bits(8);
      coef[0] = dc == 255 ? 1024 : dc * 8;
      i = 1;
    }
    for (;;) {
      int e = tcoef().read(r_);
      if (e < 0) return error = "bad coefficient code", false;
      int last, run, level;
      if (e == kEscape) {
        // Version 1 escapes carry a bit that chooses an 11-bit or a 7-bit signed level; version 0
        // escapes carry an 8-bit signed level. Both versions give LAST as one bit and RUN as six.
        if (version >= 1) {
          bool wide = r_.bit();
          last = (int)r_.bit();
          run = (int)r_.bits(6);
          level = r_.sbits(wide ? 11 : 7);
        } else {
          last = (int)r_.bit();
          run = (int)r_.bits(6);
          level = r_.sbits(8);
        }
      } else {
        last = e >> 12;
        run = (e >> 4) & 0xFF;
        level = e & 15;
        if (r_.bit()) level = -level;
      }
      // RUN counts the zero coefficients skipped in zigzag order. For intra blocks slot 0 already
      // holds the DC value, so their positions start at 1.
      i += run;
      if (i > 63) return error = "coefficients run past the block", false;
      int q = quant_, a = std::abs(level);
      // A magnitude a becomes q(2a + 1), less one when q is even: q = 5 with a = 3 gives 35, and q
      // = 4 with a = 3 gives 27. The sign is then restored and the value clamped to 12-bit signed.
      int value = a == 0 ? 0 : q * (2 * a + 1) - (q % 2 == 0 ? 1 : 0);
      coef[kZigzag[i]] = std::clamp(level < 0 ? -value : value, -2048, 2047);
      ++i;
      if (last) return true;
      // Checked between events: past the end the reader yields zeros, so the loop stops here
      // instead of decoding them.
      if (r_.overrun()) return error = "picture data cut short", false;
    }
  }

  // Fetches a w x h block of `plane` at half-pixel position (hx, hy), edges repeated.
  static void predictBlock(const uint8_t* plane, int pw, int ph, int hx, int hy, int w, int h,
                           uint8_t* out) {
    // The shift splits half-pixel units into a whole-pixel origin and a half-pixel flag, rounding
    // negative values down: hx = -3 gives fx = -2 and dx = 1.
    int fx = hx >> 1, fy = hy >> 1, dx = hx & 1, dy = hy & 1;
    auto at = [&](int x, int y) {
      // Clamping repeats the plane's edge samples, so vectors that point outside the reference
      // still read inside it.
      return (int)plane[(size_t)std::clamp(y, 0, ph - 1) * pw + std::clamp(x, 0, pw - 1)];
    };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int sx = fx + x, sy = fy + y;
        int v;
        // Half-pixel positions average two or four neighbours, with halves rounded up.
        if (!dx && !dy)
          v = at(sx, sy);
        else if (dx && !dy)
          v = (at(sx, sy) + at(sx + 1, sy) + 1) >> 1;
        else if (!dx && dy)
          v = (at(sx, sy) + at(sx, sy + 1) + 1) >> 1;
        else
          v = (at(sx, sy) + at(sx + 1, sy) + at(sx, sy + 1) + at(sx + 1, sy + 1) + 2) >> 2;
        out[y * w + x] = (uint8_t)v;
      }
  }

  // Halves a luma vector given in half pixels, and keeps a half-pixel offset whenever the quarter
  // part is non-zero: 4 gives 2, 5 gives 3 and -3 gives -1.
  static int chromaFromLuma(int v) { return (v >> 2) * 2 + ((v & 3) != 0); }
  // Turns the sum of four block vectors into one chroma vector, with 16 per whole chroma step and
  // the low four bits rounded through the table. A sum of 20 gives 1 * 2 + round[4] = 3.
  static int chromaFromSum(int s) {
    static const int round[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    return (s >> 4) * 2 + round[s & 15];
  }

  bool macroblock(int mx, int my, std::string& error) {
    bool inter = h_.type != 0;
    int bx = mx * 2, by = my * 2;
    if (inter && r_.bit()) {  // not coded: a copy of the reference
      // The zeroed vectors matter because the macroblocks below and to the right predict from
      // them.
      for (int k = 0; k < 4; ++k) mvAt(bx + (k & 1), by + (k >> 1)) = Mv{};
      motion(mx, my, {Mv{}, Mv{}, Mv{}, Mv{}}, false);
      return true;
    }
    int mcbpc;
    // Stuffing codes carry no macroblock and are read past. An overrun ends the loop with an
    // error.
    do {
      mcbpc = (inter ? interMcbpc() : intraMcbpc()).read(r_);
      if (mcbpc < 0 || r_.overrun()) return error = "bad macroblock type", false;
    } while (mcbpc == kStuffing && !r_.overrun());
    // For example, intra MCBPC 17 gives type 4 and chroma bits 1.
    int type = mcbpc / 4, cbpc = mcbpc & 3;
    bool intra = type >= 3;
    int y = cbpy().read(r_);
    if (y < 0) return error = "bad coded block pattern", false;
    if (!intra) y ^= 15;
    if (type == 1 || type == 4) {
      static const int dq[4] = {-1, -2, 1, 2};
      // Two bits select a step from the table, and the quantizer stays in 1..31 whatever the
      // stream says.
      quant_ = std::clamp(quant_ + dq[r_.bits(2)], 1, 31);
    }
    std::array<Mv, 4> mv{};
    if (!intra) {
      if (type == 2) {
        // These offsets choose each block's third candidate. Blocks 0 and 1 both reach column bx +
        // 2 in the row above; block 2 takes block 1, and block 3 takes block 0.
        static const int cOff[4] = {2, 1, 1, -1};
        for (int k = 0; k < 4; ++k) {
          int kx = bx + (k & 1), ky = by + (k >> 1);
          if (!readMv(predict(kx, ky, cOff[k]), mv[k])) return error = "bad motion vector", false;
          // The vector is stored before the next block is predicted, because blocks 2 and 3
          // predict from blocks 1 and 0.
          mvAt(kx, ky) = mv[k];
        }
      } else {
        if (!readMv(predict(bx, by, 2), mv[0])) return error = "bad motion vector", false;
        mv[1] = mv[2] = mv[3] = mv[0];
        for (int k = 0; k < 4; ++k) mvAt(bx + (k & 1), by + (k >> 1)) = mv[0];
      }
    } else {
      // Intra macroblocks leave zero vectors for their neighbours' predictions.
      for (int k = 0; k < 4; ++k) mvAt(bx + (k & 1), by + (k >> 1)) = Mv{};
    }
    // The prediction is written first; the block loop then adds the residuals to it.
    if (!intra) motion(mx, my, mv, type == 2);
    // Six coded-block bits, with luma above chroma. Block b reads bit 5 - b: luma blocks 0..3,
    // then Cb (4) and Cr (5).
    int cbp = y << 2 | cbpc;
    for (int b = 0; b < 6; ++b) {
      bool coded = (cbp >> (5 - b)) & 1;
      // Uncoded inter blocks keep the prediction. Uncoded intra blocks still carry a DC value,
      // which readIntraDcOnly reads.
      if (!intra && !coded) continue;
      int coef[64] = {};
      if ((coded || intra) &&
          !(coded ? readBlock(coef, intra, h_.version, error) : readIntraDcOnly(coef)))
        return false;
      int res[64];
      idct(coef, res);
      uint8_t* plane;
      int stride, px, py;
      if (b < 4) {
        plane = cur_.y.data();
        stride = cur_.width;
        px = mx * 16 + (b & 1) * 8;
        py = my * 16 + (b >> 1) * 8;
      } else {
        plane = (b == 4 ? cur_.cb : cur_.cr).data();
        stride = cur_.width / 2;
        px = mx * 8;
        py = my * 8;
      }
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
          uint8_t& p = plane[(size_t)(py + j) * stride + px + i];
          // Intra blocks replace the samples; inter blocks add their residual to the prediction.
          p = clip8((intra ? 0 : p) + res[j * 8 + i]);
        }
    }
    if (r_.overrun()) return error = "picture data cut short", false;
    return true;
  }

  bool readIntraDcOnly(int (&coef)[64]) {
    int dc = (int)r_.bits(8);
    coef[0] = dc == 255 ? 1024 : dc * 8;
    return true;
  }

  // Writes the motion-compensated prediction of macroblock (mx, my) into the picture.
  void motion(int mx, int my, const std::array<Mv, 4>& mv, bool four) {
    // These are the padded plane sizes, so every macroblock lies fully inside the planes.
    int w = cur_.width, h = cur_.height;
    uint8_t tmp[256];
    for (int k = 0; k < 4; ++k) {
      int x = mx * 16 + (k & 1) * 8, yy = my * 16 + (k >> 1) * 8;
      // Luma works in half pixels: the block's pixel origin is doubled and its vector added.
      predictBlock(ref_.y.data(), w, h, x * 2 + mv[k].x, yy * 2 + mv[k].y, 8, 8, tmp);
      for (int j = 0; j < 8; ++j) std::copy_n(tmp + j * 8, 8, &cur_.y[(size_t)(yy + j) * w + x]);
    }
    int cx, cy;
    if (four) {
      cx = chromaFromSum(mv[0].x + mv[1].x + mv[2].x + mv[3].x);
      cy = chromaFromSum(mv[0].y + mv[1].y + mv[2].y + mv[3].y);
    } else {
      cx = chromaFromLuma(mv[0].x);
      cy = chromaFromLuma(mv[0].y);
    }
    int cw = w / 2, ch = h / 2;
    for (int c = 0; c < 2; ++c) {
      const auto& src = c == 0 ? ref_.cb : ref_.cr;
      auto& dst = c == 0 ? cur_.cb : cur_.cr;
      // mx * 16 half pixels is mx * 8 chroma pixels, the chroma macroblock's origin, since chroma
      // planes are half size each way.
      predictBlock(src.data(), cw, ch, mx * 16 + cx, my * 16 + cy, 8, 8, tmp);
      for (int j = 0; j < 8; ++j)
        std::copy_n(tmp + j * 8, 8, &dst[(size_t)(my * 8 + j) * cw + mx * 8]);
    }
  }

  BitReader& r_;
  const H263Header& h_;
  YuvPlanes& cur_;
  const YuvPlanes& ref_;
  std::vector<uint8_t>& mbQuant_;
  int mbW_ = 0, mbH_ = 0;
  int quant_ = 1;
  std::vector<Mv> mvs_;
};

}  // namespace

// Reads, in order: a 17-bit start code that must equal 1, a 5-bit version (0 or 1), an 8-bit
// temporal reference, a 3-bit size code, a 2-bit type, the deblocking flag and a 5-bit quantizer.
// Optional extra bytes follow, each announced by a set bit.
bool readH263Header(std::span<const uint8_t> packet, H263Header& h) {
  BitReader r(packet);
  if (r.bits(17) != 1) return false;
  h.version = (int)r.bits(5);
  if (h.version > 1) return false;
  r.skip(8);  // temporal reference
  int size = (int)r.bits(3);
  static const int sizes[7][2] = {{0, 0},    {0, 0},     {352, 288}, {176, 144},
                                  {128, 96}, {320, 240}, {160, 120}};
  if (size == 7) return false;
  // Size codes 0 and 1 give the dimensions in 8 or 16 bits each; codes 2..6 come from the table.
  if (size <= 1) {
    int bits = size == 0 ? 8 : 16;
    h.width = (int)r.bits(bits);
    h.height = (int)r.bits(bits);
  } else {
    h.width = sizes[size][0];
    h.height = sizes[size][1];
  }
  h.type = (int)r.bits(2);
  // Type 0 is intra and is not motion-predicted; decode does not keep type 2 as a reference.
  if (h.type == 3) return false;
  h.deblocking = r.bit();
  h.quantizer = (int)r.bits(5);
  while (r.bit() && !r.overrun()) r.skip(8);  // extra information
  // Macroblock data starts at this bit; decode skips a fresh reader up to it.
  h.headerBits = r.bitPos();
  // An overrun means the header ran past the packet.
  return !r.overrun() && h.width > 0 && h.height > 0 && h.quantizer > 0;
}

void H263Decoder::reset() {
  // Emptying reference_ makes every later inter picture fail until an intra picture arrives.
  picture_ = Picture{};
  current_ = reference_ = YuvPlanes{};
}

bool H263Decoder::isKeyframe(std::span<const uint8_t> packet) const {
  H263Header h;
  return readH263Header(packet, h) && h.type == 0;
}

bool H263Decoder::decode(std::span<const uint8_t> packet, std::string& error) {
  H263Header h;
  if (!readH263Header(packet, h)) return error = "not a Sorenson H.263 picture", false;
  // The product is computed in 64 bits, so even two 16-bit dimensions cannot overflow before the
  // comparison.
  if ((uint64_t)h.width * h.height > options_.maxPixels)
    return error = "H.263 picture larger than the budget", false;
  // Planes are padded to whole macroblocks: a 100 x 75 picture decodes into 112 x 80 planes.
  int pw = (h.width + 15) & ~15, ph = (h.height + 15) & ~15;
  bool sizeChanged = pw != reference_.width || ph != reference_.height;
  // Inter pictures need a reference of the same padded size.
  if (h.type != 0 && (sizeChanged || reference_.y.empty()))
    return error = "inter picture without a picture before it", false;
  if (sizeChanged) {
    reference_.width = pw;
    reference_.height = ph;
    // A new size starts every sample at luma 16 and chroma 128.
    reference_.y.assign((size_t)pw * ph, 16);
    reference_.cb.assign((size_t)pw * ph / 4, 128);
    reference_.cr.assign((size_t)pw * ph / 4, 128);
  }
  // Decoding writes over a copy, so skipped macroblocks and those never reached keep the
  // reference's samples.
  current_ = reference_;
  // Every macroblock starts with the header quantizer, so deblock has a value even where a failed
  // decode stopped.
  mbQuant_.assign((size_t)(pw / 16) * (ph / 16), (uint8_t)h.quantizer);
  BitReader r(packet);
  r.skip((int)h.headerBits);
  PictureDecoder pd(r, h, current_, reference_, mbQuant_);
  bool ok = pd.run(error);
  // A disposable picture is shown but never referred to.
  if (h.type != 2) reference_ = current_;
  // Option 0 follows the header's flag, option 1 turns the filter off, and 2 or more turns it on.
  bool filter = options_.deblocking == 0 ? h.deblocking : options_.deblocking >= 2;
  if (filter) {
    // Filtering a copy leaves the reference unfiltered for the pictures that predict from it.
    YuvPlanes shown = current_;
    deblock(shown, mbQuant_);
    yuvToArgb(shown, h.width, h.height, picture_.pixels);
  } else {
    yuvToArgb(current_, h.width, h.height, picture_.pixels);
  }
  picture_.width = h.width;
  picture_.height = h.height;
  picture_.opaque = true;
  // picture_ is filled even when ok is false and shows whatever was decoded.
  return ok;
}

// Only the first width x height samples are converted, using the padded plane width as the stride.
void yuvToArgb(const YuvPlanes& p, int width, int height, std::vector<uint32_t>& out) {
  out.resize((size_t)width * height);
  int cw = p.width / 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int Y = p.y[(size_t)y * p.width + x] - 16;
      // Each chroma sample covers its 2x2 luma samples (no interpolation, as the player).
      int U = p.cb[(size_t)(y >> 1) * cw + (x >> 1)] - 128;
      int V = p.cr[(size_t)(y >> 1) * cw + (x >> 1)] - 128;
      // 16.16 fixed point of 255/219 and the 601 chroma factors scaled by 255/224.
      int yy = 76309 * Y + 32768;
      int r = (yy + 104597 * V) >> 16;
      int g = (yy - 25675 * U - 53279 * V) >> 16;
      int b = (yy + 132201 * U) >> 16;
      out[(size_t)y * width + x] =
          0xFF000000u | (uint32_t)clip8(r) << 16 | (uint32_t)clip8(g) << 8 | clip8(b);
    }
}

void deblock(YuvPlanes& p, const std::vector<uint8_t>& mbQuant) {
  static const int strength[32] = {0, 1, 1, 2, 2, 3, 3, 4, 4,  4,  5,  5,  5,  6,  6,  7,
                                   7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12};
  int mbW = p.width / 16;
  auto filter = [](uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d, int s) {
    // d0 measures the step across the edge from the samples a, b | c, d.
    int d0 = (a - 4 * b + 4 * c - d) >> 3;
    int ad = std::abs(d0);
    // d1 equals d0 while |d0| <= s and falls to zero at |d0| = 2s, which leaves large steps alone.
    // With s = 4, d0 = 6 gives 2 and d0 = 9 gives 0.
    int d1 = (d0 < 0 ? -1 : 1) * std::max(0, ad - std::max(0, 2 * (ad - s)));
    int bn = clip8(b + d1), cn = clip8(c - d1);
    int lim = std::abs(d1 >> 1);
    // The outer samples move by at most half the inner correction.
    int d2 = std::clamp((a - d) >> 2, -lim, lim);
    a = clip8(a - d2);
    d = clip8(d + d2);
    b = (uint8_t)bn;
    c = (uint8_t)cn;
  };
  auto plane = [&](std::vector<uint8_t>& px, int w, int h, int mbSize) {
    auto q = [&](int x, int y) {
      // Strength follows the quantizer of the macroblock holding the sample after the edge. With
      // mbSize 16 for luma and 8 for chroma, both map to the same macroblock grid.
      return strength[mbQuant[(size_t)(y / mbSize) * mbW + x / mbSize]];
    };
    for (int y = 8; y < h; y += 8)  // horizontal edges first
      for (int x = 0; x < w; ++x) {
        uint8_t* col = &px[x];
        filter(col[(size_t)(y - 2) * w], col[(size_t)(y - 1) * w], col[(size_t)y * w],
               col[(size_t)(y + 1) * w], q(x, y));
      }
    // Edges lie every 8 samples from 8 onward, so the picture border is never filtered. This pass
    // sees the values the horizontal pass changed.
    for (int y = 0; y < h; ++y)
      for (int x = 8; x < w; x += 8) {
        uint8_t* row = &px[(size_t)y * w];
        filter(row[x - 2], row[x - 1], row[x], row[x + 1], q(x, y));
      }
  };
  // A quantizer list shorter than the macroblock grid leaves the planes unfiltered.
  if (mbQuant.size() < (size_t)mbW * (p.height / 16)) return;
  plane(p.y, p.width, p.height, 16);
  plane(p.cb, p.width / 2, p.height / 2, 8);
  plane(p.cr, p.width / 2, p.height / 2, 8);
}

}  // namespace flash::video
