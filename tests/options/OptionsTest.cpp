// TOptions against the registry, in a scratch section so the real settings stay untouched.
#include <gtest/gtest.h>

#include "OptionsUnit.h"
#include "ScratchKey.h"
#include "components/Init.h"
#include "platform/Error.h"

using vd::TOptions;
using namespace vd::test;

namespace {

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { vd::InitSettingsRoot(); }
  ScratchKey section{L"VeldrinOptionsTest"};
};

// With nothing stored, every field takes its default, and reading alone must not create the
// section: the key is still absent afterwards.
TEST_F(OptionsTest, FreshRegistryGivesDefaultsAndCreatesNothing) {
  TOptions o(section.Name());
  EXPECT_EQ(o.MRUMax, 9);
  EXPECT_FALSE(o.MRUFullPath);
  EXPECT_TRUE(o.MRUNumbered);
  EXPECT_TRUE(o.ShowPlayListAtStartup);
  EXPECT_EQ(o.SecurityFSCommandExec, vd::fsExecAsk);
  EXPECT_FALSE(o.SnapShotAutoSave);
  // The default snapshot folder is the application folder, and it ends in a backslash; the empty
  // check keeps back() below from running on an empty string.
  EXPECT_EQ(o.SnapShotPath, vd::AppDir);
  ASSERT_FALSE(o.SnapShotPath.empty());
  EXPECT_EQ(o.SnapShotPath.back(), L'\\');
  EXPECT_EQ(o.SnapShotFormat, vd::ssfBMP);
  EXPECT_FALSE(section.Exists());
}

TEST_F(OptionsTest, SaveWritesEveryValueInItsKindAndReadsBack) {
  {
    // The writing object lives in its own scope, so it is gone before the registry is inspected
    // and a separate TOptions reads the values back.
    TOptions o(section.Name());
    o.MRUMax = 200;
    o.MRUFullPath = true;
    o.MRUNumbered = false;
    o.ShowPlayListAtStartup = false;
    o.SecurityFSCommandExec = vd::fsExecAllow;
    o.SnapShotAutoSave = true;
    o.SnapShotPath = L"C:\\快照\\";
    o.SnapShotFormat = vd::ssfJPG;
    o.Save();
  }
  const std::wstring key = section.Path();
  // Save stores MRUMax, the exec policy and the snapshot format as REG_DWORD, and the booleans as
  // REG_SZ "1" or "0". fsExecAllow lands as 0 and ssfJPG as 2, and the non-ASCII path survives as
  // REG_SZ.
  struct Expect {
    const wchar_t* name;
    DWORD type;
    DWORD dword;
    const wchar_t* text;
  } kinds[] = {
      {L"MRUMax", REG_DWORD, 200, L""},
      {L"MRUFullPath", REG_SZ, 0, L"1"},
      {L"MRUNumbered", REG_SZ, 0, L"0"},
      {L"ShowPlayListAtStartup", REG_SZ, 0, L"0"},
      {L"SecurityFSCommandExec", REG_DWORD, 0, L""},
      {L"SnapShotAutoSave", REG_SZ, 0, L"1"},
      {L"SnapShotPath", REG_SZ, 0, L"C:\\快照\\"},
      {L"SnapShotFormat", REG_DWORD, 2, L""},
  };
  // ReadValue fills dword only for REG_DWORD and text only for REG_SZ, so each row also checks
  // that the unused field stays 0 or empty.
  for (const auto& k : kinds) {
    RegValue v = ReadValue(key, k.name);
    ASSERT_TRUE(v.found) << k.name;
    EXPECT_EQ(v.type, k.type) << k.name;
    EXPECT_EQ(v.dword, k.dword) << k.name;
    EXPECT_EQ(v.text, k.text) << k.name;
  }

  TOptions back(section.Name());
  EXPECT_EQ(back.MRUMax, 200);
  EXPECT_TRUE(back.MRUFullPath);
  EXPECT_FALSE(back.MRUNumbered);
  EXPECT_FALSE(back.ShowPlayListAtStartup);
  EXPECT_EQ(back.SecurityFSCommandExec, vd::fsExecAllow);
  EXPECT_TRUE(back.SnapShotAutoSave);
  EXPECT_EQ(back.SnapShotPath, L"C:\\快照\\");
  EXPECT_EQ(back.SnapShotFormat, vd::ssfJPG);
}

// Stored values as the user (or another version) left them, and what the options make of them.
TEST_F(OptionsTest, StoredValuesAreReadWithinBounds) {
  // MRUMax is clamped to 1..255 and its DWORD is taken as signed, so DWORD(-3) becomes 1 rather
  // than 255, and 256 becomes 255. Text that parses ("12") is used, and text that does not ("abc")
  // gives 9, the same as the fresh default.
  struct Case {
    const wchar_t* name;
    bool asText;
    DWORD dword;
    const wchar_t* text;
    // A pointer to an int member lets one loop check different fields.
    int TOptions::*field;
    int expected;
  } cases[] = {
      {L"MRUMax", false, 0, L"", &TOptions::MRUMax, 1},
      {L"MRUMax", false, 1, L"", &TOptions::MRUMax, 1},
      {L"MRUMax", false, 255, L"", &TOptions::MRUMax, 255},
      {L"MRUMax", false, 256, L"", &TOptions::MRUMax, 255},
      {L"MRUMax", false, DWORD(-3), L"", &TOptions::MRUMax, 1},
      {L"MRUMax", true, 0, L"12", &TOptions::MRUMax, 12},
      {L"MRUMax", true, 0, L"abc", &TOptions::MRUMax, 9},
      {L"SecurityFSCommandExec", false, 0, L"", &TOptions::SecurityFSCommandExec, 0},
      {L"SecurityFSCommandExec", false, 2, L"", &TOptions::SecurityFSCommandExec, 2},
      {L"SecurityFSCommandExec", false, 7, L"", &TOptions::SecurityFSCommandExec, 7},
      {L"SecurityFSCommandExec", true, 0, L"x", &TOptions::SecurityFSCommandExec, 1},
      {L"SnapShotFormat", false, 1, L"", &TOptions::SnapShotFormat, 1},
      {L"SnapShotFormat", false, 3, L"", &TOptions::SnapShotFormat, 0},
      {L"SnapShotFormat", false, DWORD(-1), L"", &TOptions::SnapShotFormat, 0},
  };
  // The exec policy keeps whatever number is stored, even 7, while unparsable text gives 1. A
  // snapshot format of 3 or DWORD(-1) falls back to 0, and 1 is kept.
  for (const auto& c : cases) {
    // Each case gets a fresh key: ScratchKey deletes it on construction and again at the end of
    // each iteration, so one case's value never reaches the next.
    ScratchKey s{L"VeldrinOptionsCase"};
    ASSERT_TRUE(c.asText ? WriteText(s.Path(), c.name, c.text)
                         : WriteDword(s.Path(), c.name, c.dword));
    TOptions o(s.Name());
    EXPECT_EQ(o.*c.field, c.expected) << c.name << " " << c.dword << " " << c.text;
  }
}

// A boolean may be stored as a DWORD (1 reads true) or as number text ("5" reads true); a word
// such as "yes" is not parsed and leaves the default.
TEST_F(OptionsTest, BooleansAndSnapShotPathAsStored) {
  const std::wstring key = section.Path();
  ASSERT_TRUE(WriteDword(key, L"MRUFullPath", 1));
  ASSERT_TRUE(WriteText(key, L"MRUNumbered", L"0"));
  ASSERT_TRUE(WriteText(key, L"ShowPlayListAtStartup", L"5"));
  ASSERT_TRUE(WriteText(key, L"SnapShotAutoSave", L"yes"));
  // A stored path without a trailing backslash gains one when read.
  ASSERT_TRUE(WriteText(key, L"SnapShotPath", L"D:\\pics"));
  TOptions o(section.Name());
  EXPECT_TRUE(o.MRUFullPath);
  EXPECT_FALSE(o.MRUNumbered);
  EXPECT_TRUE(o.ShowPlayListAtStartup);
  EXPECT_FALSE(o.SnapShotAutoSave);  // unparsable: the default
  EXPECT_EQ(o.SnapShotPath, L"D:\\pics\\");

  // An empty stored path falls back to the application folder rather than staying empty.
  ASSERT_TRUE(WriteText(key, L"SnapShotPath", L""));
  EXPECT_EQ(TOptions(section.Name()).SnapShotPath, vd::AppDir);
}

// Save keeps the kind a value already has: MRUMax, found as REG_SZ, is rewritten as the text "30",
// not as a REG_DWORD.
TEST_F(OptionsTest, IntegerStoredAsTextStaysText) {
  const std::wstring key = section.Path();
  ASSERT_TRUE(WriteText(key, L"MRUMax", L"12"));
  TOptions o(section.Name());
  o.MRUMax = 30;
  o.Save();
  RegValue v = ReadValue(key, L"MRUMax");
  EXPECT_EQ(v.type, DWORD(REG_SZ));
  EXPECT_EQ(v.text, L"30");
}

TEST_F(OptionsTest, ValueOfTheWrongKindRaises) {
  const std::wstring key = section.Path();
  BYTE bin[2] = {1, 2};
  // A REG_BINARY value where text is expected makes the constructor throw EVeldrinError instead of
  // falling back to a default.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"SnapShotPath", REG_BINARY, bin, 2),
            ERROR_SUCCESS);
  EXPECT_THROW(TOptions o(section.Name()), vd::EVeldrinError);
}

// FreeOptions saves the global options, deletes them and sets vd::Options to null; fsExecForbid is
// stored as 2.
TEST_F(OptionsTest, FreeOptionsSavesAndFrees) {
  vd::Options = new TOptions(section.Name());
  vd::Options->MRUMax = 42;
  vd::Options->SecurityFSCommandExec = vd::fsExecForbid;
  vd::FreeOptions();
  EXPECT_EQ(vd::Options, nullptr);
  EXPECT_EQ(ReadValue(section.Path(), L"MRUMax").dword, 42u);
  EXPECT_EQ(ReadValue(section.Path(), L"SecurityFSCommandExec").dword, 2u);
  vd::FreeOptions();  // nothing to save twice
}

// A section below a volatile key cannot be created: the save fails, the caller hears of it,
// and the options are freed all the same.
TEST_F(OptionsTest, FreeOptionsRaisesWhenTheSaveIsRefusedAndStillFrees) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, section.Path().c_str(), 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(h);
  // The extra "\Options" level puts the section below the volatile key, so Save has to create a
  // non-volatile key there.
  vd::Options = new TOptions(section.Name() + L"\\Options");
  EXPECT_THROW(vd::FreeOptions(), vd::EVeldrinError);
  // vd::Options is null even though FreeOptions threw.
  EXPECT_EQ(vd::Options, nullptr);
}

}  // namespace
