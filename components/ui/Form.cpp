// Top-level forms.
#include "ui/Form.h"

#include <algorithm>

#include "ui/Actions.h"
#include "ui/Application.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/Text.h"

namespace ui {

namespace {

// Maps the form's arguments onto those of its control. The window always starts hidden, so Show
// and ShowModal decide when it appears and can place it first.
TControlArgs FormControlArgs(const TFormArgs& a) {
  TControlArgs c;
  c.Left = a.Left;
  c.Top = a.Top;
  c.Width = a.Width;
  c.Height = a.Height;
  c.Caption = a.Caption;
  c.Visible = false;
  return c;
}

// EnumThreadWindows calls this for each top-level window of the thread. It adds the visible,
// enabled ones to the vector passed through LPARAM and returns TRUE so the enumeration goes on.
BOOL CALLBACK CollectEnabledWindow(HWND h, LPARAM list) {
  if (IsWindowVisible(h) && IsWindowEnabled(h))
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
  return TRUE;
}

}  // namespace

// The handle exists before SetClientSize runs, so the real frame and style can be measured. A zero
// on one axis keeps that axis's current client size: ClientWidth 300 with ClientHeight 0 sets only
// the width.
TForm::TForm(const TFormArgs& args) : TControl(nullptr, FormControlArgs(args)), FArgs(args) {
  CreateHandle();
  if (args.ClientWidth > 0 || args.ClientHeight > 0)
    SetClientSize(args.ClientWidth > 0 ? args.ClientWidth : ClientWidth(),
                  args.ClientHeight > 0 ? args.ClientHeight : ClientHeight());
}

TForm::~TForm() { DestroyComponents(); }

// FormDestroy must run before delete: once ~TForm starts, virtual calls no longer reach the
// derived override.
void TFormDeleter::operator()(TForm* f) const {
  f->DoDestroy();
  delete f;
}

// An exception from FormDestroy goes to the application's handler instead of leaving the deleter,
// so the form is still freed.
void TForm::DoDestroy() {
  try {
    FormDestroy();
  } catch (...) {
    Application().HandleCurrentException();
  }
}

// Maps any window, including a child control, to its root ancestor and returns that ancestor's
// object if it is a TForm. Returns null for a null handle or a root window that is not a form.
TForm* TForm::OfWindow(HWND h) {
  return h ? dynamic_cast<TForm*>(FromHandle(GetAncestor(h, GA_ROOT))) : nullptr;
}

// Style is assigned, not added to the base's flags. Minimize and maximize boxes apply only to
// sizeable and single borders, and bsNone also drops the caption and system menu.
void TForm::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.WndParent = FArgs.OwnerWindow;
  p.ExStyle = WS_EX_CONTROLPARENT;
  p.Style = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
  switch (FArgs.BorderStyle) {
    case TBorderStyle::bsSizeable:
      p.Style |= WS_THICKFRAME;
      if (FArgs.MinimizeBox) p.Style |= WS_MINIMIZEBOX;
      if (FArgs.MaximizeBox) p.Style |= WS_MAXIMIZEBOX;
      break;
    case TBorderStyle::bsSingle:
      p.Style |= WS_BORDER;
      if (FArgs.MinimizeBox) p.Style |= WS_MINIMIZEBOX;
      if (FArgs.MaximizeBox) p.Style |= WS_MAXIMIZEBOX;
      break;
    case TBorderStyle::bsDialog:
      p.Style |= DS_MODALFRAME;
      p.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
    case TBorderStyle::bsToolWindow:
      p.ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case TBorderStyle::bsNone:
      p.Style = WS_POPUP | WS_CLIPCHILDREN;
      break;
  }
}

// Turns a wanted client size into an outer size for the window's current style, extended style and
// menu bar. For example, if the frame adds 16 across and 39 down, a 300x200 client gives a 316x239
// window. The window is resized in place.
void TForm::SetClientSize(int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE)),
                     GetMenu(Handle()) != nullptr,
                     static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE)));
  SetWindowPos(Handle(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetMenu(TMainMenu* menu) {
  // The client size is read before the bar is attached, because attaching it takes the bar's
  // height from the client area.
  int cw = ClientWidth(), ch = ClientHeight();
  FMenu = menu;
  ::SetMenu(Handle(), menu ? menu->Handle() : nullptr);
  // The main menu needs the window so that its later changes can redraw the bar.
  if (menu) menu->AttachTo(Handle());
  // The menu bar takes its height from outside the client area, as a designed form keeps it.
  SetClientSize(cw, ch);
}

// Runs only on the first Show. With poOwnerFormCenter the form centres on the owner window, else
// the active window, else the main form if that is another form. With none of these it uses the
// work area. poDefault and poDesigned keep their position. For example, 400x300 centred in a
// 1920x1040 area at 0,0 lands at 760,370, and negative coordinates become 0.
void TForm::PlaceOnFirstShow() {
  if (FShown) return;
  FShown = true;
  RECT area;
  HWND over = nullptr;
  if (FArgs.Position == TPosition::poOwnerFormCenter) {
    over = FArgs.OwnerWindow;
    if (!over) over = GetActiveWindow();
    if (!over && Application().MainForm() && Application().MainForm() != this)
      over = Application().MainForm()->Handle();
  }
  if (FArgs.Position == TPosition::poScreenCenter || (FArgs.Position == TPosition::poOwnerFormCenter && !over)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  } else if (over) {
    GetWindowRect(over, &area);
  } else {
    return;
  }
  RECT me;
  GetWindowRect(Handle(), &me);
  int w = me.right - me.left, h = me.bottom - me.top;
  int x = area.left + (area.right - area.left - w) / 2;
  int y = area.top + (area.bottom - area.top - h) / 2;
  SetWindowPos(Handle(), nullptr, std::max(0, x), std::max(0, y), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
  PlaceOnFirstShow();
  // Read before SetVisible, so FormShow fires only on the change from hidden to shown.
  bool first = !IsWindowVisible(Handle());
  SetVisible(true);
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  if (first) FormShow();
}

void TForm::Hide() {
  SetVisible(false);
}

// Returns mrNone at once if the form is already modal. The Restore guard re-enables the disabled
// windows that still exist and hides the form however the loop ends, including by an exception. If
// HandleMessage returns false, the result is mrCancel.
int TForm::ShowModal() {
  if (FModal) return mrNone;
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&disabled));
  disabled.erase(std::remove(disabled.begin(), disabled.end(), Handle()), disabled.end());
  for (HWND h : disabled) EnableWindow(h, FALSE);
  // Cleared so that a result left from an earlier showing does not end the loop at once.
  ModalResult = mrNone;
  FModal = true;
  struct Restore {
    TForm* f;
    std::vector<HWND>& windows;
    ~Restore() {
      // Enable first, so activation returns to the owner rather than to another program.
      for (HWND h : windows)
        if (IsWindow(h)) EnableWindow(h, TRUE);
      f->FModal = false;
      if (f->Handle()) f->Hide();
    }
  } restore{this, disabled};
  Show();
  if (DefaultButton && !GetFocus()) DefaultButton->SetFocus();
  while (ModalResult == mrNone && Handle()) {
    if (!Application().HandleMessage()) {
      ModalResult = mrCancel;
      break;
    }
  }
  return ModalResult;
}

// For a modal form, Close sets mrCancel only if no result is set yet; the nested loop then ends
// and hides the form. A result set earlier, such as mrOk, is kept.
void TForm::Close() {
  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) return;
  if (FModal) {
    if (ModalResult == mrNone) ModalResult = mrCancel;
  } else if (Application().MainForm() == this) {
    Hide();
    Application().Terminate();
  } else {
    Hide();
  }
}

void TForm::Resized() {
  TControl::Resized();
  FormResize();
}

// A zero shortcut matches nothing. Action lists are tried in the order they were added, and the
// first match wins.
bool TForm::IsShortCut(unsigned short shortCut) {
  if (!shortCut) return false;
  for (TActionList* list : FActionLists)
    if (list->IsShortCut(shortCut)) return true;
  return FMenu && FMenu->IsShortCut(shortCut);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Routing WM_CLOSE through Close applies FormCloseQuery and keeps the default processing from
    // destroying the window.
    case WM_CLOSE:
      Close();
      return 0;
    case DM_GETDEFID:
      if (DefaultButton && DefaultButton->Handle())
        return MAKELRESULT(GetDlgCtrlID(DefaultButton->Handle()), DC_HASDEFID);
      return 0;
    case WM_COMMAND:
      // Commands sent by one of our own controls go straight to the base class; only sender-less
      // commands or ones from unknown windows are handled here.
      if (lParam == 0 || !FromHandle(reinterpret_cast<HWND>(lParam))) {
        WORD id = LOWORD(wParam);
        // Dialog keys arrive as commands without a sender: Esc as IDCANCEL, Enter as the
        // default button's id (the button may sit on a panel, out of GetDlgItem's reach).
        if (id == IDCANCEL) {
          if (CancelButton && CancelButton->Enabled()) CancelButton->Click();
          return 0;
        }
        if (DefaultButton && DefaultButton->Handle() &&
            (id == IDOK || id == GetDlgCtrlID(DefaultButton->Handle()))) {
          if (DefaultButton->Enabled()) DefaultButton->Click();
          return 0;
        }
        // A notification code of 0 means a menu and 1 means an accelerator.
        if (HIWORD(wParam) <= 1) {
          if (TMenuItem* item = TMenuItem::FindCommand(id)) {
            item->Click();
            return 0;
          }
        }
      }
      break;
    case WM_MENUSELECT: {
      // 0xFFFF with a null menu means the menu closed. For pop-up entries the low word is a
      // position, not a command id, so they are skipped.
      if (HIWORD(wParam) == 0xFFFF && lParam == 0) {
        Application().SetHint(L"");
      } else if (!(HIWORD(wParam) & MF_POPUP)) {
        TMenuItem* item = TMenuItem::FindCommand(LOWORD(wParam));
        Application().SetHint(item ? GetLongHint(item->Hint()) : L"");
      }
      break;
    }
  }
  return TControl::WndProc(msg, wParam, lParam);
}

}  // namespace ui
