// Fixtures for the component tests: a scratch folder, a report list view in a
// hidden window, and byte-level file access.
#pragma once
#include "TempDir.h"

#include <windows.h>

#include <string>
#include <vector>

namespace vd::test {

using vdtest::TempDir;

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
