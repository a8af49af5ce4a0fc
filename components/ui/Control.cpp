// Windowed control base: creation, message routing back to the sending control, alignment.
#include "ui/Control.h"

#include <commctrl.h>
#include <windowsx.h>

#include <stdexcept>
#include <unordered_map>

#include "ui/Application.h"
#include "ui/Menus.h"
#include "ui/Text.h"

namespace ui {

namespace {

constexpr wchar_t kControlProp[] = L"VeldrinControl";
constexpr wchar_t kWindowClass[] = L"VeldrinWindow";

void RegisterOwnClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ControlWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  if (!RegisterClassExW(&wc)) throw std::runtime_error("RegisterClassEx failed");
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                           ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES |
                                           ICC_STANDARD_CLASSES | ICC_USEREX_CLASSES};
  InitCommonControlsEx(&icc);
  done = true;
}

// The control of each window attached to one, looked up on every message its procedure gets.
// The window property stays the record (other windows carry it too, see FromHandle); reading
// it costs a round trip to the window server under Wine, a few on every frame a movie plays.
class AttachedControls {
 public:
  TControl* Find(HWND h) {
    AcquireSRWLockShared(&FLock);
    const auto it = FControls.find(h);
    TControl* c = it == FControls.end() ? nullptr : it->second;
    ReleaseSRWLockShared(&FLock);
    return c;
  }
  void Add(HWND h, TControl* c) {
    AcquireSRWLockExclusive(&FLock);
    FControls[h] = c;
    ReleaseSRWLockExclusive(&FLock);
  }
  void Remove(HWND h) {
    AcquireSRWLockExclusive(&FLock);
    FControls.erase(h);
    ReleaseSRWLockExclusive(&FLock);
  }

 private:
  SRWLOCK FLock = SRWLOCK_INIT;  // windows of other threads attach too
  std::unordered_map<HWND, TControl*> FControls;
};

AttachedControls& Attached() {
  static AttachedControls attached;
  return attached;
}

void Detach(HWND h) {
  Attached().Remove(h);
  RemovePropW(h, kControlProp);
}

UINT NextControlId() {
  static UINT next = 100;
  if (++next >= 0x7F00) next = 101;
  return next;
}

}  // namespace

HCURSOR CursorHandle(TCursor c) {
  switch (c) {
    case TCursor::crNone: return nullptr;
    case TCursor::crHandPoint: return LoadCursorW(nullptr, IDC_HAND);
    case TCursor::crHourGlass: return LoadCursorW(nullptr, IDC_WAIT);
    case TCursor::crSizeWE: return LoadCursorW(nullptr, IDC_SIZEWE);
    case TCursor::crSizeNS: return LoadCursorW(nullptr, IDC_SIZENS);
    case TCursor::crDefault:
    case TCursor::crArrow: break;
  }
  return LoadCursorW(nullptr, IDC_ARROW);
}

HFONT SuiteFont() {
  static HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, L"宋体");
  return font;
}

LRESULT CALLBACK ControlWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    static_cast<TControl*>(cs->lpCreateParams)->Attach(h);
  }
  TControl* c = TControl::FromHandle(h);
  if (!c) return DefWindowProcW(h, msg, wParam, lParam);
  return c->Dispatch(msg, wParam, lParam);
}

LRESULT CALLBACK ControlSubclassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR data) {
  auto* c = reinterpret_cast<TControl*>(data);
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(h, ControlSubclassProc, 0);
    Detach(h);
    c->FHandle = nullptr;
    return DefSubclassProc(h, msg, wParam, lParam);
  }
  return c->Dispatch(msg, wParam, lParam);
}

TControl::TControl(TComponent* Owner, const TControlArgs& args)
    : TComponent(Owner),
      FParent(dynamic_cast<TControl*>(Owner)),
      FBounds{args.Left, args.Top, args.Width, args.Height},
      FAlign(args.Align),
      FVisible(args.Visible),
      FEnabled(args.Enabled),
      FTabStop(args.TabStop),
      FHint(args.Hint) {
  FCaption = args.Caption;
  Tag = args.Tag;
}

TControl::~TControl() {
  DestroyComponents();
  if (FHandle) {
    Application().SetToolTip(FHandle, L"");
    DestroyWindow(FHandle);
  }
  if (FFont) DeleteObject(FFont);
  if (FBrush) DeleteObject(FBrush);
}

void TControl::Loaded() { CreateHandle(); }

TControl* TControl::FromHandle(HWND h) {
  if (!h) return nullptr;
  if (TControl* c = Attached().Find(h)) return c;
  // Windows a control made itself (a tool bar's tips, the tabs of a page control) carry only
  // the property.
  return static_cast<TControl*>(GetPropW(h, kControlProp));
}

void TControl::Attach(HWND h) {
  FHandle = h;
  SetPropW(h, kControlProp, this);
  Attached().Add(h, this);
}

void TControl::CreateParams(TCreateParams& p) {
  p.WndParent = FParent ? FParent->FHandle : nullptr;
  p.ClassName = kWindowClass;
  p.OwnClass = true;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  p.ExStyle = WS_EX_CONTROLPARENT;
}

void TControl::CreateHandle() {
  RegisterOwnClass();
  TCreateParams p;
  CreateParams(p);
  FOwnClass = p.OwnClass;
  DWORD style = p.Style;
  if (FVisible) style |= WS_VISIBLE;
  if (!FEnabled) style |= WS_DISABLED;
  if (FTabStop) style |= WS_TABSTOP;
  HMENU id = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(NextControlId()))
                                : nullptr;
  int x = FBounds.Left, y = FBounds.Top, w = FBounds.Width, h = FBounds.Height;
  if (!(style & WS_CHILD) && x == CW_USEDEFAULT) y = CW_USEDEFAULT;
  HWND hwnd = CreateWindowExW(p.ExStyle, p.ClassName.c_str(), FCaption.c_str(), style, x, y, w, h,
                              p.WndParent, id, GetModuleHandleW(nullptr), this);
  if (!hwnd) {
    throw std::runtime_error("CreateWindowEx failed for " + WideToUtf8(p.ClassName));
  }
  if (!FOwnClass) {
    Attach(hwnd);
    SetWindowSubclass(hwnd, ControlSubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
  }
  ApplyFont();
  if (!FHint.empty()) Application().SetToolTip(FHandle, GetShortHint(FHint));
  CreateWnd();
  if (FAlign != TAlign::alNone && FParent) FParent->Realign();
}

void TControl::RecreateWnd() {
  if (!FHandle) return;
  FCaption = Caption();
  HWND old = FHandle;
  Application().SetToolTip(old, L"");
  DestroyWindow(old);
  FHandle = nullptr;
  CreateHandle();
}

LRESULT TControl::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  // No exception may unwind into Windows: the command ends here and the user sees why.
  LRESULT r = 0;
  try {
    r = WndProc(msg, wParam, lParam);
  } catch (...) {
    Application().HandleCurrentException();
  }
  // Also after a failure: a window handle freed now may come back for another window.
  if (msg == WM_NCDESTROY && FOwnClass && FHandle) {
    Detach(FHandle);
    FHandle = nullptr;
  }
  return r;
}

LRESULT TControl::DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam) {
  return FOwnClass ? DefWindowProcW(FHandle, msg, wParam, lParam)
                   : DefSubclassProc(FHandle, msg, wParam, lParam);
}

LRESULT TControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
        if (child->CNCommand(HIWORD(wParam), LOWORD(wParam))) return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      if (TControl* child = FromHandle(nm->hwndFrom)) {
        LRESULT result = 0;
        if (child->CNNotify(nm, result)) return result;
      }
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
        child->CNScroll(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
        if (HBRUSH b = child->CNCtlColor(msg, reinterpret_cast<HDC>(wParam)))
          return reinterpret_cast<LRESULT>(b);
      }
      break;
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (di->CtlType != ODT_MENU)
        if (TControl* child = FromHandle(di->hwndItem); child && child->CNDrawItem(di)) return TRUE;
      break;
    }
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (mi->CtlType != ODT_MENU)
        if (TControl* child = FromHandle(GetDlgItem(FHandle, static_cast<int>(mi->CtlID)));
            child && child->CNMeasureItem(mi))
          return TRUE;
      break;
    }
    case WM_SIZE:
    case WM_MOVE: {
      RECT r;
      GetWindowRect(FHandle, &r);
      if (HWND parent = (GetWindowLongW(FHandle, GWL_STYLE) & WS_CHILD) ? GetParent(FHandle) : nullptr)
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
      FBounds = {r.left, r.top, r.right - r.left, r.bottom - r.top};
      if (msg == WM_SIZE) Resized();
      break;
    }
    case WM_CONTEXTMENU:
      if (PopupMenu) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (lParam == -1) {
          RECT r;
          GetWindowRect(FHandle, &r);
          pt = {r.left, r.top};
        }
        PopupMenu->Popup(pt.x, pt.y);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        TCursor c = Application().ScreenCursor();
        if (c == TCursor::crDefault) c = FCursor;
        if (c != TCursor::crDefault) {
          ::SetCursor(CursorHandle(c));
          return TRUE;
        }
      }
      break;
    case WM_ERASEBKGND:
      if (FOwnClass && FColor != clDefault) {
        RECT r;
        GetClientRect(FHandle, &r);
        if (!FBrush) FBrush = CreateSolidBrush(FColor);
        FillRect(reinterpret_cast<HDC>(wParam), &r, FBrush);
        return TRUE;
      }
      break;
  }
  return DefaultHandler(msg, wParam, lParam);
}

HBRUSH TControl::CNCtlColor(UINT msg, HDC dc) {
  // Static texts and buttons show their parent's colour unless they have their own.
  TColor back = FColor;
  if (back == clDefault && msg != WM_CTLCOLOREDIT && msg != WM_CTLCOLORLISTBOX && FParent)
    back = FParent->FColor;
  if (back == clDefault && FFontColor == clDefault) return nullptr;
  SetTextColor(dc, FFontColor != clDefault ? FFontColor : GetSysColor(COLOR_WINDOWTEXT));
  if (back == clDefault) {
    SetBkColor(dc, GetSysColor(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE));
    return GetSysColorBrush(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE);
  }
  SetBkColor(dc, back);
  TControl* owner = FColor != clDefault ? this : FParent;
  if (!owner->FBrush) owner->FBrush = CreateSolidBrush(back);
  return owner->FBrush;
}

void TControl::Resized() {
  Realign();
  if (OnResize) OnResize(this);
}

TRectI TControl::AlignRect() {
  RECT r{};
  if (FHandle) GetClientRect(FHandle, &r);
  return {0, 0, r.right, r.bottom};
}

void TControl::Realign() {
  if (!FHandle || FRealigning) return;
  std::vector<TAlignItem> items;
  std::vector<TControl*> controls;
  ForEachChild([&](TControl* c) {
    if (c->FAlign == TAlign::alNone) return;
    items.push_back({c->FAlign, c->FBounds, c->FVisible});
    controls.push_back(c);
  });
  if (controls.empty()) return;
  AlignItems(AlignRect(), items);
  FRealigning = true;
  for (size_t i = 0; i < controls.size(); ++i) {
    if (!items[i].Visible) continue;
    const TRectI& r = items[i].Bounds;
    controls[i]->SetBounds(r.Left, r.Top, r.Width, r.Height);
  }
  FRealigning = false;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  TRectI nb{left, top, width, height};
  bool changed = !(nb == FBounds);
  FBounds = nb;
  if (FHandle && changed)
    SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (changed && FAlign != TAlign::alNone && FParent && !FParent->FRealigning) FParent->Realign();
}

int TControl::ClientWidth() const {
  RECT r{};
  if (FHandle) GetClientRect(FHandle, &r);
  return r.right;
}

int TControl::ClientHeight() const {
  RECT r{};
  if (FHandle) GetClientRect(FHandle, &r);
  return r.bottom;
}

void TControl::SetAlign(TAlign a) {
  FAlign = a;
  if (FParent) FParent->Realign();
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  if (FHandle) ShowWindow(FHandle, v ? SW_SHOWNA : SW_HIDE);
  if (FAlign != TAlign::alNone && FParent) FParent->Realign();
}

void TControl::SetEnabled(bool v) {
  FEnabled = v;
  if (FHandle) EnableWindow(FHandle, v);
}

std::wstring TControl::Caption() const {
  if (!FHandle) return FCaption;
  std::wstring s(static_cast<size_t>(GetWindowTextLengthW(FHandle)) + 1, L'\0');
  s.resize(static_cast<size_t>(GetWindowTextW(FHandle, s.data(), static_cast<int>(s.size()))));
  return s;
}

void TControl::SetCaption(const std::wstring& s) {
  FCaption = s;
  if (FHandle) SetWindowTextW(FHandle, s.c_str());
}

void TControl::SetHint(const std::wstring& s) {
  FHint = s;
  if (FHandle) Application().SetToolTip(FHandle, GetShortHint(s));
}

void TControl::ApplyFont() {
  if (FFont) DeleteObject(FFont);
  FFont = nullptr;
  if (FFontStyle) {
    LOGFONTW lf{};
    GetObjectW(SuiteFont(), sizeof lf, &lf);
    if (FFontStyle & fsBold) lf.lfWeight = FW_BOLD;
    lf.lfItalic = (FFontStyle & fsItalic) ? TRUE : FALSE;
    lf.lfUnderline = (FFontStyle & fsUnderline) ? TRUE : FALSE;
    FFont = CreateFontIndirectW(&lf);
  }
  if (FHandle) SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont ? FFont : SuiteFont()), TRUE);
}

void TControl::SetFontStyle(unsigned styles) {
  if (styles == FFontStyle) return;
  FFontStyle = styles;
  ApplyFont();
}

void TControl::SetFontColor(TColor c) {
  FFontColor = c;
  Invalidate();
}

void TControl::SetColor(TColor c) {
  FColor = c;
  if (FBrush) DeleteObject(FBrush);
  FBrush = nullptr;
  Invalidate();
}

void TControl::SetFocus() {
  if (FHandle) ::SetFocus(FHandle);
}

void TControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
}

}  // namespace ui
