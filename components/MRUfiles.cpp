// TMRUFiles: list keeping, the menu after the anchor, and the three storages.
#include "MRUfiles.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "ProfileFile.h"
#include "platform/Error.h"
#include "platform/File.h"

namespace vd {
namespace {

// HandleCommand looks only at ids inside this block starting at FFirstCommandId; an id inside it
// but past the last item still returns false.
constexpr int kCommandRange = 256;

// Names are 1-based: list entry 0 is stored as "File1", and n = 3 gives "File3".
std::wstring ValueName(int n) { return L"File" + std::to_wstring(n); }

// The comparison ignores case through lstrcmpiW, so "C:\A.swf" and "c:\a.SWF" count as one entry
// for dedupe, lookups and the stale-value check.
bool SameEntry(const std::wstring& a, const std::wstring& b) {
  return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// The file-name part: what follows the last backslash or colon.
std::wstring NamePart(const std::wstring& entry) {
  // With no separator the whole entry is the name; both "C:\m\a.swf" and "C:a.swf" give "a.swf".
  const std::size_t sep = entry.find_last_of(L"\\:");
  return sep == std::wstring::npos ? entry : entry.substr(sep + 1);
}

// A file name like "Tom & Jerry.swf" must not turn its "&" into an accelerator.
std::wstring MenuText(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    out += c;
    // Doubling each ampersand makes the menu show one literal "&": "Tom & Jerry" becomes "Tom &&
    // Jerry".
    if (c == L'&') out += L'&';
  }
  return out;
}

// Always throws EVeldrinError with "<what> HKEY_CURRENT_USER\<key>: <system text>", where the text
// is FormatMessageW's description of the registry error code.
[[noreturn]] void RegistryFailure(const std::string& what, const std::wstring& key, LONG code) {
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = text ? text : L"";
  // The system buffer is freed once copied; the loop below trims the CR and LF that system message
  // texts end with.
  LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r')) reason.pop_back();
  throw EVeldrinError(what + " HKEY_CURRENT_USER\\" + ToUtf8(key) + ": " + ToUtf8(reason));
}

// Closes the key on every exit from the registry methods, including the throws from
// RegistryFailure.
struct RegKeyHandle {
  HKEY h = nullptr;
  ~RegKeyHandle() {
    if (h) RegCloseKey(h);
  }
};

}  // namespace

// IsMenu guards against a handle whose menu was already destroyed along with its window.
TMRUFiles::~TMRUFiles() {
  // The menu normally dies with its window first; a menu that lives on loses our items.
  if (FMenu && IsMenu(FMenu)) RemoveMenuItems();
}

// The old items are removed before the fields change, because RemoveMenuItems finds them through
// FMenu and FAnchorId.
void TMRUFiles::SetMenuItem(HMENU Menu, UINT AnchorId) {
  if (Menu == FMenu && AnchorId == FAnchorId) return;
  RemoveMenuItems();
  FMenu = Menu;
  FAnchorId = AnchorId;
  RebuildMenu();
}

void TMRUFiles::SetFirstCommandId(UINT Value) {
  if (Value == FFirstCommandId) return;
  FFirstCommandId = Value;
  RebuildMenu();
}

void TMRUFiles::SetMaxEntries(std::uint8_t Value) {
  if (Value == 0) Value = 1;  // adding and trimming need room for one entry
  if (Value == FMaxEntries) return;
  FMaxEntries = Value;
  // Only a limit below the current count trims; a larger limit leaves list and menu as they are.
  if (FItems.size() > FMaxEntries) Trim();
}

void TMRUFiles::SetFullPath(bool Value) {
  if (Value == FFullPath) return;
  FFullPath = Value;
  RebuildMenu();
}

void TMRUFiles::SetNumbered(bool Value) {
  if (Value == FNumbered) return;
  FNumbered = Value;
  RebuildMenu();
}

// Linear search that ignores case; -1 when absent.
int TMRUFiles::IndexOf(const std::wstring& Entry) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (SameEntry(FItems[i], Entry)) return static_cast<int>(i);
  return -1;
}

// Drops the oldest entries from the end, then redraws the menu.
void TMRUFiles::Trim() {
  while (FItems.size() > FMaxEntries) FItems.pop_back();
  RebuildMenu();
}

// A known entry moves to the front instead of being duplicated, and the list never exceeds
// FMaxEntries. With a limit of 3 and {a,b,c}: adding d gives {d,a,b}; adding b gives {b,a,c}.
void TMRUFiles::AddFile(const std::wstring& FileName) {
  if (FileName.empty()) return;
  const int existing = IndexOf(FileName);
  if (existing >= 0) FItems.erase(FItems.begin() + existing);
  while (FItems.size() >= FMaxEntries) FItems.pop_back();
  FItems.insert(FItems.begin(), FileName);
  RebuildMenu();
}

void TMRUFiles::Clear() {
  FItems.clear();
  RebuildMenu();
}

// Searches by position for the anchor's command id; -1 when there is no menu or the id is absent,
// and then no file items are shown.
int TMRUFiles::AnchorPosition() const {
  if (!FMenu) return -1;
  for (int pos = 0, n = GetMenuItemCount(FMenu); pos < n; ++pos) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID;
    if (GetMenuItemInfoW(FMenu, pos, TRUE, &info) && info.wID == FAnchorId) return pos;
  }
  return -1;
}

// The separator and file items sit right after the anchor, so deleting position anchor + 1
// FMenuCount times removes them all as each deletion shifts the next one up. FMenuCount is reset
// even when the anchor is gone.
void TMRUFiles::RemoveMenuItems() {
  const int anchor = AnchorPosition();
  if (anchor >= 0)
    for (int k = 0; k < FMenuCount; ++k) DeleteMenu(FMenu, anchor + 1, MF_BYPOSITION);
  FMenuCount = 0;
}

void TMRUFiles::RebuildMenu() {
  if (!FMenu) return;
  RemoveMenuItems();
  // FHints is sized before the anchor check, so Hint returns empty strings for the current items
  // even when nothing is inserted.
  FHints.assign(FItems.size(), std::wstring());
  const int anchor = AnchorPosition();
  if (anchor < 0) return;
  // Every insert goes to anchor + 1 and bumps FMenuCount, separator included; that count is what
  // RemoveMenuItems later deletes.
  auto insert = [this, anchor](MENUITEMINFOW& info) {
    info.cbSize = sizeof info;
    if (!InsertMenuItemW(FMenu, anchor + 1, TRUE, &info))
      throw EVeldrinError("Cannot add a recent file to the menu");
    ++FMenuCount;
  };
  // Inserting from the last item back to the first at the same position leaves item 0 right after
  // the anchor; the separator, inserted last, lands between the anchor and item 0.
  for (int i = static_cast<int>(FItems.size()) - 1; i >= 0; --i) {
    const std::wstring text = MenuText(FFullPath ? FItems[i] : NamePart(FItems[i]));
    std::wstring caption = text;
    // Only the first ten items get an accelerator digit ("&1" to "&10"); later ones are indented
    // by two spaces. With FullPath off, "C:\m\Tom & Jerry.swf" at index 0 becomes "&1 Tom &&
    // Jerry.swf".
    if (FNumbered) caption = i < 10 ? L"&" + std::to_wstring(i + 1) + L" " + text : L"  " + text;
    TMRUMenuItem item{FFirstCommandId + i, caption, L"Opens " + FItems[i]};
    // OnMenuItem may change the caption and hint; the inserted id is always FFirstCommandId + i,
    // whatever the handler leaves in item.Id.
    DoMenuItem(i, item);
    FHints[i] = item.Hint;
    MENUITEMINFOW info{};
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
    info.fType = MFT_STRING;
    info.wID = FFirstCommandId + i;
    // dwTypeData points into item.Caption, which lives until the insert in this iteration is done.
    info.dwTypeData = item.Caption.data();
    insert(info);
  }
  if (!FItems.empty()) {
    MENUITEMINFOW separator{};
    separator.fMask = MIIM_FTYPE;
    separator.fType = MFT_SEPARATOR;
    insert(separator);
  }
}

// With FFirstCommandId 0xC000 and two items, 0xC001 opens item 1, while 0xC002 and 0xC100 return
// false for the caller to handle.
bool TMRUFiles::HandleCommand(UINT Id) {
  if (Id < FFirstCommandId || Id >= FFirstCommandId + kCommandRange) return false;
  const int index = static_cast<int>(Id - FFirstCommandId);
  if (index >= static_cast<int>(FItems.size())) return false;
  DoClick(index);
  return true;
}

std::wstring TMRUFiles::Hint(UINT Id) const {
  // The first test keeps the unsigned subtraction from wrapping; FHints is filled only by
  // RebuildMenu.
  if (Id < FFirstCommandId || Id - FFirstCommandId >= FHints.size()) return {};
  return FHints[Id - FFirstCommandId];
}

void TMRUFiles::DoClick(int Index) {
  // at() throws on a bad index; HandleCommand has already checked it.
  if (OnClick) OnClick(this, FItems.at(Index));
}

void TMRUFiles::DoMenuItem(int Index, TMRUMenuItem& MenuItem) {
  if (OnMenuItem) OnMenuItem(this, Index, MenuItem);
}

// Each load replaces the list, so with several storages configured the last one read decides the
// items.
void TMRUFiles::Loaded() {
  if (!RegKey.empty()) LoadFromRegistry(RegKey);
  if (!IniFileName.empty() && !IniSection.empty())
    LoadFromIni(ProgramFolder() + IniFileName, IniSection);
  if (!FileName.empty()) {
    // On the first run there is nothing to load yet; that is not worth an error box.
    const std::wstring path = ProgramFolder() + FileName;
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) LoadFromFile(path);
  }
}

// Writes the same list to each configured storage; a throw from one leaves the later ones
// unwritten.
void TMRUFiles::OwnerFormDestroy() {
  if (!RegKey.empty()) SaveToRegistry(RegKey);
  if (!IniFileName.empty() && !IniSection.empty())
    SaveToIni(ProgramFolder() + IniFileName, IniSection);
  if (!FileName.empty()) SaveToFile(ProgramFolder() + FileName);
}

void TMRUFiles::LoadFromRegistry(const std::wstring& Key) {
  FItems.clear();
  RegKeyHandle key;
  // The key is created rather than only opened, so a missing key yields an empty list instead of
  // an error.
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                            &key.h, nullptr);
  if (rc != ERROR_SUCCESS) {
    // The menu is rebuilt before throwing so it matches the already cleared list.
    RebuildMenu();
    RegistryFailure("Cannot open", Key, rc);
  }
  // Only File1 to File<FMaxEntries> are read; a missing value is skipped and does not end the
  // list.
  for (int n = 1; n <= FMaxEntries; ++n) {
    const std::wstring name = ValueName(n);
    DWORD type = 0, size = 0;
    // This first query asks only for the type and byte size.
    rc = RegQueryValueExW(key.h, name.c_str(), nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) continue;
    if (rc == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ) {
      RebuildMenu();
      throw EVeldrinError("Invalid data type for '" + ToUtf8(name) + "'");
    }
    // One wchar_t beyond the reported size leaves room for a terminator when the stored data has
    // none: 10 bytes give 6 characters.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (rc == ERROR_SUCCESS)
      rc = RegQueryValueExW(key.h, name.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(value.data()), &size);
    if (rc != ERROR_SUCCESS) {
      RebuildMenu();
      RegistryFailure("Cannot read " + ToUtf8(name) + " of", Key, rc);
    }
    // The string ends at the first null within the bytes actually returned, whether the data had
    // one terminator, several or none.
    value.resize(wcsnlen(value.c_str(), size / sizeof(wchar_t)));
    // Empty values and duplicates that differ only in case are dropped; the first occurrence wins.
    if (!value.empty() && IndexOf(value) < 0) FItems.push_back(value);
  }
  RebuildMenu();
}

void TMRUFiles::SaveToRegistry(const std::wstring& Key) {
  RegKeyHandle key;
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                            nullptr, &key.h, nullptr);
  if (rc != ERROR_SUCCESS) RegistryFailure("Cannot create", Key, rc);
  // New values first, stale ones after: an interrupted save leaves a usable list.
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    const std::wstring& value = FItems[i];
    // The byte count includes the terminating null.
    rc = RegSetValueExW(key.h, ValueName(static_cast<int>(i + 1)).c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS) RegistryFailure("Cannot write to", Key, rc);
  }
  // Names are collected first and deleted after the enumeration, because deleting during
  // RegEnumValueW shifts the indices still to be visited.
  std::vector<std::wstring> stale;
  // 16384 characters hold the longest value name the registry allows plus its terminator.
  wchar_t name[16384];
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(std::size(name));
    rc = RegEnumValueW(key.h, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) RegistryFailure("Cannot list the values of", Key, rc);
    bool current = false;
    for (std::size_t i = 0; i < FItems.size() && !current; ++i)
      current = SameEntry(name, ValueName(static_cast<int>(i + 1)));
    if (!current) stale.emplace_back(name, length);
  }
  for (const std::wstring& value : stale) {
    rc = RegDeleteValueW(key.h, value.c_str());
    // A value already gone counts as deleted.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
      RegistryFailure("Cannot write to", Key, rc);
  }
}

void TMRUFiles::LoadFromIni(const std::wstring& IniFile, const std::wstring& Section) {
  FItems.clear();
  std::vector<wchar_t> buf(32768);
  for (int n = 1; n <= FMaxEntries; ++n) {
    const DWORD length =
        GetPrivateProfileStringW(Section.c_str(), ValueName(n).c_str(), L"", buf.data(),
                                 static_cast<DWORD>(buf.size()), IniFile.c_str());
    // Reading stops at the first missing or empty key: with File1 and File3 but no File2, only
    // File1 is loaded.
    if (length == 0) break;
    const std::wstring value(buf.data(), length);
    if (IndexOf(value) < 0) FItems.push_back(value);
  }
  RebuildMenu();
}

void TMRUFiles::SaveToIni(const std::wstring& IniFile, const std::wstring& Section) {
  TProfileEdit edit(IniFile);
  // A null key name deletes the whole section, so keys of a longer earlier list do not survive;
  // every write targets edit.WideName(), and the sequence ends with Commit.
  if (!WritePrivateProfileStringW(Section.c_str(), nullptr, nullptr, edit.WideName().c_str()))
    edit.Fail();
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (!WritePrivateProfileStringW(Section.c_str(), ValueName(static_cast<int>(i + 1)).c_str(),
                                    FItems[i].c_str(), edit.WideName().c_str()))
      edit.Fail();
  edit.Commit();
}

void TMRUFiles::LoadFromFile(const std::wstring& TextFile) {
  File file(TextFile, OpenMode::Read, Share::DenyWrite);
  // A recent-files list is small; a huge or foreign file is read only as far as needed.
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 1u << 20)), '\0');
  // The string shrinks to the bytes actually read.
  bytes.resize(file.read(bytes.data(), bytes.size()));
  FItems.clear();
  std::size_t pos = 0;
  // Lines end at CR, LF or CRLF; a CRLF pair is one break and empty lines are skipped, so
  // "a\r\n\r\nb" gives "a" and "b". Reading stops once FMaxEntries entries are kept.
  while (pos < bytes.size() && FItems.size() < FMaxEntries) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    // Bytes are decoded as ANSI code-page text, the form SaveToFile writes.
    const std::wstring line = FromAnsi(std::string_view(bytes).substr(pos, end - pos));
    if (!line.empty() && IndexOf(line) < 0) FItems.push_back(line);
    // At the end of the data the compare fails, pos passes bytes.size() and the loop ends.
    pos = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  RebuildMenu();
}

void TMRUFiles::SaveToFile(const std::wstring& TextFile) {
  std::string text;
  // Each entry becomes one ANSI line ending in CRLF; an empty list writes an empty file.
  for (const std::wstring& entry : FItems) text += ToAnsi(entry) + "\r\n";
  SideFile side(TextFile);
  side.file().write(text.data(), text.size());
  side.commit();
}

}  // namespace vd
