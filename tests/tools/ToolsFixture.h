// Fixtures for the tools window tests: a scratch folder, generated movies, the real form
// with fake services (no dialog, menu or browser ever shows) and the captured error box.
#pragma once
#include "TempDir.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Main.h"
#include "ui/Text.h"

namespace kovalt::test {

using vdtest::TempDir;

void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
bool Exists(const std::wstring& path);

// A movie: stage in pixels, whole frames per second, SetBackgroundColor first.
std::string Movie(int version, int width, int height, int fps, uint8_t r = 255, uint8_t g = 255,
                  uint8_t b = 255, bool compressed = false, int frames = 3);

// What the fake services saw.
struct TServiceLog {
  std::vector<std::wstring> ShellOpened;   // verb + "|" + file
  std::vector<std::wstring> FolderCaptions;
  std::wstring FolderAnswer;               // empty: the user cancels
  std::vector<std::wstring> Prompts;
  std::wstring InputAnswer;                // empty: the user cancels
  std::vector<std::wstring> DialogTitles;
  std::vector<std::wstring> DialogAnswer;  // files chosen; empty: the user cancels
  std::vector<std::pair<ui::TPopupMenu*, POINT>> Popups;
  int Abouts = 0;
};

TKovaltServices FakeServices(TServiceLog& Log);

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The form as the program creates it, with this command line.
  ui::TFormPtr<TfrmKovalt> MakeForm(std::vector<std::wstring> Params = {});
  // A user's click: through the parent's window procedure, whose exception boundary
  // sends errors to the (captured) error box.
  static void Click(ui::TControl* Button);
  static int ProgressMax(HWND Bar);
  static int ProgressPos(HWND Bar);
  static std::vector<std::wstring> Entries(const vd::TPlayListView& List);

  TempDir dir;
  TServiceLog log;
  std::vector<std::wstring> errors;
};

}  // namespace kovalt::test
