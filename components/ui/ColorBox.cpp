// Named-colour combo box.
#include "ui/ColorBox.h"

#include <commdlg.h>

namespace ui {

namespace {

// A name shown in the list paired with the colour its swatch draws.
struct NamedColor {
  const wchar_t* Name;
  TColor Color;
};

// The custom entry comes first, then the standard sixteen, then the extended four.
constexpr wchar_t kCustomName[] = L"Custom...";
// Item i of the box is kColors[i - 1], because item 0 is the custom entry. Reordering this table
// changes which colour every index means.
constexpr NamedColor kColors[] = {
    {L"Black", RGB(0, 0, 0)},          {L"Maroon", RGB(128, 0, 0)},       {L"Green", RGB(0, 128, 0)},
    {L"Olive", RGB(128, 128, 0)},      {L"Navy", RGB(0, 0, 128)},         {L"Purple", RGB(128, 0, 128)},
    {L"Teal", RGB(0, 128, 128)},       {L"Gray", RGB(128, 128, 128)},     {L"Silver", RGB(192, 192, 192)},
    {L"Red", RGB(255, 0, 0)},          {L"Lime", RGB(0, 255, 0)},         {L"Yellow", RGB(255, 255, 0)},
    {L"Blue", RGB(0, 0, 255)},         {L"Fuchsia", RGB(255, 0, 255)},    {L"Aqua", RGB(0, 255, 255)},
    {L"White", RGB(255, 255, 255)},    {L"Money Green", RGB(192, 220, 192)}, {L"Sky Blue", RGB(166, 202, 240)},
    {L"Cream", RGB(255, 251, 240)},    {L"Medium Gray", RGB(160, 160, 164)},
};

}  // namespace

TColorBox::TColorBox(TComponent* Owner, const TComboBoxArgs& args) : TComboBox(Owner, args) {}

void TColorBox::CreateParams(TCreateParams& p) {
  TComboBox::CreateParams(p);
  // The drop-down list style has no edit field. Fixed owner drawing sends CNDrawItem for each row,
  // and CBS_HASSTRINGS keeps the names so Item(index) can return them.
  p.Style = (p.Style & ~CBS_DROPDOWN) | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
}

void TColorBox::CreateWnd() {
  TComboBox::CreateWnd();
  // Items are added only after the base class has created the window, since AddItem needs the
  // handle.
  AddItem(kCustomName);
  for (const auto& c : kColors) AddItem(c.Name);
  SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, 16);
  // Index -1 sets the height of the selection field; index 0 sets the height of the list rows.
  SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 16);
  // Selects item 1, Black, as the starting colour.
  SetItemIndex(1);
}

TColor TColorBox::ColorOf(int index) const {
  // Both no selection (-1) and the custom entry (0) report FCustom.
  if (index <= 0) return FCustom;
  return kColors[index - 1].Color;
}

TColor TColorBox::Selected() const { return ColorOf(ItemIndex()); }

// An exact match selects the named entry. For example, RGB(255, 0, 0) matches kColors[9], "Red",
// and selects item 10.
void TColorBox::SetSelected(TColor c) {
  for (int i = 0; i < static_cast<int>(std::size(kColors)); ++i) {
    if (kColors[i].Color == c) {
      SetItemIndex(i + 1);
      return;
    }
  }
  // An unnamed colour is stored as the custom colour, and the box repaints so the custom swatch
  // shows it.
  FCustom = c;
  SetItemIndex(0);
  Invalidate();
}

bool TColorBox::CNCommand(WORD code, WORD id) {
  if (code == CBN_SELCHANGE && ItemIndex() == 0) {
    // Static, so the dialog's sixteen custom colours persist across calls and across every colour
    // box.
    static COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = GetAncestor(Handle(), GA_ROOT);
    cc.rgbResult = FCustom;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    // If the dialog is cancelled, FCustom keeps its earlier value.
    if (ChooseColorW(&cc)) FCustom = cc.rgbResult;
    Invalidate();
  }
  // Always forwarded, so the base class's change handling also runs for the custom entry.
  return TComboBox::CNCommand(code, id);
}

bool TColorBox::CNMeasureItem(MEASUREITEMSTRUCT* mi) {
  mi->itemHeight = 16;
  return true;
}

bool TColorBox::CNDrawItem(DRAWITEMSTRUCT* di) {
  HDC dc = di->hDC;
  bool selected = di->itemState & ODS_SELECTED;
  FillRect(dc, &di->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // itemID -1 means there is no item to draw (for example an empty selection field), so only the
  // background is painted.
  if (di->itemID == static_cast<UINT>(-1)) return true;
  int index = static_cast<int>(di->itemID);
  // A 20-pixel-wide swatch inset 2 pixels from the row edges; the name starts at 26 pixels, past
  // the swatch.
  RECT swatch{di->rcItem.left + 2, di->rcItem.top + 2, di->rcItem.left + 22, di->rcItem.bottom - 2};
  HBRUSH b = CreateSolidBrush(ColorOf(index));
  FillRect(dc, &swatch, b);
  // The brush is created per row and deleted right after filling.
  DeleteObject(b);
  FrameRect(dc, &swatch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  std::wstring name = Item(index);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  HGDIOBJ old = SelectObject(dc, SuiteFont());
  RECT text = di->rcItem;
  text.left += 26;
  DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // Restores the DC's previous font.
  SelectObject(dc, old);
  if (di->itemState & ODS_FOCUS) DrawFocusRect(dc, &di->rcItem);
  return true;
}

}  // namespace ui
