// Text conversions at the boundary between the portable core (UTF-8) and Win32 (UTF-16).
#pragma once

#include <string>
#include <string_view>

namespace ui {

std::wstring Utf8ToWide(std::string_view s);
std::string WideToUtf8(std::wstring_view s);

// printf-style formatting into a wide string; the suite's message texts are built this way.
std::wstring FormatW(const wchar_t* fmt, ...);

// "short|long" hints: the short part for tool tips, the long part for status bars.
std::wstring GetShortHint(const std::wstring& hint);
std::wstring GetLongHint(const std::wstring& hint);

}  // namespace ui
