// TfrmConfig: the screen saver's settings dialog. Edits which inputs end the saver and
// whether the pointer is hidden; every way of leaving it stores what the boxes show.
#pragma once

#include <windows.h>

#include "SaverSettings.h"
#include "URLLabel.h"
#include "ui/Form.h"
#include "ui/StdCtrls.h"

class TfrmConfig : public ui::TForm {
 public:
  // Owner: the window the dialog stays above (the Display control panel), or none.
  explicit TfrmConfig(HWND Owner = nullptr, TSaverSettingsPlace Place = {});

  void FormCreate() override;
  void FormDestroy() override;

  ui::TImage* imgLogo;
  ui::TCheckBox* chkMouseDownClose;
  ui::TCheckBox* chkMouseMoveClose;
  ui::TCheckBox* chkKeyDownClose;
  ui::TCheckBox* chkHideCursor;
  ui::TLabel* lblProduct;
  ui::TLabel* lblVer;
  ui::TLabel* lblCopyright;
  TURLLabel* URLWeb;
  TURLLabel* URLEmail;
  ui::TButton* btnClose;

 private:
  TSaverSettingsPlace FPlace;
};

inline constexpr wchar_t kDimbrelHomePage[] = L"http://www.veldrin.cn/";
inline constexpr wchar_t kDimbrelSupportMail[] = L"support@veldrin.cn";

// The logo across the top of the dialog: the product name on a blue band.
HBITMAP MakeDimbrelLogo(int width, int height);
