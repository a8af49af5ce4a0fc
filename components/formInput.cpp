// The input dialog.
#include "formInput.h"

#include "ui/Application.h"

using namespace ui;

// The caption is taken from the application title here and set again in InputDialog at the time
// the dialog is shown.
TfrmInput::TfrmInput()
    : TForm({.Caption = Application().Title,
             .ClientWidth = 360,
             .ClientHeight = 112,
             .BorderStyle = TBorderStyle::bsDialog,
             .Position = TPosition::poScreenCenter}) {
  TLabelArgs prompt;
  prompt.Left = 10, prompt.Top = 10, prompt.Width = 340, prompt.Height = 36;
  prompt.WordWrap = true;
  lblPrompt = Make<TLabel>(this, prompt);
  TEditArgs edit;
  edit.Left = 10, edit.Top = 50, edit.Width = 340, edit.Height = 21;
  edtInput = Make<TEdit>(this, edit);
  TButtonArgs ok;
  ok.Left = 194, ok.Top = 80, ok.Width = 75, ok.Height = 25;
  ok.Caption = L"确定";
  ok.Default = true;
  // Pressing OK or Enter closes the modal loop with mrOk; Cancel or Esc closes it with mrCancel.
  ok.ModalResult = mrOk;
  btnOK = Make<TButton>(this, ok);
  TButtonArgs cancel;
  cancel.Left = 275, cancel.Top = 80, cancel.Width = 75, cancel.Height = 25;
  cancel.Caption = L"取消";
  cancel.Cancel = true;
  cancel.ModalResult = mrCancel;
  btnCancel = Make<TButton>(this, cancel);
}

bool InputDialog(const std::wstring& Prompt, std::wstring& Value) {
  auto frm = CreateForm<TfrmInput>();
  frm->SetCaption(Application().Title);
  frm->lblPrompt->SetCaption(Prompt);
  frm->edtInput->SetText(Value);
  // Focus is set before ShowModal so that typing goes straight into the edit.
  frm->edtInput->SetFocus();
  if (frm->ShowModal() != mrOk) return false;
  Value = frm->edtInput->Text();
  return !Value.empty();
}
