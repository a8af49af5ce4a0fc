// The ".swf" file association.
#include "Association.h"

#include <shlobj.h>

#include <vector>

#include "components/ui/Text.h"
#include "platform/Error.h"

namespace vd {

namespace {

// It builds the system reason as SystemReason does; the message, in Chinese, says the key cannot
// be written and appends the reason only when there is one.
[[noreturn]] void WriteError(const std::wstring& key, LONG rc) {
  wchar_t* msg = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(rc), 0, reinterpret_cast<wchar_t*>(&msg), 0, nullptr);
  std::wstring reason = msg ? msg : L"";
  if (msg) LocalFree(msg);
  while (!reason.empty() &&
         (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' '))
    reason.pop_back();
  std::wstring text = L"无法写入注册表项 " + key + L"。";
  if (!reason.empty()) text += L" " + reason;
  throw EVeldrinError(ui::WideToUtf8(text));
}

// Creates Classes\SubKey when missing and sets its default value.
void SetDefaultValue(HKEY classes, const std::wstring& classesName, const std::wstring& subKey,
                     const std::wstring& value) {
  HKEY key = nullptr;
  // RegCreateKeyExW opens the key when it exists and creates it otherwise, so writing an
  // association again overwrites the values in place.
  LONG rc = RegCreateKeyExW(classes, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr);
  if (rc != ERROR_SUCCESS) WriteError(classesName + L"\\" + subKey, rc);
  // A null value name writes the key's default value. The size counts bytes including the
  // terminating null: "ShockwaveFlash.ShockwaveFlash" is 29 characters, so 60 bytes.
  rc = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      DWORD((value.size() + 1) * sizeof(wchar_t)));
  // The key is closed before the result is checked, so a failed write does not leak the handle.
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) WriteError(classesName + L"\\" + subKey, rc);
}

std::wstring ModulePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    // When n equals the buffer size, the path was cut short, so the buffer doubles (260, 520, ...)
    // until the path fits.
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) throw EVeldrinError("GetModuleFileName failed");
    if (n < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

void WriteSWFAssociation(HKEY Classes, const std::wstring& ClassesName,
                         const std::wstring& ExePath) {
  const std::wstring progId = L"ShockwaveFlash.ShockwaveFlash";
  SetDefaultValue(Classes, ClassesName, L".swf", progId);
  SetDefaultValue(Classes, ClassesName, progId, L"Shockwave Flash Object");
  // ",0" selects the first icon resource of the program file.
  SetDefaultValue(Classes, ClassesName, progId + L"\\DefaultIcon", ExePath + L",0");
  // The program path is quoted: unquoted, a folder with a space in its name would split
  // it, and the movie would no longer be the program's first argument.
  SetDefaultValue(Classes, ClassesName, progId + L"\\Shell\\Open\\Command",
                  L"\"" + ExePath + L"\" \"%1\"");
}

void AssociateSWF(const std::wstring& ClassesKey) {
  const std::wstring name = L"HKEY_CURRENT_USER\\" + ClassesKey;
  HKEY classes = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, ClassesKey.c_str(), 0, nullptr, 0,
                            KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &classes, nullptr);
  // `name` serves only for messages; the key itself is opened relative to HKEY_CURRENT_USER.
  if (rc != ERROR_SUCCESS) WriteError(name, rc);
  try {
    WriteSWFAssociation(classes, name, ModulePath());
  } catch (...) {
    RegCloseKey(classes);
    throw;
  }
  RegCloseKey(classes);
  // The shell is told only after all four values have been written.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace vd
