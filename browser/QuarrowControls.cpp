// Tool bar with drop-down buttons.
#include "QuarrowControls.h"

#include <commctrl.h>

namespace quarrow {

// The menu is keyed by the button's command id, the same id TBN_DROPDOWN reports in iItem, so a
// second call for one button replaces its menu. The style is read, given BTNS_DROPDOWN and written
// back so the other style bits survive, and TB_AUTOSIZE then makes room for the arrow.
void TDropDownToolBar::SetDropDown(ui::TToolButton* Button, ui::TPopupMenu* Menu) {
  FMenus[Button->Command()] = Menu;
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_STYLE;
  SendMessageW(Handle(), TB_GETBUTTONINFOW, static_cast<WPARAM>(Button->Command()),
               reinterpret_cast<LPARAM>(&info));
  info.fsStyle |= BTNS_DROPDOWN;
  SendMessageW(Handle(), TB_SETBUTTONINFOW, static_cast<WPARAM>(Button->Command()),
               reinterpret_cast<LPARAM>(&info));
  SendMessageW(Handle(), TB_AUTOSIZE, 0, 0);
}

// Null for a button that was never given a menu.
ui::TPopupMenu* TDropDownToolBar::DropDown(const ui::TToolButton* Button) const {
  auto it = FMenus.find(Button->Command());
  return it == FMenus.end() ? nullptr : it->second;
}

// Each call appends to the image list, so the caller adds its STD_ or VIEW_ constants to the base
// this returns.
int TDropDownToolBar::LoadSystemImages(int Bitmap) {
  return static_cast<int>(SendMessageW(Handle(), TB_LOADIMAGES, static_cast<WPARAM>(Bitmap),
                                       reinterpret_cast<LPARAM>(HINST_COMMCTRL)));
}

void TDropDownToolBar::FitButtons() {
  for (int i = 0; i < ButtonCount(); ++i) {
    // Separators have no image or caption to fit.
    if (Buttons(i)->Style() == ui::TToolButtonStyle::tbsSeparator) continue;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STYLE;
    const WPARAM id = static_cast<WPARAM>(Buttons(i)->Command());
    SendMessageW(Handle(), TB_GETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info));
    info.fsStyle |= BTNS_AUTOSIZE;
    SendMessageW(Handle(), TB_SETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info));
  }
  // A zero size makes the bar measure its buttons again, now that they have captions.
  SendMessageW(Handle(), TB_SETBUTTONSIZE, 0, 0);
  SendMessageW(Handle(), TB_AUTOSIZE, 0, 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

// Only arrows of buttons with a registered menu are handled here; other notifications, and arrows
// of unregistered buttons, go to the base toolbar.
bool TDropDownToolBar::CNNotify(NMHDR* nm, LRESULT& result) {
  if (nm->code == TBN_DROPDOWN) {
    auto* tb = reinterpret_cast<NMTOOLBARW*>(nm);
    auto it = FMenus.find(tb->iItem);
    if (it == FMenus.end()) return false;
    RECT r{};
    SendMessageW(Handle(), TB_GETRECT, static_cast<WPARAM>(tb->iItem),
                 reinterpret_cast<LPARAM>(&r));
    // TB_GETRECT gives client coordinates; both corners are mapped to the screen so the menu opens
    // under the button's left edge.
    MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    it->second->Popup(r.left, r.bottom);
    result = TBDDRET_DEFAULT;
    return true;
  }
  return ui::TToolBar::CNNotify(nm, result);
}

}  // namespace quarrow
