// The About box of the free player and the browser.
#include "formAboutFree.h"

#include "Init.h"

using namespace ui;

// poOwnerFormCenter centres the box on Owner.
TfrmAboutFree::TfrmAboutFree(HWND Owner)
    : TForm({.Caption = L"关于",
             .ClientWidth = 300,
             .ClientHeight = 170,
             .BorderStyle = TBorderStyle::bsDialog,
             .Position = TPosition::poOwnerFormCenter,
             .OwnerWindow = Owner}) {
  Name = L"frmAbout";
  TControlArgs img;
  img.Left = 16;
  img.Top = 16;
  img.Width = 32;
  img.Height = 32;
  // The image starts empty; FormCreate gives it the icon.
  imgLogo = Make<TImage>(this, img);
  // Every text line shares column 64 and width 220; only its top and caption vary.
  auto label = [this](int top, const std::wstring& caption) {
    TLabelArgs a;
    a.Left = 64;
    a.Top = top;
    a.Width = 220;
    a.Height = 16;
    a.Caption = caption;
    return Make<TLabel>(this, a);
  };
  // Product name and version stay empty until FormCreate fills them in.
  lblProduct = label(16, L"");
  lblProduct->SetFontStyle(fsBold);
  lblVer = label(36, L"");
  lblCopyright = label(60, L"Copyright (C) Veldrin 工作室，保留所有权利。");
  TURLLabelArgs web;
  web.Left = 64;
  web.Top = 84;
  web.Width = 220;
  web.Height = 16;
  web.Caption = kAboutHomePage;
  web.URL = kAboutHomePage;
  URLWeb = Make<TURLLabel>(this, web);
  // The mail link copies the web link's geometry, then replaces its top, caption and URL, with a
  // mailto: URL.
  TURLLabelArgs mail = web;
  mail.Top = 104;
  mail.Caption = std::wstring(L"Email: ") + kAboutSupportMail;
  mail.URL = std::wstring(L"mailto:") + kAboutSupportMail;
  URLEmail = Make<TURLLabel>(this, mail);
  TButtonArgs ok;
  ok.Left = 113;
  ok.Top = 134;
  ok.Width = 75;
  ok.Height = 25;
  ok.Caption = L"确定";
  ok.Default = true;
  // The single button is both Default and Cancel, so Enter and Esc each close the box with mrOk.
  ok.Cancel = true;
  ok.ModalResult = mrOk;
  btnOK = Make<TButton>(this, ok);
  DefaultButton = btnOK;
  CancelButton = btnOK;
}

void TfrmAboutFree::FormCreate() {
  // The program's own icon at its natural size; the system's when the program has none.
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
  imgLogo->SetIcon(icon ? icon : LoadIconW(nullptr, IDI_APPLICATION));
  lblProduct->SetCaption(vd::AppProductName);
  lblVer->SetCaption(vd::AppVersion);
}
