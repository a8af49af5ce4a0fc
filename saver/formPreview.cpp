// The preview window of the screen saver.
#include "formPreview.h"

using namespace ui;

TfrmPreview::TfrmPreview(HWND Host, TSaverSettingsPlace Place)
    : TForm({.BorderStyle = TBorderStyle::bsNone}), FPlace(std::move(Place)) {
  // A child of the host: it moves and dies with the monitor picture.
  SetWindowLongW(Handle(), GWL_STYLE, WS_CHILD | WS_CLIPCHILDREN);
  SetParent(Handle(), Host);
  TSWFlashArgs sw;
  sw.Align = TAlign::alClient;
  SWFlash = Make<TSWFlash>(this, sw);
  SWFlash->Name = L"SWFlash";
}

void TfrmPreview::FormCreate() { SWFlash->SetMovie(ReadSaverMovie(FPlace, L"FlashFile")); }

void FitPreviewToHost(TForm& preview, HWND host) {
  RECT r{};
  GetWindowRect(host, &r);
  OffsetRect(&r, -r.left, -r.top);
  preview.SetBounds(r.left, r.top, r.right, r.bottom);
}
