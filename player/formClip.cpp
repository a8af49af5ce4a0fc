// The clip-range dialog.
#include "formClip.h"

#include "swf/SWFFile.h"
#include "ui/Dialogs.h"
#include "ui/Text.h"

using namespace ui;

namespace {

// Text as an integer, `def` when it is not one.
int TextToInt(const std::wstring& text, int def) { return vd::StrToIntDef(WideToUtf8(text), def); }

}  // namespace

// The form is built in code: a static text showing the allowed frames, two labelled edits and
// OK/Cancel. Only Cancel carries a ModalResult; OK closes the form through btnOKClick, and only
// when the range passes its check.
TfrmClip::TfrmClip(int MaxFrame, HWND Owner)
    : TForm({.Caption = L"自选片段",
             .ClientWidth = 250,
             .ClientHeight = 150,
             .BorderStyle = TBorderStyle::bsSingle,
             .Position = TPosition::poOwnerFormCenter,
             .MinimizeBox = false,
             .MaximizeBox = false,
             .OwnerWindow = Owner}),
      FMaxFrame(MaxFrame) {
  TLabelArgs l;
  l.Left = 12;
  l.Top = 12;
  l.Width = 40;
  l.Height = 16;
  l.Caption = L"范围：";
  lblClipRange = Make<TLabel>(this, l);
  TLabelArgs s;
  s.Left = 56;
  s.Top = 10;
  s.Width = 180;
  s.Height = 18;
  stxClipRange = Make<TStaticText>(this, s);
  TLabeledEditArgs e;
  e.Left = 12;
  e.Top = 52;
  e.Width = 108;
  e.Height = 21;
  e.LabelCaption = L"从第几帧开始";
  ledStart = Make<TLabeledEdit>(this, e);
  e.Left = 130;
  e.LabelCaption = L"到第几帧结束";
  ledEnd = Make<TLabeledEdit>(this, e);
  TButtonArgs ok;
  ok.Left = 44;
  ok.Top = 112;
  ok.Width = 75;
  ok.Height = 25;
  ok.Caption = L"确定";
  ok.Default = true;
  btnOK = Make<TButton>(this, ok);
  btnOK->OnClick = Event(this, &TfrmClip::btnOKClick);
  TButtonArgs cancel = ok;
  cancel.Left = 130;
  cancel.Caption = L"取消";
  cancel.Default = false;
  cancel.Cancel = true;
  cancel.ModalResult = mrCancel;
  btnCancel = Make<TButton>(this, cancel);
  DefaultButton = btnOK;
  CancelButton = btnCancel;
}

// Shows the allowed range from 0 to FMaxFrame: a movie of 120 frames, passed as 119, shows 0-119.
void TfrmClip::FormCreate() { stxClipRange->SetCaption(FormatW(L"0-%u 帧", static_cast<unsigned>(FMaxFrame))); }

int TfrmClip::ClipStart() const { return TextToInt(ledStart->Text(), 0); }

// An end that is not a number becomes FMaxFrame, which always passes the upper-bound check.
int TfrmClip::ClipEnd() const { return TextToInt(ledEnd->Text(), FMaxFrame); }

// Each field is checked only against its own bound: both must be non-empty, the start not negative
// and the end not above FMaxFrame. With FMaxFrame 99, a start of abc and an end of 50 pass as
// 0..50, while 10 to 150 fails.
void TfrmClip::btnOKClick(TComponent*) {
  bool valid = !ledStart->Text().empty() && ClipStart() >= 0 && !ledEnd->Text().empty() && ClipEnd() <= FMaxFrame;
  if (valid) {
    ModalResult = mrOk;
    return;
  }
  // Tests set ErrorBox to catch the message; otherwise the shared error dialog shows it. Either
  // way the form stays open for another try.
  if (ErrorBox)
    ErrorBox(L"无效范围");
  else
    ShowError(L"无效范围");
}
