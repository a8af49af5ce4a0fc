// Tool bars: flat bars of buttons with images and optional captions, each button optionally
// bound to an action; tool tips show the short hint, the status bar the long one.
#pragma once

#include <string>
#include <vector>

#include "ui/Actions.h"
#include "ui/ComCtrls.h"
#include "ui/Control.h"

namespace ui {

enum class TToolButtonStyle { tbsButton, tbsCheck, tbsSeparator };

struct TToolButtonArgs {
  std::wstring Name{};
  TAction* Action = nullptr;
  std::wstring Caption{};
  std::wstring Hint{};
  int ImageIndex = -1;
  TToolButtonStyle Style = TToolButtonStyle::tbsButton;
  TNotifyEvent OnClick{};
  int Tag = 0;
  bool Enabled = true;
  bool Down = false;
  bool Wrap = false;  // the next button starts a new row
  int SeparatorWidth = 8;
};

class TToolBar;

class TToolButton : public TComponent, public TActionClient {
 public:
  TToolButton(TComponent* Owner, const TToolButtonArgs& args);
  TToolBar* ToolBar() const;
  int Index() const;
  int Command() const { return FCommand; }

  const std::wstring& Caption() const { return FState.Caption; }
  const std::wstring& Hint() const { return FState.Hint; }
  bool Enabled() const { return FState.Enabled; }
  void SetEnabled(bool v);
  bool Down() const { return FState.Checked; }
  void SetDown(bool v);
  bool Visible() const { return FState.Visible; }
  TToolButtonStyle Style() const { return FStyle; }

  TNotifyEvent OnClick{};
  // Left button pressed on / released after pressing this button (press-and-hold commands).
  TNotifyEvent OnMouseDown, OnMouseUp;
  void Click();

 protected:
  void StateChanged() override;

 private:
  friend class TToolBar;
  TToolButtonStyle FStyle;
  bool FWrap;
  int FSeparatorWidth;
  int FCommand = 0;
};

struct TToolBarArgs : TControlArgs {
  TImageList* Images = nullptr;
  bool Flat = true;
  bool ShowCaptions = false;
  bool List = false;  // caption to the right of the image
  int ButtonWidth = 0, ButtonHeight = 0;
  TToolBarArgs() { Align = TAlign::alTop; Height = 26; }
};

class TToolBar : public TControl {
 public:
  TToolBar(TComponent* Owner, const TToolBarArgs& args);
  TToolButton* AddButton(const TToolButtonArgs& args);
  TToolButton* AddSeparator(int width = 8);
  // Places a child control of the bar in a gap of the given width after the last button.
  void AddControl(TControl* control, int width);
  int ButtonCount() const { return static_cast<int>(FButtons.size()); }
  TToolButton* Buttons(int index) const { return FButtons.at(static_cast<size_t>(index)); }

 protected:
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  bool CNCommand(WORD code, WORD id) override;
  bool CNNotify(NMHDR* nm, LRESULT& result) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Resized() override;

 private:
  friend class TToolButton;
  TToolButton* ButtonOfCommand(int command) const;
  TToolButton* ButtonAt(LPARAM point) const;
  void UpdateButton(TToolButton* b);
  void PlaceControls();
  TToolBarArgs FArgs;
  std::vector<TToolButton*> FButtons{};
  std::vector<std::pair<TToolButton*, TControl*>> FControls;
  std::wstring FTipText{};
  TToolButton* FPressed = nullptr;
};

}  // namespace ui
