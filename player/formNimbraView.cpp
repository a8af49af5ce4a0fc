// The player window: view commands (quality, zoom, full screen, always on top), fitting the
// window to the movie and the mouse cursor in full screen.
#include <windows.h>

#include <algorithm>

#include "formNimbra.h"
#include "ui/Application.h"

using namespace ui;

void TfrmNimbra::FitWindowToMovie() {
  // Grow or shrink the outer window by the difference; a second pass catches a menu bar
  // that wraps onto another line (or back) at the new width.
  for (int pass = 0; pass < 2; ++pass) {
    int dw = FStageWidth - SWFlash->Width(), dh = FStageHeight - SWFlash->Height();
    if (dw == 0 && dh == 0) break;
    RECT r{};
    GetWindowRect(Handle(), &r);
    SetWindowPos(Handle(), nullptr, 0, 0, std::max(0, static_cast<int>(r.right - r.left) + dw),
                 std::max(0, static_cast<int>(r.bottom - r.top) + dh), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT work{}, outer{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(Handle(), &outer);
  int width = outer.right - outer.left, height = outer.bottom - outer.top;
  int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
  if (width > workWidth || height > workHeight)
    SetWindowPos(Handle(), nullptr, 0, 0, std::min(width, workWidth), std::min(height, workHeight),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmNimbra::SetCursorShown(bool Shown) {
  if (Shown) {
    FIdleTicks = 0;
    Application().SetScreenCursor(TCursor::crDefault);
  } else {
    Application().SetScreenCursor(TCursor::crNone);
  }
}

void TfrmNimbra::actViewQualityExecute(TComponent*) {
  auto* source = dynamic_cast<TMenuItem*>(actViewQuality->ActionComponent());
  if (!source || source->Tag < 0 || source->Tag >= static_cast<int>(QualityNames.size())) return;
  SWFlash->SetQuality2(QualityNames[static_cast<size_t>(source->Tag)]);
  source->SetChecked(true);
}

void TfrmNimbra::actViewZoomExecute(TComponent*) {
  auto* source = dynamic_cast<TMenuItem*>(actViewZoom->ActionComponent());
  if (source) SWFlash->Zoom(source->Tag);
}

void TfrmNimbra::actViewFullScreenExecute(TComponent*) {
  HWND h = Handle();
  if (actViewFullScreen->Checked()) {
    FWindowedStyle = GetWindowLongW(h, GWL_STYLE);
    SetMenu(nullptr);
    pnlNimbra->SetVisible(false);
    if (pnlPlayList) pnlPlayList->SetVisible(false);
    SetWindowLongW(h, GWL_STYLE, (FWindowedStyle & ~(WS_CAPTION | WS_THICKFRAME)) | WS_POPUP);
    ShowWindow(h, SW_MAXIMIZE);
    // A maximised window without a caption is meant to cover the whole screen, task bar
    // included; some systems stop at the work area, so place it explicitly.
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi))
      SetWindowPos(h, nullptr, mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right - mi.rcMonitor.left,
                   mi.rcMonitor.bottom - mi.rcMonitor.top, SWP_NOZORDER | SWP_FRAMECHANGED);
    ScreenSaverActive(false, SPIF_UPDATEINIFILE);
  } else {
    SetWindowLongW(h, GWL_STYLE, FWindowedStyle ? FWindowedStyle : static_cast<LONG>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ShowWindow(h, SW_RESTORE);
    SetMenu(mmNimbra);
    pnlNimbra->SetVisible(true);
    if (mmiPlayListShow) {
      // Clicking flips the check back, so the panel comes back as it was before.
      mmiPlayListShow->SetChecked(!mmiPlayListShow->Checked());
      mmiPlayListShow->Click();
    }
    ScreenSaverActive(true, SPIF_UPDATEINIFILE);
    SetCursorShown(true);
  }
}

void TfrmNimbra::mmiViewAlwaysOnTopClick(TComponent*) {
  SetWindowPos(Handle(), mmiViewAlwaysOnTop->Checked() ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}
