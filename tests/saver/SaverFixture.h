// Fixtures of the screen saver tests: a registry key of their own in place of the settings
// root, and small movie files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SaverSettings.h"

namespace saver_test {

// A fresh key under HKEY_CURRENT_USER for one test, removed afterwards.
class SettingsTest : public testing::Test {
 protected:
  SettingsTest();
  ~SettingsTest() override;
  void SetFlag(const std::wstring& ident, bool value);
  void SetString(const std::wstring& ident, const std::wstring& value);
  bool HasValue(const std::wstring& ident) const;
  int ReadInt(const std::wstring& ident) const;
  // A movie of `frames` frames written to the temporary folder; removed afterwards.
  std::wstring WriteMovie(const std::wstring& name, int frames = 3);

  TSaverSettingsPlace Place;

 private:
  std::vector<std::wstring> FFiles{};
};

}  // namespace saver_test
