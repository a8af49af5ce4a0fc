// The up-down control (spin buttons) beside an edit that holds its number.
#pragma once

#include "ui/StdCtrls.h"

namespace vd {

struct TUpDownArgs : ui::TControlArgs {
  ui::TEdit* Associate = nullptr;  // the buddy edit; its text follows the position
  int Min = 0, Max = 100, Position = 0;
  TUpDownArgs() { Width = 16; }
};

class TUpDown : public ui::TControl {
 public:
  TUpDown(ui::TComponent* Owner, const TUpDownArgs& args);
  int Min() const { return FArgs.Min; }
  int Max() const { return FArgs.Max; }
  // The position the control holds; the buddy's text may have been typed since.
  int Position() const;
  void SetPosition(int pos);

 protected:
  void CreateParams(ui::TCreateParams& p) override;
  void CreateWnd() override;

 private:
  TUpDownArgs FArgs;
};

}  // namespace vd
