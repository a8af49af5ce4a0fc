// Track bar with a selection range and user/code change routing.
#include "XXTrackBar.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

using namespace ui;

namespace {
// Above this range Windows would draw a tick per unit, which is slow and unreadable.
constexpr int kAutoTickLimit = 10000;
}  // namespace

// FArgs holds every property; CreateParams and CreateWnd build the window from it, and each setter
// updates FArgs first and touches the window only when one exists.
TXXTrackBar::TXXTrackBar(TComponent* Owner, const TXXTrackBarArgs& args) : TControl(Owner, args), FArgs(args) {}

void TXXTrackBar::CreateParams(TCreateParams& p) {
  TControl::CreateParams(p);
  p.ClassName = TRACKBAR_CLASSW;
  p.OwnClass = false;
  p.ExStyle = 0;
  // The last argument tells TrackBarStyle whether the range is narrow enough for automatic ticks;
  // it is fixed at creation, which is why SetParams recreates the window when the range crosses
  // kAutoTickLimit.
  p.Style = TrackBarStyle(FArgs.Orientation, FArgs.TickStyle, FArgs.TickMarks,
                         FArgs.Max - FArgs.Min <= kAutoTickLimit);
  if (FArgs.SelRange) p.Style |= TBS_ENABLESELRANGE;
  if (!FArgs.SliderVisible) p.Style |= TBS_NOTHUMB;
}

void TXXTrackBar::CreateWnd() {
  HWND h = Handle();
  SendMessageW(h, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(FArgs.ThumbLength), 0);
  SendMessageW(h, TBM_SETLINESIZE, 0, FArgs.LineSize);
  SendMessageW(h, TBM_SETPAGESIZE, 0, FArgs.PageSize);
  // The range is sent without redraw and before the position, so the control does not clamp the
  // position against a stale range; TBM_SETPOS then redraws once.
  SendMessageW(h, TBM_SETRANGEMIN, FALSE, FArgs.Min);
  SendMessageW(h, TBM_SETRANGEMAX, FALSE, FArgs.Max);
  UpdateSelection();
  SendMessageW(h, TBM_SETPOS, TRUE, FArgs.Position);
  SendMessageW(h, TBM_SETTICFREQ, static_cast<WPARAM>(FArgs.Frequency), 0);
}

void TXXTrackBar::SetParams(int position, int min, int max) {
  // Throws before anything changes, so a failed call leaves both the bar and FArgs as they were.
  if (max < min) throw std::logic_error("TXXTrackBar property out of range");
  position = std::clamp(position, min, max);
  // For example, with range 0..10000 the bar is not wide; SetMax(10001) makes it wide, so the
  // window is recreated from FArgs, which already holds the new bounds.
  bool wasWide = FArgs.Max - FArgs.Min > kAutoTickLimit;
  bool minChanged = min != FArgs.Min, maxChanged = max != FArgs.Max;
  FArgs.Min = min;
  FArgs.Max = max;
  if (Handle()) {
    if (wasWide != (max - min > kAutoTickLimit)) {
      RecreateWnd();
    } else {
      if (minChanged) SendMessageW(Handle(), TBM_SETRANGEMIN, TRUE, min);
      if (maxChanged) SendMessageW(Handle(), TBM_SETRANGEMAX, TRUE, max);
    }
  }
  // OnChange fires only when the clamped position differs from the stored one: with position 8,
  // SetMax(5) moves it to 5 and fires, while SetMax(20) fires nothing.
  if (position != FArgs.Position) {
    FArgs.Position = position;
    if (Handle()) SendMessageW(Handle(), TBM_SETPOS, TRUE, position);
    if (OnChange) OnChange(this);
  }
}

void TXXTrackBar::SetMin(int v) {
  // SetMin and SetMax ignore a bound that would cross the other one instead of throwing.
  if (v <= FArgs.Max) SetParams(FArgs.Position, v, FArgs.Max);
}

void TXXTrackBar::SetMax(int v) {
  if (v >= FArgs.Min) SetParams(FArgs.Position, FArgs.Min, v);
}

void TXXTrackBar::SetLineSize(int v) {
  FArgs.LineSize = v;
  if (Handle()) SendMessageW(Handle(), TBM_SETLINESIZE, 0, v);
}

void TXXTrackBar::SetPageSize(int v) {
  FArgs.PageSize = v;
  if (Handle()) SendMessageW(Handle(), TBM_SETPAGESIZE, 0, v);
}

void TXXTrackBar::SetFrequency(int v) {
  FArgs.Frequency = v;
  if (Handle()) SendMessageW(Handle(), TBM_SETTICFREQ, static_cast<WPARAM>(v), 0);
}

void TXXTrackBar::SetThumbLength(int v) {
  FArgs.ThumbLength = v;
  if (Handle()) SendMessageW(Handle(), TBM_SETTHUMBLENGTH, static_cast<WPARAM>(v), 0);
}

void TXXTrackBar::SetOrientation(TTrackBarOrientation v) {
  if (v == FArgs.Orientation) return;
  FArgs.Orientation = v;
  // Turning the bar turns its bounds too.
  SetBounds(Left(), Top(), Height(), Width());
  RecreateWnd();
}

void TXXTrackBar::SetTickStyle(TTickStyle v) {
  FArgs.TickStyle = v;
  // Tick style, tick marks, thumb visibility and selection range are window styles, so each of
  // these setters rebuilds the window.
  RecreateWnd();
}

void TXXTrackBar::SetTickMarks(TTickMark v) {
  FArgs.TickMarks = v;
  RecreateWnd();
}

void TXXTrackBar::SetSliderVisible(bool v) {
  FArgs.SliderVisible = v;
  RecreateWnd();
}

void TXXTrackBar::SetSelRange(bool v) {
  FArgs.SelRange = v;
  RecreateWnd();
}

void TXXTrackBar::SetSelStart(int v) {
  FArgs.SelStart = v;
  UpdateSelection();
}

void TXXTrackBar::SetSelEnd(int v) {
  FArgs.SelEnd = v;
  UpdateSelection();
}

void TXXTrackBar::UpdateSelection() {
  if (!Handle()) return;
  // Start and end both zero means no selection and clears it; each value is packed into 16 bits by
  // MAKELPARAM.
  if (FArgs.SelStart != 0 || FArgs.SelEnd != 0)
    SendMessageW(Handle(), TBM_SETSEL, TRUE, MAKELPARAM(FArgs.SelStart, FArgs.SelEnd));
  else
    SendMessageW(Handle(), TBM_CLEARSEL, TRUE, 0);
}

void TXXTrackBar::CNScroll(WORD code) {
  // The bar has moved already; take its position without firing anything, then route.
  FArgs.Position = static_cast<int>(SendMessageW(Handle(), TBM_GETPOS, 0, 0));
  ScrollNotify(code);
}

void TXXTrackBar::ScrollNotify(WORD code) {
  switch (code) {
    case TB_LINEUP:
    case TB_LINEDOWN:
    case TB_PAGEUP:
    case TB_PAGEDOWN:
    case TB_THUMBTRACK:
    case TB_TOP:
    case TB_BOTTOM:
      if (OnScroll) OnScroll(this);
      break;
    // Both end codes go to OnChange, so a handler may run more than once for one move.
    case TB_THUMBPOSITION:
    case TB_ENDTRACK:
      if (OnChange) OnChange(this);
      break;
    default:
      break;
  }
}
