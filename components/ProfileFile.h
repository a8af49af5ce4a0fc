// Helpers shared by the components that keep state in files: code-page conversion,
// the program folder, and crash-safe edits of profile (INI) files.
#pragma once

#include <string>
#include <string_view>

namespace vd {

// Text in the ANSI code page (the code page of .vdl files and of the *A functions).
std::string ToAnsi(std::wstring_view text);
std::wstring FromAnsi(std::string_view text);
// UTF-8, the encoding of exception messages.
std::string ToUtf8(std::wstring_view text);

// A spelling of an existing file's (or an existing folder's child's) path that the
// *A functions can open: the path itself when the code page can hold it, else its
// short form. Throws EVeldrinError when neither works.
std::string AnsiFileName(const std::wstring& path);

// The folder of the running executable, with a trailing backslash.
std::wstring ProgramFolder();

// Profile-file changes made on a copy beside the target ("<name>.~vdnew"), which
// replaces the target in one rename on Commit: a crash or a failed write leaves the
// user's file as it was. Other sections of the file are kept because the copy
// starts from the current contents.
class TProfileEdit {
 public:
  explicit TProfileEdit(const std::wstring& target);
  ~TProfileEdit();
  TProfileEdit(const TProfileEdit&) = delete;
  TProfileEdit& operator=(const TProfileEdit&) = delete;

  const std::wstring& WideName() const { return side_; }
  const std::string& AnsiName() const { return sideAnsi_; }
  // Throws "Unable to write to <target>": for a profile write that returned FALSE.
  [[noreturn]] void Fail() const;
  void Commit();

 private:
  std::wstring target_, side_;
  std::string sideAnsi_;
  bool committed_ = false;
};

}  // namespace vd
