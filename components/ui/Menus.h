// Menus: a main menu bar, pop-up (context) menus and their items, each item optionally bound
// to an action. Items may be added and removed while the program runs (recent files,
// favorites).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/Actions.h"
#include "ui/Component.h"

namespace ui {

class TImageList;

struct TMenuItemArgs {
  std::wstring Caption{};  // "-" makes a separator
  std::wstring Name{};
  std::wstring ShortCut{};
  std::wstring Hint{};
  TAction* Action = nullptr;
  TNotifyEvent OnClick{};
  int Tag = 0;
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
  bool AutoCheck = false;  // checks itself when clicked
  bool RadioItem = false;  // shown with a dot; checked radio items of one group exclude each other
  int GroupIndex = 0;
  int ImageIndex = -1;
};

class TMenuItem : public TComponent, public TActionClient {
 public:
  TMenuItem(TComponent* Owner, const TMenuItemArgs& args);
  ~TMenuItem() override;

  TMenuItem* Add(const TMenuItemArgs& args) { return Insert(Count(), args); }
  TMenuItem* Insert(int index, const TMenuItemArgs& args);
  void Delete(int index);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int index) const { return FItems.at(static_cast<size_t>(index)); }
  int IndexOf(const TMenuItem* item) const;
  TMenuItem* ParentItem() const { return FParentItem; }

  const std::wstring& Caption() const { return FState.Caption; }
  void SetCaption(const std::wstring& v);
  bool Checked() const { return FState.Checked; }
  void SetChecked(bool v);
  bool Enabled() const { return FState.Enabled; }
  void SetEnabled(bool v);
  bool Visible() const { return FState.Visible; }
  void SetVisible(bool v);
  TShortCut ShortCut() const { return FState.ShortCut; }
  void SetShortCut(TShortCut v);
  const std::wstring& Hint() const { return FState.Hint; }
  void SetHint(const std::wstring& v) { FState.Hint = v; }
  int ImageIndex() const { return FState.ImageIndex; }
  bool IsSeparator() const { return FState.Caption == L"-"; }

  bool AutoCheck;
  bool RadioItem;
  int GroupIndex;
  TNotifyEvent OnClick{};

  // What a user's click does: the check mark (AutoCheck), then OnClick or else the action.
  void Click();

  UINT Command() const { return FCommand; }
  // The submenu of an item with items; the bar or pop-up of a menu.
  HMENU Handle() const { return FHandle; }
  static TMenuItem* FindCommand(UINT command);
  // Runs the item (or a descendant) whose own shortcut this is; actions handle theirs.
  bool IsShortCut(TShortCut sc);

 protected:
  void StateChanged() override;
  // Fills FHandle with the visible items again.
  void Rebuild();
  virtual void MenuChanged() {}
  HMENU FHandle = nullptr;

 private:
  void UncheckGroup();
  TMenuItem* FParentItem;
  std::vector<TMenuItem*> FItems{};
  UINT FCommand;
  std::vector<std::wstring> FTexts{};  // caption plus shortcut, kept while the menu shows them
};

class TMainMenu : public TMenuItem {
 public:
  explicit TMainMenu(TComponent* Owner);
  TImageList* Images = nullptr;
  // The form's window that shows the bar (set by TForm::SetMenu).
  void AttachTo(HWND window) { FWindow = window; }

 protected:
  void MenuChanged() override;

 private:
  HWND FWindow = nullptr;
};

class TPopupMenu : public TMenuItem {
 public:
  explicit TPopupMenu(TComponent* Owner);
  TImageList* Images = nullptr;
  TNotifyEvent OnPopup{};
  // Shows the menu at a screen position and runs the chosen item.
  void Popup(int x, int y);
};

}  // namespace ui
