// A fresh folder under the Windows temporary folder for one test, removed with everything
// in it (read-only files included) when the test ends.
#pragma once
#include <string>

namespace vdtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::wstring& Path() const { return path_; }  // with a trailing backslash
  std::wstring operator/(const std::wstring& name) const { return path_ + name; }

 private:
  std::wstring path_;
};

}  // namespace vdtest
