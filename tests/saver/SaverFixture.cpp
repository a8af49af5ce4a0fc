// Fixtures of the screen saver tests.
#include "SaverFixture.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "SWFWriter.h"

namespace saver_test {

namespace {

// 200 * 20 by 150 * 20 twips, at twenty twips to a pixel, gives a 200 by 150 pixel stage with a 20
// pixel square. The first frame places shape 1 at depth 1, and later frames move it, so each frame
// shifts the square 100 twips right.
std::vector<uint8_t> Movie(int frames) {
  using namespace swfw;
  SWFWriter m(8, 200 * 20, 150 * 20, 12);
  m.setBackground(20, 30, 60);
  ShapeBuilder sq(3);
  sq.rect(0, 0, 400, 400, sq.addFill(Fill::Solid({250, 200, 40, 255})));
  m.tag(sq.tagCode(), sq.defineShapeBody(1, Rect(0, 400, 0, 400)));
  for (int i = 0; i < frames; ++i) {
    Bytes mx = Matrix(1, 0, 0, 1, i * 100, 200);
    m.placeObject2(1, i == 0 ? 1 : -1, &mx, nullptr, -1, i != 0);
    m.showFrame();
  }
  m.end();
  return m.finish(false);
}

}  // namespace

// The static serial and the process id give each fixture a key of its own, for example
// VeldrinSaverTest_<pid>_1 and then _2 within one process.
SettingsTest::SettingsTest() {
  static int serial = 0;
  Place.Key = L"Software\\VeldrinSaverTest_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
              std::to_wstring(++serial);
  Place.Section = L"Veldrin";
}

// Failures here are ignored, and removal takes an error_code, so a file that is already gone does
// not throw from the destructor.
SettingsTest::~SettingsTest() {
  RegDeleteTreeW(HKEY_CURRENT_USER, Place.Key.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, Place.Key.c_str());
  std::error_code ec;
  for (const auto& f : FFiles) std::filesystem::remove(std::filesystem::path(f), ec);
}

void SettingsTest::SetFlag(const std::wstring& ident, bool value) {
  OpenSaverSettings(Place).Ini->WriteInteger(Place.Section, ident, value ? 1 : 0);
}

void SettingsTest::SetString(const std::wstring& ident, const std::wstring& value) {
  OpenSaverSettings(Place).Ini->WriteString(Place.Section, ident, value);
}

bool SettingsTest::HasValue(const std::wstring& ident) const {
  return OpenSaverSettings(Place).Ini->ValueExists(Place.Section, ident);
}

// The default of -1 tells a missing value apart from a stored 0 or 1.
int SettingsTest::ReadInt(const std::wstring& ident) const {
  return OpenSaverSettings(Place).Ini->ReadInteger(Place.Section, ident, -1);
}

// GetTempPathW returns the folder with a trailing backslash, so the name is appended directly. The
// same name twice in one process overwrites the file, and each path is recorded for removal in the
// destructor.
std::wstring SettingsTest::WriteMovie(const std::wstring& name, int frames) {
  wchar_t tmp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, tmp);
  std::wstring path =
      std::wstring(tmp) + L"saver_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
  std::vector<uint8_t> bytes = Movie(frames);
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  FFiles.push_back(path);
  return path;
}

}  // namespace saver_test
