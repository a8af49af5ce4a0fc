/*
 * Turns a captured frame of 32-bit pixels into the bytes of a BMP, JPEG or GIF file, then writes
 * those bytes through a side file. EncodeSnapshot picks the encoder from the lowercased extension
 * of the file name. BMP is built by hand from a 54-byte header and padded 24-bit rows; JPEG goes
 * through a WIC encoder into a memory stream; GIF is handed to the imaging writer with the pixels
 * as they are. Each encoder first checks that the bitmap has a positive size and exactly
 * Width*Height pixels. Encoding and writing are separate calls: WriteSnapshotFile takes the
 * finished bytes.
 */
#include "SnapshotImage.h"

#include <windows.h>
#include <wincodec.h>

#include <cstring>

#include "imaging/GifWriter.h"
#include "platform/Error.h"
#include "platform/File.h"

namespace vd {

namespace {

// Appends the low `bytes` bytes of v, least significant first, as the BMP header needs: 54 written
// in 4 bytes gives 36 00 00 00.
void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Rows of B, G, R bytes, top-down, `stride` bytes apart (a multiple of four).
std::vector<uint8_t> Bgr24(const TSnapshotBitmap& b, size_t stride, bool bottomUp) {
  std::vector<uint8_t> rows(stride * static_cast<size_t>(b.Height));
  for (int y = 0; y < b.Height; ++y) {
    // For bottom-up output, source row 0 lands in the last buffer row: with Height 3, rows 0, 1, 2
    // go to 2, 1, 0. The alpha byte is dropped, and padding bytes stay zero from the vector's
    // value-initialisation.
    uint8_t* row = rows.data() + stride * static_cast<size_t>(bottomUp ? b.Height - 1 - y : y);
    const uint32_t* src = b.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(b.Width);
    for (int x = 0; x < b.Width; ++x) {
      row[3 * x] = static_cast<uint8_t>(src[x]);
      row[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
    }
  }
  return rows;
}

// Rejects an empty picture and a pixel vector whose length does not match the size, before any
// encoder indexes into it.
void Check(const TSnapshotBitmap& b) {
  if (b.Width <= 0 || b.Height <= 0 || b.Pixels.size() != static_cast<size_t>(b.Width) * static_cast<size_t>(b.Height))
    throw EVeldrinError("Snapshot: no picture to save");
}

// Turns a failed HRESULT into an EVeldrinError that names the step, so a failure reads as the step
// label plus the hex code.
void CheckHr(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    char text[96];
    wsprintfA(text, "JPEG encoding failed (%s, 0x%08lX)", what, static_cast<unsigned long>(hr));
    throw EVeldrinError(text);
  }
}

// Minimal owner of one COM interface. operator& hands out the raw slot for out-parameters, and the
// destructor releases whatever was stored there.
template <class T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// Initialises COM on this thread for the encoder's lifetime, and uninitialises only when
// initialisation succeeded. A thread already in a different apartment mode fails CoInitializeEx
// and is left as it is.
struct ComScope {
  bool uninitialize;
  ComScope() : uninitialize(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComScope() {
    if (uninitialize) CoUninitialize();
  }
};

std::wstring LowerExt(const std::wstring& name) {
  std::wstring ext = Path(name).extension().wstring();
  for (wchar_t& c : ext)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return ext;
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const TSnapshotBitmap& b) {
  Check(b);
  // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16.
  const size_t stride = (static_cast<size_t>(b.Width) * 3 + 3) & ~size_t{3};
  const size_t imageSize = stride * static_cast<size_t>(b.Height);
  std::vector<uint8_t> out;
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  // The file size is the 54 header bytes plus the pixel data. The zero that follows fills the
  // reserved fields, and 54 is the offset where the pixels start.
  PutLE(out, static_cast<uint32_t>(54 + imageSize), 4);
  PutLE(out, 0, 4);
  PutLE(out, 54, 4);
  // 40 is the size of the info header. Then come width, height, one plane, 24 bits per pixel and
  // no compression.
  PutLE(out, 40, 4);
  PutLE(out, static_cast<uint32_t>(b.Width), 4);
  PutLE(out, static_cast<uint32_t>(b.Height), 4);  // positive: bottom-up rows
  PutLE(out, 1, 2);
  PutLE(out, 24, 2);
  PutLE(out, BI_RGB, 4);
  PutLE(out, static_cast<uint32_t>(imageSize), 4);
  PutLE(out, 2835, 4);  // 72 dpi
  PutLE(out, 2835, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  std::vector<uint8_t> rows = Bgr24(b, stride, true);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

std::vector<uint8_t> EncodeJpeg(const TSnapshotBitmap& b) {
  Check(b);
  // Declared before the ComPtrs, so it is destroyed after them and every interface is released
  // before CoUninitialize.
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  CheckHr(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                           reinterpret_cast<void**>(&factory)),
          "factory");
  ComPtr<IStream> stream;
  // TRUE makes the stream free its HGLOBAL when the stream is released, which is why the bytes are
  // copied out below before returning.
  CheckHr(CreateStreamOnHGlobal(nullptr, TRUE, &stream), "stream");
  ComPtr<IWICBitmapEncoder> encoder;
  CheckHr(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder), "encoder");
  CheckHr(encoder->Initialize(stream.p, WICBitmapEncoderNoCache), "initialize");
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> props;
  CheckHr(encoder->CreateNewFrame(&frame, &props), "frame");
  CheckHr(frame->Initialize(props.p), "frame settings");
  CheckHr(frame->SetSize(static_cast<UINT>(b.Width), static_cast<UINT>(b.Height)), "size");
  // SetPixelFormat may replace the requested format with the nearest one the encoder supports. Any
  // format other than 24bpp BGR would not match the rows built below, hence the check.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  CheckHr(frame->SetPixelFormat(&format), "pixel format");
  if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) throw EVeldrinError("JPEG encoding failed (pixel format)");
  const size_t stride = (static_cast<size_t>(b.Width) * 3 + 3) & ~size_t{3};
  // JPEG rows are top-down, the order WritePixels takes them in, unlike the bottom-up BMP rows.
  std::vector<uint8_t> rows = Bgr24(b, stride, false);
  CheckHr(frame->WritePixels(static_cast<UINT>(b.Height), static_cast<UINT>(stride), static_cast<UINT>(rows.size()),
                             rows.data()),
          "pixels");
  CheckHr(frame->Commit(), "frame commit");
  // Both commits must finish before the stream holds the complete file.
  CheckHr(encoder->Commit(), "commit");
  HGLOBAL memory = nullptr;
  CheckHr(GetHGlobalFromStream(stream.p, &memory), "memory");
  STATSTG stat{};
  // The stream's size is used, not the size of the global block, which may be larger than the
  // bytes written.
  CheckHr(stream->Stat(&stat, STATFLAG_NONAME), "size");
  const size_t size = static_cast<size_t>(stat.cbSize.QuadPart);
  std::vector<uint8_t> out(size);
  const void* data = GlobalLock(memory);
  if (!data) throw EVeldrinError("JPEG encoding failed (memory)");
  std::memcpy(out.data(), data, size);
  GlobalUnlock(memory);
  return out;
}

// The extension alone decides the format. An unknown extension returns nullopt without checking
// the bitmap, while the three known ones throw on an empty picture.
std::optional<std::vector<uint8_t>> EncodeSnapshot(const TSnapshotBitmap& b, const std::wstring& FileName) {
  const std::wstring ext = LowerExt(FileName);
  if (ext == L".bmp") return EncodeBmp(b);
  if (ext == L".jpg") return EncodeJpeg(b);
  if (ext == L".gif") {
    Check(b);
    // The pixel buffer is handed over as its raw bytes, viewed in place through a pointer.
    imaging::BgraImage image{reinterpret_cast<const uint8_t*>(b.Pixels.data()), b.Width, b.Height, 0};
    return imaging::EncodeGif(image);
  }
  return std::nullopt;
}

// The bytes are first written to a SideFile next to FileName. With Replace, its commit puts them
// in place and the result is always true.
bool WriteSnapshotFile(const std::vector<uint8_t>& Bytes, const std::wstring& FileName, bool Replace) {
  SideFile side{Path(FileName)};
  side.file().write(Bytes.data(), Bytes.size());
  if (Replace) {
    side.commit();
    return true;
  }
  // Without Replace, the side file is flushed and closed so it can be renamed. A failed rename
  // returns false when FileName exists and throws otherwise.
  side.file().flush();
  side.file().close();
  if (RenameNoReplace(side.path(), Path(FileName))) return true;
  if (FileExists(Path(FileName))) return false;
  throw EVeldrinError(PathToUtf8(Path(FileName)) + ": the snapshot could not be moved into place");
}

}  // namespace vd
