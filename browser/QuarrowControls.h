// A tool bar whose buttons may carry a drop-down menu beside them (the view-style button
// runs its command when clicked and lists the styles from its arrow).
#pragma once

#include <map>

#include "ui/Menus.h"
#include "ui/ToolBar.h"

namespace quarrow {

class TDropDownToolBar : public ui::TToolBar {
 public:
  using ui::TToolBar::TToolBar;
  // Gives Button an arrow that shows Menu below it.
  void SetDropDown(ui::TToolButton* Button, ui::TPopupMenu* Menu);
  ui::TPopupMenu* DropDown(const ui::TToolButton* Button) const;
  // Loads one of the system's standard button bitmaps (IDB_STD_SMALL_COLOR...) into the
  // bar's own image list; returns the index of its first image.
  int LoadSystemImages(int Bitmap);
  // Sizes every button to its image and caption.
  void FitButtons();

 protected:
  bool CNNotify(NMHDR* nm, LRESULT& result) override;

 private:
  std::map<int, ui::TPopupMenu*> FMenus;
};

}  // namespace quarrow
