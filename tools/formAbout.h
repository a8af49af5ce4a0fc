// TfrmAbout: the tools' About box (icon, product and version, home page, support address).
#pragma once

#include <windows.h>

#include "URLLabel.h"
#include "ui/Form.h"
#include "ui/StdCtrls.h"

class TfrmAbout : public ui::TForm {
 public:
  // Owner: the window the box is centred on.
  explicit TfrmAbout(HWND Owner = nullptr);
  ui::TImage* imgIcon;
  ui::TLabel* lblProduct;
  ui::TLabel* lblVer;
  TURLLabel* ulblHomePage;
  TURLLabel* ulblEmail;
  ui::TButton* btnOK;
};
