// JPEG and PNG codecs: pictures made here by libjpeg/libpng, decoded by ours, plus the
// damaged and hostile inputs a movie can carry.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "native/JpegDecoderLibjpeg.h"
#include "native/PngIO.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One solid-colour test picture. sample holds the component values of a single pixel in the order
// of space, and its length must equal components.
struct JpegSpec {
  const char* name;
  J_COLOR_SPACE space;
  int components;
  std::vector<uint8_t> sample;  // every pixel of the source picture
  uint32_t expected;            // decoded 0xAARRGGBB
  bool progressive;
};

// Encodes a w by h picture of one colour into memory at quality 95. jpeg_mem_dest allocates out,
// whose bytes are copied into the result before it is freed.
Bytes EncodeJpeg(const JpegSpec& s, int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = unsigned(w);
  c.image_height = unsigned(h);
  c.input_components = s.components;
  c.in_color_space = s.space;
  // jpeg_set_defaults depends on in_color_space, so the colour space must be set before it and the
  // quality and progression after it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (s.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row;
  // One row is the sample repeated w times (w * components bytes), and the same row is written for
  // every scanline.
  for (int x = 0; x < w; ++x) row.insert(row.end(), s.sample.begin(), s.sample.end());
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes data(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return data;
}

void ExpectNear(uint32_t got, uint32_t want, int tol) {
  // Each 8-bit channel of 0xAARRGGBB is compared separately: shifts 0, 8, 16 and 24 are blue,
  // green, red and alpha. So 0xFFC8285A against 0xFFC6295B passes with tol 4.
  for (int shift = 0; shift < 32; shift += 8)
    EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), tol)
        << std::hex << got << " vs " << want;
}

TEST(JpegDecoder, DecodesEachColourModel) {
  // libjpeg writes CMYK with an Adobe marker, which means inverted ink: 255 = no ink.
  const JpegSpec specs[] = {
      {"rgb", JCS_RGB, 3, {200, 40, 90}, 0xFFC8285A, false},
      {"progressive", JCS_RGB, 3, {10, 220, 130}, 0xFF0ADC82, true},
      {"grey", JCS_GRAYSCALE, 1, {77}, 0xFF4D4D4D, false},
      {"cmyk", JCS_CMYK, 4, {255, 0, 0, 255}, 0xFFFF0000, false},
  };
  for (const auto& s : specs) {
    SCOPED_TRACE(s.name);
    std::string err;
    auto bm = vdnative::JpegDecoderLibjpeg::decode(EncodeJpeg(s, 24, 16), &err);
    ASSERT_TRUE(bm) << err;
    EXPECT_EQ(bm->width, 24);
    EXPECT_EQ(bm->height, 16);
    // JPEG carries no alpha, so every decoded picture is expected to be opaque.
    EXPECT_TRUE(bm->opaque);
    ASSERT_EQ(bm->pixels.size(), 24u * 16u);
    // Only the first and last pixels are sampled, with a tolerance of 4 for lossy coding.
    ExpectNear(bm->pixels[0], s.expected, 4);
    ExpectNear(bm->pixels.back(), s.expected, 4);
  }
}

TEST(JpegDecoder, RejectsDamagedAndHostileData) {
  const JpegSpec rgb{"rgb", JCS_RGB, 3, {1, 2, 3}, 0, false};
  const Bytes good = EncodeJpeg(rgb, 16, 16);
  // A frame header claiming 65000x65000 pixels: refused before any allocation.
  Bytes huge = good;
  // Finds the first baseline frame marker FF C0. After it come a 2-byte length and a precision
  // byte, then big-endian height at i+5..i+6 and width at i+7..i+8. The bound i + 8 < size keeps
  // all four writes inside the buffer.
  for (size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = huge[i + 7] = 0xFD;
      huge[i + 6] = huge[i + 8] = 0xE8;
      break;
    }
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"start marker only", {0xFF, 0xD8}},
      {"not a picture", Bytes(100, 0x5A)},
      {"header cut short", Bytes(good.begin(), good.begin() + 40)},
      {"huge frame", huge},
  };
  // One decoder instance is reused, so each failing case must fail regardless of what the previous
  // one left behind.
  vdnative::JpegDecoderLibjpeg dec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(dec.decodeJpeg(c.data));
  }
}

TEST(JpegDecoder, TruncatedScanDataKeepsThePicture) {
  const JpegSpec rgb{"rgb", JCS_RGB, 3, {50, 60, 70}, 0, false};
  const Bytes good = EncodeJpeg(rgb, 64, 64);
  // The end marker and the last blocks are missing; the tables and frame header are not.
  auto bm = vdnative::JpegDecoderLibjpeg().decodeJpeg(Bytes(good.begin(), good.end() - 16));
  ASSERT_TRUE(bm);
  EXPECT_EQ(bm->width, 64);
  EXPECT_EQ(bm->pixels.size(), 64u * 64u);
}

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

TEST(PngIO, SurfaceRoundTripUnpremultiplies) {
  // Opaque, half-transparent and fully transparent premultiplied pixels.
  uint32_t px[3] = {0xFF102030, 0x80400020, 0x00000000};
  // Unpremultiplying 0x80400020 (alpha 128): red 0x40 * 255 / 128 is about 127.5 and becomes 0x80,
  // blue 0x20 becomes 0x40. So the expected RGBA bytes are 80 00 40 80, and the transparent pixel
  // stays all zero.
  const flash::Surface s{px, 3, 1, 3};
  const std::string path = TempPath("vd-native-roundtrip.png");
  std::string err;
  ASSERT_TRUE(vdnative::writeSurfacePng(path, s, &err)) << err;
  auto img = vdnative::readPng(path, &err);
  std::filesystem::remove(path);
  ASSERT_TRUE(img) << err;
  ASSERT_EQ(img->width, 3);
  ASSERT_EQ(img->height, 1);
  const std::vector<uint8_t> want = {0x10, 0x20, 0x30, 0xFF, 0x80, 0x00, 0x40, 0x80, 0, 0, 0, 0};
  EXPECT_EQ(img->rgba, want);
}

TEST(PngIO, EmbeddedPngBecomesPremultipliedBitmap) {
  vdnative::RgbaImage img{1, 1, {255, 0, 0, 128}};
  const std::string path = TempPath("vd-native-embedded.png");
  std::string err;
  ASSERT_TRUE(vdnative::writePng(path, img, &err)) << err;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  // The buffer starts at 4096 bytes and is cut down to what fread actually read.
  Bytes data(4096);
  data.resize(std::fread(data.data(), 1, data.size(), f));
  std::fclose(f);
  std::filesystem::remove(path);
  // The JPEG decoder is expected to accept PNG data too and premultiply it: red 255 at alpha 128
  // becomes 0x80, giving 0x80800000.
  auto bm = vdnative::JpegDecoderLibjpeg().decodeJpeg(data);
  ASSERT_TRUE(bm);
  EXPECT_FALSE(bm->opaque);
  EXPECT_EQ(bm->pixels[0], 0x80800000u);
}

// Minimal PNG with the given header size and no picture data.
Bytes PngHeaderOnly(uint32_t w, uint32_t h) {
  // PNG signature, then the IHDR chunk's 13-byte length and type.
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  auto be32 = [&b](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
  };
  be32(w);
  be32(h);
  // Bit depth 8, colour type 6 (RGBA), then zero compression, filter and interlace methods.
  for (uint8_t v : {8, 6, 0, 0, 0}) b.push_back(v);
  // The chunk CRC covers the type and the data, 4 + 13 = 17 bytes starting at offset 12.
  be32(uint32_t(crc32(0, b.data() + 12, 17)));
  return b;
}

TEST(PngIO, RejectsBadFilesWithAReason) {
  const Bytes header = PngHeaderOnly(4, 4);
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"not a PNG", Bytes(32, 1)},
      {"signature only", Bytes(header.begin(), header.begin() + 8)},
      {"no picture data", PngHeaderOnly(4, 4)},
      {"huge header", PngHeaderOnly(100000, 100000)},
  };
  // Every bad input must fail and also leave a non-empty reason in err.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    EXPECT_FALSE(vdnative::decodePng(c.data, &err));
    EXPECT_FALSE(err.empty());
  }
  std::string err;
  EXPECT_FALSE(vdnative::readPng("/nonexistent/none.png", &err));
  EXPECT_NE(err.find("cannot open"), std::string::npos);
  // An image with no pixels is refused by the writer as well.
  EXPECT_FALSE(vdnative::writePng(TempPath("vd-empty.png"), vdnative::RgbaImage{}, &err));
}

}  // namespace
