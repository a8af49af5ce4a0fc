// Settings root: program folder, version block and the registry accessor's value kinds.
#include <gtest/gtest.h>
#include <windows.h>

#include "components/Init.h"
#include "platform/Error.h"

namespace {

// Builds a path to a file in the same folder as the running test program. It keeps the module path
// up to and including its last backslash or slash, then appends the name, so "C:\t\init.exe" with
// "x.exe" gives "C:\t\x.exe".
std::wstring SiblingExe(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir(self);
  return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

TEST(SettingsRoot, GlobalsFromOwnVersionBlock) {
  // AppDir must end with a backslash so callers can append file names directly. Version and
  // product come from this test program's own version block.
  vd::InitSettingsRoot();
  ASSERT_FALSE(vd::AppDir.empty());
  EXPECT_EQ(vd::AppDir.back(), L'\\');
  EXPECT_EQ(vd::AppVersion, L"2.5.2003.1106");
  EXPECT_EQ(vd::AppProductName, L"Veldrin");
}

TEST(SettingsRoot, ExecutableWithoutVersionBlock) {
  std::wstring version = L"kept?", product = L"kept";
  vd::ReadVersionInfoFrom(SiblingExe(L"init_noversion.exe"), version, product);
  EXPECT_EQ(version, L"1.0.0.0");
  EXPECT_EQ(product, L"kept");
}

class RegistryKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the key name keeps concurrent test runs from sharing registry state.
    key_ = L"Software\\VeldrinTests" + std::to_wstring(GetCurrentProcessId());
    ini_ = std::make_unique<vd::TRegIniFile>(HKEY_CURRENT_USER, key_);
  }
  void TearDown() override {
    // The accessor is released first, then the whole scratch tree, including the Sec subkey, is
    // removed.
    ini_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
  }
  // Writes a value straight through the registry API under key_\Sec, bypassing TRegIniFile, so a
  // test can store any kind. The size is in bytes and includes the terminator for strings: L"42"
  // is three wchar_t, so 6.
  void Raw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY h;
    RegCreateKeyExW(HKEY_CURRENT_USER, (key_ + L"\\Sec").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                    &h, nullptr);
    RegSetValueExW(h, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(h);
  }
  DWORD TypeOf(const wchar_t* name) {
    // RRF_RT_ANY accepts every kind, and the null buffers mean only the kind is fetched, not the
    // data.
    DWORD type = 0;
    RegGetValueW(HKEY_CURRENT_USER, (key_ + L"\\Sec").c_str(), name, RRF_RT_ANY, &type, nullptr,
                 nullptr);
    return type;
  }
  std::wstring key_;
  std::unique_ptr<vd::TRegIniFile> ini_;
};

TEST_F(RegistryKinds, ReadingFollowsTheStoredKind) {
  DWORD one = 1, seven = 7;
  Raw(L"dword1", REG_DWORD, &one, 4);
  Raw(L"dword7", REG_DWORD, &seven, 4);
  Raw(L"text1", REG_SZ, L"1", 4);
  Raw(L"text42", REG_SZ, L"42", 6);
  Raw(L"textabc", REG_SZ, L"abc", 8);
  Raw(L"binary", REG_BINARY, "\x01\x02", 2);
  // Each value is read with default -5 as an integer and default false as a bool. Text that is not
  // a number ("abc") behaves like a missing value, while DWORD 7 reads as 7 and true.
  struct Case {
    const wchar_t* name;
    int asInt;
    bool asBool;
  } cases[] = {
      {L"dword1", 1, true}, {L"dword7", 7, true}, {L"text1", 1, true},
      {L"text42", 42, true}, {L"textabc", -5, false}, {L"missing", -5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    EXPECT_EQ(ini_->ReadInteger(L"Sec", c.name, -5), c.asInt);
    EXPECT_EQ(ini_->ReadBool(L"Sec", c.name, false), c.asBool);
  }
  // A section that does not exist also yields the default rather than an error.
  EXPECT_EQ(ini_->ReadInteger(L"NoSection", L"x", 9), 9);
  EXPECT_EQ(ini_->ReadString(L"Sec", L"missing", L"def"), L"def");
  EXPECT_EQ(ini_->ReadString(L"Sec", L"text42", L""), L"42");
  // Kinds the accessor does not convert are refused with EVeldrinError: binary data as an integer,
  // and a DWORD read as a string.
  EXPECT_THROW(ini_->ReadInteger(L"Sec", L"binary", 0), vd::EVeldrinError);
  EXPECT_THROW(ini_->ReadString(L"Sec", L"dword1", L""), vd::EVeldrinError);
}

TEST_F(RegistryKinds, WritingKeepsStringValuesStrings) {
  Raw(L"asText", REG_SZ, L"5", 4);
  // A value already stored as REG_SZ keeps that kind and gets the number as text ("12"). A new
  // name becomes REG_DWORD, and bools are always written as the string "1".
  ini_->WriteInteger(L"Sec", L"asText", 12);
  ini_->WriteInteger(L"Sec", L"fresh", 12);
  ini_->WriteBool(L"Sec", L"flag", true);
  ini_->WriteString(L"Sec", L"name", L"宋体");
  EXPECT_EQ(TypeOf(L"asText"), DWORD(REG_SZ));
  EXPECT_EQ(ini_->ReadString(L"Sec", L"asText", L""), L"12");
  EXPECT_EQ(TypeOf(L"fresh"), DWORD(REG_DWORD));
  EXPECT_EQ(ini_->ReadInteger(L"Sec", L"fresh", 0), 12);
  EXPECT_EQ(TypeOf(L"flag"), DWORD(REG_SZ));
  EXPECT_EQ(ini_->ReadString(L"Sec", L"flag", L""), L"1");
  EXPECT_TRUE(ini_->ReadBool(L"Sec", L"flag", false));
  EXPECT_EQ(ini_->ReadString(L"Sec", L"name", L""), L"宋体");
}

TEST_F(RegistryKinds, ReadingCreatesNothing) {
  // Reads from a missing section must not create its key as a side effect.
  ini_->ReadInteger(L"Ghost", L"x", 0);
  ini_->ReadString(L"Ghost", L"y", L"");
  HKEY h = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, (key_ + L"\\Ghost").c_str(), 0, KEY_READ, &h),
            ERROR_SUCCESS);
}

}  // namespace
