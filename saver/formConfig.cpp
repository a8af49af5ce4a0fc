// The settings dialog of the screen saver.
#include "formConfig.h"

#include "Init.h"

using namespace ui;

namespace {

// The logo, the labels and the close button are laid out from this width. For example, the logo is
// 300 wide and the button sits at Left 225.
constexpr int kWidth = 320;
constexpr int kLogoHeight = 60;

}  // namespace

// Paints one-pixel rows into a memory DC, with green and blue rising by one per row: row 0 is
// RGB(20,40,120) and row 59 is RGB(20,99,179). It then centres the product name in white over
// them. The caller owns the returned bitmap.
HBITMAP MakeDimbrelLogo(int width, int height) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  // If either GDI object could not be made, the other one is freed and the result is null.
  if (!dc || !bmp) {
    if (dc) DeleteDC(dc);
    if (bmp) DeleteObject(bmp);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bmp);
  for (int y = 0; y < height; ++y) {
    HBRUSH b = CreateSolidBrush(RGB(20, 40 + y, 120 + y));
    RECT line{0, y, width, y + 1};
    FillRect(dc, &line, b);
    DeleteObject(b);
  }
  // A negative height asks for that character height, so a 60-pixel logo gets 30-pixel text. If
  // the font cannot be made, the stock GUI font is used instead.
  HFONT font = CreateFontW(-height / 2, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                           L"Tahoma");
  HGDIOBJ oldFont =
      SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT all{0, 0, width, height};
  DrawTextW(dc, L"Veldrin ScreenSaver", -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The font and bitmap are deselected before they are freed. The bitmap must leave the DC before
  // DeleteDC so that it stays valid to return.
  SelectObject(dc, oldFont);
  if (font) DeleteObject(font);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

// Only the controls are built here. The product and version captions and the real checkbox states
// are filled in by FormCreate.
TfrmConfig::TfrmConfig(HWND Owner, TSaverSettingsPlace Place)
    : TForm({.Caption = L"Veldrin屏幕保护程序",
             .ClientWidth = kWidth,
             .ClientHeight = 250,
             .BorderStyle = TBorderStyle::bsDialog,
             .Position = TPosition::poScreenCenter,
             .OwnerWindow = Owner}),
      FPlace(std::move(Place)) {
  TControlArgs img;
  img.Left = 10;
  img.Top = 10;
  img.Width = kWidth - 20;
  img.Height = kLogoHeight;
  imgLogo = Make<TImage>(this, img);
  imgLogo->SetBitmap(MakeDimbrelLogo(img.Width, img.Height));
  // The boxes sit in two columns, at Left 20 and 165, each 140 wide. They start checked until
  // FormCreate loads the stored values.
  auto check = [this](int left, int top, const wchar_t* caption) {
    TCheckBoxArgs a;
    a.Left = left;
    a.Top = top;
    a.Width = 140;
    a.Height = 18;
    a.Caption = caption;
    a.Checked = true;
    return Make<TCheckBox>(this, a);
  };
  chkMouseDownClose = check(20, 80, L"鼠标按键关闭(&D)");
  chkMouseMoveClose = check(165, 80, L"鼠标移动关闭(&M)");
  chkKeyDownClose = check(20, 104, L"键盘按键关闭(&K)");
  chkHideCursor = check(165, 104, L"隐藏鼠标(&H)");
  auto label = [this](int top, const std::wstring& caption) {
    TLabelArgs a;
    a.Left = 20;
    a.Top = top;
    a.Width = kWidth - 40;
    a.Height = 16;
    a.Caption = caption;
    return Make<TLabel>(this, a);
  };
  lblProduct = label(134, L"");
  lblVer = label(152, L"");
  lblCopyright = label(170, L"Copyright (C) Veldrin 工作室，保留所有权利。");
  TURLLabelArgs web;
  web.Left = 20;
  web.Top = 188;
  web.Width = 180;
  web.Height = 16;
  web.Caption = kDimbrelHomePage;
  web.URL = kDimbrelHomePage;
  URLWeb = Make<TURLLabel>(this, web);
  // The mail link copies the web link's arguments, so it keeps the same Left, Width and Height.
  // Only Top, Caption and URL change.
  TURLLabelArgs mail = web;
  mail.Top = 206;
  mail.Caption = std::wstring(L"Email: ") + kDimbrelSupportMail;
  mail.URL = std::wstring(L"mailto:") + kDimbrelSupportMail;
  URLEmail = Make<TURLLabel>(this, mail);
  TButtonArgs close;
  close.Left = kWidth - 95;
  close.Top = 215;
  close.Width = 75;
  close.Height = 25;
  close.Caption = L"关闭(&C)";
  // The button is both Default and Cancel with mrOk, so Enter and Esc both end the dialog through
  // it.
  close.Default = true;
  close.Cancel = true;
  close.ModalResult = mrOk;
  btnClose = Make<TButton>(this, close);
  DefaultButton = btnClose;
  CancelButton = btnClose;
}

void TfrmConfig::FormCreate() {
  lblProduct->SetCaption(vd::AppProductName);
  lblVer->SetCaption(vd::AppVersion);
  // The stored values replace the checked defaults set by the constructor.
  TSaverOptions o = ReadSaverOptions(FPlace);
  chkMouseDownClose->SetChecked(o.MouseDownClose);
  chkMouseMoveClose->SetChecked(o.MouseMoveClose);
  chkKeyDownClose->SetChecked(o.KeyDownClose);
  chkHideCursor->SetChecked(o.HideCursor);
}

// Whatever the boxes show is saved however the dialog ended; there is no path that discards the
// edits.
void TfrmConfig::FormDestroy() {
  TSaverOptions o;
  o.MouseDownClose = chkMouseDownClose->Checked();
  o.MouseMoveClose = chkMouseMoveClose->Checked();
  o.KeyDownClose = chkKeyDownClose->Checked();
  o.HideCursor = chkHideCursor->Checked();
  WriteSaverOptions(FPlace, o);
}
