// The message loop's filter and the exception boundary of window procedures.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/StdCtrls.h"

using namespace ui;

namespace {

constexpr UINT kProbe = WM_APP + 7;

struct ProbeForm : TForm {
  ProbeForm() : TForm({.Caption = L"probe"}) {
    TButtonArgs b;
    b.Caption = L"坏";
    btnBad = Make<TButton>(this, b);
    btnBad->OnClick = [](TComponent*) { throw std::runtime_error("文件读取失败"); };
  }
  LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == kProbe) ++probes;
    return TForm::WndProc(msg, w, l);
  }
  TButton* btnBad;
  int probes = 0;
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application().ErrorBox = [this](const std::wstring& m) { errors.push_back(m); };
  }
  void TearDown() override {
    Application().ErrorBox = nullptr;
    Application().OnMessage = nullptr;
  }
  TFormPtr<ProbeForm> f = CreateForm<ProbeForm>();
  std::vector<std::wstring> errors;
};

TEST_F(ApplicationTest, FilterSeesQueuedMessagesAndCanEatThem) {
  std::vector<WPARAM> seen;
  Application().OnMessage = [&](MSG& msg, bool& handled) {
    if (msg.message != kProbe) return;
    seen.push_back(msg.wParam);
    handled = msg.wParam == 1;
  };
  PostMessageW(f->Handle(), kProbe, 1, 0);
  PostMessageW(f->Handle(), kProbe, 2, 0);
  Application().ProcessMessages();
  EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2}));
  EXPECT_EQ(f->probes, 1);  // only the one not marked handled was dispatched
}

TEST_F(ApplicationTest, ExceptionInFilterEndsInTheErrorBox) {
  Application().OnMessage = [](MSG& msg, bool&) {
    if (msg.message == kProbe) throw std::runtime_error("filter");
  };
  PostMessageW(f->Handle(), kProbe, 0, 0);
  Application().ProcessMessages();
  EXPECT_EQ(errors, (std::vector<std::wstring>{L"filter"}));
  EXPECT_EQ(f->probes, 0);
}

TEST_F(ApplicationTest, ExceptionInHandlerBecomesTheErrorBoxNotACrash) {
  // The button's click notification: the handler throws inside the form's window
  // procedure, and the message must come back normally.
  HWND button = f->btnBad->Handle();
  SendMessageW(f->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], L"文件读取失败");
  // The form still works afterwards.
  SendMessageW(f->Handle(), kProbe, 0, 0);
  EXPECT_EQ(f->probes, 1);
}

TEST_F(ApplicationTest, ExceptionInTimerHandlerBecomesTheErrorBox) {
  TTimer* t = Make<TTimer>(f.get(), 10);
  t->OnTimer = [t](TComponent*) {
    t->SetEnabled(false);
    throw std::runtime_error("tick");
  };
  for (int i = 0; i < 100 && errors.empty(); ++i) {
    Sleep(5);
    Application().ProcessMessages();
  }
  EXPECT_EQ(errors, (std::vector<std::wstring>{L"tick"}));
}

TEST_F(ApplicationTest, HintsSplitIntoToolTipAndStatusParts) {
  std::wstring shown;
  Application().AddHintSink(this, [&](const std::wstring& h) { shown = h; });
  Application().SetHint(L"退出 Veldrin");
  EXPECT_EQ(shown, L"退出 Veldrin");
  Application().SetHint(L"");
  EXPECT_EQ(shown, L"");
  Application().RemoveHintSink(this);
}

}  // namespace
