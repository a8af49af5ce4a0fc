// The up-down control.
#include "UpDown.h"

#include <commctrl.h>

namespace vd {

TUpDown::TUpDown(ui::TComponent* Owner, const TUpDownArgs& args)
    : ui::TControl(Owner, args), FArgs(args) {}

void TUpDown::CreateParams(ui::TCreateParams& p) {
  ui::TControl::CreateParams(p);
  p.ClassName = UPDOWN_CLASSW;
  p.OwnClass = false;
  p.ExStyle = 0;
  // The buddy is placed by the form, not by the control, so the layout stays ours.
  p.Style = WS_CHILD | WS_CLIPSIBLINGS | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
}

void TUpDown::CreateWnd() {
  SendMessageW(Handle(), UDM_SETRANGE32, WPARAM(FArgs.Min), LPARAM(FArgs.Max));
  if (FArgs.Associate && FArgs.Associate->Handle())
    SendMessageW(Handle(), UDM_SETBUDDY, WPARAM(FArgs.Associate->Handle()), 0);
  SendMessageW(Handle(), UDM_SETPOS32, 0, LPARAM(FArgs.Position));
}

int TUpDown::Position() const {
  if (!Handle()) return FArgs.Position;
  return int(SendMessageW(Handle(), UDM_GETPOS32, 0, 0));
}

void TUpDown::SetPosition(int pos) {
  FArgs.Position = pos;
  if (Handle()) SendMessageW(Handle(), UDM_SETPOS32, 0, LPARAM(pos));
}

}  // namespace vd
