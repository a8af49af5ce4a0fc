// Text of the HTML playlist page.
#include "HtmlPlaylist.h"

#include <windows.h>

namespace kovalt {

const wchar_t* const HTMLPlaylistTemplate =
    LR"html(<html><head><title>Veldrin HTML Playlist</title><meta http-equiv="Content-Type" content="text/html; charset=gb2312"><style type="text/css"><!-- p { font-family: "Tahoma"; font-size: 10pt}.para { color: #FF9900}--></style></head><body bgcolor="#000000" text="#FFFFFF" link="#FF9900" vlink="#FF0000" alink="#FF9900"><h1><font face="Times New Roman" color="#0099FF">Veldrin HTML Playlist</font></h1><p><span class="para">##</span> flash movie(s) in playlist. Right-click<a href="#">here</a>to save HTML playlist.</p><hr noshade><h4 class="para"><font face="Arial">Playlist files:</font></h4><p>)html";

namespace {

void ReplaceAll(std::wstring& s, const std::wstring& from, const std::wstring& to) {
  // Searching resumes after the inserted text, so a replacement is never scanned again. A page
  // path that itself contains "#" therefore cannot loop or be replaced twice.
  for (size_t at = s.find(from); at != std::wstring::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// One code point (one or two UTF-16 units) in the ANSI code page, or empty when the code
// page has no byte sequence for it.
std::string AnsiOf(const wchar_t* p, int units) {
  char buf[8];
  BOOL lossy = FALSE;
  // WC_NO_BEST_FIT_CHARS together with the lossy flag refuses look-alike substitutes. A character
  // with no exact byte sequence then yields empty, and the caller writes a numeric reference
  // instead.
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, p, units, buf, sizeof buf, nullptr, &lossy);
  if (n <= 0 || lossy) return {};
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

std::wstring HTMLEscape(const std::wstring& Text) {
  std::wstring out;
  out.reserve(Text.size());
  for (wchar_t c : Text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::wstring BuildHTMLPlaylist(const std::wstring& F, const std::vector<std::wstring>& FileNames) {
  std::wstring line1 = HTMLPlaylistTemplate;
  // The count goes in before the path. If the order were swapped, a page path containing "##"
  // would have that text turned into the count.
  ReplaceAll(line1, L"##", std::to_wstring(FileNames.size()));
  ReplaceAll(line1, L"\"#\"", L"\"" + F + L"\"");
  std::wstring page = line1 + L"\r\n";
  // Each entry name is escaped and ends its own CR LF line.
  for (const std::wstring& name : FileNames) page += L"&nbsp&nbsp&nbsp&nbsp" + HTMLEscape(name) + L"<br>\r\n";
  page += L"</p></body></html>\r\n";
  return page;
}

std::string HTMLToAnsi(const std::wstring& Text) {
  std::string out;
  out.reserve(Text.size() * 2);
  for (size_t i = 0; i < Text.size();) {
    // A surrogate pair is taken as one code point of two units. A high surrogate that is not
    // followed by a low one is handled as a single unit.
    int units = IS_HIGH_SURROGATE(Text[i]) && i + 1 < Text.size() && IS_LOW_SURROGATE(Text[i + 1]) ? 2 : 1;
    // ASCII is copied as is, without asking the code page.
    if (Text[i] < 0x80) {
      out += static_cast<char>(Text[i]);
    } else if (std::string a = AnsiOf(&Text[i], units); !a.empty()) {
      out += a;
    } else {
      // For example, U+4E2D in a code page without it becomes "&#20013;". The pair D83D DE00 gives
      // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written "&#128512;".
      unsigned cp = units == 2 ? 0x10000u + ((Text[i] - 0xD800u) << 10) + (Text[i + 1] - 0xDC00u) : Text[i];
      out += "&#" + std::to_string(cp) + ";";
    }
    i += static_cast<size_t>(units);
  }
  return out;
}

}  // namespace kovalt
