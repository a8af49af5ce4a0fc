// The movie properties dialog.
#include "formProperties.h"

#include "ui/Text.h"

using namespace ui;

TfrmProperties::TfrmProperties()
    : TForm({.Caption = L"属性",
             .ClientWidth = 300,
             .ClientHeight = 262,
             .BorderStyle = TBorderStyle::bsDialog,
             .Position = TPosition::poOwnerFormCenter}) {
  TLabelArgs name;
  name.Left = 10, name.Top = 10, name.Width = 280, name.Height = 38;
  name.WordWrap = true;
  lblFileName = Make<TLabel>(this, name);
  // Row n has its top at 56 + 24n, so row 6 sits at 200, and the Close button follows at 228.
  stxFileSize = AddRow(0, L"文件大小：", lblFileSize);
  stxDimension = AddRow(1, L"动画尺寸：", lblDimension);
  stxFrameCount = AddRow(2, L"帧数：", lblFrameCount);
  stxFrameRate = AddRow(3, L"帧速率：", lblFrameRate);
  stxFileVer = AddRow(4, L"文件版本：", lblFileVer);
  stxIsCompressed = AddRow(5, L"是否压缩：", lblIsCompressed);
  stxFlashVer = AddRow(6, L"Flash接口版本：", lblFlashVer);
  TButtonArgs close;
  close.Left = 112, close.Top = 228, close.Width = 75, close.Height = 25;
  close.Caption = L"关闭(&C)";
  close.Default = true;
  close.Cancel = true;
  close.ModalResult = mrOk;
  btnClose = Make<TButton>(this, close);
}

// Returns the value field and hands back the caption label through the reference argument; the
// caption sits 2 pixels lower so that its 16-pixel text lines up with the 19-pixel field.
TStaticText* TfrmProperties::AddRow(int row, const wchar_t* caption, TLabel*& label) {
  int top = 56 + row * 24;
  TLabelArgs l;
  l.Left = 10, l.Top = top + 2, l.Width = 100, l.Height = 16;
  l.Caption = caption;
  label = Make<TLabel>(this, l);
  TLabelArgs v;
  v.Left = 115, v.Top = top, v.Width = 175, v.Height = 19;
  // Placeholder text that Fill replaces.
  v.Caption = L"0";
  return Make<TStaticText>(this, v);
}

void TfrmProperties::Fill(const std::wstring& FileName, const vd::TSWFHeader& Header, IFlashVersionSource& Flash) {
  if (!FileName.empty()) {
    lblFileName->SetCaption(FileName);
    // A path too long for the label can still be read in full.
    lblFileName->SetHint(lblFileName->Caption());
  }
  // The numeric fields are shown in decimal.
  stxFileSize->SetCaption(std::to_wstring(Header.FileSize));
  stxDimension->SetCaption(FormatW(L"%u X %u", Header.Width, Header.Height));
  stxFrameCount->SetCaption(std::to_wstring(Header.FrameCount));
  stxFrameRate->SetCaption(FormatW(L"%u FPS", Header.FrameRate));
  stxFileVer->SetCaption(std::to_wstring(Header.Version));
  stxIsCompressed->SetCaption(Header.Compressed ? L"是" : L"否");
  // The Flash version is shown as at least five upper-case hex digits with zero padding, so 0x1234
  // prints as 01234.
  stxFlashVer->SetCaption(FormatW(L"%05X", static_cast<unsigned>(Flash.FlashVersion())));
}

void ShowPropertiesDialog(const std::wstring& FileName, const vd::TSWFHeader& Header, IFlashVersionSource& Flash) {
  // Fill has to run before ShowModal, which does not return until the dialog closes.
  auto frm = CreateForm<TfrmProperties>();
  frm->Fill(FileName, Header, Flash);
  frm->ShowModal();
}
