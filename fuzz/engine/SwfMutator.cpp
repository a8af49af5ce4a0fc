/*
 * Splits a SWF movie into header bytes, a tag list and any trailing bytes, changes that structure,
 * and writes it back as a file. parse inflates a CWS body with zlib and passes everything after
 * the stage header to parseTags. mutate then runs one to four rounds; each round hands either the
 * top-level list or the inner list of one DefineSprite to mutateList, which makes a single change
 * drawn from fourteen outcomes. Edits to placements rely on placeLayout to find PlaceObject2/3
 * fields from their flag bytes, and on BitReader helpers that measure bit-packed records.
 * writeTags and write then reframe each tag and rebuild the eight-byte file header, sometimes with
 * a wrong stored length.
 */
#include "SwfMutator.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "flash/TagCodes.h"

namespace swfmut {

namespace {

using namespace flash;

// Tag codes treated as starting with a 16-bit character id: characterIds reads those two bytes and
// mutation case 3 overwrites them.
bool definesCharacter(uint16_t code) {
  switch (code) {
    case kDefineShape: case kDefineBits: case kDefineButton: case kDefineFont:
    case kDefineText: case kDefineBitsLossless: case kDefineBitsJPEG2: case kDefineShape2:
    case kDefineShape3: case kDefineText2: case kDefineButton2: case kDefineBitsJPEG3:
    case kDefineBitsLossless2: case kDefineEditText: case kDefineSprite:
    case kDefineMorphShape: case kDefineFont2: case kDefineFont3: case kDefineShape4:
    case kDefineMorphShape2:
      return true;
    default:
      return false;
  }
}

// Only the four shape-definition codes; cases 5 and 6 treat these bodies as a 2-byte id followed
// by a bounds RECT.
bool isShape(uint16_t code) {
  return code == kDefineShape || code == kDefineShape2 || code == kDefineShape3 || code == kDefineShape4;
}

// Little-endian 16-bit access with no bounds check, so callers first make sure at + 1 lies inside
// the body; bytes 0x34 0x12 read as 0x1234.
uint16_t get16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

class BitReader {
 public:
  // Reads bits most significant first, starting at byte offset at. A read past the end of the
  // buffer yields zero bits, so the measuring helpers can run on truncated bodies and just report
  // an end beyond the size.
  BitReader(const Bytes& b, size_t at) : b_(b), bit_(at * 8) {}
  uint32_t ub(unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i, ++bit_) {
      const size_t byte = bit_ / 8;
      const int bit = byte < b_.size() ? (b_[byte] >> (7 - bit_ % 8)) & 1 : 0;
      v = v << 1 | uint32_t(bit);
    }
    return v;
  }
  // Rounds the bit position up to whole bytes; 65 bits consumed from offset 0 end at byte 9.
  size_t alignedEnd() const { return (bit_ + 7) / 8; }

 private:
  const Bytes& b_;
  size_t bit_;
};

class BitWriter {
 public:
  // Emits the n low bits of v, highest first, and starts a fresh zero byte at each byte boundary,
  // so the last byte is padded with zero bits.
  void ub(unsigned n, uint32_t v) {
    for (unsigned i = n; i-- > 0;) {
      if (bit_ % 8 == 0) out_.push_back(0);
      if (v >> i & 1) out_.back() |= uint8_t(0x80 >> (bit_ % 8));
      ++bit_;
    }
  }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
  size_t bit_ = 0;
};

// The first 5 bits give the width of each of four fields. A first byte of 0x78 gives 15, so the
// record takes 5 + 60 = 65 bits and ends 9 bytes after at.
size_t rectEnd(const Bytes& b, size_t at) {
  BitReader r(b, at);
  const unsigned n = r.ub(5);
  r.ub(4 * n);
  return r.alignedEnd();
}

// The scale and rotate pairs each come after a 1-bit presence flag and a 5-bit width. The
// translate pair has no flag and is always read.
size_t matrixEnd(const Bytes& b, size_t at) {
  BitReader r(b, at);
  if (r.ub(1)) r.ub(2 * r.ub(5));
  if (r.ub(1)) r.ub(2 * r.ub(5));
  r.ub(2 * r.ub(5));
  return r.alignedEnd();
}

// Two 1-bit flags say whether add and multiply terms follow; each term is four values of the 4-bit
// width n.
size_t cxformAlphaEnd(const Bytes& b, size_t at) {
  BitReader r(b, at);
  const bool add = r.ub(1), mult = r.ub(1);
  const unsigned n = r.ub(4);
  r.ub((add ? 4 * n : 0) + (mult ? 4 * n : 0));
  return r.alignedEnd();
}

// Values that sit on the edges parsers and renderers branch on.
uint32_t interesting(Rng& rng, uint32_t near) {
  static const uint32_t values[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x3FFF, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
  // Picks one of four kinds with equal odds: a fixed edge value, one to three above near, zero to
  // two below near, or a random 16-bit value. When near is 0 the subtraction wraps, so callers
  // that cast to 16 bits get 0, 0xFFFF or 0xFFFE.
  switch (rng.below(4)) {
    case 0: return values[rng.below(sizeof values / sizeof values[0])];
    case 1: return near + 1 + rng.below(3);
    case 2: return near - rng.below(3);
    default: return rng.next() & 0xFFFF;
  }
}

// A matrix whose fields stress the renderer: huge, zero, negative or skewed scales and
// translations far off the stage, written with the bit counts they need (or too many).
Bytes hostileMatrix(Rng& rng) {
  static const int32_t scales[] = {0, 1, -65536, 65536, 0x7FFFFFFF >> 1, -(0x40000000), 3, 0x10000 * 300};
  static const int32_t moves[] = {0, 20, -20, 1 << 20, -(1 << 24), 1 << 29, 2000};
  auto pick = [&](const auto& arr) { return arr[rng.below(sizeof arr / sizeof arr[0])]; };
  BitWriter w;
  auto field = [&](int32_t a, int32_t b) {
    // Three times in four the width is the smallest signed width that holds both values; otherwise
    // it is 31. For 20 and -20, width 5 covers only -16..15, so the loop stops at 6, which covers
    // -32..31.
    unsigned n = 31;
    if (!rng.chance(4)) {
      n = 1;
      for (int32_t v : {a, b})
        while (n < 31 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1)))) ++n;
    }
    w.ub(5, n);
    w.ub(n, uint32_t(a));
    w.ub(n, uint32_t(b));
  };
  // The scale pair appears two times in three and the rotate pair one time in three. The translate
  // pair is always written, as matrixEnd expects.
  const bool scale = !rng.chance(3), rotate = rng.chance(3);
  w.ub(1, scale);
  if (scale) field(pick(scales), pick(scales));
  w.ub(1, rotate);
  if (rotate) field(pick(scales), pick(scales));
  field(pick(moves), pick(moves));
  return w.take();
}

// Field layout of a PlaceObject2/3 body, so fields can be changed or added in place.
struct Place {
  // Byte offsets into the body. matrixAt equals matrixEnd when no matrix is present, and clipAt is
  // where a clip depth sits or would be inserted.
  size_t depthAt = 0, charAt = 0, matrixAt = 0, matrixEnd = 0, clipAt = 0, end = 0;
  uint8_t flags = 0;
  bool ok = false;
};

// Walks the fields in body order and skips each one whose flag bit is clear: 0x02 a 2-byte
// character id, 0x04 a matrix, 0x08 a colour transform, 0x10 two bytes, 0x20 a zero-terminated
// string, 0x40 the 2-byte clip depth. Any early return leaves ok false.
Place placeLayout(const Tag& t) {
  Place p;
  const Bytes& b = t.body;
  size_t at = 1;
  if (b.empty()) return p;
  p.flags = b[0];
  uint8_t flags2 = 0;
  // PlaceObject3 has a second flag byte, which moves the depth to offset 2; that byte's 0x08 bit
  // adds a zero-terminated string after the depth.
  if (t.code == kPlaceObject3) {
    if (b.size() < 2) return p;
    flags2 = b[1];
    at = 2;
  }
  p.depthAt = at;
  at += 2;
  if (t.code == kPlaceObject3 && (flags2 & 0x08)) {
    while (at < b.size() && b[at]) ++at;
    // Steps over the terminator. When the string has none, at ends one past the size and ok comes
    // out false.
    ++at;
  }
  if (p.flags & 0x02) {
    p.charAt = at;
    at += 2;
  }
  p.matrixAt = p.matrixEnd = at;
  if (p.flags & 0x04) {
    if (at >= b.size()) return p;
    at = p.matrixEnd = matrixEnd(b, at);
  }
  if (p.flags & 0x08) {
    if (at >= b.size()) return p;
    at = cxformAlphaEnd(b, at);
  }
  if (p.flags & 0x10) at += 2;
  if (p.flags & 0x20) {
    while (at < b.size() && b[at]) ++at;
    ++at;
  }
  p.clipAt = at;
  if (p.flags & 0x40) at += 2;
  p.end = at;
  // ok means every field found lies inside the body, so writes at depthAt, charAt and clipAt stay
  // in range.
  p.ok = at <= b.size();
  return p;
}

// Duplicate ids are kept, which makes ids defined more than once likelier picks in someId.
std::vector<uint16_t> characterIds(const std::vector<Tag>& tags) {
  std::vector<uint16_t> ids;
  for (const Tag& t : tags)
    if (definesCharacter(t.code) && t.body.size() >= 2) ids.push_back(get16(t.body, 0));
  return ids;
}

bool isPlace2(const Tag& t) { return t.code == kPlaceObject2 || t.code == kPlaceObject3; }

// One mutation of a tag list; `ids` are the movie's character ids (for plausible ones).
void mutateList(std::vector<Tag>& tags, const std::vector<Tag>& donor, const std::vector<uint16_t>& ids,
                Rng& rng) {
  // Collects pointers to every tag the predicate accepts and picks one uniformly, or returns null
  // when none match. The pointers stay valid only until tags is resized.
  auto pickTag = [&](auto pred) -> Tag* {
    std::vector<Tag*> c;
    for (Tag& t : tags)
      if (pred(t)) c.push_back(&t);
    return c.empty() ? nullptr : c[rng.below(uint32_t(c.size()))];
  };
  // Two times in three, when the movie defines characters, returns a real id; otherwise it returns
  // an edge value near the current one.
  auto someId = [&](uint16_t near) -> uint16_t {
    if (!ids.empty() && !rng.chance(3)) return ids[rng.below(uint32_t(ids.size()))];
    return uint16_t(interesting(rng, near));
  };
  // An empty list can only grow, by one random donor tag, because every other case needs an
  // existing tag.
  if (tags.empty()) {
    if (!donor.empty()) tags.push_back(donor[rng.below(uint32_t(donor.size()))]);
    return;
  }
  switch (rng.below(14)) {
    case 0: {  // a tag's stored length no longer matches its body
      Tag& t = tags[rng.below(uint32_t(tags.size()))];
      const uint32_t n = uint32_t(t.body.size());
      static const uint32_t odd[] = {0, 1, 62, 63, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000};
      // Half the time this is an odd fixed length, otherwise a value within four of the real size.
      // For a body shorter than 4 bytes the subtraction can wrap near 0xFFFFFFFF. writeTags then
      // writes this length instead of the body size.
      t.storedLength = rng.chance(2) ? odd[rng.below(7)] : n + rng.below(9) - 4;
      t.longForm = rng.chance(2);
      break;
    }
    case 1: {  // depth of a placement or removal
      Tag* t = pickTag([](const Tag& t) {
        return (t.code == kPlaceObject || t.code == kRemoveObject) ? t.body.size() >= 4
               : isPlace2(t) ? t.body.size() >= 4 : t.code == kRemoveObject2 && t.body.size() >= 2;
      });
      if (!t) break;
      // Depth offset: after the 2-byte id for PlaceObject and RemoveObject, at 0 for
      // RemoveObject2, after two flag bytes for PlaceObject3 and after one for PlaceObject2. The
      // predicate's minimum sizes keep both bytes in range.
      size_t at = t->code == kPlaceObject || t->code == kRemoveObject ? 2
                  : t->code == kRemoveObject2                          ? 0
                  : t->code == kPlaceObject3                           ? 2
                                                                       : 1;
      put16(t->body, at, uint16_t(interesting(rng, get16(t->body, at))));
      break;
    }
    case 2: {  // clip depth: set, changed, added, or removed
      Tag* t = pickTag([](const Tag& t) { return isPlace2(t); });
      if (!t) break;
      Place p = placeLayout(*t);
      if (!p.ok) break;
      const uint16_t depth = get16(t->body, p.depthAt);
      static const int deltas[] = {-1, 0, 1, 2, 5, 100};
      // One time in four this is an edge value near the depth, otherwise the depth plus a small
      // delta. Depth 10 with delta -1 gives 9, and depth 0 with -1 wraps to 0xFFFF.
      const uint16_t clip = rng.chance(4) ? uint16_t(interesting(rng, depth))
                                          : uint16_t(depth + deltas[rng.below(6)]);
      // An existing clip depth is removed one time in six, clearing flag 0x40 along with its two
      // bytes; otherwise it is overwritten. A missing one is added by setting the flag and
      // inserting two little-endian bytes at clipAt.
      if (p.flags & 0x40) {
        if (rng.chance(6)) {
          t->body[0] &= uint8_t(~0x40);
          t->body.erase(t->body.begin() + long(p.clipAt), t->body.begin() + long(p.clipAt + 2));
        } else {
          put16(t->body, p.clipAt, clip);
        }
      } else {
        t->body[0] |= 0x40;
        const uint8_t c[2] = {uint8_t(clip), uint8_t(clip >> 8)};
        t->body.insert(t->body.begin() + long(p.clipAt), c, c + 2);
      }
      break;
    }
    case 3: {  // character id of a definition or a placement
      Tag* t = pickTag([](const Tag& t) {
        return (definesCharacter(t.code) && t.body.size() >= 2) || (t.code == kPlaceObject && t.body.size() >= 2) ||
               (isPlace2(t) && (placeLayout(t).flags & 0x02) && placeLayout(t).ok);
      });
      if (!t) break;
      // PlaceObject2/3 ids sit at charAt, which the predicate made sure exists; definitions and
      // PlaceObject keep the id in their first two bytes.
      const size_t at = isPlace2(*t) ? placeLayout(*t).charAt : 0;
      put16(t->body, at, someId(get16(t->body, at)));
      break;
    }
    case 4: {  // matrix of a placement
      Tag* t = pickTag([](const Tag& t) { return isPlace2(t) && placeLayout(t).ok; });
      if (!t) break;
      Place p = placeLayout(*t);
      Bytes m = hostileMatrix(rng);
      // Erasing matrixAt..matrixEnd and then inserting replaces an existing matrix or, when the
      // range is empty, adds one. Setting 0x04 keeps the flag in step with the body.
      t->body.erase(t->body.begin() + long(p.matrixAt), t->body.begin() + long(p.matrixEnd));
      t->body.insert(t->body.begin() + long(p.matrixAt), m.begin(), m.end());
      t->body[0] |= 0x04;
      break;
    }
    case 5: {  // fill-style count of a shape
      Tag* t = pickTag([](const Tag& t) { return isShape(t.code) && t.body.size() > 4; });
      if (!t) break;
      // The fill-style count follows the 2-byte id and the bounds RECT; DefineShape4 adds a second
      // RECT and one more byte before it.
      size_t at = rectEnd(t->body, 2);
      if (t->code == kDefineShape4) at = rectEnd(t->body, at) + 1;
      if (at >= t->body.size()) break;
      static const uint8_t counts[] = {0, 1, 2, 8, 0x7F, 0xFE, 0xFF};
      t->body[at] = counts[rng.below(7)];
      // With 0xFF the code also writes a 16-bit value after the count byte, when the body has room
      // for it.
      if (t->body[at] == 0xFF && at + 2 < t->body.size()) put16(t->body, at + 1, uint16_t(interesting(rng, 0)));
      break;
    }
    case 6: {  // a record's bit count: the shape's bounds or a placement's matrix
      Tag* t = pickTag([](const Tag& t) {
        return (isShape(t.code) && t.body.size() > 2) || (isPlace2(t) && (placeLayout(t).flags & 0x04));
      });
      if (!t) break;
      const size_t at = isShape(t->code) ? 2 : placeLayout(*t).matrixAt;
      if (at >= t->body.size()) break;
      // Half the time the width is 29 to 31, otherwise any of 0 to 31. For a shape the width goes
      // in the top 5 bits of the RECT's first byte and the low 3 bits are kept. For a placement
      // the byte's top bit and low 2 bits are kept and bits 2 to 6 take the value, which is where
      // the scale width lies when the top bit is set.
      const uint8_t bits = uint8_t(rng.chance(2) ? 31 - rng.below(3) : rng.below(32));
      if (isShape(t->code)) t->body[at] = uint8_t((t->body[at] & 0x07) | bits << 3);
      else t->body[at] = uint8_t((t->body[at] & 0x83) | (bits & 0x1F) << 2);  // scale bits
      break;
    }
    case 7: {  // duplicate
      const size_t i = rng.below(uint32_t(tags.size()));
      const Tag copy = tags[i];
      tags.insert(tags.begin() + long(rng.below(uint32_t(tags.size() + 1))), copy);
      break;
    }
    case 8:  // drop
      tags.erase(tags.begin() + long(rng.below(uint32_t(tags.size()))));
      break;
    case 9:  // swap
      std::swap(tags[rng.below(uint32_t(tags.size()))], tags[rng.below(uint32_t(tags.size()))]);
      break;
    case 10: {  // splice from the donor
      if (donor.empty()) break;
      const size_t from = rng.below(uint32_t(donor.size()));
      // Copies at most eight tags and never runs past the donor's end: with 5 donor tags and from
      // at 3, one or two tags are copied.
      const size_t n = 1 + rng.below(std::min<uint32_t>(8, uint32_t(donor.size() - from)));
      tags.insert(tags.begin() + long(rng.below(uint32_t(tags.size() + 1))), donor.begin() + long(from),
                  donor.begin() + long(from + n));
      break;
    }
    case 11: {  // cut the body short or pad it
      Tag& t = tags[rng.below(uint32_t(tags.size()))];
      // Truncation keeps 0 to size-1 bytes, so the body always shrinks; padding appends 1 to 16
      // copies of one random byte.
      if (rng.chance(2) && !t.body.empty()) t.body.resize(rng.below(uint32_t(t.body.size())));
      else t.body.resize(t.body.size() + 1 + rng.below(16), uint8_t(rng.next()));
      break;
    }
    case 12: {  // a placement nested deep in masks: many layers over the same depths
      Tag* t = pickTag([](const Tag& t) { return isPlace2(t) && placeLayout(t).ok; });
      if (!t) break;
      const Tag base = *t;
      std::vector<Tag> run;
      // Builds 2 to 41 copies at depths 1000 upwards, each with a clip depth of 1000 + n plus or
      // minus its index. With n at 3 and index 2 the clip is 1005 or 1001, so clip ranges can
      // overlap the copies' own depths.
      const int n = 2 + int(rng.below(40));
      for (int i = 0; i < n; ++i) {
        Tag c = base;
        Place p = placeLayout(c);
        put16(c.body, p.depthAt, uint16_t(1000 + i));
        const uint16_t clip = uint16_t(1000 + n + (rng.chance(2) ? i : -i));
        if (p.flags & 0x40) put16(c.body, p.clipAt, clip);
        else {
          c.body[0] |= 0x40;
          const uint8_t cb[2] = {uint8_t(clip), uint8_t(clip >> 8)};
          c.body.insert(c.body.begin() + long(p.clipAt), cb, cb + 2);
        }
        run.push_back(std::move(c));
      }
      // The run goes in front of the tag it was copied from, which is found by address because t
      // points into tags.
      const auto at = std::find_if(tags.begin(), tags.end(), [&](const Tag& x) { return &x == t; });
      tags.insert(at, run.begin(), run.end());
      break;
    }
    default: {  // a byte or word inside a tag body
      Tag* t = pickTag([](const Tag& t) { return !t.body.empty(); });
      if (!t) break;
      const size_t at = rng.below(uint32_t(t->body.size()));
      // Half the time this writes an edge value truncated to a byte, otherwise it flips one bit.
      t->body[at] = rng.chance(2) ? uint8_t(interesting(rng, t->body[at])) : uint8_t(t->body[at] ^ (1u << rng.below(8)));
      break;
    }
  }
}

}  // namespace

std::vector<Tag> parseTags(std::span<const uint8_t> b, Bytes* trailing) {
  std::vector<Tag> tags;
  size_t at = 0;
  // Each tag needs at least its 2-byte header. The loop stops when fewer bytes remain, after an
  // End tag, or when a long header is cut short.
  while (at + 2 <= b.size()) {
    const uint16_t head = uint16_t(b[at] | b[at + 1] << 8);
    Tag t;
    // The upper 10 bits are the code and the lower 6 the length: bytes 0x43 0x04 give head 0x0443,
    // code 17, length 3. A length of 0x3F means a 32-bit little-endian length follows.
    t.code = head >> 6;
    size_t len = head & 0x3F;
    at += 2;
    if (len == 0x3F) {
      if (at + 4 > b.size()) break;
      len = size_t(b[at]) | size_t(b[at + 1]) << 8 | size_t(b[at + 2]) << 16 | size_t(b[at + 3]) << 24;
      at += 4;
      t.longForm = true;
    }
    // Written as len > size - at, which stays in range for any stated length. The stated length is
    // kept in storedLength so writeTags reproduces the same header.
    if (len > b.size() - at) {
      // Past the end: keep what is there as the body with its own stated length.
      t.storedLength = uint32_t(len);
      len = b.size() - at;
    }
    t.body.assign(b.begin() + long(at), b.begin() + long(at + len));
    at += len;
    tags.push_back(std::move(t));
    if (tags.back().code == kEnd) break;
  }
  // Whatever follows the last tag read, including bytes after End, is kept byte for byte.
  if (trailing) trailing->assign(b.begin() + long(at), b.end());
  return tags;
}

Bytes writeTags(const std::vector<Tag>& tags) {
  Bytes out;
  for (const Tag& t : tags) {
    // A stored length overrides the body size. The long header is used when asked for or when the
    // length does not fit the 6-bit field, where 0x3F means a long length follows.
    const uint32_t len = t.storedLength ? *t.storedLength : uint32_t(t.body.size());
    if (t.longForm || len >= 0x3F) {
      const uint16_t head = uint16_t(t.code << 6 | 0x3F);
      const uint8_t h[6] = {uint8_t(head), uint8_t(head >> 8), uint8_t(len), uint8_t(len >> 8),
                            uint8_t(len >> 16), uint8_t(len >> 24)};
      out.insert(out.end(), h, h + 6);
    } else {
      const uint16_t head = uint16_t(t.code << 6 | len);
      out.push_back(uint8_t(head));
      out.push_back(uint8_t(head >> 8));
    }
    out.insert(out.end(), t.body.begin(), t.body.end());
  }
  return out;
}

// Needs at least the 8-byte file header with an F or C signature. Bytes 4 to 7, the stored file
// length, are not read, and the version byte is kept as is.
std::optional<Movie> parse(std::span<const uint8_t> bytes, size_t maxBody) {
  if (bytes.size() < 8 || bytes[1] != 'W' || bytes[2] != 'S' || (bytes[0] != 'F' && bytes[0] != 'C'))
    return std::nullopt;
  Movie m;
  m.compressed = bytes[0] == 'C';
  m.version = bytes[3];
  Bytes body;
  if (m.compressed) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(bytes.data() + 8);
    z.avail_in = uInt(bytes.size() - 8);
    uint8_t chunk[16384];
    int rc = Z_OK;
    // Inflates in 16 KiB chunks until the stream ends or fails or maxBody is reached. The body can
    // pass maxBody by up to one chunk, and a truncated stream keeps whatever was decoded.
    while (rc == Z_OK && body.size() < maxBody) {
      z.next_out = chunk;
      z.avail_out = sizeof chunk;
      rc = inflate(&z, Z_NO_FLUSH);
      body.insert(body.end(), chunk, chunk + (sizeof chunk - z.avail_out));
      // A call that produced no output yet returned Z_OK would repeat forever, so it ends the
      // loop.
      if (z.avail_out == sizeof chunk && rc == Z_OK) break;  // no progress
    }
    inflateEnd(&z);
  } else {
    body.assign(bytes.begin() + 8, bytes.end());
  }
  if (body.empty()) return std::nullopt;
  // The header is the stage RECT plus four bytes, clamped so that a short body yields a header and
  // no tags.
  const size_t headEnd = std::min(body.size(), rectEnd(body, 0) + 4);
  m.header.assign(body.begin(), body.begin() + long(headEnd));
  m.tags = parseTags(std::span<const uint8_t>(body).subspan(headEnd), &m.trailing);
  return m;
}

Bytes write(const Movie& m, int lengthMode) {
  Bytes body = m.header;
  const Bytes tags = writeTags(m.tags);
  body.insert(body.end(), tags.begin(), tags.end());
  body.insert(body.end(), m.trailing.begin(), m.trailing.end());
  // The stored length counts the 8-byte file header and the uncompressed body. A 100-byte body
  // gives 108, which modes 1, 2 and 3 turn into 54, 1432 and 0.
  uint32_t len = uint32_t(body.size() + 8);
  if (lengthMode == 1) len = len > 20 ? len / 2 : 0;
  if (lengthMode == 2) len = len * 4 + 1000;
  if (lengthMode == 3) len = 0;
  Bytes out = {uint8_t(m.compressed ? 'C' : 'F'), 'W', 'S', m.version, uint8_t(len), uint8_t(len >> 8),
               uint8_t(len >> 16), uint8_t(len >> 24)};
  if (m.compressed) {
    uLongf n = compressBound(uLong(body.size()));
    Bytes z(n);
    // Level 1 is zlib's fastest setting. A failure returns an empty result, which mutate treats as
    // no mutation.
    if (compress2(z.data(), &n, body.data(), uLong(body.size()), 1) != Z_OK) return {};
    z.resize(n);
    out.insert(out.end(), z.begin(), z.end());
  } else {
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

std::optional<Bytes> mutate(std::span<const uint8_t> in, std::span<const uint8_t> donorBytes, Rng& rng) {
  std::optional<Movie> m = parse(in);
  if (!m) return std::nullopt;
  std::vector<Tag> donor;
  if (std::optional<Movie> d = parse(donorBytes)) donor = std::move(d->tags);
  // Ids are gathered once from the top-level tags before any round, so later rounds still draw
  // from the original definitions.
  const std::vector<uint16_t> ids = characterIds(m->tags);
  const int rounds = 1 + int(rng.below(4));
  for (int i = 0; i < rounds; ++i) {
    // A third of the time the change goes inside a sprite's own timeline.
    std::vector<size_t> sprites;
    // The sprite list is rebuilt each round because earlier rounds may have added, dropped or
    // moved tags.
    for (size_t k = 0; k < m->tags.size(); ++k)
      if (m->tags[k].code == kDefineSprite && m->tags[k].body.size() >= 4) sprites.push_back(k);
    if (!sprites.empty() && rng.chance(3)) {
      Tag& s = m->tags[sprites[rng.below(uint32_t(sprites.size()))]];
      Bytes trailing;
      // The first four sprite bytes are kept as they are and the rest is parsed as an inner tag
      // list. That list is later rebuilt from the mutated tags plus its own trailing bytes.
      std::vector<Tag> inner = parseTags(std::span<const uint8_t>(s.body).subspan(4), &trailing);
      mutateList(inner, donor, ids, rng);
      Bytes rebuilt(s.body.begin(), s.body.begin() + 4);
      const Bytes t = writeTags(inner);
      rebuilt.insert(rebuilt.end(), t.begin(), t.end());
      rebuilt.insert(rebuilt.end(), trailing.begin(), trailing.end());
      s.body = std::move(rebuilt);
      // The rebuilt body's real size is written, so the sprite's tag header agrees with its new
      // content.
      s.storedLength.reset();
    } else {
      mutateList(m->tags, donor, ids, rng);
    }
  }
  // Four of twelve outcomes change the header (compression, version, frame count or the stage RECT
  // width); the rest leave it alone.
  switch (rng.below(12)) {
    case 0: m->compressed = !m->compressed; break;
    // Half the time the version is 1 to 12, otherwise any byte value.
    case 1: m->version = uint8_t(rng.chance(2) ? 1 + rng.below(12) : rng.next()); break;
    case 2:  // frame count
      // The frame count is taken to be the last two header bytes.
      if (m->header.size() >= 2) put16(m->header, m->header.size() - 2, uint16_t(interesting(rng, 1)));
      break;
    case 3:  // stage bounds' bit count
      if (!m->header.empty()) m->header[0] = uint8_t((m->header[0] & 0x07) | rng.below(32) << 3);
      break;
    default: break;
  }
  // One time in eight the file length is written wrong, using modes 1 to 3.
  const int lengthMode = rng.chance(8) ? 1 + int(rng.below(3)) : 0;
  Bytes out = write(*m, lengthMode);
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace swfmut
