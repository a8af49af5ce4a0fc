// Finding the control behind a window: every message of ours is routed that way, so a handle
// must find its control while the window lives and nothing once it is gone (handles come
// back for later windows).
#include <windows.h>
// clang-format off
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/StdCtrls.h"
#include "ui/ToolBar.h"

using namespace ui;

namespace {

// A panel whose window procedure fails while its window is destroyed.
struct FailingPanel : TPanel {
  using TPanel::TPanel;
  LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_NCDESTROY) throw std::runtime_error("teardown");
    return TPanel::WndProc(msg, w, l);
  }
};

struct LookupForm : TForm {
  LookupForm() : TForm({.Caption = L"lookup"}) {
    panel = Make<TPanel>(this, TPanelArgs{});
    button = Make<TButton>(this, TButtonArgs{});
    bar = Make<TToolBar>(this, TToolBarArgs{});
    failing = Make<FailingPanel>(this, TPanelArgs{});
  }
  TPanel* panel;
  TButton* button;
  TToolBar* bar;
  FailingPanel* failing;
};

class ControlLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().ErrorBox = [this](const std::wstring& m) { errors.push_back(m); };
  }
  void TearDown() override { Application().ErrorBox = nullptr; }
  TFormPtr<LookupForm> f = CreateForm<LookupForm>();
  std::vector<std::wstring> errors;
};

TEST_F(ControlLookupTest, EveryKindOfWindowFindsItsControl) {
  const HWND tips = reinterpret_cast<HWND>(SendMessageW(f->bar->Handle(), TB_GETTOOLTIPS, 0, 0));
  const struct {
    const char* what;
    HWND window;
    TControl* control;
  } cases[] = {
      {"form (own class, top level)", f->Handle(), f.get()},
      {"panel (own class, child)", f->panel->Handle(), f->panel},
      {"button (subclassed system class)", f->button->Handle(), f->button},
      {"tool bar's tips (a window the bar made)", tips, f->bar},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.window, nullptr);
    EXPECT_EQ(TControl::FromHandle(c.window), c.control);
  }
  EXPECT_EQ(TControl::FromHandle(nullptr), nullptr);
  EXPECT_EQ(TControl::FromHandle(GetDesktopWindow()), nullptr);
}

TEST_F(ControlLookupTest, DestroyedWindowsFindNothing) {
  const struct {
    const char* what;
    TControl* control;
  } cases[] = {
      {"own class", f->panel},
      {"subclassed system class", f->button},
      {"procedure failing during destruction", f->failing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HWND old = c.control->Handle();
    ASSERT_NE(old, nullptr);
    DestroyWindow(old);
    EXPECT_EQ(TControl::FromHandle(old), nullptr);
    EXPECT_EQ(c.control->Handle(), nullptr);
  }
  EXPECT_EQ(errors, (std::vector<std::wstring>{L"teardown"}));
}

TEST_F(ControlLookupTest, RecreatedWindowFindsTheSameControl) {
  const HWND old = f->button->Handle();
  f->button->RecreateWnd();
  ASSERT_NE(f->button->Handle(), nullptr);
  EXPECT_EQ(TControl::FromHandle(f->button->Handle()), f->button);
  if (f->button->Handle() != old) {
    EXPECT_EQ(TControl::FromHandle(old), nullptr);
  }
}

}  // namespace
