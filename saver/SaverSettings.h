// Where the screen saver keeps its options and finds its movie: the settings root of the
// suite, or another registry key when a test points the windows elsewhere.
#pragma once

#include <memory>
#include <string>

#include "Init.h"

// An empty Key means the suite's own settings root (OpenSettings, section AppProductName).
struct TSaverSettingsPlace {
  std::wstring Key{};      // below HKEY_CURRENT_USER
  std::wstring Section{};  // subkey of Key holding the values
};

// The four options of the settings dialog; every one defaults to on.
struct TSaverOptions {
  bool MouseDownClose = true;
  bool MouseMoveClose = true;
  bool KeyDownClose = true;
  bool HideCursor = true;
};

// An open accessor together with the section its values live in.
struct TSaverSettings {
  std::unique_ptr<vd::TRegIniFile> Ini;
  std::wstring Section;
};

TSaverSettings OpenSaverSettings(const TSaverSettingsPlace& place);

TSaverOptions ReadSaverOptions(const TSaverSettingsPlace& place);
// Writes "MouseDownClose", "MouseMoveClose", "KeyDownClose", "HideCursor" in that order.
void WriteSaverOptions(const TSaverSettingsPlace& place, const TSaverOptions& options);

// The movie path stored under `ident`; "http://" (the control's unload) when it is empty or
// names no existing file.
std::wstring ReadSaverMovie(const TSaverSettingsPlace& place, const std::wstring& ident);
