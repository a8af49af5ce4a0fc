#include "flash/GifDecoder.h"

#include <array>
#include <vector>

namespace flash {

namespace {

struct Cursor {
  std::span<const uint8_t> d;
  size_t at = 0;
  bool ok = true;
  uint8_t u8() {
    if (at >= d.size()) {
      ok = false;
      return 0;
    }
    return d[at++];
  }
  uint16_t u16() {
    uint16_t lo = u8();
    return (uint16_t)(lo | u8() << 8);
  }
  void skip(size_t n) {
    if (d.size() - at < n) {
      ok = false;
      at = d.size();
    } else {
      at += n;
    }
  }
  // Data sub-blocks up to the terminator, appended to `out` (or skipped when null).
  void blocks(std::vector<uint8_t>* out) {
    while (ok) {
      uint8_t n = u8();
      if (!ok || n == 0) return;
      if (d.size() - at < n) {
        ok = false;
        return;
      }
      if (out) out->insert(out->end(), d.begin() + (ptrdiff_t)at, d.begin() + (ptrdiff_t)at + n);
      at += n;
    }
  }
};

// LZW codes to palette indices, at most `want` of them. A stream that ends early leaves
// the rest of the picture as it was (players show what arrived).
void unpackLzw(const std::vector<uint8_t>& in, int minSize, size_t want, std::vector<uint8_t>& out) {
  if (minSize < 2 || minSize > 11) return;
  const int clear = 1 << minSize, end = clear + 1;
  std::array<uint16_t, 4096> prefix{};
  std::array<uint8_t, 4096> suffix{};
  std::array<uint8_t, 4097> stack{};
  for (int i = 0; i < clear; ++i) suffix[i] = (uint8_t)i;
  int size = minSize + 1, next = end + 1, prev = -1;
  uint8_t first = 0;
  uint32_t bits = 0;
  int have = 0;
  size_t pos = 0;
  while (out.size() < want) {
    while (have < size && pos < in.size()) {
      bits |= (uint32_t)in[pos++] << have;
      have += 8;
    }
    if (have < size) return;
    int code = (int)(bits & ((1u << size) - 1));
    bits >>= size;
    have -= size;
    if (code == clear) {
      size = minSize + 1;
      next = end + 1;
      prev = -1;
      continue;
    }
    if (code == end) return;
    if (prev < 0) {
      if (code >= clear) return;
      out.push_back((uint8_t)code);
      first = (uint8_t)code;
      prev = code;
      continue;
    }
    int cur = code, sp = 0;
    if (code >= next) {
      if (code > next) return;  // a code not made yet: damaged
      stack[sp++] = first;
      cur = prev;
    }
    while (cur >= clear && sp < 4096) {
      stack[sp++] = suffix[cur];
      cur = prefix[cur];
    }
    if (cur >= clear) return;
    first = (uint8_t)cur;
    stack[sp++] = first;
    while (sp > 0 && out.size() < want) out.push_back(stack[--sp]);
    if (next < 4096) {
      prefix[next] = (uint16_t)prev;
      suffix[next] = first;
      ++next;
      if (next == (1 << size) && size < 12) ++size;
    }
    prev = code;
  }
}

}  // namespace

bool isGif(std::span<const uint8_t> data) {
  return data.size() >= 6 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8' &&
         (data[4] == '7' || data[4] == '9') && data[5] == 'a';
}

std::optional<Bitmap> decodeGif(std::span<const uint8_t> data, const Limits& limits) {
  if (!isGif(data)) return std::nullopt;
  Cursor c{data, 6};
  const int width = c.u16(), height = c.u16();
  const uint8_t flags = c.u8();
  c.u8();  // background colour index: the canvas stays transparent, as players show it
  c.u8();  // aspect ratio
  if (!c.ok || width <= 0 || height <= 0 || width > limits.maxBitmapSide ||
      height > limits.maxBitmapSide || (uint64_t)width * height > limits.maxBitmapPixelsTotal)
    return std::nullopt;
  std::array<uint32_t, 256> global{};
  auto readTable = [&](std::array<uint32_t, 256>& t, int entries) {
    for (int i = 0; i < entries; ++i) {
      uint32_t r = c.u8(), g = c.u8(), b = c.u8();
      t[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  };
  if (flags & 0x80) readTable(global, 2 << (flags & 7));
  int transparent = -1;
  while (c.ok) {
    const uint8_t kind = c.u8();
    if (kind == 0x21) {  // extension
      const uint8_t label = c.u8();
      if (label == 0xF9) {
        std::vector<uint8_t> gce;
        c.blocks(&gce);
        if (gce.size() >= 4 && (gce[0] & 1)) transparent = gce[3];
      } else {
        c.blocks(nullptr);
      }
      continue;
    }
    if (kind != 0x2C) return std::nullopt;  // the trailer before any image, or junk
    const int left = c.u16(), top = c.u16(), w = c.u16(), h = c.u16();
    const uint8_t iflags = c.u8();
    std::array<uint32_t, 256> local{};
    const bool hasLocal = iflags & 0x80;
    if (hasLocal) readTable(local, 2 << (iflags & 7));
    const auto& table = hasLocal ? local : global;
    const int minSize = c.u8();
    std::vector<uint8_t> packed;
    c.blocks(&packed);
    if (packed.empty() || w <= 0 || h <= 0) return std::nullopt;
    std::vector<uint8_t> index;
    const size_t want = (size_t)w * h;
    index.reserve(want);
    unpackLzw(packed, minSize, want, index);
    if (index.empty()) return std::nullopt;
    Bitmap bm;
    bm.width = width;
    bm.height = height;
    bm.pixels.assign((size_t)width * height, 0);
    bm.opaque = false;
    // Interlaced pictures store rows in four passes.
    std::vector<int> rows;
    rows.reserve(h);
    if (iflags & 0x40) {
      for (int start : {0, 4, 2, 1})
        for (int y = start; y < h; y += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2)
          rows.push_back(y);
    } else {
      for (int y = 0; y < h; ++y) rows.push_back(y);
    }
    bool allOpaque = left == 0 && top == 0 && w == width && h == height;
    for (size_t i = 0; i < index.size(); ++i) {
      const int y = rows[i / w] + top, x = (int)(i % w) + left;
      if (x >= width || y >= height) continue;
      if (index[i] == transparent) {
        allOpaque = false;
        continue;
      }
      bm.pixels[(size_t)y * width + x] = table[index[i]];
    }
    bm.opaque = allOpaque && index.size() == want;
    return bm;
  }
  return std::nullopt;
}

}  // namespace flash
