// TfrmInput and InputDialog: one line of text from the user (URLs, frame numbers).
#pragma once

#include <string>

#include "ui/Form.h"
#include "ui/StdCtrls.h"

class TfrmInput : public ui::TForm {
 public:
  TfrmInput();
  ui::TLabel* lblPrompt;
  ui::TEdit* edtInput;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;
};

// Asks with Prompt, starting from Value. OK stores the text as typed (not trimmed) and
// answers whether it is non-empty; Cancel leaves Value alone and answers false.
bool InputDialog(const std::wstring& Prompt, std::wstring& Value);
