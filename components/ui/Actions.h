// Action lists: one command with its caption, shortcut, hint, category and state, shown by
// any number of menu items and tool buttons that follow it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/Component.h"

namespace ui {

class TAction;
class TImageList;

// A key with modifiers, encoded as the VCL does: virtual key in the low byte.
using TShortCut = unsigned short;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

// "Ctrl+O", "Ctrl+Shift+B", "Alt+Enter", "F12", "Del"; 0 for an empty or unknown text.
TShortCut TextToShortCut(std::wstring_view text);
std::wstring ShortCutToText(TShortCut sc);
// The shortcut a key press makes with the modifier keys now held; 0 for a bare modifier.
TShortCut ShortCutFromKey(unsigned short virtualKey);

// What an action shares with the items that show it.
struct TActionState {
  std::wstring Caption{};
  std::wstring Hint{};
  TShortCut ShortCut = 0;
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;
  int ImageIndex = -1;
};

// A menu item or tool button. A property follows the action as long as it still holds the
// action's value, so items sharing one action may keep their own caption or check mark.
class TActionClient {
 public:
  TActionClient() = default;
  TActionClient(const TActionClient&) = delete;
  TActionClient& operator=(const TActionClient&) = delete;
  virtual ~TActionClient();
  TAction* Action() const { return FAction; }
  void SetAction(TAction* action);

 protected:
  TActionState FState;
  // Shows FState in the window.
  virtual void StateChanged() = 0;

 private:
  friend class TAction;
  TAction* FAction = nullptr;
};

struct TActionArgs {
  std::wstring Name{};
  std::wstring Caption{};
  std::wstring Category{};
  std::wstring Hint{};  // "short|long"
  std::wstring ShortCut{};
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;
  bool AutoCheck = false;  // checks itself when run
  int GroupIndex = 0;      // checked actions of one group exclude each other
  int ImageIndex = -1;
  int Tag = 0;
  TNotifyEvent OnExecute{};
};

class TActionList;

class TAction : public TComponent {
 public:
  TAction(TComponent* Owner, const TActionArgs& args);
  ~TAction() override;

  const std::wstring& Caption() const { return FState.Caption; }
  void SetCaption(const std::wstring& v) { Change(&TActionState::Caption, v); }
  const std::wstring& Hint() const { return FState.Hint; }
  void SetHint(const std::wstring& v) { Change(&TActionState::Hint, v); }
  TShortCut ShortCut() const { return FState.ShortCut; }
  void SetShortCut(TShortCut v) { Change(&TActionState::ShortCut, v); }
  bool Enabled() const { return FState.Enabled; }
  void SetEnabled(bool v) { Change(&TActionState::Enabled, v); }
  bool Checked() const { return FState.Checked; }
  void SetChecked(bool v);
  bool Visible() const { return FState.Visible; }
  void SetVisible(bool v) { Change(&TActionState::Visible, v); }
  int ImageIndex() const { return FState.ImageIndex; }
  void SetImageIndex(int v) { Change(&TActionState::ImageIndex, v); }
  const TActionState& State() const { return FState; }

  std::wstring Category{};
  bool AutoCheck = false;
  int GroupIndex = 0;
  TNotifyEvent OnExecute{};
  TActionList* ActionList() const;

  // Runs the command for Source (a menu item, a tool button, or none); false when disabled.
  bool Execute(TComponent* Source = nullptr);
  // The component that triggered the running command, for handlers shared by several items.
  TComponent* ActionComponent() const { return FActionComponent; }

 protected:
  // What the command does; standard actions override it, plain ones call OnExecute.
  virtual void ExecuteTarget();

 private:
  friend class TActionClient;
  template <class T>
  void Change(T TActionState::*field, const T& value);
  TActionState FState;
  std::vector<TActionClient*> FClients{};
  TComponent* FActionComponent = nullptr;
};

class TActionList : public TComponent {
 public:
  // The owner, when it is a form, takes the list's shortcuts.
  explicit TActionList(TComponent* Owner);
  ~TActionList() override { DestroyComponents(); }

  TImageList* Images = nullptr;

  TAction* Add(const TActionArgs& args) { return Add<TAction>(args); }
  // Adds a standard action: alNimbra->Add<TFileOpen>({...}).
  template <class A, class... Args>
  A* Add(Args&&... args) {
    A* a = Make<A>(this, std::forward<Args>(args)...);
    FActions.push_back(a);
    return a;
  }
  const std::vector<TAction*>& Actions() const { return FActions; }
  TAction* Find(std::wstring_view name) const;

  // Enables or disables every action of one category together.
  void SetCategoryEnabled(std::wstring_view category, bool enabled);
  // Runs the enabled, visible action with this shortcut, if any.
  bool IsShortCut(TShortCut sc);

 private:
  friend class TAction;
  std::vector<TAction*> FActions{};
};

template <class T>
void TAction::Change(T TActionState::*field, const T& value) {
  if (FState.*field == value) return;
  T old = FState.*field;
  FState.*field = value;
  for (TActionClient* c : FClients) {
    if (c->FState.*field == old) {
      c->FState.*field = value;
      c->StateChanged();
    }
  }
}

}  // namespace ui
