// Tool bars over the comctl32 tool bar.
#include "ui/ToolBar.h"

#include <algorithm>

#include "ui/Application.h"
#include "ui/Text.h"

namespace ui {

TToolButton::TToolButton(TComponent* Owner, const TToolButtonArgs& args)
    : TComponent(Owner), OnClick(args.OnClick), FStyle(args.Style), FWrap(args.Wrap),
      FSeparatorWidth(args.SeparatorWidth) {
  Name = args.Name;
  Tag = args.Tag;
  FState.Caption = args.Caption;
  FState.Hint = args.Hint;
  FState.ImageIndex = args.ImageIndex;
  FState.Enabled = args.Enabled;
  FState.Checked = args.Down;
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Owner()); }

int TToolButton::Index() const {
  TToolBar* bar = ToolBar();
  auto it = std::find(bar->FButtons.begin(), bar->FButtons.end(), this);
  return it == bar->FButtons.end() ? -1 : static_cast<int>(it - bar->FButtons.begin());
}

void TToolButton::SetEnabled(bool v) {
  FState.Enabled = v;
  StateChanged();
}

void TToolButton::SetDown(bool v) {
  FState.Checked = v;
  StateChanged();
}

void TToolButton::StateChanged() {
  if (TToolBar* bar = ToolBar(); bar && FCommand) bar->UpdateButton(this);
}

void TToolButton::Click() {
  if (!Enabled()) return;
  if (FStyle == TToolButtonStyle::tbsCheck && !Action()) FState.Checked = !FState.Checked;
  if (OnClick) OnClick(this);
  else if (Action()) Action()->Execute(this);
  StateChanged();
}

TToolBar::TToolBar(TComponent* Owner, const TToolBarArgs& args) : TControl(Owner, args), FArgs(args) {}

void TToolBar::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = TOOLBARCLASSNAMEW;
  p.OwnClass = false;
  p.ExStyle = 0;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_TOOLTIPS | CCS_NOPARENTALIGN |
            CCS_NORESIZE | CCS_NODIVIDER;
  if (FArgs.Flat) p.Style |= TBSTYLE_FLAT | TBSTYLE_TRANSPARENT;
  if (FArgs.List) p.Style |= TBSTYLE_LIST;
}

void TToolBar::CreateWnd() {
  SendMessageW(Handle(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(Handle(), TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  if (FArgs.Images) {
    SendMessageW(Handle(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FArgs.Images->Handle()));
    SendMessageW(Handle(), TB_SETBITMAPSIZE, 0, MAKELPARAM(FArgs.Images->Width(), FArgs.Images->Height()));
  }
  if (FArgs.ButtonWidth > 0 && FArgs.ButtonHeight > 0) {
    SendMessageW(Handle(), TB_SETBUTTONSIZE, 0, MAKELPARAM(FArgs.ButtonWidth, FArgs.ButtonHeight));
    SendMessageW(Handle(), TB_SETBUTTONWIDTH, 0, MAKELPARAM(FArgs.ButtonWidth, FArgs.ButtonWidth));
  }
  // The tool tip's notifications reach the bar's parent; let them find this bar.
  if (HWND tips = reinterpret_cast<HWND>(SendMessageW(Handle(), TB_GETTOOLTIPS, 0, 0)))
    SetPropW(tips, L"VeldrinControl", this);
}

TToolButton* TToolBar::AddButton(const TToolButtonArgs& args) {
  TToolButton* b = Make<TToolButton>(this, args);
  b->FCommand = 100 + static_cast<int>(FButtons.size());
  FButtons.push_back(b);
  TBBUTTON tb{};
  tb.idCommand = b->FCommand;
  tb.iBitmap = b->FStyle == TToolButtonStyle::tbsSeparator ? b->FSeparatorWidth : I_IMAGENONE;
  tb.fsStyle = b->FStyle == TToolButtonStyle::tbsSeparator ? BTNS_SEP
               : b->FStyle == TToolButtonStyle::tbsCheck   ? BTNS_CHECK
                                                           : BTNS_BUTTON;
  if (FArgs.ShowCaptions && FArgs.List) tb.fsStyle |= BTNS_SHOWTEXT;
  tb.iString = -1;
  SendMessageW(Handle(), TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&tb));
  if (args.Action) b->SetAction(args.Action);
  UpdateButton(b);
  return b;
}

TToolButton* TToolBar::AddSeparator(int width) {
  TToolButtonArgs a;
  a.Style = TToolButtonStyle::tbsSeparator;
  a.SeparatorWidth = width;
  return AddButton(a);
}

void TToolBar::AddControl(TControl* control, int width) {
  FControls.push_back({AddSeparator(width), control});
  PlaceControls();
}

void TToolBar::PlaceControls() {
  for (auto& [gap, control] : FControls) {
    RECT r{};
    SendMessageW(Handle(), TB_GETITEMRECT, static_cast<WPARAM>(gap->Index()), reinterpret_cast<LPARAM>(&r));
    control->SetBounds(r.left, r.top, r.right - r.left, std::min<int>(r.bottom - r.top, control->Height() ? control->Height() : r.bottom - r.top));
  }
}

void TToolBar::Resized() {
  TControl::Resized();
  PlaceControls();
}

void TToolBar::UpdateButton(TToolButton* b) {
  if (!Handle() || b->FStyle == TToolButtonStyle::tbsSeparator) return;
  TBBUTTONINFOW bi{};
  bi.cbSize = sizeof bi;
  bi.dwMask = TBIF_STATE | TBIF_IMAGE;
  bi.fsState = static_cast<BYTE>((b->Enabled() ? TBSTATE_ENABLED : 0) | (b->Down() ? TBSTATE_CHECKED : 0) |
                                 (b->Visible() ? 0 : TBSTATE_HIDDEN) | (b->FWrap ? TBSTATE_WRAP : 0));
  bi.iImage = b->FState.ImageIndex >= 0 ? b->FState.ImageIndex : I_IMAGENONE;
  std::wstring text;
  if (FArgs.ShowCaptions) {
    text = b->Caption();
    bi.dwMask |= TBIF_TEXT;
    bi.pszText = text.data();
  }
  SendMessageW(Handle(), TB_SETBUTTONINFOW, static_cast<WPARAM>(b->FCommand), reinterpret_cast<LPARAM>(&bi));
  PlaceControls();
}

TToolButton* TToolBar::ButtonOfCommand(int command) const {
  for (TToolButton* b : FButtons)
    if (b->FCommand == command) return b;
  return nullptr;
}

TToolButton* TToolBar::ButtonAt(LPARAM point) const {
  POINT pt{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
  int index = static_cast<int>(SendMessageW(Handle(), TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)));
  if (index < 0 || index >= ButtonCount()) return nullptr;
  TToolButton* b = FButtons[static_cast<size_t>(index)];
  return b->FStyle == TToolButtonStyle::tbsSeparator ? nullptr : b;
}

bool TToolBar::CNCommand(WORD, WORD id) {
  TToolButton* b = ButtonOfCommand(id);
  if (!b) return false;
  // The bar toggled a check button already; keep our copy of the state in step before Click.
  if (b->FStyle == TToolButtonStyle::tbsCheck && !b->Action())
    b->FState.Checked = !SendMessageW(Handle(), TB_ISBUTTONCHECKED, id, 0);
  b->Click();
  return true;
}

bool TToolBar::CNNotify(NMHDR* nm, LRESULT& result) {
  if (nm->code == TTN_GETDISPINFOW) {
    auto* di = reinterpret_cast<NMTTDISPINFOW*>(nm);
    TToolButton* b = ButtonOfCommand(static_cast<int>(nm->idFrom));
    FTipText = b ? GetShortHint(b->Hint()) : L"";
    di->lpszText = FTipText.data();
    di->hinst = nullptr;
    result = 0;
    return true;
  }
  if (nm->code == TBN_HOTITEMCHANGE) {
    auto* hi = reinterpret_cast<NMTBHOTITEM*>(nm);
    TToolButton* b = (hi->dwFlags & HICF_LEAVING) ? nullptr : ButtonOfCommand(hi->idNew);
    Application().SetHint(b ? GetLongHint(b->Hint()) : L"");
    result = 0;
    return true;
  }
  return false;
}

LRESULT TToolBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) {
    FPressed = ButtonAt(lParam);
    if (FPressed && FPressed->Enabled() && FPressed->OnMouseDown) FPressed->OnMouseDown(FPressed);
  } else if (msg == WM_LBUTTONUP && FPressed) {
    TToolButton* b = FPressed;
    FPressed = nullptr;
    LRESULT r = TControl::WndProc(msg, wParam, lParam);
    if (b->OnMouseUp) b->OnMouseUp(b);
    return r;
  }
  return TControl::WndProc(msg, wParam, lParam);
}

}  // namespace ui
