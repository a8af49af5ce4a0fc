// The settings root: where the running program lies, what its version block says, and
// the one way every feature reads and writes HKEY_CURRENT_USER\Software\<product>.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

namespace vd {

// Folder of the running executable, always with a trailing backslash.
extern const std::wstring& AppDir;
// FileVersion of the executable's version block ("1.0.0.0" without one).
extern const std::wstring& AppVersion;
// ProductName of the version block: the settings section ("" without one).
extern const std::wstring& AppProductName;

// Sets the three globals. Runs once at start-up, before any form and any setting is read;
// the programs call it first thing in wWinMain.
void InitSettingsRoot();

// Reads the running executable's version block. Version and ProductName are only assigned
// when found; a missing block sets Version to "1.0.0.0".
void ReadVersionInfo(std::wstring& version, std::wstring& productName);
// The same for any executable (tests read other files through it).
void ReadVersionInfoFrom(const std::wstring& exePath, std::wstring& version,
                         std::wstring& productName);

// An INI-style accessor on a registry key: sections are subkeys opened for each single
// read or write and closed again; reading never creates anything. Failures other than a
// missing key or value throw EVeldrinError.
class TRegIniFile {
 public:
  TRegIniFile(HKEY root, const std::wstring& key);
  ~TRegIniFile();
  TRegIniFile(const TRegIniFile&) = delete;
  TRegIniFile& operator=(const TRegIniFile&) = delete;

  // REG_DWORD, or a string parsed as a decimal integer; unparsable text gives `def`.
  int ReadInteger(const std::wstring& section, const std::wstring& ident, int def) const;
  // REG_DWORD, unless the value already exists as a string: then decimal text.
  void WriteInteger(const std::wstring& section, const std::wstring& ident, int value);
  bool ReadBool(const std::wstring& section, const std::wstring& ident, bool def) const;
  // The string "1" or "0".
  void WriteBool(const std::wstring& section, const std::wstring& ident, bool value);
  std::wstring ReadString(const std::wstring& section, const std::wstring& ident,
                          const std::wstring& def) const;
  void WriteString(const std::wstring& section, const std::wstring& ident,
                   const std::wstring& value);
  bool ValueExists(const std::wstring& section, const std::wstring& ident) const;
  void DeleteKey(const std::wstring& section, const std::wstring& ident);

 private:
  HKEY key_ = nullptr;
  std::wstring path_;
};

// A new accessor on HKEY_CURRENT_USER\Software (created when missing); use it with the
// section AppProductName and free it at once.
std::unique_ptr<TRegIniFile> OpenSettings();

}  // namespace vd
