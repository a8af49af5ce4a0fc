// Shared pieces of the control's tests: generated movies, temporary files, a form that hosts
// a control and records its events, and message pumping with a deadline.
#pragma once

#include <windows.h>

#include <guiddef.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SWFlash.h"
#include "ui/Form.h"

namespace fixtures {

// A 100x100 stage (white) with a red square that moves 5 px right each frame, and a blue
// triangle (slanted edges, so anti-aliasing shows).
std::vector<uint8_t> MovingSquareMovie(int frames, double fps = 12);

// BGRA pixels (straight alpha) encoded by WIC into `container` with pixel `format`;
// empty when WIC refuses. COM must be running on the thread.
std::vector<uint8_t> Encode(const GUID& container, const GUID& format, int w, int h,
                            const std::vector<uint32_t>& bgra);

// A 100x100 stage covered by one DefineBitsJPEG2 image of that size.
std::vector<uint8_t> JpegMovie(const std::vector<uint8_t>& jpeg);

// A file in the temp folder, deleted with the object.
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes, const wchar_t* ext = L".swf");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::wstring& Path() const { return FPath; }

 private:
  std::wstring FPath;
};

// Dispatches messages until `done` holds or `ms` have passed; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, DWORD ms);
void PumpFor(DWORD ms);

// A form with one control; records every ready state and whether it came inside SetMovie.
struct FlashForm : ui::TForm {
  explicit FlashForm(int width = 100, int height = 100);
  void Load(const std::wstring& movie);
  TSWFlash* flash;
  std::vector<int> states;
  std::vector<bool> duringSet;  // per state: reported before SetMovie returned
  bool setting = false;
};

uint32_t Pixel(TSWFlash& f, int x, int y);
std::vector<uint32_t> Pixels(TSWFlash& f);

}  // namespace fixtures
