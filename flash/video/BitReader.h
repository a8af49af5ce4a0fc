// Most-significant-bit-first reader over a packet. Reading past the end yields zero bits
// and sets overrun(), so a decoder loop never touches memory outside the packet and can
// stop at its next check.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace flash::video {

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

  uint32_t bits(int n) {  // n <= 32
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 1 | bit();
    return v;
  }
  int32_t sbits(int n) {  // two's complement, n in 1..32
    uint32_t v = bits(n);
    if (n < 32 && (v >> (n - 1)) & 1) v |= ~0u << n;
    return (int32_t)v;
  }
  uint32_t bit() {
    size_t byte = pos_ >> 3;
    if (byte >= data_.size()) {
      overrun_ = true;
      ++pos_;
      return 0;
    }
    uint32_t b = (data_[byte] >> (7 - (pos_ & 7))) & 1;
    ++pos_;
    return b;
  }
  // The next n bits without consuming them (zeros past the end).
  uint32_t peek(int n) const {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      size_t p = pos_ + i, byte = p >> 3;
      v = v << 1 | (byte < data_.size() ? (data_[byte] >> (7 - (p & 7))) & 1 : 0);
    }
    return v;
  }
  void skip(int n) {
    pos_ += n;
    if ((pos_ + 7) >> 3 > data_.size()) overrun_ = true;
  }
  void alignByte() { pos_ = (pos_ + 7) & ~size_t{7}; }
  size_t bitPos() const { return pos_; }
  size_t bytePos() const { return (pos_ + 7) >> 3; }
  bool overrun() const { return overrun_; }
  std::span<const uint8_t> data() const { return data_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool overrun_ = false;
};

}  // namespace flash::video
