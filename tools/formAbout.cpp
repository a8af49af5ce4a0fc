// The About box.
#include "formAbout.h"

#include "Init.h"

using namespace ui;

TfrmAbout::TfrmAbout(HWND Owner)
    : TForm({.Caption = L"关于",
             .ClientWidth = 300,
             .ClientHeight = 150,
             .BorderStyle = TBorderStyle::bsDialog,
             .Position = TPosition::poOwnerFormCenter,
             .OwnerWindow = Owner}) {
  Name = L"frmAbout";
  TControlArgs icon;
  icon.Left = 16, icon.Top = 16, icon.Width = 32, icon.Height = 32;
  imgIcon = Make<TImage>(this, icon);
  // Loads icon resource 1 from the running executable.
  imgIcon->SetIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)));
  TLabelArgs product;
  product.Left = 64, product.Top = 16, product.Width = 220, product.Height = 16;
  // Falls back to a fixed product name when none is set, then appends the tool's own name.
  product.Caption = (vd::AppProductName.empty() ? std::wstring(L"Veldrin") : vd::AppProductName) + L" Kovalt";
  lblProduct = Make<TLabel>(this, product);
  lblProduct->SetFontStyle(fsBold);
  TLabelArgs ver = product;
  ver.Top = 36;
  ver.Caption = L"版本 " + vd::AppVersion;
  lblVer = Make<TLabel>(this, ver);
  TURLLabelArgs home;
  home.Left = 64, home.Top = 62, home.Width = 220, home.Height = 16;
  home.Caption = L"http://www.veldrin.net/";
  // The home-page label opens the address it shows. The mail label below shows the bare address
  // but opens it through a mailto link.
  home.URL = home.Caption;
  ulblHomePage = Make<TURLLabel>(this, home);
  TURLLabelArgs mail = home;
  mail.Top = 82;
  mail.Caption = L"support@veldrin.net";
  mail.URL = L"mailto:support@veldrin.net";
  ulblEmail = Make<TURLLabel>(this, mail);
  TButtonArgs ok;
  ok.Left = 112, ok.Top = 114, ok.Width = 75, ok.Height = 25;
  ok.Caption = L"确定";
  // With both Default and Cancel set on the same button, Enter and Esc each close the box with
  // mrOk.
  ok.Default = true;
  ok.Cancel = true;
  ok.ModalResult = mrOk;
  btnOK = Make<TButton>(this, ok);
}
