// A small SWF writer for building test movies: byte/bit writer, header, RECT/MATRIX/CXFORM
// records, tags, shape records and PlaceObject. Only what the tests need.
#pragma once
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flash/Types.h"

namespace swftest {

using Bytes = std::vector<uint8_t>;

class W {
 public:
  Bytes b;
  int bit = 0;  // bits used in the last byte (0 = aligned)

  W& align() {
    bit = 0;
    return *this;
  }
  W& u8(uint32_t v) {
    align();
    b.push_back((uint8_t)v);
    return *this;
  }
  W& u16(uint32_t v) { return u8(v & 255).u8((v >> 8) & 255); }
  W& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  W& s16(int v) { return u16((uint16_t)(int16_t)v); }
  W& str(const std::string& s) {
    align();
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    return *this;
  }
  W& raw(const Bytes& d) {
    align();
    b.insert(b.end(), d.begin(), d.end());
    return *this;
  }
  W& ub(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (bit == 0) b.push_back(0);
      if ((v >> i) & 1) b.back() |= (uint8_t)(0x80 >> bit);
      bit = (bit + 1) % 8;
    }
    return *this;
  }
  W& sb(int32_t v, int n) { return ub((uint32_t)v & (n == 32 ? ~0u : ((1u << n) - 1)), n); }
  static int sbits(int32_t v) {
    int n = 1;
    while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1)))) ++n;
    return n;
  }
  static int sbitsAll(std::initializer_list<int32_t> vs) {
    int n = 1;
    for (auto v : vs) n = std::max(n, sbits(v));
    return n;
  }
  W& rect(flash::RectTw r) {
    align();
    int n = sbitsAll({r.xmin, r.xmax, r.ymin, r.ymax});
    ub(n, 5).sb(r.xmin, n).sb(r.xmax, n).sb(r.ymin, n).sb(r.ymax, n);
    return align();
  }
  W& matrix(const flash::Matrix& m) {
    align();
    auto fx = [](float f) { return (int32_t)std::lround(f * 65536.0); };
    if (m.a != 1 || m.d != 1) {
      int n = sbitsAll({fx(m.a), fx(m.d)});
      ub(1, 1).ub(n, 5).sb(fx(m.a), n).sb(fx(m.d), n);
    } else {
      ub(0, 1);
    }
    if (m.b != 0 || m.c != 0) {
      int n = sbitsAll({fx(m.b), fx(m.c)});
      ub(1, 1).ub(n, 5).sb(fx(m.b), n).sb(fx(m.c), n);
    } else {
      ub(0, 1);
    }
    int32_t tx = (int32_t)m.tx, ty = (int32_t)m.ty;
    int n = (tx == 0 && ty == 0) ? 0 : sbitsAll({tx, ty});
    ub(n, 5);
    if (n) sb(tx, n).sb(ty, n);
    return align();
  }
  W& cxform(const flash::CXForm& c, bool alpha) {
    align();
    bool mul = c.rMul != 256 || c.gMul != 256 || c.bMul != 256 || (alpha && c.aMul != 256);
    bool add = c.rAdd || c.gAdd || c.bAdd || (alpha && c.aAdd);
    int n = sbitsAll({c.rMul, c.gMul, c.bMul, c.aMul, c.rAdd, c.gAdd, c.bAdd, c.aAdd});
    ub(add, 1).ub(mul, 1).ub(n, 4);
    if (mul) {
      sb(c.rMul, n).sb(c.gMul, n).sb(c.bMul, n);
      if (alpha) sb(c.aMul, n);
    }
    if (add) {
      sb(c.rAdd, n).sb(c.gAdd, n).sb(c.bAdd, n);
      if (alpha) sb(c.aAdd, n);
    }
    return align();
  }
  W& rgb(flash::RGBA c) { return u8(c.r).u8(c.g).u8(c.b); }
  W& rgba(flash::RGBA c) { return u8(c.r).u8(c.g).u8(c.b).u8(c.a); }
};

inline Bytes tag(uint16_t code, const Bytes& body, bool forceLong = false) {
  W w;
  if (body.size() < 63 && !forceLong) {
    w.u16(code << 6 | (uint16_t)body.size());
  } else {
    w.u16(code << 6 | 0x3F).u32((uint32_t)body.size());
  }
  w.raw(body);
  return w.b;
}

inline Bytes zlib(const Bytes& in) {
  uLongf n = compressBound(in.size());
  Bytes out(n);
  compress2(out.data(), &n, in.data(), in.size(), 9);
  out.resize(n);
  return out;
}

// Shape records: edges relative, moves absolute, as in the file.
struct ShapeW {
  W w;
  int fillBits = 1, lineBits = 1;
  ShapeW(int fb, int lb) : fillBits(fb), lineBits(lb) { w.ub(fb, 4).ub(lb, 4); }
  ShapeW& style(std::optional<std::pair<int32_t, int32_t>> move, std::optional<uint32_t> f0,
                std::optional<uint32_t> f1, std::optional<uint32_t> line) {
    uint32_t flags = (move ? 1 : 0) | (f0 ? 2 : 0) | (f1 ? 4 : 0) | (line ? 8 : 0);
    w.ub(0, 1).ub(flags, 5);
    if (move) {
      int n = W::sbitsAll({move->first, move->second});
      w.ub(n, 5).sb(move->first, n).sb(move->second, n);
    }
    if (f0) w.ub(*f0, fillBits);
    if (f1) w.ub(*f1, fillBits);
    if (line) w.ub(*line, lineBits);
    return *this;
  }
  ShapeW& line(int32_t dx, int32_t dy) {
    int n = std::max(2, W::sbitsAll({dx, dy}));
    w.ub(1, 1).ub(1, 1).ub(n - 2, 4).ub(1, 1).sb(dx, n).sb(dy, n);
    return *this;
  }
  ShapeW& curve(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
    int n = std::max(2, W::sbitsAll({cdx, cdy, adx, ady}));
    w.ub(1, 1).ub(0, 1).ub(n - 2, 4).sb(cdx, n).sb(cdy, n).sb(adx, n).sb(ady, n);
    return *this;
  }
  Bytes end() {
    w.ub(0, 6);
    w.align();
    return w.b;
  }
};

// A rectangle shape record list from (x0,y0), size w x h, fill1 = style 1.
inline Bytes rectRecords(int32_t x0, int32_t y0, int32_t w, int32_t h) {
  ShapeW s(1, 0);
  s.style(std::make_pair(x0, y0), std::nullopt, 1u, std::nullopt);
  s.line(w, 0).line(0, h).line(-w, 0).line(0, -h);
  return s.end();
}

// DefineShape (v1..3) with one solid fill and a rectangle.
inline Bytes defineRect(uint16_t id, flash::RectTw r, flash::RGBA color, int version = 1) {
  W w;
  w.u16(id).rect(r);
  w.u8(1).u8(0x00);
  if (version >= 3)
    w.rgba(color);
  else
    w.rgb(color);
  w.u8(0);  // no line styles
  w.raw(rectRecords(r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin));
  static const uint16_t codes[] = {0, 2, 22, 32};
  return tag(codes[version], w.b);
}

struct Place {
  uint16_t depth = 1;
  std::optional<uint16_t> character;
  bool move = false;
  std::optional<flash::Matrix> matrix;
  std::optional<flash::CXForm> cxform;
  std::optional<uint16_t> ratio;
  std::optional<std::string> name;
  std::optional<uint16_t> clipDepth;
  std::optional<uint8_t> blend;  // makes it a PlaceObject3
  std::optional<bool> cache;     // makes it a PlaceObject3
  std::optional<Bytes> filters;  // a raw filter list; makes it a PlaceObject3
  std::optional<flash::RGBA> opaqueBackground;  // makes it a PlaceObject3
};

inline Bytes place(const Place& p) {
  bool v3 = p.blend || p.cache || p.filters || p.opaqueBackground;
  W w;
  uint8_t f = (p.clipDepth ? 0x40 : 0) | (p.name ? 0x20 : 0) | (p.ratio ? 0x10 : 0) |
              (p.cxform ? 0x08 : 0) | (p.matrix ? 0x04 : 0) | (p.character ? 0x02 : 0) |
              (p.move ? 0x01 : 0);
  w.u8(f);
  if (v3)
    w.u8((p.opaqueBackground ? 0x40 : 0) | (p.cache ? 0x04 : 0) | (p.blend ? 0x02 : 0) |
         (p.filters ? 0x01 : 0));
  w.u16(p.depth);
  if (p.character) w.u16(*p.character);
  if (p.matrix) w.matrix(*p.matrix);
  if (p.cxform) w.cxform(*p.cxform, true);
  if (p.ratio) w.u16(*p.ratio);
  if (p.name) w.str(*p.name);
  if (p.clipDepth) w.u16(*p.clipDepth);
  if (p.filters) w.b.insert(w.b.end(), p.filters->begin(), p.filters->end());
  if (p.blend) w.u8(*p.blend);
  if (p.cache) w.u8(*p.cache ? 1 : 0);
  if (p.opaqueBackground) {
    w.u8(p.opaqueBackground->r);
    w.u8(p.opaqueBackground->g);
    w.u8(p.opaqueBackground->b);
    w.u8(p.opaqueBackground->a);
  }
  return tag(v3 ? 70 : 26, w.b);
}

inline Bytes remove(uint16_t depth) {
  W w;
  w.u16(depth);
  return tag(28, w.b);
}
inline Bytes showFrame() { return tag(1, {}); }
inline Bytes endTag() { return tag(0, {}); }
inline Bytes background(flash::RGBA c) {
  W w;
  w.rgb(c);
  return tag(9, w.b);
}
inline Bytes frameLabel(const std::string& s) {
  W w;
  w.str(s);
  return tag(43, w.b);
}
inline Bytes sprite(uint16_t id, uint16_t frames, const std::vector<Bytes>& tags) {
  W w;
  w.u16(id).u16(frames);
  for (auto& t : tags) w.raw(t);
  return tag(39, w.b);
}

struct MovieW {
  int version = 8;
  flash::RectTw stage{0, 11000, 0, 8000};
  uint16_t rate = 24 << 8;
  int frameCount = -1;  // -1: count the ShowFrame tags added
  int shown = 0;
  Bytes tags;

  MovieW& add(const Bytes& t) {
    tags.insert(tags.end(), t.begin(), t.end());
    return *this;
  }
  MovieW& frame() {
    ++shown;
    return add(showFrame());
  }
  Bytes body(bool withEnd = true) const {
    W w;
    w.rect(stage).u16(rate).u16(frameCount < 0 ? shown : frameCount);
    w.raw(tags);
    if (withEnd) w.raw(endTag());
    return w.b;
  }
  Bytes build(bool compress = false, bool withEnd = true) const {
    Bytes b = body(withEnd);
    W w;
    w.u8(compress ? 'C' : 'F').u8('W').u8('S').u8(version).u32((uint32_t)b.size() + 8);
    w.raw(compress ? zlib(b) : b);
    return w.b;
  }
};

}  // namespace swftest
