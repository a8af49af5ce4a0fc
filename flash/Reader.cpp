#include "flash/Reader.h"

#include <cstring>

namespace flash {

void Reader::fail(const char* what) { throw ReadError(what); }

void Reader::need(size_t n) const {
  if (n > data_.size() - pos_) fail("read past the end of the record");
}

uint8_t Reader::u8() {
  align();
  need(1);
  return data_[pos_++];
}

uint16_t Reader::u16() {
  align();
  need(2);
  uint16_t v = (uint16_t)(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

uint32_t Reader::u32() {
  align();
  need(4);
  uint32_t v = (uint32_t)data_[pos_] | ((uint32_t)data_[pos_ + 1] << 8) |
               ((uint32_t)data_[pos_ + 2] << 16) | ((uint32_t)data_[pos_ + 3] << 24);
  pos_ += 4;
  return v;
}

float Reader::fixed8() { return (int16_t)u16() / 256.0f; }
float Reader::fixed16() { return (int32_t)u32() / 65536.0f; }

float Reader::f32() {
  uint32_t v = u32();
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

uint32_t Reader::encodedU32() {
  uint32_t v = 0;
  for (int i = 0; i < 5; ++i) {
    uint8_t b = u8();
    v |= (uint32_t)(b & 0x7f) << (7 * i);
    if (!(b & 0x80)) break;
  }
  return v;
}

std::string Reader::str() {
  align();
  size_t start = pos_;
  while (pos_ < data_.size() && data_[pos_] != 0) ++pos_;
  if (pos_ >= data_.size()) {
    pos_ = start;
    fail("unterminated string");
  }
  std::string s((const char*)data_.data() + start, pos_ - start);
  ++pos_;
  return s;
}

std::span<const uint8_t> Reader::bytes(size_t n) {
  align();
  need(n);
  auto s = data_.subspan(pos_, n);
  pos_ += n;
  return s;
}

std::span<const uint8_t> Reader::rest() { return bytes(remaining()); }

void Reader::skip(size_t n) { bytes(n); }

uint32_t Reader::ubits(int n) {
  if (n < 0 || n > 32) fail("bad bit count");
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    if (bitPos_ == 0) {
      need(1);
      bitByte_ = data_[pos_++];
      bitPos_ = 8;
    }
    --bitPos_;
    v = (v << 1) | ((bitByte_ >> bitPos_) & 1);
  }
  return v;
}

int32_t Reader::sbits(int n) {
  if (n == 0) return 0;
  uint32_t v = ubits(n);
  if (n < 32 && (v & (1u << (n - 1)))) v |= ~0u << n;
  return (int32_t)v;
}

RectTw Reader::rect() {
  align();
  int n = (int)ubits(5);
  RectTw r;
  r.xmin = sbits(n);
  r.xmax = sbits(n);
  r.ymin = sbits(n);
  r.ymax = sbits(n);
  align();
  return r;
}

Matrix Reader::matrix() {
  align();
  Matrix m;
  if (flag()) {
    int n = (int)ubits(5);
    m.a = fbits(n);
    m.d = fbits(n);
  }
  if (flag()) {
    int n = (int)ubits(5);
    m.b = fbits(n);
    m.c = fbits(n);
  }
  int n = (int)ubits(5);
  m.tx = (float)sbits(n);
  m.ty = (float)sbits(n);
  align();
  return m;
}

CXForm Reader::cxform(bool withAlpha) {
  align();
  CXForm cx;
  bool hasAdd = flag();
  bool hasMul = flag();
  int n = (int)ubits(4);
  auto v = [&] { return (int16_t)sbits(n); };
  if (hasMul) {
    cx.rMul = v();
    cx.gMul = v();
    cx.bMul = v();
    if (withAlpha) cx.aMul = v();
  }
  if (hasAdd) {
    cx.rAdd = v();
    cx.gAdd = v();
    cx.bAdd = v();
    if (withAlpha) cx.aAdd = v();
  }
  align();
  return cx;
}

RGBA Reader::rgb() {
  RGBA c;
  c.r = u8();
  c.g = u8();
  c.b = u8();
  c.a = 255;
  return c;
}

RGBA Reader::rgba() {
  RGBA c = rgb();
  c.a = u8();
  return c;
}

RGBA Reader::argb() {
  RGBA c;
  c.a = u8();
  c.r = u8();
  c.g = u8();
  c.b = u8();
  return c;
}

}  // namespace flash
