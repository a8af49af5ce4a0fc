// The URL rules of LoadHost.h and the URL-encoded variable format.
#include <algorithm>
#include <cctype>

#include "flash/LoadHost.h"

namespace flash {

namespace {

int hexDigit(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(),
                    [](char a, char b) { return a == std::tolower((unsigned char)b); });
}

// Percent escapes decoded; false for a broken escape or an escaped NUL.
bool percentDecode(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
    out += (char)(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Windows names that open devices wherever they appear ("con", "nul.txt", "COM1").
bool deviceName(std::string_view part) {
  std::string base(part.substr(0, part.find('.')));
  while (!base.empty() && (base.back() == ' ')) base.pop_back();
  for (char& c : base) c = (char)std::tolower((unsigned char)c);
  static const char* const kNames[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (const char* n : kNames)
    if (base == n) return true;
  return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
         base[3] >= '0' && base[3] <= '9';
}

LoadTarget rejected(std::string why) {
  LoadTarget t;
  t.why = std::move(why);
  return t;
}

// `path` decoded, '\' read as '/'. Returns the '/'-joined parts, or a rejection.
LoadTarget relativePath(const std::string& path) {
  if (path.empty()) return rejected("empty path");
  if (path[0] == '/') return rejected("absolute or network path");
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return rejected("path leaves the movie's folder");
      parts.pop_back();
      continue;
    }
    for (unsigned char c : part)
      if (c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
        return rejected("character not allowed in a path");
    if (deviceName(part)) return rejected("device name");
    // Windows drops trailing dots and spaces: "..." or ".. " would climb.
    if (part.find_first_not_of(". ") == std::string::npos) return rejected("path leaves the movie's folder");
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return rejected("no file named");
  LoadTarget t;
  t.kind = LoadTarget::Kind::File;
  for (size_t i = 0; i < parts.size(); ++i) t.location += (i ? "/" : "") + parts[i];
  return t;
}

}  // namespace

LoadTarget classifyLoadUrl(std::string_view url) {
  if (url.size() > 4096) return rejected("URL too long");
  if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")) {
    for (unsigned char c : url)
      if (c < 0x21 || c == 0x7F) return rejected("control character or space in URL");
    LoadTarget t;
    t.kind = LoadTarget::Kind::Http;
    t.location = std::string(url);
    return t;
  }
  // The query and fragment name no part of a file.
  std::string_view pathPart = url.substr(0, url.find_first_of("?#"));
  std::string decoded;
  if (startsWithNoCase(pathPart, "file:")) {
    std::string_view rest = pathPart.substr(5);
    if (rest.substr(0, 2) != "//") return rejected("malformed file URL");
    rest.remove_prefix(2);
    if (startsWithNoCase(rest, "localhost/")) rest.remove_prefix(9);
    if (rest.empty() || rest[0] != '/') return rejected("file URL on another machine");
    if (!percentDecode(rest, decoded)) return rejected("malformed escape in URL");
    std::replace(decoded.begin(), decoded.end(), '\\', '/');
    // "/C:/dir/x" names a drive; "//server" a share.
    if (decoded.size() >= 3 && decoded[0] == '/' && std::isalpha((unsigned char)decoded[1]) &&
        decoded[2] == ':')
      decoded.erase(0, 1);
    if (decoded.rfind("//", 0) == 0) return rejected("file URL on another machine");
    for (unsigned char c : decoded)
      if (c < 0x20) return rejected("character not allowed in a path");
    LoadTarget t;
    t.kind = LoadTarget::Kind::FileUrl;
    t.location = decoded;
    return t;
  }
  // Any other scheme, and drive letters ("C:"), have a colon before the first separator;
  // relative paths have no colon at all.
  if (!percentDecode(pathPart, decoded)) return rejected("malformed escape in URL");
  std::replace(decoded.begin(), decoded.end(), '\\', '/');
  if (decoded.find(':') != std::string::npos) return rejected("scheme or drive not allowed");
  return relativePath(decoded);
}

std::vector<std::pair<std::string, std::string>> decodeUrlVariables(std::string_view text) {
  auto unescape = [](std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') {
        out += ' ';
      } else if (s[i] != '%') {
        out += s[i];
      } else {
        // A broken escape loses the percent sign and what was read of it.
        if (i + 1 >= s.size()) break;
        if (hexDigit(s[i + 1]) < 0) {
          ++i;
          continue;
        }
        if (i + 2 >= s.size()) break;
        if (hexDigit(s[i + 2]) >= 0) {
          char c = (char)(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
          if (c == 0) break;  // an escaped NUL ends the text
          out += c;
        }
        i += 2;
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    size_t eq = part.find('=');
    if (eq == std::string_view::npos)
      out.emplace_back(unescape(part), std::string());
    else
      out.emplace_back(unescape(part.substr(0, eq)), unescape(part.substr(eq + 1)));
  }
  return out;
}

}  // namespace flash
