// Walks tag headers (descending into sprites) of FWS and CWS movies with explicit bounds
// on every read. Inflated size is capped so a tiny hostile file cannot make us allocate
// its claimed gigabytes.
#include "tests/fidelity/TagScan.h"

#include <zlib.h>

#include <algorithm>
#include <set>

namespace fidelity {
namespace {

// Inflated output never goes past 64 MiB; a compressed movie declaring more is scanned only as far
// as this much inflates.
constexpr size_t kMaxInflated = size_t{64} << 20;
// A sprite nested deeper than this fails the whole scan instead of being skipped.
constexpr int kMaxSpriteDepth = 8;

struct Cursor {
  std::span<const uint8_t> d;
  size_t pos = 0;
  // Written as n <= size - pos so that a huge n, such as a 32-bit tag length, cannot wrap pos + n;
  // this relies on pos never passing d.size(). The readers below check nothing, so callers ask
  // has() first.
  bool has(size_t n) const { return n <= d.size() - pos; }
  uint8_t u8() { return d[pos++]; }
  uint16_t u16() {
    // Little-endian: bytes 0x34 0x12 read as 0x1234.
    uint16_t v = static_cast<uint16_t>(d[pos] | d[pos + 1] << 8);
    pos += 2;
    return v;
  }
  uint32_t u32() {
    uint32_t v = d[pos] | d[pos + 1] << 8 | d[pos + 2] << 16 | static_cast<uint32_t>(d[pos + 3]) << 24;
    pos += 4;
    return v;
  }
};

// Bit length of a byte-aligned record made of a 5-bit count then `fields` values.
bool skipBitRecord(Cursor& c, bool matrix) {
  // bit counts from c.pos. ub reads bits most-significant first and fails rather than read past
  // the data. Value fields are skipped by adding their width without reading them.
  size_t bit = 0;
  auto ub = [&](int n, uint32_t& out) {
    out = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      size_t byte = c.pos + bit / 8;
      if (byte >= c.d.size()) return false;
      out = (out << 1) | ((c.d[byte] >> (7 - bit % 8)) & 1);
    }
    return true;
  };
  uint32_t n = 0, flag = 0;
  if (!matrix) {
    if (!ub(5, n)) return false;
    // Four fields of n bits each: with n = 15 that is 5 + 60 = 65 bits, rounded up to 9 bytes
    // below.
    bit += 4 * n;
  } else {
    // Each optional part has a presence bit and, when set, a 5-bit width shared by its two values.
    for (int part = 0; part < 2; ++part) {  // scale, rotate
      if (!ub(1, flag)) return false;
      if (flag) {
        if (!ub(5, n)) return false;
        bit += 2 * n;
      }
    }
    // The last part has no presence bit and is always read.
    if (!ub(5, n)) return false;
    bit += 2 * n;
  }
  size_t bytes = (bit + 7) / 8;
  if (!c.has(bytes)) return false;
  c.pos += bytes;
  return true;
}

// DefineButton (1): button records, then an action list that is empty when it starts
// with the end byte.
bool buttonHasActions(std::span<const uint8_t> body) {
  Cursor c{body};
  // Skips the 2-byte id.
  if (!c.has(2)) return false;
  c.pos += 2;
  while (c.has(1)) {
    // A zero where a record's first byte should be ends the records. The byte after it starts the
    // action list, and a non-zero one means actions follow.
    if (c.u8() == 0) return c.has(1) && c.u8() != 0;
    if (!c.has(4)) return false;
    c.pos += 4;
    if (!skipBitRecord(c, true)) return false;
  }
  return false;
}

struct Scanner {
  TagScanResult& r;
  std::set<std::string> features;

  void feature(const char* f) { features.insert(f); }

  bool walk(std::span<const uint8_t> tags, int depth) {
    Cursor c{tags};
    // Each header is 16 bits: the code in the top 10 bits, the length in the low 6.
    while (c.has(2)) {
      uint16_t header = c.u16();
      uint16_t code = header >> 6;
      uint32_t len = header & 0x3F;
      // A length of 0x3F means the real length follows as 32 bits; header 0x0FFF, for example,
      // gives code 63 with a long length.
      if (len == 0x3F) {
        if (!c.has(4)) return fail("truncated long tag header");
        len = c.u32();
      }
      if (!c.has(len)) return fail("tag " + std::to_string(code) + " runs past the end");
      std::span<const uint8_t> body = tags.subspan(c.pos, len);
      c.pos += len;
      // An end tag stops this level only; inside a sprite it returns to the enclosing walk, which
      // carries on after the sprite's tag.
      if (code == 0) return true;
      classify(code, body);
      // The sprite's first 4 bytes come before its own tag list; a shorter body is classified but
      // not entered.
      if (code == 39 && body.size() >= 4) {
        if (depth >= kMaxSpriteDepth) return fail("sprites nested too deeply");
        if (!walk(body.subspan(4), depth + 1)) return false;
      }
    }
    return true;
  }

  void classify(uint16_t code, std::span<const uint8_t> body) {
    switch (code) {
      case 12: case 59: case 72: case 82:
        r.needsScripts = true;
        break;
      case 7:
        feature("button");
        if (buttonHasActions(body)) r.needsScripts = true;
        break;
      case 34:
        feature("button");
        // ActionOffset after id and flags: zero when there are no condition actions.
        if (body.size() >= 5 && (body[3] | body[4]) != 0) r.needsScripts = true;
        break;
      case 26:
        if (!body.empty() && (body[0] & 0x80)) r.needsScripts = true;
        break;
      case 70:
        feature("placeobject3");
        if (!body.empty() && (body[0] & 0x80)) r.needsScripts = true;
        if (body.size() >= 2 && (body[1] & 0x01)) feature("filters");
        if (body.size() >= 2 && (body[1] & 0x02)) feature("blend");
        if (body.size() >= 2 && (body[1] & 0x04)) feature("cacheAsBitmap");
        if (body.size() >= 2 && (body[1] & 0x40)) feature("opaqueBackground");
        break;
      case 6: case 21: case 35: case 90: case 20: case 36:
        feature("bitmap");
        break;
      case 46: case 84:
        feature("morph");
        break;
      case 11: case 33: case 37: case 10: case 48: case 62: case 75:
        feature("text");
        if (usesDeviceFont(code, body)) feature("device-font");
        break;
      case 60: case 61:
        feature("video");
        break;
      case 83:
        feature("shape4");
        break;
      default:
        break;
    }
  }

  // Edit text without embedded outlines, or a DefineFont2/3 that carries no glyphs.
  static bool usesDeviceFont(uint16_t code, std::span<const uint8_t> body) {
    if (code == 37) {
      if (body.size() < 3) return false;
      // Starts after the 2-byte id, at the bounding rectangle. Two flag bytes must follow it, and
      // a clear low bit in the second one is read as no embedded outlines.
      Cursor c{body, 2};
      if (!skipBitRecord(c, false) || !c.has(2)) return false;
      return (body[c.pos + 1] & 0x01) == 0;
    }
    if (code == 48 || code == 75) {
      if (body.size() < 5) return false;
      // The glyph count is the 16-bit value right after the name. A name that leaves no room for
      // it gives false.
      size_t at = 5 + body[4];  // id, flags, language, name length, name
      return at + 2 <= body.size() && (body[at] | body[at + 1] << 8) == 0;
    }
    return false;
  }

  bool fail(std::string msg) {
    r.error = std::move(msg);
    return false;
  }
};

bool inflateBody(std::span<const uint8_t> in, size_t expected, std::vector<uint8_t>& out,
                 std::string& error) {
  // The output is sized up front and inflated in one call, so nothing past the cap is ever
  // produced.
  out.resize(std::min(expected, kMaxInflated));
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    error = "zlib init failed";
    return false;
  }
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // Z_BUF_ERROR, from a full buffer or input that ran out, is accepted like Z_STREAM_END, and what
  // fit is kept.
  int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  // A short or over-long stream still gives us the tags that did inflate.
  if (rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) {
    error = "bad zlib data";
    // Other errors set the message, yet a partial body is still scanned; only an empty one ends
    // the scan.
    return !out.empty();
  }
  return true;
}

}  // namespace

TagScanResult scanMovie(std::span<const uint8_t> bytes) {
  TagScanResult r;
  if (bytes.size() < 8) {
    r.error = "file too short";
    return r;
  }
  const uint8_t sig = bytes[0];
  if ((sig != 'F' && sig != 'C' && sig != 'Z') || bytes[1] != 'W' || bytes[2] != 'S') {
    r.error = "not a SWF movie";
    return r;
  }
  r.version = bytes[3];
  // Declared total length, little-endian, header included; it is used only as the inflate size.
  const uint32_t declared = bytes[4] | bytes[5] << 8 | bytes[6] << 16 |
                            static_cast<uint32_t>(bytes[7]) << 24;
  std::vector<uint8_t> inflated;
  std::span<const uint8_t> body = bytes.subspan(8);
  if (sig == 'Z') {
    r.error = "LZMA movies are not scanned";
    return r;
  }
  if (sig == 'C') {
    // The 8 header bytes are part of the declared length, so 1000 declared means 992 to inflate; 8
    // or less gives 0.
    size_t want = declared > 8 ? declared - 8 : 0;
    if (!inflateBody(body, want, inflated, r.error)) return r;
    body = inflated;
  }
  Cursor c{body};
  // The movie header is the frame rectangle plus 4 more bytes that are skipped unread.
  if (!skipBitRecord(c, false) || !c.has(4)) {
    r.error = "truncated header";
    return r;
  }
  c.pos += 4;
  Scanner s{r, {}};
  // ok reflects only the tag walk, so an inflate message in error can stand beside ok = true.
  r.ok = s.walk(body.subspan(c.pos), 0);
  r.features.assign(s.features.begin(), s.features.end());
  return r;
}

}  // namespace fidelity
