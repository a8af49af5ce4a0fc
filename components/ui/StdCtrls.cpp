// Standard controls over the Win32 button, static, edit and combo box classes.
#include "ui/StdCtrls.h"

#include <algorithm>

#include "ui/Form.h"

namespace ui {

TPanel::TPanel(TComponent* Owner, const TPanelArgs& args) : TControl(Owner, args), FBevel(args.Bevel) {
  SetColor(args.Color);
}

void TPanel::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  if (FBevel == TBevel::bvSingle) p.Style |= WS_BORDER;
}

TRectI TPanel::AlignRect() {
  TRectI r = TControl::AlignRect();
  if (FBevel != TBevel::bvRaised && FBevel != TBevel::bvLowered) return r;
  return {r.Left + 1, r.Top + 1, std::max(0, r.Width - 2), std::max(0, r.Height - 2)};
}

LRESULT TPanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT && (FBevel == TBevel::bvRaised || FBevel == TBevel::bvLowered)) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    RECT r;
    GetClientRect(Handle(), &r);
    DrawEdge(dc, &r, FBevel == TBevel::bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    EndPaint(Handle(), &ps);
    return 0;
  }
  if (msg == WM_SIZE && FBevel != TBevel::bvNone) Invalidate();
  return TControl::WndProc(msg, wParam, lParam);
}

TLabel::TLabel(TComponent* Owner, const TLabelArgs& args) : TControl(Owner, args), FArgs(args) {}

void TLabel::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = L"STATIC";
  p.OwnClass = false;
  p.ExStyle = 0;
  // SS_NOTIFY: clicks and tool tips need the label to take mouse input.
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | SS_NOTIFY | SS_NOPREFIX;
  if (FArgs.Alignment == TAlignment::taCenter) p.Style |= SS_CENTER;
  else if (FArgs.Alignment == TAlignment::taRightJustify) p.Style |= SS_RIGHT;
  else if (!FArgs.WordWrap) p.Style |= SS_LEFTNOWORDWRAP;
  if (FArgs.WordWrap) p.Style |= SS_EDITCONTROL;
  if (FArgs.Sunken) p.ExStyle |= WS_EX_STATICEDGE;
}

bool TLabel::CNCommand(WORD code, WORD) {
  if (code != STN_CLICKED) return false;
  Click();
  return true;
}

void TLabel::Click() {
  if (OnClick) OnClick(this);
}

TEdit::TEdit(TComponent* Owner, const TEditArgs& args) : TControl(Owner, args), FArgs(args) {}

void TEdit::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = L"EDIT";
  p.OwnClass = false;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | ES_AUTOHSCROLL;
  p.ExStyle = WS_EX_CLIENTEDGE;
  if (FArgs.ReadOnly) p.Style |= ES_READONLY;
}

void TEdit::CreateWnd() {
  if (FArgs.MaxLength > 0) SendMessageW(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(FArgs.MaxLength), 0);
}

bool TEdit::CNCommand(WORD code, WORD) {
  if (code != EN_CHANGE) return false;
  if (OnChange) OnChange(this);
  return true;
}

TLabeledEdit::TLabeledEdit(TComponent* Owner, const TLabeledEditArgs& args) : TEdit(Owner, args), FArgs(args) {}

void TLabeledEdit::Loaded() {
  TEdit::Loaded();
  if (!Parent()) return;
  TLabelArgs la;
  la.Caption = FArgs.LabelCaption;
  la.Visible = Visible();
  FLabel = Make<TLabel>(Parent(), la);
  // Unlike plain labels, this one shows its "&" mnemonic: Alt+key reaches the edit.
  SetWindowLongW(FLabel->Handle(), GWL_STYLE, GetWindowLongW(FLabel->Handle(), GWL_STYLE) & ~SS_NOPREFIX);
  // Alt+mnemonic on the label moves the focus to the edit that follows it in tab order.
  SetWindowPos(FLabel->Handle(), Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(Handle(), FLabel->Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  PlaceLabel();
}

void TLabeledEdit::PlaceLabel() {
  if (!FLabel) return;
  HDC dc = GetDC(FLabel->Handle());
  HGDIOBJ old = SelectObject(dc, SuiteFont());
  SIZE sz{};
  GetTextExtentPoint32W(dc, FArgs.LabelCaption.c_str(), static_cast<int>(FArgs.LabelCaption.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(FLabel->Handle(), dc);
  int w = sz.cx + 2, h = std::max<int>(sz.cy, 12);
  if (FArgs.LabelPosition == TLabelPosition::lpAbove)
    FLabel->SetBounds(Left(), Top() - h - FArgs.LabelSpacing, w, h);
  else
    FLabel->SetBounds(Left() - w - FArgs.LabelSpacing, Top() + (Height() - h) / 2, w, h);
}

void TLabeledEdit::Resized() {
  TEdit::Resized();
  PlaceLabel();
}

LRESULT TLabeledEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = TEdit::WndProc(msg, wParam, lParam);
  if (msg == WM_MOVE) PlaceLabel();
  if (msg == WM_SHOWWINDOW && FLabel) FLabel->SetVisible(wParam != 0);
  if (msg == WM_ENABLE && FLabel) FLabel->SetEnabled(wParam != 0);
  return r;
}

TButton::TButton(TComponent* Owner, const TButtonArgs& args)
    : TControl(Owner, args), ModalResult(args.ModalResult), FArgs(args) {}

void TButton::Loaded() {
  TControl::Loaded();
  if (TForm* form = TForm::OfWindow(Handle())) {
    if (FArgs.Default) form->DefaultButton = this;
    if (FArgs.Cancel) form->CancelButton = this;
  }
}

void TButton::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = L"BUTTON";
  p.OwnClass = false;
  p.ExStyle = 0;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | (FArgs.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

bool TButton::CNCommand(WORD code, WORD) {
  if (code != BN_CLICKED) return false;
  Click();
  return true;
}

void TButton::Click() {
  if (OnClick) OnClick(this);
  if (ModalResult != mrNone)
    if (TForm* form = TForm::OfWindow(Handle())) form->ModalResult = ModalResult;
}

TCheckBox::TCheckBox(TComponent* Owner, const TCheckBoxArgs& args) : TControl(Owner, args), FChecked(args.Checked) {}

void TCheckBox::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = L"BUTTON";
  p.OwnClass = false;
  p.ExStyle = 0;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | BS_AUTOCHECKBOX;
}

void TCheckBox::CreateWnd() { SendMessageW(Handle(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0); }

bool TCheckBox::Checked() const {
  return Handle() ? SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED : FChecked;
}

void TCheckBox::SetChecked(bool v) {
  FChecked = v;
  if (Handle()) SendMessageW(Handle(), BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::CNCommand(WORD code, WORD) {
  if (code != BN_CLICKED) return false;
  FChecked = Checked();
  if (OnClick) OnClick(this);
  return true;
}

void TRadioButton::CreateParams(TCreateParams& p) {
  TCheckBox::CreateParams(p);
  p.Style = (p.Style & ~BS_AUTOCHECKBOX) | BS_AUTORADIOBUTTON;
}

void TGroupBox::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = L"BUTTON";
  p.OwnClass = false;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX;
}

TRectI TGroupBox::AlignRect() {
  TRectI r = TControl::AlignRect();
  // Keep the frame and the caption line free.
  return {r.Left + 6, r.Top + 16, std::max(0, r.Width - 12), std::max(0, r.Height - 22)};
}

LRESULT TGroupBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A group box paints only its frame, and its parent clips it out: fill the inside here.
  if (msg == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(Handle(), &r);
    TColor back = Parent() && Parent()->Color() != clDefault ? Parent()->Color() : GetSysColor(COLOR_BTNFACE);
    HBRUSH b = CreateSolidBrush(back);
    FillRect(reinterpret_cast<HDC>(wParam), &r, b);
    DeleteObject(b);
    return TRUE;
  }
  return TControl::WndProc(msg, wParam, lParam);
}

TRadioGroup::TRadioGroup(TComponent* Owner, const TRadioGroupArgs& args)
    : TGroupBox(Owner, args), FArgs(args), FItemIndex(args.ItemIndex) {}

void TRadioGroup::Loaded() {
  TGroupBox::Loaded();
  for (size_t i = 0; i < FArgs.Items.size(); ++i) {
    TCheckBoxArgs a;
    a.Caption = FArgs.Items[i];
    a.Checked = static_cast<int>(i) == FItemIndex;
    a.TabStop = i == 0;
    TRadioButton* b = Make<TRadioButton>(this, a);
    if (i == 0) SetWindowLongW(b->Handle(), GWL_STYLE, GetWindowLongW(b->Handle(), GWL_STYLE) | WS_GROUP);
    b->OnClick = [this, i](TComponent*) { SetItemIndex(static_cast<int>(i)); };
    FButtons.push_back(b);
  }
  ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int index) {
  if (index < -1 || index >= Count()) index = -1;
  for (int i = 0; i < Count(); ++i) FButtons[static_cast<size_t>(i)]->SetChecked(i == index);
  if (index == FItemIndex) return;
  FItemIndex = index;
  if (OnClick) OnClick(this);
}

void TRadioGroup::Resized() {
  TGroupBox::Resized();
  ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  TRectI r = AlignRect();
  int cols = std::max(1, FArgs.Columns);
  int rows = (Count() + cols - 1) / cols;
  int colWidth = r.Width / cols;
  int rowHeight = std::max(1, r.Height / std::max(1, rows));
  for (int i = 0; i < Count(); ++i) {
    int col = i / rows, row = i % rows;
    int h = std::min(rowHeight, 20);
    FButtons[static_cast<size_t>(i)]->SetBounds(r.Left + col * colWidth, r.Top + row * rowHeight + (rowHeight - h) / 2,
                                                colWidth, h);
  }
}

TComboBox::TComboBox(TComponent* Owner, const TComboBoxArgs& args) : TControl(Owner, args), FArgs(args) {}

void TComboBox::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = L"COMBOBOX";
  p.OwnClass = false;
  p.ExStyle = 0;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL | (FArgs.DropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
}

void TComboBox::CreateWnd() {
  for (const auto& s : FArgs.Items) AddItem(s);
  if (FArgs.ItemIndex >= 0) SetItemIndex(FArgs.ItemIndex);
  // The height of a combo box is the height of its drop-down list.
  SetWindowPos(Handle(), nullptr, 0, 0, Width(), std::max(Height(), 200), SWP_NOMOVE | SWP_NOZORDER);
}

int TComboBox::AddItem(const std::wstring& s) {
  return static_cast<int>(SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str())));
}

void TComboBox::ClearItems() { SendMessageW(Handle(), CB_RESETCONTENT, 0, 0); }

int TComboBox::Count() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }

std::wstring TComboBox::Item(int index) const {
  LRESULT n = SendMessageW(Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == CB_ERR) return {};
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  SendMessageW(Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }

void TComboBox::SetItemIndex(int index) { SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

bool TComboBox::CNCommand(WORD code, WORD) {
  if (code != CBN_SELCHANGE && code != CBN_EDITCHANGE) return false;
  if (OnChange) OnChange(this);
  return true;
}

TImage::~TImage() {
  if (FBitmap) DeleteObject(FBitmap);
}

void TImage::SetIcon(HICON icon) {
  FIcon = icon;
  Invalidate();
}

void TImage::SetBitmap(HBITMAP bitmap) {
  if (FBitmap) DeleteObject(FBitmap);
  FBitmap = bitmap;
  Invalidate();
}

LRESULT TImage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      int w = ClientWidth(), h = ClientHeight();
      if (FBitmap) {
        BITMAP bm{};
        GetObjectW(FBitmap, sizeof bm, &bm);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, FBitmap);
        int x = Center ? (w - bm.bmWidth) / 2 : 0, y = Center ? (h - bm.bmHeight) / 2 : 0;
        BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      } else if (FIcon) {
        int iw = GetSystemMetrics(SM_CXICON), ih = GetSystemMetrics(SM_CYICON);
        DrawIconEx(dc, Center ? (w - iw) / 2 : 0, Center ? (h - ih) / 2 : 0, FIcon, iw, ih, 0, nullptr, DI_NORMAL);
      }
      EndPaint(Handle(), &ps);
      return 0;
    }
    case WM_LBUTTONUP:
      if (OnClick) OnClick(this);
      return 0;
  }
  return TControl::WndProc(msg, wParam, lParam);
}

}  // namespace ui
