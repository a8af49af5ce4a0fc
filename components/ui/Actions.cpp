// Actions, action lists and shortcut texts.
#include "ui/Actions.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "ui/Form.h"

namespace ui {

namespace {

// A key may appear under several names. Reading a name matches it ignoring case, while writing
// uses the first table entry for the key, so VK_DELETE is written as "Del" yet "Delete" is still
// read.
struct KeyName {
  const wchar_t* Name;
  WORD Key;
};

// Names as menus show them; the first name of a key is the one written.
constexpr KeyName kKeyNames[] = {
    {L"BkSp", VK_BACK},   {L"Tab", VK_TAB},      {L"Enter", VK_RETURN}, {L"Esc", VK_ESCAPE},
    {L"Space", VK_SPACE}, {L"PgUp", VK_PRIOR},   {L"PgDn", VK_NEXT},    {L"End", VK_END},
    {L"Home", VK_HOME},   {L"Left", VK_LEFT},    {L"Up", VK_UP},        {L"Right", VK_RIGHT},
    {L"Down", VK_DOWN},   {L"Ins", VK_INSERT},   {L"Del", VK_DELETE},   {L"Delete", VK_DELETE},
    {L"Insert", VK_INSERT}, {L"Return", VK_RETURN}, {L"Escape", VK_ESCAPE},
};

// Lengths are compared first, then each pair of characters after towupper.
bool SameText(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

// name must not be empty because name[0] is read; TextToShortCut checks this before calling.
WORD KeyFromName(std::wstring_view name) {
  if (name.size() == 1) {
    wchar_t c = static_cast<wchar_t>(std::towupper(name[0]));
    // Virtual-key codes for letters and digits equal their upper-case ASCII codes, so "a" gives
    // 0x41.
    if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) return c;
    return 0;
  }
  // "F" followed by one or two digits: "F12" gives n = 12 and VK_F1 + 11, while "F0" and "F25"
  // give 0; a lone "F" is already handled above as a letter.
  if ((name[0] == L'F' || name[0] == L'f') && name.size() <= 3) {
    int n = 0;
    for (wchar_t c : name.substr(1)) {
      if (c < L'0' || c > L'9') return 0;
      n = n * 10 + (c - L'0');
    }
    return (n >= 1 && n <= 24) ? static_cast<WORD>(VK_F1 + n - 1) : 0;
  }
  for (const auto& k : kKeyNames)
    if (SameText(name, k.Name)) return k.Key;
  return 0;
}

}  // namespace

// "Ctrl+Shift+B": the loop consumes Ctrl and then Shift, leaving "B" as the key; an unknown
// modifier word makes the whole text 0.
TShortCut TextToShortCut(std::wstring_view text) {
  TShortCut mods = 0;
  for (;;) {
    auto plus = text.find(L'+');
    // A trailing "+" is the plus key's name, not a separator.
    if (plus == std::wstring_view::npos || plus + 1 == text.size()) break;
    std::wstring_view mod = text.substr(0, plus);
    if (SameText(mod, L"Ctrl")) mods |= scCtrl;
    else if (SameText(mod, L"Shift")) mods |= scShift;
    else if (SameText(mod, L"Alt")) mods |= scAlt;
    else return 0;
    text.remove_prefix(plus + 1);
  }
  if (text.empty()) return 0;
  WORD key = KeyFromName(text);
  return key ? static_cast<TShortCut>(mods | key) : 0;
}

std::wstring ShortCutToText(TShortCut sc) {
  // The key is the low byte; modifiers live in the top bits only.
  WORD key = sc & 0xFF;
  if (!key) return {};
  std::wstring s;
  if (sc & scCtrl) s += L"Ctrl+";
  if (sc & scShift) s += L"Shift+";
  if (sc & scAlt) s += L"Alt+";
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return s + static_cast<wchar_t>(key);
  if (key >= VK_F1 && key <= VK_F24) return s + L"F" + std::to_wstring(key - VK_F1 + 1);
  for (const auto& k : kKeyNames)
    if (k.Key == key) return s + k.Name;
  // A key with no name gives empty text even when modifiers are set.
  return {};
}

TShortCut ShortCutFromKey(unsigned short vk) {
  // Bare modifiers are refused, and so are codes above a byte, which would collide with the
  // modifier bits.
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == 0 || vk > 0xFF) return 0;
  TShortCut sc = vk;
  // A negative GetKeyState means the key was down when the current message was generated.
  if (GetKeyState(VK_SHIFT) < 0) sc |= scShift;
  if (GetKeyState(VK_CONTROL) < 0) sc |= scCtrl;
  if (GetKeyState(VK_MENU) < 0) sc |= scAlt;
  return sc;
}

// Detaching removes this item from the action's client list, so the action holds no pointer to a
// destroyed item.
TActionClient::~TActionClient() { SetAction(nullptr); }

void TActionClient::SetAction(TAction* action) {
  // Setting the same action again does nothing, so an item never enters FClients twice.
  if (FAction == action) return;
  if (FAction) {
    auto& v = FAction->FClients;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  FAction = action;
  if (!action) return;
  action->FClients.push_back(this);
  const TActionState& a = action->FState;
  // What the action leaves empty, the item keeps (shared actions take captions from items).
  if (!a.Caption.empty()) FState.Caption = a.Caption;
  if (!a.Hint.empty()) FState.Hint = a.Hint;
  if (a.ShortCut) FState.ShortCut = a.ShortCut;
  if (a.ImageIndex >= 0) FState.ImageIndex = a.ImageIndex;
  // Checked is copied only when the action is checked, while Enabled and Visible below are always
  // taken from the action.
  if (a.Checked) FState.Checked = true;
  FState.Enabled = a.Enabled;
  FState.Visible = a.Visible;
  StateChanged();
}

TAction::TAction(TComponent* Owner, const TActionArgs& args)
    : TComponent(Owner), Category(args.Category), AutoCheck(args.AutoCheck),
      GroupIndex(args.GroupIndex), OnExecute(args.OnExecute) {
  Name = args.Name;
  Tag = args.Tag;
  FState.Caption = args.Caption;
  FState.Hint = args.Hint;
  FState.ShortCut = TextToShortCut(args.ShortCut);
  FState.Enabled = args.Enabled;
  FState.Checked = args.Checked;
  FState.Visible = args.Visible;
  FState.ImageIndex = args.ImageIndex;
}

TAction::~TAction() {
  while (!FClients.empty()) FClients.back()->SetAction(nullptr);
  if (TActionList* list = ActionList()) {
    auto& v = list->FActions;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

TActionList* TAction::ActionList() const { return dynamic_cast<TActionList*>(Owner()); }

void TAction::SetChecked(bool v) {
  // Only checking clears the other actions of the group, through Change so that SetChecked does
  // not recurse; unchecking leaves them alone.
  if (v && GroupIndex > 0) {
    if (TActionList* list = ActionList())
      for (TAction* other : list->FActions)
        if (other != this && other->GroupIndex == GroupIndex) other->Change(&TActionState::Checked, false);
  }
  Change(&TActionState::Checked, v);
}

bool TAction::Execute(TComponent* Source) {
  if (!Enabled()) return false;
  // The guard clears FActionComponent on return or on an exception, so ActionComponent is non-null
  // only while a command is running.
  struct Reset {
    TComponent*& c;
    ~Reset() { c = nullptr; }
  } reset{FActionComponent};
  FActionComponent = Source;
  // A grouped AutoCheck action always checks itself, like a radio item; an ungrouped one toggles.
  if (AutoCheck) SetChecked(GroupIndex > 0 ? true : !Checked());
  ExecuteTarget();
  return true;
}

void TAction::ExecuteTarget() {
  if (OnExecute) OnExecute(this);
}

TActionList::TActionList(TComponent* Owner) : TComponent(Owner) {
  // A form owner registers the list so that it can pass key presses to IsShortCut.
  if (auto* form = dynamic_cast<TForm*>(Owner)) form->AddActionList(this);
}

TAction* TActionList::Find(std::wstring_view name) const {
  for (TAction* a : FActions)
    if (a->Name == name) return a;
  return nullptr;
}

void TActionList::SetCategoryEnabled(std::wstring_view category, bool enabled) {
  for (TAction* a : FActions)
    if (a->Category == category) a->SetEnabled(enabled);
}

bool TActionList::IsShortCut(TShortCut sc) {
  // The first matching action in the order of addition takes the key.
  for (TAction* a : FActions) {
    if (a->ShortCut() == sc && a->Visible()) {
      // A disabled action still owns its key: the key does nothing rather than something else.
      a->Execute(nullptr);
      return true;
    }
  }
  return false;
}

}  // namespace ui
