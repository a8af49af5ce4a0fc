// Bounded reader: every read checks its bound and fails with ReadError past it.
#include <gtest/gtest.h>

#include "SwfWriter.h"
#include "flash/Reader.h"

using namespace flash;
using swftest::W;

// Bytes 0x34, 0x12 read as 0x1234, and the next four as 0x12345678. All 7 bytes are then consumed,
// so atEnd is true.
TEST(Reader, ReadsLittleEndianNumbers) {
  std::vector<uint8_t> d{0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x80};
  Reader r(d);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.u32(), 0x12345678u);
  EXPECT_EQ(r.u8(), 0x80);
  EXPECT_TRUE(r.atEnd());
}

struct PastBoundCase {
  const char* name;
  std::vector<uint8_t> data;
  // A captureless lambda converts to this function pointer, so each case carries its own read.
  void (*read)(Reader&);
};

class ReaderPastBound : public testing::TestWithParam<PastBoundCase> {};

// Each case reads past its data, or asks for an invalid bit count, and must throw ReadError.
TEST_P(ReaderPastBound, Throws) {
  const auto& c = GetParam();
  Reader r(c.data);
  EXPECT_THROW(c.read(r), ReadError);
}

// bits_past_end asks for 9 bits from 8. bad_bit_count asks for 33 bits while 40 are present, so
// the count itself is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderPastBound,
    testing::Values(PastBoundCase{"u8_empty", {}, [](Reader& r) { r.u8(); }},
                    PastBoundCase{"u16_one_byte", {1}, [](Reader& r) { r.u16(); }},
                    PastBoundCase{"u32_three_bytes", {1, 2, 3}, [](Reader& r) { r.u32(); }},
                    PastBoundCase{"string_unterminated", {'a', 'b'}, [](Reader& r) { r.str(); }},
                    PastBoundCase{"bytes_too_many", {1, 2}, [](Reader& r) { r.bytes(3); }},
                    PastBoundCase{"skip_too_far", {1, 2}, [](Reader& r) { r.skip(5); }},
                    PastBoundCase{"bits_past_end", {0xFF}, [](Reader& r) { r.ubits(9); }},
                    PastBoundCase{"rect_cut", {0xF8}, [](Reader& r) { r.rect(); }},
                    PastBoundCase{"matrix_cut", {0xFF, 0xFF}, [](Reader& r) { r.matrix(); }},
                    PastBoundCase{
                        "bad_bit_count", {1, 2, 3, 4, 5}, [](Reader& r) { r.ubits(33); }}),
    [](const auto& info) { return std::string(info.param.name); });

// sub(2) bounds the child to two bytes and advances the parent past them, so the parent reads 3
// next.
TEST(Reader, SubReaderIsBounded) {
  std::vector<uint8_t> d{1, 2, 3, 4};
  Reader r(d);
  Reader s = r.sub(2);
  EXPECT_EQ(s.u8(), 1);
  EXPECT_EQ(s.u8(), 2);
  EXPECT_THROW(s.u8(), ReadError);
  EXPECT_EQ(r.u8(), 3);  // the parent continues after the sub-range
}

// The 4 signed and 3 unsigned bits fill 7 bits. align() pads the byte, and u8 skips that padding.
TEST(Reader, SignedBitsAndAlignment) {
  W w;
  w.sb(-3, 4).ub(5, 3).align().u8(0xAB);
  Reader r(w.b);
  EXPECT_EQ(r.sbits(4), -3);
  EXPECT_EQ(r.ubits(3), 5u);
  EXPECT_EQ(r.u8(), 0xAB);  // byte reads align
}

TEST(Reader, RecordsRoundTrip) {
  Matrix m{1.5f, 0.25f, -0.5f, 2.0f, 200, -40};
  CXForm cx{128, 256, 64, 200, 10, -20, 30, 0};
  RectTw rc{-100, 11000, 5, 8000};
  W w;
  w.rect(rc).matrix(m).cxform(cx, true).cxform(CXForm{100, 100, 100, 256, 1, 2, 3, 0}, false);
  Reader r(w.b);
  RectTw rr = r.rect();
  EXPECT_EQ(rr.xmin, -100);
  EXPECT_EQ(rr.xmax, 11000);
  EXPECT_EQ(rr.ymin, 5);
  EXPECT_EQ(rr.ymax, 8000);
  EXPECT_EQ(r.matrix(), m);
  EXPECT_EQ(r.cxform(true), cx);
  CXForm c2 = r.cxform(false);
  EXPECT_EQ(c2.rMul, 100);
  EXPECT_EQ(c2.bAdd, 3);
  EXPECT_EQ(c2.aMul, 256);
  EXPECT_TRUE(r.atEnd());
}

// 0xE5, 0x8E and 0x26 carry 7 bits each while the high bit is set: 101 + 14·128 + 38·16384 =
// 624485. fixed8 then reads 0x0180 = 1.5 and 0x8000 = -128.
TEST(Reader, EncodedU32AndFixed) {
  std::vector<uint8_t> d{0xE5, 0x8E, 0x26, 0x80, 0x01, 0x00, 0x80, 0xFF};
  Reader r(d);
  EXPECT_EQ(r.encodedU32(), 624485u);
  EXPECT_FLOAT_EQ(r.fixed8(), 1.5f);     // 0x0180
  EXPECT_FLOAT_EQ(r.fixed8(), -128.0f);  // 0x8000... as signed 8.8
}
