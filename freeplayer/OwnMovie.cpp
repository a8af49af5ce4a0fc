// Projector self-play: taking the attached movie out of the running executable.
#include "OwnMovie.h"

#include <windows.h>

#include "platform/File.h"
#include "swf/SWFFile.h"
#include "ui/Text.h"

namespace vd {

namespace {

// FormatMessageW allocates the text itself, which is why the pointer-to-pointer cast is needed and
// why LocalFree releases it. The trailing line break of system messages is trimmed so the text can
// end a longer sentence. An unknown code gives an empty message.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text ? text : L"";
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
  return ui::WideToUtf8(message);
}

// The temporary copy: created empty by the system, removed when the operation ends.
class TTempCopy {
 public:
  explicit TTempCopy(const std::wstring& folder) {
    wchar_t name[MAX_PATH] = {};
    // With 0 as the unique number, GetTempFileNameW creates the empty file itself, so the name is
    // reserved before the copy. Only the first three characters of the prefix are used.
    if (!GetTempFileNameW(folder.c_str(), L"SWFProjector", 0, name))
      throw EVeldrinError("Cannot create a temporary file in " + ui::WideToUtf8(folder) + ": " +
                          SystemMessage(GetLastError()));
    FPath = name;
  }
  ~TTempCopy() { DeleteFileW(FPath.c_str()); }
  TTempCopy(const TTempCopy&) = delete;
  TTempCopy& operator=(const TTempCopy&) = delete;
  const std::wstring& Path() const { return FPath; }

 private:
  std::wstring FPath;
};

}  // namespace

std::wstring OwnMovieName(const std::wstring& OwnExe) {
  return vd::Path(OwnExe).replace_extension(L".swf.tmp").wstring();
}

TOwnMovie ExtractOwnMovie(const std::wstring& OwnExe, const std::wstring& TempFolder) {
  TOwnMovie result;
  result.Movie = OwnMovieName(OwnExe);
  TTempCopy copy(TempFolder);
  // CopyFileW must overwrite, because the temporary file already exists. The copy's destructor
  // deletes it on every way out, including when CopyFileW or ExtractSWFFromEXE throws.
  if (!CopyFileW(OwnExe.c_str(), copy.Path().c_str(), FALSE))
    throw EVeldrinError("Cannot copy " + ui::WideToUtf8(OwnExe) + ": " + SystemMessage(GetLastError()));
  bool written = false;
  ExtractSWFFromEXE(copy.Path(), result.Movie, &written);
  result.ProjectorMode = written;
  return result;
}

std::wstring RunningExeName() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) throw EVeldrinError("Cannot get the program's file name: " + SystemMessage(GetLastError()));
    // When the path is cut short, GetModuleFileNameW returns the full buffer size. Only a count
    // below the size proves the path fit; otherwise the buffer doubles (260, 520, 1040, ...) and
    // the call is repeated.
    if (n < name.size()) {
      name.resize(n);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace vd
