// Settings root: program folder, version block and the registry accessor.
#include "Init.h"

#include <cerrno>
#include <cstdint>
#include <cwctype>
#include <cwchar>
#include <vector>

#include "components/ui/Text.h"
#include "platform/Error.h"

namespace vd {

namespace {

// Filled by InitSettingsRoot; until then the exported references read as empty strings.
std::wstring gAppDir, gAppVersion, gAppProductName;

std::string Utf8(const std::wstring& w) { return ui::WideToUtf8(w); }

std::wstring ModulePath() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    // n equal to the buffer size means the path was cut short, so the buffer doubles and the call
    // repeats: 260, 520, 1040 characters and so on.
    if (n < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

// Turns a registry error code into the system's message text and throws it with what in front.
[[noreturn]] void RegistryError(const std::wstring& what, LONG rc) {
  wchar_t* msg = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                     FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, DWORD(rc), 0, reinterpret_cast<wchar_t*>(&msg), 0, nullptr);
  // System messages end in CR LF, stripped below so the exception text stays on one line; a code
  // without a message leaves only what.
  std::wstring reason = msg ? msg : L"";
  if (msg) LocalFree(msg);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r')) reason.pop_back();
  throw EVeldrinError(Utf8(what + L" " + reason));
}

// Opens `section` under `key` for one read; null when it does not exist.
HKEY OpenSection(HKEY key, const std::wstring& section, REGSAM access) {
  // Any failure, not only a missing subkey, yields null, so readers fall back to their defaults.
  HKEY h = nullptr;
  if (RegOpenKeyExW(key, section.c_str(), 0, access, &h) != ERROR_SUCCESS) return nullptr;
  return h;
}

// Closes the handle when the scope ends, including when a later step throws; a null handle is left
// alone.
struct KeyCloser {
  HKEY h;
  ~KeyCloser() {
    if (h) RegCloseKey(h);
  }
};

// Accepts only a whole, optionally signed decimal that fits in 32 bits: "42" and "-7" parse, while
// "", "4x" and "3000000000" are rejected and leave out unchanged.
bool ParseDecimal(const std::wstring& s, int& out) {
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  errno = 0;
  long long v = std::wcstoll(s.c_str(), &end, 10);
  if (errno || !end || *end || v < INT32_MIN || v > INT32_MAX) return false;
  // wcstoll skips leading blanks; a plain integer text has none.
  if (std::iswspace(s[0])) return false;
  out = int(v);
  return true;
}

}  // namespace

// Read-only aliases of the globals, so values set later by InitSettingsRoot show through them.
const std::wstring& AppDir = gAppDir;
const std::wstring& AppVersion = gAppVersion;
const std::wstring& AppProductName = gAppProductName;

void ReadVersionInfoFrom(const std::wstring& exePath, std::wstring& version,
                         std::wstring& productName) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(exePath.c_str(), &handle);
  // Each failure path assigns only the version fallback; productName keeps whatever the caller
  // passed in.
  if (size == 0) {
    version = L"1.0.0.0";
    return;
  }
  std::vector<uint8_t> info(size);
  if (!GetFileVersionInfoW(exePath.c_str(), 0, size, info.data())) {
    version = L"1.0.0.0";
    return;
  }
  struct LangCodePage {
    WORD lang, codePage;
  }* trans = nullptr;
  UINT len = 0;
  // Without a translation table the string table cannot be named: treated as no block.
  if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&trans), &len) ||
      len < sizeof(LangCodePage)) {
    version = L"1.0.0.0";
    return;
  }
  wchar_t t[16];
  // Names the string table by the first translation entry as eight hex digits, language then code
  // page: 0x0409 and 0x04B0 give "040904b0".
  swprintf(t, 16, L"%.4x%.4x", trans->lang, trans->codePage);
  auto query = [&](const wchar_t* name, std::wstring& out) {
    std::wstring sub = std::wstring(L"\\StringFileInfo\\") + t + L"\\" + name;
    wchar_t* value = nullptr;
    UINT n = 0;
    // n counts characters and may include the terminating null, which is dropped; a missing string
    // leaves out untouched, so a block without FileVersion leaves version as the caller had it.
    if (VerQueryValueW(info.data(), sub.c_str(), reinterpret_cast<void**>(&value), &n) && value)
      out.assign(value, n && value[n - 1] == 0 ? n - 1 : n);
  };
  query(L"FileVersion", version);
  query(L"ProductName", productName);
}

void ReadVersionInfo(std::wstring& version, std::wstring& productName) {
  ReadVersionInfoFrom(ModulePath(), version, productName);
}

void InitSettingsRoot() {
  std::wstring path = ModulePath();
  size_t slash = path.find_last_of(L"\\/");
  // Keeps the trailing separator, so AppDir + name is a full path; with no separator at all the
  // current folder ".\\" is used.
  gAppDir = slash == std::wstring::npos ? L".\\" : path.substr(0, slash + 1);
  ReadVersionInfo(gAppVersion, gAppProductName);
}

TRegIniFile::TRegIniFile(HKEY root, const std::wstring& key) : path_(key) {
  // Creates the key when missing and opens it with full access; failure throws, so a constructed
  // object always holds an open key.
  LONG rc = RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                            nullptr);
  if (rc != ERROR_SUCCESS) RegistryError(L"无法打开注册表项 " + key + L"。", rc);
}

TRegIniFile::~TRegIniFile() {
  if (key_) RegCloseKey(key_);
}

bool TRegIniFile::ValueExists(const std::wstring& section, const std::wstring& ident) const {
  KeyCloser s{OpenSection(key_, section, KEY_READ)};
  // A missing section and a missing value both answer false; the section handle is closed on
  // return.
  return s.h && RegQueryValueExW(s.h, ident.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                    ERROR_SUCCESS;
}

int TRegIniFile::ReadInteger(const std::wstring& section, const std::wstring& ident,
                             int def) const {
  KeyCloser s{OpenSection(key_, section, KEY_READ)};
  if (!s.h) return def;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(s.h, ident.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return def;
  // Only a four-byte REG_DWORD is read directly; a value of another size or type goes on to the
  // string case or the error.
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD v = 0;
    RegQueryValueExW(s.h, ident.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    // DWORDs above INT_MAX come back negative, 0xFFFFFFFF as -1, which matches how WriteInteger
    // stores negatives.
    return int(v);
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    int v = def;
    // ReadString opens the section again; text that is not a plain decimal, including an empty
    // string, gives def.
    return ParseDecimal(ReadString(section, ident, L""), v) ? v : def;
  }
  // Any other type, such as binary data or a wrongly sized DWORD, throws instead of answering def.
  throw EVeldrinError(Utf8(L"注册表值 " + ident + L" 的数据类型无效"));
}

void TRegIniFile::WriteInteger(const std::wstring& section, const std::wstring& ident,
                               int value) {
  DWORD type = 0;
  {
    KeyCloser s{OpenSection(key_, section, KEY_READ)};
    // Only the type is looked at: a value already stored as text gets decimal text, so it stays a
    // string.
    if (s.h && RegQueryValueExW(s.h, ident.c_str(), nullptr, &type, nullptr, nullptr) ==
                   ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      WriteString(section, ident, std::to_wstring(value));
      return;
    }
  }
  // Otherwise the section is created if needed and the value written as REG_DWORD, replacing a
  // value of any other type.
  HKEY h = nullptr;
  LONG rc = RegCreateKeyExW(key_, section.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
  if (rc != ERROR_SUCCESS) RegistryError(L"无法写入注册表项 " + section + L"。", rc);
  KeyCloser s{h};
  // Negatives are stored in two's complement: -1 becomes 0xFFFFFFFF.
  DWORD v = DWORD(value);
  rc = RegSetValueExW(h, ident.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  if (rc != ERROR_SUCCESS) RegistryError(L"无法写入注册表值 " + ident + L"。", rc);
}

bool TRegIniFile::ReadBool(const std::wstring& section, const std::wstring& ident,
                           bool def) const {
  // Goes through ReadInteger, so a DWORD or decimal text counts as true when nonzero; the text
  // "true" is not a decimal and gives def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const std::wstring& section, const std::wstring& ident, bool value) {
  // Written as text even though ReadBool accepts DWORDs; a later WriteInteger on the same ident
  // therefore writes text too.
  WriteString(section, ident, value ? L"1" : L"0");
}

std::wstring TRegIniFile::ReadString(const std::wstring& section, const std::wstring& ident,
                                     const std::wstring& def) const {
  KeyCloser s{OpenSection(key_, section, KEY_READ)};
  if (!s.h) return def;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(s.h, ident.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return def;
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    throw EVeldrinError(Utf8(L"注册表值 " + ident + L" 的数据类型无效"));
  // Sizes the buffer from the first query plus one zero-filled character, so the text ends in a
  // null even when the stored data lacks one.
  std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, L'\0');
  DWORD bytes = DWORD(buf.size() * sizeof(wchar_t));
  // If the value grew or vanished since the size query, this call fails and def is returned.
  if (RegQueryValueExW(s.h, ident.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()),
                       &bytes) != ERROR_SUCCESS)
    return def;
  // Construction stops at the first null, so anything after an embedded null is dropped and
  // REG_EXPAND_SZ text comes back unexpanded.
  return std::wstring(buf.data());
}

void TRegIniFile::WriteString(const std::wstring& section, const std::wstring& ident,
                              const std::wstring& value) {
  HKEY h = nullptr;
  LONG rc = RegCreateKeyExW(key_, section.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
  if (rc != ERROR_SUCCESS) RegistryError(L"无法写入注册表项 " + section + L"。", rc);
  KeyCloser s{h};
  // The byte count includes the terminating null.
  rc = RegSetValueExW(h, ident.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      DWORD((value.size() + 1) * sizeof(wchar_t)));
  if (rc != ERROR_SUCCESS) RegistryError(L"无法写入注册表值 " + ident + L"。", rc);
}

void TRegIniFile::DeleteKey(const std::wstring& section, const std::wstring& ident) {
  KeyCloser s{OpenSection(key_, section, KEY_WRITE)};
  // Removes a value, not a subkey; a missing section or value is ignored, and so is the delete's
  // result.
  if (s.h) RegDeleteValueW(s.h, ident.c_str());
}

std::unique_ptr<TRegIniFile> OpenSettings() {
  // Each call opens the key anew with full access; callers pass AppProductName as the section, so
  // each read opens Software\<product>.
  return std::make_unique<TRegIniFile>(HKEY_CURRENT_USER, L"Software");
}

}  // namespace vd
