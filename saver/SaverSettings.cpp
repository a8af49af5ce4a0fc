// The screen saver's registry values.
#include "SaverSettings.h"

#include <windows.h>

// An empty Key opens the suite's own settings with vd::AppProductName as the section. Any other
// Key opens a TRegIniFile on HKEY_CURRENT_USER\Key and uses the place's Section. The returned
// struct owns the accessor, so each reader and writer below opens its own accessor and releases it
// when it returns.
TSaverSettings OpenSaverSettings(const TSaverSettingsPlace& place) {
  if (place.Key.empty()) return {vd::OpenSettings(), vd::AppProductName};
  return {std::make_unique<vd::TRegIniFile>(HKEY_CURRENT_USER, place.Key), place.Section};
}

TSaverOptions ReadSaverOptions(const TSaverSettingsPlace& place) {
  TSaverSettings s = OpenSaverSettings(place);
  TSaverOptions o;
  // A missing value reads as true, the same as the TSaverOptions defaults, so a fresh install has
  // every option on.
  o.MouseDownClose = s.Ini->ReadBool(s.Section, L"MouseDownClose", true);
  o.MouseMoveClose = s.Ini->ReadBool(s.Section, L"MouseMoveClose", true);
  o.KeyDownClose = s.Ini->ReadBool(s.Section, L"KeyDownClose", true);
  o.HideCursor = s.Ini->ReadBool(s.Section, L"HideCursor", true);
  return o;
}

void WriteSaverOptions(const TSaverSettingsPlace& place, const TSaverOptions& options) {
  TSaverSettings s = OpenSaverSettings(place);
  s.Ini->WriteBool(s.Section, L"MouseDownClose", options.MouseDownClose);
  s.Ini->WriteBool(s.Section, L"MouseMoveClose", options.MouseMoveClose);
  s.Ini->WriteBool(s.Section, L"KeyDownClose", options.KeyDownClose);
  s.Ini->WriteBool(s.Section, L"HideCursor", options.HideCursor);
}

std::wstring ReadSaverMovie(const TSaverSettingsPlace& place, const std::wstring& ident) {
  TSaverSettings s = OpenSaverSettings(place);
  std::wstring path = s.Ini->ReadString(s.Section, ident, L"");
  if (!path.empty()) {
    DWORD attr = GetFileAttributesW(path.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) return path;
  }
  return L"http://";
}
