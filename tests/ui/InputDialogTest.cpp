// InputDialog driven as a user would: a timer finds the modal dialog, types and clicks.
#include <gtest/gtest.h>

#include "formInput.h"
#include "ui/Application.h"

using namespace ui;

namespace {

struct Script {
  const wchar_t* typed;
  const wchar_t* button;  // caption of the button to click; nullptr: press Esc
  std::wstring caption{};  // seen on the dialog
  std::wstring prompt{};
  bool done = false;
};
Script* gScript = nullptr;

HWND FindChild(HWND parent, const wchar_t* cls, const wchar_t* text) {
  for (HWND h = FindWindowExW(parent, nullptr, cls, text); h;) return h;
  return nullptr;
}

BOOL CALLBACK FindDialog(HWND h, LPARAM out) {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (IsWindowVisible(h) && wcscmp(cls, L"VeldrinWindow") == 0) {
    *reinterpret_cast<HWND*>(out) = h;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK Drive(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dlg = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dlg));
  if (!dlg || !gScript || gScript->done) return;
  KillTimer(nullptr, id);
  gScript->done = true;
  wchar_t text[256] = {};
  GetWindowTextW(dlg, text, 256);
  gScript->caption = text;
  HWND label = FindChild(dlg, L"Static", nullptr);
  GetWindowTextW(label, text, 256);
  gScript->prompt = text;
  SetWindowTextW(FindChild(dlg, L"Edit", nullptr), gScript->typed);
  if (gScript->button)
    SendMessageW(FindChild(dlg, L"Button", gScript->button), BM_CLICK, 0, 0);
  else
    SendMessageW(dlg, WM_COMMAND, IDCANCEL, 0);  // what IsDialogMessage makes of Esc
}

TEST(InputDialog, ResultsAndValue) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* button;
    std::wstring start;
    bool result;
    std::wstring value;
  } cases[] = {
      {L"", L"确定", L"", false, L""},
      {L"   ", L"确定", L"", true, L"   "},
      {L" http://a/b.swf ", L"确定", L"", true, L" http://a/b.swf "},
      {L"12", L"取消", L"keep", false, L"keep"},
      {L"12", nullptr, L"keep", false, L"keep"},
  };
  Application().Title = L"Veldrin";
  for (const auto& c : cases) {
    Script s{c.typed, c.button};
    gScript = &s;
    SetTimer(nullptr, 0, 20, Drive);
    std::wstring value = c.start;
    bool result = InputDialog(L"输入要跳转到第几帧(从 0-99 帧)", value);
    gScript = nullptr;
    ASSERT_TRUE(s.done);
    EXPECT_EQ(result, c.result) << c.typed;
    EXPECT_EQ(value, c.value) << c.typed;
    EXPECT_EQ(s.caption, L"Veldrin");
    EXPECT_EQ(s.prompt, L"输入要跳转到第几帧(从 0-99 帧)");
  }
}

}  // namespace
