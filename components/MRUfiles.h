// TMRUFiles: the recent-files list, newest first, shown as menu items after an
// anchor item and kept in the registry, an INI file or a text file.
//
// Wiring by the owner form: set the anchor (SetMenuItem), FirstCommandId if the
// default range clashes, the storage properties and OnClick; call Loaded() once the
// menu exists. Route WM_COMMAND to HandleCommand and WM_MENUSELECT to Hint. In the
// form's WM_DESTROY call OwnerFormDestroy(), which saves to the configured storage.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vd {

class TMRUFiles {
 public:
  // A file item about to be inserted; OnMenuItem may change its caption or hint.
  struct TMRUMenuItem {
    UINT Id;
    std::wstring Caption;
    std::wstring Hint;
  };
  using TMRUClickEvent = std::function<void(TMRUFiles* Sender, const std::wstring& FileName)>;
  using TMRUMenuItemEvent =
      std::function<void(TMRUFiles* Sender, int Index, TMRUMenuItem& MenuItem)>;

  static constexpr UINT kDefaultFirstCommandId = 0xC000;

  TMRUFiles() = default;
  ~TMRUFiles();
  TMRUFiles(const TMRUFiles&) = delete;
  TMRUFiles& operator=(const TMRUFiles&) = delete;

  // The anchor: the menu holding it and its command id. The file items follow it.
  void SetMenuItem(HMENU Menu, UINT AnchorId);
  HMENU Menu() const { return FMenu; }
  // File item i gets the command id FirstCommandId + i (256 ids are reserved).
  UINT FirstCommandId() const { return FFirstCommandId; }
  void SetFirstCommandId(UINT Value);

  std::uint8_t MaxEntries() const { return FMaxEntries; }
  void SetMaxEntries(std::uint8_t Value);  // 0 is taken as 1
  bool FullPath() const { return FFullPath; }
  void SetFullPath(bool Value);
  bool Numbered() const { return FNumbered; }
  void SetNumbered(bool Value);

  std::wstring RegKey;       // relative to HKEY_CURRENT_USER
  std::wstring IniFileName;  // relative to the program folder
  std::wstring IniSection;
  std::wstring FileName;  // text file, relative to the program folder

  TMRUClickEvent OnClick;
  TMRUMenuItemEvent OnMenuItem;

  const std::vector<std::wstring>& Items() const { return FItems; }
  int MenuCount() const { return FMenuCount; }

  void AddFile(const std::wstring& FileName);
  void Clear();

  // Loads from every configured storage in turn (registry, INI, text file); the
  // last one wins. A text file that does not exist yet is simply not loaded.
  void Loaded();
  // Saves to every configured storage.
  void OwnerFormDestroy();

  // Throws EVeldrinError when a value is not a string.
  void LoadFromRegistry(const std::wstring& Key);
  void SaveToRegistry(const std::wstring& Key);
  void LoadFromIni(const std::wstring& IniFile, const std::wstring& Section);
  void SaveToIni(const std::wstring& IniFile, const std::wstring& Section);
  // Throws EVeldrinError when the file is missing.
  void LoadFromFile(const std::wstring& TextFile);
  void SaveToFile(const std::wstring& TextFile);

  // For WM_COMMAND: true when Id is one of the file items (OnClick has then run).
  bool HandleCommand(UINT Id);
  // For WM_MENUSELECT: the status-bar hint of a file item, empty for other ids.
  std::wstring Hint(UINT Id) const;

 protected:
  virtual void DoClick(int Index);
  virtual void DoMenuItem(int Index, TMRUMenuItem& MenuItem);

 private:
  int AnchorPosition() const;
  int IndexOf(const std::wstring& Entry) const;
  void RemoveMenuItems();
  void RebuildMenu();
  void Trim();

  std::vector<std::wstring> FItems;
  std::vector<std::wstring> FHints;
  HMENU FMenu = nullptr;
  UINT FAnchorId = 0;
  UINT FFirstCommandId = kDefaultFirstCommandId;
  int FMenuCount = 0;
  std::uint8_t FMaxEntries = 9;
  bool FFullPath = true;
  bool FNumbered = true;
};

}  // namespace vd
