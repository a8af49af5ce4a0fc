// Output names of the conversion page.
#include "ConvertNames.h"

#include <windows.h>

namespace kovalt {
namespace {

// Only a backslash or a colon counts as a delimiter. A forward slash does not.
size_t LastDelimiter(const std::wstring& s) { return s.find_last_of(L"\\:"); }

size_t ExtStart(const std::wstring& s) {
  size_t dot = s.rfind(L'.');
  if (dot == std::wstring::npos) return std::wstring::npos;
  size_t delim = LastDelimiter(s);
  // A dot before the last delimiter belongs to a folder name. For example, "C:\a.b\movie" has no
  // extension, so ChangeFileExt gives "C:\a.b\movie.swf".
  if (delim != std::wstring::npos && dot < delim) return std::wstring::npos;
  return dot;
}

}  // namespace

std::wstring ExtractFileExt(const std::wstring& FileName) {
  size_t dot = ExtStart(FileName);
  return dot == std::wstring::npos ? std::wstring() : FileName.substr(dot);
}

std::wstring ChangeFileExt(const std::wstring& FileName, const std::wstring& Ext) {
  size_t dot = ExtStart(FileName);
  return (dot == std::wstring::npos ? FileName : FileName.substr(0, dot)) + Ext;
}

std::wstring ExtractFilePath(const std::wstring& FileName) {
  size_t delim = LastDelimiter(FileName);
  // The result keeps the trailing delimiter. For example, "C:\in\a.exe" gives "C:\in\".
  return delim == std::wstring::npos ? std::wstring() : FileName.substr(0, delim + 1);
}

std::wstring ConversionOutputName(const std::wstring& Src, const std::wstring& Ext, bool ConvToOrig,
                                  const std::wstring& Folder) {
  std::wstring out = ChangeFileExt(Src, Ext);
  if (ConvToOrig || Folder.empty()) return out;
  const std::wstring dir = ExtractFilePath(Src);
  // A bare name with no folder part gets Folder in front. For example, "a.exe" with ".swf" and
  // "D:\out\" gives "D:\out\a.swf".
  if (dir.empty()) return Folder + out;
  size_t at = out.find(dir);
  // For example, "C:\in\a.exe" with Folder "D:\out\" gives "C:\in\a.swf" and then "D:\out\a.swf".
  if (at != std::wstring::npos) out.replace(at, dir.size(), Folder);
  return out;
}

bool SameFileName(const std::wstring& A, const std::wstring& B) {
  // Compares character by character, ignoring case, with no path normalising. So "C:\x\..\a" and
  // "C:\a" count as different.
  return CompareStringOrdinal(A.c_str(), static_cast<int>(A.size()), B.c_str(), static_cast<int>(B.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace kovalt
