// TfrmClip: asks for the clip range, the first and last frame the player loops between.
#pragma once

#include <functional>
#include <string>

#include "ui/Form.h"
#include "ui/StdCtrls.h"

class TfrmClip : public ui::TForm {
 public:
  // MaxFrame is the highest frame of the movie (TotalFrames - 1).
  explicit TfrmClip(int MaxFrame, HWND Owner = nullptr);
  void FormCreate() override;
  void btnOKClick(ui::TComponent* Sender);

  // The range as entered: a start that is not a number counts as 0, an end that is not a
  // number as the highest frame.
  int ClipStart() const;
  int ClipEnd() const;
  int MaxFrame() const { return FMaxFrame; }

  // The error box; replaced by tests.
  std::function<void(const std::wstring& Text)> ErrorBox;

  ui::TLabel* lblClipRange;
  ui::TStaticText* stxClipRange;
  ui::TLabeledEdit* ledStart;
  ui::TLabeledEdit* ledEnd;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;

 private:
  int FMaxFrame;
};
