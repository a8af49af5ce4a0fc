// File-name arithmetic of the conversion page: extensions, folder parts and where the
// output of a conversion goes.
#pragma once

#include <string>

namespace kovalt {

// The text from the last dot after the last backslash or colon ("" without one).
std::wstring ExtractFileExt(const std::wstring& FileName);
// The name with its extension replaced (or Ext appended when it has none).
std::wstring ChangeFileExt(const std::wstring& FileName, const std::wstring& Ext);
// The name up to and including its last backslash or colon.
std::wstring ExtractFilePath(const std::wstring& FileName);

// The output name of one source. Ext is ".swf" or ".exe". Unless ConvToOrig is set or
// Folder is empty, the first occurrence of the source's folder part (case-sensitive) in
// the output name is replaced by Folder as it stands, so a folder typed without a
// trailing backslash runs into the file name.
std::wstring ConversionOutputName(const std::wstring& Src, const std::wstring& Ext, bool ConvToOrig,
                                  const std::wstring& Folder);

// Whether two names spell the same path, ignoring letter case.
bool SameFileName(const std::wstring& A, const std::wstring& B);

}  // namespace kovalt
