// A scratch registry key under HKEY_CURRENT_USER\Software for one test, deleted with all it
// holds afterwards, and small readers of what landed in it.
#pragma once

#include <windows.h>

#include <string>

namespace vd::test {

class ScratchKey {
 public:
  // Software\<Prefix><process id>; `Name` is the part below Software (an options section).
  explicit ScratchKey(const std::wstring& Prefix)
      : name_(Prefix + std::to_wstring(GetCurrentProcessId())) {
    Delete();
  }
  ~ScratchKey() { Delete(); }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  const std::wstring& Name() const { return name_; }
  std::wstring Path() const { return L"Software\\" + name_; }
  bool Exists() const {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Path().c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
      return false;
    RegCloseKey(h);
    return true;
  }

 private:
  void Delete() const { RegDeleteTreeW(HKEY_CURRENT_USER, Path().c_str()); }
  std::wstring name_;
};

struct RegValue {
  bool found = false;
  DWORD type = REG_NONE;
  DWORD dword = 0;
  std::wstring text{};
};

// The value `Name` ("" for the default value) of HKEY_CURRENT_USER\Key.
inline RegValue ReadValue(const std::wstring& Key, const std::wstring& Name) {
  RegValue v;
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return v;
  BYTE data[2048] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  if (RegQueryValueExW(h, Name.empty() ? nullptr : Name.c_str(), nullptr, &v.type, data, &size) ==
      ERROR_SUCCESS) {
    v.found = true;
    if (v.type == REG_DWORD) v.dword = *reinterpret_cast<DWORD*>(data);
    if (v.type == REG_SZ) v.text = reinterpret_cast<wchar_t*>(data);
  }
  RegCloseKey(h);
  return v;
}

// True when written.
inline bool WriteDword(const std::wstring& Key, const std::wstring& Name, DWORD value) {
  return ERROR_SUCCESS == RegSetKeyValueW(HKEY_CURRENT_USER, Key.c_str(), Name.c_str(), REG_DWORD,
                                          &value, sizeof value);
}

inline bool WriteText(const std::wstring& Key, const std::wstring& Name,
                      const std::wstring& value) {
  return ERROR_SUCCESS ==
         RegSetKeyValueW(HKEY_CURRENT_USER, Key.c_str(), Name.empty() ? nullptr : Name.c_str(),
                         REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace vd::test
