// TURLLabel: a label that acts as a hyperlink (About boxes, the saver's settings dialog).
#pragma once

#include <string>

#include "ui/StdCtrls.h"

struct TURLLabelArgs : ui::TLabelArgs {
  std::wstring URL = L"http://";
  ui::TColor LinkColor = ui::clBlue;
  bool Decoration = true;  // hover effect: link colour and underline
};

class TURLLabel : public ui::TLabel {
 public:
  TURLLabel(ui::TComponent* Owner, const TURLLabelArgs& args);
  ~TURLLabel() override;

  std::wstring URL{};
  ui::TColor LinkColor;
  bool Decoration;
  ui::TNotifyEvent OnMouseEnter, OnMouseLeave;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Click() override;
  virtual void MouseEnter();
  virtual void MouseLeave();

 private:
  static TURLLabelArgs WithDefaults(TURLLabelArgs args);
  ui::TColor FSavedColor = ui::clDefault;
  bool FInside = false;
};
