// Text conversions and hint splitting.
#include "ui/Text.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>

namespace ui {

std::wstring Utf8ToWide(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string WideToUtf8(std::wstring_view s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::wstring FormatW(const wchar_t* fmt, ...) {
  std::wstring out(256, L'\0');
  for (;;) {
    va_list args;
    va_start(args, fmt);
    int n = std::vswprintf(out.data(), out.size(), fmt, args);
    va_end(args);
    if (n >= 0 && static_cast<size_t>(n) < out.size()) {
      out.resize(static_cast<size_t>(n));
      return out;
    }
    // vswprintf reports truncation only as failure, so grow until it fits.
    if (out.size() > (1u << 20)) return {};
    out.resize(out.size() * 2);
  }
}

std::wstring GetShortHint(const std::wstring& hint) {
  auto bar = hint.find(L'|');
  return bar == std::wstring::npos ? hint : hint.substr(0, bar);
}

std::wstring GetLongHint(const std::wstring& hint) {
  auto bar = hint.find(L'|');
  return bar == std::wstring::npos ? hint : hint.substr(bar + 1);
}

}  // namespace ui
