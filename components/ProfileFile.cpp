// Code-page conversion and crash-safe profile-file edits.
#include "ProfileFile.h"

#include <windows.h>

#include <vector>

#include "platform/Error.h"

namespace vd {
namespace {

std::string Narrow(UINT codePage, std::wstring_view text, bool* lossy) {
  if (text.empty()) return {};
  BOOL usedDefault = FALSE;
  const bool flagged = lossy != nullptr;
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, flagged ? &usedDefault : nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, flagged ? &usedDefault : nullptr);
  if (lossy) *lossy = usedDefault != FALSE;
  return out;
}

std::string Narrow(std::wstring_view text, bool* lossy) { return Narrow(CP_ACP, text, lossy); }

void FlushToDisk(const std::wstring& name) {
  HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;  // the rename below reports a file we cannot reach
  FlushFileBuffers(h);
  CloseHandle(h);
}

}  // namespace

std::string ToAnsi(std::wstring_view text) { return Narrow(text, nullptr); }

std::string ToUtf8(std::wstring_view text) { return Narrow(CP_UTF8, text, nullptr); }

std::wstring FromAnsi(std::string_view text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string AnsiFileName(const std::wstring& path) {
  bool lossy = false;
  std::string ansi = Narrow(path, &lossy);
  if (!lossy) return ansi;
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetShortPathNameW(path.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) break;
    if (n < buf.size()) {
      ansi = Narrow(std::wstring_view(buf.data(), n), &lossy);
      if (!lossy) return ansi;
      break;
    }
    buf.resize(n);
  }
  throw EVeldrinError("The file name " + ToUtf8(path) + " cannot be written in the ANSI code page");
}

std::wstring ProgramFolder() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) throw EVeldrinError("Cannot find the program's folder");
    if (n < buf.size()) {
      std::wstring path(buf.data(), n);
      return path.substr(0, path.find_last_of(L"\\/:") + 1);
    }
    buf.resize(buf.size() * 2);
  }
}

TProfileEdit::TProfileEdit(const std::wstring& target)
    : target_(target), side_(target + L".~vdnew") {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // Windows refuses to rename over a read-only file, Wine does not: check it here.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) Fail();
  if (exists) {
    if (!CopyFileW(target.c_str(), side_.c_str(), FALSE)) Fail();
    SetFileAttributesW(side_.c_str(), FILE_ATTRIBUTE_NORMAL);
  } else {
    HANDLE h = CreateFileW(side_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail();
    CloseHandle(h);
  }
  try {
    sideAnsi_ = AnsiFileName(side_);
  } catch (...) {
    DeleteFileW(side_.c_str());
    throw;
  }
}

TProfileEdit::~TProfileEdit() {
  // A leftover copy would only hold half-done changes; the next save overwrites it.
  if (!committed_) DeleteFileW(side_.c_str());
}

void TProfileEdit::Fail() const { throw EVeldrinError("Unable to write to " + ToUtf8(target_)); }

void TProfileEdit::Commit() {
  // The profile functions may cache a file; this call writes the cache out.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, side_.c_str());
  FlushToDisk(side_);
  if (!MoveFileExW(side_.c_str(), target_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    Fail();
  committed_ = true;
}

}  // namespace vd
