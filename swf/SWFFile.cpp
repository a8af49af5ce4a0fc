// Reading a movie's header: the 8-byte file header, then the stage rectangle, frame rate,
// frame count and the first tag's colour bytes from the (inflated) body.
#include "swf/SWFFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace vd {

namespace {

// Body bytes the header fields can reach: a 17-byte rectangle (N = 31), frame rate and
// count, the first tag's record header and three colour bytes.
constexpr size_t kHeaderBodyBytes = 17 + 2 + 2 + 2 + 3;

// Reads from a byte span the way a memory stream does: a read past the end gets fewer
// bytes, a skip may move past the end.
class BodyCursor {
 public:
  explicit BodyCursor(std::span<const uint8_t> body) : body_(body) {}
  // Reads up to n bytes into the low bytes of *value (little-endian), leaving the rest.
  void readInto(uint32_t* value, size_t n) {
    for (size_t i = 0; i < n; ++i, ++pos_) {
      if (pos_ >= body_.size()) return;
      *value = (*value & ~(0xFFu << (8 * i))) | (uint32_t(body_[pos_]) << (8 * i));
    }
  }
  void skip(size_t n) { pos_ += n; }
  uint8_t byteAt(size_t i) const { return i < body_.size() ? body_[i] : 0; }

 private:
  std::span<const uint8_t> body_;
  size_t pos_ = 0;
};

// N bits starting at bit `first` (bit 0 = most significant bit of byte 0), MSB first;
// bits beyond the body are 0.
uint32_t RectBits(const BodyCursor& c, unsigned first, unsigned n) {
  uint32_t v = 0;
  for (unsigned i = 0; i < n; ++i) {
    unsigned bit = first + i;
    v = (v << 1) | ((c.byteAt(bit / 8) >> (7 - bit % 8)) & 1u);
  }
  return v;
}

// twips / 20 rounded to nearest, exact halves to even.
uint32_t TwipsToPixels(uint32_t twips) {
  uint32_t q = twips / 20, r = twips % 20;
  if (r > 10 || (r == 10 && (q & 1))) ++q;
  return q;
}

}  // namespace

bool ParseSWFHeader(std::span<const uint8_t> head8, std::span<const uint8_t> body,
                    TSWFHeader& h) {
  h.Version = 0;
  h.FileSize = 0;
  uint8_t sig[3] = {0, 0, 0};
  std::memcpy(sig, head8.data(), std::min<size_t>(3, head8.size()));
  h.Compressed = (sig[0] == 'F' && sig[1] == 'W' && sig[2] == 'C') ||
                 (sig[0] == 'C' && sig[1] == 'W' && sig[2] == 'S');
  if (head8.size() > 3) h.Version = head8[3];
  for (size_t i = 4; i < 8 && i < head8.size(); ++i) h.FileSize |= uint32_t(head8[i]) << (8 * (i - 4));

  h.Width = h.Height = h.FrameRate = h.FrameCount = 0;
  h.BgColor = 0xFFFFFF;
  BodyCursor c(body);
  unsigned n = c.byteAt(0) >> 3;
  unsigned rectBytes = (5 + 4 * n + 7) / 8;
  h.Width = TwipsToPixels(RectBits(c, 5 + n, n));
  h.Height = TwipsToPixels(RectBits(c, 5 + 3 * n, n));
  c.skip(rectBytes);
  c.skip(1);
  c.readInto(&h.FrameRate, 1);
  c.readInto(&h.FrameCount, 2);
  c.skip(2);
  c.readInto(&h.BgColor, 3);

  bool sigOk = (sig[0] == 'F' && sig[1] == 'W' && sig[2] == 'S') || h.Compressed;
  return sigOk && h.FileSize > 20;
}

std::vector<uint8_t> OpenSWFBody(File& file, bool compressed, size_t maxBytes) {
  uint64_t total = file.size();
  if (total < 8) throw EVeldrinError(kStreamReadError);
  return ReadSWFBody(file, compressed, size_t(std::min<uint64_t>(total - 8, maxBytes)), nullptr);
}

std::vector<uint8_t> ReadSWFBody(File& file, bool compressed, size_t limit, bool* complete) {
  uint64_t total = file.size();
  if (total < 8) throw EVeldrinError(kStreamReadError);
  uint64_t available = total - 8;
  if (!compressed) limit = size_t(std::min<uint64_t>(available, limit));
  if (complete) *complete = !compressed;
  file.seek(8);

  std::vector<uint8_t> out;
  if (!compressed) {
    out.resize(limit);
    file.readExact(out.data(), limit);
    return out;
  }

  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EVeldrinError("Error");
  struct Guard {
    z_stream* z;
    ~Guard() { inflateEnd(z); }
  } guard{&zs};

  uint8_t in[16384];
  uint64_t inLeft = available;
  out.resize(std::min<size_t>(limit, 1 << 20));
  size_t produced = 0;
  while (produced < limit) {
    if (zs.avail_in == 0) {
      if (inLeft == 0) break;  // the stream stops short: the body is what came out
      size_t want = size_t(std::min<uint64_t>(inLeft, sizeof in));
      file.readExact(in, want);
      inLeft -= want;
      zs.next_in = in;
      zs.avail_in = uInt(want);
    }
    if (produced == out.size()) out.resize(std::min<size_t>(limit, out.size() * 2));
    zs.next_out = out.data() + produced;
    zs.avail_out = uInt(std::min<size_t>(out.size() - produced, 1u << 30));
    int rc = inflate(&zs, Z_NO_FLUSH);
    produced = size_t(zs.next_out - out.data());
    if (rc == Z_STREAM_END) {
      if (complete) *complete = true;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw EVeldrinError("Error");
  }
  out.resize(produced);
  return out;
}

bool ReadSWFHeader(const Path& fileName, TSWFHeader& header) {
  File f(fileName, OpenMode::Read, Share::DenyWrite);
  uint8_t head[8] = {};
  size_t got = f.read(head, 8);
  TSWFHeader partial = header;
  ParseSWFHeader(std::span<const uint8_t>(head, got), {}, partial);
  header.Version = partial.Version;
  header.FileSize = partial.FileSize;
  header.Compressed = partial.Compressed;
  std::vector<uint8_t> body = OpenSWFBody(f, header.Compressed, kHeaderBodyBytes);
  f.close();
  return ParseSWFHeader(std::span<const uint8_t>(head, got), body, header);
}

}  // namespace vd
