// A combo box of named colours (the standard and extended sets) with a custom entry that
// asks for any colour.
#pragma once

#include <string>

#include "ui/StdCtrls.h"

namespace ui {

class TColorBox : public TComboBox {
 public:
  TColorBox(TComponent* Owner, const TComboBoxArgs& args);
  // Choosing a colour that is not named selects the custom entry, which then shows it.
  TColor Selected() const;
  void SetSelected(TColor c);

 protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  bool CNCommand(WORD code, WORD id) override;
  bool CNDrawItem(DRAWITEMSTRUCT* di) override;
  bool CNMeasureItem(MEASUREITEMSTRUCT* mi) override;

 private:
  TColor ColorOf(int index) const;
  TColor FCustom = clBlack;
};

}  // namespace ui
