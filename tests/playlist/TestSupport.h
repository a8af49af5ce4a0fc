// Fixtures for the component tests: a scratch folder, a report list view in a
// hidden window, and byte-level file access.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vd::test {

// A fresh folder under the temporary folder, removed with its contents afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::wstring& Path() const { return path_; }  // with a trailing backslash
  std::wstring operator/(const std::wstring& name) const { return path_ + name; }

 private:
  std::wstring path_;
};

// A hidden top-level window holding a report-style list view.
class ListViewWindow {
 public:
  ListViewWindow();
  ~ListViewWindow();
  HWND List() const { return list_; }

 private:
  HWND frame_ = nullptr, list_ = nullptr;
};

void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
bool Exists(const std::wstring& path);
void MakeDir(const std::wstring& path);

}  // namespace vd::test
