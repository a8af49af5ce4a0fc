// TfrmAboutFree: the About box of the free player and of the browser: the program icon,
// product name and version from the version block, the maker's notice, home page and
// support address, and an OK button.
#pragma once

#include <windows.h>

#include "URLLabel.h"
#include "ui/Form.h"
#include "ui/StdCtrls.h"

// The maker's addresses as the About box shows them.
inline constexpr wchar_t kAboutHomePage[] = L"http://www.veldrin.cn/";
inline constexpr wchar_t kAboutSupportMail[] = L"support@veldrin.cn";

class TfrmAboutFree : public ui::TForm {
 public:
  // Owner: the window the box is centred on.
  explicit TfrmAboutFree(HWND Owner = nullptr);
  void FormCreate() override;

  ui::TImage* imgLogo;
  ui::TLabel* lblProduct;
  ui::TLabel* lblVer;
  ui::TLabel* lblCopyright;
  TURLLabel* URLWeb;
  TURLLabel* URLEmail;
  ui::TButton* btnOK;
};
