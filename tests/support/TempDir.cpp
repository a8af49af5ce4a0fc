// Scratch folders for the Windows tests.
#include "TempDir.h"

#include <windows.h>

#include <stdexcept>

namespace vdtest {

namespace {

void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW((dir + L"*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path + L"\\");
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

}  // namespace

TempDir::TempDir() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  static int serial = 0;
  path_ = std::wstring(base) + L"vdt" + std::to_wstring(GetCurrentProcessId()) + L"_" +
          std::to_wstring(++serial) + L"\\";
  if (!CreateDirectoryW(path_.c_str(), nullptr))
    throw std::runtime_error("cannot create a scratch folder");
}

TempDir::~TempDir() { RemoveTree(path_); }

}  // namespace vdtest
