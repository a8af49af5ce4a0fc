// Hyperlink label.
#include "URLLabel.h"

#include <shellapi.h>

using namespace ui;

TURLLabelArgs TURLLabel::WithDefaults(TURLLabelArgs args) {
  if (args.Caption.empty()) args.Caption = args.URL;
  return args;
}

TURLLabel::TURLLabel(TComponent* Owner, const TURLLabelArgs& args)
    : TLabel(Owner, WithDefaults(args)), URL(args.URL), LinkColor(args.LinkColor), Decoration(args.Decoration) {
  SetFontColor(clBlue);
  SetCursor(TCursor::crHandPoint);
}

TURLLabel::~TURLLabel() { SetCursor(TCursor::crDefault); }

LRESULT TURLLabel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEMOVE && !FInside) {
    FInside = true;
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, Handle(), 0};
    TrackMouseEvent(&tme);
    MouseEnter();
  } else if (msg == WM_MOUSELEAVE) {
    FInside = false;
    MouseLeave();
  }
  return TLabel::WndProc(msg, wParam, lParam);
}

void TURLLabel::MouseEnter() {
  if (Decoration) {
    FSavedColor = FontColor();
    SetFontColor(LinkColor);
    SetFontStyle(FontStyle() | fsUnderline);
  }
  if (OnMouseEnter) OnMouseEnter(this);
}

void TURLLabel::MouseLeave() {
  if (Decoration) {
    SetFontColor(FSavedColor);
    SetFontStyle(FontStyle() & ~fsUnderline);
  }
  if (OnMouseLeave) OnMouseLeave(this);
}

void TURLLabel::Click() {
  // A failing shell open is not reported: the link simply does nothing.
  HWND owner = Parent() ? Parent()->Handle() : nullptr;
  ShellExecuteW(owner, L"open", URL.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  TLabel::Click();
}
