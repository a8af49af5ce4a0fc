// Byte-level SWF writing for fixtures and the demo movie.
#include "SWFWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <zlib.h>

namespace swfw {

void BitWriter::ub(unsigned nbits, uint32_t v) {
  for (unsigned i = nbits; i-- > 0;) {
    cur_ = uint8_t(cur_ << 1 | ((v >> i) & 1));
    if (++used_ == 8) {
      out_.push_back(cur_);
      cur_ = 0;
      used_ = 0;
    }
  }
}

void BitWriter::sb(unsigned nbits, int32_t v) { ub(nbits, uint32_t(v)); }

void BitWriter::align() {
  if (used_) ub(8 - used_, 0);
}

unsigned BitWriter::ubits(uint32_t v) {
  unsigned n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

unsigned BitWriter::sbits(int32_t v) {
  return ubits(v < 0 ? uint32_t(~v) : uint32_t(v)) + 1;
}

Bytes BitWriter::take() {
  align();
  return std::move(out_);
}

ByteWriter& ByteWriter::u8(uint8_t v) {
  out_.push_back(v);
  return *this;
}
ByteWriter& ByteWriter::u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
ByteWriter& ByteWriter::u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
ByteWriter& ByteWriter::bytes(const Bytes& b) {
  out_.insert(out_.end(), b.begin(), b.end());
  return *this;
}
ByteWriter& ByteWriter::str(const std::string& s) {
  out_.insert(out_.end(), s.begin(), s.end());
  return u8(0);
}

Bytes ActionRecord(uint8_t code, const Bytes& operands) {
  ByteWriter w;
  w.u8(code).u16(static_cast<uint16_t>(operands.size())).bytes(operands);
  return w.take();
}

Bytes Rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  unsigned n = 1;
  for (int32_t v : {xmin, xmax, ymin, ymax}) n = std::max(n, BitWriter::sbits(v));
  BitWriter b;
  b.ub(5, n);
  for (int32_t v : {xmin, xmax, ymin, ymax}) b.sb(n, v);
  return b.take();
}

Bytes Matrix(double a, double b, double c, double d, int32_t tx, int32_t ty) {
  BitWriter w;
  auto fx = [](double v) { return int32_t(std::lround(v * 65536.0)); };
  bool hasScale = a != 1 || d != 1, hasRotate = b != 0 || c != 0;
  w.ub(1, hasScale);
  if (hasScale) {
    unsigned n = std::max(BitWriter::sbits(fx(a)), BitWriter::sbits(fx(d)));
    w.ub(5, n);
    w.sb(n, fx(a));
    w.sb(n, fx(d));
  }
  w.ub(1, hasRotate);
  if (hasRotate) {
    unsigned n = std::max(BitWriter::sbits(fx(b)), BitWriter::sbits(fx(c)));
    w.ub(5, n);
    w.sb(n, fx(b));
    w.sb(n, fx(c));
  }
  unsigned n = (tx || ty) ? std::max(BitWriter::sbits(tx), BitWriter::sbits(ty)) : 0;
  w.ub(5, n);
  w.sb(n, tx);
  w.sb(n, ty);
  return w.take();
}

Bytes CXFormAlpha(int16_t rm, int16_t gm, int16_t bm, int16_t am, int16_t ra, int16_t ga,
                  int16_t ba, int16_t aa) {
  BitWriter w;
  bool hasAdd = ra || ga || ba || aa, hasMul = rm != 256 || gm != 256 || bm != 256 || am != 256;
  w.ub(1, hasAdd);
  w.ub(1, hasMul);
  unsigned n = 1;
  for (int16_t v : {rm, gm, bm, am, ra, ga, ba, aa}) n = std::max(n, BitWriter::sbits(v));
  w.ub(4, n);
  if (hasMul)
    for (int16_t v : {rm, gm, bm, am}) w.sb(n, v);
  if (hasAdd)
    for (int16_t v : {ra, ga, ba, aa}) w.sb(n, v);
  return w.take();
}

Fill Fill::Solid(Color c) {
  Fill f;
  f.type = 0x00;
  f.color = c;
  return f;
}
Fill Fill::Linear(Bytes m, std::vector<GradStop> s) {
  Fill f;
  f.type = 0x10;
  f.matrix = std::move(m);
  f.stops = std::move(s);
  return f;
}
Fill Fill::Radial(Bytes m, std::vector<GradStop> s) {
  Fill f = Linear(std::move(m), std::move(s));
  f.type = 0x12;
  return f;
}
Fill Fill::BitmapFill(uint16_t id, Bytes m, uint8_t type) {
  Fill f;
  f.type = type;
  f.bitmapId = id;
  f.matrix = std::move(m);
  return f;
}

namespace {
void PutColor(ByteWriter& w, Color c, bool alpha) {
  w.u8(c.r).u8(c.g).u8(c.b);
  if (alpha) w.u8(c.a);
}
void PutCount(ByteWriter& w, size_t n, int version) {
  if (n >= 255 && version >= 2) w.u8(0xFF).u16(uint16_t(n));
  else w.u8(uint8_t(n));
}
}  // namespace

Bytes FillStyleArray(const std::vector<Fill>& fills, int version) {
  ByteWriter w;
  PutCount(w, fills.size(), version);
  for (const Fill& f : fills) {
    w.u8(f.type);
    if (f.type == 0x00) {
      PutColor(w, f.color, version >= 3);
    } else if (f.type == 0x10 || f.type == 0x12) {
      w.bytes(f.matrix).u8(uint8_t(f.stops.size()));
      for (auto& s : f.stops) {
        w.u8(s.ratio);
        PutColor(w, s.color, version >= 3);
      }
    } else {
      w.u16(f.bitmapId).bytes(f.matrix);
    }
  }
  return w.take();
}

Bytes LineStyleArray(const std::vector<Line>& lines, int version) {
  ByteWriter w;
  PutCount(w, lines.size(), version);
  for (const Line& l : lines) {
    w.u16(l.width);
    PutColor(w, l.color, version >= 3);
  }
  return w.take();
}

int ShapeBuilder::addFill(Fill f) {
  fills_.push_back(std::move(f));
  return int(fills_.size());
}
int ShapeBuilder::addLine(Line l) {
  lines_.push_back(l);
  return int(lines_.size());
}
ShapeBuilder& ShapeBuilder::style(int fill0, int fill1, int line) {
  recs_.push_back({Rec::Style, 0, 0, 0, 0, fill0, fill1, line});
  return *this;
}
ShapeBuilder& ShapeBuilder::moveTo(int32_t x, int32_t y) {
  recs_.push_back({Rec::Move, x, y});
  penX_ = x;
  penY_ = y;
  return *this;
}
ShapeBuilder& ShapeBuilder::lineTo(int32_t x, int32_t y) {
  recs_.push_back({Rec::LineTo, x - penX_, y - penY_});
  penX_ = x;
  penY_ = y;
  return *this;
}
ShapeBuilder& ShapeBuilder::curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
  recs_.push_back({Rec::CurveTo, cx - penX_, cy - penY_, x - cx, y - cy});
  penX_ = x;
  penY_ = y;
  return *this;
}
ShapeBuilder& ShapeBuilder::rect(int32_t x, int32_t y, int32_t w, int32_t h, int fill) {
  style(0, fill, 0).moveTo(x, y);
  return lineTo(x + w, y).lineTo(x + w, y + h).lineTo(x, y + h).lineTo(x, y);
}

Bytes ShapeBuilder::shapeWithStyle() const {
  ByteWriter head;
  head.bytes(FillStyleArray(fills_, version_)).bytes(LineStyleArray(lines_, version_));
  unsigned fbits = BitWriter::ubits(uint32_t(fills_.size()));
  unsigned lbits = BitWriter::ubits(uint32_t(lines_.size()));
  BitWriter b;
  b.ub(4, fbits);
  b.ub(4, lbits);
  // Style changes and moves that follow each other merge into one record.
  for (size_t i = 0; i < recs_.size(); ++i) {
    const Rec& r = recs_[i];
    if (r.kind == Rec::Style || r.kind == Rec::Move) {
      int f0 = -1, f1 = -1, ln = -1;
      bool move = false;
      int32_t mx = 0, my = 0;
      for (; i < recs_.size() && (recs_[i].kind == Rec::Style || recs_[i].kind == Rec::Move); ++i) {
        const Rec& s = recs_[i];
        if (s.kind == Rec::Move) {
          move = true;
          mx = s.a;
          my = s.b;
        } else {
          if (s.f0 >= 0) f0 = s.f0;
          if (s.f1 >= 0) f1 = s.f1;
          if (s.ln >= 0) ln = s.ln;
        }
      }
      --i;
      b.ub(1, 0);
      b.ub(1, 0);  // new styles
      b.ub(1, ln >= 0);
      b.ub(1, f1 >= 0);
      b.ub(1, f0 >= 0);
      b.ub(1, move);
      if (move) {
        unsigned n = std::max(BitWriter::sbits(mx), BitWriter::sbits(my));
        b.ub(5, n);
        b.sb(n, mx);
        b.sb(n, my);
      }
      if (f0 >= 0) b.ub(fbits, uint32_t(f0));
      if (f1 >= 0) b.ub(fbits, uint32_t(f1));
      if (ln >= 0) b.ub(lbits, uint32_t(ln));
    } else if (r.kind == Rec::LineTo) {
      unsigned n = std::max({BitWriter::sbits(r.a), BitWriter::sbits(r.b), 2u});
      b.ub(1, 1);
      b.ub(1, 1);
      b.ub(4, n - 2);
      b.ub(1, 1);
      b.sb(n, r.a);
      b.sb(n, r.b);
    } else {
      unsigned n = std::max({BitWriter::sbits(r.a), BitWriter::sbits(r.b), BitWriter::sbits(r.c),
                             BitWriter::sbits(r.d), 2u});
      b.ub(1, 1);
      b.ub(1, 0);
      b.ub(4, n - 2);
      b.sb(n, r.a);
      b.sb(n, r.b);
      b.sb(n, r.c);
      b.sb(n, r.d);
    }
  }
  b.ub(6, 0);
  head.bytes(b.take());
  return head.take();
}

int ShapeBuilder::tagCode() const {
  return version_ == 1 ? kDefineShape : version_ == 2 ? kDefineShape2 : kDefineShape3;
}

Bytes ShapeBuilder::defineShapeBody(uint16_t id, const Bytes& bounds) const {
  ByteWriter w;
  w.u16(id).bytes(bounds).bytes(shapeWithStyle());
  return w.take();
}

SWFWriter::SWFWriter(uint8_t version, int32_t w, int32_t h, double rate)
    : version_(version), w_(w), h_(h), rate88_(uint16_t(std::lround(rate * 256))) {}

void SWFWriter::tag(uint16_t code, const Bytes& body, bool forceLong) {
  ByteWriter w;
  if (body.size() >= 63 || forceLong) {
    w.u16(uint16_t(code << 6 | 0x3F)).u32(uint32_t(body.size()));
  } else {
    w.u16(uint16_t(code << 6 | body.size()));
  }
  w.bytes(body);
  tags_.insert(tags_.end(), w.data().begin(), w.data().end());
}

void SWFWriter::setBackground(uint8_t r, uint8_t g, uint8_t b) { tag(kSetBackgroundColor, {r, g, b}); }

void SWFWriter::showFrame() {
  tag(kShowFrame, {});
  ++frames_;
}

void SWFWriter::end() { tag(kEnd, {}); }

void SWFWriter::placeObject2(uint16_t depth, int charId, const Bytes* matrix, const Bytes* cx,
                             int ratio, bool move, const std::string& name, int clipDepth) {
  ByteWriter w;
  uint8_t flags = uint8_t((clipDepth >= 0) << 6 | (!name.empty()) << 5 | (ratio >= 0) << 4 |
                          (cx != nullptr) << 3 | (matrix != nullptr) << 2 | (charId >= 0) << 1 |
                          move);
  w.u8(flags).u16(depth);
  if (charId >= 0) w.u16(uint16_t(charId));
  if (matrix) w.bytes(*matrix);
  if (cx) w.bytes(*cx);
  if (ratio >= 0) w.u16(uint16_t(ratio));
  if (!name.empty()) w.str(name);
  if (clipDepth >= 0) w.u16(uint16_t(clipDepth));
  tag(kPlaceObject2, w.take());
}

void SWFWriter::removeObject2(uint16_t depth) {
  ByteWriter w;
  w.u16(depth);
  tag(kRemoveObject2, w.take());
}

Bytes SWFWriter::finish(bool compressed, int frameCountOverride) const {
  ByteWriter body;
  body.bytes(Rect(0, w_, 0, h_)).u16(rate88_).u16(
      uint16_t(frameCountOverride >= 0 ? frameCountOverride : frames_));
  body.bytes(tags_);
  Bytes b = body.take();
  ByteWriter file;
  file.u8(compressed ? 'C' : 'F').u8('W').u8('S').u8(version_).u32(uint32_t(8 + b.size()));
  Bytes out = file.take();
  if (!compressed) {
    out.insert(out.end(), b.begin(), b.end());
    return out;
  }
  uLongf zlen = compressBound(uLong(b.size()));
  Bytes z(zlen);
  if (compress2(z.data(), &zlen, b.data(), uLong(b.size()), 9) != Z_OK)
    throw std::runtime_error("zlib compress failed");
  out.insert(out.end(), z.begin(), z.begin() + long(zlen));
  return out;
}

}  // namespace swfw
