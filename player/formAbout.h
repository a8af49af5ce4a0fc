// TfrmAbout: the player's About box (icon, product name, version, home page, support mail).
#pragma once

#include "URLLabel.h"
#include "ui/Form.h"
#include "ui/StdCtrls.h"

class TfrmAbout : public ui::TForm {
 public:
  explicit TfrmAbout(HWND Owner = nullptr);
  void FormCreate() override;

  ui::TImage* imgLogo;
  ui::TLabel* lblProduct;
  ui::TLabel* lblVer;
  ui::TLabel* lblCopyright;
  TURLLabel* URLWeb;
  TURLLabel* URLEmail;
  ui::TButton* btnOK;
};

// Created once at start-up, after the main window.
extern TfrmAbout* frmAbout;

// The maker's addresses, shared by the About box and the main window.
inline constexpr wchar_t kVeldrinHomePage[] = L"http://www.veldrin.cn/";
inline constexpr wchar_t kVeldrinSupportMail[] = L"support@veldrin.cn";
