// WicImageDecoder: images WIC itself encoded come back as premultiplied BGRA; junk does not.
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <vector>

#include "WicImageDecoder.h"

namespace {

// Encodes BGRA pixels (straight alpha) in a WIC container format into memory.
std::vector<uint8_t> Encode(const GUID& container, const GUID& format, int w, int h,
                            const std::vector<uint32_t>& bgra) {
  IWICImagingFactory* factory = nullptr;
  std::vector<uint8_t> out;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))))
    return out;
  IStream* mem = nullptr;
  IWICBitmapEncoder* enc = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IPropertyBag2* props = nullptr;
  if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &mem)) &&
      SUCCEEDED(factory->CreateEncoder(container, nullptr, &enc)) &&
      SUCCEEDED(enc->Initialize(mem, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(enc->CreateNewFrame(&frame, &props)) && SUCCEEDED(frame->Initialize(props)) &&
      SUCCEEDED(frame->SetSize(static_cast<UINT>(w), static_cast<UINT>(h)))) {
    WICPixelFormatGUID pf = format;
    frame->SetPixelFormat(&pf);
    IWICBitmap* bmp = nullptr;
    if (SUCCEEDED(factory->CreateBitmapFromMemory(
            static_cast<UINT>(w), static_cast<UINT>(h), GUID_WICPixelFormat32bppBGRA,
            static_cast<UINT>(w * 4), static_cast<UINT>(bgra.size() * 4),
            reinterpret_cast<BYTE*>(const_cast<uint32_t*>(bgra.data())), &bmp))) {
      IWICBitmapSource* src = nullptr;
      if (SUCCEEDED(WICConvertBitmapSource(pf, bmp, &src))) {
        if (SUCCEEDED(frame->WriteSource(src, nullptr)) && SUCCEEDED(frame->Commit()) &&
            SUCCEEDED(enc->Commit())) {
          HGLOBAL g = nullptr;
          GetHGlobalFromStream(mem, &g);
          STATSTG st{};
          mem->Stat(&st, STATFLAG_NONAME);
          auto* p = static_cast<const uint8_t*>(GlobalLock(g));
          out.assign(p, p + st.cbSize.LowPart);
          GlobalUnlock(g);
        }
        src->Release();
      }
      bmp->Release();
    }
  }
  if (props) props->Release();
  if (frame) frame->Release();
  if (enc) enc->Release();
  if (mem) mem->Release();
  factory->Release();
  return out;
}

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

}  // namespace
