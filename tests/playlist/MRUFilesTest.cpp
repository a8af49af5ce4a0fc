// TMRUFiles: list rules, the menu after the anchor, and the registry, INI and text
// storages (the registry under a key of its own, removed afterwards).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MRUfiles.h"
#include "TestSupport.h"
#include "platform/Error.h"

namespace vd::test {
namespace {

using Names = std::vector<std::wstring>;

// kClearId is the anchor item that the MRU entries follow, and kOtherId is an ordinary item that
// must stay after them and must never be handled as an MRU command.
constexpr UINT kClearId = 100, kOtherId = 101;

class MRUTest : public ::testing::Test {
 protected:
  // The menu starts as anchor then Other, and SetMenuItem binds the list to the anchor, so every
  // expected caption list below has the anchor first, then the entries, then Other.
  void SetUp() override {
    menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kClearId, L"清除(&C)");
    AppendMenuW(menu, MF_STRING, kOtherId, L"Other");
    mru.SetMenuItem(menu, kClearId);
  }
  void TearDown() override { DestroyMenu(menu); }

  // Adds the names oldest first, so the last one ends up on top.
  void AddAll(const Names& names) {
    for (const std::wstring& n : names) mru.AddFile(n);
  }
  // Reads each item by position and turns a separator into "-", so one vector holds the whole menu
  // layout; a caption longer than the 512-character buffer would come back cut.
  Names Captions() const {
    Names out;
    for (int pos = 0, n = GetMenuItemCount(menu); pos < n; ++pos) {
      wchar_t text[512] = L"";
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_STRING;
      info.dwTypeData = text;
      info.cch = 512;
      // TRUE makes pos a position rather than a command id, which is what lets the separator be
      // read as well.
      GetMenuItemInfoW(menu, pos, TRUE, &info);
      out.push_back(info.fType & MFT_SEPARATOR ? L"-" : text);
    }
    return out;
  }

  HMENU menu = nullptr;
  TMRUFiles mru;
};

// Twelve entries are numbered &1 to &10, and the last two get two spaces in place of a number; a
// separator goes between the anchor and the first entry.
TEST_F(MRUTest, MenuShowsNewestFirstBehindTheAnchor) {
  mru.SetMaxEntries(12);
  Names files;
  // f1 is added first and f12 last, so f12 is on top as "&1" and f1 is at the bottom.
  for (int i = 1; i <= 12; ++i) files.push_back(L"C:\\m\\f" + std::to_wstring(i) + L".swf");
  AddAll(files);
  const Names expected = {L"清除(&C)",
                          L"-",
                          L"&1 C:\\m\\f12.swf",
                          L"&2 C:\\m\\f11.swf",
                          L"&3 C:\\m\\f10.swf",
                          L"&4 C:\\m\\f9.swf",
                          L"&5 C:\\m\\f8.swf",
                          L"&6 C:\\m\\f7.swf",
                          L"&7 C:\\m\\f6.swf",
                          L"&8 C:\\m\\f5.swf",
                          L"&9 C:\\m\\f4.swf",
                          L"&10 C:\\m\\f3.swf",
                          L"  C:\\m\\f2.swf",
                          L"  C:\\m\\f1.swf",
                          L"Other"};
  EXPECT_EQ(Captions(), expected);
  // MenuCount includes the separator: 12 entries plus 1 makes 13.
  EXPECT_EQ(mru.MenuCount(), 13);

  // Changing these options rebuilds the captions at once: entry one becomes just the file name,
  // while Hint still gives the full path after "Opens ".
  mru.SetNumbered(false);
  mru.SetFullPath(false);
  EXPECT_EQ(Captions()[2], L"f12.swf");
  EXPECT_EQ(mru.Hint(mru.FirstCommandId()), L"Opens C:\\m\\f12.swf");
  // The same item count shows that the rebuild replaced the items rather than adding more.
  EXPECT_EQ(Captions().size(), expected.size());

  // Clear also removes the separator, which leaves the menu as it was in SetUp.
  mru.Clear();
  EXPECT_EQ(Captions(), (Names{L"清除(&C)", L"Other"}));
  EXPECT_EQ(mru.MenuCount(), 0);
}

// Without the full path, the caption keeps what follows the last backslash or colon, so the web
// address keeps "//host/dir/clip.swf". A literal "&" is doubled so that the menu shows it instead
// of treating it as an accelerator mark.
TEST_F(MRUTest, CaptionsOfWebAddressesAndAmpersands) {
  mru.SetFullPath(false);
  AddAll({L"http://host/dir/clip.swf", L"C:\\Tom & Jerry.swf"});
  EXPECT_EQ(Captions()[2], L"&1 Tom && Jerry.swf");
  EXPECT_EQ(Captions()[3], L"&2 //host/dir/clip.swf");
}

// The handler gets the zero-based position, where 0 is the newest entry, and the captions it sets
// replace the numbered ones completely.
TEST_F(MRUTest, OnMenuItemMayChangeTheItem) {
  mru.OnMenuItem = [](TMRUFiles*, int index, TMRUFiles::TMRUMenuItem& item) {
    item.Caption = L"#" + std::to_wstring(index);
    item.Hint = L"hint";
  };
  AddAll({L"C:\\a.swf", L"C:\\b.swf"});
  EXPECT_EQ(Captions(), (Names{L"清除(&C)", L"-", L"#0", L"#1", L"Other"}));
  EXPECT_EQ(mru.Hint(mru.FirstCommandId() + 1), L"hint");
}

// FirstCommandId()+1 is the second entry, the older file. +2 lies past the two entries and is not
// handled, Other is not handled, and Hint gives an empty string for any id outside the list.
TEST_F(MRUTest, ClicksReportTheEntry) {
  std::wstring clicked;
  mru.OnClick = [&](TMRUFiles* sender, const std::wstring& name) {
    EXPECT_EQ(sender, &mru);
    clicked = name;
  };
  AddAll({L"C:\\old.swf", L"C:\\new.swf"});
  EXPECT_TRUE(mru.HandleCommand(mru.FirstCommandId() + 1));
  EXPECT_EQ(clicked, L"C:\\old.swf");
  EXPECT_FALSE(mru.HandleCommand(mru.FirstCommandId() + 2));
  EXPECT_FALSE(mru.HandleCommand(kOtherId));
  EXPECT_EQ(mru.Hint(kOtherId), L"");
}

// Matching is case-insensitive, so "C:\A.SWF" replaces "C:\a.swf" and moves to the top; the empty
// name adds nothing.
TEST_F(MRUTest, AddingKeepsOneEntryPerFileAndTrims) {
  AddAll({L"C:\\a.swf", L"C:\\b.swf", L"", L"C:\\A.SWF"});
  EXPECT_EQ(mru.Items(), (Names{L"C:\\A.SWF", L"C:\\b.swf"}));

  Names nine;
  for (int i = 1; i <= 9; ++i) nine.push_back(L"C:\\" + std::to_wstring(i));
  mru.Clear();
  AddAll(nine);
  mru.AddFile(L"C:\\10");
  // The default limit is nine, so adding the tenth file drops the oldest one, C:\1, from the
  // bottom.
  EXPECT_EQ(mru.Items().size(), 9u);
  EXPECT_EQ(mru.Items().front(), L"C:\\10");
  EXPECT_EQ(mru.Items().back(), L"C:\\2");

  // Lowering the limit trims the oldest entries at once: 3 items, and a MenuCount of 4 with the
  // separator.
  mru.SetMaxEntries(3);
  EXPECT_EQ(mru.Items(), (Names{L"C:\\10", L"C:\\9", L"C:\\8"}));
  EXPECT_EQ(mru.MenuCount(), 4);

  // A limit of 0 is raised to 1, so each new file replaces the only entry.
  mru.SetMaxEntries(0);
  EXPECT_EQ(mru.MaxEntries(), 1);
  mru.AddFile(L"C:\\x");
  EXPECT_EQ(mru.Items(), (Names{L"C:\\x"}));
}

// A registry key of the test's own under HKEY_CURRENT_USER, deleted afterwards.
class MRURegistryTest : public MRUTest {
 protected:
  // Deletes the whole kRoot tree, not only this process's key, and then lets the base class
  // destroy the menu.
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
    MRUTest::TearDown();
  }
  // Creates the key on demand; the byte count includes the terminating null, as REG_SZ data needs.
  void SetValue(const wchar_t* name, DWORD type, const std::wstring& text) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyName.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              0);
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  // Returns "<no key>" when the key cannot be opened, so a missing key is told apart from an empty
  // one; names longer than the 64-character buffer end the listing.
  Names ValueNames() {
    Names out;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyName.c_str(), 0, KEY_READ, &key) != 0)
      return {L"<no key>"};
    wchar_t name[64];
    for (DWORD i = 0;; ++i) {
      DWORD length = 64;
      if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != 0) break;
      out.push_back(name);
    }
    RegCloseKey(key);
    std::sort(out.begin(), out.end());
    return out;
  }

  static constexpr const wchar_t* kRoot = L"Software\\VeldrinTests";
  // The process id in the key name keeps concurrent test runs apart.
  const std::wstring keyName =
      std::wstring(kRoot) + L"\\MRU" + std::to_wstring(GetCurrentProcessId());
};

// Registry loading goes past the gap at File2 to read File3. The case-insensitive duplicate in
// File4 and the empty File5 add nothing, File10 lies beyond the default limit of nine, and "Other"
// is not an entry name.
TEST_F(MRURegistryTest, RoundTripAndGaps) {
  SetValue(L"File1", REG_SZ, L"C:\\one.swf");
  SetValue(L"File3", REG_SZ, L"C:\\three.swf");
  SetValue(L"File4", REG_SZ, L"C:\\ONE.swf");
  SetValue(L"File5", REG_SZ, L"");
  SetValue(L"File10", REG_SZ, L"C:\\beyond-max.swf");
  SetValue(L"Other", REG_SZ, L"stale");
  mru.LoadFromRegistry(keyName);
  EXPECT_EQ(mru.Items(), (Names{L"C:\\one.swf", L"C:\\three.swf"}));
  // Two entries plus the separator make 3.
  EXPECT_EQ(mru.MenuCount(), 3);

  mru.AddFile(L"C:\\电影.swf");
  mru.SaveToRegistry(keyName);
  // Saving writes File1..File3, newest first, and removes every other value, including "Other" and
  // the old File4, File5 and File10.
  EXPECT_EQ(ValueNames(), (Names{L"File1", L"File2", L"File3"}));

  TMRUFiles again;
  again.RegKey = keyName;
  // Loaded() reads from RegKey, and OwnerFormDestroy below writes back to it.
  again.Loaded();
  EXPECT_EQ(again.Items(), (Names{L"C:\\电影.swf", L"C:\\one.swf", L"C:\\three.swf"}));

  again.Clear();
  again.OwnerFormDestroy();
  // Empty names rather than "<no key>": the key itself stays.
  EXPECT_EQ(ValueNames(), Names{}) << "a cleared list leaves an empty key";
}

TEST_F(MRURegistryTest, MissingKeyIsCreatedAndNonStringValuesAreErrors) {
  // Loading a key that does not exist creates it empty, as the following ValueNames check shows.
  mru.LoadFromRegistry(keyName);
  EXPECT_TRUE(mru.Items().empty());
  EXPECT_EQ(ValueNames(), Names{});

  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, keyName.c_str(), 0, KEY_WRITE, &key), 0);
  const DWORD number = 7;
  RegSetValueExW(key, L"File2", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                 sizeof number);
  RegCloseKey(key);
  SetValue(L"File1", REG_SZ, L"C:\\a.swf");
  // The REG_DWORD in File2 raises EVeldrinError, but File1, read before it, stays loaded.
  EXPECT_THROW(mru.LoadFromRegistry(keyName), EVeldrinError);
  EXPECT_EQ(mru.Items(), (Names{L"C:\\a.swf"}));
}

// The INI section name is matched case-insensitively, yet INI reading, unlike registry reading,
// stops at the first missing FileN.
TEST_F(MRUTest, IniAndTextFileStorage) {
  TempDir dir;
  WriteBytes(dir / L"mru.ini",
             "[keep]\r\nx=1\r\n[Recent]\r\nFile1=C:\\one.swf\r\nFile3=C:\\three.swf\r\n");
  mru.LoadFromIni(dir / L"mru.ini", L"recent");
  EXPECT_EQ(mru.Items(), (Names{L"C:\\one.swf"})) << "reading stops at the first gap";

  mru.AddFile(L"C:\\two.swf");
  // Saving rewrites only the named section: [keep] survives and the stale File3 line is gone.
  mru.SaveToIni(dir / L"mru.ini", L"Recent");
  const std::string ini = ReadBytes(dir / L"mru.ini");
  EXPECT_NE(ini.find("[keep]\r\nx=1\r\n"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("three"), std::string::npos) << ini;
  TMRUFiles fromIni;
  fromIni.LoadFromIni(dir / L"mru.ini", L"Recent");
  EXPECT_EQ(fromIni.Items(), (Names{L"C:\\two.swf", L"C:\\one.swf"}));

  mru.AddFile(L"C:\\中文.swf");
  mru.SaveToFile(dir / L"mru.txt");
  // The text file lists entries newest first, one per CRLF line, with non-ASCII paths in ANSI
  // bytes.
  EXPECT_EQ(ReadBytes(dir / L"mru.txt"),
            "C:\\\xD6\xD0\xCE\xC4.swf\r\nC:\\two.swf\r\nC:\\one.swf\r\n");
  // The temporary ".~vdnew" file used while saving is not left behind.
  EXPECT_FALSE(Exists(dir / L"mru.txt.~vdnew"));
  TMRUFiles fromText;
  fromText.LoadFromFile(dir / L"mru.txt");
  EXPECT_EQ(fromText.Items(), mru.Items());

  // CR, LF and CRLF all end a line and empty lines are skipped; with a limit of 3 only a, b and c
  // are kept, whatever follows them.
  WriteBytes(dir / L"long.txt", std::string("a\n\nb\rc\r\nA\n") + std::string(100000, 'x'));
  fromText.SetMaxEntries(3);
  fromText.LoadFromFile(dir / L"long.txt");
  EXPECT_EQ(fromText.Items(), (Names{L"a", L"b", L"c"}));

  EXPECT_THROW(fromText.LoadFromFile(dir / L"missing.txt"), EVeldrinError);
}

}  // namespace
}  // namespace vd::test
