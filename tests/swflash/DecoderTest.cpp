// WicImageDecoder: images WIC itself encoded come back as premultiplied BGRA; junk does not.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <vector>

#include "Fixtures.h"
#include "WicImageDecoder.h"

using fixtures::Encode;

namespace {

class WicDecoderTest : public ::testing::Test {
 protected:
  WicImageDecoder decoder;  // starts COM on this thread for the encoder as well
};

TEST_F(WicDecoderTest, PngKeepsPixelsAndPremultipliesAlpha) {
  // Opaque red, opaque green, half-transparent white, fully transparent blue.
  std::vector<uint32_t> px = {0xFFFF0000, 0xFF00FF00, 0x80FFFFFF, 0x000000FF};
  auto png = Encode(GUID_ContainerFormatPng, GUID_WICPixelFormat32bppBGRA, 2, 2, px);
  ASSERT_FALSE(png.empty());
  auto bmp = decoder.decode(png);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->width, 2);
  EXPECT_EQ(bmp->height, 2);
  EXPECT_FALSE(bmp->opaque);
  ASSERT_EQ(bmp->pixels.size(), 4u);
  EXPECT_EQ(bmp->pixels[0], 0xFFFF0000u);
  EXPECT_EQ(bmp->pixels[1], 0xFF00FF00u);
  EXPECT_EQ(bmp->pixels[2], 0x80808080u);
  EXPECT_EQ(bmp->pixels[3], 0x00000000u);
}

TEST_F(WicDecoderTest, JpegAndGifDecodeOpaque) {
  std::vector<uint32_t> px(16 * 16, 0xFF3060C0);
  struct Case {
    const char* name;
    GUID container, format;
  } cases[] = {{"jpeg", GUID_ContainerFormatJpeg, GUID_WICPixelFormat24bppBGR},
               {"gif", GUID_ContainerFormatGif, GUID_WICPixelFormat8bppIndexed}};
  for (const auto& k : cases) {
    auto data = Encode(k.container, k.format, 16, 16, px);
    ASSERT_FALSE(data.empty()) << k.name;
    auto bmp = k.container == GUID_ContainerFormatJpeg ? decoder.decodeJpeg(data) : decoder.decode(data);
    ASSERT_TRUE(bmp) << k.name;
    EXPECT_EQ(bmp->width, 16) << k.name;
    EXPECT_TRUE(bmp->opaque) << k.name;
    const uint32_t c = bmp->pixels[8 * 16 + 8];
    EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 0x30, 12) << k.name;
    EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 0x60, 12) << k.name;
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 0xC0, 12) << k.name;
  }
}

TEST_F(WicDecoderTest, JunkAndTruncatedDataDecodeToNothing) {
  std::vector<uint32_t> px(8 * 8, 0xFF102030);
  auto jpeg = Encode(GUID_ContainerFormatJpeg, GUID_WICPixelFormat24bppBGR, 8, 8, px);
  ASSERT_GT(jpeg.size(), 40u);
  const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> header(jpeg.begin(), jpeg.begin() + 20);
  EXPECT_FALSE(decoder.decode({}));
  EXPECT_FALSE(decoder.decode(junk));
  EXPECT_FALSE(decoder.decodeJpeg(header));
}

TEST_F(WicDecoderTest, TheControlDrawsJpegImagesOfAMovie) {
  std::vector<uint32_t> px(100 * 100, 0xFF3060C0);
  auto jpeg = Encode(GUID_ContainerFormatJpeg, GUID_WICPixelFormat24bppBGR, 100, 100, px);
  ASSERT_FALSE(jpeg.empty());
  fixtures::TempFile movie(fixtures::JpegMovie(jpeg));
  ui::TFormPtr<fixtures::FlashForm> f = ui::CreateForm<fixtures::FlashForm>();
  f->Load(movie.Path());
  ASSERT_EQ(f->states, (std::vector<int>{3, 4}));
  const uint32_t c = fixtures::Pixel(*f->flash, 50, 50);
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 0x30, 12);
  EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 0x60, 12);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 0xC0, 12);
}

}  // namespace
