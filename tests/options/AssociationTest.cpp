// The ".swf" association, written into a scratch classes key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Association.h"
#include "ScratchKey.h"
#include "platform/Error.h"
#include "ui/Text.h"

using namespace vd::test;

namespace {

std::wstring ExePath() {
  wchar_t buf[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return buf;
}

// Creates or opens a key under HKEY_CURRENT_USER with the given options (0 for lasting,
// REG_OPTION_VOLATILE) and closes it at once. Returns false when the registry refuses.
bool CreateKey(const std::wstring& key, DWORD options) {
  HKEY h = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                      &h, nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(h);
  return true;
}

struct Written {
  std::wstring swf, progId, icon, command;
};

// Reads the default (unnamed) value of the four keys the association writes: the extension, the
// ProgId, its icon and its open command.
Written ReadAssociation(const std::wstring& classes) {
  return {ReadValue(classes + L"\\.swf", L"").text,
          ReadValue(classes + L"\\ShockwaveFlash.ShockwaveFlash", L"").text,
          ReadValue(classes + L"\\ShockwaveFlash.ShockwaveFlash\\DefaultIcon", L"").text,
          ReadValue(classes + L"\\ShockwaveFlash.ShockwaveFlash\\Shell\\Open\\Command", L"").text};
}

class AssociationTest : public ::testing::Test {
 protected:
  ScratchKey scratch{L"VeldrinAssociationTest"};
  std::wstring Classes() const { return scratch.Path() + L"\\Classes"; }

  // Hands WriteSWFAssociation both an open handle and the key's full textual path; the refusal
  // tests expect the error message to name keys by that path. The catch closes the handle before
  // rethrowing, so a failing write neither leaks it nor swallows the error the caller inspects.
  void Write(const std::wstring& exe) {
    HKEY classes = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Classes().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &classes, nullptr),
              ERROR_SUCCESS);
    try {
      vd::WriteSWFAssociation(classes, L"HKEY_CURRENT_USER\\" + Classes(), exe);
    } catch (...) {
      RegCloseKey(classes);
      throw;
    }
    RegCloseKey(classes);
  }
};

TEST_F(AssociationTest, FourDefaultValuesOverwritingWhatWasThere) {
  // A previous, different association is stored first, so the run must overwrite it. Repeating the
  // same program checks that writing twice is stable, and the last run checks a non-ASCII path.
  ASSERT_TRUE(WriteText(Classes() + L"\\.swf", L"", L"SomeOther.Player"));
  struct Case {
    std::wstring exe;
    std::wstring command;
  } runs[] = {
      {L"C:\\Program Files\\Veldrin\\Nimbra.exe",
       L"\"C:\\Program Files\\Veldrin\\Nimbra.exe\" \"%1\""},
      {L"C:\\Program Files\\Veldrin\\Nimbra.exe",
       L"\"C:\\Program Files\\Veldrin\\Nimbra.exe\" \"%1\""},
      {L"D:\\播放器\\Sollen.exe", L"\"D:\\播放器\\Sollen.exe\" \"%1\""},
  };
  for (const auto& r : runs) {
    Write(r.exe);
    Written w = ReadAssociation(Classes());
    EXPECT_EQ(w.swf, L"ShockwaveFlash.ShockwaveFlash");
    EXPECT_EQ(w.progId, L"Shockwave Flash Object");
    EXPECT_EQ(w.icon, r.exe + L",0");
    EXPECT_EQ(w.command, r.command);
  }
  // The extension's value must be stored as a plain REG_SZ string.
  EXPECT_EQ(ReadValue(Classes() + L"\\.swf", L"").type, DWORD(REG_SZ));
}

TEST_F(AssociationTest, RunningProgramUnderAGivenUserKey) {
  // Without an explicit program, the running executable is used for both the icon and the open
  // command.
  vd::AssociateSWF(Classes());
  Written w = ReadAssociation(Classes());
  EXPECT_EQ(w.swf, L"ShockwaveFlash.ShockwaveFlash");
  EXPECT_EQ(w.icon, ExePath() + L",0");
  EXPECT_EQ(w.command, L"\"" + ExePath() + L"\" \"%1\"");
}

// Lasting keys cannot be made below a volatile one: that is how these cases get a key the
// registry refuses. The association stops there, names the key, and writes nothing after it.
TEST_F(AssociationTest, RefusedKeyStopsAndIsNamed) {
  // In the first case the classes key itself is volatile, so ".swf" is already refused. In the
  // second only the ProgId key is volatile: ".swf" and the ProgId's own value are written, and
  // DefaultIcon is the first refusal.
  struct Case {
    std::wstring volatileKey;  // below the classes key ("" for the classes key itself)
    std::wstring named;
    bool swf, progId, icon, command;
  } cases[] = {
      {L"", L"\\.swf", false, false, false, false},
      {L"\\ShockwaveFlash.ShockwaveFlash", L"\\ShockwaveFlash.ShockwaveFlash\\DefaultIcon", true,
       true, false, false},
  };
  const std::wstring progId = Classes() + L"\\ShockwaveFlash.ShockwaveFlash";
  for (const auto& c : cases) {
    ScratchKey fresh{L"VeldrinAssociationTest"};
    // Classes is created as a lasting key first, so only the ProgId key below it ends up volatile.
    if (!c.volatileKey.empty()) {
      ASSERT_TRUE(CreateKey(Classes(), 0));
    }
    ASSERT_TRUE(CreateKey(Classes() + c.volatileKey, REG_OPTION_VOLATILE));
    std::string message;
    try {
      Write(L"C:\\Nimbra.exe");
    } catch (const vd::EVeldrinError& e) {
      message = e.what();
    }
    // The key name is followed by the full-width stop and is compared in UTF-8, because what() is
    // narrow.
    std::string named = ui::WideToUtf8(L"HKEY_CURRENT_USER\\" + Classes() + c.named + L"。");
    EXPECT_NE(message.find(named), std::string::npos) << message;
    EXPECT_EQ(ReadValue(Classes() + L"\\.swf", L"").found, c.swf);
    EXPECT_EQ(ReadValue(progId, L"").found, c.progId);
    EXPECT_EQ(ReadValue(progId + L"\\DefaultIcon", L"").found, c.icon);
    EXPECT_EQ(ReadValue(progId + L"\\Shell\\Open\\Command", L"").found, c.command);
  }
}

}  // namespace
