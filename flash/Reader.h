// A bounded byte/bit reader over one span (a tag body, a sub-record). Every read checks the
// bound; reading past it throws ReadError, which the tag walker turns into a warning for
// that tag. Nothing here can touch memory outside the span it was given.
#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "flash/Types.h"

namespace flash {

struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Reader {
 public:
  Reader() = default;
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}

  size_t pos() const { return pos_; }
  size_t size() const { return data_.size(); }
  size_t remaining() const { return data_.size() - pos_; }
  bool atEnd() const { return pos_ >= data_.size(); }
  std::span<const uint8_t> data() const { return data_; }

  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  int16_t s16() { return (int16_t)u16(); }
  int32_t s32() { return (int32_t)u32(); }
  float fixed8();   // signed 8.8
  float fixed16();  // signed 16.16
  float f32();      // IEEE single
  uint32_t encodedU32();
  // NUL-terminated string; a string running to the bound without NUL is an error.
  std::string str();
  std::span<const uint8_t> bytes(size_t n);
  std::span<const uint8_t> rest();
  void skip(size_t n);
  // A sub-reader over the next n bytes (consumed here).
  Reader sub(size_t n) { return Reader(bytes(n)); }

  // Bit fields, most significant bit first. Byte reads align first.
  uint32_t ubits(int n);
  int32_t sbits(int n);
  float fbits(int n) { return sbits(n) / 65536.0f; }
  bool flag() { return ubits(1) != 0; }
  void align() { bitPos_ = 0; }

  // SWF records.
  RectTw rect();
  Matrix matrix();
  CXForm cxform(bool withAlpha);
  RGBA rgb();
  RGBA rgba();
  RGBA argb();

  [[noreturn]] static void fail(const char* what);

 private:
  void need(size_t n) const;
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  int bitPos_ = 0;  // bits of bitByte_ not yet read
  uint8_t bitByte_ = 0;
};

}  // namespace flash
