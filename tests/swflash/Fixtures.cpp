// Generated movies and the hosting form for the control's tests.
#include "Fixtures.h"

#include <objbase.h>
#include <wincodec.h>

#include <stdexcept>

#include "SWFWriter.h"

namespace fixtures {

using namespace swfw;

std::vector<uint8_t> MovingSquareMovie(int frames, double fps) {
  SWFWriter m(8, 100 * 20, 100 * 20, fps);
  m.setBackground(255, 255, 255);
  ShapeBuilder square(3);
  int red = square.addFill(Fill::Solid({255, 0, 0, 255}));
  square.rect(0, 0, 400, 400, red);
  m.tag(square.tagCode(), square.defineShapeBody(1, Rect(0, 400, 0, 400)));
  ShapeBuilder tri(3);
  int blue = tri.addFill(Fill::Solid({0, 0, 255, 255}));
  tri.style(0, blue, 0).moveTo(100, 1000).lineTo(1900, 1300).lineTo(300, 1900).lineTo(100, 1000);
  m.tag(tri.tagCode(), tri.defineShapeBody(2, Rect(100, 1900, 1000, 1900)));
  for (int f = 0; f < frames; ++f) {
    Bytes at = Matrix(1, 0, 0, 1, f * 100, 0);
    m.placeObject2(1, f == 0 ? 1 : -1, &at, nullptr, -1, f != 0);
    if (f == 0) m.placeObject2(2, 2);
    m.showFrame();
  }
  m.end();
  return m.finish();
}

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

std::vector<uint8_t> JpegMovie(const std::vector<uint8_t>& jpeg) {
  SWFWriter m(8, 100 * 20, 100 * 20, 12);
  m.setBackground(255, 255, 255);
  ByteWriter bits;
  bits.u16(1).bytes(jpeg);
  m.tag(21, bits.take());  // DefineBitsJPEG2
  ShapeBuilder s(3);
  // One image pixel per 20 twips: the image covers the stage exactly.
  int fill = s.addFill(Fill::BitmapFill(1, Matrix(20, 0, 0, 20)));
  s.rect(0, 0, 2000, 2000, fill);
  m.tag(s.tagCode(), s.defineShapeBody(2, Rect(0, 2000, 0, 2000)));
  m.placeObject2(1, 2);
  m.showFrame();
  m.end();
  return m.finish();
}

TempFile::TempFile(const std::vector<uint8_t>& bytes, const wchar_t* ext) {
  wchar_t dir[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  if (!GetTempFileNameW(dir, L"vdf", 0, name)) throw std::runtime_error("GetTempFileName failed");
  DeleteFileW(name);
  FPath = std::wstring(name) + ext;
  HANDLE h = CreateFileW(FPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a temporary movie");
  DWORD written = 0;
  bool ok = bytes.empty() ||
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  if (!ok || written != bytes.size()) throw std::runtime_error("cannot write a temporary movie");
}

TempFile::~TempFile() { DeleteFileW(FPath.c_str()); }

bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

void PumpFor(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

FlashForm::FlashForm(int width, int height)
    : TForm({.Caption = L"flash", .ClientWidth = width + 100, .ClientHeight = height + 100}) {
  // Fixed bounds: a form's minimum size differs between systems, the control's must not.
  TSWFlashArgs a;
  a.Width = width;
  a.Height = height;
  flash = ui::Make<TSWFlash>(this, a);
  flash->Name = L"SWFlash";
  flash->OnReadyStateChange = [this](int s) {
    states.push_back(s);
    duringSet.push_back(setting);
  };
}

void FlashForm::Load(const std::wstring& movie) {
  states.clear();
  duringSet.clear();
  setting = true;
  flash->SetMovie(movie);
  setting = false;
}

uint32_t Pixel(TSWFlash& f, int x, int y) {
  flash::Surface s = f.Frame();
  if (!s.pixels || x < 0 || y < 0 || x >= s.width || y >= s.height)
    throw std::out_of_range("pixel outside the control");
  return s.pixels[static_cast<size_t>(y) * s.stride + x] & 0xFFFFFFu;
}

std::vector<uint32_t> Pixels(TSWFlash& f) {
  flash::Surface s = f.Frame();
  std::vector<uint32_t> out;
  for (int y = 0; y < s.height; ++y)
    out.insert(out.end(), s.pixels + static_cast<size_t>(y) * s.stride,
               s.pixels + static_cast<size_t>(y) * s.stride + s.width);
  return out;
}

}  // namespace fixtures
