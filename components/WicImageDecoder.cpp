// WIC decoding into the engine's premultiplied BGRA bitmaps.
#include "WicImageDecoder.h"

#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include "flash/Limits.h"

namespace {

// Releases a COM interface when it goes out of scope.
template <class T>
struct ComPtr {
  T* p = nullptr;
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p) p->Release();
  }
  // operator& hands out the address of p so that a COM creation call can write its new interface
  // straight into the wrapper; each ComPtr in this file is filled once, and the destructor
  // releases whatever it then holds.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

}  // namespace

// Owned by the decoder and deleted in its destructor; factory stays null when WIC could not be
// created, and decode checks for that first.
struct WicImageDecoder::Impl {
  IWICImagingFactory* factory = nullptr;
  bool uninitialize = false;  // we started COM on this thread and must end it
};

WicImageDecoder::WicImageDecoder() : FImpl(new Impl) {
  // S_FALSE, returned when this thread already runs COM in the same mode, also counts as success,
  // so it too is balanced by CoUninitialize in the destructor.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // RPC_E_CHANGED_MODE: the thread already runs COM in another mode, which serves as well.
  FImpl->uninitialize = SUCCEEDED(hr);
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&FImpl->factory)))) {
    // Forces the pointer back to null after a failed creation so that the destructor releases
    // nothing and decode sees no factory.
    FImpl->factory = nullptr;
  }
}

WicImageDecoder::~WicImageDecoder() {
  if (FImpl->factory) FImpl->factory->Release();
  if (FImpl->uninitialize) CoUninitialize();
  delete FImpl;
}

std::optional<flash::Bitmap> WicImageDecoder::decodeJpeg(std::span<const uint8_t> data) {
  return decode(data);
}

std::optional<flash::Bitmap> WicImageDecoder::decode(std::span<const uint8_t> data) {
  IWICImagingFactory* factory = FImpl->factory;
  // InitializeFromMemory takes a DWORD length, so a buffer larger than 4 GiB would be truncated by
  // the cast below; such buffers are refused here instead.
  if (!factory || data.empty() || data.size() > 0xFFFFFFFFu) return std::nullopt;

  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(&stream))) return std::nullopt;
  // WIC only reads from the buffer; its signature just lacks the const.
  if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data.data()),
                                          static_cast<DWORD>(data.size()))))
    return std::nullopt;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)))
    return std::nullopt;
  ComPtr<IWICBitmapFrameDecode> frame;
  // Only frame 0 is read, so an animated GIF yields its first frame.
  if (FAILED(decoder->GetFrame(0, &frame))) return std::nullopt;
  UINT w = 0, h = 0;
  if (FAILED(frame->GetSize(&w, &h))) return std::nullopt;
  const flash::Limits limits;
  // The limits are checked before any conversion or allocation; the product is taken in 64 bits,
  // so 70000 x 70000 gives 4.9e9 rather than wrapping in a 32-bit UINT.
  if (w == 0 || h == 0 || w > static_cast<UINT>(limits.maxBitmapSide) ||
      h > static_cast<UINT>(limits.maxBitmapSide) ||
      static_cast<uint64_t>(w) * h > limits.maxBitmapPixelsTotal)
    return std::nullopt;
  ComPtr<IWICBitmapSource> converted;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.p, &converted)))
    return std::nullopt;

  flash::Bitmap bmp;
  bmp.width = static_cast<int>(w);
  bmp.height = static_cast<int>(h);
  bmp.pixels.resize(static_cast<size_t>(w) * h);
  // The stride is w*4 bytes and the buffer is pixels*4 bytes, so 100 x 50 gives a stride of 400
  // and 20000 bytes; in 32bppPBGRA the bytes run B, G, R, A, which puts alpha in the top byte of
  // each little-endian uint32_t.
  if (FAILED(converted->CopyPixels(nullptr, w * 4, static_cast<UINT>(bmp.pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(bmp.pixels.data()))))
    return std::nullopt;
  bmp.opaque = true;
  // A single pixel with alpha below 0xFF clears opaque, and the scan stops at that pixel.
  for (uint32_t px : bmp.pixels) {
    if ((px >> 24) != 0xFF) {
      bmp.opaque = false;
      break;
    }
  }
  return bmp;
}
