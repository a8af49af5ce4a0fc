// The windowed control base: one Win32 window per control, created from per-kind parameters,
// with the parent's notifications (WM_COMMAND, WM_NOTIFY, scroll, colour) handed back to the
// control that sent them, alignment of children, and the exception boundary of every window
// procedure.
#pragma once

#include <windows.h>

#include <string>

#include "ui/Component.h"
#include "ui/Layout.h"

namespace ui {

class TPopupMenu;

// Window procedures of our own window class and of subclassed system controls.
LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ControlSubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

using TColor = COLORREF;
constexpr TColor clDefault = 0xFF000000u;  // "whatever Windows draws"
constexpr TColor clBlack = RGB(0, 0, 0), clWhite = RGB(255, 255, 255), clBlue = RGB(0, 0, 255);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

enum class TCursor { crDefault, crNone, crArrow, crHandPoint, crHourGlass, crSizeWE, crSizeNS };
HCURSOR CursorHandle(TCursor c);

// The suite's font: "宋体", 12 pixels, GB2312. Shared by every control; never freed.
HFONT SuiteFont();

// Settings every control kind accepts at creation.
struct TControlArgs {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  TAlign Align = TAlign::alNone;
  std::wstring Caption{};
  std::wstring Hint{};
  int Tag = 0;
  bool Visible = true;
  bool Enabled = true;
  bool TabStop = false;
};

struct TCreateParams {
  std::wstring ClassName{};
  DWORD Style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD ExStyle = 0;
  HWND WndParent = nullptr;
  bool OwnClass = false;  // registered by us (containers) rather than a system class
};

class TControl : public TComponent {
 public:
  TControl(TComponent* Owner, const TControlArgs& args);
  ~TControl() override;

  void Loaded() override;  // creates the window

  HWND Handle() const { return FHandle; }
  TControl* Parent() const { return FParent; }
  static TControl* FromHandle(HWND h);

  // Geometry, in the parent's client coordinates.
  TRectI BoundsRect() const { return FBounds; }
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return FBounds.Left; }
  int Top() const { return FBounds.Top; }
  int Width() const { return FBounds.Width; }
  int Height() const { return FBounds.Height; }
  void SetWidth(int w) { SetBounds(FBounds.Left, FBounds.Top, w, FBounds.Height); }
  void SetHeight(int h) { SetBounds(FBounds.Left, FBounds.Top, FBounds.Width, h); }
  int ClientWidth() const;
  int ClientHeight() const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign a);
  // Lays out the aligned children again; runs on every resize.
  void Realign();

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool v);
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool v);
  std::wstring Caption() const;
  virtual void SetCaption(const std::wstring& s);
  std::wstring Hint() const { return FHint; }
  void SetHint(const std::wstring& s);

  // Per-control font and colours (default: the suite's font, system colours).
  void SetFontStyle(unsigned styles);
  unsigned FontStyle() const { return FFontStyle; }
  void SetFontColor(TColor c);
  TColor FontColor() const { return FFontColor; }
  void SetColor(TColor c);
  TColor Color() const { return FColor; }
  void SetCursor(TCursor c) { FCursor = c; }
  TCursor Cursor() const { return FCursor; }

  TPopupMenu* PopupMenu = nullptr;
  TNotifyEvent OnResize{};

  void SetFocus();
  void Invalidate();
  // Children in creation order.
  template <class Fn>
  void ForEachChild(Fn fn) const;
  // Destroys and creates the window again, for style changes Windows cannot apply in place.
  void RecreateWnd();

 protected:
  virtual void CreateParams(TCreateParams& params);
  // Runs after the window exists: send the settings only a live window can take.
  virtual void CreateWnd() {}
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam);

  // Notifications the parent window received on behalf of this control.
  virtual bool CNCommand(WORD /*code*/, WORD /*id*/) { return false; }
  virtual bool CNNotify(NMHDR* /*nm*/, LRESULT& /*result*/) { return false; }
  virtual void CNScroll(WORD /*code*/) {}
  virtual HBRUSH CNCtlColor(UINT msg, HDC dc);
  virtual bool CNDrawItem(DRAWITEMSTRUCT* /*di*/) { return false; }
  virtual bool CNMeasureItem(MEASUREITEMSTRUCT* /*mi*/) { return false; }

  virtual void Resized();
  // The part of the client area aligned children share (a group box keeps its frame).
  virtual TRectI AlignRect();
  void CreateHandle();
  std::wstring FCaption{};

 private:
  friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK ControlSubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  void ApplyFont();
  void Attach(HWND h);

  HWND FHandle = nullptr;
  TControl* FParent;
  bool FOwnClass = false;
  TRectI FBounds;
  TAlign FAlign;
  bool FVisible, FEnabled, FTabStop;
  std::wstring FHint{};
  unsigned FFontStyle = 0;
  HFONT FFont = nullptr;  // own font when styled; the suite font otherwise
  TColor FFontColor = clDefault, FColor = clDefault;
  HBRUSH FBrush = nullptr;
  TCursor FCursor = TCursor::crDefault;
  bool FRealigning = false;
};

template <class Fn>
void TControl::ForEachChild(Fn fn) const {
  for (const auto& c : Components())
    if (auto* ctl = dynamic_cast<TControl*>(c.get()); ctl && ctl->FParent == this) fn(ctl);
}

}  // namespace ui
